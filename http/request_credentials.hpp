// What a request says of who sends it and whether it was sent before: the device key
// (an "Authorization: Bearer" header, or a last parameter "key=" for a client that can
// only be given a URL) and the write's idempotency key (an "Idempotency-Key" header, or a
// last parameter "rid="). The parameters are taken out of the request before any route
// reads its parameters, so that none sees them, "/myjson" and the positional ones included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::http {

struct HttpRequest;

struct TrailingCredentials {
  std::optional<std::string> key;         // of "key="
  std::optional<std::string> request_id;  // of "rid="
};

// Takes "key=" (when take_key) and "rid=" (when take_rid) off the end of the request's
// parameters, in either order, each once: from the query, or from a form body when the
// query has none. Their values are percent-decoded.
TrailingCredentials take_trailing_credentials(HttpRequest& request, bool take_key, bool take_rid);

// The token of "Bearer TOKEN" (the scheme in any case); empty for another scheme.
std::string bearer_token(std::string_view authorization);
// An Idempotency-Key header's value: a quoted string (as the draft's structured field)
// or the bare text, blanks around it dropped.
std::string idempotency_key_of(std::string_view header);

}  // namespace vantor::http
