// A list request's parameters as one text.
#include "http/coding/list_key.hpp"

#include "http/message/param_list.hpp"
#include "http/message/request_helpers.hpp"
#include "http/routes/route_table.hpp"

namespace vantor::http {

std::string list_key(const HttpRequest& request, const Route& route) {
  if (route.reading == ParamReading::None) return {};
  return list_key(ParamList(build_param_list(request)), route);
}

std::string list_key(const ParamList& params, const Route& route) {
  if (route.reading == ParamReading::None) return {};
  std::string key;
  const auto add = [&key](std::string_view value) {  // with its length: an "&" inside is no separator
    key += std::to_string(value.size());
    key += ':';
    key.append(value);
  };
  if (route.reading == ParamReading::Named) {
    for (const auto& entry : params.entries()) add(entry);
    return key;
  }
  // read by place, as the endpoints read them: the name's length and "=" dropped, whatever
  // the name says, and a missing one as its default
  for (std::size_t i = 0; i < route.params.size(); ++i) {
    const RouteParam& param = route.params[i];
    const std::string value = params.PositionalParam(i, param.name.size() + 1);
    add(value.empty() ? param.when_missing : value);
  }
  return key;
}

}  // namespace vantor::http
