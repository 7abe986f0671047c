// Running a routed request: the upgrade's gate and an attachment borrowed within the
// request's bounds, the log block's head, the route's work (http/route_run.hpp), and the
// one place where a failure becomes an answer: a database that cannot be reached gives
// the empty answer, any other failure "Some Error !!"; the operator reads why.
#pragma once

#include <string_view>

#include "db/session.hpp"
#include "http/request_front.hpp"
#include "http/route_run.hpp"

namespace vantor::http {

// On a worker: waits for the gate (up to the lock timeout after arrival) and for an
// attachment of the route's pool, then runs the route.
RouteResult borrow_and_run(const HttpRequest& request, std::string_view path, const Route& route, ServerContext& server,
                           const RequestOptions& options, RequestLog& log);
// The route on an attachment the caller holds (a lookup run on its loop).
RouteResult run_route(const HttpRequest& request, std::string_view path, const Route& route, db::DbSession& session,
                      ServerContext& server, const RequestOptions& options, RequestLog& log);
// The caller's own statements while the operator has closed them: the fallback answer,
// without the database.
RouteResult closed_route(const HttpRequest& request, std::string_view path, const Route& route,
                         const RequestOptions& options, RequestLog& log);

}  // namespace vantor::http
