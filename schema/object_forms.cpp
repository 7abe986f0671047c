// Reading each object's stored body and comparing it with the upgrade's text.
#include "schema/object_forms.hpp"

#include "schema/schema_objects.hpp"
#include "text/ascii.hpp"

namespace vantor::schema {
namespace {

// The kind picks both the catalogue query in `stored_select` and the keyword from which
// `same_body` compares.
enum class Kind { Table, Procedure, Trigger, View };

struct Final {
  Object object;
  Kind kind;
};

// The objects in their final form; the first forms of the triggers are steps on the way.
constexpr Final kFinal[] = {
    {Object::CrInventory, Kind::Table},   {Object::DoPrice, Kind::Procedure},  {Object::CrProduct, Kind::Procedure},
    {Object::CrVPrices, Kind::View},      {Object::CrMyInv2, Kind::Procedure}, {Object::CrMyIte, Kind::Procedure},
    {Object::CrReserve, Kind::Procedure}, {Object::DoRoom, Kind::Procedure},   {Object::MinvTr1, Kind::Trigger},
    {Object::MinvTr2, Kind::Trigger},     {Object::CrWriteKeys, Kind::Table},
};

// Each query yields one text column or no row. For a table it yields only the literal 'table', so
// only the table's existence is learned, never its columns. The name is placed between quotes as
// `named_object` gave it, in upper case.
std::string stored_select(Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::Table:
      return "select cast('table' as blob sub_type text) from rdb$relations where rdb$relation_name = '" + name + "'";
    case Kind::Procedure:
      return "select rdb$procedure_source from rdb$procedures where rdb$procedure_name = '" + name + "'";
    case Kind::Trigger: return "select rdb$trigger_source from rdb$triggers where rdb$trigger_name = '" + name + "'";
    case Kind::View: return "select rdb$view_source from rdb$relations where rdb$relation_name = '" + name + "'";
  }
  // Reached for no enumerator of `Kind`. The empty text it returns would find no row.
  return {};
}

// A stored body as the comparison sees it: line breaks as LF, no blanks at line ends.
std::string normalised(std::string_view body) {
  std::string out;
  std::size_t start = 0;
  // `<=` lets the piece after the last LF be handled even when it is empty. For example, "a
  // \r\nb\t\n\n" yields the lines "a", "b", "", "", which build "a\nb\n\n". The trailing LFs are
  // then cut, leaving "a\nb". Blank lines inside a body stay and are compared.
  while (start <= body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.remove_suffix(1);
    out += line;
    if (end == body.size()) break;
    out += '\n';
    start = end + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// text from the first whole word keyword (any case) on; empty when there is none.
std::string_view from_word(std::string_view text, std::string_view keyword) {
  // The search runs on a lowercased copy. This keeps every offset, so `text.substr(at)` returns
  // the original text, original case included.
  const std::string lower = text::ascii_lowercase(text);
  for (auto at = lower.find(keyword); at != std::string::npos; at = lower.find(keyword, at + 1)) {
    // A match counts only as a whole word: it must be preceded by the text's start, a blank or
    // ')', and followed by the end or a blank. So "begins" or "xbegin" never match, and the search
    // moves on to the next occurrence.
    const bool starts = at == 0 || text::is_blank(lower[at - 1]) || lower[at - 1] == ')';
    const std::size_t end = at + keyword.size();
    const bool ends = end == lower.size() || text::is_blank(lower[end]);
    if (starts && ends) return text.substr(at);
  }
  return {};
}

bool same_body(Kind kind, std::string_view stored, std::string_view ours) {
  if (kind == Kind::Table) return true;
  // Comparison starts at "select" for a view and at "begin" for procedures and triggers. Parameter
  // lists, RETURNS clauses and declared variables are therefore outside the comparison.
  const std::string_view keyword = kind == Kind::View ? "select" : "begin";
  const std::string_view stored_body = from_word(stored, keyword);
  // A stored body lacking the keyword counts as different, even if the upgrade's text lacks it
  // too.
  return !stored_body.empty() && normalised(stored_body) == normalised(from_word(ours, keyword));
}

}  // namespace

// Two words are skipped and the third is taken up to a blank or '('. For example, "CREATE
// PROCEDURE PPRICE (" gives "PPRICE", and "CREATE TABLE VANTOR_WRITE_KEYS (" gives
// "VANTOR_WRITE_KEYS". The name is uppercased to match the catalogue's names.
std::string named_object(std::string_view ddl) {
  std::string_view rest = ddl;
  for (int word = 0; word < 2; ++word) {
    while (!rest.empty() && text::is_blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && !text::is_blank(rest.front())) rest.remove_prefix(1);
  }
  while (!rest.empty() && text::is_blank(rest.front())) rest.remove_prefix(1);
  std::size_t length = 0;
  while (length < rest.size() && !text::is_blank(rest[length]) && rest[length] != '(') ++length;
  return text::ascii_uppercase(rest.substr(0, length));
}

// Unlike `same_body`, the whole stored text is compared, not the part from "begin". Both sides are
// normalised first.
bool is_earlier_doroom(std::string_view stored) { return normalised(stored) == normalised(earlier_doroom_body()); }

// `read` gives nullopt when the query finds no row, which marks the object Missing. The forms come
// back in `kFinal` order, one per entry.
std::vector<ObjectForm> object_forms(const TextReader& read) {
  std::vector<ObjectForm> forms;
  for (const Final& final : kFinal) {
    const SchemaObject& object = schema_object(final.object);
    const std::string name = named_object(object.text);
    const auto stored = read(stored_select(final.kind, name));
    Form form = Form::Missing;
    if (stored) {
      form = same_body(final.kind, *stored, object.text) ? Form::New : Form::Earlier;
      // Only DOROOM has a known earlier body. A DOROOM that matches neither that earlier body nor
      // the upgrade's body is marked Own; any other kind that differs stays Earlier.
      if (form == Form::Earlier && final.object == Object::DoRoom && !is_earlier_doroom(*stored)) {
        form = Form::Own;
      }
    }
    forms.push_back({name, form});
  }
  return forms;
}

}  // namespace vantor::schema
