// What kind of answer a request got: the data it asked for, a failure, the empty answer
// (no database) or the fallback.
#pragma once

#include <string_view>

namespace vantor::http {

enum class Outcome { Data, Failure, Empty, Fallback };

// "data", "failure", "empty", "fallback": as the log, the metrics and the access line say it.
constexpr std::string_view outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::Data: return "data";
    case Outcome::Failure: return "failure";
    case Outcome::Empty: return "empty";
    case Outcome::Fallback: return "fallback";
  }
  return "data";
}

}  // namespace vantor::http
