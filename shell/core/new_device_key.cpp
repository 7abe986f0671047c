// Making a device key.
#include "shell/core/new_device_key.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "http/devices/device_keys.hpp"
#include "shell/core/config_files.hpp"

namespace vantor::shell {
namespace {

// A missing or unreadable file gives an empty string, so a keys file not yet made counts as empty
// and is created by append_line.
std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// Appends line, making the file readable by its owner alone when it is new.
bool append_line(const std::filesystem::path& file, const std::string& line, bool needs_break) {
  // O_APPEND puts the line at the end even if the file grew after it was read; the mode 0600
  // applies only when O_CREAT makes the file.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string text = (needs_break ? "\n" : "") + line + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The descriptor is closed even after a short write; success needs both the whole write and the
  // close.
  return ::close(fd) == 0 && written;
}

}  // namespace

int add_device_key(const std::filesystem::path& folder, std::string_view name, std::string_view scope,
                   std::ostream& out, std::ostream& err) {
  const auto chosen = http::scope_named(scope);
  if (!chosen) {
    err << "vantor-server: the scope is read, write or adhoc\n";
    // Status 2 marks a bad argument; the later failures, of the config or the keys file, return 1.
    return 2;
  }
  if (!http::valid_device_name(name)) {
    err << "vantor-server: a device name has 1 to 64 letters, digits, '-', '_' or '.'\n";
    return 2;
  }
  const std::filesystem::path file = read_config_checked(folder).config.keys_file;
  if (file.empty()) {
    err << "vantor-server: set keys_file = FILE in " << (folder / "vantor.conf").string() << " first\n";
    return 1;
  }
  const std::string text = file_text(file);
  try {
    // The file is parsed as it would stand with a keyless line for the name added, so parse's
    // objections to the file or the new name are reported before a key is made or anything
    // written.
    http::DeviceKeys::parse(text + http::key_line(name, *chosen, "") + "\n");  // the name once, the file sound
  } catch (const std::exception& problem) {
    err << "vantor-server: " << file.string() << ": " << problem.what() << "\n";
    return 1;
  }
  const std::string key = http::new_device_key();
  // The break goes first only when the file is not empty and its last byte is not '\n', so the new
  // line never joins the last one.
  if (!append_line(file, http::key_line(name, *chosen, key), !text.empty() && text.back() != '\n')) {
    err << "vantor-server: cannot write " << file.string() << "\n";
    return 1;
  }
  // Only the key goes to out, so a caller can capture it alone; the notes go to err.
  out << key << "\n";
  err << "device " << name << " (" << scope << ") added to " << file.string()
      << "; the key above is shown this once; a running server takes it at its next reload (SIGHUP)\n";
  return 0;
}

}  // namespace vantor::shell
