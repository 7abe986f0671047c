// Character sets of request parameters.
#include "http/message/charset.hpp"

#include <iconv.h>

#include <cerrno>

#include "text/ascii.hpp"
#include "text/latin1.hpp"
#include "text/utf8.hpp"

namespace vantor::http {
namespace {

using text::trim_header_blanks;

// The bytes are read code point by code point and each one is encoded again, so the output holds
// only what for_each_code_point yields.
void append_valid_utf8(std::string_view bytes, std::string& out) {
  text::for_each_code_point(bytes, [&](char32_t cp) { text::append_utf8(cp, out); });
}

// false when iconv does not know the character set
bool append_with_iconv(std::string_view bytes, const std::string& charset, std::string& out) {
  // iconv_open returns (iconv_t)-1 for a character set it does not know. Returning false then
  // makes append_decoded fall back to Latin-1.
  iconv_t converter = iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  // The buffer allows four output bytes per input byte, plus some slack. If that is still too
  // small, iconv fails with E2BIG after converting part of the input; that part is appended and
  // the loop goes on with the rest.
  std::string buffer(bytes.size() * 4 + 16, '\0');
  while (in_left > 0) {
    char* target = buffer.data();
    std::size_t target_left = buffer.size();
    const std::size_t result = iconv(converter, &in, &in_left, &target, &target_left);
    out.append(buffer.data(), buffer.size() - target_left);
    if (result == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // Any other failure appends U+FFFD and steps over one input byte. The step guarantees the
      // loop always moves forward.
      text::append_utf8(text::kReplacementCharacter, out);  // skip one undecodable byte
      ++in;
      --in_left;
    }
  }
  iconv_close(converter);
  return true;
}

}  // namespace

// The name is compared lower-cased, so "UTF8" and "utf-8" both take the UTF-8 path. An empty name,
// a Latin-1 name, or a set iconv cannot open maps each byte to one character.
void append_decoded(std::string_view bytes, std::string_view charset, std::string& out) {
  const std::string name = text::ascii_lowercase(charset);
  if (name == "utf-8" || name == "utf8") {
    append_valid_utf8(bytes, out);
  } else if (name.empty() || name == "iso-8859-1" || name == "latin1" || !append_with_iconv(bytes, name, out)) {
    text::append_latin1_as_utf8(bytes, out);
  }
}

// The parameters after each ';' are checked in turn, and the first one named charset wins. For
// example, text/plain; Charset="UTF-8" gives UTF-8, with the quotes removed.
std::string charset_of(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view parameter = content_type.substr(pos + 1);
    const std::size_t next = parameter.find(';');
    const std::string_view item = trim_header_blanks(parameter.substr(0, next));
    const std::size_t equals = item.find('=');
    if (equals != std::string_view::npos && text::iequals(trim_header_blanks(item.substr(0, equals)), "charset")) {
      std::string_view value = trim_header_blanks(item.substr(equals + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

// The text before the first ';' is trimmed and lower-cased. For example, "Text/HTML ; charset=x"
// gives "text/html".
std::string media_type_of(std::string_view content_type) {
  return text::ascii_lowercase(trim_header_blanks(content_type.substr(0, content_type.find(';'))));
}

}  // namespace vantor::http
