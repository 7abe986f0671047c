// A JSON document built as a tree and printed as JSON.stringify(value, null, 2) prints it:
// for the documents the server writes about itself (the API description), whose keys keep
// the order they were set in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantor::text {

struct JsonNode {
  enum class Kind { Raw, Array, Object } kind = Kind::Object;
  std::string raw;  // a string with its quotes, a number, true, false or null
  std::vector<std::string> keys;
  std::vector<JsonNode> values;

  static JsonNode text(std::string_view value);
  static JsonNode literal(std::string value);
  static JsonNode array();
  JsonNode& set(std::string key, JsonNode value);
  JsonNode& set(std::string key, std::string_view value) { return set(std::move(key), text(value)); }
  JsonNode& add(JsonNode value);

  // Appends the value, its nested lines indented two blanks per depth.
  void print(std::string& out, int depth = 0) const;
};

}  // namespace vantor::text
