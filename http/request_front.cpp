// The request sequence: attachment, log, route, endpoint, finishing.
#include "http/request_front.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <shared_mutex>

#include "db/db_error.hpp"
#include "db/session.hpp"
#include "http/anchor_resource.hpp"
#include "http/borrowed_run.hpp"
#include "http/build_share.hpp"
#include "http/device_admission.hpp"
#include "http/keyed_write.hpp"
#include "http/list_anchors.hpp"
#include "http/list_key.hpp"
#include "http/param_list.hpp"
#include "http/request_record.hpp"
#include "http/route_run.hpp"
#include "http/route_table.hpp"
#include "text/ascii.hpp"

namespace vantor::http {
namespace {

// An anchor: from its folder, without the database.
RouteResult served_anchor(const HttpRequest& request, std::string_view path, ServerContext& server,
                          const RequestOptions& options, RequestLog& log) {
  logged_request(request, path, log);
  return anchor_resource(request, path, options, server.coding, log);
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
  RouteResult result = &route == &anchor_route() ? served_anchor(request, path, server, *options, log)
                       : route.client_statement() && options->adhoc == AdhocMode::Off
                           ? closed_route(request, path, route, *options, log)
                           : borrow_and_run(request, path, route, server, *options, log);
  return answered(request, path, route, std::move(result), server, *options, log);
}

void RequestFront::route(HttpRequest& request) {
  route_request(request);
  const std::string_view path = path_of(request.target);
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

std::string RequestFront::share_key(const HttpRequest& request) {
  const Route& route = *request.route;
  const bool list = route.route_class == RouteClass::BigList && route.writes == Writes::No && route.rows.has_value();
  if (!list || (request.method != "GET" && request.method != "HEAD")) return {};
  if (!server_.options.snapshot()->share_builds) return {};
  std::string key(route.label);
  key += '?';
  key += list_key(request, route);
  return key;
}

std::shared_ptr<SharedBuild> RequestFront::build_shared(const HttpRequest& request) {
  const std::string_view path = path_of(request.target);
  const auto options = server_.options.snapshot();
  RequestLog head;
  logged_request(request, path, head);
  RequestLog log;
  RouteResult result = borrow_and_run(request, path, *request.route, server_, *options, log);
  LogBlock block = log.take();
  auto build = std::make_shared<SharedBuild>();
  build->answer = std::move(result.answer);
  build->outcome = result.outcome;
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
  const std::string_view path = path_of(request.target);
  const auto options = server_.options.snapshot();
  RequestLog log;
  logged_request(request, path, log);
  if (build.built_by != request.cancellation.get()) {
    log.log("shared the build of " + std::string(path) + " run for " + build.built_for);
  }
  log.append(build.lines);
  RouteResult result{last ? std::move(build.answer) : HttpAnswer(build.answer), build.outcome};
  return answered(request, path, *request.route, std::move(result), server_, *options, log);
}

}  // namespace vantor::http
