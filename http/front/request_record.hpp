// What is kept of a request once it is answered: its counts in the metrics and the
// devices, its access line and its published log block.
#pragma once

#include "http/front/exchange.hpp"
#include "http/front/server_context.hpp"

namespace vantor::http {

// The request's time runs from its arrival.
void published(Exchange& exchange, ServerContext& server);

}  // namespace vantor::http
