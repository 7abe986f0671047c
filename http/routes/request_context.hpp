// Everything an endpoint works with: its parameters, its answer, the database session of
// its request, the log and the operator's option.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "db/session.hpp"
#include "encode/finish_response.hpp"
#include "http/devices/device_keys.hpp"
#include "http/message/cancellation.hpp"
#include "http/message/request_helpers.hpp"
#include "http/message/request_log.hpp"

namespace vantor::http {

// What a request answers when nothing else is set: a path without a route, or an
// endpoint whose failure is turned into it.
inline constexpr std::string_view kFallbackAnswer = "Bye Bye ";

// What the routes that run the caller's own statement may do: anything the login may
// (on), plain selects that are never committed (read), nothing (off).
enum class AdhocMode { On, Read, Off };

// The options requests read. A request takes one snapshot when it starts and reads only
// that one: a reload or the console's toggle makes a new snapshot and swaps it in whole, so
// no request sees some values old and some new. The values come from the settings table.
struct RequestOptions {
  bool no_check_digit{};        // "No Check Digit"
  bool echo{};                  // answers echoed into the activity log
  bool access_log{};            // one access line per request
  bool access_json{};           // the access line as a JSON object
  bool json_escape_controls{};  // control characters in JSON strings escaped
  AdhocMode adhoc{};
  std::size_t adhoc_max_bytes{};              // a bigger ad-hoc answer gives the fallback answer; 0: no cap
  std::chrono::milliseconds adhoc_timeout{};  // then cancelled
  bool compression{};                         // validators, 304 and content coding
  std::size_t compress_min_bytes{};           // smaller answers are not coded
  // The item lists' earlier versions offered to clients as dictionaries (with compression).
  bool dictionaries{};
  std::size_t dictionary_min_bytes{};  // a smaller list answer makes no anchor
  // Identical list requests that arrive while their list is being built share the next build.
  bool share_builds{};
  // The devices that may call, by their keys; none: anyone the allow list lets in.
  std::shared_ptr<const DeviceKeys> device_keys;
  std::size_t device_inflight{};          // requests one device may have in flight; 0: no bound
  std::chrono::hours idempotency_keep{};  // how long a write's idempotency key is kept
};

class ServerOptions {
 public:
  explicit ServerOptions(const RequestOptions& first = {}) : current_(std::make_shared<const RequestOptions>(first)) {}

  std::shared_ptr<const RequestOptions> snapshot() const { return current_.load(); }
  void replace(const RequestOptions& next) { current_.store(std::make_shared<const RequestOptions>(next)); }
  // A change of some values on the snapshot as it is then; a change made meanwhile by
  // another thread is not lost.
  template <typename Change>
  void change(Change&& change) {
    auto seen = current_.load();
    std::shared_ptr<const RequestOptions> next;
    do {
      auto copy = std::make_shared<RequestOptions>(*seen);
      change(*copy);
      next = std::move(copy);
    } while (!current_.compare_exchange_weak(seen, next));
  }

 private:
  std::atomic<std::shared_ptr<const RequestOptions>> current_;
};

struct RequestContext {
  const ParamList& params;
  db::DbSession& db;
  RequestLog& log;
  const RequestOptions& options;  // the request's snapshot
  Cancellation& cancellation;
  std::string answer_text{kFallbackAnswer};
  encode::AnswerKind answer_kind = encode::AnswerKind::Json;
};

using Endpoint = void (*)(RequestContext&);

}  // namespace vantor::http
