// The anchors' folder: one file per anchor, named "MADE.HASH.LIST" (LIST as hex), written
// by a rename from a temporary name.
#include "http/anchor_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#include "http/sha256.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTemporary = ".writing-";

std::string list_of(std::string_view route, std::string_view params) {
  std::string list(route);
  list += '?';
  list.append(params);
  return list;
}

std::optional<std::string> file_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// A temporary file older than this is what a crash left; a younger one may be another
// server's anchor being written into a shared folder.
constexpr auto kAbandoned = std::chrono::hours(1);

bool abandoned(const fs::directory_entry& entry) {
  std::error_code error;
  const auto written = entry.last_write_time(error);
  return !error && fs::file_time_type::clock::now() - written > kAbandoned;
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

}  // namespace

AnchorStore::AnchorStore(fs::path folder, std::size_t bound, std::size_t per_list)
    : folder_(std::move(folder)), bound_(bound), per_list_(std::max<std::size_t>(per_list, 1)) {
  fs::create_directories(folder_);
  // only what is named as an anchor is looked at: the folder may be shared, or set by
  // mistake to one that holds other files
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    if (name.starts_with(kTemporary)) {
      if (abandoned(entry)) fs::remove(entry.path(), ignored);
      continue;
    }
    std::optional<Anchor> anchor = named_by(name);
    if (!anchor) continue;
    if (!holds_what_it_says(entry.path(), *anchor)) {
      fs::remove(entry.path(), ignored);  // cut short by a disk, or not what its name says
      continue;
    }
    held_ += anchor->bytes;
    next_made_ = std::max(next_made_, anchor->made + 1);
    anchors_.push_back(std::move(*anchor));
  }
  std::sort(anchors_.begin(), anchors_.end(), [](const Anchor& a, const Anchor& b) { return a.made < b.made; });
  std::lock_guard lock(mutex_);
  std::map<std::string, std::size_t> of_list;  // the bounds may have shrunk since they were kept
  for (std::size_t i = anchors_.size(); i-- > 0;) {
    if (++of_list[list_of(anchors_[i].route, anchors_[i].params)] > per_list_) drop(i);
  }
  while (held_ > bound_ && anchors_.size() > 1) drop(0);
}

fs::path AnchorStore::file_of(const Anchor& anchor) const {
  return folder_ / (std::to_string(anchor.made) + "." + text::hex_of(anchor.hash) + "." +
                    text::hex_of(list_of(anchor.route, anchor.params)));
}

std::optional<Anchor> AnchorStore::current(std::string_view route, std::string_view params) const {
  std::lock_guard lock(mutex_);
  for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it) {
    if (it->route == route && it->params == params) return *it;
  }
  return std::nullopt;
}

std::optional<Anchor> AnchorStore::find(std::string_view route, std::string_view hash) const {
  std::lock_guard lock(mutex_);
  for (const auto& anchor : anchors_) {
    if (anchor.route == route && anchor.hash == hash) return anchor;
  }
  return std::nullopt;
}

std::optional<Anchor> AnchorStore::find_or_adopt(std::string_view route, std::string_view hash) {
  if (std::optional<Anchor> held = find(route, hash)) return held;
  std::string missed(route);
  missed += '/';
  missed.append(hash);
  {
    std::lock_guard lock(mutex_);
    if (missed_.count(missed) != 0) return std::nullopt;
  }
  std::optional<Anchor> adopted = from_folder(route, hash);
  std::lock_guard lock(mutex_);
  if (!adopted) {
    if (missed_.size() >= kMissesKept) missed_.clear();  // a few are looked for again
    missed_.insert(std::move(missed));
    return std::nullopt;
  }
  for (const auto& kept : anchors_) {
    if (kept.route == adopted->route && kept.params == adopted->params && kept.hash == adopted->hash) return kept;
  }
  adopted->adopted = true;
  anchors_.insert(anchors_.begin(), *adopted);  // the oldest: it never becomes current here
  held_ += adopted->bytes;
  return adopted;
}

