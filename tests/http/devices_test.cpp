// Devices with keys of their own: who may call what, the two ways to send a key, a key in
// the query that no route sees, no key text anywhere in the logs, and the bound of one
// device's requests in flight.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "http/devices/device_keys.hpp"
#include "tests/support/test_server.hpp"
#include "text/ascii.hpp"

namespace vantor::test {
namespace {

using namespace std::chrono_literals;

const std::string kShelfKey = "shelf-scanner-key-00000000000001";
const std::string kTillKey = "till-phone-key-0000000000000002";
const std::string kOfficeKey = "office-laptop-key-00000000000003";

std::shared_ptr<const http::DeviceKeys> three_devices() {
  return std::make_shared<const http::DeviceKeys>(
      http::DeviceKeys::parse(http::key_line("shelf", http::Scope::Read, kShelfKey) + "\n" +
                              http::key_line("till", http::Scope::Write, kTillKey) + "\n" +
                              http::key_line("office", http::Scope::Adhoc, kOfficeKey) + "\n"));
}

RawResponse send(std::uint16_t port, std::string_view target, std::string_view authorization = {}) {
  RawClient client(port);
  std::string request = "GET " + std::string(target) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
  if (!authorization.empty()) request += "Authorization: " + std::string(authorization) + "\r\n";
  client.send(request + "\r\n");
  auto response = client.read();
  if (!response) throw std::runtime_error("no answer");
  return *response;
}

const std::string kPrice = "/price?barcode=6221000";
const std::string kCount = "/inventory?deviceid=D1&barcode=6221000&qty=1&note=k";
const std::string kStatement = "/myjson?query=select%20count(*)%20as%20n%20from%20rdb$database";

TEST(Devices, AKnownKeyWhoseScopeAllowsTheRouteIsNeededAndRefusalsRunNothing) {
  TestServer plain;
  const std::string price = plain.body(kPrice);
  const std::string statement = plain.body(kStatement);
  TestServer server(Template::Upgraded, [](shell::ServerConfig& c) { c.options.device_keys = three_devices(); });
  const std::string count = "select count(*) from minventory where deviceid = 'D1'";
  struct Case {
    const char* id;
    std::string target;
    std::string authorization;
    int status;
    std::string body;  // empty: not checked
  } cases[] = {
      {"no key", kPrice, "", 401, "Some Error !!"},
      {"unknown key", kPrice, "Bearer not-a-known-key-0000000000", 401, "Some Error !!"},
      {"another scheme", kPrice, "Basic " + kShelfKey, 401, ""},
      {"read reads", kPrice, "Bearer " + kShelfKey, 200, price},
      {"read in the query", kPrice + "&key=" + kShelfKey, "", 200, price},
      {"read may not write", kCount, "Bearer " + kShelfKey, 403, "Some Error !!"},
      {"read may not run a statement", kStatement, "Bearer " + kShelfKey, 403, ""},
      {"write may not run a statement", kStatement + "&key=" + kTillKey, "", 403, ""},
      {"write writes", kCount + "&key=" + kTillKey, "", 200, "Qty Entry for 6221000 Done"},
      {"adhoc reads", kPrice, "Bearer " + kOfficeKey, 200, price},
      {"adhoc runs a statement, key= unseen", kStatement + "&key=" + kOfficeKey, "", 200, statement},
      // a client given a base URL with its key appends its own parameters behind it
      {"key first", "/price?key=" + kShelfKey + "&barcode=6221000", "", 200, price},
      {"key in another case", kPrice + "&Key=" + kShelfKey, "", 200, price},
      {"key's name percent-encoded", "/price?k%65y=" + kShelfKey + "&barcode=6221000", "", 200, price},
      {"the same key in the query and the header", kPrice + "&key=" + kShelfKey, "Bearer " + kShelfKey, 200, price},
      {"two keys", kPrice + "&key=" + kShelfKey + "&KEY=" + kShelfKey, "", 401, "Some Error !!"},
      {"key= and the header disagree", kPrice + "&key=" + kShelfKey, "Bearer " + kTillKey, 401, "Some Error !!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const RawResponse response = send(server.port(), c.target, c.authorization);
    EXPECT_EQ(response.status_line.substr(9, 3), std::to_string(c.status));
    if (!c.body.empty()) {
      EXPECT_EQ(response.body, c.body);
    }
    if (c.status == 401) {
      EXPECT_EQ(response.header("WWW-Authenticate"), "Bearer realm=\"vantor\"");
    }
  }
  EXPECT_EQ(server.database().scalar(count), "1");  // the refused count ran nothing

  // "/price" counts its parameters: a key that came last would make it another lookup
  EXPECT_EQ(send(server.port(), "/price?6221000&key=" + kShelfKey).body, plain.body("/price?6221000"));
  for (const auto& block : server.log().blocks()) {
    const std::string text = http::joined_lines(block.entries) + block.access.value_or("");
    for (const auto& key : {kShelfKey, kTillKey, kOfficeKey}) EXPECT_EQ(text.find(key), std::string::npos) << text;
    std::string unmasked = text;  // a key sent shows as "key=***", and nothing else of it
    for (std::size_t at; (at = unmasked.find("key=***")) != std::string::npos;) unmasked.erase(at, 7);
    EXPECT_EQ(text::ascii_lowercase(unmasked).find("key="), std::string::npos) << text;
  }
}

TEST(Devices, OneDeviceCannotHaveMoreThanItsBoundInFlight) {
  TestServer server(Template::Upgraded, [](shell::ServerConfig& c) {
    c.options.device_keys = three_devices();
    c.options.device_inflight = 2;
  });
  // the upgrade's gate held: the requests wait in flight, within the lock bound
  server.gate().lock();
  std::vector<std::future<RawResponse>> waiting;
  for (int i = 0; i < 2; ++i) {
    waiting.push_back(
        std::async(std::launch::async, [&] { return send(server.port(), kPrice, "Bearer " + kShelfKey); }));
  }
  std::this_thread::sleep_for(300ms);
  const RawResponse third = send(server.port(), kPrice, "Bearer " + kShelfKey);
  EXPECT_EQ(third.status_line, "HTTP/1.1 429 Too Many Requests");
  EXPECT_EQ(third.header("Retry-After"), "1");
  auto other = std::async(std::launch::async, [&] { return send(server.port(), kPrice, "Bearer " + kTillKey); });
  std::this_thread::sleep_for(100ms);
  server.gate().unlock();
  EXPECT_EQ(other.get().status_line, "HTTP/1.1 200 OK");  // another device's own bound
  for (auto& request : waiting) EXPECT_EQ(request.get().status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(send(server.port(), kPrice, "Bearer " + kShelfKey).status_line, "HTTP/1.1 200 OK");  // given back
  const auto refusals = server.application().devices().refusals();
  EXPECT_EQ(refusals[2], 1u);
}

// A caller without a known key is no device: were its address a row, anyone who reaches
// the port could fill the devices table with addresses (and a key named like one).
TEST(Devices, ACallerRefusedForWantOfAKeyBecomesNoDevice) {
  TestServer server(Template::Upgraded, [](shell::ServerConfig& c) { c.options.device_keys = three_devices(); });
  EXPECT_EQ(send(server.port(), kPrice).status_line, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(send(server.port(), kPrice, "Bearer not-a-known-key-0000000000").status_line, "HTTP/1.1 401 Unauthorized");
  EXPECT_EQ(send(server.port(), kPrice, "Bearer " + kShelfKey).status_line, "HTTP/1.1 200 OK");
  const auto rows = server.application().devices().rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "shelf");
  EXPECT_EQ(server.application().devices().refusals()[0], 2u);  // still counted as refusals
}

}  // namespace
}  // namespace vantor::test
