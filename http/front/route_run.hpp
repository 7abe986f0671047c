// Running a route's work once its request has an attachment: the route's endpoint (or
// its query's rows), finished; a write with the key it carries — the client's, or one of
// the server's for a write sent without — so that a commit whose answer is lost is
// settled before its client is answered.
#pragma once

#include <optional>

#include "http/front/exchange.hpp"
#include "http/routes/request_context.hpp"

namespace vantor::http {

struct ServerContext;

// The route's work in ctx, the exchange's key set to the key its write ran with (none
// when it ran without), for the caller's look for an unknown outcome. A key the database
// would not take lets the write run as it did before keys. Failures go to the caller.
RouteResult run_with_key(Exchange& exchange, RequestContext& ctx, ServerContext& server);

}  // namespace vantor::http
