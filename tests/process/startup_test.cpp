// Start-up, the console commands and shutdown of the console program.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "tests/support/http_client.hpp"
#include "tests/support/run_command.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

const std::string kTitle = "Vantor API Server ON PORT ";

class Startup : public ::testing::Test {
 protected:
  std::string ip() const { return database_.connection_string(); }
  TestDatabase database_;
};

// Each case writes its port_txt as port.txt (nullopt writes none) and expects the printed port. A
// bad first line falls back to 8080, while "70000" keeps its low 16 bits, 70000 - 65536 = 4464,
// and "0x1F91" and "$1F91" both read as 8081.
TEST_F(Startup, PortFromTheFirstLineOfPortTxt) {
  struct Case {
    const char* id;
    std::optional<std::string> port_txt;
    unsigned short port;
  } cases[] = {
      {"two lines", "8081\n9000\n", 8081},   {"missing", std::nullopt, 8080},     {"letters", "abc\n", 8080},
      {"empty line", "\n8081\n", 8080},      {"trailing blank", "8081 \n", 8080}, {"leading blank", " 8081", 8081},
      {"plus sign", "+8081\r\n", 8081},      {"low 16 bits", "70000\n", 4464},    {"hexadecimal", "0x1F91", 8081},
      {"dollar hexadecimal", "$1F91", 8081},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ServerProcess process(c.port_txt, ip());
    // The trailing newline makes the match exact, so a title for port 80810 could not pass for
    // 8081.
    ASSERT_TRUE(process.wait_for_output(kTitle + std::to_string(c.port) + "\n")) << process.output() << process.error();
    const auto response = http_get(c.port, "/nothing");
    ASSERT_TRUE(response);
    // An unknown path is answered with this fixed body.
    EXPECT_EQ(response->body, "Bye Bye ");
    process.command("exit");
    EXPECT_EQ(process.wait_for_exit(), 0);
  }
}

