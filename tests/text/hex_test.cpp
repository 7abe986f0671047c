// Hex text both ways: every byte value survives, and text that is no hex is refused.
#include <gtest/gtest.h>

#include "text/hex.hpp"

namespace vantor::text {
namespace {

TEST(Hex, EveryByteSurvivesAndNoHexIsRefused) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  const std::string hex = hex_of(bytes);
  EXPECT_EQ(hex.substr(0, 8), "00010203");
  EXPECT_EQ(hex.substr(hex.size() - 4), "feff");
  EXPECT_EQ(bytes_of_hex(hex), bytes);
  EXPECT_EQ(bytes_of_hex("C3A9"), "\xC3\xA9");
  EXPECT_THROW(bytes_of_hex("abc"), std::invalid_argument);
  EXPECT_THROW(bytes_of_hex("zz"), std::invalid_argument);
}

}  // namespace
}  // namespace vantor::text
