// One kept version of an item list ("anchor"), named by the SHA-256 of its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor::http {

struct Anchor {
  std::string hash;    // the SHA-256 of its bytes, 32 bytes
  std::string route;   // the route's label
  std::string params;  // the parameters of the list it is a version of
  std::size_t bytes = 0;
  std::uint64_t made = 0;  // the order anchors were made in: the higher, the newer
  // Written by another server into a shared folder: this one never removes its file.
  bool adopted = false;
};

}  // namespace vantor::http
