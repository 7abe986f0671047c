// An answer's representations on answers held in memory: which get a tag, which are coded,
// the 304 and the 412, the kept coded bytes, the budget the coding counts in, and what goes
// out when a coding fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "http/coding/answer_coding.hpp"
#include "http/front/client_coding.hpp"
#include "http/routes/route_table.hpp"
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

  HttpAnswer lookup = json(big);
  CodingAsk small_only = read_route("gzip");
  small_only.max_bytes = 1000;  // as a lookup's: only what is small is coded
  code_answer(lookup, small_only, {});
  EXPECT_EQ(lookup.body, big);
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

TEST(AnswerCoding, NothingButVaryChangesWhereARouteIsNotValidatedOrTheAnswerIsNoSuccess) {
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
  EXPECT_EQ(not_found.body, "not found\n");
  const std::vector<std::pair<std::string, std::string>> vary_only = {{"Vary", "Accept-Encoding"}};
  EXPECT_EQ(not_found.headers, vary_only);
}

TEST(AnswerCoding, AHeldTagIsNotModifiedForAReadAndAFailedPreconditionForAnotherMethod) {
  HttpAnswer first = json(list(2000));
  code_answer(first, read_route("gzip"), {});
  const std::string tag = header(first, "ETag");
  const struct {
    const char* method;
    int status;
    const char* line;
  } cases[] = {
      {"GET", 304, "Not modified: the client holds "},
      {"HEAD", 304, "Not modified: the client holds "},
      {"POST", 412, "Precondition failed: the client holds "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    for (const std::string& held : {tag, std::string("*")}) {
      HttpAnswer again = json(list(2000));
      CodingAsk ask = read_route("gzip", held);
      ask.method = c.method;
      const CodingOutcome outcome = code_answer(again, ask, {});
      EXPECT_EQ(again.status, c.status);
      EXPECT_TRUE(again.body.empty());
      EXPECT_TRUE(again.content_type.empty());
      EXPECT_EQ(header(again, "Content-Encoding"), "(none)");
      EXPECT_EQ(outcome.line, c.line + tag);
    }
  }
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

// Every coding fails, while it lives, with what fault throws.
class FailingCodings {
 public:
  explicit FailingCodings(encode::CodingFault fault) { encode::set_coding_fault_for_tests(fault); }
  ~FailingCodings() { encode::set_coding_fault_for_tests(nullptr); }
  FailingCodings(const FailingCodings&) = delete;
  FailingCodings& operator=(const FailingCodings&) = delete;
};

void no_memory(encode::Coding, std::size_t) { throw std::bad_alloc(); }
void coder_error(encode::Coding coding, std::size_t) {
  throw std::runtime_error(std::string(encode::coding_name(coding)) + ": the coder failed");
}

TEST(AnswerCoding, AFailedCodingLeavesTheAnswerAsItCameAndGivesItsRoomBack) {
  const FailingCodings failing(no_memory);
  ByteBudget answers(1024 * 1024 * 1024);
  HttpAnswer answer = json(list(2000));
  answer.headers.emplace_back("X-Before", "kept");
  EXPECT_THROW(code_answer(answer, read_route("gzip"), {nullptr, &answers}), std::bad_alloc);
  EXPECT_EQ(answer.body, list(2000));
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "text/json; charset=utf-8");
  const std::vector<std::pair<std::string, std::string>> before = {{"X-Before", "kept"}};
  EXPECT_EQ(answer.headers, before);  // no Vary, ETag or Cache-Control of the failed coding
  EXPECT_EQ(answers.held(), 0u);
}

// What code_for_client sends for a request of path with compression on.
struct Sent {
  HttpAnswer answer;
  Outcome outcome;
  std::vector<std::string> log;
};

Sent sent(std::string_view path, HttpAnswer answer, Outcome outcome, std::string_view accept_encoding,
          std::string_view if_none_match = {}, const CodingPlace& place = {}) {
  HttpRequest request;
  request.method = "GET";
  request.target = std::string(path);
  request.route = &find_route(path);
  request.accept_encoding = std::string(accept_encoding);
  request.if_none_match = std::string(if_none_match);
  auto options = std::make_shared<RequestOptions>();
  options->compression = true;
  options->compress_min_bytes = 1400;
  Metrics metrics;
  Exchange exchange(request, options);
  exchange.answer_with({std::move(answer), outcome});
  code_for_client(exchange, place, metrics);
  return {std::move(exchange.answer), exchange.outcome, exchange.log.take().entries};
}

bool logged(const Sent& what, std::string_view line) {
  return std::find(what.log.begin(), what.log.end(), line) != what.log.end();
}

// What the client gets when its coding fails is what a client that takes no coding gets:
// the identity bytes under their own tag (or the 304 its tag earns), never the headers of
// the coding that failed.
TEST(ClientCoding, AFailedCodingSendsWhatAClientThatTakesNoCodingGets) {
  const std::string big = list(2000);
  const std::string identity_tag = header(sent("/product2", json(big), Outcome::Data, "").answer, "ETag");
  const struct {
    const char* id;
    encode::CodingFault fault;
    const char* accept_encoding;
    std::string if_none_match;
    const char* why;
  } cases[] = {
      {"no memory for gzip", no_memory, "gzip", "", "not coded: std::bad_alloc"},
      {"zstd's coder fails", coder_error, "zstd, gzip", "", "not coded: zstd: the coder failed"},
      {"the identity version is held", no_memory, "gzip", identity_tag, "not coded: std::bad_alloc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Sent plain = sent("/product2", json(big), Outcome::Data, "", c.if_none_match);
    ByteBudget answers(1024 * 1024 * 1024);
    CodedCache cache(64 * 1024 * 1024);
    const FailingCodings failing(c.fault);
    const Sent got =
        sent("/product2", json(big), Outcome::Data, c.accept_encoding, c.if_none_match, {&cache, &answers});
    EXPECT_EQ(got.outcome, Outcome::Data);
    EXPECT_EQ(got.answer.status, plain.answer.status);
    EXPECT_EQ(got.answer.content_type, plain.answer.content_type);
    EXPECT_EQ(got.answer.body, plain.answer.body);
    EXPECT_EQ(got.answer.headers, plain.answer.headers);  // Vary once, the identity's ETag
    EXPECT_EQ(header(got.answer, "Vary"), "Accept-Encoding");
    EXPECT_TRUE(logged(got, c.why));
    EXPECT_EQ(answers.held(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);  // nothing kept of the coding that failed
  }
}

// With compression on, a cache in between must not give one client's answer to another
// that takes other codings: every answer of a route that may be coded says it varies.
TEST(ClientCoding, EveryAnswerOfARouteThatMayBeCodedVariesByAcceptEncoding) {
  const auto refusal = [](encode::AnswerStatus status) {
    return HttpAnswer(std::string(encode::kErrorContentType), std::string(encode::kErrorText), status);
  };
  const struct {
    const char* id;
    const char* path;
    HttpAnswer answer;
    Outcome outcome;
    int varies;
  } cases[] = {
      {"data, coded", "/product2", json(list(2000)), Outcome::Data, 1},
      {"data, too small to code", "/product2", json(list(2)), Outcome::Data, 1},
      {"a failure", "/product2", encode::error_answer(), Outcome::Failure, 1},
      {"the fallback", "/product2", json("Bye Bye "), Outcome::Fallback, 1},
      {"the empty answer", "/price", encode::empty_answer(), Outcome::Empty, 1},
      {"no known key", "/price", refusal(401), Outcome::Failure, 1},
      {"outside its scope", "/category", refusal(403), Outcome::Failure, 1},
      {"too many in flight", "/product2", refusal(429), Outcome::Failure, 1},
      {"a picture, never coded", "/product_images", json(list(2000)), Outcome::Data, 0},
      {"a write", "/inventory", json("Qty Entry for 6221000 Done"), Outcome::Data, 0},
      {"no route", "/nothing", json("Bye Bye "), Outcome::Fallback, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const Sent got = sent(c.path, c.answer, c.outcome, "gzip");
    EXPECT_EQ(std::count_if(got.answer.headers.begin(), got.answer.headers.end(),
                            [](const auto& line) { return line.first == "Vary"; }),
              c.varies);
    EXPECT_EQ(got.answer.status, c.answer.status);
  }
}

// A lookup may run on its event loop or, when the loop's attachments are busy, on a
// worker: its answers are coded by one rule wherever it runs, so one URL has one
// representation and one tag.
TEST(ClientCoding, ALookupsAnswersAreCodedOnlyWhileSmallWhereverTheyRun) {
  const std::string small = list(200);
  const std::string big = list(5000);
  ASSERT_GT(big.size(), kLoopCodingBound);
  const struct {
    const char* path;
    const std::string& body;
    const char* coding;
  } cases[] = {
      {"/category", small, "gzip"},  // a lookup
      {"/category", big, "(none)"},
      {"/product2", small, "gzip"},  // a big list
      {"/product2", big, "gzip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " of " + std::to_string(c.body.size()) + " bytes");
    EXPECT_EQ(header(sent(c.path, json(c.body), Outcome::Data, "gzip").answer, "Content-Encoding"), c.coding);
  }
}

}  // namespace
}  // namespace vantor::http
