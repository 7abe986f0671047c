// What a route is to the scheduling, and every fact that follows from it, in one place: the
// route table sets a route's class, the session, the front and the worker lanes ask these.
#pragma once

#include <cstddef>

namespace vantor::http {

// A quick read, a big list, a write that can wait on a row lock another transaction
// holds, or a statement the caller sent.
enum class RouteClass { Lookup, BigList, LockWait, CallerStatement };

// Runs on its loop's thread when an attachment is free: only a few rows by key, or a
// small fixed table, so that the loop's other connections do not wait behind it.
constexpr bool runs_inline(RouteClass route_class) { return route_class == RouteClass::Lookup; }

// A lookup with a bigger body goes to a worker: decoding and logging a form of a megabyte
// takes its thread milliseconds, which the loop's other connections would wait.
constexpr std::size_t kInlineBodyBytes = 64 * 1024;
constexpr bool runs_inline(RouteClass route_class, std::size_t body_bytes) {
  return runs_inline(route_class) && body_bytes <= kInlineBodyBytes;
}

// Can wait on a row lock: such requests never take every worker.
constexpr bool may_wait_on_lock(RouteClass route_class) {
  return route_class == RouteClass::LockWait || route_class == RouteClass::CallerStatement;
}

// Can build a large answer: it starts only while the answer budget has room.
constexpr bool builds_large_answer(RouteClass route_class) {
  return route_class == RouteClass::BigList || route_class == RouteClass::CallerStatement;
}

// Runs the caller's own statement: the adhoc setting closes it, makes it read-only or gives
// it a login of its own, and its lane is narrower than the writes'.
constexpr bool runs_caller_statement(RouteClass route_class) { return route_class == RouteClass::CallerStatement; }

}  // namespace vantor::http
