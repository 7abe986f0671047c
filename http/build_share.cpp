// Builds shared by identical list requests.
#include "http/build_share.hpp"

namespace vantor::http {

// The posted jobs capture this, so the share must outlive every job it posts.
BuildShare::BuildShare(WorkerPool& workers, ByteBudget& answers, Build build)
    : workers_(workers), answers_(answers), build_(std::move(build)) {}

// Members arriving for a key gather in its next group. Only the join that creates that group and
// finds no build running posts a build. Example: A joins and a build is posted; B joins before it
// starts and shares A's group; C joins while it runs, starts a new group, and run_build reposts
// for it.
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

// The first member still present builds for everyone. A null result or an exception ends the
// attempt with nullptr for the whole group; later members do not try.
std::shared_ptr<const SharedBuild> BuildShare::built(const Group& group) {
  for (const Member& member : group) {
    if (member.gone()) continue;
    // a build that others wait for is not cancelled when its own client leaves
    HttpRequest request = member.request;
    request.cancellation = std::make_shared<Cancellation>();
    try {
      std::shared_ptr<const SharedBuild> made = build_(request);
      if (!made) return nullptr;
      // Copied so that built_by can name the builder's own cancellation rather than the fresh one.
      auto with_origin = std::make_shared<SharedBuild>(*made);
      with_origin->built_by = member.request.cancellation.get();
      const std::size_t held = with_origin->answer.body.size();
      answers_.take(held);  // given back when the last sharer lets go
      // The deleter owns the copy, so its bytes return to the answer budget only when the last
      // holder of the returned pointer lets go.
      return {with_origin.get(), [held, with_origin, this](const SharedBuild*) mutable {
                with_origin.reset();
                answers_.release(held);
              }};
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return nullptr;
}

// building is set under the lock so that joins during the build open a new next group without
// posting another build.
void BuildShare::run_build(const std::string& key) {
  std::shared_ptr<Group> group;
  {
    std::lock_guard lock(mutex_);
    Key& entry = keys_[key];
    group = std::move(entry.next);
    entry.building = true;
  }
  const std::shared_ptr<const SharedBuild> build = group ? built(*group) : nullptr;
  if (group) {
    // Counts the members served by another member's build.
    if (build && group->size() > 1) shared_ += group->size() - 1;
    // Each member, gone or not, is handed its request back with the build, which may be null.
    for (Member& member : *group) member.done(std::move(member.request), build);
  }
  bool again = false;
  {
    std::lock_guard lock(mutex_);
    Key& entry = keys_[key];
    entry.building = false;
    again = entry.next != nullptr;
    // The entry goes only when nothing waits; otherwise another build is posted for the new group.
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
    // An entry whose build is still running stays, so that run_build can find it when it ends.
    if (!found->second.building) keys_.erase(found);
  }
  if (group) {
    for (Member& member : *group) member.dropped();
  }
}

}  // namespace vantor::http
