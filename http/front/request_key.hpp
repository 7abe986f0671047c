// The idempotency key a request's write carries, by its route's rules: refused before
// anything runs when it cannot serve.
#pragma once

#include <optional>

#include "http/writes/write_key_rules.hpp"

namespace vantor::http {

struct HttpRequest;
struct Route;
class ParamList;

// The request's idempotency key as its write keeps it; none for a request without one or
// a route that does not write. Throws WriteKeyRefused for a route that writes and cannot
// keep a key, and for a key that cannot serve (empty, malformed, two that differ):
// ignoring it could count twice.
std::optional<WriteKey> write_key_of(const HttpRequest& request, const Route& route, const ParamList& params);
// Why the request's idempotency key refuses its write before anything runs (a route that
// writes and cannot keep one, two that differ, one that cannot serve); nothing when it
// may run.
std::optional<WriteKeyRefused> write_key_refusal(const HttpRequest& request, const Route& route);

}  // namespace vantor::http
