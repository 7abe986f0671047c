// What is kept of a request: who called what with which parameters (the head of its log
// block), and once it is answered its counts, its access line and its published block.
#pragma once

#include <string_view>

#include "http/request_front.hpp"
#include "http/route_table.hpp"

namespace vantor::http {

// The request's parameters, logged as the head of its block: the client (and its device),
// the path, each parameter, and a line for one whose characters the database cannot hold.
ParamList logged_request(const HttpRequest& request, std::string_view path, RequestLog& log);

// The request's answer, coded for the client when compression is on, counted in the
// metrics and the devices (its time from its arrival), its access line written and its
// block published.
HttpAnswer published(const HttpRequest& request, std::string_view path, const Route& route, HttpAnswer answer,
                     Outcome outcome, ServerContext& server, const RequestOptions& options, RequestLog& log);

}  // namespace vantor::http
