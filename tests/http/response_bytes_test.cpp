// The status line of every status an answer may carry comes from the one table; a status
// the table does not hold does not compile (AnswerStatus is made only from such a literal).
#include <gtest/gtest.h>

#include <string>

#include "http/message/response_bytes.hpp"

namespace vantor::http {
namespace {

std::string status_line(encode::AnswerStatus status) {
  const std::string head = response_head(HttpAnswer("text/plain", "x", status), true);
  return head.substr(0, head.find("\r\n"));
}

TEST(StatusLines, EachStatusHasItsOwnLine) {
  const struct {
    encode::AnswerStatus status;
    const char* line;
  } cases[] = {
      {200, "HTTP/1.1 200 OK"},
      {202, "HTTP/1.1 202 Accepted"},
      {304, "HTTP/1.1 304 Not Modified"},
      {400, "HTTP/1.1 400 Bad Request"},
      {401, "HTTP/1.1 401 Unauthorized"},
      {403, "HTTP/1.1 403 Forbidden"},
      {404, "HTTP/1.1 404 Not Found"},
      {405, "HTTP/1.1 405 Method Not Allowed"},
      {409, "HTTP/1.1 409 Conflict"},
      {412, "HTTP/1.1 412 Precondition Failed"},
      {422, "HTTP/1.1 422 Unprocessable Content"},
      {429, "HTTP/1.1 429 Too Many Requests"},
      {503, "HTTP/1.1 503 Service Unavailable"},
  };
  ASSERT_EQ(std::size(cases), std::size(encode::kStatusLines));  // every status of the table
  for (const auto& c : cases) EXPECT_EQ(status_line(c.status), c.line);
}

}  // namespace
}  // namespace vantor::http
