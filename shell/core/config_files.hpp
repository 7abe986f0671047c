// The two one-line configuration files beside the program, port.txt and ip.txt, and
// the settings the server starts with.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/first_line.hpp"
#include "shell/core/server_config.hpp"

namespace vantor::shell {

// The folder that holds the running program's executable.
std::filesystem::path program_folder();

// Where the settings are read without --config-dir: /etc/vantor for a program installed
// in /usr/bin (the package), else the program's own folder.
std::filesystem::path default_config_folder();

// An integer, optionally after blanks and a sign, or hexadecimal after "$", "x", "X",
// "0x" or "0X", with nothing after its last digit, reduced to its low 16 bits (70000 -> 4464,
// -1 -> 65535); nullopt when the line is no such integer.
std::optional<std::uint16_t> port_from(std::string_view line);

// The settings as read, and every problem found on the way, each with its file and line
// (or its environment variable). A bad line does not stop the reading of the others.
struct ConfigReading {
  ServerConfig config;
  std::vector<std::string> problems;
};

// The settings of the program in folder: the port of port.txt (8080 when the file is
// missing or holds no number), the database string of ip.txt or, without it, the demo
// database vantor.fdb in folder (in $STATE_DIRECTORY when systemd sets it) through the
// embedded engine; as many workers as
// worker_count() says; then the settings of vantor.conf in folder, when it is there.
// Then VANTOR_<KEY> variables of the environment, which win over the file (a systemd
// drop-in or a container changes a value without editing the shipped file).
// Throws SettingsError for the first problem.
ServerConfig read_config(const std::filesystem::path& folder);
ConfigReading read_config_checked(const std::filesystem::path& folder);

// Requests that may touch the database at once: twice as many as the machine has
// cores, between two and four (more concurrent statements slow Firebird down).
std::size_t worker_count();

}  // namespace vantor::shell
