// Serving an anchor by its path.
#include "http/front/anchor_resource.hpp"

#include <limits>
#include <optional>
#include <string>

#include "http/coding/list_anchors.hpp"
#include "http/front/request_head.hpp"
#include "http/routes/route_table.hpp"
#include "text/ascii.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

constexpr std::size_t kHashDigits = 64;

// The anchor "/dictionary/<route>/<hash>" names, when it is held.
std::optional<Anchor> requested(std::string_view path, ListAnchors& anchors) {
  // The path must begin with kAnchorPrefix; only the part after it is read.
  const std::string_view rest = path.substr(kAnchorPrefix.size());
  const std::size_t slash = rest.find('/');
  // A slash and exactly 64 characters after it are required, so "/dictionary/list/abc" fails
  // before any decoding. Hex that is not valid also gives nullopt, and so a 404.
  if (slash == std::string_view::npos || rest.size() - slash - 1 != kHashDigits) return std::nullopt;
  std::string hash;
  try {
    hash = text::bytes_of_hex(rest.substr(slash + 1));
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  // The route part is lower-cased before lookup; the hash is matched as its decoded bytes.
  return anchors.named(text::ascii_lowercase(std::string(rest.substr(0, slash))), hash);
}

// The 404 has no content type and no body.
HttpAnswer not_held() { return HttpAnswer(std::string(), std::string(), 404); }

// Coded for the client when compression is on; as it is when the coding fails.
void code_for(Exchange& exchange, const Anchor& anchor, const CodingPlace& place, HttpAnswer& answer) {
  const HttpRequest& request = exchange.request;
  const RequestOptions& options = exchange.options;
  RequestLog& log = exchange.log;
  // an anchor never makes another: its list's answers do
  const ListAsk list{anchor.route, anchor.params, request.available_dictionary,
                     std::numeric_limits<std::size_t>::max()};
  CodingAsk ask;
  ask.route = "dictionary";
  ask.method = request.method;
  ask.may_be_coded = true;
  ask.min_bytes = options.compress_min_bytes;
  ask.accept_encoding = request.accept_encoding;
  ask.list = &list;
  // A second pass happens only after a DictionaryFailed while dictionaries were still allowed; it
  // sets no_dictionary, so other codings are tried. Any later failure is logged and ends the loop.
  for (bool again = true; again;) {
    again = false;
    try {
      const CodingOutcome coded = code_answer(answer, ask, place);
      if (!coded.dropped_line.empty()) log.log(coded.dropped_line);
      if (!coded.line.empty()) log.log(coded.line);
    } catch (const DictionaryFailed& failure) {  // the client's older anchor: its other codings
      log.log(std::string("not coded: ") + failure.what());
      again = !ask.no_dictionary;
      ask.no_dictionary = true;
    } catch (const std::exception& failure) {
      log.log(std::string("not coded: ") + failure.what());
    }
  }
  // Link headers are taken off whatever the coding put on the answer.
  std::erase_if(answer.headers, [](const auto& header) { return header.first == "Link"; });
}

}  // namespace

void anchor_resource(Exchange& exchange, const CodingPlace& place) {
  logged_request(exchange);
  const std::optional<Anchor> anchor = requested(exchange.path, *place.anchors);
  std::string dropped;
  // bytes_of may give a reason in dropped, and that reason replaces the generic failure message.
  std::shared_ptr<const std::string> bytes = anchor ? place.anchors->bytes_of(*anchor, &dropped) : nullptr;
  if (!bytes) {
    exchange.log.failure(dropped.empty() ? "no such anchor is held" : dropped);
    exchange.answer_with({not_held(), Outcome::Failure});
    return;
  }
  HttpAnswer answer(std::string(encode::kJsonContentType), *bytes);
  // The shared bytes are let go before coding starts.
  bytes.reset();
  answer.headers.emplace_back("Use-As-Dictionary",
                              "match=\"" + std::string(find_route("/" + anchor->route).path) + "\"");
  answer.headers.emplace_back("Cache-Control", "max-age=31536000, immutable");
  code_for(exchange, *anchor, place, answer);
  exchange.answer_with({std::move(answer), Outcome::Data});
}

}  // namespace vantor::http
