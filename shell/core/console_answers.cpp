// The console's answers.
#include "shell/core/console_answers.hpp"

#include <chrono>
#include <cstdio>
#include <initializer_list>

#include "shell/core/readiness.hpp"
#include "shell/core/version.hpp"
#include "text/json_string.hpp"

namespace vantor::shell {
namespace {

using namespace std::chrono_literals;

// Only the program's own script and style run; a picture comes as a data: address; no
// page of another site may frame it.
constexpr const char* kPagePolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Every console answer carries no-store and nosniff; the assignment replaces whatever headers the
// constructor gave.
http::HttpAnswer answer(encode::AnswerStatus status, std::string type, std::string body) {
  http::HttpAnswer out(std::move(type), std::move(body), status);
  out.headers = {{"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"}};
  return out;
}

// A newline is appended, so curl output ends cleanly.
http::HttpAnswer text(encode::AnswerStatus status, std::string body) {
  return answer(status, "text/plain; charset=utf-8", std::move(body) + "\n");
}

// Always status 200; the content policy and no-referrer are added on top of the two headers from
// answer().
http::HttpAnswer page(std::string type, const char* body) {
  http::HttpAnswer out = answer(200, std::move(type), body);
  out.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  out.headers.emplace_back("Referrer-Policy", "no-referrer");
  return out;
}

// A 401 with a Bearer challenge, so a client knows to send the token in Authorization.
http::HttpAnswer unauthorized() {
  http::HttpAnswer out = text(401, "the console's token is needed (admin_token_file)");
  out.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"vantor console\"");
  return out;
}

// Four decimals in a fixed buffer: 0.5 becomes "0.5000".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.4f", value);
  return text;
}

// The name is quoted, but json is inserted as it is, so callers must pass valid JSON: a quoted
// string, a number or true/false.
std::string field(std::string_view name, const std::string& json) { return text::json_quoted(name) + ":" + json; }

// An object of fields made by field().
std::string object(std::initializer_list<std::string> fields) {
  std::string out(1, '{');
  for (const std::string& one : fields) {
    // out starts as "{", so a size above one means a field is already in and needs a comma before
    // the next.
    if (out.size() > 1) out += ',';
    out += one;
  }
  out += '}';
  return out;
}

// One object per route window; the same size check as object() places the commas between elements.
std::string windows_json(const std::vector<MetricsHistory::RouteWindow>& windows) {
  std::string out = "[";
  for (const auto& route : windows) {
    if (out.size() > 1) out += ",";
    out += object({field("route", text::json_quoted(route.route)), field("requests", std::to_string(route.requests)),
                   field("failures", std::to_string(route.failures)),
                   field("fallbacks", std::to_string(route.fallbacks)), field("empty", std::to_string(route.empty)),
                   field("p50", number(route.p50)), field("p99", number(route.p99))});
  }
  return out + "]";
}

// Two parallel arrays of equal length: index i in requests and in failures describes the same
// second.
std::string chart_json(const std::vector<MetricsHistory::Second>& seconds) {
  std::string requests = "[";
  std::string failures = "[";
  for (const auto& second : seconds) {
    if (requests.size() > 1) {
      requests += ",";
      failures += ",";
    }
    requests += std::to_string(second.requests);
    failures += std::to_string(second.failures);
  }
  requests += ']';
  failures += ']';
  return object({field("requests", requests), field("failures", failures)});
}

// The devices the server has seen, the last seen first: at most 100 rows on the page.
std::string devices_json(const http::DeviceRegistry& devices) {
  std::string out = "[";
  std::size_t shown = 0;
  for (const auto& row : devices.rows()) {
    // The test is made before the increment takes effect, so the 101st row breaks the loop and at
    // most 100 rows are written.
    if (shown++ == 100) break;
    if (out.size() > 1) out += ",";
    // Whole seconds since the epoch of last_seen's clock.
    const auto seen = std::chrono::duration_cast<std::chrono::seconds>(row.last_seen.time_since_epoch()).count();
    out += object({field("name", text::json_quoted(row.name)), field("scope", text::json_quoted(row.scope)),
                   field("lastSeen", std::to_string(seen)), field("requests", std::to_string(row.recent_requests)),
                   field("failures", std::to_string(row.recent_failures)),
                   field("address", text::json_quoted(row.address))});
  }
  return out + "]";
}

