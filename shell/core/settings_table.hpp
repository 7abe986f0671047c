// Every key of vantor.conf in one table: its default, how its value is read, what it means
// and whether a running server may take a new value. --help, the defaults the server
// starts with and the checks of the README's table and the shipped vantor.conf all come
// from here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/server_config.hpp"

namespace vantor::shell {

// What a reload on SIGHUP changes in a running server: the next snapshot of the options
// requests read (made once for all the keys that changed), the running settings, and
// which parts take new values of their own.
struct Reload {
  const ServerConfig& fresh;      // as just read
  ServerConfig& running;          // takes the new values
  http::RequestOptions& options;  // the next snapshot
  bool access_lists = false;      // the clients' port takes new allow and trusted_proxy lists
  bool admin_access = false;      // the admin listener takes a new admin_allow
};

struct Setting {
  std::string_view key;
  // The default as a value of the key, applied before vantor.conf is read; empty where
  // the default is none, or is worked out at start (then placeholder names it).
  std::string_view default_value;
  std::string_view placeholder;
  // The default as the README's table gives it.
  std::string_view default_text;
  // One line or more for --help; later lines are indented under the first.
  std::string_view help;
  // How a running server takes a new value; none: it waits for a restart.
  void (*reload)(Reload& reload) = nullptr;
  // Reads value into config; relative paths from folder. Throws std::invalid_argument
  // with what is wrong with the value.
  void (*apply)(std::string_view value, const std::filesystem::path& folder, ServerConfig& config) = nullptr;
  // What else tells a reload that the key changed, beside its text (a file's lines); none:
  // its text alone.
  std::string (*also_compared)(const ServerConfig& config) = nullptr;
};

const std::vector<Setting>& settings_table();

inline bool reloadable(const Setting& setting) { return setting.reload != nullptr; }

// The setting of a key; nullptr for an unknown one.
const Setting* find_setting(std::string_view key);

}  // namespace vantor::shell
