// Liveness, readiness, the metrics and the API description.
#include "shell/core/admin_answers.hpp"

#include <chrono>
#include <string>

#include "http/record/prometheus_text.hpp"
#include "shell/core/api_description.hpp"
#include "shell/core/process_metrics.hpp"
#include "shell/core/readiness.hpp"
#include "shell/core/version.hpp"

namespace vantor::shell {
namespace {

// Every plain answer gets UTF-8 text as its content type; metrics_answer overrides it afterwards.
http::HttpAnswer text_answer(encode::AnswerStatus status, std::string body) {
  http::HttpAnswer answer;
  answer.status = status;
  answer.content_type = "text/plain; charset=utf-8";
  answer.body = std::move(body);
  return answer;
}

// Requests by device are counted for devices with keys only: their number is bounded by
// the keys file's lines (a revoked device keeps its series until a restart). Client
// addresses come and go, so they get no series of their own.
void write_device_metrics(http::PrometheusText& out, const http::DeviceRegistry& devices) {
  out.family("vantor_device_requests_total", "Requests by the device of their key.", "counter");
  for (const auto& row : devices.rows()) {
    // Rows with an empty scope get no sample, so the series count follows the keyed devices only.
    if (!row.scope.empty()) out.sample("vantor_device_requests_total", {{"device", row.name}}, row.requests);
  }
  // The array is read by position: 0 holds the 401 refusals, 1 the 403 refusals and 2 the 429
  // refusals, as the three samples below use it.
  const auto refusals = devices.refusals();
  out.family("vantor_device_refusals_total",
             "Requests refused: 401 without a known key, 403 outside its scope, 429 past device_inflight.", "counter");
  out.sample("vantor_device_refusals_total", {{"status", "401"}}, refusals[0]);
  out.sample("vantor_device_refusals_total", {{"status", "403"}}, refusals[1]);
  out.sample("vantor_device_refusals_total", {{"status", "429"}}, refusals[2]);
}

// The lists' anchors and what dictionary-coded answers and shared builds saved.
void write_dictionary_metrics(http::PrometheusText& out, const ServerFigures& figures) {
  // The shared-builds counter is written only while the clients' port is served; otherwise the
  // series is left out.
  if (const http::HttpServer* server = figures.serving_server()) {
    out.counter("vantor_builds_shared_total", "List requests answered from a build run for another request.",
                server->builds_shared());
  }
  const http::ListAnchors* anchors = figures.anchors();
  // With dictionaries off, the anchor series are left out of the text entirely rather than written
  // as zeros.
  if (anchors == nullptr) return;
  out.gauge("vantor_dictionary_anchors", "Anchors held: list versions clients may use as dictionaries.",
            anchors->anchors());
  out.gauge("vantor_dictionary_anchor_bytes", "Bytes of the anchors held on disk.", anchors->held_bytes());
  out.counter("vantor_dictionary_anchors_made_total", "Anchors made.", anchors->anchors_made());
  out.counter("vantor_dcz_answers_total", "Answers coded against an anchor the client holds (dcz).",
              anchors->dcz_answers());
  out.counter("vantor_dcz_bytes_total", "Bytes of the dcz answers sent.", anchors->dcz_bytes());
  out.counter("vantor_dcz_identity_bytes_total", "Bytes the dcz answers would have had uncoded.",
              anchors->dcz_identity_bytes());
}

}  // namespace

// A fixed answer that reads nothing, so it comes back as long as the listener itself runs.
http::HttpAnswer live_answer(const http::HttpRequest&) { return text_answer(200, "live\n"); }

http::HttpAnswer ready_answer(const http::HttpRequest&, const Health& health) {
  // An empty reason means ready. Any reason gives 503 with that reason in the body, which a prober
  // counting non-2xx answers as failures takes as not ready.
  const std::string reason = not_ready_reason(health.pool(), health.probe(), health.upgrading());
  if (!reason.empty()) return text_answer(503, "not ready: " + reason + "\n");
  return text_answer(200, "ready\n");
}

http::HttpAnswer metrics_answer(const http::HttpRequest&, const ServerFigures& figures) {
  http::PrometheusText out;
  figures.request_metrics().write(out);
  // The same test as /ready, so vantor_database_up and /ready always agree at the moment they are
  // read.
  const std::string reason = not_ready_reason(figures.pool(), figures.probe(), figures.upgrading());
  out.gauge("vantor_database_up", "1 while a request would be served now (what /ready says), else 0.",
            reason.empty() ? 1 : 0);
  const db::AttachmentPool& pool = figures.pool();
  // idle is read once and busy is derived from that reading, so the two gauges add up to the pool
  // size: a pool of 6 with 4 idle reports 2 busy and 4 idle.
  const std::size_t idle = pool.idle_count();
  out.gauge("vantor_attachments_busy", "Attachments lent to requests.", pool.size() - idle);
  out.gauge("vantor_attachments_idle", "Attachments waiting for a request.", idle);
  // These gauges exist only while the clients' port is served.
  if (const http::HttpServer* server = figures.serving_server()) {
    out.gauge("vantor_queue_length", "Requests waiting for a worker.", server->queued_requests());
    out.gauge("vantor_answer_held_bytes", "Answer bytes held in memory.", server->answer_bytes_held());
    out.gauge("vantor_answer_bytes_held",
              "Deprecated: the same as vantor_answer_held_bytes, kept for one release under its old name.",
              server->answer_bytes_held());
    out.gauge("vantor_body_held_bytes", "Request body bytes held in memory.", server->body_bytes_held());
    out.gauge("vantor_open_connections", "Open client connections.", server->connection_count());
  }
  out.counter("vantor_attaches_total", "Attachments made, first ones and reconnects.", pool.attach_count());
  out.counter("vantor_idle_replacements_total", "Idle attachments found gone before they were lent.",
              pool.idle_replacements());
  out.counter("vantor_silent_cuts_total", "Round trips cut: the server was not running them.", pool.silent_cuts());
  const db::LinkProbe* probe = figures.probe();
  out.counter("vantor_link_down_total", "Times the database link was found down.",
              probe != nullptr ? probe->down_periods() : 0);
  out.counter("vantor_upgrade_runs_total", "Schema upgrade runs.", figures.upgrade_runs());
  write_device_metrics(out, figures.devices());
  write_dictionary_metrics(out, figures);
  out.family("vantor_build_info", "The version and commit the program was built from; always 1.", "gauge");
  // The sample's value is always 1; the information is carried in the version and commit labels.
  out.sample("vantor_build_info", {{"version", version()}, {"commit", commit()}}, std::uint64_t{1});
  write_process_metrics(out, figures.started());
  http::HttpAnswer answer = text_answer(200, out.take());
  // 0.0.4 is the version of the Prometheus text exposition format, which scrapers read from the
  // content type.
  answer.content_type = "text/plain; version=0.0.4; charset=utf-8";
  return answer;
}

// Made once, on the first request that asks (it prepares the statements on an attachment
// of its own), then kept.
http::HttpAnswer openapi_answer(const http::HttpRequest&, ApiSource& api) {
  // A throw means nothing was stored, so the next request tries the database again. Meanwhile the
  // failure becomes a 503 instead of leaving this function.
  try {
    return http::HttpAnswer("application/json", api.api_description());
  } catch (const std::exception& failure) {
    return text_answer(
        503, "the API description reads the answers' columns from the database: " + std::string(failure.what()) + "\n");
  }
}

// The answer for any path that has no route in the table.
http::HttpAnswer not_found_answer(const http::HttpRequest&) { return text_answer(404, "not found\n"); }

}  // namespace vantor::shell
