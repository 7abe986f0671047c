// The clients' port's representations: with compression on, a read route's data gets its
// validator (or 304), and its coding when the client takes one and the answer is worth
// it; every answer of a route that may be coded says that it varies by Accept-Encoding.
// What was done is counted and named in the request's log block. A coding that fails
// costs the client nothing but the coding: the answer goes out as it would to a client
// that takes none.
#pragma once

#include "http/answer_coding.hpp"
#include "http/metrics.hpp"
#include "http/request_context.hpp"
#include "http/request_log.hpp"

namespace vantor::http {

struct Route;

// Codes answer for the client, and gives the outcome it then has: outcome as given, or
// Failure when even its uncoded answer could not be made (it is then the error answer).
// Whatever it was built on (an event loop or a worker), the same request gets the same
// representation: a route that may run on a loop has only answers up to kLoopCodingBound
// coded. A coding's failure is not thrown on: the operator reads why in the log block.
[[nodiscard]] Outcome code_for_client(const HttpRequest& request, const Route& route, Outcome outcome,
                                      HttpAnswer& answer, const RequestOptions& options, const CodingPlace& place,
                                      Metrics& metrics, RequestLog& log);

}  // namespace vantor::http
