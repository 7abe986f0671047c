// Printing a JSON tree.
#include "text/json_tree.hpp"

#include "text/json_string.hpp"

namespace vantor::text {

// text quotes and escapes its value, while literal stores its value verbatim, so a literal must
// already be valid JSON.
JsonNode JsonNode::text(std::string_view value) { return {Kind::Raw, json_quoted(value), {}, {}}; }

JsonNode JsonNode::literal(std::string value) { return {Kind::Raw, std::move(value), {}, {}}; }

JsonNode JsonNode::array() { return {Kind::Array, {}, {}, {}}; }

// Duplicates are not checked, so setting a key twice prints it twice. Each key pairs with the
// value at the same index.
JsonNode& JsonNode::set(std::string key, JsonNode value) {
  keys.push_back(std::move(key));
  values.push_back(std::move(value));
  return *this;
}

JsonNode& JsonNode::add(JsonNode value) {
  values.push_back(std::move(value));
  return *this;
}

void JsonNode::print(std::string& out, int depth) const {
  if (kind == Kind::Raw) {
    out += raw;
    return;
  }
  const bool object = kind == Kind::Object;
  out += object ? '{' : '[';
  // An empty array or object prints as [] or {} with no line break, as JSON.stringify does.
  if (values.empty()) {
    out += object ? '}' : ']';
    return;
  }
  // For example, at depth 0 the members are indented 2 blanks and the closing bracket sits at
  // column 0. At depth 1 they are indented 4 blanks and the bracket is at 2.
  const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
  for (std::size_t i = 0; i < values.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    out += indent;
    if (object) out += json_quoted(keys[i]) + ": ";
    values[i].print(out, depth + 1);
  }
  out += '\n';
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += object ? '}' : ']';
}

}  // namespace vantor::text
