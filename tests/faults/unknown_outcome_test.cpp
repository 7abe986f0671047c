// A write whose commit had no known outcome is settled: before its client is answered, by
// the key the server gave it (the lost attachment ended, then the key looked for), or,
// when that cannot be told in time, once the database answers again, and the log says
// whether it landed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "http/routes/endpoints.hpp"
#include "http/writes/keyed_write.hpp"
#include "http/writes/landing_checks.hpp"
#include "tests/support/tcp_relay.hpp"
#include "tests/support/test_server.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// The first log line that starts with start, waiting up to limit.
std::string line_starting(RecordingLog& log, std::string_view start, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  do {
    for (const auto& block : log.blocks()) {
      for (const auto& entry : block.entries) {
        if (entry.substr(0, start.size()) == start) return entry;
      }
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  return {};
}

http::ParamList params(std::vector<std::string> entries) { return http::ParamList(std::move(entries)); }

TEST(UnknownOutcome, AWriteIsLookedForOnceTheDatabaseAnswersAndTheLogSaysWhetherItLanded) {
  TestDatabase database;
  TcpRelay relay;
  TestServer server(relay.connection_string(database.path()), TestServer::fast_settings());
  ASSERT_EQ(server.body("/invoiceinsert?id=1001&ref=77&accno=12001&wh=01&net=115"), "Invoice Entry for 77 Done");
  ASSERT_EQ(server.body("/itemsinsert?id=5&inv_id=1001&item=A100&qty=2&price=10&total=20"),
            "Items Entry for A100 Done");

  RecordingLog log;
  http::LandingChecks checks(server.pool(), log, 100ms, 20s);
  relay.refuse();
  relay.cut();  // the link is gone while the writes are handed in
  checks.settle(http::endpoints::invoice_landing(params({"id=1001", "ref=77"}), "127.0.0.1"));
  checks.settle(http::endpoints::invoice_landing(params({"id=1002", "ref=78"}), "127.0.0.1"));
  checks.settle(http::endpoints::item_landing(params({"id=5", "inv_id=1001"}), "127.0.0.1"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(line_starting(log, "unknown outcome", 0ms), "");  // nothing is guessed meanwhile
  relay.accept();
  EXPECT_EQ(line_starting(log, "unknown outcome settled: landed: /invoiceinsert", 10s),
            "unknown outcome settled: landed: /invoiceinsert ref 77 (SIWS1001) from 127.0.0.1");
  EXPECT_EQ(line_starting(log, "unknown outcome settled: not landed:", 10s),
            "unknown outcome settled: not landed: /invoiceinsert ref 78 (SIWS1002) from 127.0.0.1");
  EXPECT_EQ(line_starting(log, "unknown outcome settled: landed: /itemsinsert", 10s),
            "unknown outcome settled: landed: /itemsinsert line 85000005 of SIWS1001 from 127.0.0.1");
}

// A keyed write of any route is looked for by its key's row.
TEST(UnknownOutcome, AKeyedWriteIsLookedForByItsKey) {
  TestServer server;
  RawClient client(server.port());
  client.send(
      "GET /openyear?sn=7&name=Ali HTTP/1.1\r\nHost: x\r\nIdempotency-Key: open-year-key-000001\r\n"
      "Connection: close\r\n\r\n");
  ASSERT_TRUE(client.read());
  RecordingLog log;
  http::LandingChecks checks(server.pool(), log, 100ms, 20s);
  const auto key = [](std::string text) { return http::WriteKey{"", std::move(text), "openyear", "x"}; };
  checks.settle(http::key_landing(key("open-year-key-000001"), "127.0.0.1"));
  checks.settle(http::key_landing(key("open-year-key-000002"), "127.0.0.1"));
  EXPECT_EQ(line_starting(log, "unknown outcome settled: landed:", 10s),
            "unknown outcome settled: landed: /openyear with idempotency key open-year-key-000001 from 127.0.0.1");
  EXPECT_EQ(line_starting(log, "unknown outcome settled: not landed:", 10s),
            "unknown outcome settled: not landed: /openyear with idempotency key open-year-key-000002 from 127.0.0.1");
}

// The relay the hook below cuts; one test at a time uses it.
TcpRelay* relay_to_cut = nullptr;
enum class CommitCut { AnswerLost, RequestLost, ClientVanished };
std::atomic<CommitCut> commit_cut{CommitCut::AnswerLost};
std::thread cutter;

// Just before the write's commit: the link goes while the commit is under way.
void cut_the_commit() {
  switch (commit_cut.load()) {
    case CommitCut::AnswerLost: relay_to_cut->hold_replies(); break;  // the server commits; its answer is lost
    case CommitCut::RequestLost:                                      // the commit never reaches the server
    case CommitCut::ClientVanished: relay_to_cut->stall(); break;
  }
  cutter = std::thread([] {
    std::this_thread::sleep_for(300ms);
    if (commit_cut == CommitCut::ClientVanished) {
      relay_to_cut->orphan();  // the server's side stays open, its transaction alive
    } else {
      relay_to_cut->cut();
    }
    relay_to_cut->resume();
  });
}

// A write sent without a key, whose commit's answer the link loses: the answer says what
// the database holds, settled before it is sent.
TEST(UnknownOutcome, AKeylessWriteWhoseCommitIsCutIsAnsweredByWhatTheDatabaseHolds) {
  TestDatabase database;
  TcpRelay relay;
  db::DatabaseSettings db_settings;
  db_settings.probe_interval = 200ms;
  db_settings.probe_timeout = 3s;
  TestServer server(relay.connection_string(database.path()), TestServer::fast_settings(), db_settings);
  relay_to_cut = &relay;
  http::set_before_commit_for_tests(&cut_the_commit);
  struct Unhook {  // however the test ends, no later test meets the hook
    ~Unhook() {
      http::set_before_commit_for_tests(nullptr);
      if (cutter.joinable()) cutter.join();
      relay_to_cut = nullptr;
    }
  } unhook;
  struct Case {
    const char* id;
    CommitCut cut;
    const char* deviceid;
    std::string answer;
    const char* stored;
    const char* logged;
  } cases[] = {
      {"stored, its answer lost", CommitCut::AnswerLost, "C1", "Qty Entry for 6221000 Done", "1",
       "its key is in the database: stored"},
      {"never committed", CommitCut::RequestLost, "C2", "", "0", "not stored"},
      // the server ends the attachment it still held, which rolls the write back
      {"the server's side left open", CommitCut::ClientVanished, "C3", "", "0", "not stored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    commit_cut = c.cut;
    const auto started = std::chrono::steady_clock::now();
    const RawResponse answer =
        server.get("/inventory?deviceid=" + std::string(c.deviceid) + "&barcode=6221000&qty=1&note=c");
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(cutter.joinable()) << "the commit was never cut";
    cutter.join();
    EXPECT_EQ(answer.body, c.answer) << http::joined_lines(server.log().last());
    EXPECT_NE(http::joined_lines(server.log().last()).find(c.logged), std::string::npos)
        << http::joined_lines(server.log().last());
    EXPECT_LT(took, 300ms + db_settings.probe_timeout + 2s);  // the cut, then the settling's bound
    const std::string count = "select count(*) from minventory where deviceid = '" + std::string(c.deviceid) + "'";
    EXPECT_EQ(database.scalar(count), c.stored);
  }
}

}  // namespace
}  // namespace vantor::test
