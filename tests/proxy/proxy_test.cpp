// The shipped HAProxy configuration in front of two server processes on one database:
// HTTPS is answered, a stopped server leaves the other to answer, a write cut by a
// server that dies is never sent to the other, and the servers log the real client.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "http/devices/device_keys.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"
#include "text/ascii.hpp"

namespace vantor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kProxy = "127.0.0.1:8443";
// The clients call from an address of their own, so that the server's log can tell
// them from the proxy.
constexpr const char* kClientAddress = "127.0.0.5";

fs::path source_dir() {
  const char* dir = std::getenv("VANTOR_SOURCE_DIR");
  return dir != nullptr ? dir : VANTOR_SOURCE_DIR_DEFAULT;
}

// haproxy with docs/proxy/haproxy.cfg as shipped, its addresses set by the environment.
class Haproxy {
 public:
  explicit Haproxy(const fs::path& folder) : log_(folder / "haproxy.log") {
    const fs::path certificate = folder / "vantor.pem";
    const std::string make_certificate =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost -keyout '" +
        (folder / "key.pem").string() + "' -out '" + (folder / "cert.pem").string() + "' 2>/dev/null && cat '" +
        (folder / "cert.pem").string() + "' '" + (folder / "key.pem").string() + "' > '" + certificate.string() + "'";
    if (std::system(make_certificate.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("VANTOR_PROXY_HTTPS", kProxy, 1);
      ::setenv("VANTOR_PROXY_HTTP", "127.0.0.1:8096", 1);
      ::setenv("VANTOR_PROXY_CERT", certificate.c_str(), 1);
      ::setenv("VANTOR_PROXY_SOCKET", (folder / "admin.sock").c_str(), 1);
      ::setenv("VANTOR_SERVER1", "127.0.0.1:8092", 1);
      ::setenv("VANTOR_ADMIN1", "8094", 1);
      ::setenv("VANTOR_SERVER2", "127.0.0.1:8093", 1);
      ::setenv("VANTOR_ADMIN2", "8095", 1);
      if (!std::freopen(log_.c_str(), "w", stdout) || !std::freopen(log_.c_str(), "a", stderr)) ::_exit(126);
      const std::string config = (source_dir() / "docs/proxy/haproxy.cfg").string();
      ::execlp("haproxy", "haproxy", "-f", config.c_str(), "-db", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !port_open(8443); ++i) std::this_thread::sleep_for(50ms);
  }
  ~Haproxy() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string log() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
};

struct Answer {
  int status = 0;
  std::string body;
};

// One HTTPS request through the proxy, as a phone outside the shop sends it.
Answer https_get(const std::string& target) {
  const std::string command = std::string("curl -sk --max-time 60 --interface ") + kClientAddress +
                              " -w '\\n%{http_code}' 'https://" + kProxy + target + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  ::pclose(pipe);
  const auto last = output.rfind('\n');
  if (last == std::string::npos) return {};
  return {std::atoi(output.c_str() + last + 1), output.substr(0, last)};
}

const std::string kServerConf = "trusted_proxy = 127.0.0.1\naccess_log = on\nlock_timeout = 60\n";

bool becomes_ready(std::uint16_t admin_port) {
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(50ms)) {
    const auto answer = http_get(admin_port, "/ready");
    if (answer && answer->status_line == "HTTP/1.1 200 OK") return true;
  }
  return false;
}

class BehindTheProxy : public ::testing::Test {
 protected:
  // More settings of both servers.
  virtual std::string more_conf() const { return {}; }
  virtual std::vector<std::pair<std::string, std::string>> more_files() const { return {}; }

  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vantor-proxy-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    first_ = std::make_unique<ServerProcess>(
        "8092", database_.connection_string(), "vantor-server",
        ProcessExtras{.vantor_conf = kServerConf + more_conf() + "admin = 8094\n", .files = more_files()});
    second_ = std::make_unique<ServerProcess>(
        "8093", database_.connection_string(), "vantor-server",
        ProcessExtras{.vantor_conf = kServerConf + more_conf() + "admin = 8095\n", .files = more_files()});
    ASSERT_TRUE(first_->wait_for_output("ON PORT 8092")) << first_->error();
    ASSERT_TRUE(second_->wait_for_output("ON PORT 8093")) << second_->error();
    // the proxy counts a server out for two checks (4 s) when its first check finds it
    // not ready yet, as in the moment between listening and the link probe's first answer
    for (const std::uint16_t admin : {8094, 8095}) ASSERT_TRUE(becomes_ready(admin));
    proxy_ = std::make_unique<Haproxy>(folder_);
    ASSERT_TRUE(port_open(8443)) << proxy_->log();
  }
  void TearDown() override {
    proxy_.reset();
    first_.reset();
    second_.reset();
    fs::remove_all(folder_);
  }

  TestDatabase database_;
  fs::path folder_;
  std::unique_ptr<ServerProcess> first_;
  std::unique_ptr<ServerProcess> second_;
  std::unique_ptr<Haproxy> proxy_;
};

constexpr const char* kStock = "/whqty?code=A100";

