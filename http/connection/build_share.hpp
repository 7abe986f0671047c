// One build for many askers: identical requests of a big list (same route, same
// parameters) that arrive while that list is being built wait for its next build, which
// starts when the running one ends, and every one of them is answered from it. Each
// answer is then a snapshot taken after its request arrived, and N askers at once cost at
// most two builds. A waiter holds no worker and no attachment: only its place in a list.
// Nothing waits without a bound: members wait for room for their copies at most
// kRoomWait, all together, and then are answered busy; a stop ends every wait.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/connection/byte_budget.hpp"
#include "http/connection/worker_pool.hpp"
#include "http/message/http_request.hpp"
#include "http/message/outcome.hpp"

namespace vantor::http {

// What one build gives every request that shares it: the route's answer and outcome
// before it is coded for a client, and the lines its log block had past its head.
struct SharedBuild {
  HttpAnswer answer;
  Outcome outcome = Outcome::Data;
  std::vector<std::string> lines;
  std::string built_for;           // the client whose request ran it
  const void* built_by = nullptr;  // that request's cancellation: who needs no "shared" line
};

class BuildShare {
 public:
  using Build = std::function<std::shared_ptr<SharedBuild>(const HttpRequest& request)>;
  // A request waiting for a build. done runs on the build's worker with the build (none
  // when it could not be made), one member after another: the answers are made there,
  // not queued again behind the room their own build's bytes take (and not dropped by a
  // stop that began meanwhile). The last member may take the build's answer instead of a
  // copy (nobody reads it after): a list built for one request is never copied. dropped
  // runs instead when the build is dropped at a stop.
  struct Member {
    HttpRequest request;
    std::function<void(HttpRequest request, std::shared_ptr<SharedBuild> build, bool last)> done;
    std::function<void()> dropped;
    std::function<bool()> gone;  // its client has left: it is not built for
    // No room came for its copy within kRoomWait: it is told the server is busy.
    std::function<void(HttpRequest request)> busy;
  };

  // How long the members of one build wait, all together, for room for their copies.
  static constexpr std::chrono::seconds kRoomWait{5};

  // The builds run on workers in the big lists' lane; their answers' bytes count in
  // answers until the last sharer has its own.
  BuildShare(WorkerPool& workers, ByteBudget& answers, Build build);
  BuildShare(const BuildShare&) = delete;
  BuildShare& operator=(const BuildShare&) = delete;

  // Joins the next build of key, which starts at once when none runs.
  void join(const std::string& key, Member member);
  // Requests answered from a build run for another.
  std::uint64_t shared() const noexcept { return shared_; }
  // Requests told busy for want of room for their copy.
  std::uint64_t busy() const noexcept { return busy_; }
  // At a stop: members waiting for room are dropped at once (the last of each build, which
  // needs no room, is still answered).
  void stop();

 private:
  using Group = std::vector<Member>;
  struct Key {
    bool building = false;
    std::shared_ptr<Group> next;  // waiting for the next build; none when nobody waits
  };

  // How often a member waiting for room in the answer budget looks again: a release does
  // not tell this waiter.
  static constexpr std::chrono::milliseconds kRoomPause{10};

  void post_build(const std::string& key);
  void answer_members(Group& group, const std::shared_ptr<SharedBuild>& build);
  // Whether a copy of copy bytes fits in the answer budget now. The bytes of the builds
  // themselves are set aside: each is one running request's answer, counted already, and
  // goes once its members have theirs, so a build never waits on room only another
  // waiting build holds.
  bool room_for(std::size_t copy) const;
  // Waits until a copy fits, the member leaves, the stop, or until: whether it fits.
  bool wait_for_room(const Member& member, std::size_t copy, std::chrono::steady_clock::time_point until);
  void run_build(const std::string& key);
  void drop_build(const std::string& key);
  // The build for group, run for its first member whose client is still there.
  std::shared_ptr<SharedBuild> built(const Group& group);

  WorkerPool& workers_;
  ByteBudget& answers_;
  Build build_;
  std::mutex mutex_;
  std::map<std::string, Key> keys_;
  std::atomic<std::uint64_t> shared_{0};
  std::atomic<std::uint64_t> busy_{0};
  std::atomic<std::size_t> builds_held_{0};  // the bytes of the builds alive
  std::atomic<bool> stopping_{false};
  std::condition_variable stopped_;  // with mutex_: wakes the members waiting for room
};

}  // namespace vantor::http
