// A routed request's run on a borrowed attachment, each failure turned into its answer.
#include "http/front/borrowed_run.hpp"

#include <optional>
#include <shared_mutex>

#include "db/db_error.hpp"
#include "db/session.hpp"
#include "http/front/request_head.hpp"
#include "http/front/route_run.hpp"
#include "http/message/param_list.hpp"
#include "http/routes/route_table.hpp"
#include "http/writes/keyed_write.hpp"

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
void settle_later(const std::exception& failure, const Exchange& exchange, ServerContext& server) {
  if (dynamic_cast<const db::OutcomeUnknown*>(&failure) == nullptr) return;
  const std::string& client = exchange.request.remote_address;
  if (exchange.key && server.landings != nullptr) return server.landings->settle(key_landing(*exchange.key, client));
  if (exchange.route.landing == nullptr || server.landings == nullptr) {
    log_unsettled(exchange.route, server);
    return;
  }
  server.landings->settle(exchange.route.landing(exchange.params, client));
}

// The route's result, or the answer its failure gives: the one place where a failure
// becomes an answer. A database that cannot be reached gives the empty answer, any other
// failure "Some Error !!"; the operator reads why.
RouteResult result_of(Exchange& exchange, db::DbSession& session, ServerContext& server) {
  RequestLog& log = exchange.log;
  logged_request(exchange);
  try {
    RequestContext ctx{exchange.params, session, log, exchange.options, *exchange.request.cancellation};
    return run_with_key(exchange, ctx, server);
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
    settle_later(failure, exchange, server);
    if (session.unreachable(failure)) return {encode::empty_answer(), Outcome::Empty};
    return {encode::error_answer(), Outcome::Failure};
  }
}

// The borrowed attachment's run, or the answer a refused wait or borrow gives.
RouteResult borrowed_result(Exchange& exchange, ServerContext& server) {
  // requests run while the schema upgrade does not; one asked for goes first, but a
  // request waits for it no longer than a lock
  std::shared_lock hold(server.gate, std::defer_lock);
  if (!hold.try_lock_until(exchange.request.arrived + server.pool.settings().lock_timeout)) {
    logged_request(exchange);
    exchange.log.failure("the schema upgrade held the request off for the whole lock timeout");
    return {encode::error_answer(), Outcome::Failure};
  }
  InFlight::Entry running(server.in_flight, exchange.route.label);
  std::optional<db::AttachmentPool::Lease> lease;
  try {
    lease.emplace((exchange.route.client_statement() ? server.adhoc_pool : server.pool).borrow());
  } catch (const std::exception& failure) {
    exchange.log.failure(failure);
    return {encode::empty_answer(), Outcome::Empty};
  }
  db::DbSession session(**lease, exchange.request.arrived);
  return result_of(exchange, session, server);
}

}  // namespace

void run_route(Exchange& exchange, db::DbSession& session, ServerContext& server) {
  exchange.answer_with(result_of(exchange, session, server));
}

void closed_route(Exchange& exchange) {
  logged_request(exchange);
  exchange.log.failure("statements of the caller are closed (adhoc = off)");
  const bool echo = exchange.route.echoed && exchange.options.echo;
  exchange.answer_with(
      {encode::FinishResponse(std::string(kFallbackAnswer), encode::AnswerKind::Json, echo, exchange.log),
       Outcome::Fallback});
}

void borrow_and_run(Exchange& exchange, ServerContext& server) {
  exchange.answer_with(borrowed_result(exchange, server));
}

}  // namespace vantor::http
