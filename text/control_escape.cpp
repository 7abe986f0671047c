// Escaping control characters.
#include "text/control_escape.hpp"

#include "text/hex.hpp"

namespace vantor::text {

// pos must lie inside text. A 0xC2 as the last byte counts as no control; "\xC2\x85" gives 2,
// "\x1B" gives 1.
std::size_t control_length(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && pos + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[pos + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

void append_control_escape(std::string_view text, std::size_t pos, std::size_t length, std::string& out) {
  if (length == 2) {
    const auto code = static_cast<unsigned char>(text[pos + 1]);
    out += "\\u00";
    append_hex_byte(code, out);
    return;
  }
  const auto code = static_cast<unsigned char>(text[pos]);
  switch (code) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    // Other C0 controls and DEL get two lower-case hex digits: 0x1B becomes "\x1b".
    default: out += "\\x"; append_hex_byte(code, out);
  }
}

// Scans only up to the first control, then rebuilds the whole text once; a text with none is never
// copied.
void escape_controls_in_place(std::string& text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (control_length(text, pos) > 0) {
      text = escape_controls(text);
      return;
    }
  }
}

void append_escaped_controls(std::string_view text, std::string& out) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = control_length(text, pos);
    if (length == 0) {
      // A 0xC2 not followed by 0x80 to 0x9F is copied as a plain byte.
      out.push_back(text[pos++]);
      continue;
    }
    append_control_escape(text, pos, length, out);
    pos += length;
  }
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_escaped_controls(text, out);
  return out;
}

}  // namespace vantor::text
