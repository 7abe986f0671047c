// SHA-256, by OpenSSL's libcrypto: device keys are looked up by it, writes' parameters
// compared by it, and the lists' dictionaries named by it.
#pragma once

#include <string>
#include <string_view>

namespace vantor::http {

// The 32 bytes of the hash of bytes.
std::string sha256_of(std::string_view bytes);
// The same as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace vantor::http
