// The anchors' folder: one file per anchor, named "MADE.HASH.LIST" (LIST as hex), written
// by a rename from a temporary name.
#include "http/coding/anchor_store.hpp"

#include <algorithm>
#include <map>

#include "http/coding/anchor_files.hpp"
#include "http/message/sha256.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

namespace fs = std::filesystem;
using namespace anchor_files;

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

bool AnchorStore::forget(const Anchor& anchor) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < anchors_.size(); ++i) {
    if (anchors_[i].made == anchor.made && anchors_[i].hash == anchor.hash && anchors_[i].route == anchor.route &&
        anchors_[i].params == anchor.params) {
      drop(i);
      return true;
    }
  }
  return false;
}

bool AnchorStore::has_file(const Anchor& anchor) const {
  std::error_code error;
  const auto size = fs::file_size(file_of(anchor), error);
  if (error) return error != std::errc::no_such_file_or_directory;  // else the read will tell
  return size == anchor.bytes;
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
  // a name of this writer's own: two servers sharing the folder may write the same anchor
  // at once, and each renames only the file it wrote whole
  const fs::path writing = folder_ / temporary_name(file.filename().string());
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

std::shared_ptr<const std::string> AnchorStore::bytes_of(const Anchor& anchor, std::string* why) {
  const fs::path file = file_of(anchor);
  auto bytes = file_bytes(file);
  const bool whole = bytes && bytes->size() == anchor.bytes;
  if (whole && sha256_of(*bytes) == anchor.hash) return std::make_shared<const std::string>(std::move(*bytes));
  std::error_code error;
  const bool gone = !bytes && !fs::exists(file, error) && !error;
  // a read that failed for another cause (no descriptor left, a disk's error) says nothing
  // of the file: the anchor stays for the next request
  if (!bytes && !gone) return nullptr;
  // gone, cut short or changed on disk: its name is no longer true of what it would give
  const std::string said = gone ? "has gone" : "no longer holds what its name says";
  if (forget(anchor) && why != nullptr) {
    *why = "the anchor " + text::hex_of(anchor.hash).substr(0, 8) + " of " + anchor.route + " " + said + ": dropped";
  }
  return nullptr;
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
