// Requests that run on their event loop: they pass the workers by, a long one does not
// hold the loop's other connections, and a stop waits for them as for the workers' own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include <pthread.h>
#include <thread>

#include "http/connection/http_server.hpp"
#include "http/message/route_class.hpp"
#include "tests/support/function_runner.hpp"
#include "tests/support/http_client.hpp"

namespace vantor::http {
namespace {

using namespace std::chrono_literals;
using test::RawClient;

std::string get(std::string_view target) { return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n\r\n"; }

HttpAnswer answer(std::string body) { return HttpAnswer{"text/plain", std::move(body)}; }

std::string ask(RawClient& client, std::string_view target) {
  client.send(get(target));
  const auto response = client.read(true, 10000ms);
  return response ? response->body : "<no answer>";
}

// A loop runs requests itself once its standby thread is up: until then they go to the
// workers.
void wait_until_inline(std::uint16_t port) {
  RawClient client(port);
  for (int i = 0; i < 500 && ask(client, "/loop/warm") != "loop /loop/warm"; ++i) std::this_thread::sleep_for(10ms);
}

// A server on one loop and one worker. The worker answers "worker <target>", after
// "/hold" until released; the loop answers "loop <target>" for targets starting with
// "/loop", and "/loop/slow" only when released.
class InlineRequests : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerSettings settings;
    settings.port = 0;
    settings.workers = 1;
    settings.event_loops = 1;
    settings.stop_grace = 5s;
    server_ = std::make_unique<HttpServer>(settings, runner_);
    server_->start();
    wait_until_inline(server_->port());
    offered_ = 0;
  }

  void TearDown() override {
    release(worker_release_);
    release(slow_release_);
    server_->stop();
  }

  static void release(std::promise<void>& promise) {
    try {
      promise.set_value();
    } catch (const std::future_error&) {
    }  // released already
  }

  std::promise<void> worker_release_;
  std::shared_future<void> worker_released_ = worker_release_.get_future().share();
  std::promise<void> slow_release_;
  std::shared_future<void> slow_released_ = slow_release_.get_future().share();
  std::atomic<int> offered_{0};
  test::FunctionRunner runner_{[this](const HttpRequest& request) {
                                 if (request.target == "/hold") worker_released_.wait();
                                 return answer("worker " + request.target);
                               },
                               [](std::string_view target) { return target == "/loop/write"; },
                               [this](const HttpRequest& request) -> std::optional<HttpAnswer> {
                                 ++offered_;
                                 if (request.target.rfind("/loop", 0) != 0) return std::nullopt;
                                 if (request.target == "/loop/slow") slow_released_.wait();
                                 return answer("loop " + request.target);
                               }};
  std::unique_ptr<HttpServer> server_;
};

TEST_F(InlineRequests, RunOnTheLoopWhileTheWorkerIsBusy) {
  RawClient holder(server_->port());
  holder.send(get("/hold"));
  std::this_thread::sleep_for(100ms);  // the one worker now waits
  RawClient client(server_->port());
  EXPECT_EQ(ask(client, "/loop/price"), "loop /loop/price");

  // declined by the loop, or able to wait on a lock: to the worker, in turn
  RawClient declined(server_->port());
  declined.send(get("/other"));
  RawClient writer(server_->port());
  writer.send(get("/loop/write"));
  EXPECT_FALSE(declined.read(true, 200ms));
  const int offered_before_release = offered_;
  release(worker_release_);
  for (auto [client, expected] : {std::pair{&holder, "worker /hold"}, std::pair{&declined, "worker /other"},
                                  std::pair{&writer, "worker /loop/write"}}) {
    const auto response = client->read();
    ASSERT_TRUE(response) << expected;
    EXPECT_EQ(response->body, expected);
  }
  EXPECT_EQ(offered_before_release, 3);  // "/hold", "/loop/price", "/other": never the write
}

// A body that takes milliseconds to decode and log sends even a lookup to a worker.
TEST_F(InlineRequests, OneWithABigBodyRunsOnTheWorker) {
  RawClient client(server_->port());
  for (const auto& [bytes, expected] :
       {std::pair{kInlineBodyBytes, "loop /loop/form"}, std::pair{kInlineBodyBytes + 1, "worker /loop/form"}}) {
    client.send(
        "POST /loop/form HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: " +
        std::to_string(bytes) + "\r\n\r\n" + std::string(bytes, 'x'));
    const auto response = client.read(true, 10000ms);
    ASSERT_TRUE(response) << bytes;
    EXPECT_EQ(response->body, expected) << bytes;
  }
}

TEST_F(InlineRequests, ALongOneDoesNotHoldTheLoopsOtherConnections) {
  RawClient slow(server_->port());
  slow.send(get("/loop/slow"));
  std::this_thread::sleep_for(100ms);  // past the takeover: the standby thread runs the loop
  RawClient other(server_->port());
  const auto started = std::chrono::steady_clock::now();
  // while the first thread is held, nothing more runs on the loop: the worker answers
  EXPECT_EQ(ask(other, "/loop/quick"), "worker /loop/quick");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_FALSE(slow.read(true, 50ms));

  release(slow_release_);
  const auto slow_answer = slow.read();
  ASSERT_TRUE(slow_answer);
  EXPECT_EQ(slow_answer->body, "loop /loop/slow");
  // the first thread stands by again: requests run on the loop once more
  bool inline_again = false;
  for (int i = 0; i < 100 && !inline_again; ++i) {
    inline_again = ask(other, "/loop/quick") == "loop /loop/quick";
    if (!inline_again) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(inline_again);
  EXPECT_EQ(ask(slow, "/loop/again"), "loop /loop/again");  // its connection lives on
}

TEST_F(InlineRequests, AStopWaitsForTheRunningOneAndClosesAfterItsAnswer) {
  RawClient slow(server_->port());
  slow.send(get("/loop/slow"));
  std::this_thread::sleep_for(100ms);
  auto stopped = std::async(std::launch::async, [&] { server_->stop(); });
  EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout);
  release(slow_release_);
  const auto response = slow.read();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body, "loop /loop/slow");
  EXPECT_EQ(response->header("Connection"), "close");
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
}

