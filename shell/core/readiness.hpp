// Whether a request would be served now, for /ready, the metrics and the console.
#pragma once

#include <string>

namespace vantor::db {
class AttachmentPool;
class LinkProbe;
}  // namespace vantor::db

namespace vantor::shell {

// Why a request would not be served now; empty when it would. The probe is nullptr
// before start-up.
std::string not_ready_reason(const db::AttachmentPool& pool, const db::LinkProbe* probe, bool upgrading);

}  // namespace vantor::shell
