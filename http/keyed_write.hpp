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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/session.hpp"
#include "encode/finish_response.hpp"
#include "http/landing_checks.hpp"
#include "http/request_log.hpp"

namespace vantor::http {

struct WriteKey {
  std::string device;  // empty while devices have no keys
  std::string key;
  std::string route;        // the route's label
  std::string params_hash;  // of the parameters, key= and rid= taken out
};

struct HttpRequest;
struct Route;
class ParamList;

// The request's idempotency key as its write keeps it; none for a request without one or
// a route that does not write. Throws for a route that writes and cannot keep a key, and
// for a key that cannot serve: ignoring it could count twice.
std::optional<WriteKey> write_key_of(const HttpRequest& request, const Route& route, const ParamList& params);

// Why text cannot serve as an idempotency key (16 to 200 printable ASCII characters, so
// that the counters of two scanners cannot meet); nullopt when it can.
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

// Runs work once per key, as above. Failures of work or of the commit go to the caller;
// a key the database cannot take (its table is missing) fails with a message that says
// to run the upgrade. keep: how long keys are kept; now and then a bounded batch of the
// older ones is purged after a commit.
KeyedAnswer run_once_by_key(db::DbSession& db, const WriteKey& key, RequestLog& log, const KeyedWork& work,
                            std::chrono::hours keep);

// Where to look whether a keyed write whose commit had no known outcome landed.
Landing key_landing(const WriteKey& key, std::string_view client);

}  // namespace vantor::http
