// The upgrade's connections.
#include "schema/upgrade_connection.hpp"

#include "db/statement.hpp"
#include "schema/object_forms.hpp"
#include "text/latin1.hpp"

namespace vantor::schema {

// Also run at the start of read_text and execute, so a connection closed by disconnect reopens by
// itself on its next statement.
void UpgradeConnection::connect() {
  if (!attachment_.attached()) attachment_ = connect_();
}

std::int64_t UpgradeConnection::id() {
  try {
    return attachment_.attached() ? attachment_.server_id() : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

// Runs in its own read-only transaction, apart from kind_, so reads never touch the group
// transactions that execute opens.
std::optional<std::string> UpgradeConnection::read_text(std::string_view select) {
  connect();
  db::Transaction transaction(attachment_, db::TransactionKind::ReadOnly);
  db::Statement statement(attachment_, transaction, text::utf8_to_latin1(select));
  if (!statement.execute_single(transaction)) return std::nullopt;
  const XSQLVAR& column = statement.output(0);
  // An odd sqltype marks a nullable column; a negative indicator then means this row's value is
  // NULL.
  if ((column.sqltype & 1) != 0 && *column.sqlind < 0) return std::nullopt;
  return text::latin1_to_utf8(statement.read_blob(transaction, 0));
}

void UpgradeConnection::note_failure(std::string_view statement, const std::exception& failure) {
  failures_[named_object(statement)].emplace_back(failure.what());
}

void UpgradeConnection::execute(std::initializer_list<std::string_view> texts) {
  connect();
  // Uses kind_, so the DDL connection's statements do not wait on locks; commit is reached only
  // when every statement succeeded.
  db::Transaction transaction(attachment_, kind_);
  for (std::string_view statement : texts) {
    attachment_.execute_immediate(transaction, text::utf8_to_latin1(statement));
  }
  transaction.commit();
}

}  // namespace vantor::schema
