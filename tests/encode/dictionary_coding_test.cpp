// Answers coded against an earlier version of themselves: the frame as clients read it,
// the bytes it saves, and the window a client may refuse.
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <zstd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "encode/dictionary_coding.hpp"
#include "tests/support/run_command.hpp"

namespace vantor::encode {
namespace {

std::string sha256(std::string_view bytes) {
  std::string out(kSha256Bytes, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

// An item list of items rows; every changed-th row's quantity differs by version.
std::string item_list(int items, int version, int changed) {
  std::string out = "Count: " + std::to_string(items) + "\r\n[";
  for (int i = 0; i < items; ++i) {
    const int qty = 10 + (changed > 0 && i % changed == 0 ? version : 0);
    out += "{\"item\":\"I" + std::to_string(1000000 + i) + "\",\"descr\":\"Item number " + std::to_string(i) +
           " of the shop\",\"qty\":" + std::to_string(qty) + ".00,\"price\":" + std::to_string(i % 97) + ".50},";
  }
  return out + "]";
}

// What a client does: the header names the dictionary, the frame decodes against it.
std::string decoded(std::string_view coded, std::string_view dictionary) {
  std::unique_ptr<ZSTD_DCtx, std::size_t (*)(ZSTD_DCtx*)> context(ZSTD_createDCtx(), ZSTD_freeDCtx);
  ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
  ZSTD_DCtx_refPrefix(context.get(), dictionary.data(), dictionary.size());
  const std::string_view frame = coded.substr(kDczHeaderBytes);
  const auto size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR) return "(no content size)";
  std::string out(size, '\0');
  const std::size_t done = ZSTD_decompressDCtx(context.get(), out.data(), out.size(), frame.data(), frame.size());
  if (ZSTD_isError(done)) return std::string("(") + ZSTD_getErrorName(done) + ")";
  out.resize(done);
  return out;
}

TEST(DictionaryCoding, TheHeaderNamesTheDictionaryAndTheFrameDecodesAgainstIt) {
  const std::string before = item_list(20000, 0, 100);
  const std::string after = item_list(20000, 1, 100);  // 1 % of the quantities changed
  const std::string hash = sha256(before);
  const std::string coded = dcz_coded(before, hash, after);
  const std::string header = coded.substr(0, kDczHeaderBytes);
  EXPECT_EQ(header.substr(0, 8), std::string("\x5e\x2a\x4d\x18\x20\x00\x00\x00", 8));
  EXPECT_EQ(header.substr(8), hash);
  EXPECT_EQ(decoded(coded, before), after);
  // a change of 1 % costs a small part of what the whole list costs coded alone
  const std::size_t alone = ZSTD_compressBound(after.size());
  std::string plain(alone, '\0');
  plain.resize(ZSTD_compress(plain.data(), plain.size(), after.data(), after.size(), 3));
  EXPECT_LT(coded.size() * 20, plain.size()) << coded.size() << " against " << plain.size();
}

TEST(DictionaryCoding, TheFrameSaysItsContentSizeAndIsOneSegment) {
  const std::string before = item_list(2000, 0, 10);
  const std::string after = item_list(2000, 3, 10);
  const std::string coded = dcz_coded(before, sha256(before), after);
  const std::string_view frame = std::string_view(coded).substr(kDczHeaderBytes);
  EXPECT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), after.size());
  // the frame header descriptor's single-segment flag: the window is the content, and the
  // dictionary before it stays reachable from every byte
  ASSERT_GT(frame.size(), 5u);
  EXPECT_EQ(std::string(frame.substr(0, 4)), std::string("\x28\xb5\x2f\xfd", 4));
  EXPECT_NE(static_cast<unsigned char>(frame[4]) & 0x20, 0);
}

TEST(DictionaryCoding, AnAnswerOverTheWindowAClientMayRefuseIsNotCoded) {
  EXPECT_EQ(dcz_window_limit(1000), 8000000u);
  EXPECT_EQ(dcz_window_limit(40000000), 50000000u);
  EXPECT_EQ(dcz_window_limit(200000000), 128u * 1024 * 1024);
  const std::string dictionary = "small";
  const std::string big(8000001, 'x');
  EXPECT_THROW(dcz_coded(dictionary, sha256(dictionary), big), std::length_error);
  EXPECT_THROW(dcz_header("short"), std::invalid_argument);
}

// Debian's python3-zstandard, as a Python client decodes a dcz answer.
TEST(DictionaryCoding, PythonsZstandardDecodesIt) {
  const std::string before = item_list(5000, 0, 50);
  const std::string after = item_list(5000, 2, 50);
  const std::string coded = dcz_coded(before, sha256(before), after);
  const auto folder = std::filesystem::temp_directory_path() / ("vantor-dcz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "dictionary", std::ios::binary) << before;
  std::ofstream(folder / "coded", std::ios::binary) << coded;
  const std::string script =
      "import sys, zstandard\n"
      "d = open(sys.argv[1] + '/dictionary', 'rb').read()\n"
      "c = open(sys.argv[1] + '/coded', 'rb').read()\n"
      "frame = c[40:]\n"
      "z = zstandard.ZstdDecompressor(dict_data=zstandard.ZstdCompressionDict(d, "
      "dict_type=zstandard.DICT_TYPE_RAWCONTENT), max_window_size=1 << 27)\n"
      "sys.stdout.buffer.write(z.decompress(frame))\n";
  std::ofstream(folder / "decode.py") << script;
  const auto [printed, status] =
      test::run_command("/usr/bin/python3 " + (folder / "decode.py").string() + " " + folder.string() + " 2>&1");
  EXPECT_EQ(status, 0) << printed;
  EXPECT_TRUE(printed == after) << printed.substr(0, 200);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vantor::encode
