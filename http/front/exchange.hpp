// One request on its way through the clients' port: what was asked (its route, device,
// key and codings are in the request), its parameters as its endpoint reads them (built
// once, here), the options it runs under from start to end, the key its write runs with,
// its log block, and what it is answered. Each stage takes it by reference and leaves its
// part in it; the stage runner (http/front/request_front.cpp) calls them in turn.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "http/message/http_request.hpp"
#include "http/message/param_list.hpp"
#include "http/message/request_log.hpp"
#include "http/record/metrics.hpp"
#include "http/routes/request_context.hpp"
#include "http/writes/write_key_rules.hpp"

namespace vantor::http {

struct Route;

// What a route's run gives: its answer and what kind of answer that is.
struct RouteResult {
  HttpAnswer answer;
  Outcome outcome;
};

struct Exchange {
  // request: routed already.
  Exchange(const HttpRequest& asked, std::shared_ptr<const RequestOptions> snapshot)
      : request(asked),
        path(path_of(asked.target)),
        route(*asked.route),
        params(build_param_list(asked)),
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
  const ParamList params;
  const std::shared_ptr<const RequestOptions> snapshot;  // held for the whole run
  const RequestOptions& options;
  // The key its write runs with once the run decided it (the client's, or one of the
  // server's for a write sent without); none for a read, or a write run without one.
  std::optional<WriteKey> key;
  RequestLog log;
  HttpAnswer answer;
  Outcome outcome = Outcome::Data;
};

}  // namespace vantor::http
