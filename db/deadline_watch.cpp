// One thread, a map of armed deadlines and a condition to sleep on.
#include "db/deadline_watch.hpp"

#include "db/named_thread.hpp"

#include <algorithm>

namespace vantor::db {

// The thread starts while the object is still being built, which works only because thread_ is the
// last member: the mutex, the condition and the map already exist when run() first locks them.
DeadlineWatch::DeadlineWatch() : thread_(start_thread("deadlines", [this] { run(); })) {}

std::shared_ptr<DeadlineWatch> DeadlineWatch::process_wide() {
  // A function-local static, made on the first call and shared by every caller until the process
  // exits.
  static const auto watch = std::make_shared<DeadlineWatch>();
  return watch;
}

DeadlineWatch::~DeadlineWatch() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex so that run() cannot miss it between checking stopping_ and going to
    // sleep; the join then waits for any work running just now.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

DeadlineWatch::Ticket DeadlineWatch::arm(Clock::duration limit, std::function<void()> on_expired) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
    armed_.emplace(id, Armed{Clock::now() + limit, std::move(on_expired)});
  }
  changed_.notify_all();
  return Ticket(this, id);
}

void DeadlineWatch::disarm(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  armed_.erase(id);
  // Erasing alone is not enough: if the watch thread already took this entry's work, this waits
  // until running_ moves off the id, so once disarm returns the work has finished.
  changed_.wait(lock, [&] { return running_ != id; });
}

void DeadlineWatch::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The map is ordered by id, not by deadline, so each pass scans all armed entries for the
    // earliest.
    const auto earliest = std::min_element(armed_.begin(), armed_.end(), [](const auto& a, const auto& b) {
      return a.second.deadline < b.second.deadline;
    });
    if (earliest == armed_.end()) {
      changed_.wait(lock);
      continue;
    }
    // a copy: the entry may be disarmed, and freed, while this thread waits
    const Clock::time_point deadline = earliest->second.deadline;
    if (Clock::now() < deadline) {
      // An arm or a disarm also wakes this wait, and the loop then looks for the earliest deadline
      // again.
      changed_.wait_until(lock, deadline);
      continue;
    }
    const std::uint64_t id = earliest->first;
    auto work = std::move(earliest->second.on_expired);
    // The work is moved out and its entry erased before unlocking, so a disarm that comes
    // meanwhile finds nothing to erase and waits on running_ instead. The work runs without the
    // mutex, so it may arm again.
    armed_.erase(earliest);
    running_ = id;
    lock.unlock();
    work();
    lock.lock();
    running_ = 0;
    // Wakes any disarm waiting for this id.
    changed_.notify_all();
  }
}

DeadlineWatch::Ticket::Ticket(Ticket&& other) noexcept : watch_(other.watch_), id_(other.id_) {
  // A null watch_ makes the moved-from ticket's destructor and disarm do nothing.
  other.watch_ = nullptr;
}

DeadlineWatch::Ticket& DeadlineWatch::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    // The deadline this ticket held is given up before it takes over the other's.
    disarm();
    watch_ = other.watch_;
    id_ = other.id_;
    other.watch_ = nullptr;
  }
  return *this;
}

void DeadlineWatch::Ticket::disarm() {
  if (watch_ == nullptr) return;
  watch_->disarm(id_);
  watch_ = nullptr;
}

}  // namespace vantor::db
