// Hexadecimal text.
#include "text/hex.hpp"

#include <stdexcept>

#include "text/ascii.hpp"

namespace vantor::text {

// Two lower-case digits per byte, high half first: bytes 0x00 0xFF give "00ff".
std::string hex_of(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) append_hex_byte(static_cast<unsigned char>(c), hex);
  return hex;
}

std::string bytes_of_hex(std::string_view hex) {
  // An odd length is refused before any byte is decoded.
  if (hex.size() % 2 != 0) throw std::invalid_argument("an odd number of hex digits");
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = hex_digit(hex[at]);
    const int low = hex_digit(hex[at + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("not a hex digit");
    // Either case is read: "C3" gives 12 * 16 + 3 = 195, the byte 0xC3.
    bytes.push_back(static_cast<char>(high * 16 + low));
  }
  return bytes;
}

}  // namespace vantor::text
