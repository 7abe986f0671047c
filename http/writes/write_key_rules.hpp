// What key a request's write carries: the client's idempotency key (the header or a last
// "rid="), checked before anything runs, or one of the server's own for a write sent
// without, and the rules a key must keep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "encode/answer_status.hpp"

namespace vantor::http {

// An idempotency key has this many printable ASCII characters, so that the counters of
// two scanners cannot meet, and no blank at either end (the key column compares
// blank-padded: "K " would meet "K").
inline constexpr std::size_t kShortestKey = 16;
inline constexpr std::size_t kLongestKey = 200;

struct WriteKey {
  std::string device;  // empty while devices have no keys
  std::string key;
  std::string route;        // the route's label
  std::string params_hash;  // of the parameters, key= and rid= taken out
  // Made by the server for a write sent without a key: it only settles a commit whose
  // answer was lost; no answer is kept with it, and it is purged within minutes.
  bool server_made = false;
};

// A key sent with a write that cannot serve: nothing runs, and the client gets the error
// answer with status (422 where the route keeps keys).
class WriteKeyRefused : public std::runtime_error {
 public:
  WriteKeyRefused(const std::string& why, encode::AnswerStatus status) : std::runtime_error(why), status_(status) {}
  encode::AnswerStatus status() const noexcept { return status_; }

 private:
  encode::AnswerStatus status_;
};

// Writes sent without a key get the server's keys under this device, which no device name
// can be.
inline constexpr std::string_view kServerDevice = "*";

// Whether writes sent without a key get one of the server's. When the database will not
// take one (the upgrade has not made the table, the login may not insert), writes run as
// they did before keys, and the keys are tried again after a few minutes: an upgrade
// brings them back without a restart.
class ServerMadeKeys {
 public:
  static constexpr std::chrono::minutes kLookAgain{5};

  bool usable() const noexcept {
    const auto since = refused_since_.load();
    return since == 0 || now() - since > std::chrono::steady_clock::duration(kLookAgain).count();
  }
  void refused() noexcept { refused_since_ = now(); }
  // True the first time: the operator is told once that the table is missing.
  bool first_told_missing() noexcept { return !told_.exchange(true); }

 private:
  static std::int64_t now() noexcept { return std::chrono::steady_clock::now().time_since_epoch().count(); }

  std::atomic<std::int64_t> refused_since_{0};
  std::atomic<bool> told_{false};
};

// A key of the server's own for a write of the route labelled label sent without one, in
// a namespace no client can send (a device name never holds "*").
WriteKey server_made_key(std::string_view label);

// Why text cannot serve as an idempotency key; nullopt when it can.
std::optional<std::string> write_key_fault(std::string_view key);
// The SHA-256 of a request's parameter entries, in order.
std::string params_hash(const std::vector<std::string>& entries);

}  // namespace vantor::http
