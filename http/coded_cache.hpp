// The coded bytes of recent big answers, so that an unchanged list downloaded again costs
// its hash, not its compression. Keyed by the route, the identity length, a 128-bit hash
// of the identity bytes and the coding (the hash is not cryptographic and some stored
// texts come from clients: route and length narrow what a crafted collision could reach).
// Bounded in bytes, apart from the answer budget; the least recently used go first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "encode/entity_tag.hpp"

namespace vantor::http {

class CodedCache {
 public:
  struct Key {
    std::string route;
    std::size_t length = 0;
    encode::AnswerHash hash;
    encode::Coding coding = encode::Coding::Identity;
    bool operator==(const Key&) const = default;
  };

  explicit CodedCache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // The coded bytes kept under key; nullptr when none are.
  std::shared_ptr<const std::string> find(const Key& key);
  // Keeps coded under key, letting the least recently used go while the bound is passed;
  // an answer bigger than the whole bound is not kept.
  void keep(const Key& key, std::shared_ptr<const std::string> coded);

  std::size_t bytes() const;
  std::uint64_t hits() const noexcept { return hits_; }
  std::uint64_t misses() const noexcept { return misses_; }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      return static_cast<std::size_t>(key.hash.low ^ (key.hash.high * 31) ^ static_cast<std::uint64_t>(key.coding));
    }
  };
  using Entries = std::list<std::pair<Key, std::shared_ptr<const std::string>>>;

  const std::size_t max_bytes_;
  mutable std::mutex mutex_;
  Entries entries_;  // the most recently used first
  std::unordered_map<Key, Entries::iterator, KeyHash> index_;
  std::size_t bytes_ = 0;
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> misses_{0};
};

}  // namespace vantor::http
