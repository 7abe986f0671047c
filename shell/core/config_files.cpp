// Reading port.txt and ip.txt.
#include "shell/core/config_files.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/core/settings_file.hpp"
#include "text/numbers.hpp"

namespace vantor::shell {

// read_symlink on /proc/self/exe gives the executable's path; when that fails, the current working
// directory is used instead, which need not be the executable's folder.
std::filesystem::path program_folder() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : executable.parent_path();
}

std::filesystem::path default_config_folder() {
  const auto folder = program_folder();
  // Only an exact match maps to /etc/vantor: a program in /usr/local/bin keeps its own folder.
  return folder == "/usr/bin" ? std::filesystem::path("/etc/vantor") : folder;
}

std::optional<std::uint16_t> port_from(std::string_view line) {
  const auto value = text::parse_whole_number(line);
  if (!value) return std::nullopt;
  // The value is cast to 32 bits and masked to its low 16 bits, so 8080 stays 8080 and 65536
  // becomes 0; a 0 is returned as a port, not as nullopt.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*value) & 0xFFFFu);
}

// Twice the reported cores, clamped to 2..4: one core gives 2, eight give 4, and a
// hardware_concurrency of 0 (unknown) gives 2.
std::size_t worker_count() { return std::clamp<std::size_t>(2 * std::thread::hardware_concurrency(), 2, 4); }

namespace {

// The port of port.txt; a text that is no number keeps 8080 and is a problem to report.
void read_port(const std::filesystem::path& folder, ConfigReading& reading) {
  // The default is set first, so a missing file or a bad line leaves it in place.
  reading.config.http.port = http::kDefaultPort;
  const auto line = first_line(folder / "port.txt");
  if (!line) return;
  // The raw line and its file are recorded before parsing, so the check output names port.txt as
  // the source even when the text is no number.
  reading.config.values["port"] = *line;
  reading.config.sources["port"] = (folder / "port.txt").string();
  if (const auto port = port_from(*line)) {
    reading.config.http.port = *port;
    return;
  }
  // The "port.txt:" prefix is what read_config and reload match on to treat this problem as a
  // warning rather than an error.
  reading.problems.push_back("port.txt: '" + *line + "' is no port number: serving on " +
                             std::to_string(http::kDefaultPort));
}

void read_database(const std::filesystem::path& folder, ServerConfig& config) {
  const auto database = first_line(folder / "ip.txt");
  // as a service the built-in database lives in the state directory systemd gives it
  const char* state = std::getenv("STATE_DIRECTORY");
  // An empty STATE_DIRECTORY counts as unset, so the demo database then stays in folder.
  const std::filesystem::path demo_folder = state != nullptr && *state != '\0' ? std::filesystem::path(state) : folder;
  config.database = database ? *database : (demo_folder / "vantor.fdb").string();
  config.sources["database"] = database ? (folder / "ip.txt").string() : "the demo database (no ip.txt)";
}

}  // namespace

ConfigReading read_config_checked(const std::filesystem::path& folder) {
  ConfigReading reading{default_config(), {}};
  ServerConfig& config = reading.config;
  read_port(folder, reading);
  read_database(folder, config);
  config.http.workers = worker_count();
  // One event loop per reported core, between 1 and 16; an unknown count of 0 gives 1.
  config.http.event_loops = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
  // The order sets precedence: port.txt, ip.txt and the computed counts first, then vantor.conf,
  // then the environment, each later source overwriting the earlier ones.
  std::ifstream settings(folder / "vantor.conf", std::ios::binary);
  if (settings) {
    const std::string text{std::istreambuf_iterator<char>(settings), std::istreambuf_iterator<char>()};
    apply_settings(text, folder, config, &reading.problems);
  }
  apply_environment(folder, config, reading.problems);
  return reading;
}

// port.txt problems become warnings and reading goes on; the first other problem is thrown, and
// any after it are not reported.
ServerConfig read_config(const std::filesystem::path& folder) {
  ConfigReading reading = read_config_checked(folder);
  for (auto& problem : reading.problems) {
    // a port.txt that is no number keeps today's answer, port 8080, with a warning
    if (problem.rfind("port.txt:", 0) == 0) {
      reading.config.warnings.push_back(std::move(problem));
      continue;
    }
    throw SettingsError(problem);
  }
  return std::move(reading.config);
}

}  // namespace vantor::shell
