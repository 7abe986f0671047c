// Settling a commit whose answer was lost with the link, before the client is answered.
#include <atomic>
#include <thread>

#include "db/catalogue.hpp"
#include "db/session.hpp"

namespace vantor::db {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kLookAgain = std::chrono::milliseconds(20);

void pause_until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left > Clock::duration::zero()) std::this_thread::sleep_for(std::min<Clock::duration>(left, kLookAgain));
}

}  // namespace

bool DbSession::any_rows(const QueryDef& def, const Params& params) {
  // the monitoring tables are a snapshot taken once per transaction: a fresh one each time
  Transaction look(slot_.attachment, TransactionKind::ReadOnly);
  bool any = false;
  {
    auto cursor = open(def, params, &look);
    if (cursor->next()) {
      const Cell& count = cursor->cell(0);
      any = !count.null && (count.whole > 0 || count.real > 0);
    }
  }
  look.commit();
  return any;
}

// Asks the server to end the attachment and waits until it has: only then has whatever
// the attachment had not committed been rolled back.
bool DbSession::attachment_gone(std::int64_t id, Clock::time_point deadline) {
  const Params params{{"id", std::to_string(id)}};
  if (!any_rows(query(Query::AttachmentFind), params)) return true;
  {
    Transaction end(slot_.attachment, TransactionKind::ReadWrite, std::chrono::seconds(1));
    run_in(end, query(Query::AttachmentEnd), params);
    end.commit();
  }
  while (any_rows(query(Query::AttachmentFind), params)) {
    if (Clock::now() >= deadline) return false;
    pause_until(deadline);
  }
  return true;
}

std::optional<bool> DbSession::settle_lost_commit(std::int64_t lost_id, const QueryDef& landed, const Params& params,
                                                  Clock::time_point deadline) {
  if (lost_id == 0) return std::nullopt;  // no id to end it by: it may still commit
  bool attach = true;                     // the lost attachment is of no more use
  while (Clock::now() < deadline) {
    try {
      if (attach) slot_.reattach();
      attach = false;
      if (Clock::now() >= deadline) return std::nullopt;  // the attach took the time
      // a round trip of the fresh attachment that outlasts the bound is cut, and the
      // attachment then replaced when it is next borrowed
      std::atomic<bool> cut{false};
      std::optional<bool> stored;
      {
        const auto ticket = slot_.watch->arm(deadline - Clock::now(), [slot = &slot_, &cut] {
          cut = true;
          slot->abort_from_outside();
        });
        if (attachment_gone(lost_id, deadline)) stored = any_rows(landed, params);
      }
      if (cut) slot_.broken = true;
      return stored;
    } catch (const DbError& failure) {
      // only a link that went again, or is still down, is worth another look
      if (!failure.connection_lost() && dynamic_cast<const DatabaseUnreachable*>(&failure) == nullptr) {
        return std::nullopt;
      }
      attach = true;
      pause_until(deadline);
    }
  }
  return std::nullopt;
}

}  // namespace vantor::db
