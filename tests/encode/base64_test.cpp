// MIME Base64 with CR LF after every 76 characters.
#include <gtest/gtest.h>

#include "encode/base64.hpp"

namespace vantor::encode {
namespace {

TEST(Base64, PadsTheLastGroup) {
  EXPECT_EQ(StreamToBase64(""), "");
  EXPECT_EQ(StreamToBase64("f"), "Zg==");
  EXPECT_EQ(StreamToBase64("fo"), "Zm8=");
  EXPECT_EQ(StreamToBase64("foo"), "Zm9v");
  EXPECT_EQ(StreamToBase64(std::string("\xFB\xFF\x00", 3)), "+/8A");
}

TEST(Base64, BreaksLinesAfterSeventySixCharactersAndAtTheEndOfFullLines) {
  std::string line;
  for (int i = 0; i < 19; ++i) line += "YWFh";  // "aaa"
  const std::string bytes(57, 'a');
  EXPECT_EQ(StreamToBase64(bytes), line + "\r\n");
  EXPECT_EQ(StreamToBase64(bytes + bytes), line + "\r\n" + line + "\r\n");
  EXPECT_EQ(StreamToBase64(bytes + "a"), line + "\r\nYQ==");
  EXPECT_EQ(StreamToBase64(bytes.substr(1)).find('\r'), std::string::npos);
}

TEST(Base64, UrlSafeHasNoPaddingAndNoPlusOrSlash) {
  EXPECT_EQ(url_safe_base64(""), "");
  EXPECT_EQ(url_safe_base64("Man"), "TWFu");
  EXPECT_EQ(url_safe_base64("Ma"), "TWE");
  EXPECT_EQ(url_safe_base64("M"), "TQ");
  EXPECT_EQ(url_safe_base64(std::string("\xfb\xff\xbf", 3)), "-_-_");
}

// A header's byte sequence: padded, one line, the standard alphabet; anything else none.
TEST(Base64, ReadsPaddedTextAndRefusesAnythingElse) {
  EXPECT_EQ(bytes_of_base64(""), std::string());
  EXPECT_EQ(bytes_of_base64("TWFu"), "Man");
  EXPECT_EQ(bytes_of_base64("TWE="), "Ma");
  EXPECT_EQ(bytes_of_base64("TQ=="), "M");
  EXPECT_EQ(bytes_of_base64("+/+/"), std::string("\xfb\xff\xbf", 3));
  const std::string bytes(
      "\x00\x01\xfe\xff"
      "binary\r\n",
      12);
  std::string text = StreamToBase64(bytes);
  text.erase(text.find_last_not_of("\r\n") + 1);
  EXPECT_EQ(bytes_of_base64(text), bytes);
  for (const char* bad : {"TWF", "TW=u", "T===", "TQ=a", "TWFu\r\n", "TW-_", "TQ==TWFu", " TWFu"}) {
    EXPECT_FALSE(bytes_of_base64(bad)) << bad;
  }
}

}  // namespace
}  // namespace vantor::encode
