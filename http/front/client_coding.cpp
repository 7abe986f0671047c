// Which answers of the clients' port are validated and coded, and what goes out when a
// coding fails.
#include "http/front/client_coding.hpp"

#include <exception>
#include <optional>
#include <string>

#include "http/coding/list_key.hpp"
#include "http/routes/route_table.hpp"

namespace vantor::http {
namespace {

// The list an item list's answer is a version of, while the operator keeps dictionaries.
std::optional<ListAsk> list_ask(const Exchange& exchange, const CodingPlace& place, std::string& key) {
  const Route& route = exchange.route;
  if (!exchange.options.dictionaries || !route.keeps_anchors || place.anchors == nullptr) return std::nullopt;
  key = list_key(exchange.params, route);
  return ListAsk{route.label, key, exchange.request.available_dictionary, exchange.options.dictionary_min_bytes};
}

CodingAsk ask_for(const Exchange& exchange) {
  const HttpRequest& request = exchange.request;
  const Route& route = exchange.route;
  const Outcome outcome = exchange.outcome;
  const RequestOptions& options = exchange.options;
  const bool read_route = route.writes == Writes::No && route.rows.has_value();
  CodingAsk ask;
  ask.route = route.label;
  ask.method = request.method;
  ask.data = outcome == Outcome::Data;
  ask.validated = read_route && ask.data;
  ask.may_be_coded = read_route && route.may_be_coded;
  ask.min_bytes = options.compress_min_bytes;
  // by the route's class, not by the thread that built the answer: a lookup that found its
  // loop's attachments busy and ran on a worker is coded as one that ran on its loop
  if (runs_inline(route.route_class)) ask.max_bytes = kLoopCodingBound;
  ask.accept_encoding = request.accept_encoding;
  ask.if_none_match = request.if_none_match;
  return ask;
}

// What a client that takes no coding is sent: the identity bytes under their own tag.
CodingAsk without_coding(CodingAsk ask) {
  ask.accept_encoding = {};
  return ask;
}

// The text of the exception being handled.
std::string failure_text() {
  std::string text = "an exception of no known kind";
  try {
    throw;
  } catch (const std::exception& failure) {
    text = failure.what();
  } catch (...) {  // the text above says all that is known
  }
  return text;
}

// code_answer's outcome, or nothing when it threw (the answer is then as it came) with why
// set to the reason; dictionary says whether it was the dcz coding that failed.
std::optional<CodingOutcome> tried(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place, std::string& why,
                                   bool* dictionary = nullptr) {
  try {
    return code_answer(answer, ask, place);
  } catch (const DictionaryFailed& failure) {
    why = failure.what();
    if (dictionary != nullptr) *dictionary = true;
    return std::nullopt;
  } catch (...) {
    why = failure_text();
    return std::nullopt;
  }
}

// The error answer, marked as every answer of its route is.
HttpAnswer error_answer_for(const CodingAsk& ask, const CodingPlace& place) {
  HttpAnswer failed(encode::error_answer());
  CodingAsk failure = ask;
  failure.data = false;
  failure.validated = false;
  try {
    code_answer(failed, failure, place);
  } catch (...) {  // the error answer goes out without its Vary: there is nothing left to try
  }
  return failed;
}

void count(const CodingOutcome& coded, Metrics& metrics) {
  if (coded.from_cache) {
    metrics.count_coded_cache(true);
  } else if (coded.coding != encode::Coding::Identity && !coded.not_modified && !coded.precondition_failed) {
    metrics.count_coded_cache(false);
  }
}

// The answer coded, or as it would go to a client that takes none, or the error answer
// (the request's outcome then a failure).
void code_or_fail(Exchange& exchange, const CodingPlace& place, Metrics& metrics) {
  CodingAsk ask = ask_for(exchange);
  std::string key;
  const std::optional<ListAsk> list = list_ask(exchange, place, key);
  if (list) ask.list = &*list;
  HttpAnswer& answer = exchange.answer;
  RequestLog& log = exchange.log;
  std::string why;
  bool dictionary_failed = false;
  std::optional<CodingOutcome> coded = tried(answer, ask, place, why, &dictionary_failed);
  // a client whose dictionary could not serve gets its other codings
  if (!coded && dictionary_failed) {
    log.log("not coded: " + why);
    ask.no_dictionary = true;
    coded = tried(answer, ask, place, why);
  }
  if (!coded) {
    log.log("not coded: " + why);
    coded = tried(answer, without_coding(ask), place, why);
  }
  if (!coded) {
    log.failure("not sent uncoded either: " + why);
    answer = error_answer_for(ask, place);
    exchange.outcome = Outcome::Failure;
    return;
  }
  count(*coded, metrics);
  if (!coded->line.empty()) log.log(coded->line);
  if (!coded->dropped_line.empty()) log.log(coded->dropped_line);
  if (!coded->anchor_line.empty()) log.log(coded->anchor_line);
}

}  // namespace

void code_for_client(Exchange& exchange, const CodingPlace& place, Metrics& metrics) {
  const std::string& accept_encoding = exchange.request.accept_encoding;
  metrics.count_coding_asked(encode::chosen_coding(accept_encoding));
  if (!accept_encoding.empty()) metrics.count_codings_named(encode::named_codings(accept_encoding));
  if (exchange.options.compression) code_or_fail(exchange, place, metrics);
}

}  // namespace vantor::http
