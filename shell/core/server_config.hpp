// The settings a server starts with.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/database_settings.hpp"
#include "http/connection/http_server.hpp"
#include "http/routes/request_context.hpp"

namespace vantor::shell {

// What the server is started with.
struct AdminAddress {
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;
};

// A login of its own for the routes that run the caller's statement.
struct AdhocLogin {
  std::string user;
  std::string password = "masterkey";
};

// Made by default_config() (shell/core/settings_file.hpp), which gives every value the
// settings table's default: the struct holds no defaults of its own and knows nothing of
// the table.
struct ServerConfig {
  std::string database;
  http::ServerSettings http;
  db::DatabaseSettings db;
  std::optional<AdminAddress> admin;  // the admin listener; none when absent
  // Who may reach the admin listener; none: see admin_allowed.
  std::optional<http::NetworkList> admin_allow;
  std::vector<int> admin_sockets;          // its listening sockets when systemd passed them
  std::filesystem::path admin_token_file;  // the operator console's token; empty: none
  std::filesystem::path access_log_file;   // where access lines go; empty: with the activity log
  std::filesystem::path keys_file;         // the devices' keys; empty: none
  http::RequestOptions options;            // what requests read, at start
  std::size_t compress_cache = 0;          // coded bytes of recent answers kept
  std::filesystem::path dictionary_dir;    // the lists' anchors, when dictionaries are on
  std::size_t dictionary_store_bytes = 0;  // their bytes on disk, at most
  AdhocLogin adhoc_login;                  // in use when its user is set
  std::vector<std::string> warnings;       // for the operator at start
  // Of each key set by a file or the environment: its value as written, and where
  // ("vantor.conf line 3", "environment VANTOR_ECHO"); port.txt and ip.txt under
  // "port" and "database".
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> sources;
};

}  // namespace vantor::shell
