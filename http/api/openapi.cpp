// The API description.
#include "http/api/openapi.hpp"

#include "encode/finish_response.hpp"
#include "encode/json_encoders.hpp"
#include "http/api/openapi_answers.hpp"
#include "http/connection/server_settings.hpp"
#include "http/routes/request_context.hpp"
#include "http/routes/route_table.hpp"
#include "http/writes/write_key_rules.hpp"
#include "text/json_tree.hpp"

namespace vantor::http {
namespace {

using Node = text::JsonNode;

// The answers' texts and media types are quoted from where they are sent.
std::string overview() {
  // quoted wraps a constant in double quotes, so the overview shows the exact bytes the server
  // sends, taken from the same constants the encoders use.
  const auto quoted = [](std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
  };
  // Content types, error text, fallback answer and key lengths are spliced in from their
  // constants, so the text follows them if they change.
  return "Every route answers GET (and POST with a form body, read as the query string) with status 200; "
         "what the client got is told by the body. JSON answers go out as " +
         quoted(encode::kJsonContentType) +
         " and follow rules of their own: every number with exactly two decimals (12.50), text values with their "
         "double quotes blanked and a blank for an empty one, slashes written as \\\\/, backslashes doubled, "
         "apostrophes blanked; control characters inside strings (the line breaks of a Base64 picture) stay raw "
         "unless the server runs with json_escape_controls = on. Paths are matched without regard to case; a "
         "path without a route gets the fallback answer. Beside its data, a route may answer: the error answer " +
         quoted(encode::kErrorText) + " (" + std::string(encode::kErrorContentType) +
         ") when the request fails (a bad parameter, a statement the database refuses, a row lock held past the "
         "lock timeout); the empty answer (no Content-Type, no body) when the database cannot be reached within "
         "its bounds, or a write's outcome is unknown: ask again and look; the fallback answer " +
         quoted(kFallbackAnswer) + " (" + std::string(encode::kJsonContentType) +
         ") where its route says so. With compression = on (off by default, when every answer keeps its bytes), the "
         "data of a read route (x-validated) carries an ETag and Cache-Control: no-cache; a request whose "
         "If-None-Match holds that tag gets 304 Not Modified with no body while the data is unchanged. Such an "
         "answer of compress_min_bytes or more (x-coded) goes out coded, gzip or zstd, to a client whose "
         "Accept-Encoding takes it (Vary: Accept-Encoding); the decoded bytes are the answer's bytes, and a coded "
         "answer's tag ends in its coding (\"...-gzip\"). With dictionaries = on too (off by default), a list "
         "route (x-anchors) names in Link the anchor a client may fetch from /dictionary/{route}/{hash} and "
         "use as a dictionary: a request that names it in Available-Dictionary, with dcz in Accept-Encoding, "
         "gets the list coded against it (Content-Encoding: dcz), and every answer of the route varies by "
         "Accept-Encoding, Available-Dictionary. With a keys_file (off by default) every request needs "
         "its device's key, sent as Authorization: Bearer KEY or, for a client that can only be given a URL, as a "
         "parameter key=KEY anywhere in the query (taken out before the route reads its parameters, and written "
         "nowhere; two, or one that differs from the header, get 401); a key's "
         "scope is read (read routes), write (writes too) or adhoc (the caller's own statements too), and "
         "x-scope names what each route needs. Without a known key the answer is 401 (WWW-Authenticate: Bearer), "
         "outside its scope 403, and with device_inflight set a device past its requests in flight gets 429 "
         "(Retry-After); none of them runs anything. A write whose x-once-by-key is true runs once per "
         "idempotency key (per device with keys): the Idempotency-Key header (quoted or bare) or a last parameter "
         "rid=, both " +
         std::to_string(kShortestKey) + " to " + std::to_string(kLongestKey) +
         " printable characters with no blank at either end (else 422, nothing run); its "
         "retry with the same parameters gets the first answer, byte for byte, 422 with other parameters, 409 "
         "while the first still runs; keys are kept for idempotency_keep (7 days). Routes that write and cannot "
         "keep a key refuse one in either form with the error answer.";
}

// These scheme names appear twice: in each operation's security list and in
// components.securitySchemes. The two places must use the same names for the references to
// resolve.
constexpr std::string_view kBearer = "deviceKey";
constexpr std::string_view kKeyInQuery = "deviceKeyInQuery";

// Every parameter is typed as a string, and a pattern is added by its format. WholeNumber accepts
// "+12" but not "1.5"; Number accepts ".5" and "12.50" but not "12."; other formats get no
// pattern.
Node parameter_schema(ParamFormat format) {
  Node schema;
  schema.set("type", "string");
  if (format == ParamFormat::WholeNumber) schema.set("pattern", "^[+-]?[0-9]+$");
  if (format == ParamFormat::Number) schema.set("pattern", "^[+-]?[0-9]*\\.?[0-9]+$");
  if (format == ParamFormat::DayMonthYear) schema.set("pattern", "^[0-9]{2}/[0-9]{2}/[0-9]{4}$");
  return schema;
}

// Positions count from 1 in the route's declared order. x-position is written only for positional
// routes, where the order decides how values are read.
Node parameters(const Route& route) {
  Node list = Node::array();
  int position = 0;
  for (const RouteParam& param : route.params) {
    ++position;
    Node entry;
    // Node::literal writes raw JSON, so "required" becomes the boolean false rather than a string;
    // every parameter is optional.
    entry.set("name", param.name).set("in", "query").set("required", Node::literal("false"));
    entry.set("description", parameter_description(route, param, position))
        .set("schema", parameter_schema(param.format));
    if (route.reading == ParamReading::Positional) entry.set("x-position", Node::literal(std::to_string(position)));
    list.add(std::move(entry));
  }
  return list;
}

// What a write that runs once by key takes beyond its own parameters.
void add_idempotency_key(Node& list) {
  // The lambda makes a new schema node for each of the two entries, because each entry takes its
  // own node.
  const auto schema = [] {
    return Node()
        .set("type", "string")
        .set("minLength", Node::literal(std::to_string(kShortestKey)))
        .set("maxLength", Node::literal(std::to_string(kLongestKey)));
  };
  // The header form and the query form of the key share the bounds kShortestKey to kLongestKey.
  list.add(Node()
               .set("name", "Idempotency-Key")
               .set("in", "header")
               .set("required", Node::literal("false"))
               .set("description", "the write runs once per key: a retry gets the first answer")
               .set("schema", schema()));
  list.add(Node()
               .set("name", "rid")
               .set("in", "query")
               .set("required", Node::literal("false"))
               .set("description",
                    "the idempotency key for a client that can only be given a URL; the last "
                    "parameter once key= is taken out, taken off before the route reads its parameters")
               .set("schema", schema()));
}

// The three objects are alternatives. The empty object means no requirement, which covers a server
// without a keys file; otherwise either the bearer header or the query key satisfies the
// operation.
Node security() {
  return Node::array()
      .add(Node())  // no key: a server without a keys file
      .add(Node().set(std::string(kBearer), Node::array()))
      .add(Node().set(std::string(kKeyInQuery), Node::array()));
}

// Each route is described only as GET, although the overview says POST with a form body is read
// the same way.
Node operation(const Route& route, const ColumnsOf& columns_of) {
  Node response;
  response.set("description", "the answer (status 200 whatever happened; the body tells)");
  response.set("content", success_content(route, columns_of));
  Node get;
  get.set("operationId", route.label).set("summary", route.purpose).set("description", route_description(route));
  // The list starts empty for a route without parameters, but the idempotency entries may still
  // fill it. "parameters" is left out only when nothing was added.
  Node list = route.params.empty() ? Node::array() : parameters(route);
  if (route.once_by_key) add_idempotency_key(list);
  if (!list.values.empty()) get.set("parameters", std::move(list));
  // refusals receives the 200 response and returns it together with the refusal statuses that
  // apply to this route.
  get.set("responses", refusals(route, Node().set("200", std::move(response))));
  get.set("security", security());
  get.set("x-scope", scope_name(route.scope()));
  get.set("x-once-by-key", Node::literal(route.once_by_key ? "true" : "false"));
  // Any Writes value other than No is described as writing.
  get.set("x-writes", Node::literal(route.writes == Writes::No ? "false" : "true"));
  get.set("x-validated", Node::literal(validated(route) ? "true" : "false"));
  get.set("x-coded", Node::literal(coded(route) ? "true" : "false"));
  get.set("x-anchors", Node::literal(route.keeps_anchors ? "true" : "false"));
  get.set("x-answers", answers(route));
  return get;
}

}  // namespace

// Paths follow the order of route_table(), and the dictionary path comes after all routes.
std::string openapi_document(const ColumnsOf& columns_of, const std::string& version) {
  Node info;
  info.set("title", "Vantor API Server").set("version", version).set("description", overview());
  Node paths;
  for (const Route& route : route_table()) {
    paths.set(std::string(route.path), Node().set("get", operation(route, columns_of)));
  }
  paths.set("/dictionary/{route}/{hash}", Node().set("get", anchor_operation()));
  Node document;
  document.set("openapi", "3.1.0").set("info", std::move(info));
  // The single server entry names localhost at kDefaultPort, whatever port the running server was
  // given.
  document.set("servers", Node::array().add(Node().set("url", "http://localhost:" + std::to_string(kDefaultPort))));
  document.set("paths", std::move(paths));
  Node schemes;
  schemes.set(std::string(kBearer),
              Node()
                  .set("type", "http")
                  .set("scheme", "bearer")
                  .set("description", "a device key from the keys file (vantor-server --new-key)"));
  schemes.set(std::string(kKeyInQuery),
              Node()
                  .set("type", "apiKey")
                  .set("in", "query")
                  .set("name", "key")
                  .set("description", "the same key as a parameter key=, anywhere in the query"));
  document.set("components", Node().set("securitySchemes", std::move(schemes)));
  std::string out;
  // Printing starts at indent level 0, and a final newline ends the document.
  document.print(out, 0);
  return out + "\n";
}

}  // namespace vantor::http
