// The operator console's parts on their own: the ring of recent blocks, a viewer's
// bounded queue, the token, the access rule, the quantiles of the routes' figures.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>

#include "shell/core/console_access.hpp"
#include "shell/core/console_token.hpp"
#include "shell/core/metrics_history.hpp"
#include "shell/core/recent_blocks.hpp"
#include "shell/core/settings_file.hpp"
#include "shell/core/viewer_queue.hpp"

namespace vantor::shell {
namespace {

ConsoleBlock block(std::uint64_t number, std::size_t bytes) { return {number, std::string(bytes, 'x')}; }

std::vector<std::uint64_t> numbers(const std::vector<ConsoleBlock>& blocks) {
  std::vector<std::uint64_t> out;
  for (const auto& b : blocks) out.push_back(b.number);
  return out;
}

TEST(RecentBlocks, KeepsTheNewestWithinTheCountAndTheBytes) {
  RecentBlocks by_count(3, 1000);
  for (std::uint64_t n = 1; n <= 5; ++n) by_count.add(block(n, 10));
  EXPECT_EQ(numbers(by_count.newest(1000)), (std::vector<std::uint64_t>{5, 4, 3}));

  RecentBlocks by_bytes(100, 100);
  for (std::uint64_t n = 1; n <= 5; ++n) by_bytes.add(block(n, 30));
  EXPECT_EQ(numbers(by_bytes.newest(1000)), (std::vector<std::uint64_t>{5, 4, 3}));
  EXPECT_EQ(by_bytes.bytes(), 90u);
  by_bytes.add(block(6, 101));  // bigger than the whole ring: not kept, nothing pushed out
  EXPECT_EQ(by_bytes.size(), 3u);
  EXPECT_EQ(numbers(by_bytes.newest(60)), (std::vector<std::uint64_t>{5, 4}));  // as many as fit
}

TEST(ViewerQueue, DropsPastItsBoundAndTellsHowManyBeforeTheNextEvent) {
  ViewerQueue queue(100);
  EXPECT_TRUE(queue.push(std::string(60, 'a')));
  EXPECT_FALSE(queue.push(std::string(60, 'b')));
  EXPECT_FALSE(queue.push(std::string(60, 'c')));
  EXPECT_EQ(queue.dropped(), 2u);
  EXPECT_EQ(queue.bytes(), 60u);
  EXPECT_EQ(queue.take(), "");  // held for the next batch
  queue.flush();
  EXPECT_EQ(queue.take(), "event: dropped\ndata: 2\n\n" + std::string(60, 'a'));
  EXPECT_EQ(queue.take(), "");  // nothing yet
  EXPECT_TRUE(queue.push("d"));
  queue.end();
  EXPECT_EQ(queue.take(), "d");
  EXPECT_EQ(queue.take(), std::nullopt);  // ended
}

TEST(ViewerQueue, CallsItsReaderOnceABatchIsLetGoAndLetsGoWhenClosed) {
  ViewerQueue queue(100);
  int calls = 0;
  queue.when_ready([&] { ++calls; });
  queue.flush();  // nothing waits
  queue.push("a");
  queue.push("b");
  EXPECT_EQ(calls, 0);
  queue.flush();
  EXPECT_EQ(calls, 1);
  queue.when_ready([&] { ++calls; });  // the batch waits: at once
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(queue.take(), "ab");

  auto held = std::make_shared<int>(0);
  queue.when_ready([held] {});
  queue.close();
  EXPECT_EQ(held.use_count(), 1);  // the connection's callback is let go
  EXPECT_TRUE(queue.gone());
  EXPECT_FALSE(queue.push("c"));
  EXPECT_EQ(queue.take(), std::nullopt);
}

std::filesystem::path token_file(const std::string& content) {
  const auto file = std::filesystem::temp_directory_path() / ("vantor-token-" + std::to_string(::getpid()));
  std::ofstream(file) << content;
  return file;
}

TEST(ConsoleToken, AdmitsOnlyTheBearerOfTheTokenInTheFile) {
  const auto file = token_file("  0123456789abcdef0123\n");
  const auto token = ConsoleToken::read(file);
  struct Case {
    const char* header;
    bool admitted;
  };
  const Case cases[] = {
      {"Bearer 0123456789abcdef0123", true},  {"bearer 0123456789abcdef0123", true},
      {"Bearer 0123456789abcdef012", false},  {"Bearer 0123456789abcdef01234", false},
      {"Bearer 0123456789abcdef0124", false}, {"Basic 0123456789abcdef0123", false},
      {"0123456789abcdef0123", false},        {"", false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.header);
    EXPECT_EQ(token.admits(entry.header), entry.admitted);
  }
  std::filesystem::remove(file);
}

TEST(ConsoleToken, AShortOrMissingTokenIsRefused) {
  const auto file = token_file("short\n");
  EXPECT_THROW(ConsoleToken::read(file), std::runtime_error);
  std::filesystem::remove(file);
  EXPECT_THROW(ConsoleToken::read(file), std::runtime_error);
}

TEST(ConsoleAccess, WatchingOffLoopbackAndActingAlwaysTakeTheToken) {
  const auto file = token_file("0123456789abcdef0123");
  http::HttpRequest with_token;
  with_token.authorization = "Bearer 0123456789abcdef0123";
  const http::HttpRequest without;
  struct Case {
    const char* id;
    const char* address;
    bool token_file;
    bool served, watch_without, watch_with, act_without, act_with;
  };
  const Case cases[] = {
      {"loopback, no token", "127.0.0.1", false, true, true, true, false, false},
      {"loopback, token", "127.0.0.1", true, true, true, true, false, true},
      {"any address, token", "0.0.0.0", true, true, false, true, false, true},
      {"any address, no token: off", "0.0.0.0", false, false, false, false, false, false},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.id);
    ServerConfig config = default_config();
    config.admin = AdminAddress{entry.address, 9000};
    if (entry.token_file) config.admin_token_file = file;
    std::vector<std::string> notes;
    const auto access = console_access(config, notes);
    EXPECT_EQ(access.served, entry.served);
    EXPECT_EQ(access.may_watch(without), entry.watch_without);
    EXPECT_EQ(access.may_watch(with_token), entry.watch_with);
    EXPECT_EQ(access.may_act(without), entry.act_without);
    EXPECT_EQ(access.may_act(with_token), entry.act_with);
    EXPECT_EQ(notes.size(), entry.served ? 0u : 1u);
  }
  std::filesystem::remove(file);
}

TEST(MetricsHistory, QuantilesComeFromTheBucketsOfTheWindow) {
  Buckets buckets{};
  EXPECT_EQ(bucket_quantile(buckets, 0.5), -1);
  buckets[0] = 50;  // up to 1 ms
  buckets[3] = 50;  // 5 to 10 ms
  EXPECT_DOUBLE_EQ(bucket_quantile(buckets, 0.5), 0.001);
  EXPECT_NEAR(bucket_quantile(buckets, 0.99), 0.005 + 0.005 * 49.0 / 50.0, 1e-12);
  buckets[buckets.size() - 1] = 1000;  // above the last bound
  EXPECT_DOUBLE_EQ(bucket_quantile(buckets, 0.99), 10);

  MetricsHistory history;
  http::Metrics::RouteTotals price{"price", {}, {}};
  history.sample({price});
  price.outcomes[0] = 7;  // data
  price.outcomes[1] = 3;  // failures
  price.buckets[0] = 10;
  history.sample({price});
  const auto seconds = history.per_second();
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_EQ(seconds[0].requests, 10u);
  EXPECT_EQ(seconds[0].failures, 3u);
  const auto windows = history.window(std::chrono::seconds(60), {price});
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].requests, 10u);
  EXPECT_EQ(windows[0].failures, 3u);
}

}  // namespace
}  // namespace vantor::shell
