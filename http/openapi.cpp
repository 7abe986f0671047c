// The API description.
#include "http/openapi.hpp"

#include "encode/finish_response.hpp"
#include "encode/json_encoders.hpp"
#include "http/request_context.hpp"
#include "http/route_table.hpp"
#include "http/server_settings.hpp"
#include "text/json_tree.hpp"

namespace vantor::http {
namespace {

using Node = text::JsonNode;

// The document quotes these constants from the encoders, so the bytes and media types it names are
// the ones sent.
constexpr std::string_view kJson = encode::kJsonContentType;
constexpr std::string_view kPage = encode::kPageContentType;
constexpr std::string_view kError = encode::kErrorContentType;
constexpr std::string_view kErrorText = encode::kErrorText;

// The answers' texts and media types are quoted from where they are sent.
std::string overview() {
  // Only wraps the text in double quotes for the prose; the bytes themselves are inserted as they
  // are.
  const auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
  // This prose names settings (json_escape_controls, compression, compress_min_bytes) and the
  // encoders' number and string rules by hand, so it must change with them.
  return "Every route answers GET (and POST with a form body, read as the query string) with status 200; "
         "what the client got is told by the body. JSON answers go out as " +
         quoted(kJson) +
         " and follow rules of their own: every number with exactly two decimals (12.50), text values with their "
         "double quotes blanked and a blank for an empty one, slashes written as \\\\/, backslashes doubled, "
         "apostrophes blanked; control characters inside strings (the line breaks of a Base64 picture) stay raw "
         "unless the server runs with json_escape_controls = on. Paths are matched without regard to case; a "
         "path without a route gets the fallback answer. Beside its data, a route may answer: the error answer " +
         quoted(kErrorText) + " (" + std::string(kError) +
         ") when the request fails (a bad parameter, a statement the database refuses, a row lock held past the "
         "lock timeout); the empty answer (no Content-Type, no body) when the database cannot be reached within "
         "its bounds, or a write's outcome is unknown: ask again and look; the fallback answer " +
         quoted(kFallbackAnswer) + " (" + std::string(kJson) +
         ") where its route says so. With compression = on (off by default, when every answer keeps its bytes), the "
         "data of a read route (x-validated) carries an ETag and Cache-Control: no-cache; a request whose "
         "If-None-Match holds that tag gets 304 Not Modified with no body while the data is unchanged. Such an "
         "answer of compress_min_bytes or more (x-coded) goes out coded, gzip or zstd, to a client whose "
         "Accept-Encoding takes it (Vary: Accept-Encoding); the decoded bytes are the answer's bytes, and a coded "
         "answer's tag ends in its coding (\"...-gzip\").";
}

Node parameter_schema(ParamFormat format) {
  Node schema;
  schema.set("type", "string");
  // Every parameter is typed as a string and at most one pattern is added. The whole-number
  // pattern takes "+12" and "-3" but not "1.5". The number pattern takes ".5" and "3.25" but not
  // "5.". The date pattern needs two-digit day and month.
  if (format == ParamFormat::WholeNumber) schema.set("pattern", "^[+-]?[0-9]+$");
  if (format == ParamFormat::Number) schema.set("pattern", "^[+-]?[0-9]*\\.?[0-9]+$");
  if (format == ParamFormat::DayMonthYear) schema.set("pattern", "^[0-9]{2}/[0-9]{2}/[0-9]{4}$");
  return schema;
}

Node parameters(const Route& route) {
  Node list = Node::array();
  int position = 0;
  for (const RouteParam& param : route.params) {
    // Incremented before use, so positions count from 1, as parameter_description expects.
    ++position;
    Node entry;
    // Node::literal prints the value unquoted, so "required" is the JSON boolean false rather than
    // the string "false".
    entry.set("name", param.name).set("in", "query").set("required", Node::literal("false"));
    entry.set("description", parameter_description(route, param, position))
        .set("schema", parameter_schema(param.format));
    // Only routes that read by position carry x-position, since for them the order of the entries,
    // not their names, picks the value.
    if (route.reading == ParamReading::Positional) entry.set("x-position", Node::literal(std::to_string(position)));
    list.add(std::move(entry));
  }
  return list;
}

Node value_schema(encode::ValueForm form) {
  Node schema;
  switch (form) {
    // Each case states the type and form the encoders give a value of that form.
    case encode::ValueForm::Text: schema.set("type", "string").set("description", "text; a blank when empty"); break;
    case encode::ValueForm::Number:
      schema.set("type", "number").set("description", "written with exactly two decimals, as 12.50");
      break;
    case encode::ValueForm::Date: schema.set("type", "string").set("description", "a date as yyyy-MM-dd"); break;
    case encode::ValueForm::Picture:
      schema.set("type", "string")
          .set("contentEncoding", "base64")
          .set("contentMediaType", "image/jpeg")
          .set("description",
               "a JPEG picture in Base64's MIME form (lines of 76 characters ending in CR LF, raw inside the "
               "string unless json_escape_controls = on); a blank when the item has none; the pair is left out "
               "when the bytes are no JPEG picture");
      break;
  }
  return schema;
}

Node rows_schema(const Route& route, const ColumnsOf& columns_of) {
  Node item;
  item.set("type", "object");
  // A route with no named query runs the caller's statement, so its columns are unknown. Items are
  // then objects whose values may be strings or numbers under any key.
  if (!route.rows) {  // the caller's own statement: its own columns
    Node values;
    values.set("type", Node::array().add(Node::text("string")).add(Node::text("number")));
    return Node().set("type", "array").set("items", item.set("additionalProperties", std::move(values)));
  }
  const auto columns = columns_of(*route.rows);
  // With LowerKeys, keys come from lower_keys_of; otherwise the stored column names are used.
  const bool lower = route.answer == AnswerForm::LowerKeys;
  const auto keys = lower ? encode::lower_keys_of(columns) : encode::stored_names_of(columns);
  Node properties;
  Node required = Node::array();
  for (const auto& key : keys) {
    properties.set(key.key, value_schema(key.form));
    // a row that fails is left out whole by one encoder, kept in part by the other
    if (lower && key.form != encode::ValueForm::Picture) required.add(Node::text(key.key));
  }
  item.set("properties", std::move(properties));
  // "required" is left out when it would be empty, as for stored-name routes or a row of picture
  // columns only.
  if (!required.values.empty()) item.set("required", std::move(required));
  // With additionalProperties set to false, a row holds no keys other than those listed.
  item.set("additionalProperties", Node::literal("false"));
  return Node().set("type", "array").set("items", std::move(item));
}

// What each kind of answer is, with its exact bytes and when it comes.
Node answers(const Route& route) {
  Node list = Node::array();
  // Each call appends one entry to list. An empty media type prints as JSON null, since the empty
  // answer has no Content-Type.
  const auto answer = [&](std::string_view name, std::string_view bytes, std::string_view media, std::string when) {
    Node entry;
    entry.set("answer", name).set("bytes", bytes);
    entry.set("mediaType", media.empty() ? Node::literal("null") : Node::text(media));
    list.add(std::move(entry.set("when", when)));
  };
  // Only routes that run the caller's statement list the fallback, and its conditions name the
  // adhoc settings.
  if (route.client_statement()) {
    answer("fallback", kFallbackAnswer, kJson,
           "adhoc = off, the statement ran longer than adhoc_timeout, or its answer was bigger than adhoc_max_bytes");
  }
  answer("error", kErrorText, kError,
         "the request failed: a bad parameter, a statement the database refused, a row lock held past "
         "lock_timeout");
  answer("empty", "", "",
         route.writes == Writes::Yes
             ? "the database could not be reached within its bounds, or the write's outcome is unknown: ask again "
               "and look"
             : "the database could not be reached within its bounds");
  return list;
}

Node success_content(const Route& route, const ColumnsOf& columns_of) {
  Node content;
  // Three success forms: a page as plain text, a confirmation line that is not JSON despite its
  // media type, and JSON rows.
  if (route.answer == AnswerForm::Page) {
    content.set(std::string(kPage), Node().set("schema", Node().set("type", "string")));
  } else if (route.answer == AnswerForm::Confirmation) {
    content.set(
        std::string(kJson),
        Node().set("schema",
                   Node().set("type", "string").set("description", "not JSON: a line of text ending in \"Done\"")));
  } else {
    content.set(std::string(kJson), Node().set("schema", rows_schema(route, columns_of)));
  }
  // Every route gets the error media type, with the exact error text as its only value.
  content.set(std::string(kError), Node().set("schema", Node().set("type", "string").set("const", kErrorText)));
  return content;
}

Node operation(const Route& route, const ColumnsOf& columns_of) {
  Node response;
  // A single "200" response, since every outcome is sent with status 200.
  response.set("description", "the answer (status 200 whatever happened; the body tells)");
  response.set("content", success_content(route, columns_of));
  Node get;
  get.set("operationId", route.label).set("summary", route.purpose).set("description", route_description(route));
  // The parameters key is omitted for routes without parameters.
  if (!route.params.empty()) get.set("parameters", parameters(route));
  get.set("responses", Node().set("200", std::move(response)));
  // Any value other than Writes::No counts as writing.
  get.set("x-writes", Node::literal(route.writes == Writes::No ? "false" : "true"));
  get.set("x-validated", Node::literal(validated(route) ? "true" : "false"));
  get.set("x-coded", Node::literal(coded(route) ? "true" : "false"));
  get.set("x-answers", answers(route));
  return get;
}

}  // namespace

std::string openapi_document(const ColumnsOf& columns_of, const std::string& version) {
  Node info;
  info.set("title", "Vantor API Server").set("version", version).set("description", overview());
  Node paths;
  for (const Route& route : route_table()) {
    // Each route is listed under "get" only, although the overview also admits POST with a form
    // body.
    paths.set(std::string(route.path), Node().set("get", operation(route, columns_of)));
  }
  Node document;
  document.set("openapi", "3.1.0").set("info", std::move(info));
  // The server URL uses localhost and kDefaultPort, not a configured port.
  document.set("servers", Node::array().add(Node().set("url", "http://localhost:" + std::to_string(kDefaultPort))));
  document.set("paths", std::move(paths));
  std::string out;
  document.print(out, 0);
  // Printed from indent 0, with a final newline added.
  return out + "\n";
}

}  // namespace vantor::http
