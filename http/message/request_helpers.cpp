// Parameter reads and date rebuilds.
#include "http/message/request_helpers.hpp"

#include "text/ascii.hpp"
#include "text/dates.hpp"
#include "text/numbers.hpp"
#include "text/utf8.hpp"

namespace vantor::http {
namespace {

// The characters from position first (counted from 1) on, count of them.
std::string characters(std::string_view text, std::size_t first, std::size_t count) {
  // Counts in code points, not bytes, so a multi-byte character is one position:
  // characters("12-05-2024", 4, 2) drops 3 code points and takes 2, giving "05".
  return std::string(text::take_code_points(text::drop_code_points(text, first - 1), count));
}

void require_ten_characters(std::string_view text) {
  // Ten code points reach the last position either rebuild reads (7 + 4 - 1 and 9 + 2 - 1 are both
  // 10); shorter text is refused before any slicing.
  if (text::code_point_count(text) < 10) {
    throw RequestError("'" + std::string(text) + "' is not a valid date");
  }
}

}  // namespace

std::string DayFirstDateText(std::string_view text) {
  require_ten_characters(text);
  // Positions 3 and 6 are skipped whatever they hold: "12-05-2024" and "12.05.2024" both give
  // "12/05/2024"; anything after the tenth character is dropped.
  return characters(text, 1, 2) + "/" + characters(text, 4, 2) + "/" + characters(text, 7, 4);
}

std::string YearFirstDateText(std::string_view text) {
  require_ten_characters(text);
  // "2024-05-12T08:00" takes characters 9–10 ("12"), 6–7 ("05") and 1–4 ("2024"), giving
  // "12/05/2024"; the time part is ignored.
  return characters(text, 9, 2) + "/" + characters(text, 6, 2) + "/" + characters(text, 1, 4);
}

text::DateTime HostDate(std::string_view text) {
  const auto day = text::parse_day_first_date(text);
  if (!day) throw RequestError("'" + std::string(text) + "' is not a valid date");
  return text::DateTime{*day, 0};
}

double number_of(std::string_view text) {
  const auto value = text::parse_number(text);
  // The message quotes the text as it arrived, so the operator sees the exact value refused.
  if (!value) throw RequestError("'" + std::string(text) + "' is not a valid floating point value");
  return *value;
}

std::int32_t whole_number_of(std::string_view text) {
  const auto value = text::parse_whole_number(text);
  if (!value) throw RequestError("'" + std::string(text) + "' is not a valid integer value");
  return *value;
}

}  // namespace vantor::http
