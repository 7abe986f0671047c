// A request's write key by its route's rules.
#include "http/front/request_key.hpp"

#include "http/message/http_request.hpp"
#include "http/message/param_list.hpp"
#include "http/routes/route_table.hpp"

namespace vantor::http {

std::optional<WriteKeyRefused> write_key_refusal(const HttpRequest& request, const Route& route) {
  if (request.idempotency_keys.empty() || route.writes == Writes::No) return std::nullopt;
  if (!route.once_by_key) {
    return WriteKeyRefused(
        "an idempotency key was sent, and " + std::string(route.path) + " cannot run once by key: refused, nothing run",
        200);
  }
  const std::string& key = request.idempotency_keys.front();
  for (const auto& other : request.idempotency_keys) {
    if (other != key) return WriteKeyRefused("two idempotency keys that differ: 422, nothing run", 422);
  }
  if (const auto fault = write_key_fault(key)) return WriteKeyRefused(*fault + ": 422, nothing run", 422);
  return std::nullopt;
}

// The request's idempotency key as its write keeps it; none for a request without one.
// A route that writes but cannot keep a key refuses one: ignoring it could count twice.
std::optional<WriteKey> write_key_of(const HttpRequest& request, const Route& route, const ParamList& params) {
  if (auto refused = write_key_refusal(request, route)) throw *refused;
  if (request.idempotency_keys.empty() || route.writes == Writes::No) return std::nullopt;
  return WriteKey{request.device, request.idempotency_keys.front(), std::string(route.label),
                  params_hash(params.entries())};
}

}  // namespace vantor::http
