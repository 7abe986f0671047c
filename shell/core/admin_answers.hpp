// The admin listener's own answers, on a port of its own that the clients never see:
// /live (the process serves), /ready (the database answers the link probe and no upgrade
// runs; it never waits for an attachment), /metrics (Prometheus text), /openapi.json.
// Which path gives which: admin_routes.hpp.
#pragma once

#include "http/message/http_request.hpp"
#include "shell/core/admin_services.hpp"

namespace vantor::shell {

http::HttpAnswer live_answer(const http::HttpRequest& request);
http::HttpAnswer ready_answer(const http::HttpRequest& request, const Health& health);
http::HttpAnswer metrics_answer(const http::HttpRequest& request, const ServerFigures& figures);
http::HttpAnswer openapi_answer(const http::HttpRequest& request, ApiSource& api);
http::HttpAnswer not_found_answer(const http::HttpRequest& request);

}  // namespace vantor::shell
