// Bytes as lower-case hexadecimal text and back: hashes for humans and files, and bytes
// kept where a character set would touch them.
#pragma once

#include <string>
#include <string_view>

namespace vantor::text {

// The lower-case hex digits, by their value.
inline constexpr std::string_view kHexDigits = "0123456789abcdef";

// Appends byte's two lower-case hex digits.
inline void append_hex_byte(unsigned char byte, std::string& out) {
  out.push_back(kHexDigits[byte >> 4]);
  out.push_back(kHexDigits[byte & 0xF]);
}

// Two lower-case hex digits per byte.
std::string hex_of(std::string_view bytes);
// The bytes of hex (digits in either case); throws std::invalid_argument for text that is
// no whole number of hex pairs.
std::string bytes_of_hex(std::string_view hex);

}  // namespace vantor::text