std::string state_json(const ServerFigures& figures, ConsoleFeed& console) {
  const auto uptime =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - figures.started());
  // An empty reason means ready; the same text is sent as reason.
  const std::string reason = not_ready_reason(figures.pool(), figures.probe(), figures.upgrading());
  const db::AttachmentPool& pool = figures.pool();
  // idle is read once, so busy and idle are worked out from the same count.
  const std::size_t idle = pool.idle_count();
  // One options snapshot, so every option field in this answer comes from the same set of
  // settings.
  const auto options = figures.options_now();
  std::string out = "{";
  out += field("version", text::json_quoted(version_text())) + ",";
  out += field("database", text::json_quoted(figures.database())) + ",";
  out += field("uptime", std::to_string(uptime.count())) + ",";
  out += field("ready", reason.empty() ? "true" : "false") + ",";
  out += field("reason", text::json_quoted(reason)) + ",";
  out += field("link", text::json_quoted(pool.link_down() ? "down" : "up")) + ",";
  out += field("nocheck", options->no_check_digit ? "true" : "false") + ",";
  out += field("compression", options->compression ? "true" : "false") + ",";
  out += field("compressMinBytes", std::to_string(options->compress_min_bytes)) + ",";
  out += field("codedHits", std::to_string(figures.coded_cache().hits())) + ",";
  out += field("dictionaryMinBytes", std::to_string(options->dictionary_min_bytes)) + ",";
  out += field("shareBuilds", options->share_builds ? "true" : "false") + ",";
  // Without anchors these keys are left out entirely, rather than sent as zeros.
  if (const http::ListAnchors* anchors = figures.anchors()) {  // the lists' dictionaries
    out += field("anchors", std::to_string(anchors->anchors())) + ",";
    out += field("anchorBytes", std::to_string(anchors->held_bytes())) + ",";
    out += field("dczAnswers", std::to_string(anchors->dcz_answers())) + ",";
    const std::uint64_t sent = anchors->dcz_bytes();  // read first: the other only grows past it
    const std::uint64_t identity = anchors->dcz_identity_bytes();
    // Only a positive saving is shown: identity 1000 and sent 300 give 700, and sent above
    // identity gives 0.
    out += field("dczSaved", std::to_string(identity > sent ? identity - sent : 0)) + ",";
  }
  // No device key set gives 0.
  out += field("deviceKeys", std::to_string(options->device_keys ? options->device_keys->size() : 0)) + ",";
  out += field("devices", devices_json(figures.devices())) + ",";
  out += field("deviceInflight", std::to_string(options->device_inflight)) + ",";
  out += field("idempotencyKeepHours", std::to_string(options->idempotency_keep.count())) + ",";
  out += field("upgrading", figures.upgrading() ? "true" : "false") + ",";
  out += field("busy", std::to_string(pool.size() - idle)) + ",";
  out += field("idle", std::to_string(idle)) + ",";
  // Connection, queue and answer figures appear only while the main server is listening.
  if (const http::HttpServer* server = figures.serving_server()) {
    out += field("connections", std::to_string(server->connection_count())) + ",";
    out += field("queue", std::to_string(server->queued_requests())) + ",";
    out += field("answerBytes", std::to_string(server->answer_bytes_held())) + ",";
  }
  out += field("viewers", std::to_string(console.viewers())) + ",";
  out += field("dropped", std::to_string(console.dropped())) + ",";
  out += field("consoleBytes", std::to_string(console.bytes_held())) + ",";
  // The totals are taken once and passed to both windows, so the minute and the quarter end at the
  // same point.
  const auto now = figures.request_metrics().totals();
  out += field("minute", windows_json(console.history().window(60s, now))) + ",";
  out += field("quarter", windows_json(console.history().window(900s, now))) + ",";
  out += field("chart", chart_json(console.history().per_second()));
  return out + "}";
}

}  // namespace

// the page and its assets hold nothing of the server: what it shows comes with the token
http::HttpAnswer console_page(const http::HttpRequest&) { return page("text/html; charset=utf-8", kConsoleHtml); }

http::HttpAnswer console_script(const http::HttpRequest&) {
  return page("text/javascript; charset=utf-8", kConsoleScript);
}

http::HttpAnswer console_style(const http::HttpRequest&) { return page("text/css; charset=utf-8", kConsoleStyle); }

// The services serve both as the figures and as the source of the console feed.
http::HttpAnswer console_state(const http::HttpRequest&, AdminServices& services) {
  return answer(200, "application/json", state_json(services, services.console()));
}

// An empty viewer means the viewer limit is reached, so the answer is 503; otherwise the body
// stays empty and the viewer is carried as the answer's stream.
http::HttpAnswer console_events(const http::HttpRequest&, ConsoleServices& console) {
  auto viewer = console.console().open_viewer();
  if (!viewer) return text(503, "too many console viewers: " + std::to_string(ConsoleFeed::kMaxViewers) + " are open");
  http::HttpAnswer out = answer(200, "text/event-stream; charset=utf-8", "");
  out.stream = std::move(viewer);
  return out;
}

// Only the second part of the picture pair is sent.
http::HttpAnswer console_picture(const http::HttpRequest&, ConsoleServices& console) {
  return answer(200, "text/plain; charset=us-ascii", console.console().picture().second);
}

// The body must be exactly "on" or "off": "ON" or "on\n" get 400. The option changes first, then
// the line goes to the console's viewers, then the new state is echoed back.
http::HttpAnswer console_nocheck(const http::HttpRequest& request, ConsoleServices& console) {
  if (request.body != "on" && request.body != "off") return text(400, "send on or off");
  console.set_no_check_digit(request.body == "on");
  console.console().status(std::string("nocheck ") + request.body + " (from the operator console)");
  return text(200, std::string("nocheck ") + request.body);
}

// start_update is false while an update runs, giving 409; 202 means it was started on its own
// thread, not that it finished.
http::HttpAnswer console_update(const http::HttpRequest&, ConsoleServices& console) {
  if (!console.start_update()) return text(409, "an update runs");
  return text(202, "update asked for");
}

http::HttpAnswer console_not_found(const http::HttpRequest&) { return text(404, "not found"); }

// nullopt lets the request through; anything else is the refusal to send. A console that is off
// gives 404 for every gate, even Page; Page needs nothing more.
std::optional<http::HttpAnswer> console_refusal(const http::HttpRequest& request, const ConsoleAccess& access,
                                                ConsoleGate gate) {
  if (!access.served) return text(404, "the operator console is off on this address (it needs admin_token_file)");
  if (gate == ConsoleGate::Page) return std::nullopt;
  // For acting, the method is checked before the token, so a GET gets 405 even without a token.
  if (gate == ConsoleGate::Act) {
    if (request.method != "POST") {
      http::HttpAnswer out = text(405, "use POST");
      out.headers.emplace_back("Allow", "POST");
      return out;
    }
    if (!access.may_act(request)) return unauthorized();
    return std::nullopt;
  }
  // Every other gate needs watching rights, which take the token only where watching_takes_token
  // is set.
  if (!access.may_watch(request)) return unauthorized();
  return std::nullopt;
}

}  // namespace vantor::shell
