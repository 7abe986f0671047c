// The admin listener's own answers, on a port of its own that the clients never see:
// /live (the process serves), /ready (the database answers the link probe and no upgrade
// runs; it never waits for an attachment), /metrics (Prometheus text), /openapi.json.
// Which path gives which: admin_routes.hpp.
#pragma once

#include "http/http_request.hpp"

namespace vantor::shell {

class Application;

http::HttpAnswer live_answer(const http::HttpRequest& request, Application& application);
http::HttpAnswer ready_answer(const http::HttpRequest& request, Application& application);
http::HttpAnswer metrics_answer(const http::HttpRequest& request, Application& application);
http::HttpAnswer openapi_answer(const http::HttpRequest& request, Application& application);
http::HttpAnswer not_found_answer(const http::HttpRequest& request, Application& application);

}  // namespace vantor::shell
