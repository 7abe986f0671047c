// Response status line and headers.
#include "http/message/response_bytes.hpp"

#include <ctime>

namespace vantor::http {

std::string http_date_now() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm gmt{};
  // gmtime_r fills the fields in UTC; tm_wday counts from Sunday as 0 and tm_mon from 0, matching
  // the two tables, and tm_year counts from 1900.
  gmtime_r(&now, &gmt);
  // The format gives 29 characters, so 40 bytes leave room for the terminator.
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[gmt.tm_wday], gmt.tm_mday,
                kMonths[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
  return buffer;
}

std::string response_head(const HttpAnswer& answer, bool keep_alive) {
  std::string head = "HTTP/1.1 ";
  head += std::to_string(answer.status.code());
  head += ' ';
  head += answer.status.reason();
  head += "\r\nConnection: ";
  // A streamed answer has no length, so its end is the connection's close; it is therefore never
  // kept alive.
  head += keep_alive && !answer.stream ? "keep-alive" : "close";
  head += "\r\n";
  if (!answer.content_type.empty()) {
    head += "Content-Type: ";
    head += answer.content_type;
    head += "\r\n";
  }
  if (!answer.stream && answer.status != 304) {  // a 304 has no body, and says no length
    head += "Content-Length: ";
    head += std::to_string(answer.body.size());
    head += "\r\n";
  }
  head += "Date: ";
  head += http_date_now();
  head += "\r\n";
  // The answer's own headers come last, after Date, in the order stored.
  for (const auto& [name, value] : answer.headers) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  // The empty line ends the head; the body is not part of this string.
  head += "\r\n";
  return head;
}

}  // namespace vantor::http
