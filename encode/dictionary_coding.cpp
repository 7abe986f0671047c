// zstd with a raw-content dictionary, framed for the "dcz" content coding.
#include "encode/dictionary_coding.hpp"

#include <zstd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vantor::encode {
namespace {

constexpr std::uint32_t kSkippableMagic = 0x184D2A5E;
constexpr std::size_t kMinimumWindow = 8u * 1000 * 1000;
constexpr std::size_t kLargestWindow = 128u * 1024 * 1024;
// The level that codes a 25 MB list against its previous version in about a third of a
// second on this machine's cores.
constexpr int kDczLevel = 3;

void append_little_endian(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The smallest window (a power of two) that reaches from the answer's last byte back to
// the dictionary's first.
int window_log_for(std::size_t reach) {
  int log = 10;                                               // zstd's smallest window
  while (log < 27 && (std::size_t{1} << log) < reach) ++log;  // 128 MB, the largest a client takes
  return log;
}

void check(std::size_t result) {
  if (ZSTD_isError(result)) throw std::runtime_error(std::string("dcz: ") + ZSTD_getErrorName(result));
}

}  // namespace

std::size_t dcz_window_limit(std::size_t dictionary_bytes) {
  return std::min(kLargestWindow, std::max(kMinimumWindow, dictionary_bytes + dictionary_bytes / 4));
}

std::string dcz_header(std::string_view dictionary_sha256) {
  if (dictionary_sha256.size() != kSha256Bytes) throw std::invalid_argument("dcz: a dictionary's SHA-256 is 32 bytes");
  std::string header;
  header.reserve(kDczHeaderBytes);
  append_little_endian(header, kSkippableMagic);
  append_little_endian(header, static_cast<std::uint32_t>(kSha256Bytes));
  header.append(dictionary_sha256);
  return header;
}

std::size_t dcz_room(std::size_t dictionary_bytes, std::size_t answer_bytes) {
  // the coder's tables and the long-distance matcher's index grow with the window
  return ZSTD_compressBound(answer_bytes) + dictionary_bytes + answer_bytes / 2 + 16u * 1024 * 1024;
}

std::string dcz_coded(std::string_view dictionary, std::string_view dictionary_sha256, std::string_view identity) {
  if (identity.size() > dcz_window_limit(dictionary.size())) {
    throw std::length_error("dcz: the answer is larger than a client must take against this dictionary");
  }
  std::string out = dcz_header(dictionary_sha256);
  std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
  if (!context) throw std::bad_alloc();
  ZSTD_CCtx* cctx = context.get();
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kDczLevel));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, window_log_for(dictionary.size() + identity.size())));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1));
  check(ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 0));
  // a prefix is the dictionary as raw content, for this one frame
  check(ZSTD_CCtx_refPrefix(cctx, dictionary.data(), dictionary.size()));
  check(ZSTD_CCtx_setPledgedSrcSize(cctx, identity.size()));
  const std::size_t start = out.size();
  out.resize(start + ZSTD_compressBound(identity.size()));
  const std::size_t size =
      ZSTD_compress2(cctx, out.data() + start, out.size() - start, identity.data(), identity.size());
  check(size);
  out.resize(start + size);
  out.shrink_to_fit();
  return out;
}

}  // namespace vantor::encode
