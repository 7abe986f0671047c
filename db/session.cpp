// Opening named queries and running writes on a borrowed attachment.
#include "db/session.hpp"

#include "db/catalogue.hpp"
#include "db/db_error.hpp"

namespace vantor::db {

// Starts the attachment's read-only transaction only when none is active; later opens of the
// request reuse the same one until it ends.
Transaction& DbSession::read_transaction() {
  if (!slot_.reads.active()) slot_.reads = Transaction(slot_.attachment, TransactionKind::ReadOnly);
  return slot_.reads;
}

// Destroys the prepared statements made with keep false; client statements were opened on these.
void DbSession::finish() { one_off_.clear(); }

// keep true takes the statement from the slot's cache, shared with later requests by its text.
// keep false prepares one owned by one_off_ until finish().
PreparedQuery& DbSession::prepare(std::string_view text, bool keep) {
  if (keep) return slot_.statements.get(slot_.attachment, read_transaction(), text);
  one_off_.push_back(std::make_unique<PreparedQuery>(slot_.attachment, read_transaction(), text));
  return *one_off_.back();
}

// A failure on a dead attachment does not always say so (a statement whose close could
// not reach the server reports a cursor still open): ask the server when in doubt.
bool DbSession::attachment_lost(const DbError& failure) {
  // The second test is a round trip of its own, made only when the error itself does not report a
  // lost link.
  return failure.connection_lost() || !slot_.attachment.alive();
}

// A lost attachment is repeated only while no round trip of this request has succeeded (may_repeat
// is read before work runs). Any other failure is rethrown at once, and a loss after a success
// marks the slot broken. The repeat runs on a fresh attachment; if it fails too, its exception
// passes out untouched.
template <typename Work>
auto DbSession::first_round_trip(Work work) {
  const bool may_repeat = !used_;
  try {
    auto result = work();
    used_ = true;
    return result;
  } catch (const DbError& failure) {
    if (!attachment_lost(failure)) throw;
    if (!may_repeat) {
      slot_.broken = true;
      throw;
    }
  }
  slot_.reattach();
  auto result = work();
  used_ = true;
  return result;
}

Transaction DbSession::begin_write(std::optional<std::chrono::seconds> lock_timeout) {
  // Time still left before the request's lock deadline. With a 10 s lock timeout and a request
  // that arrived 7.3 s ago, left is 2.7 s and ceil makes the wait 3 s. An explicit lock_timeout
  // ignores the deadline.
  const auto left = lock_deadline_ - std::chrono::steady_clock::now();
  if (!lock_timeout && left <= std::chrono::steady_clock::duration::zero()) {
    throw DbError("lock conflict: the request waited past the lock timeout before it could start", false, 0, true);
  }
  const auto timeout = lock_timeout.value_or(std::chrono::ceil<std::chrono::seconds>(left));
  return first_round_trip([&] { return Transaction(slot_.attachment, TransactionKind::ReadWrite, timeout); });
}

DeadlineWatch::Ticket DbSession::cancel_after(std::chrono::milliseconds limit, std::atomic<bool>& fired) {
  // The callback runs on the watch's side and holds a reference to fired, so fired must outlive
  // the ticket. It sets fired before cancelling, so a caller that sees the cancelled statement
  // fail can tell the limit caused it.
  return slot_.watch->arm(limit, [slot = &slot_, &fired] {
    fired = true;
    slot->cancel_from_outside();
  });
}

void DbSession::ensure_alive() {
  // Marking the session used means any loss after this check fails the request instead of being
  // repeated.
  if (!slot_.attachment.alive()) slot_.reattach();
  used_ = true;
}

bool DbSession::unreachable(const std::exception& failure) {
  // Exceptions that are neither DatabaseUnreachable nor a DbError reporting a lost attachment give
  // false. A lost DbError also marks the slot broken.
  if (dynamic_cast<const DatabaseUnreachable*>(&failure) != nullptr) return true;
  const auto* database_failure = dynamic_cast<const DbError*>(&failure);
  if (database_failure == nullptr || !attachment_lost(*database_failure)) return false;
  slot_.broken = true;
  return true;
}

std::unique_ptr<QueryCursor> DbSession::open(const QueryDef& def, const Params& params, Transaction* transaction) {
  auto cursor = first_round_trip(
      [&] { return open_preferred(def, params, transaction != nullptr ? *transaction : read_transaction()); });
  // A non-select def was already executed inside open_once before this error is thrown.
  if (!cursor) throw DbError("The statement returns no result set", false);
  return cursor;
}

std::unique_ptr<QueryCursor> DbSession::open_client_statement(std::string_view text, Transaction* transaction,
                                                              ClientStatements allowed, const Params& params) {
  return first_round_trip([&] {
    // Prepared for this request only (keep false) and never swapped for a plainer form.
    return open_once(Source{query(Query::ClientStatement), text, false, allowed}, params,
                     transaction != nullptr ? *transaction : read_transaction());
  });
}

// A query with a plainer form falls back to it when it fails on this database for any
// reason but a lost link; both are reads, so running the second after the first is safe.
std::unique_ptr<QueryCursor> DbSession::open_preferred(const QueryDef& def, const Params& params,
                                                       Transaction& transaction) {
  // A refusal is stored in the slot's statement cache, so later requests skip straight to the
  // plainer form.
  if (def.plainer && !slot_.statements.refused(def.text)) {
    try {
      return open_once(Source{def, def.text, true}, params, transaction);
    } catch (const DbError& failure) {
      if (attachment_lost(failure)) throw;
      slot_.statements.refuse(def.text);
    }
  }
  const QueryDef& chosen = def.plainer ? query(*def.plainer) : def;
  return open_once(Source{chosen, chosen.text, true}, params, transaction);
}

// The lookups of a row completer run inside an open that already made the request's
// first round trip: they never attach anew themselves.
std::unique_ptr<QueryCursor> DbSession::lookup(const QueryDef& def, const Params& params) {
  // No first_round_trip here, so a loss is never repeated inside a completer.
  auto cursor = open_once(Source{def, def.text, true}, params, read_transaction());
  if (!cursor) throw DbError("The statement returns no result set", false);
  return cursor;
}

std::unique_ptr<QueryCursor> DbSession::open_once(const Source& source, const Params& params,
                                                  Transaction& transaction) {
  const QueryDef& def = source.def;
  PreparedQuery& prepared = prepare(source.text, source.keep_prepared);
  prepared.bind(def, params);
  Statement& statement = prepared.statement();
  // Prepared and bound, but not yet run, when it is refused.
  if (source.allowed == ClientStatements::PlainSelectsOnly && !statement.plain_select()) {
    throw DbError("the statement is not a plain select: refused before it ran (adhoc = read)", false);
  }
  if (statement.kind() != StatementKind::Select) {
    statement.execute(transaction);
    return nullptr;
  }
  auto cursor = std::make_unique<QueryCursor>(statement, transaction, def.row_set_size,
                                              def.columns.empty() ? nullptr : prepared.mapping(def));
  if (def.single_row) {
    cursor->use_single_row(statement.execute_single(transaction));
  } else {
    statement.execute(transaction);
    cursor->prefetch();  // the client sends the execution with the first fetch
  }
  if (def.hook != RowHook::None) cursor->set_completer(make_row_completer(def.hook, *cursor, *this));
  return cursor;
}

void DbSession::run_in(Transaction& transaction, const QueryDef& def, const Params& params) {
  try {
    // first_round_trip marks the slot broken only after an earlier success. This also marks it
    // when the repeat itself loses the link.
    first_round_trip([&] { return open_once(Source{def, def.text, true}, params, transaction); });
  } catch (const DbError& failure) {
    if (attachment_lost(failure)) slot_.broken = true;
    throw;
  }
}

void DbSession::run(const QueryDef& def, const Params& params) {
  if (held_ != nullptr) return run_in(*held_, def, params);
  // Preparing, binding and beginning fall under the repeat rule. Execute and commit stay outside
  // it, since the write may already have reached the server. The lock wait here is the fixed
  // setting, not the request's deadline.
  auto [prepared_query, transaction] = first_round_trip([&] {
    PreparedQuery& prepared = prepare(def.text, true);
    prepared.bind(def, params);
    Transaction transaction(slot_.attachment, TransactionKind::ReadWrite, slot_.settings.lock_timeout);
    return std::pair<PreparedQuery*, Transaction>(&prepared, std::move(transaction));
  });
  try {
    prepared_query->statement().execute(transaction);
    transaction.commit();
  } catch (const DbError& failure) {
    if (attachment_lost(failure)) slot_.broken = true;
    throw;
  }
}

}  // namespace vantor::db
