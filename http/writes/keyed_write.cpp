// Writes that count once per idempotency key.
#include "http/writes/keyed_write.hpp"

#include <atomic>
#include <exception>

#include "db/catalogue.hpp"
#include "db/db_error.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

constexpr std::size_t kLongestKeptAnswer = 16000;  // bytes: its hex fills the column
// Older keys are looked for at most this often: a batch of 500 rows in a transaction of
// its own, after a keyed write's commit.
constexpr auto kPurgeEvery = std::chrono::minutes(1);
// The server's own keys only serve to settle a lost commit, now or by the unknown-outcome
// checker (which gives up after 10 minutes).
constexpr std::int32_t kServerKeyMinutes = 15;

std::atomic<BeforeCommit> before_commit{nullptr};

db::Params key_params(const WriteKey& key) { return db::Params{{"device", key.device}, {"idem_key", key.key}}; }

struct StoredWrite {
  std::string route;
  std::string params_hash;
  encode::FinishedAnswer answer;
};

std::string text_of(const db::Cell& cell) { return cell.null ? std::string() : std::string(cell.text); }

// The key's row as far as it is committed. Throws when it cannot be read.
std::optional<StoredWrite> stored_write(db::DbSession& db, const WriteKey& key) {
  auto cursor = db.open(db::query(db::Query::WriteKeyFind), key_params(key));
  if (!cursor->next()) return std::nullopt;
  StoredWrite stored{text_of(cursor->cell(0)), text_of(cursor->cell(1)), {}};
  stored.answer.content_type = text_of(cursor->cell(2));
  stored.answer.body = text::bytes_of_hex(text_of(cursor->cell(3)));
  return stored;
}

// Another request holds or held the key: what the client gets instead of a second run.
KeyedAnswer answer_for_taken_key(db::DbSession& db, const WriteKey& key, const db::DbError& refusal, RequestLog& log) {
  std::optional<StoredWrite> stored;
  try {
    stored = stored_write(db, key);
  } catch (const std::exception& failure) {
    log.failure(std::string("the idempotency key cannot be kept (") + refusal.what() + "; " + failure.what() +
                "): run vantor-server --update, which makes the table of write keys");
    throw;
  }
  const encode::FinishedAnswer error = encode::error_answer();
  if (!stored) {
    // not another's key: the insert itself failed
    if (!refusal.lock_conflict() && !refusal.duplicate_key()) throw refusal;
    log.log("idempotency key " + key.key + ": the first request with it still runs: 409, nothing run");
    return {{error.content_type, error.body, 409}, KeyedOutcome::Running};
  }
  if (stored->route != key.route || stored->params_hash != key.params_hash) {
    log.failure("idempotency key " + key.key + " was used for " +
                (stored->route != key.route ? "another route (" + stored->route + ")" : "other parameters") +
                ": 422, nothing run");
    return {{error.content_type, error.body, 422}, KeyedOutcome::Mismatch};
  }
  log.log("idempotency key " + key.key + ": a retry; the first answer is sent again, nothing run");
  return {std::move(stored->answer), KeyedOutcome::Replayed};
}

