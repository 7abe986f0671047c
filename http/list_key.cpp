// A list request's parameters as one text.
#include "http/list_key.hpp"

#include "http/param_list.hpp"
#include "http/route_table.hpp"

namespace vantor::http {

std::string list_key(const HttpRequest& request, const Route& route) {
  if (route.reading == ParamReading::None) return {};
  std::vector<std::string> entries = build_param_list(request);
  // a positional route reads its first entries and nothing after them
  if (route.reading == ParamReading::Positional && entries.size() > route.params.size()) {
    entries.resize(route.params.size());
  }
  std::string key;
  for (const auto& entry : entries) {  // each with its length: an "&" inside one is no separator
    key += std::to_string(entry.size());
    key += ':';
    key += entry;
  }
  return key;
}

}  // namespace vantor::http
