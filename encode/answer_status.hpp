// The statuses an answer may carry, each with its reason phrase, in one table. A status is
// made only from a literal the table holds: one it does not know fails to compile, so
// whoever adds a status adds its line here, and no answer goes out under a wrong one.
#pragma once

#include <compare>
#include <cstddef>
#include <string_view>

namespace vantor::encode {

struct StatusLine {
  int code;
  std::string_view reason;
};

inline constexpr StatusLine kStatusLines[] = {
    {200, "OK"},
    {202, "Accepted"},
    {304, "Not Modified"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {409, "Conflict"},
    {412, "Precondition Failed"},
    {422, "Unprocessable Content"},
    {429, "Too Many Requests"},
    {503, "Service Unavailable"},
};

class AnswerStatus {
 public:
  // Implicit, so that a literal reads as a status: 404, not AnswerStatus(404).
  consteval AnswerStatus(int code) : index_(index_of(code)) {}  // NOLINT(google-explicit-constructor)

  constexpr int code() const { return kStatusLines[index_].code; }
  constexpr std::string_view reason() const { return kStatusLines[index_].reason; }

  friend constexpr bool operator==(AnswerStatus a, AnswerStatus b) { return a.index_ == b.index_; }
  friend constexpr bool operator==(AnswerStatus a, int code) { return a.code() == code; }
  friend constexpr auto operator<=>(AnswerStatus a, int code) { return a.code() <=> code; }

 private:
  static consteval std::size_t index_of(int code) {
    for (std::size_t i = 0; i < std::size(kStatusLines); ++i) {
      if (kStatusLines[i].code == code) return i;
    }
    throw "a status the table of status lines does not hold";  // not a constant: fails to compile
  }

  std::size_t index_;
};

}  // namespace vantor::encode
