// The one seam between the transport and the application: the server hands every request
// to a runner, which decides its route once and runs it. The request front runs the
// clients' port; the admin answers run the admin listener's.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "http/message/http_request.hpp"

namespace vantor::http {

struct SharedBuild;

// Whether a routed request may run: the answer of one that may not, and what a request
// that may holds until its answer's last byte is written.
struct Admission {
  std::optional<HttpAnswer> refusal;
  std::shared_ptr<void> hold;
  // How long the refusal waits before it goes out (on a timer, holding nothing else).
  std::chrono::milliseconds pause{0};
};

class RequestRunner {
 public:
  virtual ~RequestRunner() = default;
  // On the event loop, once per request, before it is scheduled: sets its route and
  // route class.
  virtual void route(HttpRequest& request) = 0;
  // On the event loop, after route: whether the request may run (who sends it, how many
  // of theirs are in flight). Everyone may by default.
  virtual Admission admit(HttpRequest& request) { return {}; }
  // On the event loop: runs the request at once when it can do so without waiting (an
  // attachment is free, nothing holds the requests off); nothing when it cannot, and the
  // request then goes to a worker.
  virtual std::optional<HttpAnswer> run_now_if_free(const HttpRequest& request) = 0;
  // On a worker: runs the request, waiting for what it needs within its bounds.
  virtual HttpAnswer run(const HttpRequest& request) = 0;
  // On the event loop, after admit: the key under which identical requests may share one
  // build (BuildShare); empty: the request builds its own.
  virtual std::string share_key(const HttpRequest& request) { return {}; }
  // On a worker: the build that requests of one key share, run for request.
  virtual std::shared_ptr<SharedBuild> build_shared(const HttpRequest& request) { return nullptr; }
  // On a worker: the answer of request from a build it shared; the last of the build's
  // requests takes the build's answer, the others a copy.
  virtual HttpAnswer answer_shared(const HttpRequest& request, SharedBuild& build, bool last) { return {}; }
  // On a worker: the answer of a request that shared a build but found no room for its
  // copy in time: the server is busy (503).
  virtual HttpAnswer answer_busy(const HttpRequest& request) { return HttpAnswer({}, {}, 503); }
};

}  // namespace vantor::http