// Clients that connected just before a stop are answered, on the loop or by the worker,
// each answer closing its connection; one that sends nothing does not hold the stop.
TEST_F(InlineRequests, AStopAnswersTheClientsThatConnectedJustBefore) {
  RawClient on_loop(server_->port());
  RawClient on_worker(server_->port());
  RawClient silent(server_->port());
  std::this_thread::sleep_for(20ms);  // all three accepted
  const auto started = std::chrono::steady_clock::now();
  auto stopped = std::async(std::launch::async, [&] { server_->stop(); });
  std::this_thread::sleep_for(50ms);
  on_loop.send(get("/loop/late"));
  on_worker.send(get("/late"));
  for (auto [client, expected] : {std::pair{&on_loop, "loop /loop/late"}, std::pair{&on_worker, "worker /late"}}) {
    const auto response = client->read(true, 2000ms);
    ASSERT_TRUE(response) << expected;
    EXPECT_EQ(response->body, expected);
    EXPECT_EQ(response->header("Connection"), "close");
  }
  EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_TRUE(silent.closed_by_server(1000ms));
}

TEST_F(InlineRequests, AStopCutsTheRunningOneWhenTheGraceEnds) {
  ServerSettings settings;
  settings.port = 0;
  settings.event_loops = 1;
  settings.stop_grace = 300ms;
  std::promise<void> cut;
  std::shared_future<void> was_cut = cut.get_future().share();
  test::FunctionRunner runner([](const HttpRequest&) { return answer("worker"); }, {},
                              [&](const HttpRequest& request) -> std::optional<HttpAnswer> {
                                if (request.target == "/loop") was_cut.wait();  // like a silent database
                                return answer("loop " + request.target);
                              });
  HttpServer server(settings, runner);
  server.start();
  wait_until_inline(server.port());
  RawClient client(server.port());
  client.send(get("/loop"));
  std::this_thread::sleep_for(100ms);
  bool grace_expired = false;
  server.stop([&] {
    grace_expired = true;
    cut.set_value();
  });
  EXPECT_TRUE(grace_expired);
}

