// Big answers for shop Wi-Fi, on the program as a process with compression on: every read
// route's coded answer decodes to its identity bytes, clients that take no coding get the
// identity bytes, If-None-Match gives 304 until the data changes, HEAD agrees with GET, and
// real clients (curl, Python's requests, Node's fetch) decode what they get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/routes/route_table.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/route_examples.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

constexpr std::uint16_t kPort = 8081;

RawResponse get(const std::string& target, const std::string& headers = {}, const char* method = "GET") {
  RawClient client(kPort);
  client.send(std::string(method) + " " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "Connection: close\r\n\r\n");
  auto answer = client.read(std::string(method) != "HEAD");
  return answer ? *answer : RawResponse{"(no answer)", {}, {}};
}

class Compression : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = new TestDatabase;
    // every data answer coded, however small, so that every route's coding is seen
    process_ = new ServerProcess(std::to_string(kPort), database_->connection_string(), "vantor-server",
                                 {.vantor_conf = "compression = on\ncompress_min_bytes = 0\n"});
    ASSERT_TRUE(process_->wait_for_output("ON PORT")) << process_->error();
  }
  static void TearDownTestSuite() {
    delete process_;
    delete database_;
  }
  static TestDatabase* database_;
  static ServerProcess* process_;
};

TestDatabase* Compression::database_ = nullptr;
ServerProcess* Compression::process_ = nullptr;

TEST_F(Compression, EveryReadRoutesCodedAnswerDecodesToItsIdentityBytes) {
  int coded = 0;
  for (const http::Route& route : http::route_table()) {
    if (route.writes != http::Writes::No || !route.rows) continue;
    const std::string target = route_examples().at(std::string(route.path));
    SCOPED_TRACE(target);
    const RawResponse identity = get(target);
    ASSERT_EQ(identity.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(identity.header("Content-Encoding"), "");
    EXPECT_FALSE(identity.header("ETag").empty());
    for (const char* coding : {"gzip", "zstd"}) {
      const RawResponse sent = get(target, std::string("Accept-Encoding: ") + coding + "\r\n");
      EXPECT_EQ(sent.header("Content-Type"), identity.header("Content-Type"));
      EXPECT_EQ(sent.header("Vary"), route.may_be_coded ? "Accept-Encoding" : "");
      EXPECT_EQ(sent.header("Content-Encoding"), route.may_be_coded ? coding : "");
      EXPECT_EQ(decoded(sent.header("Content-Encoding"), sent.body), identity.body);
      coded += route.may_be_coded ? 1 : 0;
    }
  }
  EXPECT_GE(coded, 40);  // 20 routes and more, both codings; a picture and the pages among them
}

TEST_F(Compression, ClientsThatTakeNoCodingGetTheIdentityBytes) {
  const RawResponse plain = get("/product2");
  for (const char* header : {"", "Accept-Encoding: identity\r\n", "Accept-Encoding: gzip;q=0\r\n",
                             "Accept-Encoding: *;q=0, identity\r\n", "Accept-Encoding: br\r\n"}) {
    SCOPED_TRACE(header);
    const RawResponse answer = get("/product2", header);
    EXPECT_EQ(answer.header("Content-Encoding"), "");
    EXPECT_EQ(answer.body, plain.body);
    EXPECT_EQ(answer.header("ETag"), plain.header("ETag"));
  }
  // a write, a failure and the fallback carry no validator
  for (const char* target :
       {"/inventory?deviceid=T1&barcode=6221000&qty=3&note=ok", "/price?code=A100&wh=0001", "/nothing"}) {
    const RawResponse answer = get(target, "Accept-Encoding: gzip\r\n");
    EXPECT_EQ(answer.header("ETag"), "") << target;
    EXPECT_EQ(answer.header("Content-Encoding"), "") << target;
  }
}

TEST_F(Compression, IfNoneMatchGives304UntilTheDataChanges) {
  const std::string gzip = "Accept-Encoding: gzip\r\n";
  const RawResponse first = get("/category", gzip);
  const std::string tag = first.header("ETag");
  ASSERT_TRUE(tag.ends_with("-gzip\"")) << tag;
  const RawResponse again = get("/category", gzip + "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(again.status_line, "HTTP/1.1 304 Not Modified");
  EXPECT_EQ(again.header_lines_without_date(),
            "Connection: close|Date|Vary: Accept-Encoding|ETag: " + tag + "|Cache-Control: no-cache");
  EXPECT_TRUE(again.body.empty());
  // the identity representation has a tag of its own
  EXPECT_EQ(get("/category", "If-None-Match: " + tag + "\r\n").status_line, "HTTP/1.1 200 OK");

  // a write changes the list (the caller's statement commits; it answers no rows)
  get("/myjson?query=insert+into+detdescr+(id,descr,mid)+values+(99,'Drinks+and+more',1)");
  const RawResponse changed = get("/category", gzip + "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(changed.status_line, "HTTP/1.1 200 OK");
  EXPECT_NE(changed.header("ETag"), tag);
  EXPECT_NE(gunzipped(changed.body).value_or("").find("Drinks and more"), std::string::npos);
}

TEST_F(Compression, HeadGivesTheHeadersOfTheCodedAnswer) {
  const std::string gzip = "Accept-Encoding: gzip\r\n";
  const RawResponse got = get("/product2", gzip);
  const RawResponse head = get("/product2", gzip, "HEAD");
  EXPECT_EQ(head.header_lines_without_date(), got.header_lines_without_date());
  EXPECT_EQ(head.header("Content-Length"), std::to_string(got.body.size()));
}

// What the clients in shops and at desks use, each decoding by itself.
TEST_F(Compression, RealClientsDecodeWhatTheyGet) {
  const std::string url = "http://127.0.0.1:" + std::to_string(kPort) + "/product2";
  const std::string identity = get("/product2").body;
  for (const char* coding : {"gzip", "zstd"}) {
    const auto [out, status] =
        run_command(std::string("curl -s --compressed -H 'Accept-Encoding: ") + coding + "' '" + url + "'");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, identity) << "curl, " << coding;
  }
  const auto [python, python_status] =
      run_command("/usr/bin/python3 -c \"import sys, requests; r = requests.get('" + url +
                  "'); sys.stdout.buffer.write((r.headers.get('Content-Encoding', '-') + '|').encode() + r.content)\"");
  EXPECT_EQ(python_status, 0) << python;
  EXPECT_EQ(python, "gzip|" + identity);
  const auto [node, node_status] =
      run_command("node -e \"fetch('" + url +
                  "').then(async r => process.stdout.write(r.headers.get('content-encoding') + '|' + "
                  "Buffer.from(await r.arrayBuffer()).toString('latin1')))\"");
  EXPECT_EQ(node_status, 0) << node;
  EXPECT_EQ(node, "gzip|" + identity);
}

}  // namespace
}  // namespace vantor::test
