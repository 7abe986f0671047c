// Device keys, scopes and the bound of requests in flight per device.
#include "http/front/device_admission.hpp"

#include "http/devices/request_credentials.hpp"
#include "http/front/request_key.hpp"

namespace vantor::http {
namespace {

// The key the request presents, or why it presents none that can be looked up: two
// "key=" parameters, or one that says other than the Bearer header, are refused rather
// than guessed between.
std::optional<std::string> presented_key(const HttpRequest& request, const std::vector<std::string>& keys,
                                         std::string& why) {
  const std::string bearer = bearer_token(request.authorization);
  if (keys.size() > 1) {
    why = std::to_string(keys.size()) + " device keys (key=***) in one request: refused (401)";
    return std::nullopt;
  }
  if (!keys.empty() && !bearer.empty() && keys.front() != bearer) {
    why = "a device key (key=***) that differs from the Authorization header's: refused (401)";
    return std::nullopt;
  }
  return bearer.empty() && !keys.empty() ? keys.front() : bearer;
}

}  // namespace

DeviceCheck check_device(HttpRequest& request, const Route& route, const RequestOptions& options,
                         DeviceRegistry* devices) {
  const DeviceKeys* keys = options.device_keys.get();
  TakenCredentials taken = take_credentials(request, keys != nullptr, route.writes != Writes::No);
  request.device_keys_taken = static_cast<int>(taken.keys.size());
  if (taken.request_id) request.idempotency_keys.push_back(std::move(*taken.request_id));
  if (keys != nullptr) {
    std::string why;
    const std::optional<std::string> presented = presented_key(request, taken.keys, why);
    if (!presented) return {encode::AnswerStatus(401), why};
    const Device* device = keys->find(*presented);
    if (device == nullptr) {
      return {encode::AnswerStatus(401),
              presented->empty() ? "no device key: refused (401)" : "a device key that is not known: refused (401)"};
    }
    request.device = device->name;
    request.device_scope = scope_name(device->scope);
    if (!scope_covers(device->scope, route.scope())) {
      return {encode::AnswerStatus(403), "device " + device->name + " (" + std::string(scope_name(device->scope)) +
                                             ") may not call a route of scope " +
                                             std::string(scope_name(route.scope())) + ": refused (403)"};
    }
  }
  // a key that cannot serve is refused before the write waits for a worker or the database
  if (auto refused = write_key_refusal(request, route)) return {refused->status(), refused->what()};
  if (devices == nullptr || options.device_inflight == 0) return {};
  auto hold = devices->enter(request.counted_as(), options.device_inflight);
  if (!hold) {
    return {encode::AnswerStatus(429), (request.device.empty() ? "client " : "device ") + request.counted_as() +
                                           " has " + std::to_string(options.device_inflight) +
                                           " requests in flight (device_inflight): refused (429)"};
  }
  return {std::nullopt, {}, std::move(hold)};
}

HttpAnswer refusal_answer(encode::AnswerStatus status) {
  HttpAnswer answer(std::string(encode::kErrorContentType), std::string(encode::kErrorText), status);
  if (status == 401) answer.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"vantor\"");
  if (status == 429) answer.headers.emplace_back("Retry-After", "1");
  if (status == 503) answer.headers.emplace_back("Retry-After", "5");  // room comes as answers go out
  return answer;
}

}  // namespace vantor::http
