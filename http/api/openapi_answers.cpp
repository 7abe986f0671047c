// What each route answers, for the API description.
#include "http/api/openapi_answers.hpp"

#include "encode/finish_response.hpp"
#include "encode/json_encoders.hpp"
#include "http/connection/build_share.hpp"
#include "http/routes/request_context.hpp"

namespace vantor::http {
namespace {

using Node = text::JsonNode;

// These aliases of the encoders' constants let every schema below quote the same bytes the server
// sends.
constexpr std::string_view kJson = encode::kJsonContentType;
constexpr std::string_view kPage = encode::kPageContentType;
constexpr std::string_view kError = encode::kErrorContentType;
constexpr std::string_view kErrorText = encode::kErrorText;

// There is one schema for each value form. Only Number is typed as a JSON number; dates and
// pictures are strings with their form described.
Node value_schema(encode::ValueForm form) {
  Node schema;
  switch (form) {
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
  // A client-statement route has no rows query, so its rows are objects with any keys, each value
  // a string or a number.
  if (!route.rows) {  // the caller's own statement: its own columns
    Node values;
    values.set("type", Node::array().add(Node::text("string")).add(Node::text("number")));
    return Node().set("type", "array").set("items", item.set("additionalProperties", std::move(values)));
  }
  // Column keys come from the route's query through columns_of, written as the lower-case keys or
  // the stored names depending on the answer form.
  const auto columns = columns_of(*route.rows);
  const bool lower = route.answer == AnswerForm::LowerKeys;
  const auto keys = lower ? encode::lower_keys_of(columns) : encode::stored_names_of(columns);
  Node properties;
  Node required = Node::array();
  // Only lower-keys answers list required keys, and pictures are left out of that list because a
  // picture's pair can be missing. additionalProperties false forbids keys not listed.
  for (const auto& key : keys) {
    properties.set(key.key, value_schema(key.form));
    // a row that fails is left out whole by one encoder, kept in part by the other
    if (lower && key.form != encode::ValueForm::Picture) required.add(Node::text(key.key));
  }
  item.set("properties", std::move(properties));
  // "required" is left out when nothing was listed, as for stored-name answers.
  if (!required.values.empty()) item.set("required", std::move(required));
  item.set("additionalProperties", Node::literal("false"));
  return Node().set("type", "array").set("items", std::move(item));
}

}  // namespace

// Each entry gives the answer's exact bytes. An empty media type becomes JSON null, because the
// empty answer carries no Content-Type.
Node answers(const Route& route) {
  Node list = Node::array();
  const auto answer = [&](std::string_view name, std::string_view bytes, std::string_view media, std::string when) {
    Node entry;
    entry.set("answer", name).set("bytes", bytes);
    entry.set("mediaType", media.empty() ? Node::literal("null") : Node::text(media));
    list.add(std::move(entry.set("when", when)));
  };
  // The fallback answer is listed only for a route that runs the caller's own statement.
  if (route.client_statement()) {
    answer("fallback", kFallbackAnswer, kJson,
           "adhoc = off, the statement ran longer than adhoc_timeout, or its answer was bigger than adhoc_max_bytes");
  }
  answer("error", kErrorText, kError,
         "the request failed: a bad parameter, a statement the database refused, a row lock held past "
         "lock_timeout");
  // Write routes add the unknown-outcome case to the empty answer's conditions.
  answer("empty", "", "",
         route.writes == Writes::Yes
             ? "the database could not be reached within its bounds, or the write's outcome is unknown: ask again "
               "and look"
             : "the database could not be reached within its bounds");
  return list;
}

// The data is a page string, a confirmation line under the JSON type, or rows. The error answer is
// always added as a second media type under the same 200.
Node success_content(const Route& route, const ColumnsOf& columns_of) {
  Node content;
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
  content.set(std::string(kError), Node().set("schema", Node().set("type", "string").set("const", kErrorText)));
  return content;
}

// 401, 403 and 429 are added to every route, 409 and 422 only to once-by-key writes, and 503 only
// to routes that share builds; each refusal carries the error text as its body schema.
Node refusals(const Route& route, Node responses) {
  const auto refusal = [](std::string_view why) {
    return Node()
        .set("description", why)
        .set("content", Node().set(std::string(kError),
                                   Node().set("schema", Node().set("type", "string").set("const", kErrorText))));
  };
  responses.set("401", refusal("with a keys_file: no known device key (WWW-Authenticate: Bearer realm=\"vantor\")"));
  responses.set("403", refusal("with a keys_file: the key's scope does not allow this route"));
  if (route.once_by_key) {
    responses.set("409", refusal("the first request with this idempotency key has not finished"));
    responses.set("422", refusal("this idempotency key was used with other parameters or another route"));
  }
  responses.set("429", refusal("with device_inflight: the device has that many requests in flight (Retry-After: 1)"));
  if (route.shares_builds()) {
    // The wait is written as the count of BuildShare::kRoomWait followed by " s".
    responses.set("503", refusal("with share_builds: this request shared a build of the list and found no room in "
                                 "the answer budget for its copy within " +
                                 std::to_string(BuildShare::kRoomWait.count()) + " s (Retry-After: 5)"));
  }
  return responses;
}

}  // namespace vantor::http
