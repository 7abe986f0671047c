// Decoding content codings in tests, with the libraries' own decoders (not the server's
// code): what a client reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::test {

// The bytes of a gzip member or a zstd frame; nullopt when they are not one.
std::optional<std::string> gunzipped(std::string_view bytes);
std::optional<std::string> unzstd(std::string_view bytes);
// A dcz answer's bytes decoded against dictionary, as a client does (the 40-byte header
// skipped, a window of up to 128 MB taken); nullopt when they are not one.
std::optional<std::string> undcz(std::string_view bytes, std::string_view dictionary);
// By the Content-Encoding named: "gzip", "zstd", or "" (the bytes as they are).
std::optional<std::string> decoded(std::string_view content_encoding, std::string_view bytes);

}  // namespace vantor::test
