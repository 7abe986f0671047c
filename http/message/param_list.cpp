// Building the parameter list.
#include "http/message/param_list.hpp"

#include "http/message/charset.hpp"
#include "http/message/http_request.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace vantor::http {
namespace {

// Reads exactly `digits` hex digits starting at pos. It returns -1 if the text runs out or any
// character is not hex. For example, "%4" at the end fails, so the '%' is kept literally.
int hex_value(std::string_view text, std::size_t pos, std::size_t digits) {
  if (pos + digits > text.size()) return -1;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int digit = text::hex_digit(text[pos + i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Collects UTF-16 code units of %u escapes, pairing surrogates.
class CodeUnits {
 public:
  // A pending high surrogate followed by a low one forms one code point. For example, D83D then
  // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. A lone low surrogate becomes U+FFFD.
  void add(char16_t unit, std::string& out) {
    if (high_ != 0 && unit >= 0xDC00 && unit <= 0xDFFF) {
      text::append_utf8(0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00), out);
      high_ = 0;
      return;
    }
    flush(out);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high_ = unit;
    } else {
      text::append_utf8(unit >= 0xDC00 && unit <= 0xDFFF ? text::kReplacementCharacter : unit, out);
    }
  }
  // A high surrogate with no low surrogate after it becomes U+FFFD.
  void flush(std::string& out) {
    if (high_ != 0) text::append_utf8(text::kReplacementCharacter, out);
    high_ = 0;
  }

 private:
  char16_t high_ = 0;
};

}  // namespace

// %XX bytes and literal characters are collected and then decoded together in the given character
// set. %uXXXX code units bypass the character set. '+' becomes a space.
std::string decode_entry(std::string_view entry, std::string_view charset) {
  std::string out;
  std::string bytes;
  CodeUnits units;
  const auto flush_bytes = [&] {
    if (bytes.empty()) return;
    // A pending high surrogate came before these bytes, so it is written out first to keep the
    // output in order.
    units.flush(out);
    append_decoded(bytes, charset, out);
    bytes.clear();
  };
  for (std::size_t pos = 0; pos < entry.size();) {
    const char c = entry[pos];
    if (c == '%' && pos + 1 < entry.size() && (entry[pos + 1] == 'u' || entry[pos + 1] == 'U')) {
      const int unit = hex_value(entry, pos + 2, 4);
      if (unit >= 0) {
        // Any bytes collected so far are decoded before the code unit, so the output stays in
        // order.
        flush_bytes();
        units.add(static_cast<char16_t>(unit), out);
        pos += 6;
        continue;
      }
    }
    if (c == '%') {
      const int byte = hex_value(entry, pos + 1, 2);
      if (byte >= 0) {
        bytes.push_back(static_cast<char>(byte));
        pos += 3;
        continue;
      }
    }
    bytes.push_back(c == '+' ? ' ' : c);
    ++pos;
  }
  flush_bytes();
  units.flush(out);
  return out;
}

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

// A form body comes first, then the query after an '&'. Otherwise only the query is used. The text
// is split on raw '&' before decoding, so "%26" stays inside its entry. "a&&b" gives "a", "" and
// "b". An empty source gives no entries.
std::vector<std::string> build_param_list(std::string_view target, std::string_view content_type,
                                          std::string_view body) {
  const std::size_t question = target.find('?');
  const std::string_view query = question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  std::string source;
  if (media_type_of(content_type) == "application/x-www-form-urlencoded") {
    source = body;
    if (!query.empty()) {
      source += '&';
      source += query;
    }
  } else {
    source = query;
  }
  const std::string charset = charset_of(content_type);
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start < source.size()) {
    const std::size_t amp = source.find('&', start);
    const std::size_t end = amp == std::string::npos ? source.size() : amp;
    entries.push_back(decode_entry(std::string_view(source).substr(start, end - start), charset));
    if (amp == std::string::npos) break;
    start = amp + 1;
    if (start == source.size()) break;  // a trailing "&" adds nothing
  }
  return entries;
}

std::vector<std::string> build_param_list(const HttpRequest& request) {
  // Rebuilding the content type as text/plain keeps the request's character set but stops the
  // empty body from being read as a form.
  if (request.form_body_taken && request.body.empty()) {
    // the query alone, read in the character set the request names
    return build_param_list(request.target, "text/plain; charset=" + charset_of(request.content_type), {});
  }
  return build_param_list(request.target, request.content_type, request.body);
}

// An index past the end gives "". Otherwise the entry is returned with k code points dropped by
// drop_code_points.
std::string ParamList::PositionalParam(std::size_t index, std::size_t k) const {
  if (index >= entries_.size()) return {};
  return std::string(text::drop_code_points(entries_[index], k));
}

// The first entry whose name before '=' matches, ignoring case, wins. Entries without '=' are
// skipped. The value is everything after the first '=', so "a=b=c" gives "b=c".
std::string ParamList::NamedParam(std::string_view name) const {
  for (const auto& entry : entries_) {
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos && text::iequals(std::string_view(entry).substr(0, equals), name)) {
      return entry.substr(equals + 1);
    }
  }
  return {};
}

}  // namespace vantor::http
