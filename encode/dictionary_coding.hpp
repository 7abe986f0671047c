// Dictionary-compressed answers ("dcz"): the answer coded by zstd against an earlier
// version of itself that the client holds, used as raw content, so that a list re-synced
// after a few changes costs bytes in proportion to the changes. The coded bytes are a
// 40-byte header (a zstd skippable frame naming the dictionary by its SHA-256) followed
// by one zstd frame.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantor::encode {

inline constexpr std::size_t kDczHeaderBytes = 40;
inline constexpr std::size_t kSha256Bytes = 32;

// The largest answer a client must take coded against a dictionary of dictionary_bytes: a
// client may refuse a window over the larger of 8 MB and 1.25 times the dictionary, and
// over 128 MB in any case.
std::size_t dcz_window_limit(std::size_t dictionary_bytes);

// The header: the skippable frame's magic number and length, then the dictionary's
// SHA-256 (32 bytes, raw).
std::string dcz_header(std::string_view dictionary_sha256);

// identity coded against dictionary (whose SHA-256, raw, is dictionary_sha256), with
// long-distance matching, in a single-segment frame whose content size is pledged: the
// dictionary stays reachable from every byte. Throws std::length_error when identity is
// over dcz_window_limit, std::runtime_error when zstd fails.
std::string dcz_coded(std::string_view dictionary, std::string_view dictionary_sha256, std::string_view identity);

// The memory a dcz coding holds beside the answer and the dictionary while it runs, for
// the answer budget.
std::size_t dcz_room(std::size_t dictionary_bytes, std::size_t answer_bytes);

}  // namespace vantor::encode
