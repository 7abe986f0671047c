// Validators, "304 Not Modified" and content coding of finished answers.
#include "http/coding/answer_coding.hpp"

#include <cstddef>
#include <memory>

#include "encode/entity_tag.hpp"
#include "http/coding/dictionary_answers.hpp"

namespace vantor::http {
namespace {

// The coded bytes of answer, from the cache or coded now, with the bytes of the coding
// counted in the answer budget while it runs.
std::shared_ptr<const std::string> coded_bytes(const std::string& identity, encode::Coding coding,
                                               const CodedCache::Key& key, const CodingPlace& place, bool& from_cache) {
  const auto make = [&] {
    const std::size_t room = identity.size() + encode::coding_room(coding, identity.size());
    const BudgetHold hold(place.answers, room);
    return std::make_shared<const std::string>(encode::coded(coding, identity));
  };
  if (place.cache == nullptr) return make();
  return place.cache->find_or_make(key, make, from_cache);
}

// The client holds the representation it would get: a GET or HEAD is told so (304); for
// another method the precondition fails (412). Neither has a body.
void held_already(HttpAnswer& answer, const CodingAsk& ask, const std::string& tag, CodingOutcome& outcome) {
  const bool reads = ask.method == "GET" || ask.method == "HEAD";
  outcome.line = std::string(reads ? "Not modified" : "Precondition failed") + ": the client holds " + tag;
  outcome.not_modified = reads;
  outcome.precondition_failed = !reads;
  answer.status = reads ? encode::AnswerStatus(304) : encode::AnswerStatus(412);
  answer.content_type.clear();
  std::string().swap(answer.body);
}

// The coded body in place of the identity one. Everything that can throw comes before the
// body is swapped: a failure leaves the identity bytes for the answer that goes out instead.
void send_coded(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place, const encode::AnswerHash& hash,
                CodingOutcome& outcome) {
  const std::size_t size = answer.body.size();
  const CodedCache::Key key{std::string(ask.route), size, hash, outcome.coding, {}};
  const auto coded = coded_bytes(answer.body, outcome.coding, key, place, outcome.from_cache);
  std::string sent(*coded);
  const std::string name(encode::coding_name(outcome.coding));
  outcome.line = "Sent: " + size_text(size) + " as " + size_text(sent.size()) + " " + name +
                 (outcome.from_cache ? " (coded before)" : "");
  answer.headers.emplace_back("Content-Encoding", name);
  answer.body.swap(sent);  // the identity bytes are let go with sent, their room with them
}

// code_answer's work, which may leave headers behind when it throws. newest: the list's
// anchor that its answers name, when it has one.
CodingOutcome represented(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place,
                          std::optional<Anchor>& newest) {
  CodingOutcome outcome;
  // the words of the list's anchors (Vary by Available-Dictionary, Link) go with its data
  // alone: a refusal, fallback or error tells a caller nothing of the catalogue's anchors
  const bool listed =
      ask.list != nullptr && place.anchors != nullptr && ask.data && answer.status == 200 && !answer.stream;
  // every answer of the route says so: a cache must not give one client's answer to
  // another that takes other codings (or holds another dictionary), whatever the answer is
  if (ask.may_be_coded) answer.headers.emplace_back("Vary", listed ? kListVary : "Accept-Encoding");
  if (listed) newest = place.anchors->current(ask.list->route, ask.list->list, &outcome.dropped_line);
  if (answer.status != 200 || answer.stream) return outcome;
  const std::size_t size = answer.body.size();
  const bool worth = ask.may_be_coded && ask.data && size >= ask.min_bytes && size <= ask.max_bytes;
  // the store is asked only for a client that would take dcz
  const bool would_take_dcz =
      !ask.no_dictionary && encode::chosen_coding(ask.accept_encoding, true) == encode::Coding::Dcz;
  const std::optional<Anchor> dictionary =
      worth && listed && would_take_dcz ? dictionary_named(*ask.list, *place.anchors, size, &outcome.dropped_line)
                                        : std::nullopt;
  outcome.coding =
      worth ? encode::chosen_coding(ask.accept_encoding, dictionary.has_value()) : encode::Coding::Identity;
  if (!ask.validated && outcome.coding == encode::Coding::Identity) return outcome;
  const encode::AnswerHash hash = encode::answer_hash(answer.body);
  if (ask.validated) {
    const std::string tag =
        outcome.coding == encode::Coding::Dcz ? dcz_tag(hash, *dictionary) : encode::entity_tag(hash, outcome.coding);
    answer.headers.emplace_back("ETag", tag);
    answer.headers.emplace_back("Cache-Control", "no-cache");
    if (!ask.if_none_match.empty() && encode::none_match_matches(ask.if_none_match, tag)) {
      held_already(answer, ask, tag, outcome);
      return outcome;
    }
  }
  if (listed && ask.data && !newest) newest = first_anchor(answer.body, ask, *place.anchors, outcome);
  if (outcome.coding == encode::Coding::Dcz) {
    try {
      send_dcz(answer, ask, place, DczVersion{hash, *dictionary}, newest, outcome);
    } catch (const std::exception& failure) {
      throw DictionaryFailed(failure.what());
    }
  } else if (outcome.coding != encode::Coding::Identity) {
    send_coded(answer, ask, place, hash, outcome);
  }
  return outcome;
}

}  // namespace

CodingOutcome code_answer(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place) {
  const auto headers_before = static_cast<std::ptrdiff_t>(answer.headers.size());
  try {
    std::optional<Anchor> newest;
    CodingOutcome outcome = represented(answer, ask, place, newest);
    if (newest) answer.headers.emplace_back("Link", ListAnchors::link_of(*newest));
    return outcome;
  } catch (...) {
    answer.headers.erase(answer.headers.begin() + headers_before, answer.headers.end());
    throw;
  }
}

}  // namespace vantor::http
