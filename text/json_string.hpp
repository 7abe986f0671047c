// A string as RFC 8259 JSON writes it, for the operator console's own documents (the
// answers to clients follow rules of their own).
#pragma once

#include <string>
#include <string_view>

namespace vantor::text {

// Appends the JSON escape of a control character below U+0020: \n, \r, \t or \u00XX.
void append_json_control(char control, std::string& out);

// Appends text in double quotes: quote and backslash escaped, control characters below
// U+0020 as append_json_control writes them; everything else as it is.
void append_json_quoted(std::string_view text, std::string& out);
std::string json_quoted(std::string_view text);

}  // namespace vantor::text
