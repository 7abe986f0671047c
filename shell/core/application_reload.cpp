// Settings read anew while the server runs: every changed key the table marks reloadable
// takes its table entry's step; the options requests read change as one snapshot.
#include <string>
#include <vector>

#include "shell/core/admin_listener.hpp"
#include "shell/core/application.hpp"
#include "shell/core/reload_outcome.hpp"
#include "shell/core/settings_table.hpp"

namespace vantor::shell {
namespace {

// port.txt and ip.txt are no keys of vantor.conf: they are compared here by name.
std::string value_of(const ServerConfig& config, const std::string& key) {
  if (key == "port") return std::to_string(config.http.port);
  if (key == "database") return config.database;
  const auto found = config.values.find(key);
  return found == config.values.end() ? std::string() : found->second;
}

// What tells whether a key changed: its value, and what else its entry compares.
std::string compared_value(const ServerConfig& config, const std::string& key) {
  std::string value = value_of(config, key);
  const Setting* setting = find_setting(key);
  if (setting != nullptr && setting->also_compared != nullptr) value += "\n" + setting->also_compared(config);
  return value;
}

std::string joined(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += (text.empty() ? "" : ", ") + key;
  return text;
}

}  // namespace

std::vector<std::string> ReloadOutcome::lines() const {
  std::vector<std::string> lines;
  for (const auto& problem : problems) lines.push_back("reload: " + problem);
  if (!applied()) {
    lines.push_back("reload: the running settings are kept");
    return lines;
  }
  lines.push_back(taken.empty() ? "reloaded the settings: nothing to change"
                                : "reloaded the settings: " + joined(taken));
  if (!restart.empty()) lines.push_back("restart to apply: " + joined(restart));
  return lines;
}

ReloadOutcome Application::reload(const ConfigReading& reading) {
  ReloadOutcome outcome;
  for (const auto& problem : reading.problems) {
    // port.txt is read at a start only, where a text that is no number keeps the default port
    if (problem.rfind("port.txt:", 0) != 0) outcome.problems.push_back(problem);
  }
  if (!outcome.applied()) return outcome;
  const ServerConfig& fresh = reading.config;
  std::vector<const Setting*> steps;
  std::vector<std::string> keys{"port", "database"};
  for (const Setting& setting : settings_table()) keys.emplace_back(setting.key);
  for (const auto& key : keys) {
    if (compared_value(config_, key) == compared_value(fresh, key)) continue;
    const Setting* setting = find_setting(key);
    if (setting == nullptr || !reloadable(*setting)) {
      outcome.restart.push_back(key);
      continue;
    }
    outcome.taken.push_back(key);
    steps.push_back(setting);
    config_.values[key] = value_of(fresh, key);
  }
  bool access_lists = false;
  options_.change([&](http::RequestOptions& next) {  // from the snapshot as it is: a toggle stays
    Reload reload{fresh, config_, next};
    for (const Setting* setting : steps) setting->reload(reload);
    access_lists = reload.access_lists || reload.admin_access;
  });
  if (access_lists) {  // the admin listener's list may follow allow
    if (server_) server_->set_access(config_.http.allow, config_.http.trusted_proxies);
    if (admin_) admin_->set_access(admin_allowed(config_), {});
  }
  return outcome;
}

}  // namespace vantor::shell
