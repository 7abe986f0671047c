// Device keys, scopes and the bound of requests in flight per device.
#include "http/device_admission.hpp"

#include "http/request_credentials.hpp"

namespace vantor::http {
// Steps run in a fixed order: trailing credentials are taken out of the request, then the key is
// looked up, then the scope is checked, then the in-flight bound. The first step that fails
// returns its status and message. Success returns status 0 with the hold, and the request stays
// counted in flight for as long as that hold is kept.
DeviceCheck check_device(HttpRequest& request, const Route& route, const RequestOptions& options,
                         DeviceRegistry* devices) {
  const DeviceKeys* keys = options.device_keys.get();
  TrailingCredentials trailing = take_trailing_credentials(request, keys != nullptr, route.once_by_key);
  // A "rid" from the parameters is used only when no idempotency key was already set on the
  // request.
  if (trailing.request_id && request.idempotency_key.empty()) request.idempotency_key = *trailing.request_id;
  if (keys != nullptr) {
    std::string presented = bearer_token(request.authorization);
    // The bearer header wins; a trailing key parameter is read only when no bearer token was sent.
    if (presented.empty() && trailing.key) presented = *trailing.key;
    const Device* device = keys->find(presented);
    if (device == nullptr) {
      return {401,
              presented.empty() ? "no device key: refused (401)" : "a device key that is not known: refused (401)"};
    }
    // Device and scope are set before the scope check, so a 403 still says which device was
    // refused.
    request.device = device->name;
    request.device_scope = scope_name(device->scope);
    if (!scope_covers(device->scope, route.scope())) {
      return {403, "device " + device->name + " (" + std::string(scope_name(device->scope)) +
                       ") may not call a route of scope " + std::string(scope_name(route.scope())) + ": refused (403)"};
    }
  }
  // With no registry or a bound of 0, admission ends here with no hold.
  if (devices == nullptr || options.device_inflight == 0) return {};
  auto hold = devices->enter(request.counted_as(), options.device_inflight);
  if (!hold) {
    return {429, (request.device.empty() ? "client " : "device ") + request.counted_as() + " has " +
                     std::to_string(options.device_inflight) + " requests in flight (device_inflight): refused (429)"};
  }
  return {0, {}, std::move(hold)};
}

// A 401 adds the Bearer challenge and a 429 asks for a retry after one second; other statuses get
// only the error body.
HttpAnswer refusal_answer(int status) {
  HttpAnswer answer(std::string(encode::kErrorContentType), std::string(encode::kErrorText), status);
  if (status == 401) answer.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"vantor\"");
  if (status == 429) answer.headers.emplace_back("Retry-After", "1");
  return answer;
}

}  // namespace vantor::http
