// Access lines.
#include "http/record/access_line.hpp"

#include <cstdio>
#include <ctime>

#include "text/control_escape.hpp"

namespace vantor::http {
namespace {

std::string iso_time(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  // The milliseconds below the whole second, which to_time_t leaves out: 1234 ms past the epoch
  // gives 234, written ".234".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  // strftime returns the 19 characters written, and the ".mmmZ" suffix is written from there. Both
  // fit in 40 bytes.
  const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + length, sizeof(text) - length, ".%03dZ", static_cast<int>(millis));
  return text;
}

std::string milliseconds_text(double milliseconds) {
  char text[32];
  // One decimal place: 12.345 gives "12.3".
  std::snprintf(text, sizeof(text), "%.1f", milliseconds);
  return text;
}

// A JSON string: the control characters escaped first (as the activity log shows them),
// then quotes and backslashes.
std::string json_string(std::string_view raw) {
  std::string out = "\"";
  // Controls are escaped before quotes and backslashes, so any backslash the control escape writes
  // is doubled too. Decoding the JSON string then yields the text as the activity log shows it.
  for (const char c : text::escape_controls(raw)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string access_text(const AccessFacts& facts) {
  // Fields are separated by single blanks, in a fixed order. Method and path are escaped here;
  // client, route, outcome and device are inserted as they are. The device field is added only
  // when it is not empty.
  return iso_time(facts.time) + " " + std::string(facts.client) + " " + text::escape_controls(facts.method) + " " +
         text::escape_controls(facts.path) + " " + std::to_string(facts.status) + " " + std::string(facts.route) + " " +
         std::string(facts.outcome) + " " + std::to_string(facts.bytes) + " " + milliseconds_text(facts.milliseconds) +
         (facts.device.empty() ? "" : " device=" + std::string(facts.device));
}

std::string access_json(const AccessFacts& facts) {
  // Status, bytes and ms are bare JSON numbers; the other fields are strings. The time is quoted
  // directly, since iso_time writes only digits and punctuation. The "device" pair is left out
  // when empty.
  return "{\"time\":\"" + iso_time(facts.time) + "\",\"client\":" + json_string(facts.client) +
         ",\"method\":" + json_string(facts.method) + ",\"path\":" + json_string(facts.path) +
         ",\"status\":" + std::to_string(facts.status) + ",\"route\":" + json_string(facts.route) +
         ",\"outcome\":" + json_string(facts.outcome) + ",\"bytes\":" + std::to_string(facts.bytes) +
         ",\"ms\":" + milliseconds_text(facts.milliseconds) +
         (facts.device.empty() ? "" : ",\"device\":" + json_string(facts.device)) + "}";
}

}  // namespace vantor::http
