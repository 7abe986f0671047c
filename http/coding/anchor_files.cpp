// The anchors' files: their names, their bytes, and writing one so that a crash leaves
// the old state or the new.
#include "http/coding/anchor_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

#include "http/message/sha256.hpp"
#include "text/hex.hpp"

namespace vantor::http::anchor_files {

namespace fs = std::filesystem;

std::string list_of(std::string_view route, std::string_view params) {
  std::string list(route);
  list += '?';
  list.append(params);
  return list;
}

std::optional<std::string> file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return std::nullopt;  // a read that failed part way holds no true length
  return bytes;
}

// The anchor a file's name describes (its bytes not read yet); nothing for a name that is
// no anchor's.
std::optional<Anchor> named_by(const std::string& name) {
  const std::size_t first = name.find('.');
  const std::size_t second = first == std::string::npos ? first : name.find('.', first + 1);
  if (first == 0 || second == std::string::npos || second - first - 1 != 64) return std::nullopt;
  if (name.find_first_not_of("0123456789") != first) return std::nullopt;
  try {
    Anchor anchor;
    anchor.made = std::stoull(name.substr(0, first));
    anchor.hash = text::bytes_of_hex(name.substr(first + 1, second - first - 1));
    const std::string list = text::bytes_of_hex(name.substr(second + 1));
    const std::size_t question = list.find('?');
    if (question == std::string::npos) return std::nullopt;
    anchor.route = list.substr(0, question);
    anchor.params = list.substr(question + 1);
    return anchor;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whether a file named as an anchor holds what its name says; its size then set.
bool holds_what_it_says(const fs::path& file, Anchor& anchor) {
  const auto bytes = file_bytes(file);
  if (!bytes || sha256_of(*bytes) != anchor.hash) return false;
  anchor.bytes = bytes->size();
  return true;
}

bool abandoned(const fs::directory_entry& entry) {
  std::error_code error;
  const auto written = entry.last_write_time(error);
  return !error && fs::file_time_type::clock::now() - written > kAbandoned;
}

std::string temporary_name(const std::string& name) {
  static std::atomic<std::uint64_t> drawn{std::random_device{}()};
  return std::string(kTemporary) + std::to_string(::getpid()) + "-" + std::to_string(drawn.fetch_add(1)) + "-" + name;
}

void write_synced(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + file.string());
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "cannot write " + file.string());
    }
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced) throw std::system_error(errno, std::generic_category(), "cannot sync " + file.string());
}

}  // namespace vantor::http::anchor_files
