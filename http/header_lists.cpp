// Joining the lines of a list header.
#include "http/header_lists.hpp"

namespace vantor::http {

// Each line of the header is joined in the order it arrived, with ", " between lines and empty
// lines skipped. For example, lines "gzip", "" and "br" give "gzip, br". No lines at all give "".
std::string header_list(const boost::beast::http::fields& fields, boost::beast::http::field name) {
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

}  // namespace vantor::http
