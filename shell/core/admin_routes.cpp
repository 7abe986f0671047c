// The admin listener's paths.
#include "shell/core/admin_routes.hpp"

#include <type_traits>

#include "http/coding/answer_coding.hpp"
#include "http/message/param_list.hpp"
#include "shell/core/admin_answers.hpp"

namespace vantor::shell {
namespace {

// Names for the positional booleans of the route table below.
constexpr bool kOnLoop = true;
constexpr bool kOnWorker = false;
constexpr bool kCoded = true;
constexpr auto Page = ConsoleGate::Page;
constexpr auto Watch = ConsoleGate::Watch;
constexpr auto Act = ConsoleGate::Act;

// An answer handed the services it reads: none, or the one part of them its second
// parameter names.
template <auto answer>
http::HttpAnswer given(const http::HttpRequest& request, AdminServices& services) {
  // The branch is chosen at compile time. An answer taking only the request is called with it
  // alone; any other gets the services, converted to the base class its second parameter names.
  if constexpr (std::is_invocable_v<decltype(answer), const http::HttpRequest&>) {
    return answer(request);
  } else {
    return answer(request, services);
  }
}

http::HttpAnswer answer_of(const AdminRoute* route, const http::HttpRequest& request, AdminServices& services) {
  if (route == nullptr) return not_found_answer(request);
  // A gated route checks the console's access first; a refusal is returned in place of the answer.
  if (route->gate) {
    if (auto refusal = console_refusal(request, services.console_access(), *route->gate)) return std::move(*refusal);
  }
  return route->answer(request, services);
}

// The route route() found for the request; nullptr when the path has none.
const AdminRoute* route_of(const http::HttpRequest& request) {
  // route() stores -1 when it found no route, otherwise the route's index in the table.
  if (request.own_route < 0) return nullptr;
  return &admin_routes()[static_cast<std::size_t>(request.own_route)];
}

}  // namespace

const std::vector<AdminRoute>& admin_routes() {
  // Built once on first use. Its order matters because find_admin_route tries exact matches first
  // and then prefixes in table order: "/console/state" matches exactly, while "/console/other"
  // falls to the "/console/" entry.
  static const std::vector<AdminRoute> routes = {
      {"/live", given<live_answer>, std::nullopt, kOnLoop},
      {"/ready", given<ready_answer>, std::nullopt, kOnLoop},
      {"/metrics", given<metrics_answer>, std::nullopt, kOnWorker, kCoded},
      {"/openapi.json", given<openapi_answer>, std::nullopt, kOnWorker, kCoded},
      {"/", given<console_page>, Page, kOnWorker, kCoded},
      {"/console.js", given<console_script>, Page, kOnWorker, kCoded},
      {"/console.css", given<console_style>, Page, kOnWorker, kCoded},
      {"/console/update", given<console_update>, Act},
      {"/console/nocheck", given<console_nocheck>, Act},
      {"/console/state", given<console_state>, Watch, kOnWorker, kCoded},
      {"/console/events", given<console_events>, Watch},
      {"/console/picture", given<console_picture>, Watch},
      {"/console/", given<console_not_found>, Watch},
  };
  return routes;
}

const AdminRoute* find_admin_route(std::string_view path) {
  for (const AdminRoute& route : admin_routes()) {
    if (route.path == path) return &route;
  }
  for (const AdminRoute& route : admin_routes()) {
    // "/" is kept out of prefix matching by the size test, so an unknown path such as "/foo" gets
    // nullptr and a 404 rather than the console page.
    if (route.path.size() > 1 && route.path.ends_with('/') && path.starts_with(route.path)) return &route;
  }
  return nullptr;
}

void AdminAnswers::route(http::HttpRequest& request) {
  const AdminRoute* route = find_admin_route(http::path_of(request.target));
  // The index is the pointer's distance from the start of the table, or -1 when there is none.
  request.own_route = route == nullptr ? -1 : static_cast<int>(route - admin_routes().data());
}

std::optional<http::HttpAnswer> AdminAnswers::run_now_if_free(const http::HttpRequest& request) {
  const AdminRoute* route = route_of(request);
  // Only the on-loop routes, /live and /ready, are answered at once. Every other request gets
  // nullopt and goes to the worker.
  if (route == nullptr || !route->on_loop) return std::nullopt;
  return answer_of(route, request, services_);
}

// A page the client takes coded goes out coded when worth it; the admin listener's
// budget counts the coding's bytes.
http::HttpAnswer AdminAnswers::run(const http::HttpRequest& request) {
  const AdminRoute* route = route_of(request);
  http::HttpAnswer answer = answer_of(route, request, services_);
  const auto options = services_.options_now();
  // The answer goes out unchanged when there is no route (the 404), when the route is not coded,
  // or when compression is off.
  if (route == nullptr || !route->coded || !options->compression) return answer;
  http::CodingAsk ask;
  ask.route = route->path;
  ask.may_be_coded = true;
  ask.min_bytes = options->compress_min_bytes;
  ask.accept_encoding = request.accept_encoding;
  http::CodingPlace place;
  // The coding's bytes are counted against the admin listener's own answer budget.
  place.answers = services_.admin_answer_budget();
  try {
    http::code_answer(answer, ask, place);
  } catch (...) {  // a coding that fails leaves the page as it came: it goes out uncoded
  }
  return answer;
}

}  // namespace vantor::shell
