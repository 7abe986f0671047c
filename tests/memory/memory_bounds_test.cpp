// The memory bounds, measured on the program as a process: clients that never read big
// answers, and thousands sending bodies at once. The resident size stays under its bound
// meanwhile, lookups are answered, and the memory goes back once the load ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "encode/base64.hpp"
#include "http/message/sha256.hpp"
#include "tests/memory/big_database.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/process_figures.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The highest resident size of a process while it lives.
class PeakWatch {
 public:
  explicit PeakWatch(pid_t pid)
      : thread_([this, pid] {
          while (!done_) {
            peak_ = std::max(peak_.load(), resident_megabytes(pid));
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  ~PeakWatch() { stop(); }
  long stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return peak_;
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<long> peak_{0};
  std::thread thread_;
};

// Milliseconds of the slowest of the lookups made while condition holds, one every 100 ms.
template <typename Condition>
long slowest_lookup_while(std::uint16_t port, const char* target, Condition condition, int* failed) {
  long slowest = 0;
  while (condition()) {
    const auto start = Clock::now();
    const auto answer = http_get(port, target);
    slowest =
        std::max<long>(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    if (!answer || answer->body.rfind("[{", 0) != 0) ++*failed;
    std::this_thread::sleep_for(100ms);
  }
  return slowest;
}

// Seconds until the resident size is under megabytes (at most limit).
double seconds_until_under(pid_t pid, long megabytes, std::chrono::seconds limit) {
  const auto start = Clock::now();
  while (resident_megabytes(pid) >= megabytes && Clock::now() - start < limit) std::this_thread::sleep_for(100ms);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Sixteen clients that ask for "/product2" with headers and read nothing, while a lookup
// is made every 100 ms for 5 s; then the first client reads its whole answer.
struct SlowReaders {
  long start = 0;  // resident MB
  long peak = 0;
  long slowest = 0;  // lookup, ms
  int failed = 0;
  std::optional<RawResponse> first;

  void check(const char* coding, std::size_t identity_bytes) const {
    std::printf(
        "16 unread %s answers of %zu bytes (%zu coded): resident %ld MB at start, %ld MB at most; /price "
        "at most %ld ms meanwhile\n",
        coding, identity_bytes, first ? first->body.size() : 0, start, peak, slowest);
    EXPECT_LT(peak, 400);
    EXPECT_EQ(failed, 0);
    EXPECT_LT(slowest, 1000);
  }
};

SlowReaders sixteen_slow_readers(ServerProcess& process, const std::string& headers) {
  SlowReaders run;
  run.start = resident_megabytes(process.pid());
  PeakWatch peak(process.pid());
  std::vector<std::unique_ptr<RawClient>> unread;
  for (int i = 0; i < 16; ++i) {
    unread.push_back(std::make_unique<RawClient>(8086));
    unread.back()->set_receive_buffer(4096);
    unread.back()->send("GET /product2 HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
  }
  const auto until = Clock::now() + 5s;
  run.slowest = slowest_lookup_while(
      8086, "/price?code=I0000003", [&] { return Clock::now() < until; }, &run.failed);
  run.first = unread.front()->read(true, 60000ms);  // read whole, it is the list
  run.peak = peak.stop();
  return run;
}

TEST(MemoryBounds, SixtyUnreadBigAnswersStayUnderTheAnswerBudget) {
  raise_descriptor_limit();
  ServerProcess process("8086", big_database(53000), "vantor-server", {.vantor_conf = "echo = off\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8086"));
  const auto whole = http_get(8086, "/product2");
  ASSERT_TRUE(whole);
  const std::size_t size = whole->body.size();
  ASSERT_GT(size, 10'000'000u);
  const long start = resident_megabytes(process.pid());

  PeakWatch peak(process.pid());
  std::vector<std::unique_ptr<RawClient>> unread;
  for (int i = 0; i < 60; ++i) {
    unread.push_back(std::make_unique<RawClient>(8086));
    unread.back()->set_receive_buffer(4096);
    unread.back()->send("GET /product2 HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  int failed = 0;
  const auto until = Clock::now() + 20s;
  const long slowest = slowest_lookup_while(
      8086, "/price?code=I0000003", [&] { return Clock::now() < until; }, &failed);
  const long held_peak = peak.stop();
  unread.clear();
  const double back = seconds_until_under(process.pid(), 100, 20s);
  std::printf(
      "60 unread answers of %zu bytes: resident %ld MB at start, %ld MB at most; /price at most %ld ms "
      "meanwhile; under 100 MB %.1f s after the clients left\n",
      size, start, held_peak, slowest, back);
  EXPECT_LT(held_peak, 400);
  EXPECT_EQ(failed, 0);
  EXPECT_LT(slowest, 1000);
  EXPECT_LT(back, 10.0);
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// With compression on, big answers are coded on the workers that built them: while one is
// coded its identity bytes, the coded output's bound and the coder count in the budget, and
// once coded only the coded bytes are held for the slow reader.
TEST(MemoryBounds, UnreadCodedAnswersStayUnderTheAnswerBudget) {
  raise_descriptor_limit();
  ServerProcess process("8086", big_database(53000), "vantor-server",
                        {.vantor_conf = "echo = off\ncompression = on\ncompress_cache = 0\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8086"));
  const auto whole = http_get(8086, "/product2");
  ASSERT_TRUE(whole);
  const SlowReaders run = sixteen_slow_readers(process, "Accept-Encoding: gzip\r\n");
  ASSERT_TRUE(run.first);
  EXPECT_EQ(run.first->header("Content-Encoding"), "gzip");
  EXPECT_EQ(gunzipped(run.first->body), whole->body);
  run.check("gzip", whole->body.size());
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// Scanners that hold an anchor and read slowly: each coding holds the answer, the anchor
// and the coder's state in the budget (builds not shared, codings not kept), and once
// coded only the few coded bytes are held for the reader.
TEST(MemoryBounds, UnreadDczAnswersStayUnderTheAnswerBudget) {
  raise_descriptor_limit();
  const auto anchors = std::filesystem::temp_directory_path() / ("vantor-memory-anchors-" + std::to_string(::getpid()));
  ServerProcess process("8086", big_database(53000), "vantor-server",
                        {.vantor_conf = "echo = off\ncompression = on\ndictionaries = on\ncompress_cache = 0\n"
                                        "share_builds = off\ndictionary_dir = " +
                                        anchors.string() + "\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8086"));
  const auto whole = http_get(8086, "/product2");
  ASSERT_TRUE(whole);
  const std::string link = whole->header("Link");
  const auto anchor = http_get(8086, link.substr(1, link.find('>') - 1));
  ASSERT_TRUE(anchor);
  ASSERT_EQ(anchor->body, whole->body);
  std::string hash = encode::StreamToBase64(http::sha256_of(anchor->body));
  hash.erase(hash.find_last_not_of("\r\n") + 1);
  const SlowReaders run =
      sixteen_slow_readers(process, "Accept-Encoding: zstd, dcz\r\nAvailable-Dictionary: :" + hash + ":\r\n");
  ASSERT_TRUE(run.first);
  EXPECT_EQ(run.first->header("Content-Encoding"), "dcz");
  EXPECT_EQ(undcz(run.first->body, anchor->body), whole->body);
  run.check("dcz", whole->body.size());
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
  std::filesystem::remove_all(anchors);
}

TEST(MemoryBounds, ThreeThousandBodiesStayUnderTheBodyBudget) {
  ASSERT_GE(raise_descriptor_limit(), 4000u);
  TestDatabase database;
  ServerProcess process("8086", database.connection_string(), "vantor-server", {.vantor_conf = "echo = off\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8086"));
  const long start = resident_megabytes(process.pid());

  constexpr std::size_t kBody = 1024 * 1024 - 1;
  std::string request =
      "POST /whqty HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(kBody) + "\r\n\r\ncode=A100&pad=";
  request += std::string(kBody - 14, 'x');
  PeakWatch peak(process.pid());
  // Each client's unsent bytes wait in its own send buffer, as on a scanner: 3,000 buffers
  // of the kernel's own size would hold gigabytes in this machine's network memory, whose
  // pressure then drops the lookup's packets.
  std::vector<std::unique_ptr<RawClient>> senders;
  for (int i = 0; i < 3000; ++i) {
    senders.push_back(std::make_unique<RawClient>(8086));
    ASSERT_TRUE(senders.back()->connected());
    senders.back()->set_send_buffer(64 * 1024);
  }
  std::atomic<bool> sending{true};
  int failed = 0;
  long slowest = 0;
  std::thread lookups([&] {
    slowest = slowest_lookup_while(
        8086, "/whqty?code=A100", [&] { return sending.load(); }, &failed);
  });
  const auto began = Clock::now();
  EXPECT_TRUE(send_on_all(senders, request, 120s));
  int answered = 0;
  for (auto& sender : senders) {
    const auto answer = sender->read(true, 60s);
    if (answer && answer->body.rfind(R"([{"item")", 0) == 0) ++answered;
  }
  const double took = std::chrono::duration<double>(Clock::now() - began).count();
  sending = false;
  lookups.join();
  const long held_peak = peak.stop();
  senders.clear();
  const double back = seconds_until_under(process.pid(), 100, 20s);
  std::printf(
      "3000 bodies of %zu bytes in %.1f s: resident %ld MB at start, %ld MB at most; a lookup at most %ld ms "
      "meanwhile; under 100 MB %.1f s after\n",
      kBody, took, start, held_peak, slowest, back);
  EXPECT_EQ(answered, 3000);
  EXPECT_LT(held_peak, 400);
  EXPECT_EQ(failed, 0);
  EXPECT_LT(slowest, 1000);
  EXPECT_LT(back, 10.0);
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

}  // namespace
}  // namespace vantor::test
