// Under systemd each request's block is one journal entry with fields to find it by. The
// test stands in for journald: it listens on the journal's socket and reads what comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "http/devices/device_keys.hpp"
#include "tests/support/http_client.hpp"
#include "tests/support/server_process.hpp"
#include "tests/support/test_database.hpp"

namespace vantor::test {
namespace {

using Entry = std::map<std::string, std::string>;

// The journal's native protocol: "KEY=value\n", or "KEY\n", a 64-bit little-endian
// length and the value, then "\n", for a value that holds line breaks.
Entry parse_entry(const std::string& datagram) {
  Entry entry;
  std::size_t at = 0;
  // Each pass reads one field starting at `at`: a line holding '=' is the plain form, and a line
  // without one is a key whose value follows as an 8-byte length and raw bytes.
  while (at < datagram.size()) {
    const std::size_t end = datagram.find('\n', at);
    const std::string line = datagram.substr(at, end - at);
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
      // The key is everything before the first '=', so a value may itself contain '='; a later
      // field with the same key overwrites the earlier one in the map.
      entry[line.substr(0, equals)] = line.substr(equals + 1);
      at = end + 1;
      continue;
    }
    // The 8 bytes after the key line are copied straight into the integer as the length, which
    // matches the protocol's little-endian framing on a little-endian host.
    std::uint64_t length = 0;
    std::memcpy(&length, datagram.data() + end + 1, sizeof(length));
    entry[line] = datagram.substr(end + 1 + sizeof(length), length);
    // Skips the key line, the 8 length bytes, the value and its closing newline: a 5-byte value
    // after "MESSAGE\n" moves `at` forward by 8 + 8 + 5 + 1 = 22 bytes.
    at = end + 1 + sizeof(length) + length + 1;
  }
  return entry;
}

// Binds a datagram Unix socket at the journal's path, so a server that believes it runs under the
// journal sends its entries here; the destructor closes the socket and removes the path.
class FakeJournal {
 public:
  static constexpr const char* kPath = "/run/systemd/journal/socket";
  FakeJournal() {
    // bind cannot create the socket file unless its folder exists.
    std::filesystem::create_directories("/run/systemd/journal");
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kPath);
    // A failed bind is recorded here rather than thrown, so each test asserts on bound() before it
    // goes on.
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~FakeJournal() {
    ::close(fd_);
    // Removes the path only when this object created it, so a socket that some other process bound
    // there is left in place.
    if (bound_) ::unlink(kPath);
  }
  bool bound() const { return bound_; }
  // The entries of requests received within 10 s, until count of them.
  std::vector<Entry> requests(std::size_t count) {
    std::vector<Entry> entries;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Stops once count entries are in or the 10 s deadline passes; each poll waits at most 200 ms,
    // so a quiet socket cannot hold the loop much past the deadline.
    while (entries.size() < count && std::chrono::steady_clock::now() < until) {
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 200) <= 0) continue;
      // A 64 KiB buffer holds one datagram; recv cuts off any datagram that is longer.
      std::string datagram(65536, '\0');
      const auto n = ::recv(fd_, datagram.data(), datagram.size(), 0);
      if (n <= 0) continue;
      datagram.resize(static_cast<std::size_t>(n));
      Entry entry = parse_entry(datagram);
      // Only entries carrying VANTOR_ROUTE count toward the total, so any other entry the server
      // sends is dropped.
      if (entry.count("VANTOR_ROUTE") > 0) entries.push_back(std::move(entry));
    }
    return entries;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

TEST(Journal, EachRequestIsOneEntryWithItsRouteOutcomeClientAndTime) {
  // A socket already at the path means bind would fail and entries would go to the real journal,
  // so the test skips rather than fails.
  if (std::filesystem::exists(FakeJournal::kPath)) GTEST_SKIP() << "a journal runs on this machine";
  FakeJournal journal;
  ASSERT_TRUE(journal.bound());
  TestDatabase database;
  // JOURNAL_STREAM in the environment makes the server write to the journal socket, and echo is
  // off so that only the access line and the request's fields are logged.
  ServerProcess process("8081", database.connection_string(), "vantor-server",
                        {.vantor_conf = "echo = off\naccess_log = on\n", .environment = "JOURNAL_STREAM=8:1234"});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  http_get(8081, "/whqty?code=A100");
  http_get(8081, "/sales?fromdate=2024-01-01");
  http_get(8081, "/nothing");
  // The requests are made one after another, so the entries are expected in the same order: whqty,
  // then sales, then the unknown path.
  const auto entries = journal.requests(3);
  ASSERT_EQ(entries.size(), 3u);
  // PRIORITY uses syslog levels: 6 (info) for data and fallback, 3 (err) for a failure.
  struct Expected {
    const char* route;
    const char* outcome;
    const char* priority;
    const char* message_start;
  } expected[] = {{"whqty", "data", "6", "127.0.0.1\n/whqty\ncode=A100\n"},
                  {"sales", "failure", "3", "127.0.0.1\n/sales\n"},
                  {"other", "fallback", "6", "127.0.0.1\n/nothing\n"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].route);
    auto field = [&](const char* key) { return entries[i].count(key) ? entries[i].at(key) : "<none>"; };
    EXPECT_EQ(field("VANTOR_ROUTE"), expected[i].route);
    EXPECT_EQ(field("VANTOR_OUTCOME"), expected[i].outcome);
    EXPECT_EQ(field("PRIORITY"), expected[i].priority);
    EXPECT_EQ(field("VANTOR_CLIENT"), "127.0.0.1");
    EXPECT_EQ(field("VANTOR_DEVICE"), "<none>");  // no device keys
    EXPECT_GT(std::stod(field("VANTOR_MS")), 0.0);
    // rfind with position 0 is a starts-with test: it returns 0 only when MESSAGE begins with the
    // expected client, path and query lines.
    EXPECT_EQ(field("MESSAGE").rfind(expected[i].message_start, 0), 0u) << field("MESSAGE");
  }
  EXPECT_NE(entries[1].at("MESSAGE").find("Failure: "), std::string::npos);
  // With access_log on, the access line goes into the request's journal message.
  EXPECT_NE(entries[0].at("MESSAGE").find(" GET /whqty 200 whqty data "), std::string::npos);  // the access line
  // The access line goes to the journal only, so the process's own output must not contain it as
  // well.
  EXPECT_EQ(process.output().find("/whqty"), std::string::npos);                               // not written twice
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

TEST(Journal, ADeviceWithAKeyIsNamedAndItsKeyIsNot) {
  if (std::filesystem::exists(FakeJournal::kPath)) GTEST_SKIP() << "a journal runs on this machine";
  FakeJournal journal;
  ASSERT_TRUE(journal.bound());
  TestDatabase database;
  // The key must appear in no field of either entry, whatever its text.
  const std::string key = "journal-till-key-00000000000001";
  ServerProcess process("8081", database.connection_string(), "vantor-server",
                        {.vantor_conf = "keys_file = keys.txt\naccess_log = on\n",
                         .environment = "JOURNAL_STREAM=8:1234",
                         .files = {{"keys.txt", http::key_line("till-1", http::Scope::Read, key) + "\n"}}});
  ASSERT_TRUE(process.wait_for_output("ON PORT 8081")) << process.error();
  http_get(8081, "/whqty?code=A100&key=" + key);
  // The same request without a key is refused with 401, as checked below, and its entry names no
  // device.
  http_get(8081, "/whqty?code=A100");
  const auto entries = journal.requests(2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].at("VANTOR_DEVICE"), "till-1");
  EXPECT_EQ(entries[0].at("MESSAGE").rfind("127.0.0.1 (device till-1)\n/whqty\ncode=A100\n", 0), 0u)
      << entries[0].at("MESSAGE");
  EXPECT_EQ(entries[1].count("VANTOR_DEVICE"), 0u);  // refused: no device
  EXPECT_NE(entries[1].at("MESSAGE").find("no device key: refused (401)"), std::string::npos);
  // Checks every field of both entries, not only MESSAGE, so the key can leak through none of
  // them.
  for (const auto& entry : entries) {
    for (const auto& [name, value] : entry) EXPECT_EQ(value.find(key), std::string::npos) << name;
  }
  process.command("exit");
  EXPECT_EQ(process.wait_for_exit(), 0);
}

}  // namespace
}  // namespace vantor::test
