// SHA-256 by libcrypto.
#include "http/message/sha256.hpp"

#include <openssl/sha.h>

#include "text/hex.hpp"

namespace vantor::http {

std::string sha256_of(std::string_view bytes) {
  // Sized to 32 bytes first so SHA256 writes the raw digest straight into the string; the result
  // is binary and may hold zero bytes.
  std::string digest(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
  return digest;
}

// The raw digest turned into hex.
std::string sha256_hex(std::string_view bytes) { return text::hex_of(sha256_of(bytes)); }

}  // namespace vantor::http
