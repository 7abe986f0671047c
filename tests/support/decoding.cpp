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

std::optional<std::string> undcz(std::string_view bytes, std::string_view dictionary) {
  constexpr std::size_t kHeader = 40;
  if (bytes.size() < kHeader || bytes.substr(0, 4) != std::string_view("\x5e\x2a\x4d\x18", 4)) return std::nullopt;
  std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
  ZSTD_DCtx_refPrefix(context.get(), dictionary.data(), dictionary.size());
  const std::string_view frame = bytes.substr(kHeader);
  const auto size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
  std::string out(size, '\0');
  const std::size_t done = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), frame.data(), frame.size());
  if (ZSTD_isError(done) || done != size) return std::nullopt;
  return out;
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
