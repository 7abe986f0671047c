// gzip by libdeflate, zstd by libzstd, and the choice between them.
#include "encode/content_coding.hpp"

#include <libdeflate.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "text/ascii.hpp"

namespace vantor::encode {
namespace {

// Levels measured on the 100,000-item list (24.0 MB): gzip 1 gives 2.14 MB in 62 ms, 4 gives
// 1.83 MB in 128 ms, 6 gives 1.69 MB in 382 ms; zstd 3 gives 1.16 MB in 28 ms. Level 4 costs
// a download less than half of what building the list does.
constexpr int kGzipLevel = 4;
constexpr int kZstdLevel = 3;
// RFC 9659: a zstd frame for HTTP needs at most an 8 MB window (browsers refuse more).
constexpr int kZstdWindowLog = 23;
// What the coders hold beside their output (libdeflate's compressor is about 1.1 MB at
// its higher levels; zstd's context at level 3 with an 8 MB window about 9 MB).
constexpr std::size_t kGzipState = 2u * 1024 * 1024;
constexpr std::size_t kZstdState = 16u * 1024 * 1024;

struct Accepted {
  std::optional<double> gzip, zstd, dcz, identity, any;
};

// "0", "0.5", "1.000" (RFC 9110's qvalue); anything else counts as 0.
double qvalue(std::string_view text) {
  if (text.empty() || (text[0] != '0' && text[0] != '1')) return 0;
  double value = text[0] - '0';
  if (text.size() == 1) return value;
  if (text[1] != '.' || text.size() > 5) return 0;
  double scale = 0.1;
  for (const char digit : text.substr(2)) {
    if (digit < '0' || digit > '9') return 0;
    value += (digit - '0') * scale;
    scale /= 10;
  }
  return value > 1 ? 0 : value;
}

// One "coding;q=0.5" element; q is 1 when it has none, and a bad q counts as 0. The name
// is lower-cased, "x-gzip" read as "gzip" (its old name); empty for an empty element.
std::pair<std::string, double> element(std::string_view item) {
  const auto semicolon = item.find(';');
  std::string name = text::ascii_lowercase(std::string(text::trim_blanks(item.substr(0, semicolon))));
  if (name == "x-gzip") name = "gzip";
  double q = 1.0;
  std::string_view parameters = semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1);
  while (!parameters.empty()) {
    const auto next = parameters.find(';');
    std::string_view parameter = text::trim_blanks(parameters.substr(0, next));
    parameters = next == std::string_view::npos ? std::string_view() : parameters.substr(next + 1);
    if (parameter.size() < 2 || text::ascii_lower(parameter[0]) != 'q' || parameter[1] != '=') continue;
    q = qvalue(parameter.substr(2));
  }
  return {name, q};
}

// Every element of an Accept-Encoding, in order (the empty ones too).
std::vector<std::pair<std::string, double>> elements(std::string_view header) {
  std::vector<std::pair<std::string, double>> out;
  while (!header.empty()) {
    const auto comma = header.find(',');
    out.push_back(element(header.substr(0, comma)));
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
  }
  return out;
}

Accepted accepted(std::string_view header) {
  Accepted out;
  for (const auto& [name, q] : elements(header)) {
    if (name == "gzip") out.gzip = q;
    if (name == "zstd") out.zstd = q;
    if (name == "dcz") out.dcz = q;
    if (name == "identity") out.identity = q;
    if (name == "*") out.any = q;
  }
  return out;
}

// Set by tests only; read at the start of every coding.
std::atomic<CodingFault> coding_fault{nullptr};

}  // namespace

void set_coding_fault_for_tests(CodingFault fault) { coding_fault.store(fault); }

std::string_view coding_name(Coding coding) {
  switch (coding) {
    case Coding::Gzip: return "gzip";
    case Coding::Zstd: return "zstd";
    case Coding::Dcz: return "dcz";
    case Coding::Identity: break;
  }
  return "identity";
}

