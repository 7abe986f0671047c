// The devices that may call, each with its own key: a keys file holds one line per device
// ("NAME SCOPE SHA256-OF-KEY"), never a key itself. A request's key is looked up by the
// SHA-256 of the text it presents; random keys of 128 bits or more need no salt.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "http/message/sha256.hpp"

namespace vantor::http {

// What a device may do: read routes; writes too; the caller's own statements too.
enum class Scope { Read, Write, Adhoc };

std::string_view scope_name(Scope scope);
// nullopt for a word that names no scope.
std::optional<Scope> scope_named(std::string_view word);
// Whether a device of scope may call a route that needs needed.
constexpr bool scope_covers(Scope scope, Scope needed) { return static_cast<int>(scope) >= static_cast<int>(needed); }

struct Device {
  std::string name;
  Scope scope = Scope::Read;
};

class DeviceKeys {
 public:
  // Reads a keys file's text; blank lines and lines starting with "#" are skipped. Throws
  // std::invalid_argument naming the line that is wrong (a device named twice, a scope
  // that is none, a hash that is no SHA-256).
  static DeviceKeys parse(std::string_view file_text);

  // The device whose key is presented; nullptr for a key that is not known.
  const Device* find(std::string_view presented_key) const;
  std::size_t size() const { return by_hash_.size(); }
  // Changes whenever a line that counts changes: a reload takes the file only then.
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  std::unordered_map<std::string, Device> by_hash_;  // by the key's SHA-256 in hex
  std::string fingerprint_;
};

// Device names show in logs, the console and the metrics: 1 to 64 letters, digits, '-',
// '_' or '.'.
bool valid_device_name(std::string_view name);

// A new key from the system's random source: 192 bits as 32 URL-safe characters.
std::string new_device_key();
// The keys file's line of a device and its key.
std::string key_line(std::string_view name, Scope scope, std::string_view key);

}  // namespace vantor::http
