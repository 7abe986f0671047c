// One build for many askers, with builds that are held while more requests come: who
// waits for which build, how many builds run, who is built for, and what a stop does.
// Also the coded bytes that requests wanting the same coding at once share.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "http/coding/coded_cache.hpp"
#include "http/connection/build_share.hpp"

namespace vantor::http {
namespace {

using namespace std::chrono_literals;

struct Answered {
  std::string target;
  std::shared_ptr<const SharedBuild> build;
};

class Shared : public ::testing::Test {
 protected:
  // Each build answers with the number of builds so far; the first waits for release_first.
  Shared()
      : share_(workers_, answers_, [this](const HttpRequest& request) {
          const int number = ++builds_;
          if (number == 1) first_released_.wait();
          auto build = std::make_shared<SharedBuild>();
          build->answer = HttpAnswer("text/json", "build " + std::to_string(number) + " for " + request.target);
          return build;
        }) {}

  BuildShare::Member member(const std::string& target, bool gone = false) {
    HttpRequest request;
    request.target = target;
    return {request,
            [this](HttpRequest request, std::shared_ptr<SharedBuild> build, bool) {
              std::lock_guard lock(mutex_);
              answered_.push_back({request.target, std::move(build)});
            },
            [this, target] {
              std::lock_guard lock(mutex_);
              dropped_.push_back(target);
            },
            [gone] { return gone; },
            [](HttpRequest) { ADD_FAILURE() << "no member waits for room in an unbounded budget"; }};
  }
  std::size_t answered_count() {
    std::lock_guard lock(mutex_);
    return answered_.size();
  }
  void wait_for_answers(std::size_t count) {
    for (int i = 0; i < 500 && answered_count() < count; ++i) std::this_thread::sleep_for(10ms);
  }

