// MIME Base64 with CR LF line breaks.
#include "encode/base64.hpp"

namespace vantor::encode {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kBytesPerLine = 57;  // 76 characters

// The value of a character of the alphabet; -1 for any other.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Three bytes (fewer at the end: count) as big-endian 24 bits.
unsigned group_of(std::string_view bytes, std::size_t at, std::size_t count) {
  unsigned value = 0;
  for (std::size_t k = 0; k < 3; ++k) value = value << 8 | (k < count ? static_cast<unsigned char>(bytes[at + k]) : 0u);
  return value;
}

// The first characters of a group of 24 bits in alphabet: 4 for three bytes, 2 or 3 for
// the one or two bytes at the end.
void append_group(const char* alphabet, unsigned value, std::size_t characters, std::string& out) {
  for (std::size_t k = 0; k < characters; ++k) out.push_back(alphabet[value >> (18 - 6 * k) & 63]);
}

}  // namespace

void append_base64(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4 + bytes.size() / kBytesPerLine * 2 + 2);
  std::size_t in_line = 0;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    append_group(kAlphabet, group_of(bytes, i, 3), 4, out);
    in_line += 3;
    if (in_line == kBytesPerLine) {
      out += "\r\n";
      in_line = 0;
    }
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    append_group(kAlphabet, group_of(bytes, i, rest), rest + 1, out);
    out.append(3 - rest, '=');
  }
}

std::string StreamToBase64(std::string_view bytes) {
  std::string out;
  append_base64(bytes, out);
  return out;
}

std::string url_safe_base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) append_group(kUrlSafe, group_of(bytes, i, 3), 4, out);
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) append_group(kUrlSafe, group_of(bytes, i, rest), rest + 1, out);  // unpadded
  return out;
}

std::optional<std::string> bytes_of_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" is no padding
    unsigned value = 0;
    for (std::size_t j = 0; j < 4 - padding; ++j) {
      const int digit = value_of(text[i + j]);
      if (digit < 0) return std::nullopt;
      value = value << 6 | static_cast<unsigned>(digit);
    }
    value <<= 6 * padding;
    out.push_back(static_cast<char>(value >> 16 & 0xFF));
    if (padding < 2) out.push_back(static_cast<char>(value >> 8 & 0xFF));
    if (padding < 1) out.push_back(static_cast<char>(value & 0xFF));
  }
  return out;
}

}  // namespace vantor::encode
