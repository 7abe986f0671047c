// A byte-bounded LRU of coded answers.
#include "http/coded_cache.hpp"

namespace vantor::http {

// A hit is spliced to the front. Splicing keeps list iterators valid, so the index needs no
// update.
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

void CodedCache::keep(const Key& key, std::shared_ptr<const std::string> coded) {
  // A null answer, or one larger than the whole bound, is never stored.
  if (!coded || coded->size() > max_bytes_) return;
  std::lock_guard lock(mutex_);
  // A key already present keeps its old bytes and its place.
  if (index_.count(key) != 0) return;
  bytes_ += coded->size();
  entries_.emplace_front(key, std::move(coded));
  index_.emplace(key, entries_.begin());
  // Eviction starts from the back. The new entry fits the bound by itself, so it is never the one
  // evicted.
  while (bytes_ > max_bytes_ && !entries_.empty()) {
    bytes_ -= entries_.back().second->size();
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
}

std::size_t CodedCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

}  // namespace vantor::http
