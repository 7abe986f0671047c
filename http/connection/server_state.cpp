// The server's shared state.
#include "http/connection/server_state.hpp"

#include <algorithm>
#include <boost/asio/post.hpp>

namespace vantor::http {

// The budgets and the pool read the member settings, which is declared first and so is already
// built when they are.
ServerState::ServerState(const ServerSettings& settings_in, RequestRunner& runner_in)
    : settings(settings_in),
      runner(runner_in),
      answers(settings.answer_budget),
      bodies(settings.body_budget),
      workers(settings.workers, settings.thread_prefix),
      builds(workers, answers, [this](const HttpRequest& request) { return runner.build_shared(request); }) {
  access = std::make_shared<const AccessLists>(AccessLists{settings.allow, settings.trusted_proxies});
  // At least one loop is made even when event_loops is 0, because accepting_io and loop_for_next
  // index the loops.
  for (std::size_t i = 0; i < std::max<std::size_t>(1, settings.event_loops); ++i) {
    loops.push_back(std::make_unique<Loop>());
  }
  // big lists and caller's statements start only while answers have room
  workers.set_room_for_answers([this] {
    // When the budget is spent, it asks for room once and answers whether there is room now.
    if (!answers.spent()) return true;
    answers.want_room();
    return !answers.spent();
  });
  // Freed answer bytes wake the workers, so a job held back by the check above is tried again.
  answers.on_room([this] { workers.wake(); });
  bodies.on_room([this] {
    for (auto& loop : loops) {
      if (loop->body_waiter_count > 0) {
        // Each loop resumes its own waiters on its own thread, since only that thread touches
        // body_waiters.
        boost::asio::post(loop->events.io(), [&loop = *loop] { loop.resume_body_waiters(); });
      }
    }
  });
}

bool ServerState::allowed(const std::string& address) const {
  const auto lists = access.load();
  if (lists->allow.empty() || lists->allow.contains(address)) return true;
  if (refused) refused(address);
  return false;
}

void ServerState::inline_ended() {
  if (--inline_running == 0 && stopping) {
    { std::lock_guard lock(sessions_mutex); }  // the stop is waiting, or sees the count
    settled.notify_all();
  }
}

std::size_t ServerState::open_sessions() {
  std::size_t open = 0;
  for (auto& loop : loops) open += loop->sessions.size();
  return open;
}

void Loop::resume_parked() {
  std::vector<Resume> waiting;
  // Swapping first lets a step that still finds no room wait again in the fresh vector instead of
  // the one being run.
  waiting.swap(parked);
  parked_count = 0;
  for (auto& resume : waiting) resume();
}

void Loop::resume_body_waiters() {
  std::vector<Resume> waiting;
  waiting.swap(body_waiters);
  body_waiter_count = 0;
  for (auto& resume : waiting) resume();
}

}  // namespace vantor::http