  WorkerPool workers_{3};
  ByteBudget answers_{1u << 30};
  std::atomic<int> builds_{0};
  std::promise<void> release_first_;
  std::shared_future<void> first_released_ = release_first_.get_future().share();
  BuildShare share_;
  std::mutex mutex_;
  std::vector<Answered> answered_;
  std::vector<std::string> dropped_;
};

TEST_F(Shared, RequestsThatComeWhileTheirListIsBuiltShareTheNextBuild) {
  share_.join("product2?", member("/product2?first"));
  for (int i = 0; i < 200 && builds_ == 0; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(builds_, 1);
  for (int i = 0; i < 15; ++i) share_.join("product2?", member("/product2?" + std::to_string(i)));
  share_.join("producta?", member("/producta"));  // another list is built on its own
  release_first_.set_value();
  wait_for_answers(17);
  ASSERT_EQ(answered_count(), 17u);
  EXPECT_EQ(builds_, 3);  // the first, the next for the 15, and the other list's
  std::set<const SharedBuild*> product2_builds;
  for (const auto& [target, build] : answered_) {
    ASSERT_TRUE(build) << target;
    if (target.starts_with("/product2")) product2_builds.insert(build.get());
    if (target == "/product2?first") {
      EXPECT_EQ(build->answer.body, "build 1 for /product2?first");
    }
  }
  EXPECT_EQ(product2_builds.size(), 2u);
  EXPECT_EQ(share_.shared(), 14u);
  EXPECT_GT(answers_.held(), 0u);  // the builds' bytes count while a sharer holds them
  answered_.clear();
  for (int i = 0; i < 200 && answers_.held() > 0; ++i) std::this_thread::sleep_for(5ms);  // a worker's copy
  EXPECT_EQ(answers_.held(), 0u);
}

TEST_F(Shared, ABuildRunsForAWaiterStillThereAndNotAtAllWhenAllHaveGone) {
  release_first_.set_value();
  share_.join("k", member("/gone", true));
  wait_for_answers(1);
  EXPECT_EQ(builds_, 0);
  ASSERT_EQ(answered_count(), 1u);
  EXPECT_FALSE(answered_[0].build);  // its connection is closed
  workers_.stop();
  share_.join("k", member("/dropped"));  // at a stop: dropped, never built
  EXPECT_EQ(dropped_, std::vector<std::string>{"/dropped"});
}

// Shared builds over a small answer budget: each build answers with bytes of its size.
struct SmallBudget {
  explicit SmallBudget(std::size_t limit) : answers(limit) {}
  ~SmallBudget() { workers.stop(); }  // before the share its jobs use
  BuildShare::Member member(const std::string& key) {
    HttpRequest request;
    request.target = key;
    return {request,
            [this](HttpRequest, std::shared_ptr<SharedBuild> build, bool) {
              std::this_thread::sleep_for(2ms);  // a copy takes a while: two lists' members overlap
              std::lock_guard lock(mutex);
              outcomes.push_back(build ? "answered" : "closed");
            },
            [this] {
              std::lock_guard lock(mutex);
              outcomes.push_back("dropped");
            },
            [] { return false; },
            [this](HttpRequest) {
              std::lock_guard lock(mutex);
              outcomes.push_back("busy");
            }};
  }
  std::multiset<std::string> wait_for(std::size_t count, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      {
        std::lock_guard lock(mutex);
        if (outcomes.size() >= count) return {outcomes.begin(), outcomes.end()};
      }
      std::this_thread::sleep_for(10ms);
    }
    std::lock_guard lock(mutex);
    return {outcomes.begin(), outcomes.end()};
  }

  WorkerPool workers{3};
  ByteBudget answers;
  std::promise<void> go;
  std::shared_future<void> gone_ahead = go.get_future().share();
  // builds made before any answers: the first `together` builds wait for each other
  int together = 0;
  std::atomic<int> started{0};
  std::atomic<int> built{0};
  BuildShare share{workers, answers, [this](const HttpRequest& request) {
                     ++started;  // its group is taken: later members wait for the next build
                     gone_ahead.wait();
                     if (++built <= together) {
                       for (int i = 0; i < 500 && built < together; ++i) std::this_thread::sleep_for(10ms);
                     }
                     auto build = std::make_shared<SharedBuild>();
                     build->answer = HttpAnswer("text/json", std::string(request.target.size() * 100, 'x'));
                     return build;
                   }};
  std::mutex mutex;
  std::vector<std::string> outcomes;
};

// Two lists whose builds together pass the budget: each build's bytes are counted already
// and go once its members have their copies, so neither waits for room only the other holds.
TEST(SharedBuildsRoom, TwoBuildsPastTheBudgetTogetherDoNotWaitOnEachOther) {
  SmallBudget small(2048);
  small.together = 2;  // both lists built, their bytes counted, before either answers
  small.go.set_value();
  for (int i = 0; i < 30; ++i) {
    small.share.join(std::string(17, 'a'), small.member(std::string(17, 'a')));  // 1,700 bytes
    small.share.join(std::string(18, 'b'), small.member(std::string(18, 'b')));  // 1,800 bytes
  }
  const std::vector<std::string> all_answered(60, "answered");
  EXPECT_EQ(small.wait_for(60, 20s), std::multiset<std::string>(all_answered.begin(), all_answered.end()));
  EXPECT_EQ(small.share.busy(), 0u);
}

// A copy that finds no room (the budget held by answers being written) waits at most the
// bound, all members of a build together, and is then told busy; a stop lets it go at
// once. The last member takes the build's own bytes and is answered either way.
TEST(SharedBuildsRoom, MembersWithoutRoomAreToldBusyAfterTheBoundOrLetGoAtAStop) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "a stop" : "the bound");
    SmallBudget small(1000);
    small.answers.take(1000);                  // slow readers' answers
    small.share.join("k", small.member("k"));  // its build waits: the next three share one
    for (int i = 0; i < 500 && small.started == 0; ++i) std::this_thread::sleep_for(10ms);
    for (int i = 0; i < 3; ++i) small.share.join("k", small.member("k"));
    const auto began = std::chrono::steady_clock::now();
    small.go.set_value();
    if (stop) {
      std::this_thread::sleep_for(200ms);
      small.share.stop();
    }
    const auto outcomes = small.wait_for(4, 20s);
    const auto took = std::chrono::steady_clock::now() - began;
    const std::multiset<std::string> expected{"answered", "answered", stop ? "dropped" : "busy",
                                              stop ? "dropped" : "busy"};
    EXPECT_EQ(outcomes, expected);
    if (stop) {
      EXPECT_LT(took, BuildShare::kRoomWait);
    } else {
      EXPECT_GE(took, BuildShare::kRoomWait);
      EXPECT_LT(took, BuildShare::kRoomWait + 3s);
    }
    small.answers.release(1000);
  }
}

TEST(CodedCache, RequestsThatWantTheSameCodingAtOnceShareOne) {
  CodedCache cache(1 << 20);
  const CodedCache::Key key{"product2", 10, {1, 2}, encode::Coding::Zstd, {}};
  std::atomic<int> made{0};
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  const auto make = [&] {
    ++made;
    started.wait();
    return std::make_shared<const std::string>("coded");
  };
  bool first_from_cache = false;
  bool second_from_cache = false;
  std::thread first([&] { cache.find_or_make(key, make, first_from_cache); });
  for (int i = 0; i < 200 && made == 0; ++i) std::this_thread::sleep_for(5ms);
  std::thread second([&] { EXPECT_EQ(*cache.find_or_make(key, make, second_from_cache), "coded"); });
  std::this_thread::sleep_for(50ms);
  go.set_value();
  first.join();
  second.join();
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(first_from_cache);
  EXPECT_TRUE(second_from_cache);
  // a maker that fails leaves the next asker to make them
  const CodedCache::Key other{"product2", 11, {1, 2}, encode::Coding::Zstd, {}};
  bool ignored = false;
  EXPECT_THROW(cache.find_or_make(
                   other, [&]() -> std::shared_ptr<const std::string> { throw std::runtime_error("no"); }, ignored),
               std::runtime_error);
  EXPECT_EQ(*cache.find_or_make(other, make, ignored), "coded");
}

}  // namespace
}  // namespace vantor::http
