// What is kept of a request: the head of its log block, and its counts, access line and
// block once it is answered.
#include "http/request_record.hpp"

#include <chrono>

#include "http/access_line.hpp"
#include "http/client_coding.hpp"
#include "http/param_list.hpp"
#include "text/latin1.hpp"

namespace vantor::http {
namespace {

// The database's code page holds the first 256 characters only: the others are stored as
// "?", and the operator is told which parameter lost some (clients that send other
// scripts should send them as percent escapes of their bytes, which are kept).
void note_lost_characters(const std::vector<std::string>& entries, RequestLog& log) {
  for (const auto& entry : entries) {
    if (text::latin1_holds(entry)) continue;
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    log.log("parameter \"" + std::string(name) +
            "\" holds characters the database's code page cannot hold: they are stored as \"?\"");
  }
}

}  // namespace

ParamList logged_request(const HttpRequest& request, std::string_view path, RequestLog& log) {
  ParamList params(build_param_list(request));
  log.log(request.device.empty() ? request.remote_address
                                 : request.remote_address + " (device " + request.device + ")");
  log.log(std::string(path));
  if (request.device_keys_taken == 0) {
    log.parameters(params.entries());
  } else {  // the operator sees that a key came, never its text
    std::vector<std::string> shown = params.entries();
    shown.insert(shown.end(), static_cast<std::size_t>(request.device_keys_taken), "key=***");
    log.parameters(shown);
  }
  note_lost_characters(params.entries(), log);
  return params;
}

HttpAnswer published(const HttpRequest& request, std::string_view path, const Route& route, HttpAnswer answer,
                     Outcome outcome, ServerContext& server, const RequestOptions& options, RequestLog& log) {
  server.metrics.count_coding_asked(encode::chosen_coding(request.accept_encoding));
  if (!request.accept_encoding.empty()) {
    server.metrics.count_codings_named(encode::named_codings(request.accept_encoding));
  }
  if (options.compression) {
    outcome = code_for_client(request, route, outcome, answer, options, server.coding, server.metrics, log);
  }
  const auto took = std::chrono::steady_clock::now() - request.arrived;
  server.metrics.count(route.label, outcome, took);
  if (options.access_log) {
    const AccessFacts facts{std::chrono::system_clock::now(),
                            request.remote_address,
                            request.method,
                            path,
                            answer.status,
                            route.label,
                            outcome_name(outcome),
                            answer.body.size(),
                            std::chrono::duration<double, std::milli>(took).count(),
                            request.device};
    log.access(options.access_json ? access_json(facts) : access_text(facts));
  }
  LogBlock block = log.take();
  block.route = route.label;
  block.outcome = outcome_name(outcome);
  block.client = request.remote_address;
  block.device = request.device;
  // a caller refused for want of a known key is no device: its address would become a row
  const bool refused_without_key = answer.status == 401 && request.device.empty();
  if (server.devices != nullptr && !refused_without_key) {
    server.devices->seen(request.counted_as(), request.device_scope, request.remote_address,
                         outcome == Outcome::Failure || answer.status >= 400);
  }
  block.milliseconds = std::chrono::duration<double, std::milli>(took).count();
  server.activity_log.publish(std::move(block));
  return answer;
}

}  // namespace vantor::http
