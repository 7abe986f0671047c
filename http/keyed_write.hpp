// A write sent with an idempotency key runs at most once per key (and device, when devices
// have keys): the key's row is inserted first, in the write's own transaction, then the
// write runs, its answer is finished and stored in the row, and one commit keeps them all
// or none. A retry with the same key then finds the row: the same parameters get the first
// answer again, byte for byte; other parameters get 422. A retry while the first still
// runs waits on the row's lock (within the request's lock bound) and then fails on the
// primary key, and the row is read: committed, it is replayed; not yet visible, 409.
// This needs the write transactions to be read committed, as they are: a snapshot would
// never see the first's row.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "db/session.hpp"
#include "encode/finish_response.hpp"
#include "http/landing_checks.hpp"
#include "http/request_log.hpp"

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
  WriteKeyRefused(const std::string& why, int status) : std::runtime_error(why), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// The database would not take a key the server made (other than for a lost link): the
// write runs as it did before keys.
class WriteKeyUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A write whose commit's answer was lost, found not stored once its attachment ended:
// the client gets the empty answer, which invites the retry.
class WriteNotStored : public db::DbError {
 public:
  explicit WriteNotStored(const std::string& message) : db::DbError(message, true) {}
};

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

struct HttpRequest;
struct Route;
class ParamList;

// The request's idempotency key as its write keeps it; none for a request without one or
// a route that does not write. Throws WriteKeyRefused for a route that writes and cannot
// keep a key, and for a key that cannot serve (empty, malformed, two that differ):
// ignoring it could count twice.
std::optional<WriteKey> write_key_of(const HttpRequest& request, const Route& route, const ParamList& params);
// Why the request's idempotency key refuses its write before anything runs (a route that
// writes and cannot keep one, two that differ, one that cannot serve); nothing when it
// may run.
std::optional<WriteKeyRefused> write_key_refusal(const HttpRequest& request, const Route& route);
// A key of the server's own for a write of route sent without one, in a namespace no
// client can send (a device name never holds "*").
WriteKey server_made_key(const Route& route);

// Why text cannot serve as an idempotency key; nullopt when it can.
std::optional<std::string> write_key_fault(std::string_view key);
// The SHA-256 of a request's parameter entries, in order.
std::string params_hash(const std::vector<std::string>& entries);

// What became of a keyed write.
enum class KeyedOutcome {
  Ran,       // it ran now and committed with its key
  NotKept,   // it ran and failed into its fallback: nothing, not even the key, was kept
  Replayed,  // a retry: the first answer again
  Running,   // the first with the key has not committed yet: 409
  Mismatch,  // the key came with other parameters or another route: 422
};

struct KeyedAnswer {
  encode::FinishedAnswer answer;
  KeyedOutcome outcome = KeyedOutcome::Ran;
};

// The write's own step: runs the endpoint and finishes its answer; true with it when
// the answer is the write's data (the fallback is not kept).
using KeyedWork = std::function<std::pair<encode::FinishedAnswer, bool>()>;

// Runs work once per key, as above. Failures of work go to the caller; a key the database
// cannot take (its table is missing) fails with a message that says to run the upgrade,
// or, for a key the server made, with WriteKeyUnavailable. A commit whose answer is lost
// with the link is settled before the caller is answered, within the database's
// probe_timeout: stored, the write's answer; ended and not stored, WriteNotStored; not
// known by then, the commit's OutcomeUnknown. keep: how long clients' keys are kept; now
// and then a bounded batch of the older ones is purged after a commit.
KeyedAnswer run_once_by_key(db::DbSession& db, const WriteKey& key, RequestLog& log, const KeyedWork& work,
                            std::chrono::hours keep);

// Runs just before a keyed write's commit; for tests that cut the database's link at
// that moment. Nothing in the program sets it.
using BeforeCommit = void (*)();
void set_before_commit_for_tests(BeforeCommit hook) noexcept;

// Where to look whether a keyed write whose commit had no known outcome landed.
Landing key_landing(const WriteKey& key, std::string_view client);

}  // namespace vantor::http
