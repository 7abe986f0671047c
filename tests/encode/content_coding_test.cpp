// The codings a client gets by its Accept-Encoding, the coded bytes decoded by the
// libraries' own decoders, and the validators' rules.
#include <gtest/gtest.h>
#define ZSTD_STATIC_LINKING_ONLY  // the frame header's window size
#include <zstd.h>

#include <string>
#include <vector>

#include "encode/content_coding.hpp"
#include "encode/entity_tag.hpp"
#include "tests/support/decoding.hpp"

namespace vantor::encode {
namespace {

TEST(ContentCoding, TheCodingAClientGetsByItsAcceptEncoding) {
  const struct {
    const char* header;
    Coding coding;
  } cases[] = {
      {"", Coding::Identity},
      {"identity", Coding::Identity},
      {"gzip", Coding::Gzip},
      {"GZIP", Coding::Gzip},
      {"x-gzip", Coding::Gzip},
      {"gzip, deflate", Coding::Gzip},            // OkHttp, curl --compressed on old builds
      {"gzip, deflate, br, zstd", Coding::Zstd},  // a browser: the smaller at equal q
      {"zstd;q=0.5, gzip", Coding::Gzip},         // the higher q wins
      {"gzip;q=0.9, zstd;q=0.1", Coding::Gzip},
      {"gzip;q=0", Coding::Identity},  // refused
      {"*;q=0, identity", Coding::Identity},
      {"*", Coding::Zstd},
      {"*;q=0.5, gzip;q=0", Coding::Zstd},
      {"br", Coding::Identity},                        // nothing we code
      {"gzip;q=0.5, identity;q=1", Coding::Identity},  // identity preferred
      {"gzip;q=1, identity;q=1", Coding::Gzip},        // a coding at equal q
      {"gzip ; q=0.300", Coding::Gzip},
      {"gzip;q=2", Coding::Identity},  // no such q: as 0
      {"gzip;q=abc", Coding::Identity},
      {" , ,gzip,", Coding::Gzip},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_coding(c.header), c.coding) << c.header;
}

// Malformed headers as clients and proxies send them. The choice is pinned here because a
// list parser that stops at the first malformed element (Beast's ext_list does) would
// lose what follows it: "gzip;q=0 x, zstd" would be answered uncoded instead of zstd.
TEST(ContentCoding, MalformedHeadersKeepTheirChoice) {
  const struct {
    const char* header;
    Coding coding;
  } cases[] = {
      {"gzip;q=0 x, zstd", Coding::Zstd},  // the malformed element alone is lost
      {"gzip;;q=0.5", Coding::Gzip},
      {"gzip;q=0.5;q=0, zstd;q=0.4", Coding::Zstd},  // the last q counts
      {"zstd;level=3, gzip", Coding::Zstd},          // other parameters are passed over
      {"\"gzip\"", Coding::Identity},
      {"gzip zstd", Coding::Identity},
      {";q=1, gzip", Coding::Gzip},
      {"gzip,\tzstd", Coding::Zstd},
      {"gzip;q=", Coding::Identity},  // a q that is none counts as 0
      {"gzip;q=.5, zstd;q=0.4", Coding::Zstd},
      {"gzip;q=1.0000, zstd;q=0.9", Coding::Zstd},  // more than three decimals
      {"gzip;q=0.5=1, zstd;q=0.1", Coding::Zstd},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_coding(c.header), c.coding) << c.header;
}

// dcz only for a client that holds a dictionary the answer can be coded against, and names
// dcz itself: "*" does not stand for it.
TEST(ContentCoding, DczIsChosenOnlyWhereTheClientHoldsADictionaryAndNamesIt) {
  const struct {
    const char* header;
    bool held;
    Coding coding;
  } cases[] = {
      {"gzip, deflate, br, zstd, dcz", true, Coding::Dcz},  // Chromium
      {"gzip, deflate, br, zstd, dcz", false, Coding::Zstd},
      {"zstd, dcz;q=0", true, Coding::Zstd},
      {"dcz;q=0.5, zstd", true, Coding::Zstd},
      {"dcz, zstd;q=0.5", true, Coding::Dcz},
      {"DCZ", true, Coding::Dcz},
      {"dcz;q=0.5, identity", true, Coding::Identity},
      {"*", true, Coding::Zstd},
      {"dcz", false, Coding::Identity},
      {"", true, Coding::Identity},
  };
  for (const auto& c : cases) EXPECT_EQ(chosen_coding(c.header, c.held), c.coding) << c.header << " " << c.held;
}

// What the clients ask for is counted apart from what they get: every coding named with a
// q above 0, read as the choice reads the header.
TEST(ContentCoding, TheCodingsAnAcceptEncodingNames) {
  using Names = std::vector<std::string>;
  const struct {
    const char* header;
    Names named;
  } cases[] = {
      {"", {}},
      {" , ,", {}},
      {"gzip, deflate, br, zstd", {"gzip", "deflate", "br", "zstd"}},
      {"GZIP, Br", {"gzip", "br"}},
      {"x-gzip", {"gzip"}},
      {"gzip;q=0, zstd;q=0.5", {"zstd"}},  // refused: not asked for
      {" gzip ; q=0.001 ,  *  ", {"gzip", "*"}},
      {"identity;q=0, *;q=0.1", {"*"}},
      {"gzip, gzip, x-gzip", {"gzip"}},    // once
      {"gzip, zstd, gzip;q=0", {"zstd"}},  // the last q counts, as for the choice
      {"gzip;q=abc, dcz", {"dcz"}},        // a q that is none counts as 0
      {"compress, exi", {"compress", "exi"}},
  };
  for (const auto& c : cases) EXPECT_EQ(named_codings(c.header), c.named) << c.header;
}

TEST(ContentCoding, CodedBytesDecodeToTheAnswerExactly) {
  std::string answer = "[";
  for (int i = 0; i < 5000; ++i) answer += "{\"item\":\"A" + std::to_string(i) + "\",\"price\":12.50},\r\n\x01";
  answer += "]";
  for (const std::string& bytes : {answer, std::string(), std::string("x"), std::string(300000, '\0')}) {
    for (const Coding coding : {Coding::Gzip, Coding::Zstd}) {
      const std::string sent = coded(coding, bytes);
      EXPECT_LE(sent.size(), coding_room(coding, bytes.size()));
      EXPECT_EQ(test::decoded(coding_name(coding), sent), bytes) << coding_name(coding) << " of " << bytes.size();
    }
  }
  EXPECT_LT(coded(Coding::Gzip, answer).size() * 5, answer.size());
  EXPECT_EQ(coded(Coding::Identity, answer), answer);
}

TEST(ContentCoding, ZstdFramesKeepWithinTheWindowHttpClientsAccept) {
  std::string big(20 * 1024 * 1024, 'a');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + i % 23);
  const std::string sent = coded(Coding::Zstd, big);
  ZSTD_frameHeader header{};
  ASSERT_EQ(ZSTD_getFrameHeader(&header, sent.data(), sent.size()), 0u);
  EXPECT_LE(header.windowSize, 8u * 1024 * 1024);
  EXPECT_EQ(test::unzstd(sent), big);
}

TEST(EntityTag, OneTagPerRepresentationAndTheWeakComparison) {
  const AnswerHash hash = answer_hash("[{\"a\":1.00}]");
  EXPECT_EQ(hash, answer_hash("[{\"a\":1.00}]"));
  EXPECT_NE(hash, answer_hash("[{\"a\":2.00}]"));
  const std::string identity = entity_tag(hash, Coding::Identity);
  const std::string gzip = entity_tag(hash, Coding::Gzip);
  EXPECT_EQ(identity.size(), 34u);
  EXPECT_EQ(gzip, identity.substr(0, 33) + "-gzip\"");
  const struct {
    std::string header;
    bool matches;
  } cases[] = {
      {identity, true},
      {"W/" + identity, true},
      {"\"other\", " + identity, true},
      {"\"other\" ,W/" + identity + " ", true},
      {"*", true},
      {gzip, false},  // another representation
      {"\"other\"", false},
      {"", false},
      {identity.substr(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(none_match_matches(c.header, identity), c.matches) << c.header;
}

}  // namespace
}  // namespace vantor::encode
