// Device keys on a running program: a key made with --new-key is taken at SIGHUP and
// refused after its line is gone; no key text reaches the program's output (the log
// blocks and the access lines) or /metrics. Writes with their keys count once when the
// program is killed while they run and the client sends again what had no answer, and
// when a real client's own retries (urllib3) send a write whose first answer was lost;
// keys past their time are purged.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <future>
#include <map>

#include "tests/support/http_client.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/tcp_relay.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

RawResponse send(std::uint16_t port, const std::string& target, const std::string& headers = {}) {
  RawClient client(port);
  client.send("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n");
  auto response = client.read();
  if (!response) throw std::runtime_error("no answer");
  return *response;
}

std::string new_key(const ServerProcess& process, const std::string& name, const std::string& scope) {
  const auto [printed, status] =
      run_command((process.folder() / "vantor-server").string() + " --new-key " + name + " " + scope + " 2>/dev/null");
  if (status != 0) throw std::runtime_error("--new-key: " + printed);
  return printed.substr(0, printed.find('\n'));
}

TEST(DeviceKeysAtRun, AKeyMadeWithNewKeyWorksAfterHangUpAndGoesWithItsLine) {
  TestDatabase database;
  ServerProcess process("8081", database.connection_string(), "vantor-server",
                        {.vantor_conf = "keys_file = keys.txt\naccess_log = on\nadmin = 8086\n",
                         .files = {{"keys.txt", "# the shop's devices\n"}}});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  EXPECT_EQ(send(8081, "/price?barcode=6221000").status_line, "HTTP/1.1 401 Unauthorized");

  const std::string till = new_key(process, "till-1", "write");
  const std::string shelf = new_key(process, "shelf-2", "read");
  EXPECT_EQ(till.size(), 32u);
  std::ifstream keys_file(process.folder() / "keys.txt");
  const std::string lines((std::istreambuf_iterator<char>(keys_file)), {});
  EXPECT_EQ(lines.find(till), std::string::npos);  // its hash only
  EXPECT_NE(run_command((process.folder() / "vantor-server").string() + " --new-key till-1 read").second, 0);

  process.signal(SIGHUP);
  ASSERT_TRUE(process.wait_for_output("reloaded the settings: keys_file\n"));
  EXPECT_EQ(send(8081, "/price?barcode=6221000", "Authorization: Bearer " + till + "\r\n").status_line,
            "HTTP/1.1 200 OK");
  EXPECT_EQ(send(8081, "/inventory?deviceid=K1&barcode=6221000&qty=1&note=x&key=" + shelf).status_line,
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(send(8081, "/inventory?deviceid=K1&barcode=6221000&qty=1&note=x&key=" + till).body,
            "Qty Entry for 6221000 Done");
  // wherever the key stands and however its name is written, it is the key, and written nowhere
  for (const std::string& target : {"/price?key=" + shelf + "&barcode=6221000", "/price?barcode=6221000&KeY=" + shelf,
                                    "/price?k%65y=" + shelf + "&barcode=6221000"}) {
    EXPECT_EQ(send(8081, target).status_line, "HTTP/1.1 200 OK") << target;
  }
  EXPECT_EQ(send(8081, "/price?key=" + shelf + "&barcode=6221000&key=" + shelf).status_line,
            "HTTP/1.1 401 Unauthorized");
  ASSERT_TRUE(process.wait_for_output("device=till-1"));
  const auto metrics = http_get(8086, "/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("vantor_device_requests_total{device=\"till-1\"} 2"), std::string::npos);
  EXPECT_NE(metrics->body.find("vantor_device_refusals_total{status=\"403\"} 1"), std::string::npos);

  // the till is lost: its line goes, and the next request with its key is refused
  std::ofstream(process.folder() / "keys.txt", std::ios::trunc) << lines.substr(lines.find("shelf-2"));
  std::string written = process.output() + process.error();
  process.discard_output();
  process.signal(SIGHUP);
  ASSERT_TRUE(process.wait_for_output("reloaded the settings: keys_file\n"));
  EXPECT_EQ(send(8081, "/price?barcode=6221000&key=" + till).status_line, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(send(8081, "/price?barcode=6221000&key=" + shelf).status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(database.scalar("select count(*) from minventory where deviceid = 'K1'"), "1");

  process.command("exit");
  ASSERT_EQ(process.wait_for_exit(), 0);
  const std::string everything = written + process.output() + process.error() + metrics->body;
  for (const auto& key : {till, shelf}) EXPECT_EQ(everything.find(key), std::string::npos);
  std::string unmasked = everything;  // a key sent shows as "key=***", and nothing else of it
  for (std::size_t at; (at = unmasked.find("key=***")) != std::string::npos;) unmasked.erase(at, 7);
  EXPECT_EQ(unmasked.find("key="), std::string::npos) << everything;
}

// Each write is a count of its own; its key says which.
std::string count_target(int number) {
  return "/inventory?deviceid=KILL&barcode=" + std::to_string(7000 + number) + "&qty=1&note=k";
}

TEST(DeviceKeysAtRun, KeyedWritesSentAgainAfterAKillCountOnce) {
  TestDatabase database;
  constexpr int kWrites = 60;
  // keys of earlier writes: one past idempotency_keep (7 days), one within it
  for (const char* key_and_age :
       {"'old-key-0000000000001', current_timestamp - 8", "'new-key-0000000000001', current_timestamp - 6"}) {
    database.execute(std::string("insert into VANTOR_WRITE_KEYS (device, route, params_hash, idem_key, created) "
                                 "values ('', 'inventory', 'x', ") +
                     key_and_age + ")");
  }
  std::map<int, bool> answered;
  {
    ServerProcess process("8081", database.connection_string());
    ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
    std::atomic<int> done{0};  // before the writers, which count in it until they end
    std::vector<std::future<std::pair<int, bool>>> writers;
    for (int number = 0; number < kWrites; ++number) {
      writers.push_back(std::async(std::launch::async, [number, &done] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * number));
        try {
          const RawResponse response =
              send(8081, count_target(number), "Idempotency-Key: kill-test-count-" + std::to_string(number) + "\r\n");
          const bool ok = response.body == "Qty Entry for " + std::to_string(7000 + number) + " Done";
          if (ok) ++done;
          return std::pair(number, ok);
        } catch (const std::exception&) {
          return std::pair(number, false);
        }
      }));
    }
    // the kill comes once the first write is answered, while the others are on the way (a
    // fixed 150 ms came before any on a loaded machine)
    const auto waited = std::chrono::steady_clock::now();
    while (done == 0 && std::chrono::steady_clock::now() - waited < 20s) std::this_thread::sleep_for(1ms);
    process.signal(SIGKILL);
    for (auto& writer : writers) {
      const auto [number, ok] = writer.get();
      answered[number] = ok;
    }
  }
  ServerProcess restarted("8081", database.connection_string());
  ASSERT_TRUE(restarted.wait_for_output("ON PORT 8081")) << restarted.error();
  int sent_again = 0;
  for (const auto& [number, ok] : answered) {
    if (ok) continue;
    ++sent_again;
    EXPECT_EQ(
        send(8081, count_target(number), "Idempotency-Key: kill-test-count-" + std::to_string(number) + "\r\n").body,
        "Qty Entry for " + std::to_string(7000 + number) + " Done");
  }
  EXPECT_GT(sent_again, 0) << "the kill came after every answer";
  EXPECT_LT(sent_again, kWrites) << "the kill came before any write";
  EXPECT_EQ(database.scalar("select count(*) from minventory where deviceid = 'KILL'"), std::to_string(kWrites));
  EXPECT_EQ(database.scalar("select count(distinct barcode) from minventory where deviceid = 'KILL'"),
            std::to_string(kWrites));
  EXPECT_EQ(database.scalar("select list(idem_key) from VANTOR_WRITE_KEYS where idem_key not like 'kill-test-%'"),
            "new-key-0000000000001");  // the old one purged after a keyed write
}

