// The head of a request's log block: who called what with which parameters.
#pragma once

#include <string_view>

#include "http/front/exchange.hpp"
#include "http/message/http_request.hpp"
#include "http/message/param_list.hpp"
#include "http/message/request_log.hpp"

namespace vantor::http {

// The head of a request's block: the client (and its device), the path, each parameter,
// and a line for one whose characters the database cannot hold.
void log_head(const HttpRequest& request, std::string_view path, const ParamList& params, RequestLog& log);
inline void logged_request(Exchange& exchange) {
  log_head(exchange.request, exchange.path, exchange.params, exchange.log);
}

}  // namespace vantor::http
