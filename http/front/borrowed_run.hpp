// Running a routed request: the upgrade's gate and an attachment borrowed within the
// request's bounds, the log block's head, the route's work (http/front/route_run.hpp), and the
// one place where a failure becomes an answer: a database that cannot be reached gives
// the empty answer, any other failure "Some Error !!"; the operator reads why.
#pragma once

#include "db/session.hpp"
#include "http/front/exchange.hpp"
#include "http/front/server_context.hpp"

namespace vantor::http {

// On a worker: waits for the gate (up to the lock timeout after arrival) and for an
// attachment of the route's pool, then runs the route.
void borrow_and_run(Exchange& exchange, ServerContext& server);
// The route on an attachment the caller holds (a lookup run on its loop).
void run_route(Exchange& exchange, db::DbSession& session, ServerContext& server);
// The caller's own statements while the operator has closed them: the fallback answer,
// without the database.
void closed_route(Exchange& exchange);

}  // namespace vantor::http
