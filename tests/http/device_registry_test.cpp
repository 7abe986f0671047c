// The devices as the server counts them: the bound in flight per device, given back with
// the hold, and the rows the console shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "http/devices/device_registry.hpp"

namespace vantor::http {
namespace {

TEST(DeviceRegistry, EachDeviceHasItsOwnBoundGivenBackWithItsHold) {
  DeviceRegistry devices;
  auto first = devices.enter("till-1", 2);
  auto second = devices.enter("till-1", 2);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(devices.enter("till-1", 2));
  EXPECT_TRUE(devices.enter("till-2", 2));  // another device
  EXPECT_TRUE(devices.enter("till-1", 0));  // 0: no bound
  first.reset();
  EXPECT_TRUE(devices.enter("till-1", 2));
}

TEST(DeviceRegistry, RowsCountTheRecentRequestsAndFailuresLastSeenFirst) {
  DeviceRegistry devices;
  devices.seen("till-1", "write", "10.0.0.7", false);
  devices.seen("till-1", "write", "10.0.0.8", true);
  devices.seen("192.168.1.20", "", "192.168.1.20", false);
  devices.count_refusal(401);
  devices.count_refusal(429);
  devices.count_refusal(429);
  const auto rows = devices.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "192.168.1.20");
  EXPECT_EQ(rows[0].scope, "");
  EXPECT_EQ(rows[1].name, "till-1");
  EXPECT_EQ(rows[1].address, "10.0.0.8");
  EXPECT_EQ(rows[1].recent_requests, 2u);
  EXPECT_EQ(rows[1].recent_failures, 1u);
  EXPECT_EQ(devices.refusals(), (std::array<std::uint64_t, 3>{1, 0, 2}));
}

TEST(DeviceRegistry, ItRemembersABoundedNumberOfDevices) {
  DeviceRegistry devices;
  auto busy = devices.enter("busy", 1);
  for (std::size_t i = 0; i < DeviceRegistry::kMostDevices + 50; ++i) {
    devices.seen("10.1." + std::to_string(i / 256) + "." + std::to_string(i % 256), "", "x", false);
  }
  EXPECT_LE(devices.rows().size(), DeviceRegistry::kMostDevices);
  EXPECT_FALSE(devices.enter("busy", 1)) << "a device with a request in flight is never forgotten";
}

// A key may be named like an address (a scanner named after its place in the network);
// after a reload that turned keys on or off both may have been seen. Neither takes the
// other's row: the key's counts and scope stay its own, the address stays no device of a
// key (no series of its own on /metrics).
TEST(DeviceRegistry, AKeyNamedLikeAnAddressIsNeverThatAddressesRow) {
  DeviceRegistry devices;
  devices.seen("10.0.0.7", "read", "10.0.0.9", false);  // the key "10.0.0.7", from elsewhere
  devices.seen("10.0.0.7", "", "10.0.0.7", true);       // the address, while keys were off
  devices.seen("10.0.0.7", "read", "10.0.0.9", false);
  const auto rows = devices.rows();
  ASSERT_EQ(rows.size(), 2u);
  const auto keyed = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return !row.scope.empty(); });
  const auto address = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.scope.empty(); });
  ASSERT_NE(keyed, rows.end());
  ASSERT_NE(address, rows.end());
  EXPECT_EQ(keyed->scope, "read");
  EXPECT_EQ(keyed->address, "10.0.0.9");
  EXPECT_EQ(keyed->requests, 2u);
  EXPECT_EQ(keyed->recent_failures, 0u);
  EXPECT_EQ(address->name, "10.0.0.7");
  EXPECT_EQ(address->requests, 1u);
  EXPECT_EQ(address->recent_failures, 1u);
}

TEST(DeviceRegistry, ADeviceInFlightIsOnlyCountedAndTakesNoRowUntilItIsSeen) {
  DeviceRegistry devices;
  auto hold = devices.enter("till-1", 1);
  ASSERT_TRUE(hold);
  EXPECT_TRUE(devices.rows().empty());
  devices.seen("till-1", "write", "10.0.0.7", false);
  hold.reset();
  EXPECT_EQ(devices.rows().size(), 1u);
  EXPECT_TRUE(devices.enter("till-1", 1)) << "its place given back";
}

}  // namespace
}  // namespace vantor::http
