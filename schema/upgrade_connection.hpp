// One of the upgrade's two connections: it opens itself when a statement runs while it is
// closed, and every group of statements commits on its own.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "db/attachment.hpp"
#include "db/transaction.hpp"
#include "schema/upgrade.hpp"
#include "schema/upgrade_report.hpp"

namespace vantor::schema {

class UpgradeConnection {
 public:
  UpgradeConnection(SchemaUpgrade::Connector connect, db::TransactionKind kind, Failures& failures)
      : connect_(std::move(connect)), kind_(kind), failures_(failures) {}

  void connect();
  void disconnect() { attachment_.detach(); }
  // The server's id of the open attachment, 0 when it is closed or cannot say.
  std::int64_t id();
  // The text of the one row a select gives (a blob or NULL in its first column), or
  // nullopt when there is no row or it is NULL.
  std::optional<std::string> read_text(std::string_view select);
  void note_failure(std::string_view statement, const std::exception& failure);
  // Runs the statements in one transaction; throws on the first failure (nothing of
  // the group is kept then).
  void execute(std::initializer_list<std::string_view> texts);

 private:
  SchemaUpgrade::Connector connect_;
  db::TransactionKind kind_;
  Failures& failures_;
  db::Attachment attachment_;
};

}  // namespace vantor::schema
