// What every request of the clients' port shares with every other: the pools it borrows
// its attachment from, the upgrade's gate, the operator's options, the log and the counts.
#pragma once

#include <memory>

#include "db/attachment_pool.hpp"
#include "db/upgrade_gate.hpp"
#include "http/coding/answer_coding.hpp"
#include "http/devices/device_registry.hpp"
#include "http/message/request_log.hpp"
#include "http/record/in_flight.hpp"
#include "http/record/metrics.hpp"
#include "http/routes/request_context.hpp"
#include "http/writes/landing_checks.hpp"
#include "http/writes/write_key_rules.hpp"

namespace vantor::http {

// The routes that run the caller's own statement borrow from the ad-hoc pool, which may
// log in as a login of its own.
struct ServerContext {
  db::AttachmentPool& pool;
  db::AttachmentPool& adhoc_pool;
  db::UpgradeGate& gate;
  const ServerOptions& options;
  ActivityLog& activity_log;
  Metrics& metrics;
  InFlight& in_flight;
  // Where writes of unknown outcome are settled; none in some tests.
  LandingChecks* landings = nullptr;
  // Where coded answers are kept and counted; none: coded each time, counted nowhere.
  CodingPlace coding = {};
  // The devices seen and their requests in flight; none: no device is bounded or shown.
  DeviceRegistry* devices = nullptr;
  // Whether writes sent without a key get one of the server's (the table is there).
  std::shared_ptr<ServerMadeKeys> server_made_keys = std::make_shared<ServerMadeKeys>();
};

}  // namespace vantor::http
