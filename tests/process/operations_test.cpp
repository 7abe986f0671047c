// The console program as an admin meets it: its command line, vantor.conf, the admin
// listener, the access log and the journal's priorities.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/http_client.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/tcp_relay.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

// --help and --version print and end with status 0, and an argument the program does not accept
// ends it with status 2.
TEST(Operations, HelpAndVersionAnswerAndExit0) {
  // No port or database is given, because these runs never reach serving.
  ServerProcess help(std::nullopt, std::nullopt, "vantor-server", {.arguments = {"--help"}});
  EXPECT_EQ(help.wait_for_exit(), 0);
  // Each fragment must appear somewhere in the help text, which ties the help to the command-line
  // flag, the config file and several of its keys.
  for (const char* part : {"--config-dir DIR", "--version", "vantor.conf", "lock_timeout", "admin =", "nocheck on"}) {
    EXPECT_NE(help.output().find(part), std::string::npos) << part;
  }
  ServerProcess version(std::nullopt, std::nullopt, "vantor-server", {.arguments = {"--version"}});
  EXPECT_EQ(version.wait_for_exit(), 0);
  EXPECT_EQ(version.output().substr(0, 20), "vantor-server 1.0.0 ");
  ServerProcess wrong(std::nullopt, std::nullopt, "vantor-server", {.arguments = {"--port"}});
  EXPECT_EQ(wrong.wait_for_exit(), 2);
}

