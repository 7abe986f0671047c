// Dictionary-coded answers of the item lists, and when a list gets a new anchor.
#include "http/coding/dictionary_answers.hpp"

#include <memory>
#include <stdexcept>

#include "encode/base64.hpp"
#include "encode/dictionary_coding.hpp"
#include "text/ascii.hpp"
#include "text/hex.hpp"

namespace vantor::http {
namespace {

// The first eight hex digits of the hash, enough to tell anchors apart in a log line.
std::string short_name(const Anchor& anchor) { return text::hex_of(anchor.hash).substr(0, 8); }

// Requires ask.list to be set. Only a GET of the route's data, between the list's min_bytes and
// kLargestAnchor, may become an anchor.
bool may_anchor(std::size_t bytes, const CodingAsk& ask) {
  return ask.method == "GET" && ask.data && bytes >= ask.list->min_bytes && bytes <= kLargestAnchor;
}

// The list's newest anchor once identity was offered as its next (replacing: the anchor
// it would replace; none for the first); the anchor before when it cannot be kept.
std::optional<Anchor> anchored(const std::string& identity, const CodingAsk& ask, ListAnchors& anchors,
                               std::optional<Anchor> before, CodingOutcome& outcome) {
  // make keeps the new anchor only if this hash is still the list's newest; nullopt means only if
  // the list has none yet.
  const std::optional<std::string> replacing = before ? std::optional<std::string>(before->hash) : std::nullopt;
  try {
    const ListAnchors::Made made = anchors.make(ask.list->route, ask.list->list, identity, replacing);
    // made is false when another request is writing this list's anchor, the parameters are too
    // long, or the newest moved meanwhile. Then no line is logged, and newest is whatever the
    // store holds.
    if (made.made) {
      outcome.anchor_line = "new anchor " + short_name(*made.newest) + " of " + std::string(ask.list->route) + " (" +
                            size_text(made.newest->bytes) + ")";
    }
    return made.newest;
  } catch (const std::exception& failure) {
    outcome.anchor_line = std::string("no new anchor: ") + failure.what();
    return before;
  }
}

}  // namespace

std::optional<std::string> available_dictionary(std::string_view header) {
  header = text::trim_blanks(header);
  // The value must start with ":" and have a closing ":" after it. For example, ":abc" has no
  // close and gives nothing.
  if (header.size() < 2 || header.front() != ':') return std::nullopt;
  const std::size_t close = header.find(':', 1);
  if (close == std::string_view::npos) return std::nullopt;
  // an item's parameters follow its value; none is known here, so they are passed over
  const std::string_view parameters = header.substr(close + 1);
  if (!parameters.empty() && parameters.front() != ';') return std::nullopt;
  // a byte sequence's padding is optional: the "=" it lacks are put back before decoding
  std::string sequence(header.substr(1, close - 1));
  // A length of 4n+1 cannot be Base64. Padding is added only to a sequence with none: 43
  // characters get one "=" and make 44. A sequence already padded goes to the decoder as it is.
  if (sequence.size() % 4 == 1) return std::nullopt;
  if (sequence.find('=') == std::string::npos) sequence.append((4 - sequence.size() % 4) % 4, '=');
  std::optional<std::string> hash = encode::bytes_of_base64(sequence);
  // Anything that decodes to other than 32 bytes names no SHA-256.
  if (!hash || hash->size() != encode::kSha256Bytes) return std::nullopt;
  return hash;
}

std::optional<Anchor> dictionary_named(const ListAsk& list, ListAnchors& anchors, std::size_t answer_bytes,
                                       std::string* why) {
  // A missing or malformed header gives no dictionary, so the client's other codings serve it.
  if (list.available_dictionary.empty()) return std::nullopt;
  const std::optional<std::string> hash = available_dictionary(list.available_dictionary);
  if (!hash) return std::nullopt;
  // named may adopt an anchor another server wrote. An anchor that is too big, or whose window
  // cannot reach back over this answer, is passed over.
  std::optional<Anchor> anchor = anchors.named(list.route, *hash, why);
  if (!anchor || anchor->bytes > kLargestAnchor) return std::nullopt;
  if (answer_bytes > encode::dcz_window_limit(anchor->bytes)) return std::nullopt;
  return anchor;
}

std::string dcz_tag(const encode::AnswerHash& hash, const Anchor& dictionary) {
  std::string tag = encode::entity_tag(hash, encode::Coding::Dcz);
  // The dictionary's 16 hex digits go inside the quotes, so one version coded against two
  // dictionaries gets two tags.
  tag.pop_back();  // the closing quote
  tag += '-';
  tag += text::hex_of(dictionary.hash).substr(0, 16);
  tag += '"';
  return tag;
}

std::optional<Anchor> first_anchor(const std::string& identity, const CodingAsk& ask, ListAnchors& anchors,
                                   CodingOutcome& outcome) {
  if (!may_anchor(identity.size(), ask)) return std::nullopt;
  return anchored(identity, ask, anchors, std::nullopt, outcome);
}

void send_dcz(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place, const DczVersion& version,
              std::optional<Anchor>& newest, CodingOutcome& outcome) {
  const std::size_t size = answer.body.size();
  const Anchor& dictionary = version.dictionary;
  // This stays null when the cache supplied the coded bytes; that is what skips the new-anchor
  // check below.
  std::shared_ptr<const std::string> dictionary_bytes;  // read only when coded now
  const auto make = [&] {
    // The hold covers identity, dictionary and the coder's room while make runs, and is given back
    // when the lambda returns or throws.
    const BudgetHold hold(place.answers, size + dictionary.bytes + encode::dcz_room(dictionary.bytes, size));
    std::string dropped;
    dictionary_bytes = place.anchors->bytes_of(dictionary, &dropped);
    // The anchor's reader has dropped it and says why; the throw reaches represented, which turns
    // it into DictionaryFailed.
    if (!dictionary_bytes) {
      throw std::runtime_error("dcz: " +
                               (dropped.empty() ? "the anchor " + short_name(dictionary) + " has gone" : dropped));
    }
    return std::make_shared<const std::string>(encode::dcz_coded(*dictionary_bytes, dictionary.hash, answer.body));
  };
  const CodedCache::Key key{std::string(ask.route), size, version.hash, encode::Coding::Dcz, dictionary.hash};
  // Without a cache, every request codes for itself.
  const auto coded = place.cache != nullptr ? place.cache->find_or_make(key, make, outcome.from_cache) : make();
  std::string sent(*coded);
  // measured when coded, not when taken from the cache: the same version asks once
  if (dictionary_bytes && newest && newest->hash == dictionary.hash && may_anchor(size, ask) &&
      place.anchors->due_for_new(*newest, *dictionary_bytes, sent.size(), place.answers)) {
    newest = anchored(answer.body, ask, *place.anchors, newest, outcome);
  }
  outcome.line = "Sent: " + size_text(size) + " as " + size_text(sent.size()) + " dcz against anchor " +
                 short_name(dictionary) + (outcome.from_cache ? " (coded before)" : "");
  answer.headers.emplace_back("Content-Encoding", "dcz");
  // Counted before the swap, while sent still holds the coded bytes.
  place.anchors->count_dcz(size, sent.size());
  // Last, after everything that can throw, so a failure leaves the identity body in place.
  answer.body.swap(sent);
}

}  // namespace vantor::http