Coding chosen_coding(std::string_view accept_encoding, bool dictionary_held) {
  if (text::trim_blanks(accept_encoding).empty()) return Coding::Identity;
  const Accepted a = accepted(accept_encoding);
  const double gzip = a.gzip.value_or(a.any.value_or(0));
  const double zstd = a.zstd.value_or(a.any.value_or(0));
  // identity is acceptable unless refused; it outranks a coding only when it is named
  // (itself or by "*") with a higher q
  const double identity = a.identity.value_or(a.any.value_or(0));
  const double best = std::max(gzip, zstd);
  // a few kilobytes of change instead of the whole list: dcz wins a tie
  const double dcz = dictionary_held ? a.dcz.value_or(0) : 0;
  if (dcz > 0 && dcz >= best && dcz >= identity) return Coding::Dcz;
  if (best <= 0 || best < identity) return Coding::Identity;
  return zstd >= gzip ? Coding::Zstd : Coding::Gzip;
}

std::vector<std::string> named_codings(std::string_view accept_encoding) {
  // a client names a few codings; past kMostNamed different ones only the codings that
  // have a name of their own are looked at, so that a header of thousands of names costs
  // no more than reading it
  constexpr std::size_t kMostNamed = 16;
  constexpr std::string_view kKnown[] = {"gzip", "x-gzip", "zstd", "br", "deflate", "dcz", "identity", "*"};
  std::vector<std::pair<std::string, double>> named;
  for (auto& item : elements(accept_encoding)) {
    if (item.first.empty()) continue;
    const auto same = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == item.first; });
    if (same != named.end()) {
      same->second = item.second;  // the last q counts, as for the choice
    } else if (named.size() < kMostNamed ||
               std::find(std::begin(kKnown), std::end(kKnown), item.first) != std::end(kKnown)) {
      named.push_back(std::move(item));
    }
  }
  std::vector<std::string> out;
  for (auto& [name, q] : named) {
    if (q > 0) out.push_back(std::move(name));
  }
  return out;
}

std::size_t coding_room(Coding coding, std::size_t size) {
  switch (coding) {
    case Coding::Gzip: return size + size / 1000 + 64 * 1024 + kGzipState;
    case Coding::Zstd: return ZSTD_compressBound(size) + kZstdState;
    case Coding::Dcz:  // counted with its dictionary by its caller
    case Coding::Identity: break;
  }
  return 0;
}

std::string coded(Coding coding, std::string_view identity) {
  if (const CodingFault fault = coding_fault.load()) fault(coding, identity.size());
  std::string out;
  if (coding == Coding::Gzip) {
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor(
        libdeflate_alloc_compressor(kGzipLevel), libdeflate_free_compressor);
    if (!compressor) throw std::bad_alloc();
    out.resize(libdeflate_gzip_compress_bound(compressor.get(), identity.size()));
    const std::size_t size =
        libdeflate_gzip_compress(compressor.get(), identity.data(), identity.size(), out.data(), out.size());
    if (size == 0) throw std::runtime_error("gzip: the coded answer did not fit its bound");
    out.resize(size);
  } else if (coding == Coding::Zstd) {
    std::unique_ptr<ZSTD_CCtx, std::size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!context) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kZstdLevel);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_windowLog, kZstdWindowLog);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_contentSizeFlag, 1);
    out.resize(ZSTD_compressBound(identity.size()));
    const std::size_t size = ZSTD_compress2(context.get(), out.data(), out.size(), identity.data(), identity.size());
    if (ZSTD_isError(size)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(size));
    out.resize(size);
  } else if (coding == Coding::Dcz) {
    throw std::logic_error("dcz: an answer is coded against its dictionary by dcz_coded");
  } else {
    return std::string(identity);
  }
  out.shrink_to_fit();
  return out;
}

}  // namespace vantor::encode
