// Validators, "304 Not Modified" and content coding of finished answers.
#include "http/answer_coding.hpp"

#include <cstdio>
#include <memory>

#include "encode/entity_tag.hpp"

namespace vantor::http {
namespace {

// The coded bytes of answer, from the cache or coded now, with the bytes of the coding
// counted in the answer budget while it runs.
std::shared_ptr<const std::string> coded_bytes(const std::string& identity, encode::Coding coding,
                                               const CodedCache::Key& key, const CodingPlace& place, bool& from_cache) {
  // The cache is asked first; on a hit the kept bytes come back at once, the answer budget is not
  // touched, and from_cache is set so the log line can say the answer was coded before.
  if (place.cache != nullptr) {
    if (auto kept = place.cache->find(key)) {
      from_cache = true;
      return kept;
    }
  }
  // The budget is charged with the identity size plus whatever encode::coding_room reckons for
  // this coding and size, and this is held for as long as the coding runs.
  const std::size_t room = identity.size() + encode::coding_room(coding, identity.size());
  if (place.answers != nullptr) place.answers->take(room);
  std::shared_ptr<const std::string> coded;
  // If coding throws, the room taken is given back before the exception goes on, so a failed
  // coding leaves no charge in the budget.
  try {
    coded = std::make_shared<const std::string>(encode::coded(coding, identity));
  } catch (...) {
    if (place.answers != nullptr) place.answers->release(room);
    throw;
  }
  // Once the coded string exists, the charge is released; the coded bytes are not counted in the
  // budget after this point.
  if (place.answers != nullptr) place.answers->release(room);
  // The key holds route, identity size, hash and coding, so a later answer with the same data for
  // the same coding finds these bytes at the lookup above.
  if (place.cache != nullptr) place.cache->keep(key, coded);
  return coded;
}

}  // namespace

std::string size_text(std::size_t bytes) {
  char text[32];
  // The units step by thousands, not 1024: 25,600,000 bytes gives "25.6 MB", 812,400 gives "812
  // KB", and 999 gives "999 bytes".
  if (bytes >= 1000 * 1000) {
    std::snprintf(text, sizeof(text), "%.1f MB", static_cast<double>(bytes) / 1e6);
  } else if (bytes >= 1000) {
    std::snprintf(text, sizeof(text), "%.0f KB", static_cast<double>(bytes) / 1e3);
  } else {
    std::snprintf(text, sizeof(text), "%zu bytes", bytes);
  }
  return text;
}

CodingOutcome code_answer(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place) {
  CodingOutcome outcome;
  // Only a finished 200 answer held whole in body is touched; a streamed answer or any other
  // status goes out unchanged with an empty outcome.
  if (answer.status != 200 || answer.stream) return outcome;
  // Vary is added whenever the route may be coded, even when this answer is too small or the
  // client takes no coding, so caches keep the route's answers apart by Accept-Encoding.
  if (ask.may_be_coded) answer.headers.emplace_back("Vary", "Accept-Encoding");
  const std::size_t size = answer.body.size();
  // For example, with min_bytes 1024 and max_bytes kLoopCodingBound (65,536), a body of 500 bytes
  // or of 100,000 bytes is not worth coding and stays Identity.
  const bool worth = ask.may_be_coded && size >= ask.min_bytes && size <= ask.max_bytes;
  outcome.coding = worth ? encode::chosen_coding(ask.accept_encoding) : encode::Coding::Identity;
  // When the answer needs neither a tag nor a coding, it returns here and the body is never
  // hashed.
  if (!ask.validated && outcome.coding == encode::Coding::Identity) return outcome;
  // The hash is computed once and serves both the entity tag and the cache key.
  const encode::AnswerHash hash = encode::answer_hash(answer.body);
  if (ask.validated) {
    // The tag is built from the coding as well as the hash, so the same data sent coded and
    // uncoded carries two different tags.
    const std::string tag = encode::entity_tag(hash, outcome.coding);
    answer.headers.emplace_back("ETag", tag);
    answer.headers.emplace_back("Cache-Control", "no-cache");
    // If-None-Match is checked against the tag for this coding. On a match the body is swapped
    // with an empty string, which frees its storage, where clear() would keep it.
    if (!ask.if_none_match.empty() && encode::none_match_matches(ask.if_none_match, tag)) {
      answer.status = 304;
      answer.content_type.clear();
      std::string().swap(answer.body);
      outcome.not_modified = true;
      outcome.line = "Not modified: the client holds " + tag;
      return outcome;
    }
  }
  // A validated answer that is not coded ends here with its tag added and its body unchanged.
  if (outcome.coding == encode::Coding::Identity) return outcome;
  // The route is copied into the key because ask.route is only a view.
  const CodedCache::Key key{std::string(ask.route), size, hash, outcome.coding};
  auto coded = coded_bytes(answer.body, outcome.coding, key, place, outcome.from_cache);
  // The shared bytes may also sit in the cache, so the answer takes its own copy; swapping that
  // copy in frees the identity bytes.
  std::string sent(*coded);
  answer.body.swap(sent);  // the identity bytes are let go here, their room with them
  answer.headers.emplace_back("Content-Encoding", std::string(encode::coding_name(outcome.coding)));
  outcome.line = "Sent: " + size_text(size) + " as " + size_text(answer.body.size()) + " " +
                 std::string(encode::coding_name(outcome.coding)) + (outcome.from_cache ? " (coded before)" : "");
  return outcome;
}

}  // namespace vantor::http
