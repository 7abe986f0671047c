// The head of a request's log block.
#include "http/front/request_head.hpp"

#include "text/latin1.hpp"

namespace vantor::http {
namespace {

// The database's code page holds the first 256 characters only: the others are stored as
// "?", and the operator is told which parameter lost some (clients that send other
// scripts should send them as percent escapes of their bytes, which are kept).
void note_lost_characters(const std::vector<std::string>& entries, RequestLog& log) {
  for (const auto& entry : entries) {
    if (text::latin1_holds(entry)) continue;
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    log.log("parameter \"" + std::string(name) +
            "\" holds characters the database's code page cannot hold: they are stored as \"?\"");
  }
}

}  // namespace

void log_head(const HttpRequest& request, std::string_view path, const ParamList& params, RequestLog& log) {
  log.log(request.device.empty() ? request.remote_address
                                 : request.remote_address + " (device " + request.device + ")");
  log.log(std::string(path));
  if (request.device_keys_taken == 0) {
    log.parameters(params.entries());
  } else {  // the operator sees that a key came, never its text
    std::vector<std::string> shown = params.entries();
    shown.insert(shown.end(), static_cast<std::size_t>(request.device_keys_taken), "key=***");
    log.parameters(shown);
  }
  note_lost_characters(params.entries(), log);
}

}  // namespace vantor::http
