// Writes sent with an idempotency key count once: the answer of a committed write is
// lost on its way (a relay in front of the server holds it back, then resets the link),
// the client sends the write again with its key and gets the first answer, byte for byte,
// while the database holds one row. Two retries at once, the key with other parameters,
// a route that cannot keep a key and a database without the table of keys.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/support/tcp_relay.hpp"
#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

std::string keyed_get(std::string_view target, std::string_view key) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\nIdempotency-Key: \"" + std::string(key) +
         "\"\r\nConnection: close\r\n\r\n";
}

RawResponse send_keyed(std::uint16_t port, std::string_view target, std::string_view key) {
  RawClient client(port);
  client.send(keyed_get(target, key));
  auto response = client.read();
  if (!response) throw std::runtime_error("no answer");
  return *response;
}

bool wait_for_count(const TestDatabase& database, const std::string& count, const std::string& expected) {
  for (int i = 0; i < 500; ++i) {
    if (database.scalar(count) == expected) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

struct WriteCase {
  const char* route;
  std::string target;
  std::string count;  // of the rows the write stores
  std::string answer;
};

const WriteCase kWrites[] = {
    {"inventory", "/inventory?deviceid=T9&barcode=6221000&qty=3&note=ok",
     "select count(*) from minventory where deviceid = 'T9'", "Qty Entry for 6221000 Done"},
    {"invoiceinsert", "/invoiceinsert?id=4242&ref=77&accno=12001&wh=01&subtotal=100&vatamount=15&net=115",
     "select count(*) from invoice where id = 'SIWS4242'", "Invoice Entry for 77 Done"},
    {"paym", "/paym?id=3&rate=1&adate=05/11/2024&amount=250.5&note=cash&custid=15", "select count(*) from receipts",
     "Qty Entry  Done"},
    {"reserve", "/reserve?id=15&name=Ali&tel=1&fromdate=05/11/2024&todate=08/11/2024&room=12&guests=2",
     "select count(*) from customer where cid = 8000015", "Qty Entry  Done"},
};

TEST(WriteOnce, ARetryAfterALostAnswerGetsTheFirstAnswerAndWritesNothing) {
  TestServer server;
  for (const auto& write : kWrites) {
    SCOPED_TRACE(write.route);
    const std::string before = server.database().scalar(write.count);
    const std::string once = std::to_string(std::stoi(before) + 1);
    const std::string key = std::string("lost-answer-") + write.route + "-0001";
    {
      TcpRelay relay(server.port());
      relay.hold_replies();  // the request goes through, its answer is held back
      RawClient client(relay.port());
      client.send(keyed_get(write.target, key));
      ASSERT_TRUE(wait_for_count(server.database(), write.count, once));
      relay.cut();
      EXPECT_FALSE(client.read(true, 2s)) << "the first answer was to be lost";
    }
    const RawResponse retry = send_keyed(server.port(), write.target, key);
    EXPECT_EQ(retry.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(retry.body, write.answer);
    EXPECT_EQ(retry.header("Content-Type"), "text/json; charset=utf-8");
    EXPECT_EQ(server.database().scalar(write.count), once);
    const RawResponse again = send_keyed(server.port(), write.target, key);
    EXPECT_EQ(again.header_lines_without_date(), retry.header_lines_without_date());
    EXPECT_EQ(again.body, retry.body);
    EXPECT_EQ(server.database().scalar(write.count), once);
  }
  bool replay_logged = false;
  for (const auto& block : server.log().blocks()) {
    for (const auto& entry : block.entries)
      replay_logged |= entry.find("a retry; the first answer is sent again") != std::string::npos;
  }
  EXPECT_TRUE(replay_logged);
}

TEST(WriteOnce, RetriesAtOnceStoreOneRowAndEachGetsTheAnswerOrConflict) {
  TestServer server;
  const WriteCase& write = kWrites[0];
  std::vector<std::future<RawResponse>> retries;
  for (int i = 0; i < 6; ++i) {
    retries.push_back(std::async(std::launch::async,
                                 [&] { return send_keyed(server.port(), write.target, "at-once-key-000000001"); }));
  }
  int answered = 0;
  for (auto& retry : retries) {
    const RawResponse response = retry.get();
    if (response.status_line == "HTTP/1.1 200 OK") {
      EXPECT_EQ(response.body, write.answer);
      ++answered;
    } else {
      EXPECT_EQ(response.status_line, "HTTP/1.1 409 Conflict");
    }
  }
  EXPECT_GE(answered, 1);
  EXPECT_EQ(server.database().scalar(write.count), "1");
}

TEST(WriteOnce, TheKeyWithOtherParametersOrOnARouteThatCannotKeepItWritesNothing) {
  TestServer server;
  const WriteCase& write = kWrites[0];
  ASSERT_EQ(send_keyed(server.port(), write.target, "scanner-7-000000042").body, write.answer);
  const RawResponse other =
      send_keyed(server.port(), "/inventory?deviceid=T9&barcode=6221000&qty=4&note=ok", "scanner-7-000000042");
  EXPECT_EQ(other.status_line, "HTTP/1.1 422 Unprocessable Content");
  EXPECT_EQ(other.body, "Some Error !!");
  EXPECT_NE(http::joined_lines(server.log().last()).find("was used for other parameters"), std::string::npos);
  EXPECT_EQ(send_keyed(server.port(), "/openyear?sn=1&name=x", "scanner-7-000000042").status_line,
            "HTTP/1.1 422 Unprocessable Content");  // another route
  EXPECT_EQ(server.database().scalar(write.count), "1");

  struct Refused {
    const char* id;
    std::string target;
    std::string key;
    bool reads = false;  // runs without the key and writes nothing
  } refused[] = {
      {"room", "/room?fromdate=05/11/2024&todate=08/11/2024", "room-key-0000000001", true},
      {"myjson", "/myjson?query=select%201%20from%20rdb$database", "myjson-key-00000001", true},
      {"short key", "/inventory?deviceid=T9&barcode=1&qty=1&note=x", "short-key"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.id);
    if (c.reads) {
      EXPECT_NE(server.body(c.target), "Some Error !!");  // without the key it runs
    }
    EXPECT_EQ(send_keyed(server.port(), c.target, c.key).body, "Some Error !!");
  }
  EXPECT_EQ(server.database().scalar("select count(*) from minventory where barcode = '1'"), "0");
  // the URL form: rid= last, taken off before the route reads its parameters
  EXPECT_EQ(server.body("/inventory?deviceid=T9&barcode=6221000&qty=3&note=ok&rid=scanner-7-000000042"), write.answer);
  EXPECT_EQ(server.database().scalar(write.count), "1");
}

RawResponse send_with_header(std::uint16_t port, std::string_view target, std::string_view header) {
  RawClient client(port);
  client.send("GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\n" + std::string(header) +
              "Connection: close\r\n\r\n");
  auto response = client.read();
  if (!response) throw std::runtime_error("no answer");
  return *response;
}

// Every form of a key on every class of route: a key the server cannot honour is refused,
// never ignored, and a refused one runs nothing.
TEST(WriteOnce, AKeyIsKeptRefusedOrIgnoredByTheRouteAndItsForm) {
  TestServer server;
  const std::string company = server.body("/company");
  const std::string k16(16, 'k'), k200(200, 'k');
  struct Form {
    const char* id;
    std::string header;  // a header line, or empty
    std::string rid;     // appended as "&rid=...", or empty
    bool valid;
  } forms[] = {
      {"header, 16", "Idempotency-Key: a" + k16.substr(1) + "\r\n", "", true},
      {"header, 200", "Idempotency-Key: b" + k200.substr(1) + "\r\n", "", true},
      {"rid=, 16", "", "c" + k16.substr(1), true},
      {"header, 15", "Idempotency-Key: " + k16.substr(1) + "\r\n", "", false},
      {"header, 201", "Idempotency-Key: " + k200 + "k\r\n", "", false},
      {"rid=, 15", "", k16.substr(1), false},
      {"header empty", "Idempotency-Key: \"\"\r\n", "", false},
      {"header with no value", "Idempotency-Key:\r\n", "", false},
      {"rid= empty", "", "=", false},  // "&rid=" and nothing
      {"header blank-padded", "Idempotency-Key: \"" + k16 + " \"\r\n", "", false},
      {"rid= blank-padded", "", k16 + "%20", false},
      {"two headers that differ", "Idempotency-Key: d" + k16 + "\r\nIdempotency-Key: e" + k16 + "\r\n", "", false},
  };
  int stored = 0;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.id);
    const auto target = [&](std::string base) {
      if (form.rid == "=") return base + "&rid=";
      return form.rid.empty() ? base : base + "&rid=" + form.rid;
    };
    const RawResponse count =
        send_with_header(server.port(), target("/inventory?deviceid=K1&barcode=6221000&qty=1&note=k"), form.header);
    EXPECT_EQ(count.status_line, form.valid ? "HTTP/1.1 200 OK" : "HTTP/1.1 422 Unprocessable Content");
    EXPECT_EQ(count.body, form.valid ? "Qty Entry for 6221000 Done" : "Some Error !!");
    if (form.valid) ++stored;
    EXPECT_EQ(server.database().scalar("select count(*) from minventory where deviceid = 'K1'"),
              std::to_string(stored));
    // a read ignores a key, as it always did
    EXPECT_EQ(send_with_header(server.port(), target("/company?x=1"), form.header).body, company);
    // routes that write and cannot keep a key refuse one in either form
    for (const char* route :
         {"/room?fromdate=05/11/2024&todate=08/11/2024", "/myjson?query=select%201%20from%20rdb$database",
          "/myhtml?query=select%201%20from%20rdb$database"}) {
      SCOPED_TRACE(route);
      const RawResponse refused = send_with_header(server.port(), target(route), form.header);
      EXPECT_EQ(refused.status_line, "HTTP/1.1 200 OK");
      EXPECT_EQ(refused.body, "Some Error !!");
    }
  }
}

// Another attachment holds the key's row uncommitted, as a first request that still runs
// does: the retry's insert fails on the primary key (mostly after waiting out the lock
// bound, at times at once), it gets 409 and writes nothing; once
// the first is gone without a commit, the key is free again.
TEST(WriteOnce, ARetryWhileTheFirstStillRunsGets409AndWritesNothing) {
  TestServer server(Template::Upgraded, [](shell::ServerConfig& c) { c.db.lock_timeout = std::chrono::seconds(1); });
  const WriteCase& write = kWrites[0];
  RowLock first(server.database(),
                "insert into VANTOR_WRITE_KEYS (device, idem_key, route, params_hash, created) "
                "values ('', 'still-running-000000001', 'inventory', 'x', current_timestamp)");
  const RawResponse retry = send_keyed(server.port(), write.target, "still-running-000000001");
  EXPECT_EQ(retry.status_line, "HTTP/1.1 409 Conflict") << http::joined_lines(server.log().last());
  EXPECT_EQ(server.database().scalar(write.count), "0");
  first.release();  // rolled back
  EXPECT_EQ(send_keyed(server.port(), write.target, "still-running-000000001").body, write.answer);
  EXPECT_EQ(server.database().scalar(write.count), "1");
}

TEST(WriteOnce, AKeyTheDatabaseCannotKeepFailsTheWriteAndSaysToUpgrade) {
  TestServer server(Template::Erp, TestServer::fast_settings());
  const WriteCase& write = kWrites[2];  // a table of the ERP's: it needs nothing the upgrade installs
  EXPECT_EQ(send_keyed(server.port(), write.target, "no-table-key-000001").body, "Some Error !!");
  EXPECT_NE(http::joined_lines(server.log().last()).find("run vantor-server --update"), std::string::npos)
      << http::joined_lines(server.log().last());
  const std::string before = server.database().scalar(write.count);
  EXPECT_EQ(server.body(write.target), write.answer);  // without a key, as ever
  EXPECT_EQ(server.database().scalar(write.count), std::to_string(std::stoi(before) + 1));
  EXPECT_EQ(server.body(write.target), write.answer);
  int told = 0;  // the operator is told once that writes without a key run as before
  for (const auto& block : server.log().blocks()) {
    if (http::joined_lines(block.entries).find("the table of write keys is missing") != std::string::npos) ++told;
  }
  EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace vantor::test
