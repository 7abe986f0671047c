// Running a route's work once its request has an attachment: the route's endpoint (or
// its query's rows), finished; a write with the key it carries — the client's, or one of
// the server's for a write sent without — so that a commit whose answer is lost is
// settled before its client is answered.
#pragma once

#include <optional>

#include "http/http_request.hpp"
#include "http/metrics.hpp"
#include "http/request_context.hpp"
#include "http/write_key_rules.hpp"

namespace vantor::http {

struct Route;
struct ServerContext;

struct RouteResult {
  HttpAnswer answer;
  Outcome outcome;
};

// key: set to the key the write ran with (none when it ran without), for the caller's
// look for an unknown outcome. A key the database would not take lets the write run as it
// did before keys. Failures go to the caller.
RouteResult run_with_key(RequestContext& ctx, const Route& route, const HttpRequest& request, ServerContext& server,
                         std::optional<WriteKey>& key);

}  // namespace vantor::http
