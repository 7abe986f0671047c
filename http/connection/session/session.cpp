// A connection's life: its start and close, the wait for a request, dispatch (inline on
// the loop or to a worker) and the watch for a client that hangs up meanwhile.
#include "http/connection/session/session.hpp"

#include <utility>  // before Asio, which uses std::exchange

#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <vector>

#include "http/connection/client_address.hpp"
#include "http/message/answer_stream.hpp"
#include "http/message/header_lists.hpp"
#include "http/message/request_target.hpp"

namespace vantor::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

bool handled_method(bhttp::verb method) {
  return method == bhttp::verb::get || method == bhttp::verb::post || method == bhttp::verb::head;
}

template <typename Message>
std::string client_of(const Message& message, const std::string& peer, const AccessLists& lists) {
  if (lists.trusted_proxies.empty()) return peer;
  std::vector<std::string_view> forwarded_for;
  for (const auto& field : message) {
    if (beast::iequals(field.name_string(), "X-Forwarded-For")) {
      forwarded_for.emplace_back(field.value().data(), field.value().size());
    }
  }
  return client_address(peer, forwarded_for, lists.trusted_proxies);
}

}  // namespace

Session::Session(tcp::socket socket, std::shared_ptr<ServerState> state, Loop& loop)
    : stream_(std::move(socket)),
      state_(std::move(state)),
      loop_(loop),
      // room for the largest request the settings let in: its header section and body
      buffer_(state_->settings.max_header_bytes + state_->settings.max_body_bytes) {
  std::lock_guard lock(state_->sessions_mutex);
  loop_.sessions.insert(this);
  error_code ignored;
  const auto remote = stream_.socket().remote_endpoint(ignored);
  remote_address_ = ignored ? std::string() : remote.address().to_string();
}

Session::~Session() {
  give_back_body_room();
  give_back_answer_room();
  {
    std::lock_guard lock(state_->sessions_mutex);
    loop_.sessions.erase(this);
  }
  --state_->connections;
  if (state_->stopping) state_->settled.notify_all();
}

void Session::close() {
  closed_ = true;
  if (answer_.stream) answer_.stream->close();  // it holds this session until then
  error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
}

void Session::wait_for_request() {
  if (closed_) return;
  if (state_->stopping) return close();
  if (state_->queue_full()) {
    loop_.parked.push_back([self = shared_from_this()] { self->wait_for_request(); });  // parks again while full
    ++loop_.parked_count;
    return;
  }
  if (buffer_.size() > 0) return read_header();  // the next request is here already
  stream_.expires_after(state_->settings.idle_timeout);
  stream_.async_read_some(buffer_.prepare(512), [self = shared_from_this()](error_code ec, std::size_t n) {
    if (ec) return self->close();
    self->buffer_.commit(n);
    self->read_header();
  });
}

HttpRequest Session::request_from_message() {
  auto& message = parser_->get();
  HttpRequest request;
  request.method = std::string(message.method_string());
  const auto target = message.target();
  request.target = origin_form(std::string_view(target.data(), target.size()));
  request.content_type = std::string(message[bhttp::field::content_type]);
  request.authorization = std::string(message[bhttp::field::authorization]);
  request.accept_encoding = header_list(message, bhttp::field::accept_encoding);
  request.if_none_match = header_list(message, bhttp::field::if_none_match);
  request.available_dictionary = header_list(message, "Available-Dictionary");
  for (const auto& field : message) {
    if (beast::iequals(field.name_string(), "Idempotency-Key")) {
      request.idempotency_keys.push_back(
          idempotency_key_of(std::string_view(field.value().data(), field.value().size())));
    }
  }
  request.body = std::move(message.body());
  request.remote_address = client_of(message, remote_address_, *state_->access.load());
  request.arrived = arrived_;
  return request;
}

// The route is decided here, once; the request carries it to the worker.
void Session::dispatch() {
  stream_.expires_never();
  in_request_ = true;
  if (first_request_ == FirstRequest::Awaited) first_request_ = FirstRequest::Read;
  if (buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();  // a body read through it
  const auto& message = parser_->get();
  keep_alive_ = message.keep_alive();
  head_ = message.method() == bhttp::verb::head;
  if (!handled_method(message.method())) {
    parser_.reset();
    return answer_with(HttpAnswer{});  // other methods: status 200 and an empty body
  }
  HttpRequest request = request_from_message();
  parser_.reset();
  if (!state_->allowed(request.remote_address)) return close();
  state_->runner.route(request);
  // a body past the loop's line is read (its keys, the list's parameters) on a worker
  if (request.body.size() > kInlineBodyBytes) return admit_and_run_on_worker(std::move(request));
  Admission admission = state_->runner.admit(request);
  if (admission.refusal) return refuse(std::move(*admission.refusal), admission.pause);
  admitted_ = std::move(admission.hold);
  // only lookups run on the loop: a big list there would hold the loop's other lookups
  if (runs_inline(request.route_class, request.body.size()) && run_inline(request)) return;
  running_ = request.cancellation;
  watch_for_hang_up();
  if (std::string key = state_->runner.share_key(request); !key.empty()) return join_build(key, std::move(request));
  auto self = shared_from_this();
  const RouteClass lane = request.route_class;
  state_->workers.post(WorkerJob{
      [self, request = std::move(request)] { self->run(request); },
      [self] { asio::post(self->stream_.get_executor(), [self] { self->close(); }); },
      lane,
  });
}

// A refusal can make its client wait first: a device that floods without heeding
// Retry-After is then slowed by its own connections instead of keeping a loop busy with
// refusals. The timer holds the connection and nothing else.
void Session::refuse(HttpAnswer answer, std::chrono::milliseconds pause) {
  if (pause.count() == 0) return answer_with(std::move(answer));
  auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(), pause);
  timer->async_wait([self = shared_from_this(), timer, answer = std::move(answer)](error_code) mutable {
    self->answer_with(std::move(answer));
  });
}

// A request that cannot wait on a lock runs on the loop's thread when an attachment is
// free: no hand-over to a worker and back. True when it ran.
bool Session::run_inline(const HttpRequest& request) {
  if (state_->stopping || !loop_.events.begin_inline()) return false;
  ++state_->inline_running;
  std::optional<HttpAnswer> answer = state_->runner.run_now_if_free(request);
  const bool leading = loop_.events.end_inline();
  state_->inline_ended();
  if (!answer) return false;
  if (leading) {
    answer_with(std::move(*answer));
  } else {  // the loop went on without this thread meanwhile
    post_answer(std::move(*answer));
  }
  return true;
}

// While the request waits for a worker or runs there, the end of the stream or a reset
// tells that the client has gone (one that half-closes after its request counts as gone
// too): a waiting request is not served, a running one is cancelled where it can be.
// Bytes of a next request leave the watch; they are read in their turn.
void Session::watch_for_hang_up() {
  if (buffer_.size() > 0) return;
  stream_.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
    if (ec) return;
    char byte = 0;
    const auto received = ::recv(self->stream_.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      self->client_gone_ = true;
      if (self->running_) self->running_->cancel();
    }
  });
}
}  // namespace vantor::http
