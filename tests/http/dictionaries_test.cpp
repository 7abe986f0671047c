// Catalogue sync on the program's own server: a client fetches the anchor a list names,
// re-syncs in the bytes of the change (decoded by the zstd library and by Python's
// zstandard), follows the list to a new anchor, finds its anchor again after a restart or
// on another server sharing the folder; and identical list requests at once share builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <thread>

#include "encode/base64.hpp"
#include "http/devices/device_keys.hpp"
#include "http/message/sha256.hpp"
#include "shell/core/settings_file.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kBrowser = "Accept-Encoding: gzip, deflate, br, zstd, dcz\r\n";

std::string available(std::string_view bytes) {
  std::string text = encode::StreamToBase64(http::sha256_of(bytes));
  text.erase(text.find_last_not_of("\r\n") + 1);
  return "Available-Dictionary: :" + text + ":\r\n";
}

// "</dictionary/product2/…>; rel=…" gives "/dictionary/product2/…".
std::string linked(const RawResponse& answer) {
  const std::string link = answer.header("Link");
  if (link.size() < 2 || link[0] != '<') return "(no link: " + link + ")";
  return link.substr(1, link.find('>') - 1);
}

fs::path scratch(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("vantor-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  return folder;
}

std::function<void(shell::ServerConfig&)> keeping_anchors_in(const fs::path& folder) {
  return [folder](shell::ServerConfig& config) {
    config.options.compression = true;
    config.options.compress_min_bytes = 16;
    config.options.dictionaries = true;
    config.options.dictionary_min_bytes = 1000;
    config.options.share_builds = true;
    config.dictionary_dir = folder;
    config.dictionary_store_bytes = 64u << 20;
    config.db.lock_timeout = std::chrono::seconds(2);
  };
}

// Three thousand items more, so that the list is a few hundred kilobytes.
void add_items(TestDatabase& database) {
  database.execute(
      "execute block as declare variable i integer = 0; begin while (i < 3000) do begin "
      "insert into stock (item, descr1, descr2, pricea, qty, category) values "
      "('X' || cast(100000 + :i as integer), 'Item number ' || :i, 'of the shop', 1.5 + mod(:i, 97), 5, 'C' || mod(:i, "
      "12)); "
      "i = i + 1; end end");
}

class Dictionaries : public ::testing::Test {
 protected:
  Dictionaries() : folder_(scratch("anchors")), server_(Template::Upgraded, keeping_anchors_in(folder_)) {
    add_items(server_.database());
  }
  ~Dictionaries() override { fs::remove_all(folder_); }
  RawResponse get(const std::string& target, const std::string& headers = {}, const char* method = "GET") {
    return ask(server_.port(), std::string(method) + " " + target, headers);
  }
  // The identity bytes of the list now.
  std::string list(const std::string& target = "/product2") { return get(target).body; }
  // Changes the quantities of count items.
  void sell(int count) {
    server_.database().execute("update stock set qty = qty - 1 where item < 'X" + std::to_string(100000 + count) +
                               "' and item starting with 'X'");
  }

  const fs::path folder_;
  TestServer server_;
};

TEST_F(Dictionaries, AClientFetchesTheNamedAnchorAndReSyncsInTheBytesOfTheChange) {
  const RawResponse first = get("/product2", kBrowser);
  EXPECT_EQ(first.header("Vary"), "Accept-Encoding, Available-Dictionary");
  EXPECT_EQ(first.header("Cache-Control"), "no-cache");
  const std::string anchor_path = linked(first);
  ASSERT_TRUE(anchor_path.starts_with("/dictionary/product2/")) << anchor_path;

  const RawResponse anchor = get(anchor_path);
  EXPECT_EQ(anchor.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(anchor.header("Use-As-Dictionary"), "match=\"/product2\"");
  EXPECT_EQ(anchor.header("Cache-Control"), "max-age=31536000, immutable");
  EXPECT_EQ(anchor.header("Link"), "");
  EXPECT_EQ(anchor.body, decoded(first.header("Content-Encoding"), first.body));
  EXPECT_EQ(anchor_path, "/dictionary/product2/" + http::sha256_hex(anchor.body));

  sell(30);  // 1 % of the items
  const std::string now = list();
  const RawResponse zstd = get("/product2", "Accept-Encoding: zstd\r\n");
  const RawResponse sent = get("/product2", kBrowser + available(anchor.body));
  ASSERT_EQ(sent.header("Content-Encoding"), "dcz");
  EXPECT_EQ(undcz(sent.body, anchor.body), now);
  EXPECT_LT(sent.body.size() * 20, zstd.body.size());
  EXPECT_EQ(linked(sent), anchor_path);  // a small change keeps the anchor
  const std::string tag = sent.header("ETag");
  EXPECT_NE(tag.find("-dcz-"), std::string::npos);
  EXPECT_EQ(get("/product2", kBrowser + available(anchor.body), "HEAD").header_lines_without_date(),
            sent.header_lines_without_date());
  const RawResponse held = get("/product2", kBrowser + available(anchor.body) + "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(held.status_line, "HTTP/1.1 304 Not Modified");
  EXPECT_EQ(linked(held), anchor_path);

  // Python's zstandard, as a Python client decodes it
  const fs::path files = scratch("python-dcz");
  fs::create_directories(files);
  std::ofstream(files / "anchor", std::ios::binary) << anchor.body;
  std::ofstream(files / "answer", std::ios::binary) << sent.body;
  const auto [python, status] =
      run_command("/usr/bin/python3 -c \"import hashlib, zstandard; d = open('" + (files / "anchor").string() +
                  "', 'rb').read(); a = open('" + (files / "answer").string() +
                  "', 'rb').read(); assert a[8:40] == hashlib.sha256(d).digest(); "
                  "z = zstandard.ZstdDecompressor(dict_data=zstandard.ZstdCompressionDict(d, "
                  "dict_type=zstandard.DICT_TYPE_RAWCONTENT), max_window_size=1 << 27); "
                  "print(hashlib.sha256(z.decompress(a[40:])).hexdigest())\" 2>&1");
  fs::remove_all(files);
  EXPECT_EQ(status, 0) << python;
  EXPECT_EQ(python, http::sha256_hex(now) + "\n");
}

TEST_F(Dictionaries, PathsOfAnchorsNotHeldAre404AndHeadAnd304MakeNone) {
  EXPECT_EQ(linked(get("/producta", kBrowser, "HEAD")), "(no link: )");
  const std::string anchor_path = linked(get("/product2", kBrowser));
  const std::string hash = anchor_path.substr(anchor_path.rfind('/') + 1);
  const std::vector<std::string> not_held = {"/dictionary/product2/" + std::string(64, '0'),
                                             "/dictionary/product2/" + hash + "0",
                                             "/dictionary/producta/" + hash,
                                             "/dictionary/product2/",
                                             "/dictionary/" + hash,
                                             "/dictionary/product2/" + std::string(64, 'g')};
  for (const std::string& path : not_held) {
    const RawResponse answer = get(path);
    EXPECT_EQ(answer.status_line, "HTTP/1.1 404 Not Found") << path;
    EXPECT_EQ(answer.body, "") << path;
  }
  EXPECT_EQ(get("/DICTIONARY/Product2/" + hash).status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(linked(get("/producta", kBrowser, "HEAD")), "(no link: )");
}

TEST_F(Dictionaries, AListThatChangedMuchMovesToANewAnchorWhichTheClientFetchesCoded) {
  const std::string old_path = linked(get("/product2", kBrowser));
  const std::string old_anchor = get(old_path).body;
  server_.database().execute("update stock set qty = qty * 7 + 3, descr2 = 'changed ' || item");
  const RawResponse sent = get("/product2", kBrowser + available(old_anchor));
  ASSERT_EQ(sent.header("Content-Encoding"), "dcz");
  const std::string new_path = linked(sent);
  ASSERT_NE(new_path, old_path);
  const RawResponse moved = get(new_path, kBrowser + available(old_anchor));
  EXPECT_EQ(moved.header("Content-Encoding"), "dcz");
  EXPECT_EQ(undcz(moved.body, old_anchor), list());
  // the old anchor still serves a client that has not moved yet
  EXPECT_EQ(get("/product2", kBrowser + available(old_anchor)).header("Content-Encoding"), "dcz");
}

TEST_F(Dictionaries, AnotherServerOnTheFolderOrARestartFindsTheAnchors) {
  const std::string anchor_path = linked(get("/product2", kBrowser));
  const std::string anchor = get(anchor_path).body;
  sell(10);
  std::ofstream(folder_ / ("7." + std::string(64, 'a') + ".70726f64756374323f")) << "a half-written anchor";
  shell::ServerConfig config =
      shell::default_config(server_.database().connection_string(), TestServer::fast_settings(), {});
  keeping_anchors_in(folder_)(config);
  TestServer second(config);
  EXPECT_FALSE(fs::exists(folder_ / ("7." + std::string(64, 'a') + ".70726f64756374323f")));
  const RawResponse sent = ask(second.port(), "GET /product2", kBrowser + available(anchor));
  ASSERT_EQ(sent.header("Content-Encoding"), "dcz");
  EXPECT_EQ(undcz(sent.body, anchor), list());
  EXPECT_EQ(linked(sent), anchor_path);
}

// The lines of every block so far that hold text.
int lines_saying(RecordingLog& log, std::string_view text) {
  int count = 0;
  for (const auto& block : log.blocks()) {
    for (const auto& entry : block.entries) count += entry.find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

// The file of the anchor served at path.
fs::path file_of_anchor(const fs::path& folder, const std::string& path) {
  const std::string hex = "." + path.substr(path.rfind('/') + 1) + ".";
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(hex) != std::string::npos) return entry.path();
  }
  return {};
}

// An anchor changed or cut short on disk under the server: its bytes are checked when they
// are read, so a client holding the true bytes gets the list in its other coding (never dcz
// against other bytes, never identity for want of dcz), the anchor's path answers 404, the
// log says so once, and the list's answers name an anchor the server can serve.
TEST_F(Dictionaries, AnAnchorChangedOnDiskIsDroppedAndItsHolderGetsItsOtherCoding) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut short" : "one byte changed");
    const int dropped_before = lines_saying(server_.log(), ": dropped");
    const std::string anchor_path = linked(get("/product2", kBrowser));
    const std::string anchor = get(anchor_path).body;
    ASSERT_FALSE(anchor.empty());
    const fs::path file = file_of_anchor(folder_, anchor_path);
    ASSERT_FALSE(file.empty());
    if (cut) {
      fs::resize_file(file, anchor.size() / 2);
    } else {
      std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
      bytes.seekp(static_cast<std::streamoff>(anchor.size() / 2));
      bytes.put(static_cast<char>(anchor[anchor.size() / 2] ^ 1));
    }
    sell(30);
    const std::string now = list();
    const RawResponse sent = get("/product2", kBrowser + available(anchor));
    EXPECT_EQ(sent.header("Content-Encoding"), "zstd");
    EXPECT_EQ(decoded(sent.header("Content-Encoding"), sent.body), now);
    const std::string named = linked(sent);
    EXPECT_NE(named, anchor_path);
    const RawResponse served = get(named);
    EXPECT_EQ(served.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(named, "/dictionary/product2/" + http::sha256_hex(served.body));
    EXPECT_EQ(get(anchor_path).status_line, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(lines_saying(server_.log(), ": dropped"), dropped_before + 1);
  }
}

// Two servers sharing the folder make the first anchor of the same lists at the same
// moment: each writes under a temporary name of its own, so every file in the folder holds
// what its name says and each server names an anchor both of them serve.
TEST_F(Dictionaries, TwoServersOnTheFolderMakeTheFirstAnchorOfAListTogether) {
  shell::ServerConfig config =
      shell::default_config(server_.database().connection_string(), TestServer::fast_settings(), {});
  keeping_anchors_in(folder_)(config);
  TestServer second(config);
  for (const std::string target : {"/product2", "/producta"}) {
    SCOPED_TRACE(target);
    std::vector<std::future<RawResponse>> answers;
    for (int i = 0; i < 2; ++i) {
      for (const std::uint16_t port : {server_.port(), second.port()}) {
        answers.push_back(
            std::async(std::launch::async, [port, target] { return ask(port, "GET " + target, kBrowser); }));
      }
    }
    for (auto& answer : answers) {
      const RawResponse got = answer.get();
      const std::string path = linked(got);
      ASSERT_TRUE(path.starts_with("/dictionary/")) << path;
      for (const std::uint16_t port : {server_.port(), second.port()}) {
        const RawResponse served = ask(port, "GET " + path);
        EXPECT_EQ(served.status_line, "HTTP/1.1 200 OK");
        EXPECT_EQ(path.substr(path.rfind('/') + 1), http::sha256_hex(served.body));
      }
    }
  }
  EXPECT_EQ(lines_saying(server_.log(), "no new anchor") + lines_saying(second.log(), "no new anchor"), 0);
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name.starts_with(".writing-")) << name;
    const std::string bytes = [&] {
      std::ifstream in(entry.path(), std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    EXPECT_NE(name.find("." + http::sha256_hex(bytes) + "."), std::string::npos) << name;
  }
}

// Refusals say nothing of the catalogue's anchors: a caller without a key, with a key not
// known, or past its device's bound learns no anchor's name nor that there is one.
TEST(DictionariesWithKeys, RefusalsNameNoAnchor) {
  const fs::path folder = scratch("refused");
  const std::string key = "shelf-scanner-key-00000000000001";
  TestServer server(Template::Upgraded, [&](shell::ServerConfig& config) {
    keeping_anchors_in(folder)(config);
    config.options.device_keys = std::make_shared<const http::DeviceKeys>(
        http::DeviceKeys::parse(http::key_line("shelf", http::Scope::Read, key)));
    config.options.device_inflight = 1;
  });
  add_items(server.database());
  const RawResponse allowed =
      ask(server.port(), "GET /product2", std::string(kBrowser) + "Authorization: Bearer " + key + "\r\n");
  ASSERT_TRUE(linked(allowed).starts_with("/dictionary/product2/")) << linked(allowed);
  const auto nothing_of_anchors = [](const RawResponse& refused, int status) {
    EXPECT_EQ(refused.status_line.substr(9, 3), std::to_string(status));
    EXPECT_EQ(refused.header("Link"), "");
    EXPECT_EQ(refused.header("Vary").find("Available-Dictionary"), std::string::npos) << refused.header("Vary");
  };
  for (const std::string& headers :
       {std::string(kBrowser), kBrowser + std::string("Authorization: Bearer not-a-known-key-0000000000\r\n")}) {
    SCOPED_TRACE(headers);
    nothing_of_anchors(ask(server.port(), "GET /product2", headers), 401);
    nothing_of_anchors(ask(server.port(), "GET /product2?key=" + key + "&key=x", headers), 401);
  }
  // two requests of the device at once while the list waits at the gate: whichever comes
  // second finds the first in flight and is refused
  server.gate().lock();
  std::vector<std::future<RawResponse>> both;
  for (int i = 0; i < 2; ++i) {
    both.push_back(std::async(std::launch::async, [&] {
      return ask(server.port(), "GET /product2", std::string(kBrowser) + "Authorization: Bearer " + key + "\r\n");
    }));
  }
  std::size_t refused = both.size();
  for (int i = 0; i < 2000 && refused == both.size(); ++i) {
    for (std::size_t k = 0; k < both.size(); ++k) {
      if (both[k].wait_for(5ms) == std::future_status::ready) refused = k;
    }
  }
  server.gate().unlock();
  ASSERT_LT(refused, both.size());
  nothing_of_anchors(both[refused].get(), 429);
  EXPECT_EQ(both[1 - refused].get().status_line, "HTTP/1.1 200 OK");
  fs::remove_all(folder);
}

// The first request's build waits at the upgrade's gate while fifteen more come: they
// wait for the next build, holding no worker, and are answered from it.
TEST_F(Dictionaries, IdenticalListRequestsAtOnceCostTwoBuilds) {
  const std::string expected = list();
  const std::size_t blocks_before = server_.log().blocks().size();
  server_.gate().lock();
  std::vector<std::future<RawResponse>> answers;
  answers.push_back(std::async(std::launch::async, [&] { return get("/product2"); }));
  std::this_thread::sleep_for(200ms);
  for (int i = 0; i < 15; ++i) answers.push_back(std::async(std::launch::async, [&] { return get("/product2"); }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server_.server().queued_requests(), 0u);
  server_.gate().unlock();
  for (auto& answer : answers) EXPECT_EQ(answer.get().body, expected);
  int built = 0;
  int shared = 0;
  const auto blocks = server_.log().blocks();
  for (std::size_t i = blocks_before; i < blocks.size(); ++i) {
    const bool shared_one = std::any_of(blocks[i].entries.begin(), blocks[i].entries.end(),
                                        [](const auto& e) { return e.starts_with("shared the build of /product2"); });
    (shared_one ? shared : built) += 1;
  }
  EXPECT_EQ(built, 2);
  EXPECT_EQ(shared, 14);
  EXPECT_EQ(server_.server().builds_shared(), 14u);
}

// A build that fails gives each of its sharers the answer of that failure; one whose
// client left is not answered.
TEST_F(Dictionaries, ASharedBuildThatFailsGivesEverySharerItsFailure) {
  server_.gate().lock();  // held past the lock timeout: the build gives up
  std::vector<std::future<RawResponse>> answers;
  for (int i = 0; i < 4; ++i) answers.push_back(std::async(std::launch::async, [&] { return get("/producta"); }));
  {
    RawClient leaving(server_.port());
    leaving.send("GET /producta HTTP/1.1\r\nHost: x\r\n\r\n");
    std::this_thread::sleep_for(100ms);
  }
  for (auto& answer : answers) EXPECT_EQ(answer.get().body, "Some Error !!");
  server_.gate().unlock();
  std::this_thread::sleep_for(200ms);
  int failures = 0;
  for (const auto& block : server_.log().blocks()) {
    if (block.route == "producta") failures += block.outcome == "failure" ? 1 : 0;
  }
  EXPECT_EQ(failures, 4);
}

// A list bigger than the whole answer budget goes alone, shared or not.
TEST(SharedBuilds, AListBiggerThanTheAnswerBudgetIsAnsweredToEverySharer) {
  TestServer server(Template::Upgraded, [](shell::ServerConfig& config) {
    config.http.answer_budget = 16 * 1024;
    config.options.share_builds = true;
  });
  add_items(server.database());
  const std::string expected = server.body("/product2");
  ASSERT_GT(expected.size(), 16u * 1024);
  server.gate().lock();
  std::vector<std::future<RawResponse>> answers;
  for (int i = 0; i < 4; ++i) {
    answers.push_back(std::async(std::launch::async, [&] { return ask(server.port(), "GET /product2"); }));
  }
  std::this_thread::sleep_for(300ms);
  server.gate().unlock();
  for (auto& answer : answers) EXPECT_EQ(answer.get().body, expected);
  EXPECT_EQ(server.body("/producta").substr(0, 1), "[");  // and the lists go on
}

// Two lists built at once whose answers together pass the answer budget: every sharer of
// each is answered (a build's bytes are counted already and never wait for room that only
// the other build holds), and a stop under such a load ends within its grace.
TEST(SharedBuilds, TwoListsPastTheBudgetTogetherAreAnsweredAndAStopUnderThemEndsInTime) {
  TestServer server(Template::Upgraded, [](shell::ServerConfig& config) {
    config.http.answer_budget = 2 * 1024;
    config.http.workers = 4;  // both lists build at once
    config.http.stop_grace = std::chrono::seconds(2);
    config.options.share_builds = true;
  });
  const std::map<std::string, std::string> lists{{"/product2", server.body("/product2")},
                                                 {"/producta", server.body("/producta")}};
  ASSERT_GT(lists.at("/product2").size() + lists.at("/producta").size(), 2048u);
  const auto asked_together = [&] {
    server.gate().lock();  // both lists' requests gather before their builds run
    std::vector<std::pair<std::string, std::future<std::optional<RawResponse>>>> answers;
    for (int i = 0; i < 30; ++i) {
      for (const auto& [target, body] : lists) {
        answers.emplace_back(target, std::async(std::launch::async, [&server, target = target] {
                               try {
                                 return std::optional<RawResponse>(ask(server.port(), "GET " + target));
                               } catch (const std::exception&) {
                                 return std::optional<RawResponse>();
                               }
                             }));
      }
    }
    std::this_thread::sleep_for(300ms);
    server.gate().unlock();
    return answers;
  };
  for (auto& [target, answer] : asked_together()) {
    const auto got = answer.get();
    ASSERT_TRUE(got) << target;
    EXPECT_EQ(got->body, lists.at(target)) << target;
  }
  auto stopped_under = asked_together();
  std::this_thread::sleep_for(20ms);
  const auto began = std::chrono::steady_clock::now();
  server.server().stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);
  for (auto& [target, answer] : stopped_under) {
    const auto got = answer.get();  // answered whole, or closed unanswered
    if (got) {
      EXPECT_EQ(got->body, lists.at(target)) << target;
    }
  }
}

}  // namespace
}  // namespace vantor::test
