// Base64 in its MIME form, as pictures are sent inside JSON strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantor::encode {

// Standard alphabet with "=" padding; CR LF after every 76 characters of output, also at
// the very end when the input is a multiple of 57 bytes. Empty input gives "".
void append_base64(std::string_view bytes, std::string& out);
std::string StreamToBase64(std::string_view bytes);

// The URL-safe alphabet ("-" and "_" for "+" and "/"), no padding, no line breaks: a
// text that goes into a query or a header as it is (a device key).
std::string url_safe_base64(std::string_view bytes);

// The bytes of a Base64 text in the standard alphabet with its "=" padding and no line
// breaks (as a header's byte sequence is written); nothing when it is anything else.
std::optional<std::string> bytes_of_base64(std::string_view text);

}  // namespace vantor::encode
