// An answer's representations on answers held in memory: which get a tag, which are coded,
// the 304, the kept coded bytes, and the budget the coding counts in.
#include <gtest/gtest.h>

#include "http/answer_coding.hpp"
#include "tests/support/decoding.hpp"

namespace vantor::http {
namespace {

HttpAnswer json(std::string body) { return HttpAnswer("text/json; charset=utf-8", std::move(body)); }

std::string list(int rows) {
  std::string out = "Count: " + std::to_string(rows) + "\r\n[";
  for (int i = 0; i < rows; ++i) out += "{\"item\":\"A" + std::to_string(i) + "\",\"qty\":3.00},";
  return out + "]";
}

std::string header(const HttpAnswer& answer, std::string_view name) {
  for (const auto& [key, value] : answer.headers) {
    if (key == name) return value;
  }
  return "(none)";
}

CodingAsk read_route(std::string_view accept_encoding, std::string_view if_none_match = {}) {
  CodingAsk ask;
  ask.route = "product2";
  ask.validated = true;
  ask.may_be_coded = true;
  ask.min_bytes = 1400;
  ask.accept_encoding = accept_encoding;
  ask.if_none_match = if_none_match;
  return ask;
}

TEST(AnswerCoding, BigAnswersAreCodedSmallOnesTaggedAndBothDecodeToTheSameBytes) {
  const std::string big = list(2000);
  HttpAnswer coded = json(big);
  const auto outcome = code_answer(coded, read_route("gzip"), {});
  EXPECT_EQ(outcome.coding, encode::Coding::Gzip);
  EXPECT_EQ(header(coded, "Content-Encoding"), "gzip");
  EXPECT_EQ(header(coded, "Vary"), "Accept-Encoding");
  EXPECT_EQ(header(coded, "Cache-Control"), "no-cache");
  EXPECT_TRUE(header(coded, "ETag").ends_with("-gzip\""));
  EXPECT_EQ(test::gunzipped(coded.body), big);
  EXPECT_EQ(coded.content_type, "text/json; charset=utf-8");
  EXPECT_EQ(outcome.line.rfind("Sent: ", 0), 0u) << outcome.line;

  HttpAnswer small = json(list(3));  // under compress_min_bytes
  code_answer(small, read_route("gzip"), {});
  EXPECT_EQ(small.body, list(3));
  EXPECT_EQ(header(small, "Content-Encoding"), "(none)");
  EXPECT_FALSE(header(small, "ETag").ends_with("-gzip\""));

  HttpAnswer on_loop = json(big);
  CodingAsk loop = read_route("gzip");
  loop.max_bytes = 1000;  // a loop codes only what is small
  code_answer(on_loop, loop, {});
  EXPECT_EQ(on_loop.body, big);
}

TEST(AnswerCoding, TheTagOfTheRepresentationTheClientWouldGetGives304) {
  HttpAnswer first = json(list(2000));
  code_answer(first, read_route("gzip"), {});
  const std::string tag = header(first, "ETag");

  HttpAnswer again = json(list(2000));
  const auto outcome = code_answer(again, read_route("gzip", "\"x\", " + tag), {});
  EXPECT_TRUE(outcome.not_modified);
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_TRUE(again.content_type.empty());
  EXPECT_EQ(header(again, "ETag"), tag);
  EXPECT_EQ(header(again, "Vary"), "Accept-Encoding");

  HttpAnswer identity = json(list(2000));  // the client now asks without a coding: another tag
  EXPECT_FALSE(code_answer(identity, read_route("", tag), {}).not_modified);
  EXPECT_EQ(identity.status, 200);

  HttpAnswer changed = json(list(2001));
  EXPECT_FALSE(code_answer(changed, read_route("gzip", tag), {}).not_modified);
  EXPECT_NE(header(changed, "ETag"), tag);
}

TEST(AnswerCoding, NothingChangesWhereARouteIsNotValidatedOrTheAnswerIsNoSuccess) {
  CodingAsk write_route;
  write_route.route = "inventory";
  write_route.min_bytes = 0;
  write_route.accept_encoding = "gzip";
  write_route.if_none_match = "*";
  HttpAnswer confirmation = json("Qty Entry for 6221000 Done");
  code_answer(confirmation, write_route, {});
  EXPECT_EQ(confirmation.body, "Qty Entry for 6221000 Done");
  EXPECT_TRUE(confirmation.headers.empty());

  HttpAnswer not_found("text/plain; charset=utf-8", "not found\n", 404);
  code_answer(not_found, read_route("gzip", "*"), {});
  EXPECT_EQ(not_found.status, 404);
  EXPECT_TRUE(not_found.headers.empty());
}

TEST(AnswerCoding, AnUnchangedAnswerIsCodedOnceAndItsCodingCountsInTheBudgetWhileItRuns) {
  CodedCache cache(64 * 1024 * 1024);
  ByteBudget answers(1024 * 1024 * 1024);
  const CodingPlace place{&cache, &answers};
  const std::string big = list(20000);
  HttpAnswer first = json(big);
  EXPECT_FALSE(code_answer(first, read_route("zstd"), place).from_cache);
  HttpAnswer second = json(big);
  const auto outcome = code_answer(second, read_route("zstd"), place);
  EXPECT_TRUE(outcome.from_cache);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(cache.hits(), 1u);
  EXPECT_EQ(answers.held(), 0u);                      // given back once coded
  EXPECT_GT(answers.released(), big.size());          // the identity, the output bound, the coder
  EXPECT_LT(second.body.capacity(), big.size() / 4);  // the identity's room is not kept

  HttpAnswer other = json(list(20001));  // another version: coded anew
  EXPECT_FALSE(code_answer(other, read_route("zstd"), place).from_cache);
  HttpAnswer gzip = json(big);  // another coding of the same version
  EXPECT_FALSE(code_answer(gzip, read_route("gzip"), place).from_cache);
}

TEST(CodedCache, LetsTheLeastRecentlyUsedGoPastItsBound) {
  CodedCache cache(250);
  const auto key = [](int n) { return CodedCache::Key{"r", 100, {0, static_cast<std::uint64_t>(n)}, {}}; };
  const auto bytes = std::make_shared<const std::string>(100, 'x');
  cache.keep(key(1), bytes);
  cache.keep(key(2), bytes);
  EXPECT_NE(cache.find(key(1)), nullptr);  // 1 is now the most recent
  cache.keep(key(3), bytes);               // 300 > 250: 2 goes
  EXPECT_EQ(cache.find(key(2)), nullptr);
  EXPECT_NE(cache.find(key(1)), nullptr);
  EXPECT_NE(cache.find(key(3)), nullptr);
  EXPECT_EQ(cache.bytes(), 200u);
  cache.keep(key(4), std::make_shared<const std::string>(300, 'y'));  // bigger than the bound
  EXPECT_EQ(cache.find(key(4)), nullptr);
}

}  // namespace
}  // namespace vantor::http