void purge_when_due(db::DbSession& db, std::chrono::hours keep, RequestLog& log) {
  static std::atomic<std::chrono::steady_clock::rep> next_purge{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  auto due = next_purge.load();
  if (now < due) return;
  const auto next = (std::chrono::steady_clock::now() + kPurgeEvery).time_since_epoch().count();
  if (!next_purge.compare_exchange_strong(due, next)) return;  // another does it
  try {
    db::Transaction purge = db.begin_write(std::chrono::seconds(1));
    db.run_in(purge, db::query(db::Query::WriteKeyPurge),
              db::Params{{"keep_hours", static_cast<std::int32_t>(keep.count())}});
    db.run_in(purge, db::query(db::Query::WriteKeyPurgeServerMade),
              db::Params{{"device", std::string(kServerDevice)}, {"keep_minutes", kServerKeyMinutes}});
    purge.commit();
  } catch (const std::exception& failure) {
    log.log(std::string("older idempotency keys not purged this time: ") + failure.what());
  }
}

// The commit's answer was lost with the link (lost holds its OutcomeUnknown): the lost
// attachment is ended and the key looked for, so that the client's answer says what the
// database holds. Returns when the write is stored; throws WriteNotStored when it is not,
// and lost again when that cannot be told in time.
void settle_lost_commit(db::DbSession& db, const WriteKey& key, std::int64_t lost_attachment, RequestLog& log,
                        const std::exception_ptr& lost) {
  const auto deadline = std::chrono::steady_clock::now() + db.settings().probe_timeout;
  std::optional<bool> stored;
  try {
    stored = db.settle_lost_commit(lost_attachment, db::query(db::Query::WriteKeyLanded), key_params(key), deadline);
  } catch (const std::exception& failure) {
    log.log(std::string("the lost commit could not be settled now: ") + failure.what());
  }
  if (!stored) std::rethrow_exception(lost);  // settled later
  if (*stored) {
    log.log("the commit's answer was lost with the link; its key is in the database: stored");
    return;
  }
  throw WriteNotStored(
      "the link to the database was lost while the write's commit was under way; its attachment has ended and its "
      "key is not in the database: not stored");
}

// Runs the claimed write, with the request's writes held in its transaction.
std::pair<encode::FinishedAnswer, bool> run_held(db::DbSession& db, db::Transaction& write, const KeyedWork& work) {
  db.hold_writes(&write);
  try {
    auto result = work();
    db.hold_writes(nullptr);
    return result;
  } catch (...) {
    db.hold_writes(nullptr);
    throw;
  }
}

}  // namespace

KeyedAnswer run_once_by_key(db::DbSession& db, const WriteKey& key, RequestLog& log, const KeyedWork& work,
                            std::chrono::hours keep) {
  // a client's key waits for locks until the request's bound; a write sent without one
  // waits as writes always did, its whole lock_timeout
  db::Transaction write = key.server_made ? db.begin_write(db.settings().lock_timeout) : db.begin_write();
  try {
    db.run_in(
        write, db::query(db::Query::WriteKeyClaim),
        db::Params{
            {"device", key.device}, {"idem_key", key.key}, {"route", key.route}, {"params_hash", key.params_hash}});
  } catch (const db::DbError& refusal) {
    if (refusal.connection_lost()) throw;
    write.rollback();
    if (key.server_made) throw WriteKeyUnavailable(refusal.what());
    return answer_for_taken_key(db, key, refusal, log);
  }
  auto [answer, data] = run_held(db, write, work);
  if (!data) {
    write.rollback();  // the key is free again: a retry may run
    return {std::move(answer), KeyedOutcome::NotKept};
  }
  if (!key.server_made) {
    if (answer.body.size() > kLongestKeptAnswer) {
      throw std::runtime_error("the answer is too long to keep with its idempotency key: nothing is written");
    }
    db.run_in(write, db::query(db::Query::WriteKeyAnswer),
              db::Params{{"answer_type", answer.content_type},
                         {"answer_hex", text::hex_of(answer.body)},
                         {"device", key.device},
                         {"idem_key", key.key}});
  }
  const std::int64_t attachment = db.attachment_id();
  if (const BeforeCommit hook = before_commit.load()) hook();
  try {
    write.commit();
  } catch (const db::OutcomeUnknown&) {
    settle_lost_commit(db, key, attachment, log, std::current_exception());
    return {std::move(answer), KeyedOutcome::Ran};
  }
  purge_when_due(db, keep, log);
  return {std::move(answer), KeyedOutcome::Ran};
}

void set_before_commit_for_tests(BeforeCommit hook) noexcept { before_commit = hook; }

Landing key_landing(const WriteKey& key, std::string_view client) {
  return {db::Query::WriteKeyLanded, key_params(key),
          "/" + key.route + (key.server_made ? " with the server's key " : " with idempotency key ") + key.key +
              " from " + std::string(client)};
}

}  // namespace vantor::http
