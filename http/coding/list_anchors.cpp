// Anchors as the clients see them, and the rule for a new one.
#include "http/coding/list_anchors.hpp"

#include "encode/content_coding.hpp"
#include "text/hex.hpp"

namespace vantor::http {

ListAnchors::ListAnchors(std::filesystem::path folder, std::size_t bound) : store_(std::move(folder), bound) {}

std::string ListAnchors::path_of(const Anchor& anchor) {
  std::string path(kAnchorPrefix);
  path += anchor.route;
  path += '/';
  path += text::hex_of(anchor.hash);
  return path;
}

std::string ListAnchors::link_of(const Anchor& anchor) {
  std::string link = "<";
  link += path_of(anchor);
  link += ">; rel=\"compression-dictionary\"";
  return link;
}

// Whether anchor's file is there whole; one that is not is dropped, and why says so.
bool ListAnchors::kept_whole(const Anchor& anchor, std::string* why) {
  if (store_.has_file(anchor)) return true;
  if (store_.forget(anchor) && why != nullptr) {
    *why = "the anchor " + text::hex_of(anchor.hash).substr(0, 8) + " of " + anchor.route +
           " has gone or was cut short: dropped";
  }
  return false;
}

std::optional<Anchor> ListAnchors::current(std::string_view route, std::string_view list, std::string* why) {
  std::optional<Anchor> newest = store_.current(route, list);
  // one whose file another server sharing the folder removed, or that was cut short, is
  // dropped: the list's next GET makes a new one
  while (newest && !kept_whole(*newest, why)) newest = store_.current(route, list);
  return newest;
}

std::optional<Anchor> ListAnchors::named(std::string_view route, std::string_view hash, std::string* why) {
  std::optional<Anchor> anchor = store_.find_or_adopt(route, hash);
  if (anchor && !kept_whole(*anchor, why)) return std::nullopt;
  return anchor;
}

ListAnchors::Made ListAnchors::make(std::string_view route, std::string_view list, std::string_view bytes,
                                    const std::optional<std::string>& replacing) {
  Made outcome{store_.current(route, list), false};
  if (list.size() > kLongestAnchoredList) return outcome;
  std::string name(route);
  name += '?';
  name.append(list);
  {
    std::lock_guard lock(mutex_);
    if (!making_.insert(name).second) return outcome;
  }
  struct Written {  // the list may get an anchor again, whether this one was kept or not
    ListAnchors& anchors;
    const std::string& name;
    ~Written() {
      std::lock_guard lock(anchors.mutex_);
      anchors.making_.erase(name);
    }
  } written{*this, name};
  // read again now that no other request writes one: it may have just replaced it
  outcome.newest = store_.current(route, list);
  const bool still = replacing ? outcome.newest && outcome.newest->hash == *replacing : !outcome.newest;
  if (!still) return outcome;
  outcome.newest = store_.keep(route, list, bytes);
  outcome.made = true;
  ++anchors_made_;
  return outcome;
}

std::shared_ptr<const std::string> ListAnchors::bytes_of(const Anchor& anchor, std::string* why) {
  return store_.bytes_of(anchor, why);
}

bool ListAnchors::due_for_new(const Anchor& newest, const std::string& anchor_bytes, std::size_t dcz_bytes,
                              ByteBudget* answers) {
  std::size_t zstd_bytes = 0;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = zstd_bytes_.find(newest.hash); found != zstd_bytes_.end()) zstd_bytes = found->second;
  }
  if (zstd_bytes == 0) {  // once per anchor, outside the lock: a 25 MB list takes a while
    const BudgetHold hold(answers, encode::coding_room(encode::Coding::Zstd, anchor_bytes.size()));
    zstd_bytes = encode::coded(encode::Coding::Zstd, anchor_bytes).size();
    std::lock_guard lock(mutex_);
    if (zstd_bytes_.size() > 256) zstd_bytes_.clear();  // anchors come and go; a few are measured again
    zstd_bytes_[newest.hash] = zstd_bytes;
  }
  return dcz_bytes * kNewAnchorShare > zstd_bytes;
}

void ListAnchors::count_dcz(std::size_t identity_bytes, std::size_t sent_bytes) {
  ++dcz_answers_;
  dcz_bytes_ += sent_bytes;
  dcz_identity_bytes_ += identity_bytes;
}

}  // namespace vantor::http
