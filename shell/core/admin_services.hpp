// The few services each answer of the admin listener reads: whether a request would be
// served now (/ready), the running server's figures (/metrics, the console's state), what
// the console's viewers and operators reach, and the API description. The application
// gives each; its parts may be made or replaced while it runs (the server once it
// listens, the anchors when dictionaries are turned on), so an answer asks when it runs
// and keeps nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "db/attachment_pool.hpp"
#include "db/link_probe.hpp"
#include "http/coding/coded_cache.hpp"
#include "http/coding/list_anchors.hpp"
#include "http/connection/byte_budget.hpp"
#include "http/connection/http_server.hpp"
#include "http/devices/device_registry.hpp"
#include "http/record/metrics.hpp"
#include "http/routes/request_context.hpp"
#include "shell/core/console_access.hpp"
#include "shell/core/console_feed.hpp"

namespace vantor::shell {

class Health {
 public:
  virtual const db::AttachmentPool& pool() const = 0;
  // nullptr before start-up
  virtual const db::LinkProbe* probe() const = 0;
  // from the moment an upgrade is asked for until it ends
  virtual bool upgrading() const = 0;

 protected:
  ~Health() = default;
};

class ServerFigures : public Health {
 public:
  virtual const http::Metrics& request_metrics() const = 0;
  // nullptr while the clients' port is not served
  virtual const http::HttpServer* serving_server() const = 0;
  virtual std::uint64_t upgrade_runs() const = 0;
  virtual const http::DeviceRegistry& devices() const = 0;
  // nullptr while dictionaries are off
  virtual const http::ListAnchors* anchors() const = 0;
  virtual const http::CodedCache& coded_cache() const = 0;
  virtual std::chrono::system_clock::time_point started() const = 0;
  virtual std::shared_ptr<const http::RequestOptions> options_now() const = 0;
  virtual std::string database() const = 0;

 protected:
  ~ServerFigures() = default;
};

class ConsoleServices {
 public:
  virtual ConsoleFeed& console() = 0;
  virtual const ConsoleAccess& console_access() const = 0;
  virtual void set_no_check_digit(bool on) = 0;
  // False while one runs.
  virtual bool start_update() = 0;

 protected:
  ~ConsoleServices() = default;
};

class ApiSource {
 public:
  // Made on first asking, then kept; throws when the database cannot be reached.
  virtual std::string api_description() = 0;

 protected:
  ~ApiSource() = default;
};

// What the admin listener's runner holds: each answer is handed the part it reads.
class AdminServices : public ServerFigures, public ConsoleServices, public ApiSource {
 public:
  // The admin listener's own answer budget, which counts a coding's bytes; nullptr when
  // it does not listen.
  virtual http::ByteBudget* admin_answer_budget() = 0;

 protected:
  ~AdminServices() = default;
};

}  // namespace vantor::shell
