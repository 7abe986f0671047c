// A routed request's run on a borrowed attachment, each failure turned into its answer.
#include "http/borrowed_run.hpp"

#include <optional>
#include <shared_mutex>

#include "db/db_error.hpp"
#include "db/session.hpp"
#include "http/keyed_write.hpp"
#include "http/param_list.hpp"
#include "http/request_record.hpp"
#include "http/route_table.hpp"

namespace vantor::http {
namespace {

// Routes whose tables give no key to look for: the operator is told so.
void log_unsettled(const Route& route, ServerContext& server) {
  server.activity_log.publish(LogBlock{{"unknown outcome of a " + std::string(route.path) +
                                        " write: its tables give no key to look for it; check by hand"},
                                       std::nullopt,
                                       std::nullopt});
}

// A write whose commit had no known outcome is looked for once the database answers.
void settle_later(const std::exception& failure, const Route& route, const ParamList& params,
                  const HttpRequest& request, ServerContext& server, const std::optional<WriteKey>& key) {
  if (dynamic_cast<const db::OutcomeUnknown*>(&failure) == nullptr) return;
  if (key && server.landings != nullptr) return server.landings->settle(key_landing(*key, request.remote_address));
  if (route.landing == nullptr || server.landings == nullptr) {
    log_unsettled(route, server);
    return;
  }
  server.landings->settle(route.landing(params, request.remote_address));
}

// The one place where a failure becomes an answer: a database that cannot be reached
// gives the empty answer, any other failure "Some Error !!". The operator reads why.
}  // namespace

RouteResult run_route(const HttpRequest& request, std::string_view path, const Route& route, db::DbSession& session,
                      ServerContext& server, const RequestOptions& options, RequestLog& log) {
  const ParamList params = logged_request(request, path, log);
  std::optional<WriteKey> key;
  try {
    RequestContext ctx{params, session, log, options, *request.cancellation};
    return run_with_key(ctx, route, request, server, key);
  } catch (const WriteKeyRefused& refused) {
    log.failure(refused.what());
    const encode::FinishedAnswer error = encode::error_answer();
    return {encode::FinishedAnswer{error.content_type, error.body, refused.status()}, Outcome::Failure};
  } catch (const WriteNotStored& not_stored) {  // settled: the fresh attachment is sound
    log.failure(not_stored);
    return {encode::empty_answer(), Outcome::Empty};
  } catch (const std::exception& failure) {
    log.failure(failure);
    if (db::lock_conflict(failure)) server.metrics.count_lock_timeout();
    settle_later(failure, route, params, request, server, key);
    if (session.unreachable(failure)) return {encode::empty_answer(), Outcome::Empty};
    return {encode::error_answer(), Outcome::Failure};
  }
}

// The caller's own statements while the operator has closed them.
RouteResult closed_route(const HttpRequest& request, std::string_view path, const Route& route,
                         const RequestOptions& options, RequestLog& log) {
  logged_request(request, path, log);
  log.failure("statements of the caller are closed (adhoc = off)");
  const bool echo = route.echoed && options.echo;
  return {encode::FinishResponse(std::string(kFallbackAnswer), encode::AnswerKind::Json, echo, log), Outcome::Fallback};
}

RouteResult borrow_and_run(const HttpRequest& request, std::string_view path, const Route& route, ServerContext& server,
                           const RequestOptions& options, RequestLog& log) {
  // requests run while the schema upgrade does not; one asked for goes first, but a
  // request waits for it no longer than a lock
  std::shared_lock hold(server.gate, std::defer_lock);
  if (!hold.try_lock_until(request.arrived + server.pool.settings().lock_timeout)) {
    logged_request(request, path, log);
    log.failure("the schema upgrade held the request off for the whole lock timeout");
    return {encode::error_answer(), Outcome::Failure};
  }
  InFlight::Entry running(server.in_flight, route.label);
  std::optional<db::AttachmentPool::Lease> lease;
  try {
    lease.emplace((route.client_statement() ? server.adhoc_pool : server.pool).borrow());
  } catch (const std::exception& failure) {
    log.failure(failure);
    return {encode::empty_answer(), Outcome::Empty};
  }
  db::DbSession session(**lease, request.arrived);
  return run_route(request, path, route, session, server, options, log);
}

}  // namespace vantor::http
