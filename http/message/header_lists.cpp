// Joining the lines of a list header.
#include "http/message/header_lists.hpp"

#include "text/ascii.hpp"

namespace vantor::http {

namespace {

// Name is either Beast's field enum or its string_view, so both overloads share one loop.
template <typename Name>
std::string joined_lines(const boost::beast::http::fields& fields, Name name) {
  std::string list;
  const auto [first, last] = fields.equal_range(name);
  for (auto line = first; line != last; ++line) {
    const auto value = line->value();
    if (value.empty()) continue;
    if (!list.empty()) list += ", ";
    list.append(value.data(), value.size());
  }
  return list;
}

}  // namespace

std::string header_list(const boost::beast::http::fields& fields, boost::beast::http::field name) {
  return joined_lines(fields, name);
}

std::string header_list(const boost::beast::http::fields& fields, std::string_view name) {
  // The std::string_view is converted to Beast's string_view so that lookup by an unregistered
  // name works.
  return joined_lines(fields, boost::beast::string_view(name.data(), name.size()));
}

// Blanks around the value are trimmed first, then one pair of enclosing quotes is removed. Blanks
// inside the quotes stay: "\" K \"" gives " K ".
std::string idempotency_key_of(std::string_view header) {
  header = text::trim_header_blanks(header);
  if (header.size() >= 2 && header.front() == '"' && header.back() == '"') {
    header = header.substr(1, header.size() - 2);
  }
  return std::string(header);
}

}  // namespace vantor::http
