// The devices as the server sees them: how many requests each has in flight (the bound
// that keeps one device from taking every worker), when it was last seen, from where, and
// its requests and failures of the last 15 minutes. A device is the name of its key, or
// its client address while keys are off; the two are kept apart, so that a key named like
// an address (a scanner named after its place in the network) is never that address's row.
#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor::http {

class DeviceRegistry {
 public:
  // Devices remembered at most; past it the one seen longest ago is forgotten (addresses
  // come and go while keys are off).
  static constexpr std::size_t kMostDevices = 1024;
  static constexpr int kWindowMinutes = 15;

  struct Row {
    std::string name;
    std::string scope;  // empty for an address
    std::chrono::system_clock::time_point last_seen;
    std::string address;  // the client address of its last request
    std::uint64_t recent_requests = 0;
    std::uint64_t recent_failures = 0;
    std::uint64_t requests = 0;  // since the start
  };

  DeviceRegistry();

  // Counts a request of whoever it is counted as (its key's name, or its client address
  // while keys are off) from its dispatch until the returned hold is let go (the answer's
  // last byte); nullptr when it has bound requests in flight already. bound 0: no bound.
  // Admission reads one options snapshot, keys on or off, so the names it counts are of
  // one kind at a time.
  std::shared_ptr<void> enter(const std::string& counted_as, std::size_t bound);
  // A finished request: of the device of a key when scope (its key's) is given, else of the
  // client address device. A device and an address of the same text are two rows.
  void seen(const std::string& device, std::string_view scope, std::string_view address, bool failed);
  void count_refusal(int status);

  // The devices seen, the last seen first.
  std::vector<Row> rows() const;
  // Refusals by status: 401, 403, 429.
  std::array<std::uint64_t, 3> refusals() const;

 private:
  struct Minute {
    std::int64_t number = -1;
    std::uint32_t requests = 0;
    std::uint32_t failures = 0;
  };
  // Whose row: a device of a key, or a client address.
  struct RowKey {
    bool keyed = false;
    std::string name;
    auto operator<=>(const RowKey&) const = default;
  };
  struct Entry {
    std::string scope;
    std::string address;
    std::chrono::system_clock::time_point last_seen{};
    std::uint64_t requests = 0;
    std::array<Minute, kWindowMinutes> minutes{};
  };
  struct Shared {
    mutable std::mutex mutex;
    // requests in flight by what they are counted as; a name leaves at 0, so none is
    // forgotten while it has one in flight
    std::unordered_map<std::string, std::size_t> in_flight;
    std::map<RowKey, Entry> devices;
    std::array<std::uint64_t, 3> refusals{};
  };

  static void leave(Shared& shared, const std::string& counted_as);
  static void make_room(Shared& shared);

  std::shared_ptr<Shared> shared_;
};

}  // namespace vantor::http
