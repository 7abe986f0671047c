// The coded bytes of recent big answers, so that an unchanged list downloaded again costs
// its hash, not its compression. Keyed by the route, the identity length, a 128-bit hash
// of the identity bytes and the coding (the hash is not cryptographic and some stored
// texts come from clients: route and length narrow what a crafted collision could reach).
// A dcz answer is kept under its dictionary too. Bounded in bytes, apart from the answer
// budget; the least recently used go first. Requests that want the same coded bytes at
// once share one coding.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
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
    std::string dictionary;  // the SHA-256 of a dcz answer's dictionary; empty otherwise
    bool operator==(const Key&) const = default;
  };

  explicit CodedCache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // The coded bytes kept under key; nullptr when none are.
  std::shared_ptr<const std::string> find(const Key& key);
  // Keeps coded under key, letting the least recently used go while the bound is passed;
  // an answer bigger than the whole bound is not kept.
  void keep(const Key& key, std::shared_ptr<const std::string> coded);
  // The bytes kept under key, or those make gives, then kept. While one thread makes
  // them, another that asks for the same key waits for them instead of coding again
  // (from_cache is then set too); when the maker fails, the waiter makes them itself.
  using Make = std::function<std::shared_ptr<const std::string>()>;
  std::shared_ptr<const std::string> find_or_make(const Key& key, const Make& make, bool& from_cache);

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
  // the codings under way, for those that ask for the same bytes meanwhile
  std::unordered_map<Key, std::shared_future<std::shared_ptr<const std::string>>, KeyHash> making_;
  std::size_t bytes_ = 0;
  std::atomic<std::uint64_t> hits_{0};
  std::atomic<std::uint64_t> misses_{0};
};

}  // namespace vantor::http
