// Which answers of the clients' port are validated and coded.
#include "http/client_coding.hpp"

#include "http/route_table.hpp"

namespace vantor::http {

// read_route repeats validated(route). Failures and other non-data outcomes ask for neither a
// validator nor coding. On a loop, max_bytes is capped at kLoopCodingBound.
void code_for_client(const HttpRequest& request, const Route& route, Outcome outcome, HttpAnswer& answer,
                     const RequestOptions& options, const CodingPlace& place, Metrics& metrics, RequestLog& log,
                     bool on_loop) {
  const bool read_route = route.writes == Writes::No && route.rows.has_value();
  const bool data = outcome == Outcome::Data;  // a failure's few bytes stay as they are
  CodingAsk ask;
  ask.route = route.label;
  ask.validated = read_route && data;
  ask.may_be_coded = read_route && data && route.may_be_coded;
  ask.min_bytes = options.compress_min_bytes;
  if (on_loop) ask.max_bytes = kLoopCodingBound;
  ask.accept_encoding = request.accept_encoding;
  ask.if_none_match = request.if_none_match;
  const CodingOutcome coded = code_answer(answer, ask, place);
  if (coded.from_cache) metrics.count_coded_cache(true);
  // A miss is counted only for a fresh coding that is not identity and not answered with 304.
  if (!coded.from_cache && coded.coding != encode::Coding::Identity && !coded.not_modified) {
    metrics.count_coded_cache(false);
  }
  if (!coded.line.empty()) log.log(coded.line);
}

}  // namespace vantor::http
