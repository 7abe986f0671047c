// Writing an answer: counted in the answer budget until its last byte is out, sent in
// slices (or streamed), then the next request, or the drain before the close.
#include "http/connection/session/session.hpp"

#include <utility>  // before Asio, which uses std::exchange

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <vector>

#include "http/message/answer_stream.hpp"
#include "http/message/response_bytes.hpp"

namespace vantor::http {
namespace {

namespace asio = boost::asio;
using error_code = boost::system::error_code;

// Answers go out in slices: no write waits on more than this many bytes at once.
constexpr std::size_t kWriteSlice = 256 * 1024;
// After the last answer of a connection, what the client still sends is read and thrown
// away for this long, or up to this many bytes, before the connection closes.
constexpr std::chrono::seconds kDrainTime{2};
constexpr std::size_t kDrainBytes = 1024 * 1024;

}  // namespace

void Session::give_back_answer_room() {
  if (answer_held_ > 0) state_->answers.release(std::exchange(answer_held_, 0));
}

// A finished answer is counted in the budget as it is: it is held already. Requests
// that build large answers wait before they start while the budget is spent.
void Session::answer_with(HttpAnswer answer) {
  give_back_body_room();
  if (closed_) return;
  error_code ignored;
  stream_.socket().cancel(ignored);  // ends the watch for a hang-up
  answer_ = std::move(answer);
  first_request_ = FirstRequest::Answered;
  running_.reset();
  if (answer_.stream) {
    keep_alive_ = false;
    in_request_ = false;  // nothing of the server waits on a stream: a stop closes it at once
  }
  head_bytes_ = response_head(answer_, keep_alive_ && !state_->stop_asked);
  // what the answer holds, room its text grew into included, until the last byte is out
  answer_held_ = head_bytes_.size() + answer_.body.capacity();
  state_->answers.take(answer_held_);
  write(0);
}

// Writes from offset of the body on; the head goes with the first slice. A HEAD
// request gets the headers of the same answer, with its length, but no body: a body
// would be read by a keep-alive client as the start of its next answer.
void Session::write(std::size_t offset) {
  const std::size_t body = head_ ? 0 : answer_.body.size();
  const std::size_t slice = std::min(kWriteSlice, body - offset);
  std::vector<asio::const_buffer> buffers;
  if (offset == 0) buffers.push_back(asio::buffer(head_bytes_));
  if (slice > 0) buffers.push_back(asio::buffer(answer_.body.data() + offset, slice));
  stream_.expires_after(state_->settings.write_timeout);
  asio::async_write(stream_, buffers, [self = shared_from_this(), offset, slice, body](error_code ec, std::size_t) {
    if (ec || self->closed_) return self->finish_answer(false);
    if (offset + slice < body) return self->write(offset + slice);
    if (self->answer_.stream) return self->pump_stream();
    self->finish_answer(true);
  });
}

// A streamed answer: what the stream has goes out; while it has nothing, no timer runs
// and the stream calls back (its own pings find a client that went away).
void Session::pump_stream() {
  if (closed_) return;
  auto more = answer_.stream->take();
  if (!more) return finish_answer(false);
  if (more->empty()) {
    stream_.expires_never();
    answer_.stream->when_ready(
        [self = shared_from_this()] { asio::post(self->stream_.get_executor(), [self] { self->pump_stream(); }); });
    return;
  }
  streamed_ = std::move(*more);
  stream_.expires_after(state_->settings.write_timeout);
  asio::async_write(stream_, asio::buffer(streamed_), [self = shared_from_this()](error_code ec, std::size_t) {
    if (ec || self->closed_) return self->finish_answer(false);
    self->pump_stream();
  });
}

void Session::finish_answer(bool written) {
  if (answer_.stream) answer_.stream->close();
  answer_ = {};
  head_bytes_ = {};
  give_back_answer_room();
  admitted_.reset();
  in_request_ = false;
  if (!written) return close();
  if (!keep_alive_ || state_->stop_asked) return close_after_answer();
  if (buffer_.capacity() > kKeptBuffer) buffer_.shrink_to_fit();
  wait_for_request();
}

// The last answer is out: the sending side closes (the client reads the end of it), and
// what the client still sends is read and dropped for a bounded while. Closing with
// unread input at once would reset the connection, and a reset can overtake the tail of
// the answer still on its way.
void Session::close_after_answer() {
  error_code ignored;
  stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  buffer_.consume(buffer_.size());
  stream_.expires_after(kDrainTime);
  drain(0);
}

void Session::drain(std::size_t drained) {
  stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this(), drained](error_code ec, std::size_t n) {
    if (ec || self->closed_ || drained + n > kDrainBytes) return self->close();
    self->drain(drained + n);
  });
}
}  // namespace vantor::http
