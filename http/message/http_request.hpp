// A request as the transport hands it to the application, and the answer it gives.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "encode/finish_response.hpp"
#include "http/message/cancellation.hpp"
#include "http/message/route_class.hpp"

namespace vantor::http {

struct Route;

struct HttpRequest {
  std::string method;           // as sent: "GET", "POST", "HEAD", ...
  std::string target;           // the request target as sent
  std::string content_type;     // empty when absent
  std::string authorization;    // the Authorization header, empty when absent
  std::string accept_encoding;  // the codings the client takes, empty when it says none
  std::string if_none_match;    // the tags of the versions the client holds
  // The dictionary the client holds for the path (Available-Dictionary), empty when none.
  std::string available_dictionary;
  // A write's idempotency keys as sent: each Idempotency-Key header line, then a last
  // parameter "rid=" on a route that writes; none when absent. More than one that differ,
  // or one that cannot serve, refuse the write.
  std::vector<std::string> idempotency_keys;
  std::string body;
  std::string remote_address;
  // When its first byte arrived: every wait of the request counts from here.
  std::chrono::steady_clock::time_point arrived = std::chrono::steady_clock::now();
  // Cancelled by the connection when the client hangs up while the request runs.
  std::shared_ptr<Cancellation> cancellation = std::make_shared<Cancellation>();
  // Decided once, by the application's router, before the request is scheduled.
  const Route* route = nullptr;
  RouteClass route_class = RouteClass::Lookup;
  // The place of the route in its runner's own table, for a runner whose routes are not
  // the clients' (the admin listener's); -1: none, or the runner has no table of its own.
  int own_route = -1;
  // Who sends it, decided with the route: the name of its device key and its scope ("read",
  // "write", "adhoc"); both empty while there are no device keys.
  std::string device;
  std::string_view device_scope;
  // How many "key=" parameters were taken out: the log shows each as "key=***".
  int device_keys_taken = 0;
  // A form body that held nothing but device keys: the parameters are the query's alone,
  // as they would be had the client sent no key.
  bool form_body_taken = false;

  // Requests that can wait on a row lock never take every worker.
  bool may_wait_on_lock() const { return http::may_wait_on_lock(route_class); }
  // Whose requests are counted together: the key's device, or the client address (the
  // proxy's own, unless trusted_proxy names it) while there are no keys.
  const std::string& counted_as() const { return device.empty() ? remote_address : device; }
};

class AnswerStream;

// A finished answer, with what only the admin listener's pages use: headers of their own
// and a body that goes on as it comes.
struct HttpAnswer : encode::FinishedAnswer {
  HttpAnswer() = default;
  HttpAnswer(encode::FinishedAnswer finished) : encode::FinishedAnswer(std::move(finished)) {}  // NOLINT: implicit
  HttpAnswer(std::string type, std::string text, encode::AnswerStatus code = 200)
      : encode::FinishedAnswer{std::move(type), std::move(text), code} {}

  // Further header lines, after the usual ones.
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the stream's text follows the body until it ends or the client goes; the
  // answer has no length and the connection closes after it.
  std::shared_ptr<AnswerStream> stream;
};

}  // namespace vantor::http
