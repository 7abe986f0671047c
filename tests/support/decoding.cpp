#include "tests/support/decoding.hpp"

#include <libdeflate.h>
#include <zstd.h>

#include <memory>

namespace vantor::test {

std::optional<std::string> gunzipped(std::string_view bytes) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
      libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
  for (std::size_t room = bytes.size() * 4 + 1024; room < (std::size_t{1} << 32); room *= 2) {
    std::string out(room, '\0');
    std::size_t size = 0;
    const auto result =
        libdeflate_gzip_decompress(decompressor.get(), bytes.data(), bytes.size(), out.data(), out.size(), &size);
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) continue;
    if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
    out.resize(size);
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> unzstd(std::string_view bytes) {
  const auto size = ZSTD_getFrameContentSize(bytes.data(), bytes.size());
  if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return std::nullopt;
  std::string out(size, '\0');
  const auto written = ZSTD_decompress(out.data(), out.size(), bytes.data(), bytes.size());
  if (ZSTD_isError(written) || written != size) return std::nullopt;
  return out;
}

std::optional<std::string> decoded(std::string_view content_encoding, std::string_view bytes) {
  if (content_encoding == "gzip") return gunzipped(bytes);
  if (content_encoding == "zstd") return unzstd(bytes);
  if (content_encoding.empty()) return std::string(bytes);
  return std::nullopt;
}

}  // namespace vantor::test
