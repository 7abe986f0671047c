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

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "db/session.hpp"
#include "encode/finish_response.hpp"
#include "http/message/request_log.hpp"
#include "http/writes/landing_checks.hpp"
#include "http/writes/write_key_rules.hpp"

namespace vantor::http {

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
