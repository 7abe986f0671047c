// Attachment: attach, liveness check, detach, immediate statements.
#include "db/attachment.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "db/db_error.hpp"
#include "db/transaction.hpp"

namespace vantor::db {
namespace {

// Appends one item of the parameter block: tag, one length byte, then the bytes; the length takes
// a single byte, so this holds for texts of up to 255 bytes.
void add_dpb_text(std::vector<char>& dpb, char tag, const char* text) {
  const auto length = std::strlen(text);
  dpb.push_back(tag);
  dpb.push_back(static_cast<char>(length));
  dpb.insert(dpb.end(), text, text + length);
}

}  // namespace

Attachment Attachment::attach(const std::string& database, const DatabaseSettings& settings, DeadlineWatch* watch) {
  std::vector<char> dpb{isc_dpb_version1};
  add_dpb_text(dpb, isc_dpb_user_name, settings.user.c_str());
  add_dpb_text(dpb, isc_dpb_password, settings.password.c_str());
  // The timeout goes in whole seconds, at least 1 (zero or a negative setting becomes 1), as four
  // bytes lowest first: 10 s gives 0A 00 00 00.
  const auto seconds = static_cast<std::uint32_t>(std::max<std::int64_t>(1, settings.connect_timeout.count()));
  dpb.push_back(isc_dpb_connect_timeout);
  dpb.push_back(4);
  for (int shift = 0; shift < 32; shift += 8) dpb.push_back(static_cast<char>((seconds >> shift) & 0xFF));
  ISC_STATUS_ARRAY status{};
  Attachment attachment;
  AttachTurn turn(database, settings.connect_timeout, watch != nullptr ? *watch : *DeadlineWatch::process_wide());
  isc_attach_database(status, static_cast<short>(database.size()), database.c_str(), &attachment.handle_,
                      static_cast<short>(dpb.size()), dpb.data());
  // When end_watch() returns true the attach is reported as a timeout and the status is never
  // checked; the DbError is flagged true.
  if (turn.end_watch()) {
    throw DbError(
        "the database host did not answer the login within " + std::to_string(settings.connect_timeout.count()) + " s",
        true);
  }
  check_status(status);
  // The sockets noted during the attach are the ones abort shuts down later.
  attachment.sockets_ = turn.opened();
  return attachment;
}

// The moved-from object is left with handle 0 and no sockets, so its destructor's release does
// nothing.
Attachment::Attachment(Attachment&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)),
      round_trip_clock_(std::exchange(other.round_trip_clock_, nullptr)),
      sockets_(std::exchange(other.sockets_, {})) {}

Attachment& Attachment::operator=(Attachment&& other) noexcept {
  if (this != &other) {
    // Detaches what this object held before it takes over the other's attachment.
    release();
    handle_ = std::exchange(other.handle_, 0);
    round_trip_clock_ = std::exchange(other.round_trip_clock_, nullptr);
    sockets_ = std::exchange(other.sockets_, {});
  }
  return *this;
}

Attachment::~Attachment() { release(); }

void Attachment::release() noexcept {
  sockets_.clear();  // the detach closes them, and their numbers go to whoever asks next
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  isc_detach_database(status, &handle_);
  handle_ = 0;  // a dead attachment cannot be detached cleanly; drop the handle anyway
}

// Unlike release, it marks a round trip for the watcher and throws on a failed detach, after the
// handle has already been cleared.
void Attachment::detach() {
  sockets_.clear();
  if (handle_ == 0) return;
  RoundTrip trip(this);
  ISC_STATUS_ARRAY status{};
  isc_detach_database(status, &handle_);
  handle_ = 0;
  check_status(status);
}

// The library's own abort closes the socket under a wait that may be about to begin on
// it; shutting it down ends every wait on it and keeps the number until the detach.
void Attachment::abort() noexcept {
  // When sockets are known, shutting them down is all it does; only when none were found does it
  // ask the library to cancel with fb_cancel_abort.
  if (handle_ == 0) return;
  if (!sockets_.empty()) {
    for (const auto& socket : sockets_) shut_down(socket);
    return;
  }
  ISC_STATUS_ARRAY status{};
  fb_cancel_operation(status, &handle_, fb_cancel_abort);
}

// fb_cancel_raise, where abort uses fb_cancel_abort.
void Attachment::cancel() noexcept {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  fb_cancel_operation(status, &handle_, fb_cancel_raise);
}

// Any failure status counts as gone; the returned info itself is not read.
bool Attachment::alive() noexcept {
  if (handle_ == 0) return false;
  RoundTrip trip(this);
  static const char items[] = {isc_info_attachment_id, isc_info_end};
  std::array<char, 32> result{};
  ISC_STATUS_ARRAY status{};
  isc_database_info(status, &handle_, sizeof(items), items, static_cast<short>(result.size()), result.data());
  return !failed(status);
}

std::int64_t Attachment::server_id() {
  RoundTrip trip(this);
  static const char items[] = {isc_info_attachment_id, isc_info_end};
  std::array<char, 32> result{};
  ISC_STATUS_ARRAY status{};
  isc_database_info(status, &handle_, sizeof(items), items, static_cast<short>(result.size()), result.data());
  check_status(status);
  // The reply is the tag, a two-byte little-endian length, then the value; a reply that does not
  // start with the tag gives 0.
  if (result[0] != isc_info_attachment_id) return 0;
  const auto length = static_cast<short>(isc_vax_integer(result.data() + 1, 2));
  return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(result.data() + 3), length);
}

void Attachment::execute_immediate(Transaction& transaction, std::string_view sql_latin1) {
  RoundTrip trip(this);
  ISC_STATUS_ARRAY status{};
  // The copy into std::string supplies the terminating NUL, which the length argument of 0 tells
  // the call to look for.
  isc_dsql_execute_immediate(status, &handle_, transaction.handle(), static_cast<unsigned short>(0),
                             std::string(sql_latin1).c_str(), kSqlDialect, nullptr);
  check_status(status);
}

}  // namespace vantor::db
