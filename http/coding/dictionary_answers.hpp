// The item lists' answers and their anchors: which dictionary a client's answer may be
// coded against, a list's first anchor, and the dcz answer (with a new anchor when the
// list has moved too far from its newest one).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "encode/entity_tag.hpp"
#include "http/coding/coding_ask.hpp"
#include "http/coding/list_anchors.hpp"
#include "http/message/http_request.hpp"

namespace vantor::http {

// What every answer of an item list varies by while dictionaries are kept.
inline constexpr const char* kListVary = "Accept-Encoding, Available-Dictionary";

// The 32 bytes an Available-Dictionary names (":<Base64 of a SHA-256>:", read as a
// structured field's byte sequence: blanks around it, its "=" padding optional, parameters
// after it passed over); nothing when the header is anything else (the URL-safe alphabet,
// blanks inside, two values, another length).
std::optional<std::string> available_dictionary(std::string_view header);

// The anchor the client's Available-Dictionary names, when an answer of answer_bytes may
// be coded against it: an anchor of the same route, and a window that reaches from the
// answer's last byte back to the dictionary's first.
// An anchor named but dropped meanwhile (its file gone or cut short) is said in why.
std::optional<Anchor> dictionary_named(const ListAsk& list, ListAnchors& anchors, std::size_t answer_bytes,
                                       std::string* why = nullptr);

// "\"<hash>-dcz-<16 hex digits of the dictionary's SHA-256>\"": one tag per version and
// dictionary.
std::string dcz_tag(const encode::AnswerHash& hash, const Anchor& dictionary);

// The list's first anchor, of this answer's bytes, for a GET of at least the list's
// min_bytes and at most kLargestAnchor; nothing otherwise, or when it cannot be kept
// (outcome's anchor_line says why: the answer goes out all the same).
std::optional<Anchor> first_anchor(const std::string& identity, const CodingAsk& ask, ListAnchors& anchors,
                                   CodingOutcome& outcome);

struct DczVersion {
  const encode::AnswerHash& hash;  // of the identity bytes
  const Anchor& dictionary;
};

// The answer coded against the dictionary in place of its identity bytes (the coded bytes
// kept and shared as other codings' are). When newest was the dictionary and the coded
// answer is past its share of a zstd answer, newest becomes a new anchor of this answer.
void send_dcz(HttpAnswer& answer, const CodingAsk& ask, const CodingPlace& place, const DczVersion& version,
              std::optional<Anchor>& newest, CodingOutcome& outcome);

}  // namespace vantor::http
