// Absolute-form targets.
#include "http/message/request_target.hpp"

#include "text/ascii.hpp"

namespace vantor::http {

std::string origin_form(std::string_view target) {
  const std::size_t scheme_end = target.find("://");
  if (scheme_end == std::string_view::npos || target.empty() || target.front() == '/') return std::string(target);
  const std::string scheme = text::ascii_lowercase(target.substr(0, scheme_end));
  if (scheme != "http" && scheme != "https") return std::string(target);
  const std::string_view rest = target.substr(scheme_end + 3);
  const std::size_t path = rest.find_first_of("/?");
  if (path == std::string_view::npos) return "/";
  std::string origin;
  origin.reserve(rest.size() - path + 1);
  if (rest[path] == '?') origin += '/';  // a query with no path asks for the root
  origin += rest.substr(path);
  return origin;
}

}  // namespace vantor::http
