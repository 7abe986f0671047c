// The rules of a write's key.
#include "http/writes/write_key_rules.hpp"

#include <random>

#include "http/message/sha256.hpp"
#include "text/hex.hpp"

namespace vantor::http {

std::optional<std::string> write_key_fault(std::string_view key) {
  const std::string limits = " (" + std::to_string(kShortestKey) + " to " + std::to_string(kLongestKey) +
                             " printable characters, no blank at either end)";
  if (key.empty()) return "an empty idempotency key" + limits;
  if (key.size() < kShortestKey) return "an idempotency key of " + std::to_string(key.size()) + " characters" + limits;
  if (key.size() > kLongestKey) return "an idempotency key of " + std::to_string(key.size()) + " characters" + limits;
  for (const char c : key) {
    if (c < 0x20 || c > 0x7e) return "an idempotency key with a character that is not printable ASCII" + limits;
  }
  if (key.front() == ' ' || key.back() == ' ') return "an idempotency key with a blank at one end" + limits;
  return std::nullopt;
}

std::string params_hash(const std::vector<std::string>& entries) {
  std::string joined;
  for (const auto& entry : entries) joined.append(entry).push_back('\n');
  return sha256_hex(joined);
}

WriteKey server_made_key(std::string_view label) {
  // seeded once per thread from the system's random source with 256 bits: no two threads
  // or processes share a sequence, and no write waits for the source
  thread_local std::mt19937_64 random = [] {
    std::random_device source;
    std::seed_seq seed{source(), source(), source(), source(), source(), source(), source(), source()};
    return std::mt19937_64(seed);
  }();
  const std::uint64_t parts[2] = {random(), random()};
  const std::string key = text::hex_of(std::string_view(reinterpret_cast<const char*>(parts), sizeof(parts)));
  // its parameters are never compared: no retry comes with the server's key
  return WriteKey{std::string(kServerDevice), key, std::string(label), std::string(), true};
}

}  // namespace vantor::http
