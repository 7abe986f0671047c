// Log lines made safe to show.
#include "http/message/request_log.hpp"

#include "db/db_error.hpp"
#include "text/control_escape.hpp"
#include "text/utf8.hpp"

namespace vantor::http {

namespace {

// The bytes of the entries as lines, each with its line end.
std::size_t lines_size(const std::vector<std::string>& entries) {
  std::size_t size = 0;
  // Each entry costs its bytes plus one for the '\n' joined_lines and parameters add: {"a=1",
  // "bb"} gives 4 + 3 = 7.
  for (const auto& entry : entries) size += entry.size() + 1;
  return size;
}

}  // namespace

std::string joined_lines(const std::vector<std::string>& entries) {
  std::string text;
  // The reserve is exact, so the loop below appends without reallocating.
  text.reserve(lines_size(entries));
  for (const auto& entry : entries) {
    text += entry;
    text += '\n';
  }
  return text;
}

void RequestLog::log(std::string line) {
  // Escaped before it is stored, so a line break sent by a client cannot start a line of its own
  // in the block.
  text::escape_controls_in_place(line);
  block_.entries.push_back(std::move(line));
}

void RequestLog::echo(std::string text, std::size_t left_out) {
  // The note follows its own line break, so it shows as a separate line under the cut text.
  if (left_out > 0) text += "\n(" + std::to_string(left_out) + " more bytes of the answer left out)";
  block_.entries.push_back(std::move(text));
}

void RequestLog::parameters(const std::vector<std::string>& entries) {
  std::string text;
  text.reserve(lines_size(entries));  // grows again only for an escape
  for (const auto& entry : entries) {
    text::append_escaped_controls(entry, text);
    text += '\n';
  }
  block_.entries.push_back(std::move(text));
}

void RequestLog::failure(std::string_view message) {
  block_.entries.push_back("Failure: " + text::escape_controls(message));
}

void RequestLog::failure(const std::exception& failure) {
  const std::string_view message = failure.what();
  // "lock conflict:" is 14 characters; the prefix is added only when the message does not already
  // start with it, so it is never doubled.
  if (db::lock_conflict(failure) && message.substr(0, 14) != "lock conflict:") {
    // this-> is needed because the parameter named failure hides the member function of the same
    // name.
    this->failure("lock conflict: " + std::string(message));
  } else {
    this->failure(message);
  }
}

}  // namespace vantor::http
