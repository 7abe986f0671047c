// The head of a request's log block: who called what with which parameters.
#pragma once

#include <string_view>

#include "http/exchange.hpp"
#include "http/http_request.hpp"
#include "http/param_list.hpp"
#include "http/request_log.hpp"

namespace vantor::http {

// The request's parameters, logged as the head of its block: the client (and its device),
// the path, each parameter, and a line for one whose characters the database cannot hold.
ParamList logged_request(const HttpRequest& request, std::string_view path, RequestLog& log);
inline ParamList logged_request(Exchange& exchange) {
  return logged_request(exchange.request, exchange.path, exchange.log);
}

}  // namespace vantor::http