// An anchor of route named hash that another server wrote into the folder: its name
// read first, its bytes only when it is route's.
std::optional<Anchor> AnchorStore::from_folder(std::string_view route, std::string_view hash) const {
  std::string part(1, '.');  // appended: GCC 12 warns falsely on a one-character literal plus a string
  part += text::hex_of(hash);
  part += '.';
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    if (name.find(part) == std::string::npos || name.starts_with(kTemporary)) continue;
    std::optional<Anchor> anchor = named_by(name);
    if (anchor && anchor->route == route && holds_what_it_says(entry.path(), *anchor)) return anchor;
  }
  return std::nullopt;
}

void AnchorStore::forget(const Anchor& anchor) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    if (anchors_[i].hash == anchor.hash && anchors_[i].route == anchor.route && anchors_[i].params == anchor.params) {
      held_ -= anchors_[i].bytes;
      anchors_.erase(anchors_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

bool AnchorStore::has_file(const Anchor& anchor) const {
  std::error_code error;
  return fs::exists(file_of(anchor), error);
}

Anchor AnchorStore::keep(std::string_view route, std::string_view params, std::string_view bytes) {
  Anchor anchor{sha256_of(bytes), std::string(route), std::string(params), bytes.size(), 0};
  {
    std::lock_guard lock(mutex_);
    for (const auto& kept : anchors_) {
      if (kept.route == route && kept.params == params && kept.hash == anchor.hash) return kept;
    }
    anchor.made = next_made_++;
  }
  // the bytes are written outside the lock: a 25 MB list takes a while to reach the disk
  const fs::path file = file_of(anchor);
  const fs::path writing = folder_ / (std::string(kTemporary) + file.filename().string());
  try {
    write_synced(writing, bytes);
    fs::rename(writing, file);
  } catch (...) {
    std::error_code ignored;
    fs::remove(writing, ignored);
    throw;
  }
  std::lock_guard lock(mutex_);
  anchors_.push_back(anchor);
  held_ += anchor.bytes;
  drop_over_bounds(route, params);
  return anchor;
}

std::shared_ptr<const std::string> AnchorStore::bytes_of(const Anchor& anchor) const {
  auto bytes = file_bytes(file_of(anchor));
  if (!bytes || bytes->size() != anchor.bytes) return nullptr;
  return std::make_shared<const std::string>(std::move(*bytes));
}

std::size_t AnchorStore::count() const {
  std::lock_guard lock(mutex_);
  return anchors_.size();
}

std::size_t AnchorStore::held_bytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

// Holding mutex_: the list's oldest past per_list, then the store's oldest past the bound
// (the newest anchor stays, whatever its size).
void AnchorStore::drop_over_bounds(std::string_view route, std::string_view params) {
  std::size_t of_list = 0;
  for (std::size_t i = anchors_.size(); i-- > 0;) {
    if (anchors_[i].route != route || anchors_[i].params != params) continue;
    if (++of_list > per_list_) drop(i);
  }
  // a route's lists past kListsPerRoute: the anchors of those made longest ago go
  std::vector<std::string> lists;  // of route, newest first
  for (std::size_t i = anchors_.size(); i-- > 0;) {
    if (anchors_[i].route != route) continue;
    if (std::find(lists.begin(), lists.end(), anchors_[i].params) == lists.end()) lists.push_back(anchors_[i].params);
  }
  for (std::size_t i = anchors_.size(); lists.size() > kListsPerRoute && i-- > 0;) {
    const auto last = std::find(lists.begin() + kListsPerRoute, lists.end(), anchors_[i].params);
    if (anchors_[i].route == route && last != lists.end()) drop(i);
  }
  while (held_ > bound_ && anchors_.size() > 1) drop(0);
}

void AnchorStore::drop(std::size_t index) {
  std::error_code ignored;
  if (!anchors_[index].adopted) fs::remove(file_of(anchors_[index]), ignored);  // another server's stays
  held_ -= anchors_[index].bytes;
  anchors_.erase(anchors_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace vantor::http
