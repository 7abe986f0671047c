// Reading a request: its header with the limits set where the read starts, then its body
// once the body budget has room for it (waiting unread meanwhile).
#include "http/connection/session/session.hpp"

#include <utility>  // before Asio, which uses std::exchange

#include <boost/beast/http/read.hpp>

namespace vantor::http {
namespace {

namespace bhttp = boost::beast::http;
using error_code = boost::system::error_code;

}  // namespace

// The request's first bytes are here: its limits and its time start now.
void Session::read_header() {
  arrived_ = std::chrono::steady_clock::now();
  parser_.emplace();
  parser_->header_limit(static_cast<std::uint32_t>(state_->settings.max_header_bytes));
  parser_->body_limit(state_->settings.max_body_bytes);
  stream_.expires_after(state_->settings.request_timeout);
  bhttp::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec) return self->close();
    const auto& fields = self->parser_->get();
    if (static_cast<std::size_t>(std::distance(fields.begin(), fields.end())) >
        self->state_->settings.max_header_lines) {
      return self->close();
    }
    self->read_body();
  });
}

// The body counts against the body budget from before its first byte is read: a length
// sent in advance as it says, a chunked one as the largest body let in.
std::size_t Session::body_room_needed() const {
  if (parser_->chunked()) return state_->settings.max_body_bytes;
  return static_cast<std::size_t>(
      std::min<std::uint64_t>(parser_->content_length().value_or(0), state_->settings.max_body_bytes));
}

bool Session::take_body_room() {
  const std::size_t needed = body_room_needed();
  if (needed == 0 || body_room_ > 0) return true;
  auto& bodies = state_->bodies;
  if (!bodies.try_take(needed)) {
    bodies.want_room();
    if (!bodies.try_take(needed)) return false;  // room came back between the two: go on
  }
  body_room_ = needed;
  return true;
}

void Session::give_back_body_room() {
  if (body_room_ == 0) return;
  state_->bodies.release(std::exchange(body_room_, 0));
}

// A body that does not fit waits, unread, until room comes back: its bytes wait in the
// network. The time limit of its arrival stops meanwhile, and the time it waited does not
// count against the request's other waits either.
// A body woken by room that another took first waits again: its clock stays stopped from
// its first wait, or each wake would take the time waited so far from what is left.
void Session::wait_for_body_room() {
  if (!waiting_since_) {
    const auto now = std::chrono::steady_clock::now();
    waiting_since_ = now;
    time_left_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(arrived_ + state_->settings.request_timeout - now);
  }
  stream_.expires_never();
  loop_.body_waiters.push_back([self = shared_from_this()] { self->read_body(); });  // waits again without room
  ++loop_.body_waiter_count;
}

void Session::read_body() {
  if (closed_) return;
  if (state_->stopping) return close();
  if (!take_body_room()) return wait_for_body_room();
  if (waiting_since_) {
    arrived_ += std::chrono::steady_clock::now() - *waiting_since_;
    waiting_since_.reset();
    stream_.expires_after(std::max(time_left_, std::chrono::milliseconds(1)));
  }
  bhttp::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec) return self->close();
    self->dispatch();
  });
}

}  // namespace vantor::http
