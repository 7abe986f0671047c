// One thread that looks for the writes of unknown outcome once the database answers.
#include "http/writes/landing_checks.hpp"

#include "db/named_thread.hpp"

#include "db/catalogue.hpp"
#include "db/session.hpp"

namespace vantor::http {

using Clock = std::chrono::steady_clock;

// The thread is started last: `thread_` is the last member declared, so the mutex, condition
// variable, queue and `stopping_` that `run` touches are all built before it begins.
LandingChecks::LandingChecks(db::AttachmentPool& pool, ActivityLog& log, std::chrono::milliseconds retry,
                             std::chrono::milliseconds give_up)
    : pool_(pool),
      log_(log),
      retry_(retry),
      give_up_(give_up),
      thread_(db::start_thread("landings", [this] { run(); })) {}

LandingChecks::~LandingChecks() {
  {
    std::lock_guard lock(mutex_);
    // `stopping_` is set under the mutex, so `run` cannot test it, miss the change and then sleep
    // through the notify. Landings still queued are dropped without being logged.
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void LandingChecks::settle(Landing landing) {
  {
    std::lock_guard lock(mutex_);
    // At `kMaxPending` queued landings the new one is refused rather than growing the queue. Each
    // queued landing carries its own deadline, `give_up_` from the moment it was handed in.
    if (pending_.size() < kMaxPending) {
      pending_.push_back({std::move(landing), Clock::now() + give_up_});
      wake_.notify_all();
      return;
    }
  }
  // Reached only when the queue is full. The lock is already released, so publishing to the
  // activity log never holds up `run` or other callers of `settle`.
  tell("unknown outcome not settled (too many waiting): " + landing.what);
}

void LandingChecks::tell(const std::string& line) { log_.publish(LogBlock{{line}, std::nullopt, std::nullopt}); }

// Never waits for an attachment: one that is free, or the next round.
bool LandingChecks::look(const Landing& landing, bool& landed) {
  try {
    auto lease = pool_.try_borrow();
    // `try_borrow` gives nothing when every attachment is busy. This counts as not looked, so the
    // landing is retried next round rather than waiting here.
    if (!lease) return false;
    db::DbSession session(**lease);
    auto cursor = session.open(db::query(landing.query), landing.params);
    if (cursor->next()) {
      const db::Cell& count = cursor->cell(0);
      // Landed means the first cell is non-null and positive as either a whole or a real count. A
      // query that returns no row leaves `landed` false.
      landed = !count.null && (count.whole > 0 || count.real > 0);
    }
    session.finish();
    return true;
  } catch (const std::exception&) {
    return false;  // the database does not answer yet
  }
}

void LandingChecks::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (pending_.empty()) {
      wake_.wait(lock);
      continue;
    }
    Pending next = std::move(pending_.front());
    pending_.pop_front();
    // The lock is released for the database read so that `settle` can queue landings meanwhile. It
    // is taken again before the queue is touched.
    lock.unlock();
    bool landed = false;
    const bool looked = look(next.landing, landed);
    if (looked)
      tell(std::string("unknown outcome settled: ") + (landed ? "landed: " : "not landed: ") + next.landing.what);
    if (!looked && Clock::now() >= next.until) tell("unknown outcome not settled (no answer): " + next.landing.what);
    lock.lock();
    // A landing that could not be looked at, and whose deadline has not passed, goes to the back
    // of the queue. The thread then sleeps up to `retry_`; a `settle` or the destructor cuts that
    // short.
    if (!looked && Clock::now() < next.until) {
      pending_.push_back(std::move(next));
      wake_.wait_for(lock, retry_);
    }
  }
}

}  // namespace vantor::http
