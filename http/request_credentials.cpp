// Device keys and idempotency keys out of a request.
#include "http/request_credentials.hpp"

#include "http/charset.hpp"
#include "http/http_request.hpp"
#include "http/param_list.hpp"
#include "text/ascii.hpp"

namespace vantor::http {
namespace {

// Takes the last entry of params when it is name=...: its decoded value.
std::optional<std::string> take_last(std::string& params, std::string_view name, std::string_view charset) {
  const std::size_t amp = params.rfind('&');
  const std::size_t start = amp == std::string::npos ? 0 : amp + 1;
  const std::string_view last = std::string_view(params).substr(start);
  if (last.size() < name.size() + 1 || last.substr(0, name.size()) != name || last[name.size()] != '=') {
    return std::nullopt;
  }
  const std::string entry = decode_entry(last, charset);
  params.erase(amp == std::string::npos ? 0 : amp);
  return entry.substr(entry.find('=') + 1);
}

void take_from(std::string& params, bool take_key, bool take_rid, std::string_view charset,
               TrailingCredentials& taken) {
  for (int round = 0; round < 2; ++round) {
    if (take_key && !taken.key) {
      if ((taken.key = take_last(params, "key", charset))) continue;
    }
    if (take_rid && !taken.request_id) {
      if ((taken.request_id = take_last(params, "rid", charset))) continue;
    }
    break;
  }
}

}  // namespace

TrailingCredentials take_trailing_credentials(HttpRequest& request, bool take_key, bool take_rid) {
  TrailingCredentials taken;
  if (!take_key && !take_rid) return taken;
  const std::string charset = charset_of(request.content_type);
  const std::size_t question = request.target.find('?');
  if (question != std::string::npos && question + 1 < request.target.size()) {
    std::string query = request.target.substr(question + 1);
    take_from(query, take_key, take_rid, charset, taken);
    request.target.erase(question + (query.empty() ? 0 : 1));
    request.target += query;
  } else if (media_type_of(request.content_type) == "application/x-www-form-urlencoded") {
    take_from(request.body, take_key, take_rid, charset, taken);
  }
  return taken;
}

std::string bearer_token(std::string_view authorization) {
  authorization = text::trim_header_blanks(authorization);
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() <= kScheme.size()) return {};
  if (text::ascii_lowercase(authorization.substr(0, kScheme.size())) != kScheme) return {};
  return std::string(text::trim_header_blanks(authorization.substr(kScheme.size())));
}

std::string idempotency_key_of(std::string_view header) {
  header = text::trim_header_blanks(header);
  if (header.size() >= 2 && header.front() == '"' && header.back() == '"') {
    header = header.substr(1, header.size() - 2);
  }
  return std::string(header);
}

}  // namespace vantor::http
