// Header fields that are lists (Accept-Encoding, If-None-Match): a client or a proxy may
// send one in several lines, and those lines are one list, in the order they came
// (RFC 9110, 5.3). Reading only the first line would miss what the others say.
#pragma once

#include <string>
#include <string_view>
#include <utility>  // before Beast, which uses std::exchange

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/fields.hpp>

namespace vantor::http {

// Every line of the header name, joined with ", " in the order sent, empty lines left out;
// "" when there is none.
std::string header_list(const boost::beast::http::fields& fields, boost::beast::http::field name);
// The same for a header Beast has no name of its own for (Available-Dictionary).
std::string header_list(const boost::beast::http::fields& fields, std::string_view name);

// An Idempotency-Key header's value: a quoted string (as the draft's structured field)
// or the bare text, the header's own blanks around it dropped.
std::string idempotency_key_of(std::string_view header);

}  // namespace vantor::http
