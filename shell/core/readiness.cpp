// Readiness: the link probe's answers, the upgrade, the requests' silent round trips.
#include "shell/core/readiness.hpp"

#include <chrono>

#include "db/attachment_pool.hpp"
#include "db/link_probe.hpp"

namespace vantor::shell {

std::string not_ready_reason(const db::AttachmentPool& pool, const db::LinkProbe* probe, bool upgrading) {
  if (upgrading) return "the schema upgrade runs";
  if (probe == nullptr) return "starting";
  if (std::string failure = probe->failure(); !failure.empty()) return failure;
  // the next answer is due one interval after the last, and may take up to the probe's
  // time-out: a shorter window would count a healthy link out for a moment every round
  const db::DatabaseSettings& settings = pool.settings();
  const auto age = std::chrono::steady_clock::now() - probe->last_answer();
  if (pool.link_down() || age > settings.probe_interval + settings.probe_timeout) {
    return "the database does not answer";
  }
  // requests' round trips the server was not found running: busy ones do not count
  const std::size_t silent = pool.silent_trips();
  if (silent * 2 > pool.size()) {
    return std::to_string(silent) + " of " + std::to_string(pool.size()) +
           " attachments get no answer from the database";
  }
  return {};
}

}  // namespace vantor::shell
