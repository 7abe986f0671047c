// Worker threads over one queue.
#include "http/connection/worker_pool.hpp"

#include "db/named_thread.hpp"

#include <algorithm>

namespace vantor::http {

// With 4 threads the lane limits come out as 3 lock-waiting jobs, 2 caller's statements and 3 big
// lists; with 1 or 2 threads each limit is 1.
WorkerPool::WorkerPool(std::size_t threads, const std::string& prefix) {
  if (threads == 0) threads = 1;
  waiting_limit_ = std::max<std::size_t>(1, threads - 1);
  caller_limit_ = std::max<std::size_t>(1, threads >= 2 ? threads - 2 : 1);
  big_list_limit_ = std::max<std::size_t>(1, threads - 1);
  for (std::size_t i = 0; i < threads; ++i)
    threads_.push_back(db::start_thread(prefix + "worker", i, [this] { run(); }));
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(WorkerJob job) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      // Clearing the moved-from job leaves drop set only when the queue refused it, which the
      // check below relies on.
      job = {};
    }
  }
  if (job.drop) {
    job.drop();  // posted after the stop began: never runs
    return;
  }
  wake_.notify_one();
}

void WorkerPool::set_room_for_answers(std::function<bool()> check) {
  std::lock_guard lock(mutex_);
  room_for_answers_ = std::move(check);
}

void WorkerPool::wake() {
  { std::lock_guard lock(mutex_); }  // a thread between its check and its wait sees the room
  wake_.notify_all();
}

std::size_t WorkerPool::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

// Setting stopping_ makes each idle thread return, and each running thread return after its
// current job; the drops run outside the lock, so a drop may post or lock again.
void WorkerPool::drop_queued() {
  std::deque<WorkerJob> dropped;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  wake_.notify_all();
  for (auto& job : dropped) {
    if (job.drop) job.drop();
  }
}

void WorkerPool::stop() {
  drop_queued();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

// idle_ is notified after each job ends, so this wait sees running_ reach zero; when it times out
// the threads stay unjoined.
bool WorkerPool::stop_before(std::chrono::steady_clock::time_point deadline) {
  drop_queued();
  std::unique_lock lock(mutex_);
  if (!idle_.wait_until(lock, deadline, [&] { return running_ == 0; })) return false;
  lock.unlock();
  stop();
  return true;
}

// Lock-waiting classes count against the shared waiting limit before the caller limit is checked;
// the answer-room check applies only to classes that build large answers.
bool WorkerPool::may_start(const WorkerJob& job) const {
  if (job.route_class == RouteClass::BigList && big_lists_running_ >= big_list_limit_) return false;
  if (may_wait_on_lock(job.route_class)) {
    if (waiting_jobs_running_ >= waiting_limit_) return false;
    if (runs_caller_statement(job.route_class) && callers_running_ >= caller_limit_) return false;
  }
  return !builds_large_answer(job.route_class) || !room_for_answers_ || room_for_answers_();
}

// Start and end use the same class tests, so each counter is raised and lowered by the same job.
void WorkerPool::count(const WorkerJob& job, bool starting) {
  const auto step = [starting](std::size_t& running) { starting ? ++running : --running; };
  step(running_);
  if (may_wait_on_lock(job.route_class)) step(waiting_jobs_running_);
  if (runs_caller_statement(job.route_class)) step(callers_running_);
  if (job.route_class == RouteClass::BigList) step(big_lists_running_);
}

std::deque<WorkerJob>::iterator WorkerPool::next_job() {
  return std::find_if(jobs_.begin(), jobs_.end(), [this](const WorkerJob& job) { return may_start(job); });
}

// The job runs with the lock released; its counters are taken back under the lock afterwards.
void WorkerPool::run() {
  for (;;) {
    WorkerJob job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || next_job() != jobs_.end(); });
      // A stop returns even though jobs may match, since drop_queued has already emptied the
      // queue.
      if (stopping_) return;
      const auto found = next_job();
      job = std::move(*found);
      jobs_.erase(found);
      count(job, true);
    }
    if (on_dequeue_) on_dequeue_();
    job.run();
    {
      std::lock_guard lock(mutex_);
      count(job, false);
    }
    idle_.notify_all();
    if (job.route_class != RouteClass::Lookup) wake_.notify_all();  // a job passed over before may go now
  }
}

}  // namespace vantor::http
