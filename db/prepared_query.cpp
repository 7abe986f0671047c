// Preparing, caching and binding named queries.
#include "db/prepared_query.hpp"

#include <cmath>

#include "db/catalogue.hpp"
#include "db/db_error.hpp"
#include "db/isc_time.hpp"
#include "db/param_text.hpp"
#include "text/ascii.hpp"
#include "text/latin1.hpp"
#include "text/utf8.hpp"

namespace vantor::db {
namespace {

// Parameter names match case-insensitively; nullptr when def declares no such name, and
// check_length then checks nothing.
const ParamDef* declared(const QueryDef& def, std::string_view name) {
  for (const auto& param : def.params) {
    if (text::iequals(param.name, name)) return &param;
  }
  return nullptr;
}

// Only declared text parameters with a nonzero length are bounded.
void check_length(const ParamDef* param, const std::string& text) {
  if (param == nullptr || param->type != ParamType::Text || param->length == 0) return;
  // Counted in code points of the UTF-8 text before it is turned into Latin-1, so "héllo" (6
  // bytes, 5 code points) passes a length of 5.
  const auto actual = text::code_point_count(text);
  if (actual > static_cast<std::size_t>(param->length)) {
    throw DbError(
        "arithmetic exception, numeric overflow, or string truncation; string right truncation; "
        "expected length " +
            std::to_string(param->length) + ", actual " + std::to_string(actual),
        false);
  }
}

struct Binder {
  Statement& statement;
  int index;
  const ParamDef* param;

  void operator()(const NullValue&) const { statement.bind_null(index); }
  void operator()(const std::string& text) const {
    check_length(param, text);
    // The length check comes first, so an over-long text is refused before anything is bound.
    statement.bind_text(index, text::utf8_to_latin1(text));
  }
  void operator()(double value) const {
    // no column takes an infinity or a NaN: the server would store them as they are
    if (!std::isfinite(value)) throw DbError("arithmetic exception, numeric overflow: a number out of range", false);
    statement.bind_double(index, value);
  }
  void operator()(std::int32_t value) const { statement.bind_int(index, value); }
  void operator()(const text::DateTime& value) const { statement.bind_timestamp(index, to_isc(value)); }
};

}  // namespace

PreparedQuery::PreparedQuery(Attachment& attachment, Transaction& transaction, std::string_view text)
    : PreparedQuery(attachment, transaction, to_positional(text)) {}

PreparedQuery::PreparedQuery(Attachment& attachment, Transaction& transaction, PositionalText positional)
    : names_(std::move(positional.names)), statement_(attachment, transaction, text::utf8_to_latin1(positional.text)) {}

void PreparedQuery::bind(const QueryDef& def, const Params& params) {
  for (int i = 0; i < statement_.input_count(); ++i) {
    // Marker i takes the i-th name that to_positional found; markers beyond those names are looked
    // up under no name.
    const std::string_view name = i < static_cast<int>(names_.size()) ? names_[i] : std::string_view{};
    const ParamValue* value = params.find(name);
    if (value == nullptr) {
      // A parameter absent from params is bound as NULL, not refused.
      statement_.bind_null(i);
      continue;
    }
    // std::visit picks the Binder overload matching the value's alternative, with the declared
    // parameter for the length check.
    std::visit(Binder{statement_, i, declared(def, name)}, *value);
  }
}

PreparedQuery& StatementCache::get(Attachment& attachment, Transaction& transaction, std::string_view text) {
  std::string key(text);
  const auto found = entries_.find(key);
  if (found != entries_.end()) return *found->second;
  // A full cache is emptied whole rather than losing one entry, so every PreparedQuery reference
  // handed out before is invalid after this.
  if (entries_.size() >= kMaxEntries) entries_.clear();
  auto prepared = std::make_unique<PreparedQuery>(attachment, transaction, text);
  // The key is moved only after the lookup above has used it.
  return *entries_.emplace(std::move(key), std::move(prepared)).first->second;
}

// A catalogue's query lives as long as the program, so its address names it; another
// (made for a test, say) is mapped each time, as an address may come back for another.
std::shared_ptr<const ColumnMapping> PreparedQuery::mapping(const QueryDef& def) {
  // A def that is not the catalogue's own entry for its id is mapped on every call and never kept.
  if (&query(def.id) != &def) return map_declared(statement_, def);
  // Maps anew when another catalogue query sharing this statement text asks, or when nothing has
  // been mapped yet.
  if (mapped_ != &def || !mapping_) {
    mapping_ = map_declared(statement_, def);
    mapped_ = &def;
  }
  return mapping_;
}

}  // namespace vantor::db