// Each bad vantor.conf must stop the start with status 1 and a message that names the line and the
// problem.
TEST(Operations, ABadLineOfVantorConfIsNamedAndEndsTheProgram) {
  struct Case {
    const char* id;
    const char* conf;
    const char* message;
  } cases[] = {
      {"unknown key", "# comment\nlock_timeout = 5\nbogus = 1\n", "vantor.conf line 3: unknown key 'bogus'"},
      {"bad value", "nocheck = maybe\n", "vantor.conf line 1: nocheck: 'maybe' is neither on nor off"},
      {"no equals sign", "\n\nadmin 9090\n", "vantor.conf line 3: expected key = value"},
      {"bad ad-hoc mode", "adhoc = readonly\n", "vantor.conf line 1: adhoc: 'readonly' is none of on, read, off"},
      {"bad network", "allow = 10.0.0.0/8, 10.0.0.300\n", "vantor.conf line 1: allow: '10.0.0.300' is no network"},
      {"missing password file", "password_file = secret.txt\n", "vantor.conf line 1: password_file:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // No database is given, because the run must end while the settings are read.
    ServerProcess process("8081", std::nullopt, "vantor-server", {.vantor_conf = c.conf});
    EXPECT_EQ(process.wait_for_exit(), 1);
    EXPECT_NE(process.error().find(c.message), std::string::npos) << process.error();
  }
}

TEST(Operations, StartUpLineAccessLogNocheckAndJournalPriorities) {
  TestDatabase database;
  ServerProcess process(
      "8081", database.connection_string(), "vantor-server",
      {.vantor_conf = "access_log = on\necho = off\nnocheck = on\n", .environment = "JOURNAL_STREAM=8:1234"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  EXPECT_NE(process.output().find("vantor-server 1.0.0"), std::string::npos);
  // The start-up output names the version, the database connection string and the listening
  // address.
  EXPECT_NE(process.output().find("database " + database.connection_string()), std::string::npos);
  EXPECT_NE(process.output().find("listening on 0.0.0.0:8081"), std::string::npos) << process.output();
  // No Check Digit from vantor.conf: the last digit is dropped, as the toggle does
  EXPECT_NE(http_get(8081, "/price?code=5012345678900")->body.find("\"item\":\"A300\""), std::string::npos);
  // A todate in the dd/mm/yyyy form still gets a 200 answer, but the access line records it as a
  // failure.
  ASSERT_TRUE(http_get(8081, "/sales?fromdate=2024-01-01&todate=31/01/2024"));
  // The access line comes after the answer, so the test waits for it instead of searching the
  // output right away.
  EXPECT_TRUE(process.wait_for_output(" 127.0.0.1 GET /sales 200 sales failure 13 "));
  // "<3>" is the syslog err level in the prefix form that the journal reads from a stream.
  EXPECT_NE(process.output().find("<3>Failure: "), std::string::npos);
  EXPECT_NE(process.output().find(" 127.0.0.1 GET /price 200 price data "), std::string::npos) << process.output();
  // With echo off the answer's body is not copied to the output, while its access line still is.
  EXPECT_EQ(process.output().find("\"item\":\"A300\""), std::string::npos);  // echo off
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// First db_user and a password file whose first line is the password log in with a warning about
// the extra line; then a wrong password still starts the listener, but requests get an empty
// answer.
TEST(Operations, TheLoginComesFromDbUserAndThePasswordFile) {
  TestDatabase database;
  {
    ServerProcess process("8081", database.connection_string(), "vantor-server",
                          {.vantor_conf = "db_user = SYSDBA\npassword_file = secret\n",
                           .files = {{"secret", "masterkey\nsecond line\n"}}});
    ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
    EXPECT_TRUE(process.wait_for_error("warning: the password file")) << process.error();
    EXPECT_EQ(http_get(8081, "/whqty?code=A100")->body.substr(0, 8), R"([{"item")");
    process.command("exit");
    EXPECT_EQ(process.wait_for_exit(), 0);
  }
  ServerProcess wrong("8081", database.connection_string(), "vantor-server",
                      {.vantor_conf = "password_file = secret\n", .files = {{"secret", "not the password\n"}}});
  // the start-up attach fails after listening (the warning on the readable password file
  // comes before: waiting for "password" alone raced the listener)
  EXPECT_TRUE(wrong.wait_for_error("user name and password")) << wrong.error();
  // The server still answers when it cannot attach, but with an empty body.
  EXPECT_EQ(http_get(8081, "/whqty?code=A100")->body, "");               // cannot attach: the empty answer
  // The wrong password's text must not appear in the error output.
  EXPECT_EQ(wrong.error().find("not the password"), std::string::npos);  // never shown
  wrong.command("exit");
  EXPECT_EQ(wrong.wait_for_exit(), 0);
}

TEST(Operations, TheConfigFolderComesFromTheCommandLine) {
  TestDatabase database;
  // The process id in the folder name keeps runs that happen at the same time apart.
  const auto folder = std::filesystem::temp_directory_path() / ("vantor-config-dir-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  { std::ofstream(folder / "port.txt") << "8084"; }
  { std::ofstream(folder / "ip.txt") << database.connection_string(); }
  // port.txt in the given folder wins over the "8081" the helper is given, so the server listens
  // on 8084, and ip.txt there names the database.
  ServerProcess process("8081", std::nullopt, "vantor-server", {.arguments = {"--config-dir", folder.string()}});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8084")) << process.output() << process.error();
  EXPECT_EQ(http_get(8084, "/whqty?code=A100")->body.substr(0, 8), R"([{"item")");
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
  std::filesystem::remove_all(folder);
}

// Status line and body joined by "|", so one string comparison checks both; "no answer" when
// nothing came back.
std::string admin_get(const char* path) {
  auto response = http_get(8086, path);
  return response ? response->status_line + "|" + response->body : std::string("no answer");
}

// What Prometheus's own linter says of a metrics text ("" when nothing); the test
// command installs promtool.
std::string promtool_check(const std::string& metrics) {
  const std::string file = std::filesystem::temp_directory_path() / "vantor-metrics.txt";
  std::ofstream(file) << metrics;
  std::string said;
  // The shell redirect feeds the file to promtool on stdin and merges its stderr into what is read
  // back.
  FILE* pipe = ::popen(("promtool check metrics < " + file + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return "promtool cannot be run";
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) said += buffer;
  const int status = ::pclose(pipe);
  // Returns "" only when promtool exits 0 and prints nothing; otherwise its exit status is put
  // before its output.
  return status == 0 ? said : "status " + std::to_string(status) + ": " + said;
}

// Checks /live, /ready as the database link goes down and comes back, the counters and gauges in
// /metrics, and that the clients' port serves none of the admin paths.
TEST(Operations, TheAdminListenerTellsLivenessReadinessAndMetrics) {
  TestDatabase database;
  TcpRelay relay;
  // The relay sits between the server and the database, so the test can stall the link while the
  // server keeps running.
  ServerProcess process("8081", relay.connection_string(database.path()), "vantor-server",
                        {.vantor_conf = "admin = 8086\nprobe_interval = 300ms\nprobe_timeout = 1s\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  EXPECT_NE(process.output().find("admin on 127.0.0.1:8086"), std::string::npos) << process.output();
  EXPECT_EQ(admin_get("/live"), "HTTP/1.1 200 OK|live\n");
  std::string ready;
  // Readiness depends on the probe, which runs every 300 ms, so this retries up to 50 times, 100
  // ms apart, instead of asking once.
  for (int i = 0; i < 50 && ready != "HTTP/1.1 200 OK|ready\n"; ++i, std::this_thread::sleep_for(100ms)) {
    ready = admin_get("/ready");
  }
  EXPECT_EQ(ready, "HTTP/1.1 200 OK|ready\n");

  // one request of each outcome
  http_get(8081, "/whqty?code=A100");
  // These three requests give the data, failure and fallback outcomes; the request made while the
  // link is down gives the fourth outcome, empty.
  http_get(8081, "/sales?fromdate=2024-01-01");
  http_get(8081, "/nothing");
  // With the relay stalled the probe times out after 1 s and /ready turns to 503.
  relay.stall();
  for (int i = 0; i < 50 && ready.substr(0, 12) != "HTTP/1.1 503"; ++i, std::this_thread::sleep_for(100ms)) {
    ready = admin_get("/ready");
  }
  EXPECT_EQ(ready, "HTTP/1.1 503 Service Unavailable|not ready: the database does not answer\n");
  http_get(8081, "/whqty?code=A100");  // the empty answer while the link is down
  // the answer's room goes back once its last byte is out, which the client can see first
  std::string metrics = admin_get("/metrics");
  // Polls up to 100 times, 20 ms apart, because the gauge drops to 0 only after the server has
  // sent the last byte.
  for (int look = 0; look < 100 && metrics.find("\nvantor_answer_held_bytes 0\n") == std::string::npos; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    metrics = admin_get("/metrics");
  }
  for (const char* line :
       {"vantor_requests_total{route=\"whqty\",outcome=\"data\"} 1",
        "vantor_requests_total{route=\"sales\",outcome=\"failure\"} 1",
        "vantor_requests_total{route=\"other\",outcome=\"fallback\"} 1",
        "vantor_requests_total{route=\"whqty\",outcome=\"empty\"} 1",
        "vantor_request_duration_seconds_count{route=\"whqty\"} 2",
        "vantor_request_duration_seconds_bucket{route=\"sales\",le=\"+Inf\"} 1", "vantor_attachments_idle ",
        "vantor_queue_length 0", "vantor_open_connections ", "vantor_answer_held_bytes 0",
        "# HELP vantor_answer_bytes_held Deprecated: ", "vantor_body_held_bytes 0",
        "vantor_build_info{version=\"1.0.0\",commit=\"", "process_cpu_seconds_total ", "process_resident_memory_bytes ",
        "process_open_fds ", "process_start_time_seconds "}) {
    // whqty's duration count of 2 covers both the data and the empty request.
    EXPECT_NE(metrics.find(line), std::string::npos) << line << "\n" << metrics;
  }
  // Cuts off the status line and "|" so promtool gets only the metrics text.
  EXPECT_EQ(promtool_check(metrics.substr(metrics.find('|') + 1)), "");
  // at least the stall; a loaded machine may add a slow round trip of its own
  const auto down = metrics.find("\nvantor_link_down_total ");
  ASSERT_NE(down, std::string::npos);
  // Skips the 24 characters of "\nvantor_link_down_total " (newline, 22-character name, space) to
  // read the counter's value.
  EXPECT_GE(std::stoi(metrics.substr(down + 24)), 1);
  relay.resume();
  // After resume the probe must succeed again before /ready returns 200.
  for (int i = 0; i < 50 && ready != "HTTP/1.1 200 OK|ready\n"; ++i, std::this_thread::sleep_for(100ms)) {
    ready = admin_get("/ready");
  }
  EXPECT_EQ(ready, "HTTP/1.1 200 OK|ready\n");
  EXPECT_EQ(admin_get("/other").substr(0, 22), "HTTP/1.1 404 Not Found");
  // On the clients' port /metrics gets the same "Bye Bye " fallback answer as any unknown path.
  EXPECT_EQ(http_get(8081, "/metrics")->body, "Bye Bye ");  // the clients' port knows none of it
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

}  // namespace
}  // namespace vantor::test
