// What is kept of a request once it is answered.
#include "http/front/request_record.hpp"

#include <chrono>

#include "http/record/access_line.hpp"
#include "http/routes/route_table.hpp"

namespace vantor::http {
namespace {

void write_access_line(const Exchange& exchange, std::chrono::steady_clock::duration took, RequestLog& log) {
  const HttpRequest& request = exchange.request;
  const AccessFacts facts{std::chrono::system_clock::now(),
                          request.remote_address,
                          request.method,
                          exchange.path,
                          exchange.answer.status.code(),
                          exchange.route.label,
                          outcome_name(exchange.outcome),
                          exchange.answer.body.size(),
                          std::chrono::duration<double, std::milli>(took).count(),
                          request.device};
  log.access(exchange.options.access_json ? access_json(facts) : access_text(facts));
}

}  // namespace

// The elapsed time runs from request.arrived, so it includes time spent waiting before the route
// ran. That one value goes to the metrics, the access line and the block.
void published(Exchange& exchange, ServerContext& server) {
  const HttpRequest& request = exchange.request;
  const Outcome outcome = exchange.outcome;
  const auto took = std::chrono::steady_clock::now() - request.arrived;
  server.metrics.count(exchange.route.label, outcome, took);
  if (exchange.options.access_log) write_access_line(exchange, took, exchange.log);
  // The block is taken only after write_access_line has used exchange.log, so the access line is
  // written first.
  LogBlock block = exchange.log.take();
  block.route = exchange.route.label;
  block.outcome = outcome_name(outcome);
  block.client = request.remote_address;
  block.device = request.device;
  // a caller refused for want of a known key is no device: its address would become a row
  const bool refused_without_key = exchange.answer.status == 401 && request.device.empty();
  // With no registry, devices are neither counted nor shown. The failure flag is set by either the
  // outcome or the status, so a 404 that has the Data outcome still counts as failed.
  if (server.devices != nullptr && !refused_without_key) {
    server.devices->seen(request.counted_as(), request.device_scope, request.remote_address,
                         outcome == Outcome::Failure || exchange.answer.status >= 400);
  }
  block.milliseconds = std::chrono::duration<double, std::milli>(took).count();
  // Publishing comes last, once every field of the block is set, and the block is moved into the
  // activity log.
  server.activity_log.publish(std::move(block));
}

}  // namespace vantor::http
