// The log's text of a size.
#include "http/coding/coding_ask.hpp"

#include <cstdio>

namespace vantor::http {

// Decimal units. 25 600 000 gives "25.6 MB" and 812 400 gives "812 KB". Since %.0f rounds, 999 600
// prints "1000 KB"; below 1000 the exact count prints.
std::string size_text(std::size_t bytes) {
  char text[32];
  if (bytes >= 1000 * 1000) {
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof(text), "%.0f KB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof(text), "%zu bytes", bytes);
  }
  return text;
}

}  // namespace vantor::http
