// Devices: in flight, last seen, the last 15 minutes.
#include "http/devices/device_registry.hpp"

#include <algorithm>

namespace vantor::http {
namespace {

std::int64_t minute_number(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::minutes>(time.time_since_epoch()).count();
}

// 401 maps to 0, 403 to 1, and any other status, 429 included, to 2; this matches the order
// refusals() reports.
std::size_t refusal_index(int status) { return status == 401 ? 0 : status == 403 ? 1 : 2; }

}  // namespace

DeviceRegistry::DeviceRegistry() : shared_(std::make_shared<Shared>()) {}

// Check and increment happen under one lock, so with a bound of 2 and two requests in flight a
// third call gets nullptr and nothing is counted. The deleter holds a copy of shared_, so the
// state outlives the registry until the last hold is let go.
std::shared_ptr<void> DeviceRegistry::enter(const std::string& counted_as, std::size_t bound) {
  std::lock_guard lock(shared_->mutex);
  // A new name is created at 0. That passes any bound above 0, so a refusal never leaves an empty
  // entry behind.
  std::size_t& flying = shared_->in_flight[counted_as];
  if (bound > 0 && flying >= bound) return nullptr;
  ++flying;
  // the hold keeps the registry's state: a connection may outlive the server's parts
  Shared* state = shared_.get();  // not null: an empty hold would read as a refusal
  return std::shared_ptr<void>(state, [shared = shared_, counted_as](void*) { leave(*shared, counted_as); });
}

// Entries are erased at zero, so in_flight holds only names that have a request in flight.
void DeviceRegistry::leave(Shared& shared, const std::string& counted_as) {
  std::lock_guard lock(shared.mutex);
  const auto found = shared.in_flight.find(counted_as);
  if (found == shared.in_flight.end()) return;
  if (--found->second == 0) shared.in_flight.erase(found);
}

// Called with the mutex held, before a new device is added.
void DeviceRegistry::make_room(Shared& shared) {
  // Removal happens only at the cap; the entry with the oldest last_seen goes, and on a tie the
  // first in map order goes.
  if (shared.devices.size() < kMostDevices) return;
  const auto oldest = std::min_element(shared.devices.begin(), shared.devices.end(), [](const auto& a, const auto& b) {
    return a.second.last_seen < b.second.last_seen;
  });
  shared.devices.erase(oldest);
}

void DeviceRegistry::seen(const std::string& device, std::string_view scope, std::string_view address, bool failed) {
  const auto now = std::chrono::system_clock::now();
  const std::int64_t number = minute_number(now);
  // The keyed flag comes from the scope being non-empty, so a key's name and an address of the
  // same text fall on different rows.
  RowKey key{!scope.empty(), device};
  std::lock_guard lock(shared_->mutex);
  auto found = shared_->devices.find(key);
  if (found == shared_->devices.end()) {
    make_room(*shared_);
    found = shared_->devices.emplace(std::move(key), Entry{}).first;
  }
  Entry& entry = found->second;
  entry.scope = scope;
  entry.address = address;
  entry.last_seen = now;
  ++entry.requests;
  // The 15 slots form a ring indexed by minute mod 15; minutes 30 and 45 share slot 0, so at
  // minute 45 the counts left from minute 30 are reset first.
  Minute& minute = entry.minutes[static_cast<std::size_t>(number % kWindowMinutes)];
  if (minute.number != number) minute = Minute{number};
  ++minute.requests;
  if (failed) ++minute.failures;
}

void DeviceRegistry::count_refusal(int status) {
  std::lock_guard lock(shared_->mutex);
  ++shared_->refusals[refusal_index(status)];
}

std::vector<DeviceRegistry::Row> DeviceRegistry::rows() const {
  const std::int64_t now = minute_number(std::chrono::system_clock::now());
  std::vector<Row> rows;
  {
    std::lock_guard lock(shared_->mutex);
    rows.reserve(shared_->devices.size());
    for (const auto& [key, entry] : shared_->devices) {
      Row row{key.name, entry.scope, entry.last_seen, entry.address, 0, 0, entry.requests};
      for (const Minute& minute : entry.minutes) {
        // With now at 100, only minutes 86 to 100 count; stale slots and unused slots (number -1)
        // are skipped.
        if (minute.number > now - kWindowMinutes) {
          row.recent_requests += minute.requests;
          row.recent_failures += minute.failures;
        }
      }
      rows.push_back(std::move(row));
    }
  }
  // Sorting happens after the lock is released, so seen() and enter() are not held up by it.
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.last_seen > b.last_seen; });
  return rows;
}

std::array<std::uint64_t, 3> DeviceRegistry::refusals() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->refusals;
}

}  // namespace vantor::http
