// The item lists' answers against their anchors, on answers held in memory: the first
// anchor and the header that names it, dcz for a client that names an anchor of the same
// route, the ordinary coding for anything else, the window's limit, and a new anchor once
// the list has moved too far from its newest one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "encode/base64.hpp"
#include "http/coding/answer_coding.hpp"
#include "http/coding/dictionary_answers.hpp"
#include "http/coding/list_key.hpp"
#include "http/message/param_list.hpp"
#include "http/message/sha256.hpp"
#include "http/routes/route_table.hpp"
#include "tests/support/decoding.hpp"

namespace vantor::http {
namespace {

namespace fs = std::filesystem;

std::string items(int rows, int changed = 0, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string out = "Count: " + std::to_string(rows) + "\r\n[";
  for (int i = 0; i < rows; ++i) {
    const unsigned qty = i < changed ? 1000 + random() % 1000 : 5;
    out += "{\"item\":\"I" + std::to_string(100000 + i) + "\",\"descr\":\"Item " + std::to_string(i) +
           "\",\"qty\":" + std::to_string(qty) + ".00},";
  }
  return out + "]";
}

// Text of no pattern: a list that has changed through and through.
std::string noise(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < bytes) out += "0123456789abcdef"[random() % 16];
  return out;
}

std::string header(const HttpAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

std::string available(std::string_view bytes) {
  std::string text = encode::StreamToBase64(sha256_of(bytes));
  text.erase(text.find_last_not_of("\r\n") + 1);
  return ":" + text + ":";
}

class ListAnswers : public ::testing::Test {
 protected:
  ListAnswers() : folder_(fs::temp_directory_path() / ("vantor-lists-" + std::to_string(::getpid()))) {
    fs::remove_all(folder_);
    anchors_.emplace(folder_, 64u << 20);
  }
  ~ListAnswers() override { fs::remove_all(folder_); }

  // The answer of "/product2" (or route) with body, as the client would get it.
  HttpAnswer answered(const std::string& body, std::string_view accept = "gzip, zstd, dcz",
                      std::string_view dictionary = {}, std::string_view method = "GET",
                      std::string_view route = "product2", std::string_view if_none_match = {}) {
    list_ = ListAsk{route, "", dictionary, 1000};
    CodingAsk ask;
    ask.route = route;
    ask.method = method;
    ask.validated = true;
    ask.may_be_coded = true;
    ask.min_bytes = 100;
    ask.accept_encoding = accept;
    ask.if_none_match = if_none_match;
    ask.list = &list_;
    HttpAnswer answer("text/json; charset=utf-8", body);
    last_ = code_answer(answer, ask, CodingPlace{&cache_, nullptr, &*anchors_});
    return answer;
  }
  std::string current_link() { return ListAnchors::link_of(*anchors_->current("product2", "")); }

  const fs::path folder_;
  std::optional<ListAnchors> anchors_;
  CodedCache cache_{64u << 20};
  ListAsk list_;
  CodingOutcome last_;
};

TEST_F(ListAnswers, TheFirstGetOfAListMakesItsAnchorWhichEveryAnswerThenNames) {
  const std::string list = items(2000);
  EXPECT_EQ(header(answered(list, "zstd", {}, "HEAD"), "Link"), "(none)");  // HEAD makes none
  EXPECT_EQ(header(answered(items(3)), "Link"), "(none)");                  // nor a small answer
  EXPECT_EQ(anchors_->anchors(), 0u);
  const HttpAnswer first = answered(list, "zstd");
  ASSERT_EQ(anchors_->anchors(), 1u);
  EXPECT_EQ(header(first, "Link"), current_link());
  EXPECT_EQ(header(first, "Vary"), "Accept-Encoding, Available-Dictionary");
  EXPECT_EQ(current_link(), "</dictionary/product2/" + sha256_hex(list) + ">; rel=\"compression-dictionary\"");
  EXPECT_EQ(*anchors_->bytes_of(*anchors_->current("product2", "")), list);
  // identity, a 304 and a HEAD name it too
  EXPECT_EQ(header(answered(list, ""), "Link"), current_link());
  const HttpAnswer not_modified = answered(list, "zstd", {}, "GET", "product2", header(first, "ETag"));
  EXPECT_EQ(not_modified.status, 304);
  EXPECT_EQ(header(not_modified, "Link"), current_link());
  EXPECT_EQ(header(answered(list, "zstd", {}, "HEAD"), "Link"), current_link());
  EXPECT_EQ(anchors_->anchors(), 1u);
}

TEST_F(ListAnswers, AClientHoldingAnAnchorOfTheRouteGetsDczThatDecodesToTheAnswer) {
  const std::string before = items(3000);
  answered(before);
  const std::string after = items(3000, 30);
  const HttpAnswer sent = answered(after, "gzip, deflate, br, zstd, dcz", available(before));
  ASSERT_EQ(header(sent, "Content-Encoding"), "dcz");
  EXPECT_EQ(test::undcz(sent.body, before), after);
  EXPECT_LT(sent.body.size(), after.size() / 50);
  const std::string tag = header(sent, "ETag");
  EXPECT_NE(tag.find("-dcz-" + sha256_hex(before).substr(0, 16)), std::string::npos) << tag;
  EXPECT_EQ(answered(after, "zstd, dcz", available(before), "GET", "product2", tag).status, 304);
  // the same version for another client with the same anchor: coded once
  EXPECT_EQ(answered(after, "zstd, dcz", available(before)).body, sent.body);
  EXPECT_TRUE(last_.from_cache);
  EXPECT_EQ(anchors_->dcz_answers(), 2u);
}

TEST_F(ListAnswers, AnythingButAnAnchorOfTheRouteNamedWithDczGetsTheOrdinaryCoding) {
  const std::string before = items(3000);
  answered(before);
  answered(items(2500), "zstd", {}, "GET", "producta");  // an anchor of another route
  const std::string after = items(3000, 30);
  const HttpAnswer plain = answered(after, "zstd");
  const std::string sha = available(before);
  const struct {
    const char* why;
    std::string accept;
    std::string dictionary;
  } cases[] = {
      {"an unknown hash", "zstd, dcz", available("another version")},
      {"another route's anchor", "zstd, dcz", available(items(2500))},
      {"no colons", "zstd, dcz", sha.substr(1, sha.size() - 2)},
      {"not Base64", "zstd, dcz", ":not base64!:"},
      {"a hash cut short", "zstd, dcz", ":" + sha.substr(5)},
      {"two dictionaries", "zstd, dcz", sha + ", " + sha},
      {"no dcz", "gzip, zstd", sha},
      {"dcz refused", "zstd, dcz;q=0", sha},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const HttpAnswer sent = answered(after, c.accept, c.dictionary);
    EXPECT_EQ(header(sent, "Content-Encoding"), "zstd");
    EXPECT_EQ(header(sent, "ETag"), header(plain, "ETag"));
    EXPECT_EQ(sent.body, plain.body);
  }
}

TEST_F(ListAnswers, AnAnswerPastTheWindowOfItsDictionaryIsNotDczCoded) {
  const std::string before = items(3000);  // about 130 KB: the window is 8 MB
  answered(before);
  std::string big = items(3000, 10);
  while (big.size() <= 8'000'000) big += noise(1'000'000, static_cast<unsigned>(big.size()));
  EXPECT_EQ(header(answered(big, "zstd, dcz", available(before)), "Content-Encoding"), "zstd");
}

TEST_F(ListAnswers, AListThatMovedTooFarFromItsNewestAnchorGetsANewOne) {
  const std::string first = noise(200'000, 1);
  answered(first);
  const std::string close = first.substr(0, 100'000) + "changed" + first.substr(100'007);
  HttpAnswer sent = answered(close, "zstd, dcz", available(first));
  ASSERT_EQ(header(sent, "Content-Encoding"), "dcz");
  EXPECT_EQ(anchors_->anchors(), 1u);  // a few bytes of change: the anchor stays
  const std::string far = noise(200'000, 2);
  sent = answered(far, "zstd, dcz", available(first));
  ASSERT_EQ(header(sent, "Content-Encoding"), "dcz");
  EXPECT_EQ(test::undcz(sent.body, first), far);
  EXPECT_EQ(anchors_->anchors(), 2u);
  EXPECT_EQ(*anchors_->bytes_of(*anchors_->current("product2", "")), far);
  EXPECT_EQ(header(sent, "Link"), current_link());  // the answer names the new one
  EXPECT_EQ(last_.anchor_line.rfind("new anchor ", 0), 0u) << last_.anchor_line;
  // the old anchor still serves a client that holds it
  EXPECT_EQ(header(answered(close, "zstd, dcz", available(first)), "Content-Encoding"), "dcz");
}

TEST_F(ListAnswers, AnAnchorReplacesOnlyTheAnchorItWasMeasuredAgainst) {
  const auto first = anchors_->make("product2", "", "version 1", std::nullopt);
  ASSERT_TRUE(first.made);
  EXPECT_FALSE(anchors_->make("product2", "", "version 1b", std::nullopt).made);  // it has one already
  const auto second = anchors_->make("product2", "", "version 2", first.newest->hash);
  ASSERT_TRUE(second.made);
  // a request that measured against the first anchor comes late: the second stays newest
  const auto late = anchors_->make("product2", "", "version 2b", first.newest->hash);
  EXPECT_FALSE(late.made);
  EXPECT_EQ(late.newest->hash, second.newest->hash);
  EXPECT_FALSE(anchors_->make("product", std::string(65, 'w'), "a list of long parameters", std::nullopt).made);
}

// Requests read the same rows exactly when they share a list: the parameters their route
// reads, each kept whole.
TEST(ListKey, IsTheParametersTheRouteReads) {
  const auto key = [](std::string target) {
    HttpRequest request;
    request.method = "GET";
    request.target = std::move(target);
    return list_key(request, find_route(path_of(request.target)));
  };
  EXPECT_EQ(key("/product2?anything=1"), "");
  EXPECT_EQ(key("/product?wh=001"), "3:001");
  EXPECT_EQ(key("/product?wh=001&_=123"), key("/product?wh=001&_=456"));  // read by place: the first only
  EXPECT_EQ(key("/product?xy=001"), key("/product?wh=001"));              // the name is not read
  EXPECT_NE(key("/product?wh=001"), key("/product?wh=002"));
  EXPECT_NE(key("/product?wh=001%26zz"), key("/product?wh=001&zz"));
  EXPECT_EQ(key("/product"), key("/product?wh=00"));  // its default
}

// The header read as a structured field's byte sequence: its padding optional, blanks
// around it and parameters after it passed over; nothing else names a dictionary.
TEST(AvailableDictionary, ReadsTheHashOfAByteSequenceAndNothingElse) {
  const std::string hash = sha256_of("x");
  const std::string padded = available("x");  // ":…=:", 44 characters between the colons
  ASSERT_EQ(padded.size(), 46u);
  const std::string unpadded = ":" + padded.substr(1, 43) + ":";
  const struct {
    const char* id;
    std::string header;
    bool names_it;
  } cases[] = {
      {"padded", padded, true},
      {"without its padding", unpadded, true},
      {"blanks around it", " \t" + padded + " ", true},
      {"a parameter after it", padded + ";a=1", true},
      {"parameters after the unpadded form", unpadded + ";a;b=?0", true},
      {"empty", "", false},
      {"one colon", ":", false},
      {"nothing between the colons", "::", false},
      {"no closing colon", padded.substr(0, 45), false},
      {"no colons", padded.substr(1, 44), false},
      {"text after it that is no parameter", padded + "x", false},
      {"two values", padded + ", " + padded, false},
      {"a blank inside", ":" + padded.substr(1, 20) + " " + padded.substr(21), false},
      {"one character short", ":" + padded.substr(1, 42) + ":", false},
      {"padding in the middle", ":" + padded.substr(1, 20) + "=" + padded.substr(22), false},
      {"another length", ":" + encode::StreamToBase64("short") + ":", false},
      {"quoted", "\"" + padded + "\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto named = available_dictionary(c.header);
    EXPECT_EQ(named.has_value(), c.names_it) << c.header;
    if (named) {
      EXPECT_EQ(*named, hash);
    }
  }
  // the URL-safe alphabet is no byte sequence's: a hash whose Base64 uses "+" or "/"
  const std::string with_signs = [] {
    for (int i = 0;; ++i) {
      const std::string text = available(std::to_string(i));
      if (text.find_first_of("+/") != std::string::npos) return std::to_string(i);
    }
  }();
  std::string sent = available(with_signs);
  std::replace(sent.begin(), sent.end(), '+', '-');
  std::replace(sent.begin(), sent.end(), '/', '_');
  EXPECT_FALSE(available_dictionary(sent)) << sent;
}

}  // namespace
}  // namespace vantor::http
