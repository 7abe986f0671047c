// The live feed of the operator console.
#include "shell/core/console_feed.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "encode/base64.hpp"
#include "http/message/request_log.hpp"
#include "text/json_string.hpp"

namespace vantor::shell {
namespace {

using namespace std::chrono_literals;

constexpr auto kPingEvery = 15s;     // a viewer that went away is found at the next write
constexpr auto kFlushAfter = 100ms;  // what comes meanwhile goes to the viewers in one write
constexpr auto kSampleEvery = 1s;    // the counters' history

std::string local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%H:%M:%S", &local);
  return text;
}

std::string sse(std::string_view name, const std::string& data) {
  return "event: " + std::string(name) + "\ndata: " + data + "\n\n";
}

// The block as the console prints it, with what the page filters it by: every field but
// its number and time (taken together under the feed's lock, so that they rise together),
// made before the lock is taken, in one string grown once or twice.
std::string block_fields(const http::LogBlock& block) {
  std::string text = http::joined_lines(block.entries);
  if (block.access) {
    text += *block.access;
    text += '\n';
  }
  char milliseconds[32];
  std::snprintf(milliseconds, sizeof(milliseconds), "%.1f", block.milliseconds);
  std::string fields;
  fields.reserve(text.size() + text.size() / 8 + 192);
  const auto field = [&fields](std::string_view name, std::string_view value) {
    fields += ",\"";
    fields += name;
    fields += "\":";
    text::append_json_quoted(value, fields);
  };
  field("route", block.route);
  field("outcome", block.outcome);
  field("client", block.client);
  if (!block.device.empty()) field("device", block.device);
  fields += ",\"ms\":";
  fields += milliseconds;
  field("text", text);
  fields += '}';
  return fields;
}

std::string block_event(std::uint64_t number, std::string_view fields) {
  std::string event;
  event.reserve(fields.size() + 72);  // the event's name, the number and the time
  event += "event: block\ndata: {\"n\":";
  event += std::to_string(number);
  event += ",\"time\":";
  text::append_json_quoted(local_time_now(), event);
  event += fields;
  event += "\n\n";
  return event;
}

std::string plain_base64(std::string_view bytes) {
  std::string text = encode::StreamToBase64(bytes);
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

ConsoleFeed::ConsoleFeed(http::ActivityLog& front, const http::Metrics& metrics) : front_(front), metrics_(metrics) {}

ConsoleFeed::~ConsoleFeed() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  clock_ = nullptr;
  for (auto& viewer : viewers_) viewer->close();  // their connections are gone by now
}

void ConsoleFeed::run_timers_on(http::HttpServer& server) {
  {
    std::lock_guard lock(mutex_);
    clock_ = &server;
  }
  server.every(kSampleEvery, [this] { sample(); });
  server.every(kPingEvery, [this] { ping(); });
}

// Before the clock's server stops: no flush is set on it any more.
void ConsoleFeed::stop_timers() {
  std::lock_guard lock(mutex_);
  clock_ = nullptr;
}

void ConsoleFeed::publish(http::LogBlock block) {
  const std::string fields = block_fields(block);
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = ++blocks_;
    ConsoleBlock kept{number, block_event(number, fields)};
    if (!viewers_.empty()) {
      broadcast(kept.event);
      if (block.picture) {
        ++picture_number_;
        const bool fits = block.picture->size() <= kMaxPictureBytes;
        picture_ = fits ? plain_base64(*block.picture) : std::string();
        broadcast(sse("picture", "{\"n\":" + std::to_string(picture_number_) +
                                     ",\"bytes\":" + std::to_string(block.picture->size()) +
                                     ",\"refused\":" + (fits ? "false" : "true") + "}"));
      }
    }
    recent_.add(std::move(kept));
  }
  front_.publish(std::move(block));
}

void ConsoleFeed::status(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::string event =
      sse("status", "{\"time\":" + text::json_quoted(local_time_now()) + ",\"line\":" + text::json_quoted(line) + "}");
  broadcast(event);
  status_lines_.push_back(std::move(event));
  if (status_lines_.size() > kStatusLines) status_lines_.pop_front();
}

std::shared_ptr<ViewerQueue> ConsoleFeed::open_viewer() {
  std::lock_guard lock(mutex_);
  forget_gone_viewers();
  if (viewers_.size() >= kMaxViewers || stopping_) return nullptr;
  auto viewer = std::make_shared<ViewerQueue>();
  viewer->push(": vantor console\n\n");
  for (const auto& line : status_lines_) viewer->push(line);
  // the newest blocks that fit in half the queue, sent oldest first as they came
  auto newest = recent_.newest(ViewerQueue::kMaxBytes / 2);
  for (auto block = newest.rbegin(); block != newest.rend(); ++block) viewer->push(std::move(block->event));
  viewer->flush();  // all of it goes with the answer's head
  viewers_.push_back(viewer);
  return viewer;
}

std::size_t ConsoleFeed::viewers() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(viewers_.begin(), viewers_.end(), [](const auto& viewer) { return !viewer->gone(); }));
}

std::uint64_t ConsoleFeed::dropped() const {
  std::lock_guard lock(mutex_);
  std::uint64_t dropped = dropped_by_gone_;
  for (const auto& viewer : viewers_) dropped += viewer->dropped();
  return dropped;
}

std::pair<std::uint64_t, std::string> ConsoleFeed::picture() const {
  std::lock_guard lock(mutex_);
  return {picture_number_, picture_};
}

std::size_t ConsoleFeed::bytes_held() const {
  std::lock_guard lock(mutex_);
  std::size_t bytes = recent_.bytes() + picture_.capacity();
  for (const auto& line : status_lines_) bytes += line.size();
  for (const auto& viewer : viewers_) bytes += viewer->bytes();
  return bytes;
}

void ConsoleFeed::broadcast(const std::string& event) {
  for (const auto& viewer : viewers_) viewer->push(event);
  if (viewers_.empty() || flush_due_ || clock_ == nullptr) return;
  flush_due_ = true;
  clock_->after(std::chrono::duration_cast<std::chrono::milliseconds>(kFlushAfter), [this] { flush(); });
}

void ConsoleFeed::forget_gone_viewers() {
  std::erase_if(viewers_, [this](const auto& viewer) {
    if (!viewer->gone()) return false;
    dropped_by_gone_ += viewer->dropped();
    return true;
  });
  if (viewers_.empty()) picture_ = std::string();  // kept for viewers only
}

void ConsoleFeed::flush() {
  std::lock_guard lock(mutex_);
  flush_due_ = false;
  for (const auto& viewer : viewers_) viewer->flush();
}

// Every kPingEvery the viewers get a comment line, so that one that went away is found
// and let go.
void ConsoleFeed::ping() {
  std::lock_guard lock(mutex_);
  if (!viewers_.empty()) broadcast(": ping\n\n");
}

void ConsoleFeed::sample() {
  history_.sample(metrics_.totals());
  std::lock_guard lock(mutex_);
  forget_gone_viewers();
}

}  // namespace vantor::shell
