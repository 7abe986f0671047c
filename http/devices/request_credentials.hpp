// What a request says of who sends it and whether it was sent before: the device key
// (an "Authorization: Bearer" header, or a parameter "key=" for a client that can only be
// given a URL) and the write's idempotency key (an "Idempotency-Key" header, or a last
// parameter "rid="). The parameters are taken out of the request before any route reads
// its parameters, so that none sees them, "/myjson" and the positional ones included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::http {

struct HttpRequest;

struct TakenCredentials {
  std::vector<std::string> keys;          // the values of every "key=", in order
  std::optional<std::string> request_id;  // of a last "rid="
};

// Takes (when take_keys) every parameter whose decoded name is "key", in any case and
// wherever it stands, out of the query and a form body: a client given a base URL
// "...?key=K" appends its own parameters behind it. Then (when take_rid) a last "rid=",
// from the query, or from a form body when the query has none. Values are
// percent-decoded; the other parameters keep their order and their bytes.
TakenCredentials take_credentials(HttpRequest& request, bool take_keys, bool take_rid);

// The token of "Bearer TOKEN" (the scheme in any case); empty for another scheme.
std::string bearer_token(std::string_view authorization);

}  // namespace vantor::http
