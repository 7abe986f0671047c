// Device keys and idempotency keys out of a request.
#include "http/devices/request_credentials.hpp"

#include "http/message/charset.hpp"
#include "http/message/http_request.hpp"
#include "http/message/param_list.hpp"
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

// The value of a "key=" entry, read as the routes read names: on the decoded entry, the
// name before its first "=", in any case.
std::optional<std::string> device_key_in(std::string_view entry, std::string_view charset) {
  const std::string_view sent_name = entry.substr(0, entry.find('='));
  // a name with no escape and no "+" reads as sent: most entries are passed over undecoded
  const bool escaped = sent_name.find_first_of("%+") != std::string_view::npos;
  if (!escaped && !text::iequals(sent_name, "key")) return std::nullopt;
  const std::string decoded = decode_entry(entry, charset);
  const std::size_t equals = decoded.find('=');
  if (text::ascii_lowercase(std::string_view(decoded).substr(0, equals)) != "key") return std::nullopt;
  return equals == std::string::npos ? std::string() : decoded.substr(equals + 1);
}

// Takes every "key=" entry out of params, keeping the others as they were sent.
void take_keys_from(std::string& params, std::string_view charset, std::vector<std::string>& keys) {
  std::vector<std::string_view> kept;
  bool taken = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t amp = params.find('&', start);
    const std::size_t end = amp == std::string::npos ? params.size() : amp;
    const std::string_view entry = std::string_view(params).substr(start, end - start);
    if (auto key = device_key_in(entry, charset)) {
      keys.push_back(std::move(*key));
      taken = true;
    } else {
      kept.push_back(entry);
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  if (!taken) return;
  std::string rest;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) rest += '&';
    rest.append(kept[i]);
  }
  params.swap(rest);
}

// Runs edit on the request's query string (without its "?"), when it has one.
template <typename Edit>
bool edit_query(HttpRequest& request, Edit edit) {
  const std::size_t question = request.target.find('?');
  if (question == std::string::npos || question + 1 == request.target.size()) return false;
  std::string query = request.target.substr(question + 1);
  edit(query);
  request.target.erase(question + (query.empty() ? 0 : 1));
  request.target += query;
  return true;
}

}  // namespace

TakenCredentials take_credentials(HttpRequest& request, bool take_keys, bool take_rid) {
  TakenCredentials taken;
  const std::string charset = charset_of(request.content_type);
  const bool form = media_type_of(request.content_type) == "application/x-www-form-urlencoded";
  if (take_keys) {
    if (form && !request.body.empty()) {
      take_keys_from(request.body, charset, taken.keys);
      request.form_body_taken = request.body.empty();
    }
    edit_query(request, [&](std::string& query) { take_keys_from(query, charset, taken.keys); });
  }
  if (take_rid) {
    const bool in_query =
        edit_query(request, [&](std::string& query) { taken.request_id = take_last(query, "rid", charset); });
    if (!in_query && form) taken.request_id = take_last(request.body, "rid", charset);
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

}  // namespace vantor::http
