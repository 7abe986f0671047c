// The clients' port's representations: with compression on, a read route's data gets its
// validator (or 304), and its coding when the client takes one and the answer is worth
// it; what was done is counted and named in the request's log block.
#pragma once

#include "http/answer_coding.hpp"
#include "http/metrics.hpp"
#include "http/request_context.hpp"
#include "http/request_log.hpp"

namespace vantor::http {

struct Route;

// on_loop: the answer was built on an event loop, where only small answers are coded.
void code_for_client(const HttpRequest& request, const Route& route, Outcome outcome, HttpAnswer& answer,
                     const RequestOptions& options, const CodingPlace& place, Metrics& metrics, RequestLog& log,
                     bool on_loop);

}  // namespace vantor::http
