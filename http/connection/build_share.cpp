// Builds shared by identical list requests.
#include "http/connection/build_share.hpp"

#include <algorithm>

namespace vantor::http {

BuildShare::BuildShare(WorkerPool& workers, ByteBudget& answers, Build build)
    : workers_(workers), answers_(answers), build_(std::move(build)) {}

void BuildShare::join(const std::string& key, Member member) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    Key& entry = keys_[key];
    if (!entry.next) {
      entry.next = std::make_shared<Group>();
      start = !entry.building;  // else it starts when the running build ends
    }
    entry.next->push_back(std::move(member));
  }
  if (start) post_build(key);
}

void BuildShare::post_build(const std::string& key) {
  workers_.post(WorkerJob{[this, key] { run_build(key); }, [this, key] { drop_build(key); }, RouteClass::BigList});
}

std::shared_ptr<SharedBuild> BuildShare::built(const Group& group) {
  const auto live = std::count_if(group.begin(), group.end(), [](const Member& m) { return !m.gone(); });
  for (const Member& member : group) {
    if (member.gone()) continue;
    HttpRequest request = member.request;
    // a build that others wait for is not cancelled when one of them leaves; a lone
    // request's is, as an unshared one's
    if (live > 1) request.cancellation = std::make_shared<Cancellation>();
    try {
      std::shared_ptr<SharedBuild> made = build_(request);
      if (!made) return nullptr;
      made->built_by = member.request.cancellation.get();
      const std::size_t held = made->answer.body.size();
      ByteBudget* answers = &answers_;
      std::atomic<std::size_t>* builds_held = &builds_held_;
      answers->take(held);   // given back when the last sharer lets go
      *builds_held += held;  // after: a look for room in between sees more held, not less
      return {made.get(), [held, made, answers, builds_held](SharedBuild*) mutable {
                made.reset();
                *builds_held -= held;
                answers->release(held);
              }};
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return nullptr;
}

bool BuildShare::room_for(std::size_t copy) const {
  const std::size_t held = answers_.held();
  const std::size_t others = held - std::min(held, builds_held_.load());
  return others == 0 || others + copy <= answers_.limit();
}

bool BuildShare::wait_for_room(const Member& member, std::size_t copy, std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  while (!room_for(copy)) {
    if (stopping_ || member.gone() || std::chrono::steady_clock::now() >= until) return false;
    stopped_.wait_for(lock, kRoomPause);
  }
  return true;
}

// Each member in turn, each only once the answer budget has room for its copy, as
// requests that build large answers start only then: a member's answer is its own copy of
// the build until it is coded or written, counted from before it is made. The last
// member takes the build's own bytes, counted already, and never waits.
void BuildShare::answer_members(Group& group, const std::shared_ptr<SharedBuild>& build) {
  const std::size_t copy = build ? build->answer.body.size() : 0;
  const auto until = std::chrono::steady_clock::now() + kRoomWait;
  for (Member& member : group) {
    const bool last = &member == &group.back();
    try {
      if (build && !last && !wait_for_room(member, copy, until) && !member.gone()) {
        if (stopping_) {
          member.dropped();
        } else {
          ++busy_;
          member.busy(std::move(member.request));
        }
        continue;
      }
      if (build && member.request.cancellation.get() != build->built_by && !member.gone()) ++shared_;
      const BudgetHold hold(&answers_, last ? 0 : copy);
      member.done(std::move(member.request), build, last);
    } catch (const std::exception&) {  // no memory for its copy or its answer: its connection is closed
      member.dropped();
    }
  }
}

void BuildShare::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
}

void BuildShare::run_build(const std::string& key) {
  std::shared_ptr<Group> group;
  {
    std::lock_guard lock(mutex_);
    Key& entry = keys_[key];
    group = std::move(entry.next);
    entry.building = true;
  }
  const std::shared_ptr<SharedBuild> build = group ? built(*group) : nullptr;
  if (group) answer_members(*group, build);
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    Key& entry = keys_[key];
    entry.building = false;
    again = entry.next != nullptr;
    if (!again) keys_.erase(key);
  }
  if (again) post_build(key);
}

void BuildShare::drop_build(const std::string& key) {
  std::shared_ptr<Group> group;
  {
    std::lock_guard lock(mutex_);
    const auto found = keys_.find(key);
    if (found == keys_.end()) return;
    group = std::move(found->second.next);
    if (!found->second.building) keys_.erase(found);
  }
  if (group) {
    for (Member& member : *group) member.dropped();
  }
}

}  // namespace vantor::http
