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

#include "http/build_share.hpp"
#include "http/coded_cache.hpp"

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
            [gone] { return gone; }};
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