TEST_F(BehindTheProxy, HttpsIsAnsweredByBothServersWhichLogTheRealClient) {
  const std::string access_line = std::string(" ") + kClientAddress + " GET /whqty 200 whqty data ";
  const auto served = [&](ServerProcess& server) { return server.output().find(access_line) != std::string::npos; };
  // the proxy may count a server in only after its first readiness checks
  for (int i = 0; i < 100 && !(served(*first_) && served(*second_)); ++i) {
    const Answer answer = https_get(kStock);
    EXPECT_EQ(answer.status, 200) << proxy_->log();
    EXPECT_EQ(answer.body.substr(0, 8), R"([{"item")");
    std::this_thread::sleep_for(100ms);
  }
  for (auto* server : {first_.get(), second_.get()}) {
    EXPECT_TRUE(served(*server)) << server->output() << proxy_->log();
    EXPECT_NE(server->output().find(std::string("\n") + kClientAddress + "\n/whqty\n"), std::string::npos);
  }
}

TEST_F(BehindTheProxy, WithOneServerStoppedTheOtherAnswers) {
  first_->command("exit");
  ASSERT_EQ(first_->wait_for_exit(), 0);
  for (int i = 0; i < 6; ++i) {
    const Answer answer = https_get(kStock);
    EXPECT_EQ(answer.status, 200) << proxy_->log();
    EXPECT_EQ(answer.body.substr(0, 8), R"([{"item")");
  }
}

// The process of the server whose attachment runs the reservation, once it waits.
std::optional<pid_t> server_running_the_write(const TestDatabase& database) {
  for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(100ms)) {
    const auto pid = database.scalar(
        "select a.mon$remote_pid from mon$statements s join mon$attachments a "
        "on a.mon$attachment_id = s.mon$attachment_id "
        "where s.mon$state = 1 and s.mon$sql_text containing 'MOBRSERVE' "
        "and s.mon$attachment_id <> current_connection");
    if (pid != "<none>") return static_cast<pid_t>(std::stol(pid));
  }
  return std::nullopt;
}