TEST(DeviceKeysAtRun, UrllibRetriesAWriteWhoseAnswerWasLostAndItCountsOnce) {
  TestDatabase database;
  ServerProcess process("8081", database.connection_string());
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  TcpRelay relay(8081);
  relay.hold_replies();
  const std::string script =
      "import urllib3\n"
      "from urllib3.util.retry import Retry\n"
      "http = urllib3.PoolManager(retries=Retry(total=5, connect=3, read=3, backoff_factor=0.2))\n"
      "r = http.request('GET', 'http://127.0.0.1:" +
      std::to_string(relay.port()) +
      "/inventory?deviceid=PY&barcode=6221000&qty=2&note=py',\n"
      "                 headers={'Idempotency-Key': 'python-retry-000000001'}, timeout=20)\n"
      "print(r.status, r.data.decode())\n";
  std::ofstream(process.folder() / "retry.py") << script;
  auto client = std::async(std::launch::async,
                           [&] { return run_command("python3 " + (process.folder() / "retry.py").string()); });
  const std::string count = "select count(*) from minventory where deviceid = 'PY'";
  for (int i = 0; i < 500 && database.scalar(count) != "1"; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(database.scalar(count), "1");
  relay.cut();  // the committed write's answer is lost: urllib3 sees a reset and sends it again
  relay.resume();
  const auto [printed, status] = client.get();
  EXPECT_EQ(status, 0) << printed;
  EXPECT_EQ(printed, "200 Qty Entry for 6221000 Done\n");
  EXPECT_EQ(database.scalar(count), "1");
  EXPECT_TRUE(process.wait_for_output("a retry; the first answer is sent again"));
}

}  // namespace
}  // namespace vantor::test
