// Column mapping and row reading of an open select.
#include "db/query_cursor.hpp"

#include "db/answer_columns.hpp"
#include "db/db_error.hpp"
#include "db/server_types.hpp"
#include "db/statement.hpp"
#include "db/transaction.hpp"
#include "text/ascii.hpp"
#include "text/latin1.hpp"

namespace vantor::db {

// Each declared data column is matched by case-insensitive name against the result's column names;
// the first match wins, so of two result columns with the same name the later is never used.
std::shared_ptr<const ColumnMapping> map_declared(const Statement& statement, const QueryDef& def) {
  auto mapping = std::make_shared<ColumnMapping>();
  std::vector<std::string> reported;  // the result's column names
  // The server's names are converted from Latin-1 once here, not again for each declared column.
  for (int i = 0; i < statement.output_count(); ++i) reported.push_back(text::latin1_to_utf8(statement.output_name(i)));
  for (const ColumnDef& column : def.columns) {
    // An output of -1 marks a column the result does not supply; the cursor's completer fills it
    // in.
    ColumnMapping::Slot slot{-1, column.cls};
    if (column.kind == ColumnKind::Data) {
      for (int i = 0; i < statement.output_count(); ++i) {
        if (text::iequals(reported[static_cast<std::size_t>(i)], column.name)) {
          slot.output = i;
          break;
        }
      }
      if (slot.output < 0) {
        // A missing column throws with connection_lost false, so the attachment stays usable.
        throw DbError("Field '" + std::string(column.name) + "' not found in the result of " + std::string(def.name),
                      false);
      }
      // Only the basic kind has to agree between the server's column type and the declared class,
      // not the exact type.
      if (basic_kind_of(statement.output(slot.output)) != basic_kind_of(column.cls)) {
        throw DbError("Type mismatch for field '" + std::string(column.name) + "' of " + std::string(def.name), false);
      }
    }
    ColumnInfo info;
    info.name = std::string(column.name);
    // A column without a label is shown under its name.
    info.label = column.label.empty() ? info.name : std::string(column.label);
    info.cls = column.cls;
    info.length = column.length;
    mapping->columns.push_back(std::move(info));
    mapping->slots.push_back(slot);
  }
  return mapping;
}

QueryCursor::QueryCursor(Statement& statement, Transaction& transaction, std::size_t packet_size,
                         std::shared_ptr<const ColumnMapping> mapping)
    : statement_(statement),
      transaction_(transaction),
      packet_size_(packet_size),
      mapping_(mapping ? std::move(mapping) : map_reported()) {
  // room for the undeclared columns a completer asks for (the price statement carries
  // three along): a lookup then allocates no more here
  const std::size_t room = mapping_->slots.size() + 3;
  // Reserved before copying in the mapping's slots, so up to three find_undeclared appends do not
  // reallocate these vectors.
  slots_.reserve(room);
  cells_.reserve(room);
  texts_.reserve(room);
  slots_ = mapping_->slots;
  cells_.resize(slots_.size());
  texts_.resize(slots_.size());
}

// Closing the statement here lets the cached prepared statement be executed again.
QueryCursor::~QueryCursor() { statement_.close(); }

std::shared_ptr<const ColumnMapping> QueryCursor::map_reported() const {
  auto mapping = std::make_shared<ColumnMapping>();
  for (int i = 0; i < statement_.output_count(); ++i) {
    ColumnInfo info = reported_column(statement_, i);
    mapping->slots.push_back(Slot{i, info.cls});
    mapping->columns.push_back(std::move(info));
  }
  return mapping;
}

bool QueryCursor::statement_fetch() { return statement_.fetch(); }

bool QueryCursor::next() {
  if (pending_ == Pending::End) return false;
  // A Row already pending is handed out without fetching; with single_row_ the cursor ends right
  // after it.
  if (pending_ == Pending::Row) {
    pending_ = single_row_ ? Pending::End : Pending::Nothing;
  } else if (!statement_.fetch()) {
    // End is kept, so any later next() returns false without asking the server again.
    pending_ = Pending::End;
    return false;
  }
  if (completer_) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      // Cells with no result column are reset to a fresh Cell of their class each row, so the
      // completer never sees the previous row's values.
      if (slots_[i].output < 0) cells_[i] = Cell{slots_[i].cls};
    }
    completer_->complete(*this);
  }
  return true;
}

const Cell& QueryCursor::cell(std::size_t column) {
  const Slot& slot = slots_[column];
  // A result column is read again on every call, into texts_[column] as its text buffer; computed
  // cells are returned as last set.
  if (slot.output >= 0) cells_[column] = read_cell(statement_.output(slot.output), slot.cls, texts_[column]);
  return cells_[column];
}

std::string QueryCursor::blob(std::size_t column) {
  const Slot& slot = slots_[column];
  // A computed or NULL column gives an empty string without a round trip.
  if (slot.output < 0 || cell(column).null) return {};
  return statement_.read_blob(transaction_, slot.output);
}

// Only the mapping's columns are searched, not slots that find_undeclared appended.
std::optional<std::size_t> QueryCursor::find_column(std::string_view name) const {
  const std::vector<ColumnInfo>& columns = mapping_->columns;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (text::iequals(columns[i].name, name)) return i;
  }
  return std::nullopt;
}

// The names asked for are ASCII, so the server's Latin-1 names compare as they come.
std::optional<std::size_t> QueryCursor::find_undeclared(std::string_view name) {
  for (int i = 0; i < statement_.output_count(); ++i) {
    // The result's raw Latin-1 name is compared as it comes.
    if (!text::iequals(statement_.output_name(i), name)) continue;
    slots_.push_back(Slot{i, class_of(statement_.output(i))});
    cells_.emplace_back();
    texts_.emplace_back();
    // The index returned lies after every mapped column and reads from the result on each cell()
    // call.
    return slots_.size() - 1;
  }
  return std::nullopt;
}

void QueryCursor::set_computed_number(std::size_t column, double value) {
  Cell& cell = cells_[column];
  cell.cls = slots_[column].cls;
  cell.null = false;
  // Only real is set, so a reader of whole sees what the cell held before.
  cell.real = value;
}

void QueryCursor::set_computed_text(std::size_t column, std::string text) {
  texts_[column] = std::move(text);
  Cell& cell = cells_[column];
  cell.cls = slots_[column].cls;
  cell.null = false;
  // The cell's text views texts_[column] and stays valid until that column is next set or read.
  cell.text = texts_[column];
}

}  // namespace vantor::db
