// The anchors' folder: kept across a restart, bounded per list and in bytes, and a file a
// crash or a disk left wrong never served.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "http/coding/anchor_store.hpp"
#include "http/message/sha256.hpp"

namespace vantor::http {
namespace {

namespace fs = std::filesystem;

class Anchors : public ::testing::Test {
 protected:
  Anchors() : folder_(fs::temp_directory_path() / ("vantor-anchors-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
  }
  ~Anchors() override { fs::remove_all(folder_); }
  const fs::path folder_;
};

TEST_F(Anchors, TheNewestOfAListIsCurrentAndAnyOfTheRouteIsFound) {
  AnchorStore store(folder_, 1 << 20);
  EXPECT_FALSE(store.current("product2", ""));
  const Anchor first = store.keep("product2", "", "version 1");
  const Anchor second = store.keep("product2", "", "version 2");
  const Anchor other = store.keep("product", "wh=001", "version 1 of another list");
  EXPECT_EQ(store.current("product2", "")->hash, second.hash);
  EXPECT_EQ(store.current("product", "wh=001")->hash, other.hash);
  EXPECT_EQ(first.hash, sha256_of("version 1"));
  EXPECT_TRUE(store.find("product2", first.hash));
  EXPECT_FALSE(store.find("product", first.hash));  // another route's anchor is none of its
  EXPECT_EQ(*store.bytes_of(first), "version 1");
  EXPECT_EQ(store.keep("product2", "", "version 2").made, second.made);  // the same bytes kept once
  EXPECT_EQ(store.count(), 3u);
}

TEST_F(Anchors, AListKeepsItsLastFewAndTheStoreItsBound) {
  AnchorStore store(folder_, 100, 2);
  const Anchor a = store.keep("product2", "", std::string(30, 'a'));
  const Anchor b = store.keep("product2", "", std::string(30, 'b'));
  const Anchor c = store.keep("product2", "", std::string(30, 'c'));
  EXPECT_FALSE(store.find("product2", a.hash));  // past two of the list
  EXPECT_TRUE(store.find("product2", b.hash));
  const Anchor d = store.keep("pricesgr", "", std::string(60, 'd'));  // 120 bytes: the oldest goes
  EXPECT_FALSE(store.find("product2", b.hash));
  EXPECT_TRUE(store.find("product2", c.hash));
  EXPECT_TRUE(store.find("pricesgr", d.hash));
  EXPECT_EQ(store.held_bytes(), 90u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(Anchors, ARestartKeepsTheAnchorsAndDropsWhatIsNotWhatItsNameSays) {
  Anchor kept, spoilt;
  {
    AnchorStore store(folder_, 1 << 20);
    kept = store.keep("product2", "", "the list as it was");
    spoilt = store.keep("producta", "", "another list");
  }
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().rfind(std::to_string(spoilt.made) + ".", 0) == 0) {
      std::ofstream(entry.path(), std::ios::trunc) << "another list, changed on the disk";
    }
  }
  std::ofstream(folder_ / ".writing-9.abc.def") << "half";  // a crash while one was written, long ago
  fs::last_write_time(folder_ / ".writing-9.abc.def", fs::file_time_type::clock::now() - std::chrono::hours(2));
  std::ofstream(folder_ / ".writing-10.abc.def") << "being written by another server";
  std::ofstream(folder_ / "vantor.fdb") << "a file that is none of the store's";
  AnchorStore again(folder_, 1 << 20);
  EXPECT_EQ(again.current("product2", "")->hash, kept.hash);
  EXPECT_EQ(*again.bytes_of(*again.current("product2", "")), "the list as it was");
  EXPECT_FALSE(again.current("producta", ""));
  EXPECT_EQ(again.count(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3);
  EXPECT_TRUE(fs::exists(folder_ / "vantor.fdb"));
  EXPECT_TRUE(fs::exists(folder_ / ".writing-10.abc.def"));
  EXPECT_GT(again.keep("product2", "", "newer").made, kept.made);  // the order goes on
}

// Two servers on one folder: each finds what the other wrote, never removes the other's
// files, and forgets one of its own that the other removed.
TEST_F(Anchors, ServersSharingTheFolderFindEachOthersAnchorsAndKeepTheirFiles) {
  AnchorStore first(folder_, 1 << 20);
  AnchorStore second(folder_, 1 << 20);
  const Anchor written = first.keep("product2", "", "the first server's list");
  EXPECT_FALSE(second.find("product2", written.hash));
  EXPECT_FALSE(second.find_or_adopt("producta", written.hash));  // another route's: not even read
  const auto adopted = second.find_or_adopt("product2", written.hash);
  ASSERT_TRUE(adopted);
  EXPECT_EQ(*second.bytes_of(*adopted), "the first server's list");
  for (int i = 0; i < 5; ++i) second.keep("product2", "", "the second server's list " + std::to_string(i));
  EXPECT_FALSE(second.find("product2", written.hash));  // past its 4, dropped from its view...
  EXPECT_TRUE(first.has_file(written));                 // ...but its file stays the first's
  const Anchor gone = second.current("product2", "").value();
  for (const auto& entry : fs::directory_iterator(folder_)) {
    if (entry.path().filename().string().find(sha256_hex("the second server's list 4")) != std::string::npos) {
      fs::remove(entry.path());
    }
  }
  EXPECT_FALSE(second.has_file(gone));
  second.forget(gone);
  EXPECT_NE(second.current("product2", "")->hash, gone.hash);
}

TEST_F(Anchors, ARouteKeepsTheAnchorsOfItsNewestListsOnly) {
  AnchorStore store(folder_, 1 << 20);
  for (std::size_t i = 0; i <= kListsPerRoute + 2; ++i) store.keep("product", "3:" + std::to_string(100 + i), "list");
  EXPECT_FALSE(store.current("product", "3:100"));
  EXPECT_FALSE(store.current("product", "3:102"));
  EXPECT_TRUE(store.current("product", "3:103"));
  EXPECT_EQ(store.count(), kListsPerRoute);
}

}  // namespace
}  // namespace vantor::http
