// Running a route's work: its endpoint, and a write with its key.
#include "http/front/route_run.hpp"

#include "http/front/request_key.hpp"
#include "http/front/server_context.hpp"
#include "http/routes/endpoint_support.hpp"
#include "http/routes/route_table.hpp"
#include "http/writes/keyed_write.hpp"

namespace vantor::http {
namespace {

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

}  // namespace

// The route's work, with the request's key, or one of the server's for a write sent
// without: a commit whose answer is lost can then be settled before its client is
// answered. A key the database would not take lets the write run as it did before keys.
RouteResult run_with_key(Exchange& exchange, RequestContext& ctx, ServerContext& server) {
  const Route& route = exchange.route;
  std::optional<WriteKey>& key = exchange.key;
  key = write_key_of(exchange.request, route, exchange.params);
  if (!key && route.once_by_key && server.server_made_keys->usable()) key = server_made_key(route.label);
  if (!key) return run_endpoint(ctx, route);
  try {
    return run_keyed(ctx, route, *key);
  } catch (const WriteKeyUnavailable& unavailable) {
    key.reset();  // its unknown outcome, should it have one, is looked for as before keys
    return run_unkeyed(ctx, route, unavailable, server);
  }
}

}  // namespace vantor::http