// Where a request's body is read: admission (the device keys and rid= taken out of a
// form) and the shared build's key (a list's parameters) read the whole body. A body past
// the loop's line is read on a worker, for every route class; one at the line on the loop,
// except where the route never runs there.
struct PlaceRecorder final : RequestRunner {
  static std::string thread_name() {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return std::string(name).rfind("worker", 0) == 0 ? "worker" : "loop";
  }
  void route(HttpRequest& request) override {
    const std::string_view path = std::string_view(request.target).substr(1);
    request.route_class = path == "lookup"     ? RouteClass::Lookup
                          : path == "biglist"  ? RouteClass::BigList
                          : path == "lockwait" ? RouteClass::LockWait
                                               : RouteClass::CallerStatement;
  }
  Admission admit(HttpRequest& request) override {
    std::lock_guard lock(mutex);
    admitted_on = thread_name();
    return {};
  }
  std::string share_key(const HttpRequest& request) override {
    std::lock_guard lock(mutex);
    keyed_on = thread_name();
    return {};  // each builds its own
  }
  std::optional<HttpAnswer> run_now_if_free(const HttpRequest& request) override { return answer("ran on the loop"); }
  HttpAnswer run(const HttpRequest& request) override { return answer("ran on a worker"); }

  std::mutex mutex;
  std::string admitted_on;
  std::string keyed_on;
};

TEST(BigBodies, AreReadOnAWorkerForEveryRouteClass) {
  PlaceRecorder recorder;
  ServerSettings settings;
  settings.port = 0;
  settings.workers = 2;
  settings.event_loops = 1;
  HttpServer server(settings, recorder);
  server.start();
  {
    RawClient warm(server.port());
    for (int i = 0; i < 500 && ask(warm, "/lookup") != "ran on the loop"; ++i) std::this_thread::sleep_for(10ms);
  }
  const struct {
    const char* path;
    std::size_t body;
    const char* admitted_on;
    const char* keyed_on;  // "" where the request is never offered a shared build
    const char* ran;
  } cases[] = {
      {"/lookup", kInlineBodyBytes, "loop", "", "ran on the loop"},
      {"/lookup", kInlineBodyBytes + 1, "worker", "", "ran on a worker"},
      {"/biglist", kInlineBodyBytes, "loop", "loop", "ran on a worker"},
      {"/biglist", kInlineBodyBytes + 1, "worker", "", "ran on a worker"},
      {"/lockwait", kInlineBodyBytes, "loop", "loop", "ran on a worker"},
      {"/lockwait", kInlineBodyBytes + 1, "worker", "", "ran on a worker"},
      {"/statement", kInlineBodyBytes, "loop", "loop", "ran on a worker"},
      {"/statement", kInlineBodyBytes + 1, "worker", "", "ran on a worker"},
  };
  RawClient client(server.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(c.body) + " bytes");
    {
      std::lock_guard lock(recorder.mutex);
      recorder.admitted_on.clear();
      recorder.keyed_on.clear();
    }
    client.send("POST " + std::string(c.path) +
                " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                std::to_string(c.body) + "\r\n\r\nkey=k&" + std::string(c.body - 6, 'x'));
    const auto response = client.read(true, 10000ms);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body, c.ran);
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.admitted_on, c.admitted_on);
    EXPECT_EQ(recorder.keyed_on, c.keyed_on);
  }
  server.stop();
}

// A ticker whose wait completed just as a stop began has its handler queued when the stop
// cancels it: it must not tick again, or its loop never runs out of work and the stop
// never ends (a 2 s ticker once held a stop for ever). Many stops, each against a ticker of
// a millisecond, each within its bound.
TEST(Tickers, AStopEndsWhateverTheTickerIsDoing) {
  test::FunctionRunner runner{[](const HttpRequest& request) { return answer("worker " + request.target); }};
  ServerSettings settings;
  settings.port = 0;
  settings.workers = 1;
  settings.event_loops = 1;
  settings.stop_grace = 1s;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    auto server = std::make_unique<HttpServer>(settings, runner);
    server->start();
    auto ticks = std::make_shared<std::atomic<int>>(0);
    server->every(1ms, [ticks] { ++*ticks; });
    for (int i = 0; i < 200 && *ticks < 2; ++i) std::this_thread::sleep_for(1ms);
    auto stopped = std::make_shared<std::promise<void>>();
    auto done = stopped->get_future();
    std::thread([stopping = server.get(), stopped] {
      stopping->stop();
      stopped->set_value();
    }).detach();
    if (done.wait_for(10s) != std::future_status::ready) {
      server.release();  // its loop never ends: left to the process's exit
      FAIL() << "the stop did not end";
    }
  }
}

}  // namespace
}  // namespace vantor::http
