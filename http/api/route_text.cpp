// What the API description and the reference say of a route and of its parameters in
// words, from the route's facts.
#include <string>

#include "http/api/route_text.hpp"
#include "http/routes/route_table.hpp"
#include "http/writes/write_key_rules.hpp"

namespace vantor::http {
namespace {

// Turns each parameter format into the words the reference prints for it; the return after the
// switch gives plain "text" for a value none of the cases names.
std::string_view format_text(ParamFormat format) {
  switch (format) {
    case ParamFormat::Text: return "text, as sent";
    case ParamFormat::WholeNumber: return "a whole number: digits, optionally signed";
    case ParamFormat::Number: return "a decimal number with \".\" as its separator";
    case ParamFormat::DayMonthYear: return "a date as dd/mm/yyyy";
    case ParamFormat::DayFirstDate:
      return "a date as dd?mm?yyyy: its 3rd and 6th characters are dropped, whatever they are";
    case ParamFormat::YearFirstDate: return "a date as yyyy?mm?dd; more characters are ignored (a date-time works)";
    case ParamFormat::Statement:
      return "an SQL statement; \"select \" is put before one that does not start with a statement's first word";
  }
  return "text";
}

}  // namespace

// The sentence is built as format words, then the missing-or-empty text, then how the value is
// found. Example: position 2 on a positional route ends with "Read by position: the 2nd parameter
// of the query string, whatever its name."
std::string parameter_description(const Route& route, const RouteParam& param, int position) {
  std::string description =
      std::string(format_text(param.format)) + ". When missing or empty: " + std::string(param.when_missing) + ".";
  if (route.reading != ParamReading::Positional) return description + " Looked up by name, without regard to case.";
  // Only 1, 2 and 3 get their own suffixes; every other position, 11 to 13 among them, gets "th".
  const char* suffix = position == 1 ? "st" : position == 2 ? "nd" : position == 3 ? "rd" : "th";
  return description + " Read by position: the " + std::to_string(position) + suffix +
         " parameter of the query string, whatever its name.";
}

// The same test as read_route in code_for_client: a route that never writes and declares rows.
bool validated(const Route& route) { return route.writes == Writes::No && route.rows.has_value(); }

// Because coded requires validated, a route is never described as coded without also carrying an
// ETag.
bool coded(const Route& route) { return validated(route) && route.may_be_coded; }

// Sentences follow the purpose in a fixed order: the write behaviour, the lock wait, positional
// reading, validation and coding, then anchors.
std::string route_description(const Route& route) {
  std::string text = std::string(route.purpose) + ".";
  // Only an ASCII lowercase first letter is raised; an empty purpose still yields ".", which is
  // left as it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  // once_by_key matters only for Writes::Yes; a writing route without it falls to the next branch,
  // which says the key is refused.
  if (route.writes == Writes::Yes && route.once_by_key) {
    text +=
        " This GET request writes to the database: each request writes again, unless it carries an idempotency "
        "key (the Idempotency-Key header, or a last parameter rid=, " +
        std::to_string(kShortestKey) + " to " + std::to_string(kLongestKey) +
        " printable characters): a request with a key that was used before gets the first answer again, byte "
        "for byte, and writes nothing (422 when the key came with other parameters, 409 while the first request "
        "with it still runs).";
  } else if (route.writes == Writes::Yes) {
    text +=
        " This GET request writes to the database: each request writes again (a client that got no answer "
        "should look before it sends again); it refuses an idempotency key with the error answer.";
  }
  // Kept apart from the chain above, which handles only Writes::Yes.
  if (route.writes == Writes::AsTheStatementDoes) {
    text += " It writes when the statement does, as the server's adhoc setting lets it.";
  }
  if (route.may_wait_on_lock()) text += " It may wait up to lock_timeout for a row lock another transaction holds.";
  if (route.reading == ParamReading::Positional) {
    text += " Its parameters are read by their position in the query string, not by their names.";
  }
  if (validated(route)) {
    text +=
        " With compression = on its data carries an ETag (If-None-Match with it gives 304 Not Modified while the "
        "data is unchanged)";
    // The validation sentence has no full stop of its own: it is finished by whichever of these
    // two tails applies.
    text += coded(route) ? ", and an answer of compress_min_bytes or more goes out coded (gzip or zstd) to a client "
                           "whose Accept-Encoding takes it."
                         : "; it is never coded (a Base64 picture gains little).";
  }
  // Checked apart from validated, so the anchor sentence depends only on keeps_anchors.
  if (route.keeps_anchors) {
    text +=
        " With dictionaries = on too, its answers name an anchor (Link) that a client keeps as a dictionary, "
        "and a client that names it gets the list coded against it (dcz): a re-sync costs about the bytes "
        "that changed.";
  }
  return text;
}

}  // namespace vantor::http
