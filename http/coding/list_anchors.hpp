// The item lists' anchors as the clients see them: which anchor a list's answers name,
// whether the dictionary a client names is one an answer may be coded against, when a
// list gets a new anchor, and what the dictionary-coded answers saved.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "http/coding/anchor_store.hpp"
#include "http/connection/byte_budget.hpp"

namespace vantor::http {

// Chromium keeps no dictionary larger than this: a bigger list gets no anchor.
inline constexpr std::size_t kLargestAnchor = 100u * 1024 * 1024;
// A list gets a new anchor once its dcz answer against the newest one is past this share
// of the plain zstd answer: at 1 % of the items changed the dcz answer is about 1/110 of
// the zstd one (10,508 bytes against 1,158,595 on the benchmark); past 1/20 a client that
// fetches the new anchor (itself dcz-coded against the old one) gains it back within a
// few re-syncs.
inline constexpr std::size_t kNewAnchorShare = 20;
// A list whose parameters are longer gets no anchor: its name must fit in a file's.
inline constexpr std::size_t kLongestAnchoredList = 64;
// Where anchors are served: "/dictionary/<route>/<64 hex digits>".
inline constexpr std::string_view kAnchorPrefix = "/dictionary/";

// A list is a route with its parameters (none for a route that reads none, whatever the
// query holds).
class ListAnchors {
 public:
  ListAnchors(std::filesystem::path folder, std::size_t bound);

  // The path the anchor is served at.
  static std::string path_of(const Anchor& anchor);
  // The header naming the anchor to fetch: "</dictionary/product2/…>; rel=\"compression-dictionary\"".
  static std::string link_of(const Anchor& anchor);

  // The newest anchor of the list (one whose file has gone or was cut short is dropped,
  // and why, when given, says so).
  std::optional<Anchor> current(std::string_view route, std::string_view list, std::string* why = nullptr);
  // The anchor named by hash (32 bytes) when it is one of route's, made here or by another
  // server that shares the folder.
  // One whose file has gone or was cut short is dropped, and why says so.
  std::optional<Anchor> named(std::string_view route, std::string_view hash, std::string* why = nullptr);
  struct Made {
    std::optional<Anchor> newest;  // the list's newest anchor after the call
    bool made = false;             // by this call
  };
  // bytes as the list's newest anchor, when the list's newest is still replacing (none: the
  // list has none yet) and no other request is making one for it meanwhile (they would be
  // the same bytes); otherwise the list's anchors stay as they are. Throws when the anchor
  // cannot be kept.
  Made make(std::string_view route, std::string_view list, std::string_view bytes,
            const std::optional<std::string>& replacing);
  // An anchor's bytes, checked against its name; nullptr when it has gone or changed
  // meanwhile, and it is then dropped (why says so, once).
  std::shared_ptr<const std::string> bytes_of(const Anchor& anchor, std::string* why = nullptr);
  // Whether a dcz answer of dcz_bytes against the list's newest anchor says that the list
  // is due for a new one (the anchor's own zstd size is measured once).
  // The measure's coding counts in answers (none: counted nowhere).
  bool due_for_new(const Anchor& newest, const std::string& anchor_bytes, std::size_t dcz_bytes, ByteBudget* answers);

  // A dcz answer sent: its identity size and its size.
  void count_dcz(std::size_t identity_bytes, std::size_t sent_bytes);

  std::size_t anchors() const { return store_.count(); }
  std::size_t held_bytes() const { return store_.held_bytes(); }
  std::uint64_t dcz_answers() const { return dcz_answers_; }
  std::uint64_t dcz_bytes() const { return dcz_bytes_; }
  std::uint64_t dcz_identity_bytes() const { return dcz_identity_bytes_; }
  std::uint64_t anchors_made() const { return anchors_made_; }

 private:
  bool kept_whole(const Anchor& anchor, std::string* why);

  AnchorStore store_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> zstd_bytes_;  // of each anchor seen, by its hash
  std::set<std::string> making_;                   // the lists whose anchor is being written
  std::atomic<std::uint64_t> dcz_answers_{0};
  std::atomic<std::uint64_t> dcz_bytes_{0};
  std::atomic<std::uint64_t> dcz_identity_bytes_{0};
  std::atomic<std::uint64_t> anchors_made_{0};
};

}  // namespace vantor::http
