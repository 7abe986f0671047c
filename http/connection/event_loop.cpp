// The leader runs the loop's handlers. The standby looks every few milliseconds whether an
// inline request holds the leader too long, but only while inline requests come: after
// kStandbyRest without one it sleeps until the next one wakes it. Looking while they come
// is cheaper than waking it for every inline request; sleeping while none come keeps an
// idle server asleep.
#include "http/connection/event_loop.hpp"

#include "db/named_thread.hpp"

namespace vantor::http {
namespace {

constexpr std::chrono::milliseconds kStandbyLook{5};
constexpr std::chrono::milliseconds kStandbyRest{100};

}  // namespace

EventLoop::EventLoop(std::chrono::milliseconds takeover_after) : takeover_after_(takeover_after) {}

EventLoop::~EventLoop() { join(); }

void EventLoop::start(const std::string& prefix, std::size_t number) {
  for (int id = 0; id < 2; ++id) threads_[id] = db::start_thread(prefix + "loop", number, [this, id] { run(id); });
}

void EventLoop::join() {
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

bool EventLoop::stuck(std::chrono::steady_clock::time_point now) const {
  return inline_running_ && now - inline_since_ >= takeover_after_;
}

void EventLoop::stand_by(int id, std::unique_lock<std::mutex>& lock) {
  standby_ready_ = true;
  const auto now = std::chrono::steady_clock::now();
  if (!inline_running_ && now - inline_since_ >= kStandbyRest) {
    resting_ = true;
    ended_.wait(lock, [&] { return done_ || !resting_; });
    return;
  }
  ended_.wait_for(lock, kStandbyLook);
  if (!done_ && leader_ != id && stuck(std::chrono::steady_clock::now())) {
    leader_ = id;  // the other thread finishes its request, then stands by
    standby_ready_ = false;
  }
}

void EventLoop::run(int id) {
  std::unique_lock lock(mutex_);
  ids_[id] = std::this_thread::get_id();
  while (!done_) {
    if (leader_ != id) {
      stand_by(id, lock);
      continue;
    }
    lock.unlock();
    const std::size_t ran = io_.run_one();
    lock.lock();
    if (ran == 0) {
      done_ = true;  // out of work: the server stopped
      ended_.notify_all();
    }
  }
  standby_ready_ = false;
}

// Only the first inline request after a rest wakes the standby.
bool EventLoop::begin_inline() {
  std::lock_guard lock(mutex_);
  if (!standby_ready_ || done_) return false;
  inline_running_ = true;
  inline_since_ = std::chrono::steady_clock::now();
  if (resting_) {
    resting_ = false;
    ended_.notify_all();
  }
  return true;
}

bool EventLoop::end_inline() {
  std::lock_guard lock(mutex_);
  inline_running_ = false;
  return ids_[leader_] == std::this_thread::get_id();
}

}  // namespace vantor::http
