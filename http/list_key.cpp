// A list request's parameters as one text.
#include "http/list_key.hpp"

#include "http/param_list.hpp"
#include "http/route_table.hpp"

namespace vantor::http {

std::string list_key(const HttpRequest& request, const Route& route) {
  if (route.reading == ParamReading::None) return {};
  std::string key;
  for (const auto& entry : build_param_list(request)) {
    if (!key.empty()) key += '&';
    key += entry;
  }
  return key;
}

}  // namespace vantor::http
