// One request on its way through the clients' port: what was asked (its route, device,
// key and codings are in the request), the options it runs under from start to end, its
// log block, and what it is answered. Each stage takes it by reference and leaves its
// part in it; the stage runner (http/request_front.cpp) calls them in turn.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "http/http_request.hpp"
#include "http/metrics.hpp"
#include "http/param_list.hpp"
#include "http/request_context.hpp"
#include "http/request_log.hpp"
#include "http/route_run.hpp"

namespace vantor::http {

struct Route;

struct Exchange {
  // request: routed already.
  Exchange(const HttpRequest& asked, std::shared_ptr<const RequestOptions> snapshot)
      : request(asked),
        path(path_of(asked.target)),
        route(*asked.route),
        snapshot(std::move(snapshot)),
        options(*this->snapshot) {}
  Exchange(HttpRequest&& asked, std::shared_ptr<const RequestOptions> snapshot) = delete;  // would dangle
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  void answer_with(RouteResult result) {
    answer = std::move(result.answer);
    outcome = result.outcome;
  }

  const HttpRequest& request;
  const std::string_view path;  // as asked, its case kept
  const Route& route;
  const std::shared_ptr<const RequestOptions> snapshot;  // held for the whole run
  const RequestOptions& options;
  RequestLog log;
  HttpAnswer answer;
  Outcome outcome = Outcome::Data;
};

}  // namespace vantor::http
