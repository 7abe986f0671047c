// The parameter list of a request: the query string (after a form body when the request
// posts a form) cut at every "&", each entry with "+" as blank and percent escapes
// decoded in the request's character set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor::http {

class ParamList {
 public:
  explicit ParamList(std::vector<std::string> entries) : entries_(std::move(entries)) {}

  // The entry at index (from 0) without its first k characters, whatever they are.
  // Empty when the entry has k characters or fewer, and for an index past the end.
  std::string PositionalParam(std::size_t index, std::size_t k) const;
  // The text after "=" of the first entry whose name (the text before its first "=")
  // equals name without regard to case; empty when none does.
  std::string NamedParam(std::string_view name) const;

  std::size_t size() const noexcept { return entries_.size(); }
  const std::vector<std::string>& entries() const noexcept { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// target: the request target as sent; content_type: the Content-Type header value (empty
// when absent); body: the request body (used only for a form post).
std::vector<std::string> build_param_list(std::string_view target, std::string_view content_type,
                                          std::string_view body);

struct HttpRequest;
// The parameter list of a request as the transport hands it over, credentials taken out.
std::vector<std::string> build_param_list(const HttpRequest& request);

// One entry: "+" becomes a blank, "%XX" one byte, "%uXXXX" one UTF-16 code unit; the
// bytes are read in charset. A "%" that starts no escape stays as it is.
std::string decode_entry(std::string_view entry, std::string_view charset);

// The request target up to, not including, the first "?".
std::string_view path_of(std::string_view target);

}  // namespace vantor::http
