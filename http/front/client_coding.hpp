// The clients' port's representations: with compression on, a read route's data gets its
// validator (or 304), and its coding when the client takes one and the answer is worth
// it; every answer of a route that may be coded says that it varies by Accept-Encoding.
// What was done is counted and named in the request's log block. A coding that fails
// costs the client nothing but the coding: the answer goes out as it would to a client
// that takes none.
#pragma once

#include "http/coding/answer_coding.hpp"
#include "http/front/exchange.hpp"
#include "http/record/metrics.hpp"

namespace vantor::http {

// The coding stage: counts the codings the client asked for, and with compression on codes
// the exchange's answer for the client. Its outcome stays as it came, or becomes Failure
// when even the uncoded answer could not be made (it is then the error answer).
// Whatever it was built on (an event loop or a worker), the same request gets the same
// representation: a route that may run on a loop has only answers up to kLoopCodingBound
// coded. A coding's failure is not thrown on: the operator reads why in the log block.
void code_for_client(Exchange& exchange, const CodingPlace& place, Metrics& metrics);

}  // namespace vantor::http
