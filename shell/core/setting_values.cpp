// Readers of the values of vantor.conf's keys.
#include "shell/core/setting_values.hpp"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "shell/core/first_line.hpp"
#include "text/ascii.hpp"

namespace vantor::shell::setting_values {

using std::filesystem::path;

// std::from_chars into an unsigned 64-bit number takes only decimal digits. A sign, a blank, a
// fraction or a unit makes it stop early, so end falls short of the end of value. A number above
// 2^64 - 1 gives result_out_of_range. In each of these cases, and for an empty value, the whole
// text is quoted in the error.
std::uint64_t whole(std::string_view value) {
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) {
    throw std::invalid_argument("'" + std::string(value) + "' is not a whole number");
  }
  return number;
}

// "10" or "10s" seconds, "500ms" milliseconds.
std::chrono::milliseconds duration(std::string_view value) {
  // "ms" is tested first, since its last letter would otherwise be taken as the seconds suffix:
  // "500ms" gives 500 ms, while "10s" and "10" both give 10 s, returned as 10000 ms. Needing more
  // than two characters sends a bare "ms" on to the seconds branch, where "m" fails as a number.
  if (value.size() > 2 && value.substr(value.size() - 2) == "ms") {
    return std::chrono::milliseconds(whole(value.substr(0, value.size() - 2)));
  }
  // A lone "s" keeps its letter and then fails in whole().
  if (value.size() > 1 && value.back() == 's') value.remove_suffix(1);
  return std::chrono::seconds(whole(value));
}

std::chrono::milliseconds positive_duration(std::string_view value) {
  const auto exact = duration(value);
  if (exact.count() == 0) throw std::invalid_argument("0 is not allowed here");
  return exact;
}

std::chrono::seconds whole_seconds(std::string_view value) {
  const auto exact = duration(value);
  // Both cases are refused: "1500ms" leaves 500 ms over a whole second and "0s" is zero. "2000ms"
  // passes and becomes 2 s.
  if (exact.count() % 1000 != 0 || exact.count() == 0) {
    throw std::invalid_argument("'" + std::string(value) + "' is not a whole number of seconds above 0");
  }
  return std::chrono::duration_cast<std::chrono::seconds>(exact);
}

// Bytes, optionally with K, M or G (1024 based).
std::size_t size(std::string_view value) {
  std::size_t unit = 1;
  if (!value.empty()) {
    // The suffix is case-blind: "64m" and "64M" both give 67108864.
    switch (text::ascii_upper(value.back())) {
      case 'K': unit = 1024; break;
      case 'M': unit = 1024 * 1024; break;
      case 'G': unit = 1024 * 1024 * 1024; break;
      default: break;
    }
  }
  // Only a recognised suffix is cut, so "512" stays bytes and "512B" fails in whole(). A bare "K"
  // leaves an empty string, which whole() refuses.
  if (unit != 1) value.remove_suffix(1);
  return static_cast<std::size_t>(whole(value)) * unit;
}

std::size_t positive_size(std::string_view value) {
  const std::size_t number = size(value);
  if (number == 0) throw std::invalid_argument("0 is not allowed here");
  return number;
}

http::AdhocMode adhoc_mode(std::string_view value) {
  if (value == "on") return http::AdhocMode::On;
  if (value == "read") return http::AdhocMode::Read;
  if (value == "off") return http::AdhocMode::Off;
  throw std::invalid_argument("'" + std::string(value) + "' is none of on, read, off");
}

bool on_off(std::string_view value) {
  if (value == "on") return true;
  if (value == "off") return false;
  throw std::invalid_argument("'" + std::string(value) + "' is neither on nor off");
}

// "[address:]port"; an IPv6 address in brackets ("[::1]:9090").
AdminAddress admin_address(std::string_view value) {
  AdminAddress admin;
  std::string_view port = value;
  // The last colon splits, so the colons inside a bracketed IPv6 address stay with it:
  // "[::1]:9090" gives address "::1" and port 9090. Without a colon only the port is set and the
  // address keeps AdminAddress's default, while ":9090" sets it to an empty string.
  if (const auto colon = value.rfind(':'); colon != std::string_view::npos) {
    std::string_view address = value.substr(0, colon);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
      address = address.substr(1, address.size() - 2);
    }
    admin.address = std::string(address);
    port = value.substr(colon + 1);
  }
  const auto number = whole(port);
  // Port 0 is refused along with anything above the 16-bit range, so the narrowing cast below
  // cannot lose bits.
  if (number == 0 || number > 65535) throw std::invalid_argument("'" + std::string(port) + "' is not a port");
  admin.port = static_cast<std::uint16_t>(number);
  return admin;
}

// The first line of a password file, and a warning when others may read it.
std::string password_from(const path& file, ServerConfig& config) {
  const auto line = first_line(file);
  // A file that cannot be read is an error, not an empty password.
  if (!line) throw std::invalid_argument("the password file " + file.string() + " cannot be read");
  struct stat info {};
  // A failed stat only skips the warning. A file others can read is still used, with the warning
  // left in config.warnings.
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IROTH) != 0) {
    config.warnings.push_back("the password file " + file.string() + " can be read by every user of this machine");
  }
  return *line;
}

// The devices of a keys file; a file that cannot be read or has a wrong line is a problem,
// never "no keys": a keys file that is set always guards.
std::shared_ptr<const http::DeviceKeys> device_keys_from(const path& file, ServerConfig& config) {
  // keys_file is recorded before the file is opened, so it is set even when reading fails and this
  // throws.
  config.keys_file = file;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::invalid_argument("the keys file " + file.string() + " cannot be read");
  std::ostringstream text;
  // The whole file is read in binary mode, so its bytes reach DeviceKeys::parse unchanged.
  text << in.rdbuf();
  struct stat info {};
  // The test here is for write permission by others, unlike the password files' test for read
  // permission. It only warns, and the keys are still used.
  if (::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0) {
    config.warnings.push_back("the keys file " + file.string() + " can be written by every user of this machine");
  }
  return std::make_shared<const http::DeviceKeys>(http::DeviceKeys::parse(text.str()));
}

// "7d" days, "36h" hours; at least an hour.
std::chrono::hours keep_time(std::string_view value) {
  if (value.size() < 2 || (value.back() != 'd' && value.back() != 'h')) {
    throw std::invalid_argument("'" + std::string(value) + "' is not a number of days (7d) or hours (36h)");
  }
  const std::uint64_t number = whole(value.substr(0, value.size() - 1));
  if (number == 0) throw std::invalid_argument("0 is not allowed here");
  // "7d" gives 168 hours and "36h" gives 36.
  const std::uint64_t hours = value.back() == 'd' ? number * 24 : number;
  // Ten years is 87600 hours. Testing number as well catches a day count so large that number * 24
  // wraps round to a small value.
  if (number > 87600 || hours > 87600) throw std::invalid_argument("more than ten years");
  return std::chrono::hours(hours);
}

}  // namespace vantor::shell::setting_values
