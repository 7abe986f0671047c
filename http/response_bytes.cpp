// Response status line and headers.
#include "http/response_bytes.hpp"

#include <ctime>

namespace vantor::http {

// Builds the HTTP Date value from the current UTC time, such as "Tue, 05 Nov 2024 09:03:07 GMT",
// which is 29 characters and fits the 40-byte buffer; the names come from the fixed tables, so the
// text does not follow the process locale.
std::string http_date_now() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm gmt{};
  gmtime_r(&now, &gmt);
  char buffer[40];
  std::snprintf(buffer, sizeof(buffer), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[gmt.tm_wday], gmt.tm_mday,
                kMonths[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
  return buffer;
}

std::string response_head(const HttpAnswer& answer, bool keep_alive) {
  std::string head = "HTTP/1.1 ";
  // Any status not listed here, 500 for one, goes out as "200 OK".
  switch (answer.status) {
    case 202: head += "202 Accepted"; break;
    case 304: head += "304 Not Modified"; break;
    case 400: head += "400 Bad Request"; break;
    case 401: head += "401 Unauthorized"; break;
    case 403: head += "403 Forbidden"; break;
    case 404: head += "404 Not Found"; break;
    case 405: head += "405 Method Not Allowed"; break;
    case 409: head += "409 Conflict"; break;
    case 412: head += "412 Precondition Failed"; break;
    case 422: head += "422 Unprocessable Content"; break;
    case 429: head += "429 Too Many Requests"; break;
    case 503: head += "503 Service Unavailable"; break;
    default: head += "200 OK";
  }
  head += "\r\nConnection: ";
  // A streamed answer has no Content-Length, so closing the connection is what marks the end of
  // its body, even when the client asked to keep it alive.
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
  // The answer's own headers follow Date in their stored order; none is checked against the
  // headers already written.
  for (const auto& [name, value] : answer.headers) {
    head += name;
    head += ": ";
    head += value;
    head += "\r\n";
  }
  // The blank line ends the head; the body is not part of this string.
  head += "\r\n";
  return head;
}

}  // namespace vantor::http
