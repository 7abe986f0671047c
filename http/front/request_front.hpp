// IdHTTPServer1CommandGet: the one handler every GET, POST and HEAD request of the
// clients' port runs through, and the request front that offers it to the transport.
#pragma once

#include <memory>
#include <optional>

#include "http/connection/request_runner.hpp"
#include "http/front/server_context.hpp"
#include "http/message/http_request.hpp"

namespace vantor::http {

// Borrows an attachment (the empty answer when the database cannot be reached; the
// request's first round trip checks it), logs the caller, runs the endpoint of the
// request's route and finishes the answer. A failure the endpoint does not catch gives
// "Some Error !!"; a path without a route "Bye Bye ", as does a route of the caller's own
// statement while the ad-hoc setting closes it (without touching the database).
// The log block of the request is published when it ends. A request not routed yet is
// routed first.
HttpAnswer IdHTTPServer1CommandGet(const HttpRequest& request, ServerContext& server);

// Routes a request by its lower-cased path: its route and route class.
void route_request(HttpRequest& request);

class RequestFront final : public RequestRunner {
 public:
  explicit RequestFront(ServerContext& server) : server_(server) {}

  // The lists' anchors have a route while the operator keeps them.
  void route(HttpRequest& request) override;
  // Takes the device key and rid= off the request, names its device and refuses it when
  // it may not run (401, 403), its device has too many in flight (429), or its write's key
  // cannot serve (422, or the error answer where the route keeps no key).
  Admission admit(HttpRequest& request) override;
  // The request at once, for one that cannot wait on a lock, when an attachment is free
  // and no upgrade runs or waits; nothing otherwise.
  std::optional<HttpAnswer> run_now_if_free(const HttpRequest& request) override;
  HttpAnswer run(const HttpRequest& request) override { return IdHTTPServer1CommandGet(request, server_); }
  // Reads of a big list that name the same parameters share a build while the operator
  // lets them (share_builds): never a write, the caller's own statement or an anchor.
  std::string share_key(const HttpRequest& request) override;
  std::shared_ptr<SharedBuild> build_shared(const HttpRequest& request) override;
  // Its own log block (with "shared the build of …" when built for another), coding and
  // counts, as if it had built the answer itself.
  HttpAnswer answer_shared(const HttpRequest& request, SharedBuild& build, bool last) override;
  // 503 with Retry-After, logged, counted and coded as any refusal.
  HttpAnswer answer_busy(const HttpRequest& request) override;

 private:
  ServerContext& server_;
};

}  // namespace vantor::http