TEST_F(BehindTheProxy, AWriteCutByAServerThatDiesIsNotSentToTheOther) {
  database_.execute("insert into customer (cid, cname, mid) values (8000099, 'Held', 3)");
  RowLock lock(database_, "update customer set cname = 'Edited' where cid = 8000099");
  const std::string reserve = "/reserve?id=99&name=Ali&tel=555&fromdate=20/12/2026&todate=22/12/2026&room=12&guests=2";
  auto cut = std::async(std::launch::async, [&] { return https_get(reserve); });
  const auto pid = server_running_the_write(database_);
  ASSERT_TRUE(pid) << "the write never reached a server";
  ServerProcess& dying = *pid == first_->pid() ? *first_ : *second_;
  ServerProcess& other = *pid == first_->pid() ? *second_ : *first_;
  ASSERT_EQ(dying.pid(), *pid);
  dying.signal(SIGKILL);
  EXPECT_EQ(cut.get().status, 502);  // the client learns that its write has no answer
  lock.release();
  std::this_thread::sleep_for(2s);  // a write sent again would be done by now
  EXPECT_EQ(database_.scalar("select count(*) from customer where cid = 8000099 and user_ = 'WEB'"), "0");
  EXPECT_EQ(other.output().find("/reserve"), std::string::npos) << other.output();
  // the client sends it again, and it is written once
  EXPECT_EQ(https_get(reserve).body, "Qty Entry  Done") << proxy_->log();
  EXPECT_EQ(database_.scalar("select count(*) from customer where cid = 8000099 and user_ = 'WEB'"), "1");
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

class BehindTheProxyWithCompression : public BehindTheProxy {
 protected:
  std::string more_conf() const override { return "compression = on\n"; }
};

// A server's own gzip of "/product2", asked of it directly.
std::string get_gzip_direct(std::uint16_t port) {
  RawClient client(port);
  client.send("GET /product2 HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
  const auto answer = client.read();
  return answer ? answer->body : std::string();
}

// The head and body of one HTTPS request through the proxy with the headers given.
std::pair<std::string, std::string> https_exchange(const std::string& target, const std::string& headers) {
  const fs::path head = fs::temp_directory_path() / ("vantor-proxy-head-" + std::to_string(::getpid()));
  const fs::path body = fs::temp_directory_path() / ("vantor-proxy-body-" + std::to_string(::getpid()));
  run_command(std::string("curl -sk --max-time 60 --interface ") + kClientAddress + " -D " + head.string() + " -o " +
              body.string() + " " + headers + " 'https://" + kProxy + target + "'");
  const auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(file);
    return text;
  };
  const std::string lines = read(head);
  return {text::ascii_lowercase(lines), read(body)};
}

// The proxy passes the server's coding and validators through and codes nothing again:
// the coded bytes a client gets through it are the server's own.
TEST_F(BehindTheProxyWithCompression, CodedAnswersAndValidatorsPassThroughUnchanged) {
  const std::string direct = get_gzip_direct(8092);
  const auto [identity_head, identity] = https_exchange("/product2", "");
  ASSERT_NE(identity_head.find("etag: \""), std::string::npos) << identity_head << proxy_->log();
  EXPECT_EQ(identity_head.find("content-encoding"), std::string::npos);
  const auto [head, coded] = https_exchange("/product2", "-H 'Accept-Encoding: gzip'");
  EXPECT_NE(head.find("content-encoding: gzip"), std::string::npos) << head;
  EXPECT_NE(head.find("vary: accept-encoding"), std::string::npos) << head;
  EXPECT_EQ(gunzipped(coded), identity);
  EXPECT_EQ(coded, direct);  // not coded again on the way
  const auto tag_start = head.find("etag: ") + 6;
  const std::string tag = head.substr(tag_start, head.find('\r', tag_start) - tag_start);
  const auto [not_modified, nothing] =
      https_exchange("/product2", "-H 'Accept-Encoding: gzip' -H 'If-None-Match: " + tag + "'");
  EXPECT_EQ(not_modified.rfind("http/1.1 304", 0), 0u) << not_modified;
  EXPECT_TRUE(nothing.empty());
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

const std::string kTillKey = "proxy-till-key-000000000000001";

class BehindTheProxyWithKeys : public BehindTheProxy {
 protected:
  std::string more_conf() const override { return "keys_file = keys.txt\n"; }
  std::vector<std::pair<std::string, std::string>> more_files() const override {
    return {{"keys.txt", http::key_line("till-1", http::Scope::Write, kTillKey) + "\n"}};
  }
};

// The device's key and the write's idempotency key pass the proxy both ways, a retry is
// answered by whichever server gets it from the keys the database holds, and the proxy's
// log has the path without the query, so a key= is never written there.
TEST_F(BehindTheProxyWithKeys, KeysPassThroughAndTheProxyLogsNoQuery) {
  const std::string count = "/inventory?deviceid=PX&barcode=6221000&qty=2&note=p";
  const std::string headers =
      "-H 'Authorization: Bearer " + kTillKey + "' -H 'Idempotency-Key: proxy-retry-0000000001'";
  for (int i = 0; i < 4; ++i) {  // the proxy balances: both servers answer some
    const auto [head, body] = https_exchange(count, headers);
    EXPECT_EQ(head.rfind("http/1.1 200", 0), 0u) << head << proxy_->log();
    EXPECT_EQ(body, "Qty Entry for 6221000 Done");
  }
  EXPECT_EQ(database_.scalar("select count(*) from minventory where deviceid = 'PX'"), "1");
  EXPECT_EQ(https_get("/price?barcode=6221000&key=" + kTillKey).status, 200);
  EXPECT_EQ(https_get("/price?barcode=6221000").status, 401);
  const std::string log = proxy_->log();
  EXPECT_NE(log.find("\"GET /price HTTP/1.1\""), std::string::npos) << log;
  EXPECT_EQ(log.find(kTillKey), std::string::npos) << log;
  EXPECT_EQ(log.find("key="), std::string::npos) << log;
}

}  // namespace
}  // namespace vantor::test

namespace vantor::test {
namespace {

// Both servers keep their anchors in one folder, as the README tells an operator to.
class BehindTheProxyWithDictionaries : public BehindTheProxy {
 protected:
  std::string more_conf() const override {
    return "compression = on\ndictionaries = on\ndictionary_min_bytes = 1K\ndictionary_dir = " +
           (folder_ / "dictionaries").string() + "\n";
  }
};

// A browser over HTTPS through the proxy: Available-Dictionary goes through to the
// servers, Link and the dcz answers come back, and the page holds the new list.
TEST_F(BehindTheProxyWithDictionaries, ABrowserReSyncsTheListInDczOverHttps) {
  database_.execute(
      "execute block as declare variable i integer = 0; begin while (i < 3000) do begin "
      "insert into stock (item, descr1, descr2, pricea, qty) values "
      "('X' || cast(100000 + :i as integer), 'Item number ' || :i, 'of the shop', 1.5 + mod(:i, 97), 5); i = i + 1; "
      "end end");
  const auto [spki, spki_status] =
      run_command("openssl x509 -in '" + (folder_ / "cert.pem").string() +
                  "' -pubkey -noout | openssl pkey -pubin -outform der | openssl dgst -sha256 -binary | base64");
  ASSERT_EQ(spki_status, 0);
  const auto [output, status] =
      run_command("cd " + (source_dir() / "tests/browser").string() +
                  // Node's own fetch of the list's identity bytes takes the proxy's certificate too
                  " && NODE_TLS_REJECT_UNAUTHORIZED=0 node dictionary_test.mjs https://127.0.0.1:8443 " +
                  spki.substr(0, spki.find('\n')) + " 2>&1");
  std::cout << output;
  EXPECT_EQ(status, 0) << proxy_->log();
  EXPECT_NE(output.find("\nok\n"), std::string::npos);
  EXPECT_EQ(database_.scalar("select descr1 from stock where item = 'X100500B'"), "Sold with it");  // the page's
}

}  // namespace
}  // namespace vantor::test
