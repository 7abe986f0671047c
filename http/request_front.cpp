// The request sequence: attachment, log, route, endpoint, finishing.
#include "http/request_front.hpp"

#include <chrono>
#include <optional>
#include <shared_mutex>

#include "db/db_error.hpp"
#include "db/session.hpp"
#include "http/device_admission.hpp"
#include "http/endpoint_support.hpp"
#include "http/keyed_write.hpp"
#include "http/param_list.hpp"
#include "http/request_record.hpp"
#include "http/route_table.hpp"
#include "text/ascii.hpp"

namespace vantor::http {
namespace {

struct RouteResult {
  HttpAnswer answer;
  Outcome outcome;
};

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

RouteResult run_endpoint(RequestContext& ctx, const Route& route) {
  if (route.endpoint != nullptr) {
    route.endpoint(ctx);
  } else if (route.rows) {
    answer_route_rows(ctx, route);
  } else {
    ctx.db.ensure_alive();  // no database needed, but an unreachable one still shows
  }
  ctx.db.finish();
  const Outcome outcome = ctx.answer_text == kFallbackAnswer ? Outcome::Fallback : Outcome::Data;
  const bool echo = route.echoed && ctx.options.echo;
  return {encode::FinishResponse(std::move(ctx.answer_text), ctx.answer_kind, echo, ctx.log,
                                 ctx.options.json_escape_controls),
          outcome};
}

// A key the server made that the database would not take: the write runs as it did
// before keys, the keys rest for a few minutes, and a missing table is named once.
RouteResult run_unkeyed(RequestContext& ctx, const Route& route, const WriteKeyUnavailable& why,
                        ServerContext& server) {
  const std::string_view text = why.what();
  const bool missing =
      text.find("Table unknown") != std::string_view::npos && text.find("VANTOR_WRITE_KEYS") != std::string_view::npos;
  server.server_made_keys->refused();
  if (missing && server.server_made_keys->first_told_missing()) {
    server.activity_log.publish(LogBlock{{"the table of write keys is missing: writes sent without an idempotency key "
                                          "run as before, and a commit whose answer is lost cannot be settled before "
                                          "answering; run vantor-server --update, which makes it"},
                                         std::nullopt,
                                         std::nullopt});
  }
  if (!missing) ctx.log.log(std::string("the write runs without the server's key: ") + why.what());
  return run_endpoint(ctx, route);
}

RouteResult run_keyed(RequestContext& ctx, const Route& route, const WriteKey& key) {
  Outcome outcome = Outcome::Data;
  KeyedAnswer keyed = run_once_by_key(
      ctx.db, key, ctx.log,
      [&] {
        RouteResult result = run_endpoint(ctx, route);
        outcome = result.outcome;
        return std::pair<encode::FinishedAnswer, bool>(std::move(result.answer), result.outcome == Outcome::Data);
      },
      ctx.options.idempotency_keep);
  const bool refused = keyed.outcome == KeyedOutcome::Running || keyed.outcome == KeyedOutcome::Mismatch;
  return {std::move(keyed.answer), refused ? Outcome::Failure : outcome};
}

// The route's work, with the request's key, or one of the server's for a write sent
// without: a commit whose answer is lost can then be settled before its client is
// answered. A key the database would not take lets the write run as it did before keys.
RouteResult run_with_key(RequestContext& ctx, const Route& route, const HttpRequest& request, ServerContext& server,
                         std::optional<WriteKey>& key) {
  key = write_key_of(request, route, ctx.params);
  if (!key && route.once_by_key && server.server_made_keys->usable()) key = server_made_key(route);
  if (!key) return run_endpoint(ctx, route);
  try {
    return run_keyed(ctx, route, *key);
  } catch (const WriteKeyUnavailable& unavailable) {
    key.reset();  // its unknown outcome, should it have one, is looked for as before keys
    return run_unkeyed(ctx, route, unavailable, server);
  }
}

// The one place where a failure becomes an answer: a database that cannot be reached
// gives the empty answer, any other failure "Some Error !!". The operator reads why.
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

// The request's result, counted, logged and published.
HttpAnswer answered(const HttpRequest& request, std::string_view path, const Route& route, RouteResult result,
                    ServerContext& server, const RequestOptions& options, RequestLog& log) {
  return published(request, path, route, std::move(result.answer), result.outcome, server, options, log);
}

}  // namespace

void route_request(HttpRequest& request) {
  const Route& route = find_route(text::ascii_lowercase(path_of(request.target)));
  request.route = &route;
  request.route_class = route.route_class;
}

HttpAnswer IdHTTPServer1CommandGet(const HttpRequest& request, ServerContext& server) {
  if (request.route == nullptr) {
    HttpRequest routed = request;
    route_request(routed);
    return IdHTTPServer1CommandGet(routed, server);
  }
  const std::string_view path = path_of(request.target);
  const Route& route = *request.route;
  RequestLog log;
  const auto options = server.options.snapshot();  // the request's, from start to end
  RouteResult result = route.client_statement() && options->adhoc == AdhocMode::Off
                           ? closed_route(request, path, route, *options, log)
                           : borrow_and_run(request, path, route, server, *options, log);
  return answered(request, path, route, std::move(result), server, *options, log);
}

Admission RequestFront::admit(HttpRequest& request) {
  if (request.route == nullptr) route_request(request);
  const auto options = server_.options.snapshot();
  DeviceCheck check = check_device(request, *request.route, *options, server_.devices);
  if (check.refusal == 0) return {std::nullopt, std::move(check.hold)};
  const bool device_refused = check.refusal == 401 || check.refusal == 403 || check.refusal == 429;
  if (server_.devices != nullptr && device_refused) server_.devices->count_refusal(check.refusal);
  RequestLog log;
  logged_request(request, path_of(request.target), log);
  log.failure(check.why);
  RouteResult refused{refusal_answer(check.refusal), Outcome::Failure};
  return {answered(request, path_of(request.target), *request.route, std::move(refused), server_, *options, log),
          nullptr, check.refusal == 429 ? kTooManyPause : std::chrono::milliseconds(0)};
}

std::optional<HttpAnswer> RequestFront::run_now_if_free(const HttpRequest& request) {
  if (request.route == nullptr || request.may_wait_on_lock()) return std::nullopt;
  const std::string_view path = path_of(request.target);
  const Route& route = *request.route;
  std::shared_lock hold(server_.gate, std::try_to_lock);
  if (!hold.owns_lock()) return std::nullopt;
  RequestLog log;
  const auto options = server_.options.snapshot();  // the request's, from start to end
  std::optional<db::AttachmentPool::Lease> lease;
  try {
    if (auto free = server_.pool.try_borrow()) lease.emplace(std::move(*free));
  } catch (const std::exception& failure) {
    log.failure(failure);
    return answered(request, path, route, {encode::empty_answer(), Outcome::Empty}, server_, *options, log);
  }
  if (!lease) return std::nullopt;
  InFlight::Entry running(server_.in_flight, route.label);
  db::DbSession session(**lease, request.arrived);
  return answered(request, path, route, run_route(request, path, route, session, server_, *options, log), server_,
                  *options, log);
}

}  // namespace vantor::http
