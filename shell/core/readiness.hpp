// Whether a request would be served now, for /ready, the metrics and the console.
#pragma once

#include <string>

namespace vantor::shell {

class Application;

// Why a request would not be served now; empty when it would.
std::string not_ready_reason(Application& application);

}  // namespace vantor::shell
