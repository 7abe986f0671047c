// The request sequence: attachment, log, route, endpoint, finishing.
#include "http/front/request_front.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <shared_mutex>

#include "db/db_error.hpp"
#include "db/session.hpp"
#include "http/coding/list_anchors.hpp"
#include "http/coding/list_key.hpp"
#include "http/connection/build_share.hpp"
#include "http/front/anchor_resource.hpp"
#include "http/front/borrowed_run.hpp"
#include "http/front/client_coding.hpp"
#include "http/front/device_admission.hpp"
#include "http/front/exchange.hpp"
#include "http/front/request_head.hpp"
#include "http/front/request_record.hpp"
#include "http/front/route_run.hpp"
#include "http/message/param_list.hpp"
#include "http/routes/route_table.hpp"
#include "http/writes/keyed_write.hpp"
#include "text/ascii.hpp"

namespace vantor::http {
namespace {

// The last two stages of every request: its answer coded for the client, and what is kept
// of it (counts, access line, log block).
HttpAnswer finished(Exchange& exchange, ServerContext& server) {
  // Coding runs before publishing so that the counts and log block kept for the request describe
  // the answer that actually goes out, including an error answer that replaced a failed coding.
  code_for_client(exchange, server.coding, server.metrics);
  published(exchange, server);
  return std::move(exchange.answer);
}

// A request refused before it ran, with the answer and the reason the operator reads.
HttpAnswer refused(Exchange& exchange, ServerContext& server, RouteResult refusal, std::string_view why) {
  // The head is logged first so the block opens with who called what, and the refusal reason
  // follows it.
  logged_request(exchange);
  exchange.log.failure(why);
  exchange.answer_with(std::move(refusal));
  return finished(exchange, server);
}

}  // namespace

// The lookup uses the lower-cased path, but request.target keeps its case, which the exchange's
// path shows as asked.
void route_request(HttpRequest& request) {
  const Route& route = find_route(text::ascii_lowercase(path_of(request.target)));
  request.route = &route;
  request.route_class = route.route_class;
}

HttpAnswer IdHTTPServer1CommandGet(const HttpRequest& request, ServerContext& server) {
  // An unrouted request is copied and routed. route_request always sets a route, so the recursive
  // call runs the handler body only once.
  if (request.route == nullptr) {
    HttpRequest routed = request;
    route_request(routed);
    return IdHTTPServer1CommandGet(routed, server);
  }
  Exchange exchange(request, server.options.snapshot());  // its options, from start to end
  // The anchor route is recognised by address, not by label. A client-statement route with ad-hoc
  // Off is answered without touching the database.
  if (&exchange.route == &anchor_route()) {
    anchor_resource(exchange, server.coding);
  } else if (exchange.route.client_statement() && exchange.options.adhoc == AdhocMode::Off) {
    closed_route(exchange);
  } else {
    borrow_and_run(exchange, server);
  }
  return finished(exchange, server);
}

void RequestFront::route(HttpRequest& request) {
  route_request(request);
  const std::string_view path = path_of(request.target);
  // The anchor route replaces the table route only when anchors exist, the path starts with
  // kAnchorPrefix (compared case-insensitively), and the snapshot has both compression and
  // dictionaries on.
  if (server_.coding.anchors == nullptr || path.size() < kAnchorPrefix.size() ||
      text::ascii_lowercase(std::string(path.substr(0, kAnchorPrefix.size()))) != kAnchorPrefix) {
    return;
  }
  const auto options = server_.options.snapshot();
  if (options->compression && options->dictionaries) {
    request.route = &anchor_route();
    request.route_class = anchor_route().route_class;
  }
}

Admission RequestFront::admit(HttpRequest& request) {
  if (request.route == nullptr) route_request(request);
  const auto options = server_.options.snapshot();
  DeviceCheck check = check_device(request, *request.route, *options, server_.devices);
  // When the request may run, its hold goes to the transport, which keeps the device's in-flight
  // place until it lets the hold go.
  if (!check.refusal) return {std::nullopt, std::move(check.hold)};
  const encode::AnswerStatus status = *check.refusal;
  // Only device refusals are counted per device; a write-key refusal (422 or 200) is not.
  const bool device_refused = status == 401 || status == 403 || status == 429;
  if (server_.devices != nullptr && device_refused) server_.devices->count_refusal(status.code());
  Exchange exchange(request, options);  // answered under the options it was checked by
  // Only a 429 waits, for kTooManyPause; every other refusal goes out at once.
  return {refused(exchange, server_, {refusal_answer(status), Outcome::Failure}, check.why), nullptr,
          status == 429 ? kTooManyPause : std::chrono::milliseconds(0)};
}

std::optional<HttpAnswer> RequestFront::run_now_if_free(const HttpRequest& request) {
  // This fast path declines a request that may wait on a lock, and declines whenever the gate is
  // held exclusively, so an upgrade is never raced.
  if (request.route == nullptr || request.may_wait_on_lock()) return std::nullopt;
  std::shared_lock hold(server_.gate, std::try_to_lock);
  if (!hold.owns_lock()) return std::nullopt;
  std::optional<db::AttachmentPool::Lease> lease;
  // A throwing try_borrow means the database could not be reached, which is answered with the
  // empty answer. An empty result only means every attachment is busy.
  try {
    if (auto free = server_.pool.try_borrow()) lease.emplace(std::move(*free));
  } catch (const std::exception& failure) {
    Exchange exchange(request, server_.options.snapshot());
    exchange.log.failure(failure);
    exchange.answer_with({encode::empty_answer(), Outcome::Empty});
    return finished(exchange, server_);
  }
  if (!lease) return std::nullopt;  // declined before its parameters are built: the worker builds them
  Exchange exchange(request, server_.options.snapshot());  // its options, from start to end
  // The entry is scoped to this block, so the route counts as in flight for exactly the length of
  // its run.
  InFlight::Entry running(server_.in_flight, exchange.route.label);
  db::DbSession session(**lease, request.arrived);
  run_route(exchange, session, server_);
  return finished(exchange, server_);
}

std::string RequestFront::share_key(const HttpRequest& request) {
  const Route& route = *request.route;
  // Only GET and HEAD share builds. For example, route label "items" gives a key of "items?"
  // followed by its list key, so requests naming the same parameters meet.
  if (!route.shares_builds() || (request.method != "GET" && request.method != "HEAD")) return {};
  if (!server_.options.snapshot()->share_builds) return {};
  std::string key(route.label);
  key += '?';
  key += list_key(request, route);
  return key;
}

std::shared_ptr<SharedBuild> RequestFront::build_shared(const HttpRequest& request) {
  Exchange exchange(request, server_.options.snapshot());
  // The head is built separately only to strip it from the block. For example, with 3 head lines
  // and a block of 5 that starts with them, 2 lines are kept. A block that does not begin with the
  // head keeps all of its lines.
  RequestLog head;
  log_head(request, exchange.path, exchange.params, head);
  borrow_and_run(exchange, server_);
  LogBlock block = exchange.log.take();
  auto build = std::make_shared<SharedBuild>();
  build->answer = std::move(exchange.answer);
  build->outcome = exchange.outcome;
  // the head is the sharers' own; a request that failed before it logged one has none
  const std::vector<std::string> head_lines = head.take().entries;
  const bool headed = block.entries.size() >= head_lines.size() &&
                      std::equal(head_lines.begin(), head_lines.end(), block.entries.begin());
  const std::size_t skipped = headed ? head_lines.size() : 0;
  build->lines.assign(std::make_move_iterator(block.entries.begin() + static_cast<std::ptrdiff_t>(skipped)),
                      std::make_move_iterator(block.entries.end()));
  build->built_for = request.remote_address;
  return build;
}

HttpAnswer RequestFront::answer_shared(const HttpRequest& request, SharedBuild& build, bool last) {
  Exchange exchange(request, server_.options.snapshot());
  logged_request(exchange);
  // The request that ran the build is not told that it shared its own build.
  if (build.built_by != request.cancellation.get()) {
    exchange.log.log("shared the build of " + std::string(exchange.path) + " run for " + build.built_for);
  }
  exchange.log.append(build.lines);
  // Only the last sharer moves the answer out; earlier ones copy it, so the caller must pass last
  // just once, for the final sharer.
  exchange.answer_with({last ? std::move(build.answer) : HttpAnswer(build.answer), build.outcome});
  return finished(exchange, server_);
}

HttpAnswer RequestFront::answer_busy(const HttpRequest& request) {
  Exchange exchange(request, server_.options.snapshot());
  // refusal_answer adds Retry-After: 5 to this 503.
  return refused(exchange, server_, {refusal_answer(503), Outcome::Failure},
                 "no room in the answer budget for a copy of the shared build within " +
                     std::to_string(BuildShare::kRoomWait.count()) + " s: busy (503)");
}

}  // namespace vantor::http
