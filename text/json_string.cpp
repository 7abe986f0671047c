// Standard JSON strings.
#include "text/json_string.hpp"

#include "text/hex.hpp"

namespace vantor::text {

void append_json_control(char control, std::string& out) {
  switch (control) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: out += "\\u00"; append_hex_byte(static_cast<unsigned char>(control), out);
  }
}

void append_json_quoted(std::string_view text, std::string& out) {
  out.push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      append_json_control(c, out);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

std::string json_quoted(std::string_view text) {
  std::string out;
  // The two extra bytes are the quotes, so this is the exact size when nothing needs escaping.
  out.reserve(text.size() + 2);
  append_json_quoted(text, out);
  return out;
}

}  // namespace vantor::text
