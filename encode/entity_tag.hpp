// The validator of an answer: a strong entity tag from a 128-bit hash of its bytes (XXH3,
// quick, not cryptographic), one per representation (a coded answer's tag has its coding
// after the hash, as "…-gzip"), and the If-None-Match rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "encode/content_coding.hpp"

namespace vantor::encode {

struct AnswerHash {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const AnswerHash&) const = default;
};

AnswerHash answer_hash(std::string_view bytes);

// "\"<32 hex digits>\"", or "\"<32 hex digits>-gzip\"" for a coded representation.
std::string entity_tag(const AnswerHash& hash, Coding coding);

// Whether If-None-Match matches the tag of the representation the client would get: "*",
// or a list of tags one of which equals it by the weak comparison (RFC 9110: "W/" does
// not count).
bool none_match_matches(std::string_view if_none_match, std::string_view tag);

}  // namespace vantor::encode
