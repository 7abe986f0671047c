// The API description and the reference for client developers: both are current (made
// again and compared; VANTOR_REGENERATE=1 writes them), the description passes Redocly's
// linter, and real answers from the test database fit it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "encode/finish_response.hpp"
#include "http/api/openapi.hpp"
#include "http/routes/request_context.hpp"
#include "http/routes/route_table.hpp"
#include "tests/support/route_examples.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

std::filesystem::path source_dir() {
  const char* root = std::getenv("VANTOR_SOURCE_DIR");
  return root != nullptr ? root : VANTOR_SOURCE_DIR_DEFAULT;
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A document of the repository is what was made now; with VANTOR_REGENERATE set it is
// written anew instead.
void expect_current(const std::string& name, const std::string& made) {
  const auto file = source_dir() / name;
  if (std::getenv("VANTOR_REGENERATE") != nullptr) write_file(file, made);
  EXPECT_TRUE(read_file(file) == made) << name << " is not what the program makes now: run the api_tests with "
                                       << "VANTOR_REGENERATE=1 and look at the difference";
}

TEST(ApiDescription, TheDocumentInTheRepositoryIsWhatTheProgramPrints) {
  TestDatabase database;
  ServerProcess program(std::nullopt, database.connection_string(), "vantor-server", {.arguments = {"--openapi"}});
  ASSERT_EQ(program.wait_for_exit(), 0) << program.error();
  expect_current("docs/openapi.json", program.output());
}

TEST(ApiDescription, RedoclysLinterFindsNothingWrong) {
  const auto api = source_dir() / "tests/api";
  const auto [output, status] =
      run_command("cd " + api.string() + " && node_modules/.bin/redocly lint --config redocly.yaml " +
                  (source_dir() / "docs/openapi.json").string());
  EXPECT_EQ(status, 0) << output;
}

TEST(ApiDescription, RealAnswersFitTheDescription) {
  TestServer server;
  server.options().change([&](http::RequestOptions& o) { o.json_escape_controls = true; });
  const auto folder = std::filesystem::temp_directory_path() / ("vantor-api-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  int n = 0;
  const auto keep = [&](std::string_view route, std::string_view kind, const std::string& target) {
    const auto answer = server.get(target);
    const auto base = folder / std::to_string(n++);
    write_file(base.string() + ".path", std::string(route));
    write_file(base.string() + ".kind", std::string(kind));
    write_file(base.string() + ".type", answer.header("Content-Type"));
    write_file(base.string() + ".body", answer.body);
  };
  for (const auto& route : http::route_table()) {
    const bool rows = route.answer == http::AnswerForm::LowerKeys || route.answer == http::AnswerForm::StoredNames;
    if (rows && route.writes != http::Writes::Yes)
      keep(route.path, "data", route_examples().at(std::string(route.path)));
  }
  keep("/price", "error", "/price?code=123456789012345678901");
  keep("/whqty", "error", "/whqty?code=" + std::string(30, '9'));
  server.options().change([&](http::RequestOptions& o) { o.adhoc = http::AdhocMode::Off; });
  keep("/myjson", "fallback", "/myjson?query=*+from+company");
  server.options().change([&](http::RequestOptions& o) { o.adhoc = http::AdhocMode::On; });
  const auto [output, status] =
      run_command("/usr/bin/python3 " + (source_dir() / "tests/api/check_answers.py").string() + " " +
                  (source_dir() / "docs/openapi.json").string() + " " + folder.string());
  EXPECT_EQ(status, 0) << output;
  std::cout << output;
  // the empty answer has no bytes and no Content-Type
  EXPECT_EQ(encode::empty_answer().body, "");
  EXPECT_EQ(encode::empty_answer().content_type, "");
  std::filesystem::remove_all(folder);
}

// The reference for people: each route with its purpose, its parameters, and an example
// request with its answer from the test database.
std::string reference(TestServer& server) {
  std::string out =
      "# API reference\n\n"
      "Made from the route table by `tests/api/api_description_test.cpp` (run the `api_tests` with\n"
      "`VANTOR_REGENERATE=1` to write it again); the examples are real answers from the test database.\n"
      "The same facts, with every answer's keys and value forms, are in [openapi.json](openapi.json)\n"
      "(OpenAPI 3.1; also at `/openapi.json` on the admin listener and from `vantor-server --openapi`).\n\n"
      "Every route answers status 200; the body tells what happened. Beside its data a route may\n"
      "answer \"Some Error !!\" (`text/html; charset=ISO-8859-1`) when the request fails, or the empty\n"
      "answer (no Content-Type, no body) when the database cannot be reached; the routes that run the\n"
      "caller's statement answer \"Bye Bye \" (`text/json; charset=utf-8`) when they are closed, too\n"
      "slow or too big. JSON answers are written by the server's own rules: numbers with two\n"
      "decimals, `\\/` for a slash, apostrophes and a text's double quotes blanked, control\n"
      "characters raw inside strings unless `json_escape_controls = on`.\n\n"
      "With `compression = on` (off by default: then every answer keeps its bytes) the data of a read\n"
      "route carries an `ETag` and `Cache-Control: no-cache`, and an answer of `compress_min_bytes` or\n"
      "more goes out coded (`gzip` or `zstd`) to a client whose `Accept-Encoding` takes it; the decoded\n"
      "bytes are the answer's bytes. Every answer of a route that may be coded carries\n"
      "`Vary: Accept-Encoding`, whatever it is: data, 304, a failure, the fallback, 401, 403, 429\n"
      "or 503.\n"
      "A client that holds a version asks whether it changed:\n\n"
      "```\n"
      "GET /product2 HTTP/1.1\n"
      "Accept-Encoding: gzip\n\n"
      "HTTP/1.1 200 OK\n"
      "Content-Type: text/json; charset=utf-8\n"
      "Content-Encoding: gzip\n"
      "ETag: \"6f0c...e21a-gzip\"\n\n"
      "GET /product2 HTTP/1.1\n"
      "Accept-Encoding: gzip\n"
      "If-None-Match: \"6f0c...e21a-gzip\"\n\n"
      "HTTP/1.1 304 Not Modified            (no body: the list is unchanged)\n"
      "```\n\n"
      "A coded answer's tag ends in its coding: the tag names one representation, and a client that\n"
      "asks with another `Accept-Encoding` gets the whole answer. Writes, failures, the fallback and\n"
      "the empty answer carry no tag; a Base64 picture is never coded, a lookup's answer only up to\n"
      "64 KiB, and an answer whose coding fails goes out as it is. A POST whose `If-None-Match` holds\n"
      "the tag gets `412 Precondition Failed` (no body) instead of 304. `Accept-Encoding` and\n"
      "`If-None-Match` may come in several lines: they are read as one list, in the order sent.\n\n"
      "## Device keys\n\n"
      "With a `keys_file` (none by default: then anyone the `allow` list lets in may call) every\n"
      "request needs its device's key, in one of two ways:\n\n"
      "```\n"
      "GET /price?barcode=6221000 HTTP/1.1\n"
      "Authorization: Bearer 3q2-7wEAAbbGmYxx0rT4kZcYHn5uQd1a\n\n"
      "GET /price?barcode=6221000&key=3q2-7wEAAbbGmYxx0rT4kZcYHn5uQd1a HTTP/1.1\n"
      "```\n\n"
      "The second is for a client that can only be given a URL: a parameter `key=` anywhere in the\n"
      "query or a form body (a base URL `...?key=KEY` to which the app appends its own parameters\n"
      "works). Every parameter named `key`, in any case, percent-encoded or not, is taken out before\n"
      "the route reads its parameters, so that the routes that count their parameters by place see\n"
      "what they always saw; two of them, or one that differs from the `Authorization` header, get\n"
      "`401`. The key is written nowhere (log, access line, journal, console, metrics): the log shows\n"
      "`key=***`. Without a keys file `key=` is an ordinary parameter. A key's scope is `read` (the read\n"
      "routes), `write` (the writes too) or `adhoc` (the caller's own statements too). A request\n"
      "without a known key gets `401 Unauthorized` with `WWW-Authenticate: Bearer realm=\"vantor\"`,\n"
      "one outside its key's scope `403 Forbidden`; with `device_inflight` set, a device that has that\n"
      "many requests in flight gets `429 Too Many Requests` with `Retry-After: 1`. None of them runs\n"
      "anything; their body is \"Some Error !!\".\n\n"
      "## Writes that count once\n\n"
      "\"/inventory\", \"/openyear\", \"/invoiceinsert\", \"/itemsinsert\", \"/reserve\" and \"/paym\" take an\n"
      "idempotency key: an `Idempotency-Key` header (quoted or bare) or a last parameter `rid=`, 16 to\n"
      "200 printable characters with no blank at either end, made by the client once per write (a\n"
      "scanner's number and a counter\n"
      "of its own, or a UUID) and sent again with every retry of that write:\n\n"
      "```\n"
      "GET /inventory?deviceid=T1&barcode=6221000&qty=3&note=ok HTTP/1.1\n"
      "Idempotency-Key: \"T1-000481\"            (too short: 16 characters at least)\n"
      "Idempotency-Key: \"scanner-T1-000000481\"\n\n"
      "HTTP/1.1 200 OK\n"
      "Qty Entry for 6221000 Done\n"
      "```\n\n"
      "The key, the route, a hash of the parameters and the answer's bytes commit with the write, in\n"
      "its one transaction. A retry with the same key and parameters gets the first answer, byte for\n"
      "byte, and writes nothing; the same key with other parameters gets `422 Unprocessable Content`;\n"
      "a retry while the first is still running waits for it (up to `lock_timeout`) and then gets its\n"
      "answer, or `409 Conflict` when the first has not finished. A write that failed keeps nothing, so\n"
      "its retry runs. With device keys a key counts per device. Keys are kept for `idempotency_keep`\n"
      "(7 days). A key sent empty, too short or too long, with a blank at one end, or twice with two\n"
      "values gets `422` and runs nothing. \"/room\" (several transactions), \"/myjson\" and \"/myhtml\"\n"
      "refuse a key, an `Idempotency-Key` or a last `rid=`, with the error answer: a retry there could\n"
      "not be told from a new request. A read ignores both.\n\n"
      "A write of these routes sent without a key is settled too when the server's link to the\n"
      "database goes during its commit: the server gives it a key of its own, and before answering\n"
      "ends the lost attachment and looks for that key. Stored, the answer is the write's\n"
      "confirmation; not stored, the empty answer, which asks for the retry. Only when that cannot\n"
      "be told within `probe_timeout` is the answer empty whatever the database holds. A client that\n"
      "resends a write by itself (Android's OkHttp does, for a GET whose answer was lost on a pooled\n"
      "connection) counts it twice unless it sends a key.\n\n"
      "## Catalogue sync\n\n"
      "With `compression = on` and `dictionaries = on` (off by default) the item lists (\"/product2\",\n"
      "\"/producta\", \"/product\", \"/pricesgr\") re-sync in about the bytes that changed (RFC 9842).\n"
      "Every answer of a list names its newest anchor, a version of the list the client fetches once\n"
      "and keeps as a dictionary; the client then names it and gets the list coded against it:\n\n"
      "```\n"
      "GET /product2 HTTP/1.1\n\n"
      "HTTP/1.1 200 OK\n"
      "Vary: Accept-Encoding, Available-Dictionary\n"
      "Link: </dictionary/product2/9f3c...41ab>; rel=\"compression-dictionary\"\n\n"
      "GET /dictionary/product2/9f3c...41ab HTTP/1.1\n\n"
      "HTTP/1.1 200 OK\n"
      "Use-As-Dictionary: match=\"/product2\"\n"
      "Cache-Control: max-age=31536000, immutable\n\n"
      "GET /product2 HTTP/1.1                 (after a few sales)\n"
      "Accept-Encoding: gzip, zstd, dcz\n"
      "Available-Dictionary: :nzxB...QauM=:    (the Base64 of the anchor's SHA-256)\n\n"
      "HTTP/1.1 200 OK\n"
      "Content-Encoding: dcz                  (10 KB for 1 % of 100,000 items changed)\n"
      "ETag: \"6f0c...e21a-dcz-9f3c0d17a2b4e5f6\"\n"
      "```\n\n"
      "With curl and the zstd tool (the dcz header is a zstd skippable frame, which zstd skips):\n\n"
      "```\n"
      "curl -s --compressed -o anchor.json http://shop:8080/dictionary/product2/<hash>\n"
      "curl -s -o answer.dcz -H 'Accept-Encoding: dcz' \\\n"
      "  -H \"Available-Dictionary: :$(sha256sum anchor.json | cut -c1-64 | xxd -r -p | base64 -w0):\" \\\n"
      "  http://shop:8080/product2\n"
      "zstd -d -D anchor.json --long=27 answer.dcz -o product2.json\n"
      "```\n\n"
      "An Android app decodes with zstd-jni (a `ZstdDecompressCtx` with the anchor's bytes as its\n"
      "dictionary, after the 40-byte header), a Python client with python-zstandard\n"
      "(`ZstdCompressionDict(anchor, dict_type=DICT_TYPE_RAWCONTENT)`). Browsers do it by themselves,\n"
      "in secure contexts only: over HTTPS (through the tested proxy) or on localhost; a page learns\n"
      "the anchor from the list's `Link` and fetches it. The anchor is any version of the same route:\n"
      "the parameters may differ. `Available-Dictionary` is read as a structured field's byte\n"
      "sequence: its `=` padding may be left out, and parameters after it are passed over. A hash\n"
      "the server does not hold, another route's anchor, a malformed header or `dcz;q=0` get the\n"
      "usual coding, and so does an anchor whose file no longer holds what its name says (the server\n"
      "checks an anchor's bytes each time it reads them, and drops one that changed). When the list\n"
      "has moved far from its anchor its answers name a new one, which a client fetches dcz-coded\n"
      "against its old one; the server keeps a list's last 4 anchors. An anchor the server does not\n"
      "hold answers `404` with no body. Only a list's data names an anchor: its refusals (401, 403,\n"
      "429, 503), failures and fallbacks carry no `Link` and vary by `Accept-Encoding` alone.\n\n"
      "Identical requests of a list that arrive while it is being built share its next build (with\n"
      "`share_builds`, on by default). Each sharer's copy waits for room in the answer budget; one\n"
      "that finds none within 5 s, as when slow readers hold the budget, gets\n"
      "`503 Service Unavailable` with `Retry-After: 5` and \"Some Error !!\": nothing ran for it.\n";
  for (const auto& route : http::route_table()) {
    out += "\n## " + std::string(route.path) + "\n\n" + http::route_description(route) + "\n";
    if (!route.params.empty()) {
      out += "\n| # | parameter | how it is read |\n|---|---|---|\n";
      int position = 0;
      for (const auto& param : route.params) {
        ++position;
        out += "| " + std::to_string(position) + " | `" + std::string(param.name) + "` | " +
               http::parameter_description(route, param, position) + " |\n";
      }
    }
    const std::string& target = route_examples().at(std::string(route.path));
    const auto answer = server.get(target);
    std::string body = answer.body;
    if (body.size() > 700) body = body.substr(0, 700) + "…(" + std::to_string(answer.body.size()) + " bytes in all)";
    out += "\n`GET " + target + "` answers `" + answer.header("Content-Type") + "`:\n\n```\n" + body + "\n```\n";
  }
  return out;
}

TEST(ApiReference, TheReferenceInTheRepositoryIsCurrent) {
  TestServer server;
  expect_current("docs/api.md", reference(server));
}

}  // namespace
}  // namespace vantor::test
