// An answer's representations, once it is finished: its validator (ETag) and the answer
// "304 Not Modified" when the client holds it already ("412 Precondition Failed" for a
// method other than GET and HEAD), and its content coding when the client takes one and
// the answer is worth it. Off unless the operator turns compression on: until then every
// answer goes out byte for byte as it always has.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include "http/coding/coding_ask.hpp"
#include "http/message/http_request.hpp"

namespace vantor::http {

// A route that may run on an event loop (a lookup) has its answers coded only up to this
// size, wherever it runs: a big one would hold the loop's other connections, and one URL
// gets one representation (and tag) whichever thread built its answer. A lookup's few
// rows stay well below it; a gzip of 64 KiB takes well under a millisecond.
inline constexpr std::size_t kLoopCodingBound = 64 * 1024;

// The answer in the representation the ask gives. On a throw (no memory for the coding, a
// coder's error) the answer is as it came: the headers added taken off again, its body,
// status and content type untouched, and the coding's room given back to the budget.
CodingOutcome code_answer(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place);

}  // namespace vantor::http
