// JSON strings as RFC 8259 writes them: the one escape of control characters that both
// the console's documents and the answers with json_escape_controls use.
#include <gtest/gtest.h>

#include <string>

#include "text/json_string.hpp"

namespace vantor::text {
namespace {

TEST(JsonString, QuotesBackslashesAndControlsAreEscapedAndNothingElse) {
  const struct {
    const char* id;
    std::string text;
    const char* quoted;
  } cases[] = {
      {"plain", "abc", R"("abc")"},
      {"empty", "", R"("")"},
      {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
      {"named controls", "\n\r\t", R"("\n\r\t")"},
      {"other controls in lower-case hex", std::string("\x01\x1f\x0b", 3), R"("\u0001\u001f\u000b")"},
      {"a NUL", std::string("a\0b", 3), R"("a\u0000b")"},
      {"DEL and UTF-8 as they are", "\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},
      {"a slash as it is", "a/b", R"("a/b")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(json_quoted(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace vantor::text
