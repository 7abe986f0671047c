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

}  // namespace

void append_base64(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + (bytes.size() + 2) / 3 * 4 + bytes.size() / kBytesPerLine * 2 + 2);
  std::size_t in_line = 0;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[value >> 18 & 63]);
    out.push_back(kAlphabet[value >> 12 & 63]);
    out.push_back(kAlphabet[value >> 6 & 63]);
    out.push_back(kAlphabet[value & 63]);
    in_line += 3;
    if (in_line == kBytesPerLine) {
      out += "\r\n";
      in_line = 0;
    }
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[value >> 18 & 63]);
    out.push_back(kAlphabet[value >> 12 & 63]);
    out.push_back(rest == 2 ? kAlphabet[value >> 6 & 63] : '=');
    out.push_back('=');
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
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kUrlSafe[value >> shift & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kUrlSafe[value >> 18 & 63]);
    out.push_back(kUrlSafe[value >> 12 & 63]);
    if (rest == 2) out.push_back(kUrlSafe[value >> 6 & 63]);
  }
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
