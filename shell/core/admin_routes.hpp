// The admin listener's route table: every path it answers, who may have the answer, and
// whether it is answered on the loop at once (/live and /ready, so that a prober never
// waits behind anything) or by its worker. Paths are matched as sent, without regard to
// their query; a path ending in "/" matches every path under it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "http/connection/request_runner.hpp"
#include "http/message/http_request.hpp"
#include "shell/core/admin_services.hpp"
#include "shell/core/console_answers.hpp"

namespace vantor::shell {

struct AdminRoute {
  std::string_view path;
  // Handed the services; each answer reads its own part of them.
  http::HttpAnswer (*answer)(const http::HttpRequest& request, AdminServices& services);
  // The console's gate, for the console's paths; none: whoever the listener lets in.
  std::optional<ConsoleGate> gate = std::nullopt;
  bool on_loop = false;
  // With compression on, coded for a client that takes it when worth it (not the live
  // feed, whose events go out as they come).
  bool coded = false;
};

const std::vector<AdminRoute>& admin_routes();
// The route of a path; nullptr when it has none.
const AdminRoute* find_admin_route(std::string_view path);

// The admin listener's runner.
class AdminAnswers final : public http::RequestRunner {
 public:
  explicit AdminAnswers(AdminServices& services) : services_(services) {}
  // Looks the path up once; the request carries its place in the table from then on.
  void route(http::HttpRequest& request) override;
  std::optional<http::HttpAnswer> run_now_if_free(const http::HttpRequest& request) override;
  http::HttpAnswer run(const http::HttpRequest& request) override;

 private:
  AdminServices& services_;
};

}  // namespace vantor::shell
