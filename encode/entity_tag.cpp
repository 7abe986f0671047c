// Entity tags and their comparison.
#include "encode/entity_tag.hpp"

#include <xxhash.h>

#include <cstdio>

#include "text/ascii.hpp"

namespace vantor::encode {
namespace {

// A tag without its weakness mark: W/"x" and "x" compare equal under the weak comparison.
std::string_view opaque(std::string_view tag) {
  tag = text::trim_blanks(tag);
  if (tag.starts_with("W/")) tag.remove_prefix(2);
  return tag;
}

}  // namespace

AnswerHash answer_hash(std::string_view bytes) {
  const XXH128_hash_t hash = XXH3_128bits(bytes.data(), bytes.size());
  return {hash.high64, hash.low64};
}

std::string entity_tag(const AnswerHash& hash, Coding coding) {
  char digits[33];
  std::snprintf(digits, sizeof(digits), "%016llx%016llx", static_cast<unsigned long long>(hash.high),
                static_cast<unsigned long long>(hash.low));
  std::string tag = "\"";
  tag += digits;
  if (coding != Coding::Identity) {
    tag += '-';
    tag += coding_name(coding);
  }
  return tag + "\"";
}

bool none_match_matches(std::string_view if_none_match, std::string_view tag) {
  if (text::trim_blanks(if_none_match) == "*") return true;
  const std::string_view wanted = opaque(tag);
  // tags hold no commas: the list splits at each one
  while (!if_none_match.empty()) {
    const auto comma = if_none_match.find(',');
    if (opaque(if_none_match.substr(0, comma)) == wanted) return true;
    if (comma == std::string_view::npos) break;
    if_none_match.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace vantor::encode
