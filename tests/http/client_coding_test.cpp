// Codings on the program's own server with compression on: a coding that fails sends the
// identity answer and the process goes on; a lookup has one representation whether it
// ran on its loop or on a worker; list headers sent in several lines; a held tag on a
// method other than GET and HEAD.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <new>
#include <stdexcept>
#include <thread>

#include "encode/content_coding.hpp"
#include "http/coding/answer_coding.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// Answers coded however small, so that the test database's lists are coded.
void compression_on(shell::ServerConfig& config) {
  config.options.compression = true;
  config.options.compress_min_bytes = 16;
}

bool some_block_says(const RecordingLog& log, std::string_view line) {
  for (const auto& block : log.blocks()) {
    if (std::find(block.entries.begin(), block.entries.end(), line) != block.entries.end()) return true;
  }
  return false;
}

std::atomic<int> codings_begun{0};

// The first coding finds no memory, as a coding of a 25 MB list may on a full machine.
void first_coding_finds_no_memory(encode::Coding, std::size_t) {
  if (codings_begun.fetch_add(1) == 0) throw std::bad_alloc();
}

class FirstCodingFails {
 public:
  FirstCodingFails() {
    codings_begun = 0;
    encode::set_coding_fault_for_tests(first_coding_finds_no_memory);
  }
  ~FirstCodingFails() { encode::set_coding_fault_for_tests(nullptr); }
  FirstCodingFails(const FirstCodingFails&) = delete;
  FirstCodingFails& operator=(const FirstCodingFails&) = delete;
};

// The test database's "/product2" is small: what counts is the throw on the coding path,
// which before ended the process (nothing on a worker's thread caught it).
TEST(CodingOnTheServer, ACodingThatFailsSendsTheIdentityAnswerAndTheServerGoesOn) {
  TestServer server(Template::Upgraded, compression_on);
  const RawResponse identity = ask(server.port(), "GET /product2");
  const std::string lookup = server.body("/price?code=5012345678900");
  const FirstCodingFails failing;

  const RawResponse failed = ask(server.port(), "GET /product2", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(failed.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(failed.header("Content-Encoding"), "");
  EXPECT_EQ(failed.header("ETag"), identity.header("ETag"));
  EXPECT_EQ(failed.header("Vary"), "Accept-Encoding");
  EXPECT_EQ(failed.body, identity.body);
  EXPECT_TRUE(some_block_says(server.log(), "not coded: std::bad_alloc"));

  EXPECT_EQ(server.body("/price?code=5012345678900"), lookup);
  const RawResponse coded = ask(server.port(), "GET /product2", "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(coded.header("Content-Encoding"), "gzip");
  EXPECT_EQ(decoded("gzip", coded.body), identity.body);
}

// Over kLoopCodingBound, a lookup's answer is not coded on its loop; it must not be on a
// worker either, or one URL would alternate between two representations and two tags.
TEST(CodingOnTheServer, ABigLookupHasOneRepresentationOnItsLoopAndOnAWorker) {
  TestServer server(Template::Upgraded, compression_on);
  server.database().execute(
      "execute block as declare variable i integer = 1000; begin "
      "while (i < 3000) do begin "
      "insert into detdescr (id, descr, mid) values (:i, 'Category number ' || :i || ' with a long name', 1); "
      "i = i + 1; end end");
  const std::string gzip = "Accept-Encoding: gzip\r\n";
  const RawResponse free_loop = ask(server.port(), "GET /category", gzip);  // inline when the loop may
  ASSERT_GT(free_loop.body.size(), http::kLoopCodingBound);

  server.gate().lock();  // the loop cannot start it: a worker runs it once the gate opens
  auto on_worker = std::async(std::launch::async, [&] { return ask(server.port(), "GET /category", gzip); });
  std::this_thread::sleep_for(300ms);
  server.gate().unlock();
  const RawResponse worker = on_worker.get();

  EXPECT_EQ(worker.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(worker.header("Content-Encoding"), free_loop.header("Content-Encoding"));
  EXPECT_EQ(worker.header("Content-Encoding"), "");
  EXPECT_EQ(worker.header("ETag"), free_loop.header("ETag"));
  EXPECT_EQ(worker.body, free_loop.body);
}

TEST(CodingOnTheServer, ListHeadersSentInSeveralLinesAreReadWhole) {
  TestServer server(Template::Upgraded, compression_on);
  const RawResponse first = ask(server.port(), "GET /category", "Accept-Encoding: br\r\nAccept-Encoding: gzip\r\n");
  EXPECT_EQ(first.header("Content-Encoding"), "gzip");
  const std::string tag = first.header("ETag");
  const RawResponse again = ask(server.port(), "GET /category",
                                "Accept-Encoding: br\r\nAccept-Encoding: gzip\r\n"
                                "If-None-Match: \"some-other-version\"\r\nIf-None-Match: " +
                                    tag + "\r\n");
  EXPECT_EQ(again.status_line, "HTTP/1.1 304 Not Modified");
}

TEST(CodingOnTheServer, AHeldTagOnAPostFailsItsPreconditionWithoutABody) {
  TestServer server(Template::Upgraded, compression_on);
  const RawResponse held = ask(server.port(), "POST /category", "Content-Length: 0\r\nIf-None-Match: *\r\n");
  EXPECT_EQ(held.status_line, "HTTP/1.1 412 Precondition Failed");
  EXPECT_EQ(held.header("Content-Type"), "");
  EXPECT_EQ(held.header("Content-Length"), "0");
  EXPECT_EQ(held.header("Vary"), "Accept-Encoding");
  EXPECT_TRUE(held.body.empty());
  EXPECT_EQ(ask(server.port(), "GET /category", "If-None-Match: *\r\n").status_line, "HTTP/1.1 304 Not Modified");
}

}  // namespace
}  // namespace vantor::test
