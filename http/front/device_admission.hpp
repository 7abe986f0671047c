// Whether a request may run, decided on the event loop before it is scheduled: its device
// key (when devices have keys) and the route's scope, then the device's requests in
// flight. Nothing of a refused request runs.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "http/devices/device_registry.hpp"
#include "http/message/http_request.hpp"
#include "http/routes/request_context.hpp"
#include "http/routes/route_table.hpp"

namespace vantor::http {

// A 429 goes out this long after the request came: a device that loops without heeding
// Retry-After gets a few refusals a second per connection, and costs the server little.
inline constexpr std::chrono::milliseconds kTooManyPause{250};

struct DeviceCheck {
  // 401, 403 or 429 for the device; 422, or 200 with the error answer, for a write's key
  // that cannot serve; none: the request may run
  std::optional<encode::AnswerStatus> refusal;
  std::string why;             // for the log, never the key
  std::shared_ptr<void> hold;  // its place among its device's requests in flight
};

// Takes the device keys ("key=" wherever it stands, while devices have keys) and a last
// "rid=" (on a route that writes) out of the request's parameters, names its device and
// takes its place in flight; the refusal when it may not run.
DeviceCheck check_device(HttpRequest& request, const Route& route, const RequestOptions& options,
                         DeviceRegistry* devices);

// The answer of a refused request: "Some Error !!" with its status, a challenge with 401
// and a time to wait with 429 and 503.
HttpAnswer refusal_answer(encode::AnswerStatus status);

}  // namespace vantor::http
