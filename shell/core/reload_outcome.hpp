// What a reload on SIGHUP did, as a value: the lines for the operator are made from it, and
// the caller acts on it (the access file is opened anew after a reload that was applied).
#pragma once

#include <string>
#include <vector>

namespace vantor::shell {

struct ReloadOutcome {
  std::vector<std::string> problems;  // any: nothing changed
  std::vector<std::string> taken;     // keys whose new values the server took
  std::vector<std::string> restart;   // keys whose new values wait for a restart

  bool applied() const { return problems.empty(); }
  // "reloaded the settings: echo, allow", "restart to apply: admin", or each problem and
  // "reload: the running settings are kept".
  std::vector<std::string> lines() const;
};

}  // namespace vantor::shell
