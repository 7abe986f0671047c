// The settings as an admin handles them on a running service: SIGHUP reloads what can
// change and names what waits for a restart, --check-config tells what is wrong before a
// start, the environment overrides the file, and a port that cannot be had ends the start.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "shell/core/settings_table.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;
using shell::Setting;

// Truncates and rewrites vantor.conf in the process's folder; the running server reads it again
// only on SIGHUP.
void write_conf(const ServerProcess& process, const std::string& text) {
  std::ofstream(process.folder() / "vantor.conf", std::ios::trunc) << text;
}

// Shows that SIGHUP applies the reloadable keys and names the rest, that a bad file changes
// nothing, and that SIGUSR1 and SIGUSR2 leave the server running.
TEST(SettingsAtRun, HangUpReloadsWhatCanChangeAndKeepsAllOnABadFile) {
  TestDatabase database;
  ServerProcess process("8081", database.connection_string(), "vantor-server",
                        {.vantor_conf = "echo = on\nadmin = 8086\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  ASSERT_TRUE(http_get(8081, "/nothing"));

  // echo and allow can change while running, but a new admin port cannot, so the reload lists them
  // separately.
  write_conf(process, "echo = off\nallow = 10.0.0.0/8\nadmin = 8089\n");
  process.signal(SIGHUP);
  EXPECT_TRUE(process.wait_for_output("reloaded the settings: echo, allow\n"));
  EXPECT_TRUE(process.wait_for_output("restart to apply: admin\n"));
  EXPECT_FALSE(http_get(8081, "/nothing"));  // 127.0.0.1 is no longer let in
  EXPECT_TRUE(http_get(8086, "/live"));      // the admin port waits for a restart

  write_conf(process, "echo = maybe\nallow =\n");
  process.signal(SIGHUP);
  EXPECT_TRUE(process.wait_for_output("reload: vantor.conf line 1: echo: 'maybe' is neither on nor off\n"));
  EXPECT_TRUE(process.wait_for_output("reload: the running settings are kept\n"));
  EXPECT_FALSE(http_get(8081, "/nothing"));

  process.signal(SIGUSR1);
  process.signal(SIGUSR2);
  // allow is named because it goes back to its default; echo is already off and so is not named.
  write_conf(process, "echo = off\n");
  process.signal(SIGHUP);
  EXPECT_TRUE(process.wait_for_output("reloaded the settings: allow\n"));
  EXPECT_TRUE(http_get(8081, "/nothing"));  // SIGUSR1 and SIGUSR2 did nothing
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// "(no answer)" can never equal a real body, so a missing answer fails the comparisons that use
// this.
std::string body_of(std::uint16_t port, const std::string& target) {
  const auto answer = http_get(port, target);
  return answer ? answer->body : "(no answer)";
}

// One request through a proxy the server may trust: its access line names the client the
// proxy forwards for, when the proxy is trusted.
void forwarded_request(std::uint16_t port) {
  RawClient client(port);
  // Connection: close makes the server end the connection after the answer, so read() returns.
  client.send("GET /nothing HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: 203.0.113.5\r\nConnection: close\r\n\r\n");
  client.read();
}

// What a request leaves in the output, once its block is there: its access line in either
// form, or its marker where the access lines are off.
std::string output_after(ServerProcess& process, const std::function<void()>& request,
                         const std::string& marker = "\n") {
  // Dropping the earlier output means the search finds only what this request leaves.
  process.discard_output();
  request();
  std::string out;
  // Polls up to 250 times, 20 ms apart (about 5 s), until it sees a 200 access line in text (" 200
  // ") or JSON ("\"status\":200") form.
  for (int look = 0; look < 250; ++look) {
    out = process.output();
    if (out.find(" 200 ") != std::string::npos || out.find("\"status\":200") != std::string::npos) break;
    // The default marker "\n" turns this check off; any other marker ends the wait for requests
    // that leave no access line.
    if (marker != "\n" && out.find(marker) != std::string::npos) break;
    std::this_thread::sleep_for(20ms);
  }
  return out;
}

// Every key the settings table marks reloadable, changed through SIGHUP on a running
// server one at a time: the reload names it, and the next request shows the new value in
// force; put back, it names it again. A key that is not reloadable waits for a restart.
TEST(SettingsAtRun, EveryReloadableKeyTakesEffectThroughHangUp) {
  TestDatabase database;
  // admin gives the admin-port cases a listener, access_log on lets output_after see a request
  // finish, and compression on gives the compression cases something to turn off.
  const std::string base = "admin = 8086\naccess_log = on\ncompression = on\n";
  ServerProcess process("8081", database.connection_string(), "vantor-server", {.vantor_conf = base});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  // about 1.5 s of work
  const std::string heavy = "/myjson?query=count(*)+from+rdb$fields+a,+rdb$fields+b,+rdb$character_sets+c";
  // Wraps a GET of the target in a closure that output_after can run.
  const auto get = [](const char* target) { return [target] { http_get(8081, target); }; };
  // True only when a gzip-accepting request gets an answer marked Content-Encoding: gzip.
  const auto coded = [](const char* target) {
    RawClient client(8081);
    client.send(std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\n\r\n");
    const auto answer = client.read();
    return answer && answer->header("Content-Encoding") == "gzip";
  };
  struct Case {
    const char* key;
    const char* line;   // put after the base
    const char* names;  // what the reload names
    std::function<bool()> in_force;
  };
  // Each case's in_force must be false under the base file, true after its line is added, and
  // false again once the base is back.
  const std::vector<Case> cases = {
      {"nocheck", "nocheck = on", "nocheck",
       [&] { return body_of(8081, "/price?code=5012345678900").find("\"A300\"") != std::string::npos; }},
      {"echo", "echo = off", "echo",
       [&] { return output_after(process, get("/price?code=5012345678900")).find("\"A100\"") == std::string::npos; }},
      {"json_escape_controls", "json_escape_controls = on", "json_escape_controls",
       [&] { return body_of(8081, "/product_images?code=A100").find("\\r\\n") != std::string::npos; }},
      {"access_log", "access_log = off", "access_log",
       [&] {
         // With access lines off there is no 200 line to wait for, so the request's own query text
         // is the marker.
         const auto out = output_after(process, get("/nothing?after=off"), "after=off\n");
         std::this_thread::sleep_for(100ms);  // the rest of the block, were it there
         return (out + process.output()).find(" GET /nothing ") == std::string::npos;
       }},
      {"access_log_format", "access_log_format = json", "access_log_format",
       [&] { return output_after(process, get("/nothing")).find("{\"time\":\"") != std::string::npos; }},
      {"adhoc", "adhoc = off", "adhoc", [&] { return body_of(8081, "/myjson?query=*+from+company") == "Bye Bye "; }},
      {"adhoc_max_bytes", "adhoc_max_bytes = 10", "adhoc_max_bytes",
       [&] { return body_of(8081, "/myjson?query=*+from+company") == "Bye Bye "; }},
      {"adhoc_timeout", "adhoc_timeout = 100ms", "adhoc_timeout", [&] { return body_of(8081, heavy) == "Bye Bye "; }},
      {"allow", "allow = 10.0.0.0/8", "allow", [&] { return !http_get(8081, "/nothing"); }},
      {"trusted_proxy", "trusted_proxy = 127.0.0.1", "trusted_proxy",
       [&] {
         return output_after(process, [] { forwarded_request(8081); }).find(" 203.0.113.5 GET /nothing ") !=
                std::string::npos;
       }},
      {"admin_allow", "admin_allow = 10.0.0.0/8", "admin_allow", [&] { return !http_get(8086, "/live"); }},
      {"compression", "compression = off", "compression", [&] { return !coded("/product2"); }},
      {"compress_min_bytes", "compress_min_bytes = 100K", "compress_min_bytes", [&] { return !coded("/product2"); }},
      {"keys_file", "keys_file = keys.txt", "keys_file",
       [&] { return http_get(8081, "/nothing")->status_line == "HTTP/1.1 401 Unauthorized"; }},
      {"device_inflight", "device_inflight = 1", "device_inflight",
       [&] {
         // The heavy query is started on another thread and given 300 ms to be running before the
         // second request, which the limit of 1 then refuses with 429.
         auto running = std::async(std::launch::async, [&] { return body_of(8081, heavy); });
         std::this_thread::sleep_for(300ms);
         const bool refused = http_get(8081, "/nothing")->status_line == "HTTP/1.1 429 Too Many Requests";
         // Waits for the heavy query to finish, so the next case starts with nothing in flight.
         running.get();
         return refused;
       }},
      {"dictionary_min_bytes", "dictionary_min_bytes = 1M", "dictionary_min_bytes",
       [&] { return body_of(8086, "/console/state").find("\"dictionaryMinBytes\":1048576,") != std::string::npos; }},
      {"share_builds", "share_builds = off", "share_builds",
       [&] { return body_of(8086, "/console/state").find("\"shareBuilds\":false,") != std::string::npos; }},
      {"idempotency_keep", "idempotency_keep = 36h", "idempotency_keep",
       [&] { return body_of(8086, "/console/state").find("\"idempotencyKeepHours\":36,") != std::string::npos; }},
  };
  // Written before the cases run, so the keys_file case finds a file with one device.
  std::ofstream(process.folder() / "keys.txt") << "till-1 write " << std::string(64, 'a') << "\n";
  // Any key the settings table marks reloadable but this list leaves out fails the test, so a new
  // reloadable key needs a case here.
  for (const Setting& setting : shell::settings_table()) {
    if (!shell::reloadable(setting)) continue;
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.key == setting.key; }))
        << setting.key << " is reloadable and has no case here";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(c.in_force()) << "before the reload";
    write_conf(process, base + c.line + "\n");
    // Output is cleared before each signal, so the wait below cannot match the line the previous
    // reload left.
    process.discard_output();
    process.signal(SIGHUP);
    EXPECT_TRUE(process.wait_for_output(std::string("reloaded the settings: ") + c.names + "\n"));
    EXPECT_TRUE(c.in_force()) << "after the reload";
    write_conf(process, base);
    process.discard_output();
    process.signal(SIGHUP);
    EXPECT_TRUE(process.wait_for_output(std::string("reloaded the settings: ") + c.names + "\n"));
    EXPECT_FALSE(c.in_force()) << "put back";
  }
  // queue_bound is not reloadable: the reload changes nothing and says it waits for a restart.
  write_conf(process, base + "queue_bound = 5\n");
  process.discard_output();
  process.signal(SIGHUP);
  EXPECT_TRUE(process.wait_for_output("reloaded the settings: nothing to change\nrestart to apply: queue_bound\n"));
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

TEST(SettingsAtRun, CheckConfigNamesEveryProblemWithItsPlace) {
  TestDatabase database;
  struct Case {
    const char* id;
    std::optional<std::string> port_txt;
    std::string ip_txt;
    std::string conf;
    std::vector<std::string> arguments;
    const char* environment;
    int status;
    std::vector<std::string> lines;
  };
  // The working connection string, which the cases that need no login replace.
  const std::string good = database.connection_string();
  const Case cases[] = {
      {"good files, the login answers",
       "8081",
       good,
       "echo = off\n",
       {},
       nullptr,
       0,
       {"  echo = off  (vantor.conf line 1)", "  port = 8081  (", "  lock_timeout = 10  (default)",
        "database login: answered", "configuration good"}},
      {"every bad line",
       "8081",
       good,
       "# x\nbogus = 1\nlock_timeout = x\necho off\n",
       {},
       nullptr,
       1,
       {"problem: vantor.conf line 2: unknown key 'bogus'",
        "problem: vantor.conf line 3: lock_timeout: 'x' is not a whole number",
        "problem: vantor.conf line 4: expected key = value", "configuration has problems"}},
      {"a port that is no number",
       "8O81",
       good,
       "",
       {},
       nullptr,
       1,
       {"problem: port.txt: '8O81' is no port number: serving on 8080", "  port = 8080  ("}},
      {"a wrong password", "8081", good, "password_file = pw\n", {}, nullptr, 1, {"database login: "}},
      {"no login with --files-only",
       "8081",
       "localhost:/nonexistent/none.fdb",
       "",
       {"--files-only"},
       nullptr,
       0,
       {"configuration good"}},
      {"the socket unit's lines for the ports",
       "8081",
       good,
       "admin = 9091\n",
       {"--files-only"},
       nullptr,
       0,
       {"vantor-server.socket):\n[Socket]\nListenStream=\nListenStream=8081\nListenStream=127.0.0.1:9091\n"}},
      {"the environment wins",
       "8081",
       good,
       "echo = on\n",
       {"--files-only"},
       "VANTOR_ECHO=off",
       0,
       {"  echo = off  (environment VANTOR_ECHO)"}},
      {"a bad value in the environment",
       "8081",
       good,
       "",
       {"--files-only"},
       "VANTOR_LOCK_TIMEOUT=soon",
       1,
       {"problem: environment VANTOR_LOCK_TIMEOUT: lock_timeout: 'soon' is not a whole number"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // --check-config comes first, then the case's own arguments, such as --files-only.
    std::vector<std::string> arguments{"--check-config"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ServerProcess process(
        c.port_txt, c.ip_txt, "vantor-server",
        {.vantor_conf = c.conf, .arguments = arguments, .environment = c.environment, .files = {{"pw", "wrong\n"}}});
    // Status 0 means the configuration is good and 1 means it has problems; with --files-only no
    // database login is tried, so the nonexistent database still gives 0.
    EXPECT_EQ(process.wait_for_exit(), c.status);
    for (const auto& line : c.lines) EXPECT_NE(process.output().find(line), std::string::npos) << process.output();
  }
}

// A port.txt that is not a number does not stop the start: the server warns and listens on 8080.
TEST(SettingsAtRun, APortTxtThatIsNoNumberServesOn8080WithAWarning) {
  TestDatabase database;
  ServerProcess process("8O81", database.connection_string());
  ASSERT_TRUE(process.wait_for_output("ON PORT 8080")) << process.error();
  EXPECT_NE(process.error().find("warning: port.txt: '8O81' is no port number: serving on 8080"), std::string::npos)
      << process.error();
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

TEST(SettingsAtRun, AnAdminPortThatCannotBeHadEndsTheStart) {
  // The test holds 8086 on the loopback address so the server's admin listener cannot bind it.
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(8086);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(holder, 4), 0);
  TestDatabase database;
  ServerProcess process("8081", database.connection_string(), "vantor-server", {.vantor_conf = "admin = 8086\n"});
  EXPECT_EQ(process.wait_for_exit(), 1);
  EXPECT_NE(process.error().find("the admin listener: cannot listen on port 8086"), std::string::npos)
      << process.error();
  // The start ends before the clients' port is opened, so nothing listens on 8081.
  EXPECT_FALSE(port_open(8081));
  ::close(holder);
}

// Listens on every address on port, with a backlog of 1024 so connections made while no process
// serves can wait in the queue; returns -1 if bind or listen fails.
int listening_socket(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 1024) != 0) return -1;
  return fd;
}

// The listening socket stays with its holder (systemd, here the test) while the program
// is replaced: connections made meanwhile wait in its queue and are answered by the next.
TEST(SettingsAtRun, ARestartOnPassedSocketsRefusesNoRequest) {
  TestDatabase database;
  const int listener = listening_socket(8081);
  ASSERT_GE(listener, 0);
  // Counters the client thread updates while the main thread replaces the server process.
  std::atomic<bool> asking{true};
  std::atomic<int> refused{0};
  std::atomic<int> answered{0};
  std::atomic<int> unanswered{0};
  std::thread client([&] {
    while (asking) {
      RawClient one(8081);
      if (!one.connected()) {
        ++refused;
      } else {
        one.send("GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        // The 30 s read lets a connection queued during the handover wait for the next process.
        const auto answer = one.read(true, 30s);
        // Only the fallback body counts as answered; a connection closed or answered with anything
        // else counts as unanswered.
        answer && answer->body == "Bye Bye " ? ++answered : ++unanswered;
      }
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  // Two processes in turn serve the same listener, so the handover between them is the restart
  // being measured.
  for (int turn = 0; turn < 2; ++turn) {
    ServerProcess process("8081", database.connection_string(), "vantor-server", {.listening_sockets = {listener}});
    ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
    std::this_thread::sleep_for(1s);
    // The client stops before the second process exits, so no request is left to find the port
    // without a server.
    if (turn == 1) asking = false;
    process.command("exit");
    EXPECT_EQ(process.wait_for_exit(), 0);
  }
  client.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("a restart on passed sockets: %d answered, %d refused, %d closed unanswered in %.1f s\n", answered.load(),
              refused.load(), unanswered.load(), seconds);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(unanswered, 0);
  // The client asks about every 20 ms over at least 2 s of serving, so more than 20 answers are
  // expected.
  EXPECT_GT(answered, 20);
  ::close(listener);
}

// A passed socket whose port matches neither port.txt's port nor any other configured port ends
// the start with status 1.
TEST(SettingsAtRun, APassedSocketOnAnotherPortEndsTheStart) {
  TestDatabase database;
  const int listener = listening_socket(8082);
  ASSERT_GE(listener, 0);
  ServerProcess process("8081", database.connection_string(), "vantor-server", {.listening_sockets = {listener}});
  EXPECT_EQ(process.wait_for_exit(), 1);
  EXPECT_NE(process.error().find("a passed socket listens on port 8082, which is neither port.txt's 8081"),
            std::string::npos)
      << process.error();
  ::close(listener);
}

// Reads the whole file; a missing file reads as an empty string.
std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of its own, as JSON when asked; a log rotator moves it away and sends SIGHUP: the
// next lines go to a new file of the name.
TEST(SettingsAtRun, TheAccessLogInAFileOfItsOwnFollowsARotation) {
  TestDatabase database;
  ServerProcess process("8081", database.connection_string(), "vantor-server",
                        {.vantor_conf = "echo = off\naccess_log = access.log\naccess_log_format = json\n"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  const auto log = process.folder() / "access.log";
  http_get(8081, "/whqty?code=A100");
  // Polls up to 50 times, 50 ms apart, because the line is written after the answer has gone out.
  for (int i = 0; i < 50 && file_text(log).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(file_text(log).find(R"("client":"127.0.0.1","method":"GET","path":"/whqty","status":200,)"
                                R"("route":"whqty","outcome":"data",)"),
            std::string::npos)
      << file_text(log);
  EXPECT_EQ(process.output().find("GET /whqty"), std::string::npos);  // not with the blocks

  // The renamed file stays open in the server, so until the reload new lines would still go to
  // access.log.1.
  std::filesystem::rename(log, process.folder() / "access.log.1");
  write_conf(process, "echo = off\naccess_log = access.log\n");  // and back to text
  process.signal(SIGHUP);
  // Only the format is named, since the access_log value is unchanged; the line below shows that
  // the file was opened again all the same.
  ASSERT_TRUE(process.wait_for_output("reloaded the settings: access_log_format\n"));
  http_get(8081, "/nothing");
  for (int i = 0; i < 50 && file_text(log).empty(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(file_text(log).find(" 127.0.0.1 GET /nothing 200 other fallback 8 "), std::string::npos) << file_text(log);
  // The request made after the reload must not reach the rotated file.
  EXPECT_EQ(file_text(process.folder() / "access.log.1").find("/nothing"), std::string::npos);
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

}  // namespace
}  // namespace vantor::test
