// Readers of the values of vantor.conf's keys: each returns the value or throws
// std::invalid_argument saying what is wrong with it; those that read a file take its path
// and the config, for a warning or the path it keeps.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "http/devices/device_keys.hpp"
#include "shell/core/server_config.hpp"

namespace vantor::shell::setting_values {

// A whole number and nothing else.
std::uint64_t whole(std::string_view value);
// "10" or "10s" seconds, "500ms" milliseconds.
std::chrono::milliseconds duration(std::string_view value);
// The same, above 0.
std::chrono::milliseconds positive_duration(std::string_view value);
// A whole number of seconds above 0.
std::chrono::seconds whole_seconds(std::string_view value);
// Bytes, optionally with K, M or G (1024 based).
std::size_t size(std::string_view value);
// The same, above 0.
std::size_t positive_size(std::string_view value);
// on, read or off.
http::AdhocMode adhoc_mode(std::string_view value);
// on or off.
bool on_off(std::string_view value);
// "[address:]port"; an IPv6 address in brackets ("[::1]:9090").
AdminAddress admin_address(std::string_view value);
// The first line of a password file, and a warning when others may read it.
std::string password_from(const std::filesystem::path& file, ServerConfig& config);
// The devices of a keys file; a file that cannot be read or has a wrong line is a problem,
// never "no keys": a keys file that is set always guards.
std::shared_ptr<const http::DeviceKeys> device_keys_from(const std::filesystem::path& file, ServerConfig& config);
// "7d" days, "36h" hours; at least an hour.
std::chrono::hours keep_time(std::string_view value);

}  // namespace vantor::shell::setting_values
