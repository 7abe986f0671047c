// A byte-bounded LRU of coded answers.
#include "http/coding/coded_cache.hpp"

namespace vantor::http {

// Every lookup counts as a hit or a miss. A hit moves its entry to the front of entries_, so the
// back of the list is always the least recently used.
std::shared_ptr<const std::string> CodedCache::find(const Key& key) {
  std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) {
    ++misses_;
    return nullptr;
  }
  ++hits_;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

// A null pointer, or bytes bigger than the whole bound, is not kept. A key held already keeps its
// first bytes and its place. The loop then drops entries from the back; it cannot drop the new
// front entry, because that entry alone fits within max_bytes_.
void CodedCache::keep(const Key& key, std::shared_ptr<const std::string> coded) {
  if (!coded || coded->size() > max_bytes_) return;
  std::lock_guard lock(mutex_);
  if (index_.count(key) != 0) return;
  bytes_ += coded->size();
  entries_.emplace_front(key, std::move(coded));
  index_.emplace(key, entries_.begin());
  while (bytes_ > max_bytes_ && !entries_.empty()) {
    bytes_ -= entries_.back().second->size();
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
}

// made is built before the lock so that its future can be put in making_. The first thread to ask
// for a key makes the bytes, and later ones wait on that future with the mutex released.
std::shared_ptr<const std::string> CodedCache::find_or_make(const Key& key, const Make& make, bool& from_cache) {
  std::promise<std::shared_ptr<const std::string>> made;
  {
    std::unique_lock lock(mutex_);
    if (const auto found = index_.find(key); found != index_.end()) {
      ++hits_;
      entries_.splice(entries_.begin(), entries_, found->second);
      from_cache = true;
      return found->second->second;
    }
    if (const auto pending = making_.find(key); pending != making_.end()) {
      auto waiting = pending->second;
      lock.unlock();
      try {
        auto shared = waiting.get();
        ++hits_;
        from_cache = true;
        return shared;
      } catch (...) {  // the maker failed: this request tries for itself
        // A waiter whose maker threw codes the bytes for itself; its bytes are neither kept nor
        // shared.
        return make();
      }
    }
    ++misses_;
    making_.emplace(key, made.get_future().share());
  }
  // whatever happens, those that wait are told and the coding is no longer under way
  struct Done {
    CodedCache& cache;
    const Key& key;
    ~Done() {
      std::lock_guard lock(cache.mutex_);
      cache.making_.erase(key);
    }
  } done{*this, key};
  std::shared_ptr<const std::string> coded;
  try {
    coded = make();
  } catch (...) {
    made.set_exception(std::current_exception());
    throw;
  }
  // Waiters are woken before keep takes the lock; keep stores nothing if another thread stored the
  // key first.
  made.set_value(coded);
  keep(key, coded);
  return coded;
}

std::size_t CodedCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace vantor::http
