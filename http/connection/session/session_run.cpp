// A request's run on the workers: alone, after its admission there (a big body), or as a
// member of a shared build; its answer handed back to the connection's loop.
#include "http/connection/session/session.hpp"

#include <utility>  // before Asio, which uses std::exchange

#include <boost/asio/post.hpp>

namespace vantor::http {
namespace {

namespace asio = boost::asio;

}  // namespace

// On a worker. A client that hung up while its request waited is not served: a
// scanner that gave up sends its count again, and it must not count twice.
void Session::run(const HttpRequest& request) {
  if (client_gone_) {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    return;
  }
  post_answer(state_->runner.run(request));
}

// A request whose body would take the loop milliseconds to scan: admitted (its keys taken
// out of the form) on a worker in the lookups' lane, which any worker takes and no answer
// budget holds back, so that a refusal is as quick as one on the loop; then run in its own
// lane, never shared (its build key is its body's). Its place in flight goes with it.
void Session::admit_and_run_on_worker(HttpRequest request) {
  running_ = request.cancellation;
  watch_for_hang_up();
  auto self = shared_from_this();
  state_->workers.post(WorkerJob{
      [self, request = std::move(request)]() mutable {
        Admission admission = self->state_->runner.admit(request);
        if (admission.refusal) {
          asio::post(self->stream_.get_executor(),
                     [self, answer = std::move(*admission.refusal), pause = admission.pause]() mutable {
                       self->refuse(std::move(answer), pause);
                     });
          return;
        }
        self->run_admitted(std::move(request), std::move(admission.hold));
      },
      [self] { asio::post(self->stream_.get_executor(), [self] { self->close(); }); },
      RouteClass::Lookup,
  });
}

void Session::run_admitted(HttpRequest request, std::shared_ptr<void> hold) {
  auto self = shared_from_this();
  const RouteClass lane = request.route_class;
  state_->workers.post(WorkerJob{
      [self, request = std::move(request), hold]() mutable {
        if (self->client_gone_) {
          asio::post(self->stream_.get_executor(), [self] { self->close(); });
          return;
        }
        HttpAnswer answer = self->state_->runner.run(request);
        asio::post(self->stream_.get_executor(), [self, hold = std::move(hold), answer = std::move(answer)]() mutable {
          self->admitted_ = std::move(hold);
          self->answer_with(std::move(answer));
        });
      },
      [self] { asio::post(self->stream_.get_executor(), [self] { self->close(); }); },
      lane,
  });
}

// A list that others ask for too: its answer comes from the next build of that list,
// made on a worker and coded for this client there; until then the request holds no
// worker.
void Session::join_build(const std::string& key, HttpRequest request) {
  auto self = shared_from_this();
  state_->builds.join(
      key, BuildShare::Member{
               std::move(request),
               [self](HttpRequest request, std::shared_ptr<SharedBuild> build, bool last) {
                 self->answer_from(request, build, last);
               },
               [self] { asio::post(self->stream_.get_executor(), [self] { self->close(); }); },
               [self] { return self->client_gone_.load(); },
               [self](HttpRequest request) { self->post_answer(self->state_->runner.answer_busy(request)); }});
}

// On a worker, as run: a client that left is not answered.
void Session::answer_from(const HttpRequest& request, const std::shared_ptr<SharedBuild>& build, bool last) {
  if (client_gone_ || !build) {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    return;
  }
  post_answer(state_->runner.answer_shared(request, *build, last));
}

void Session::post_answer(HttpAnswer answer) {
  asio::post(stream_.get_executor(), [self = shared_from_this(), answer = std::move(answer)]() mutable {
    self->answer_with(std::move(answer));
  });
}

}  // namespace vantor::http
