// The versions of the item lists that clients keep as compression dictionaries
// ("anchors"): each named by the SHA-256 of its bytes, a few per list, kept in a folder so
// that a restart does not send every scanner back to a whole download, within a bound of
// bytes. A list is a route with its parameters ("product2", "product?wh=001"); a client
// may use any anchor of the same route.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http/coding/anchor.hpp"

namespace vantor::http {

// A route keeps the anchors of this many lists (its parameters) at most: a client that
// sends parameter after parameter does not push the other lists' anchors out.
inline constexpr std::size_t kListsPerRoute = 8;

class AnchorStore {
 public:
  // Reads folder (made when missing): a file named as an anchor whose bytes do not match
  // the hash in its name, and a temporary one a crash left an hour ago or more, are
  // removed; any other file is left alone. Past bound bytes, or past per_list anchors of
  // one list, the oldest go.
  AnchorStore(std::filesystem::path folder, std::size_t bound, std::size_t per_list = 4);
  AnchorStore(const AnchorStore&) = delete;
  AnchorStore& operator=(const AnchorStore&) = delete;

  // The newest anchor of the list.
  std::optional<Anchor> current(std::string_view route, std::string_view params) const;
  // The anchor named hash (32 bytes) when it is one of route's.
  std::optional<Anchor> find(std::string_view route, std::string_view hash) const;
  // The same, or one that another server sharing the folder has written since this one
  // read it: its bytes checked, then held as this list's oldest anchor.
  std::optional<Anchor> find_or_adopt(std::string_view route, std::string_view hash);
  // Keeps bytes as the list's newest anchor: written to a file of its own, synced, then
  // renamed into place, so that a crash leaves the old state or the new. An anchor with
  // the same bytes is kept once. Throws when the file cannot be written.
  Anchor keep(std::string_view route, std::string_view params, std::string_view bytes);
  // Drops an anchor whose file has gone (another server sharing the folder removed it) or
  // is no longer whole: the list gets a new one. False when it was not held (another
  // request dropped it first).
  bool forget(const Anchor& anchor);
  // Whether its file is there with its size (a cheap look: its bytes are checked when read);
  // a look that fails for another cause than a missing file counts as there.
  bool has_file(const Anchor& anchor) const;
  // An anchor's bytes, read from its file and checked against its name whenever they are
  // read (to be served, or coded against): nothing when the file has gone or no longer
  // holds what its name says. Such an anchor is dropped (its file too, unless another
  // server wrote it) and why, when given, says so for the request's log: once, as the
  // anchor is no longer held after.
  std::shared_ptr<const std::string> bytes_of(const Anchor& anchor, std::string* why = nullptr);

  std::size_t count() const;
  std::size_t held_bytes() const;

 private:
  std::filesystem::path file_of(const Anchor& anchor) const;
  std::optional<Anchor> from_folder(std::string_view route, std::string_view hash) const;
  void drop_over_bounds(std::string_view route, std::string_view params);
  void drop(std::size_t index);

  std::filesystem::path folder_;
  std::size_t bound_;
  std::size_t per_list_;
  mutable std::mutex mutex_;
  std::vector<Anchor> anchors_;  // oldest first
  std::size_t held_ = 0;
  std::uint64_t next_made_ = 1;
  // anchors looked for in the folder and not found there, so that a client naming one
  // again costs no look
  static constexpr std::size_t kMissesKept = 1024;
  std::set<std::string> missed_;
};

}  // namespace vantor::http
