// Bytes as lower-case hexadecimal text and back: hashes for humans and files, and bytes
// kept where a character set would touch them.
#pragma once

#include <string>
#include <string_view>

namespace vantor::text {

// Two lower-case hex digits per byte.
std::string hex_of(std::string_view bytes);
// The bytes of hex (digits in either case); throws std::invalid_argument for text that is
// no whole number of hex pairs.
std::string bytes_of_hex(std::string_view hex);

}  // namespace vantor::text
