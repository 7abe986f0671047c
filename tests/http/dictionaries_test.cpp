// Catalogue sync on the program's own server: a client fetches the anchor a list names,
// re-syncs in the bytes of the change (decoded by the zstd library and by Python's
// zstandard), follows the list to a new anchor, finds its anchor again after a restart or
// on another server sharing the folder; and identical list requests at once share builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "encode/base64.hpp"
#include "http/sha256.hpp"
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

}  // namespace
}  // namespace vantor::test
