// The admin listener's paths.
#include "shell/core/admin_routes.hpp"

#include "http/answer_coding.hpp"
#include "http/param_list.hpp"
#include "shell/core/admin_answers.hpp"
#include "shell/core/application.hpp"

namespace vantor::shell {
namespace {

constexpr bool kOnLoop = true;
constexpr bool kOnWorker = false;
constexpr bool kCoded = true;
constexpr auto Page = ConsoleGate::Page;
constexpr auto Watch = ConsoleGate::Watch;
constexpr auto Act = ConsoleGate::Act;

http::HttpAnswer answer_of(const AdminRoute* route, const http::HttpRequest& request, Application& application) {
  if (route == nullptr) return not_found_answer(request, application);
  if (route->gate) {
    if (auto refusal = console_refusal(request, application, *route->gate)) return std::move(*refusal);
  }
  return route->answer(request, application);
}

// The route route() found for the request; nullptr when the path has none.
const AdminRoute* route_of(const http::HttpRequest& request) {
  if (request.own_route < 0) return nullptr;
  return &admin_routes()[static_cast<std::size_t>(request.own_route)];
}

}  // namespace

const std::vector<AdminRoute>& admin_routes() {
  static const std::vector<AdminRoute> routes = {
      {"/live", live_answer, std::nullopt, kOnLoop},
      {"/ready", ready_answer, std::nullopt, kOnLoop},
      {"/metrics", metrics_answer, std::nullopt, kOnWorker, kCoded},
      {"/openapi.json", openapi_answer, std::nullopt, kOnWorker, kCoded},
      {"/", console_page, Page, kOnWorker, kCoded},
      {"/console.js", console_script, Page, kOnWorker, kCoded},
      {"/console.css", console_style, Page, kOnWorker, kCoded},
      {"/console/update", console_update, Act},
      {"/console/nocheck", console_nocheck, Act},
      {"/console/state", console_state, Watch, kOnWorker, kCoded},
      {"/console/events", console_events, Watch},
      {"/console/picture", console_picture, Watch},
      {"/console/", console_not_found, Watch},
  };
  return routes;
}

const AdminRoute* find_admin_route(std::string_view path) {
  for (const AdminRoute& route : admin_routes()) {
    if (route.path == path) return &route;
  }
  for (const AdminRoute& route : admin_routes()) {
    if (route.path.size() > 1 && route.path.ends_with('/') && path.starts_with(route.path)) return &route;
  }
  return nullptr;
}

void AdminAnswers::route(http::HttpRequest& request) {
  const AdminRoute* route = find_admin_route(http::path_of(request.target));
  request.own_route = route == nullptr ? -1 : static_cast<int>(route - admin_routes().data());
}

std::optional<http::HttpAnswer> AdminAnswers::run_now_if_free(const http::HttpRequest& request) {
  const AdminRoute* route = route_of(request);
  if (route == nullptr || !route->on_loop) return std::nullopt;
  return answer_of(route, request, application_);
}

// A page the client takes coded goes out coded when worth it; the admin listener's
// budget counts the coding's bytes.
http::HttpAnswer AdminAnswers::run(const http::HttpRequest& request) {
  const AdminRoute* route = route_of(request);
  http::HttpAnswer answer = answer_of(route, request, application_);
  const auto options = application_.options().snapshot();
  if (route == nullptr || !route->coded || !options->compression) return answer;
  http::CodingAsk ask;
  ask.route = route->path;
  ask.may_be_coded = true;
  ask.min_bytes = options->compress_min_bytes;
  ask.accept_encoding = request.accept_encoding;
  http::CodingPlace place;
  if (http::HttpServer* admin = application_.admin()) place.answers = &admin->answer_budget();
  try {
    http::code_answer(answer, ask, place);
  } catch (...) {  // a coding that fails leaves the page as it came: it goes out uncoded
  }
  return answer;
}

}  // namespace vantor::shell
