// The status line of every status an answer may carry comes from the one table; a status
// the table does not hold does not compile (AnswerStatus is made only from such a literal).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "http/message/response_bytes.hpp"

namespace vantor::http {
namespace {

template <std::size_t... Index>
void expect_each_line(std::index_sequence<Index...>) {
  const auto expect_line = [](encode::AnswerStatus status, const encode::StatusLine& line) {
    SCOPED_TRACE(line.code);
    HttpAnswer answer("text/plain", "x", status);
    const std::string head = response_head(answer, true);
    EXPECT_EQ(head.substr(0, head.find("\r\n")),
              "HTTP/1.1 " + std::to_string(line.code) + " " + std::string(line.reason));
  };
  (expect_line(encode::AnswerStatus(encode::kStatusLines[Index].code), encode::kStatusLines[Index]), ...);
}

TEST(StatusLines, EveryStatusOfTheTableHasItsOwnLine) {
  expect_each_line(std::make_index_sequence<std::size(encode::kStatusLines)>());
  EXPECT_EQ(response_head(HttpAnswer("text/plain", "x", 422), true).substr(0, 35),
            "HTTP/1.1 422 Unprocessable Content\r");
}

}  // namespace
}  // namespace vantor::http
