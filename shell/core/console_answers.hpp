// The operator console on the admin listener:
//   GET  /                 the page (its script and style at /console.js, /console.css)
//   GET  /console/state    the server's state, the routes' figures and the chart, as JSON
//   GET  /console/events   the live feed, as Server-Sent Events
//   GET  /console/picture  the last picture an answer carried, as Base64
//   POST /console/update   runs the schema upgrade (its lines come in the feed)
//   POST /console/nocheck  "on" or "off": "No Check Digit"
// Who may watch and act: see console_access.hpp.
#pragma once

#include <optional>

#include "http/message/http_request.hpp"
#include "shell/core/admin_services.hpp"
#include "shell/core/console_access.hpp"

namespace vantor::shell {

// Who may have an answer: everyone the listener lets in (the page and its assets), a
// viewer with the token where one is needed (state, feed, picture), an operator who POSTs
// with the token (actions). Applies only where the console is served at all.
enum class ConsoleGate { Page, Watch, Act };

// The answer that refuses the request at gate; nothing when it may go on.
std::optional<http::HttpAnswer> console_refusal(const http::HttpRequest& request, const ConsoleAccess& access,
                                                ConsoleGate gate);

http::HttpAnswer console_page(const http::HttpRequest& request);
http::HttpAnswer console_script(const http::HttpRequest& request);
http::HttpAnswer console_style(const http::HttpRequest& request);
// The server's figures and the console's own.
http::HttpAnswer console_state(const http::HttpRequest& request, AdminServices& services);
http::HttpAnswer console_events(const http::HttpRequest& request, ConsoleServices& console);
http::HttpAnswer console_picture(const http::HttpRequest& request, ConsoleServices& console);
http::HttpAnswer console_nocheck(const http::HttpRequest& request, ConsoleServices& console);
http::HttpAnswer console_update(const http::HttpRequest& request, ConsoleServices& console);
http::HttpAnswer console_not_found(const http::HttpRequest& request);

// The page's assets, built into the program.
extern const char* const kConsoleHtml;
extern const char* const kConsoleScript;
extern const char* const kConsoleStyle;

}  // namespace vantor::shell
