// Device keys: the keys file, the hashes, new keys.
#include "http/devices/device_keys.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "encode/base64.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

constexpr std::size_t kLongestDeviceName = 64;
constexpr std::size_t kSha256HexDigits = 64;

// Words are split on spaces, tabs and CR, so a stray CR from a CRLF file is never part of a word;
// " a\tb  c\r" gives a, b, c, and an all-blank line gives none.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", at);
    if (start == std::string_view::npos) break;
    // For the last word find_first_of gives npos, and min clamps it to the line's end.
    const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

bool is_sha256_hex(std::string_view text) {
  return text.size() == kSha256HexDigits && text.find_first_not_of(text::kHexDigits) == std::string_view::npos;
}

}  // namespace

bool valid_device_name(std::string_view name) {
  if (name.empty() || name.size() > kLongestDeviceName) return false;
  for (const char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

namespace {

// getrandom may fill fewer bytes than asked or be interrupted by a signal, so the loop asks again
// for the rest until count is reached; EINTR retries and any other error throws.
void fill_random(unsigned char* bytes, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "the system's random source");
    }
    filled += static_cast<std::size_t>(got);
  }
}

}  // namespace

std::string_view scope_name(Scope scope) {
  switch (scope) {
    case Scope::Read: return "read";
    case Scope::Write: return "write";
    case Scope::Adhoc: return "adhoc";
  }
  // This is reached only for a value outside the three enumerators.
  return "read";
}

std::optional<Scope> scope_named(std::string_view word) {
  for (const Scope scope : {Scope::Read, Scope::Write, Scope::Adhoc}) {
    if (scope_name(scope) == word) return scope;
  }
  return std::nullopt;
}

// Line numbers count from 1 and include skipped lines, so messages point at the file's own lines.
// The first bad line throws and no keys are returned. Names must be unique and so must hashes.
DeviceKeys DeviceKeys::parse(std::string_view file_text) {
  DeviceKeys keys;
  std::unordered_map<std::string, int> names;
  int number = 0;
  while (!file_text.empty()) {
    ++number;
    const std::size_t end = std::min(file_text.find('\n'), file_text.size());
    const std::string_view line = file_text.substr(0, end);
    // For a last line with no newline, end equals the size, so the whole text is removed and the
    // loop ends.
    file_text.remove_prefix(std::min(end + 1, file_text.size()));
    const auto words = words_of(line);
    // A line is skipped when its first word begins with '#', whatever follows it.
    if (words.empty() || words.front().front() == '#') continue;
    const std::string where = "keys file line " + std::to_string(number) + ": ";
    if (words.size() != 3) throw std::invalid_argument(where + "not NAME SCOPE SHA256");
    if (!valid_device_name(words[0])) {
      throw std::invalid_argument(where + "a device name has 1 to " + std::to_string(kLongestDeviceName) +
                                  " letters, digits, '-', '_' or '.'");
    }
    const auto scope = scope_named(words[1]);
    if (!scope) throw std::invalid_argument(where + "'" + std::string(words[1]) + "' is not read, write or adhoc");
    if (!is_sha256_hex(words[2]))
      throw std::invalid_argument(where + "the hash is not " + std::to_string(kSha256HexDigits) +
                                  " lower-case hex digits");
    if (!names.emplace(std::string(words[0]), number).second) {
      throw std::invalid_argument(where + "device " + std::string(words[0]) + " is named twice");
    }
    if (!keys.by_hash_.emplace(std::string(words[2]), Device{std::string(words[0]), *scope}).second) {
      throw std::invalid_argument(where + "the same key is given to two devices");
    }
    // The fingerprint holds only the normalised words of counted lines, so comments, blank lines
    // and spacing leave it unchanged.
    keys.fingerprint_.append(words[0]).append(" ").append(words[1]).append(" ").append(words[2]).append("\n");
  }
  return keys;
}

const Device* DeviceKeys::find(std::string_view presented_key) const {
  // An empty key, or no devices at all, is refused without hashing.
  if (presented_key.empty() || by_hash_.empty()) return nullptr;
  const auto found = by_hash_.find(sha256_hex(presented_key));
  return found == by_hash_.end() ? nullptr : &found->second;
}

// Only the caller ever sees the key; a keys file gets its hash through key_line.
std::string new_device_key() {
  std::array<unsigned char, 24> bytes{};  // 192 bits: 32 characters of 6 bits
  fill_random(bytes.data(), bytes.size());
  return encode::url_safe_base64(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The line has the NAME SCOPE SHA256 form that parse reads, and it is hashed by the same
// sha256_hex that find uses, so a lookup of this key finds the device again.
std::string key_line(std::string_view name, Scope scope, std::string_view key) {
  return std::string(name) + " " + std::string(scope_name(scope)) + " " + sha256_hex(key);
}

}  // namespace vantor::http