// Counts the remote attachments other than the test's own connection. It polls up to 50 times at
// 100 ms, about 5 s, because the link probe attaches a moment after the title is printed.
TEST_F(Startup, OnlyTheLinkProbeIsAttachedUntilTheFirstRequest) {
  ServerProcess process("8081", ip());
  ASSERT_TRUE(process.wait_for_output(kTitle + "8081"));
  const char* others =
      "select count(*) from mon$attachments where mon$attachment_id <> current_connection "
      "and mon$remote_protocol is not null";
  std::string attached = database_.scalar(others);
  for (int i = 0; i < 50 && attached != "1"; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
    attached = database_.scalar(others);
  }
  EXPECT_EQ(attached, "1");  // the link probe's own
  // The first real request opens a second attachment, so the count goes from 1 to 2.
  ASSERT_TRUE(http_get(8081, "/stores"));
  EXPECT_EQ(database_.scalar(others), "2");
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// A socket that holds port 8081 of one address family.
int hold_port(int family) {
  // SO_REUSEADDR lets the bind succeed while earlier tests' connections to 8081 linger.
  // IPV6_V6ONLY keeps the IPv6 socket off IPv4, so each family can be blocked on its own. The
  // result is -1 if bind or listen fails.
  const int blocker = ::socket(family, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(blocker, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  if (family == AF_INET6) {
    ::setsockopt(blocker, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof(yes));
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(8081);
    address.sin6_addr = in6addr_any;
    if (::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
  } else {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(8081);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(blocker, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return -1;
  }
  // Only listen makes the port count as taken for the server's own bind.
  return ::listen(blocker, 1) == 0 ? blocker : -1;
}

// The first line of the answer to "GET /nothing" over IPv6 loopback.
std::string status_over_ipv6() {
  // Connects to the IPv6 loopback directly, so the answer proves the IPv6 listener works without
  // touching IPv4.
  const int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_port = htons(8081);
  address.sin6_addr = in6addr_loopback;
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    // Connection: close makes the server end the stream, which ends the read loop at end of file.
    const std::string request = "GET /nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    (void)!::write(fd, request.data(), request.size());
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Keeps the text before the first '\r', the status line. A failed connect leaves answer empty,
  // so the result is empty.
  return answer.substr(0, answer.find('\r'));
}

// With IPv4 taken the server logs the failure but still prints its title and serves over IPv6.
TEST_F(Startup, WithIpv4TakenTheFailureIsLoggedAndIpv6Serves) {
  const int blocker = hold_port(AF_INET);
  ASSERT_GE(blocker, 0);
  ServerProcess process("8081", ip());
  EXPECT_TRUE(process.wait_for_error("cannot listen on IPv4 port 8081: Address already in use")) << process.error();
  EXPECT_TRUE(process.wait_for_output(kTitle + "8081")) << process.output();
  EXPECT_EQ(status_over_ipv6(), "HTTP/1.1 200 OK");
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
  ::close(blocker);
}

// Only the IPv4 hold is asserted. The IPv6 hold may fail on a host without IPv6, so it is closed
// only when valid.
TEST_F(Startup, APortTakenOnEveryAddressEndsTheProgramWithStatus1) {
  const int v4 = hold_port(AF_INET);
  const int v6 = hold_port(AF_INET6);
  ASSERT_GE(v4, 0);
  ServerProcess process("8081", ip());
  // With every family taken the program exits with status 1 and never prints the title.
  EXPECT_EQ(process.wait_for_exit(), 1);
  EXPECT_NE(process.error().find("cannot listen on port 8081"), std::string::npos) << process.error();
  EXPECT_EQ(process.output().find(kTitle), std::string::npos);
  ::close(v4);
  if (v6 >= 0) ::close(v6);
}

TEST_F(Startup, ADatabaseDownAtStartIsReportedWhileTheServerListens) {
  // The database path cannot exist, so the error names the file. The server still answers, but
  // with an empty body and no title.
  ServerProcess process("8081", "localhost:/nonexistent/vantor/none.fdb");
  EXPECT_TRUE(process.wait_for_error("none.fdb")) << process.error();
  const auto response = http_get(8081, "/nothing");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->header("Content-Length"), "0");  // no database: the empty answer
  EXPECT_EQ(process.output().find(kTitle), std::string::npos);
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

TEST_F(Startup, WithoutIpTxtTheDemoDatabaseBesideTheProgramIsUsed) {
  // With no ip.txt the error names vantor.fdb, the file the server tries instead.
  ServerProcess process("8081", std::nullopt);
  EXPECT_TRUE(process.wait_for_error("vantor.fdb")) << process.error();
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

// A newcomer's first run: the demo database is made and its objects installed, and what is
// printed alarms nobody (no object named missing that is about to be installed, no other
// attachment that is the upgrade's own).
TEST_F(Startup, TheDemoDatabaseIsMadeQuietly) {
  // mkdtemp fills in the XXXXXX in place, so the name must be a writable array.
  char folder[] = "/tmp/vantor-demo-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  // 2>&1 merges the script's errors into printed, so the exact comparison also proves nothing
  // alarming went to stderr.
  const auto [printed, status] =
      run_command(std::string(VANTOR_SOURCE_DIR_DEFAULT) + "/scripts/make_demo_database.sh " +
                  VANTOR_BINARY_DIR_DEFAULT + "/vantor-server " + folder + " 2>&1");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "creating the demo database " + std::string(folder) +
                         "/vantor.fdb\n"
                         "installing the server's objects\n"
                         "update starting: no other attachments to the database\n"
                         "update finished\n");
  run_command("rm -rf " + std::string(folder));
}

TEST_F(Startup, EndOfInputKeepsServingAndSigtermStopsInOrder) {
  // Closing the console input must leave the server serving. Each signal must then end it with
  // status 0, close the idle connection and free the port.
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    ServerProcess process("8081", ip());
    ASSERT_TRUE(process.wait_for_output(kTitle + "8081"));
    process.close_input();
    ASSERT_TRUE(http_get(8081, "/stores"));
    // A false result means the process was still running after 300 ms.
    EXPECT_FALSE(process.wait_for_exit(std::chrono::milliseconds(300)));
    RawClient idle(8081);
    process.signal(signal_number);
    EXPECT_EQ(process.wait_for_exit(), 0);
    EXPECT_TRUE(idle.closed_by_server());
    EXPECT_FALSE(port_open(8081));
  }
}

TEST_F(Startup, TheLogShowsOneBlockPerRequest) {
  ServerProcess process("8081", ip());
  ASSERT_TRUE(process.wait_for_output(kTitle + "8081"));
  ASSERT_TRUE(http_get(8081, "/nothing?a=1&b=2"));
  // Each request's block is a dashed line, the client address, the path, one line per query
  // parameter, a blank line and the body sent.
  EXPECT_TRUE(process.wait_for_output("--------\n127.0.0.1\n/nothing\na=1\nb=2\n\nBye Bye \n")) << process.output();
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

TEST_F(Startup, UpdateRunsTheUpgradeAndSaysSo) {
  // The Erp template lacks the server's own objects, so /price fails until "update" installs them.
  // After the update the same request returns the item.
  TestDatabase fresh(Template::Erp);
  ServerProcess process("8081", fresh.connection_string());
  ASSERT_TRUE(process.wait_for_output(kTitle + "8081"));
  EXPECT_EQ(http_get(8081, "/price?code=A100")->body, "Some Error !!");  // PPRICE is not there yet
  process.command("update");
  ASSERT_TRUE(process.wait_for_output("update finished"));
  EXPECT_NE(http_get(8081, "/price?code=A100")->body.find("\"item\":\"A100\""), std::string::npos);
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

}  // namespace
}  // namespace vantor::test
