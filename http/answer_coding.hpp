// An answer's representations, once it is finished: its validator (ETag) and the answer
// "304 Not Modified" when the client holds it already, and its content coding when the
// client takes one and the answer is worth it. Off unless the operator turns compression
// on: until then every answer goes out byte for byte as it always has.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "encode/content_coding.hpp"
#include "http/byte_budget.hpp"
#include "http/coded_cache.hpp"
#include "http/http_request.hpp"

namespace vantor::http {

// Where coding keeps its bytes: the coded answers of recent versions, and the answer
// budget the bytes of a coding under way count in.
struct CodingPlace {
  CodedCache* cache = nullptr;
  ByteBudget* answers = nullptr;
};

struct CodingAsk {
  std::string_view route;     // what the coded bytes are kept under
  bool validated = false;     // a read route's data: it gets its tag and may be 304
  bool may_be_coded = false;  // its route's answers are coded when worth it
  std::size_t min_bytes = 0;  // smaller answers go out as they are
  // On an event loop only small answers are coded (the loop's other connections wait).
  std::size_t max_bytes = std::numeric_limits<std::size_t>::max();
  std::string_view accept_encoding;
  std::string_view if_none_match;
};

// What was sent, for the log: "25.6 MB as 3.3 MB gzip", "not modified"; empty when the
// answer went out as it was.
struct CodingOutcome {
  encode::Coding coding = encode::Coding::Identity;
  bool not_modified = false;
  bool from_cache = false;
  std::string line;
};

// Answers coded on a loop are at most this big (a lookup's few rows; a gzip of 64 KiB takes
// well under a millisecond).
inline constexpr std::size_t kLoopCodingBound = 64 * 1024;

CodingOutcome code_answer(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place);

// "25.6 MB", "812 KB", "96 bytes".
std::string size_text(std::size_t bytes);

}  // namespace vantor::http
