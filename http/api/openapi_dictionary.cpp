// The lists' anchors in the API description: the path they are served at, and what a
// list route's answers say of them.
#include "http/api/openapi_answers.hpp"

#include "encode/finish_response.hpp"

namespace vantor::http {

using Node = text::JsonNode;

// in_path builds a required path parameter: a string schema with the given pattern.
Node anchor_operation() {
  const auto in_path = [](std::string_view name, std::string_view description, std::string_view pattern) {
    return Node()
        .set("name", name)
        .set("in", "path")
        .set("required", Node::literal("true"))
        .set("description", description)
        .set("schema", Node().set("type", "string").set("pattern", pattern));
  };
  Node found;
  found.set("description",
            "the anchor's bytes (a version of the list, kept by the client as the dictionary of the route's path: "
            "Use-As-Dictionary: match=\"/product2\"; Cache-Control: max-age=31536000, immutable), coded for the "
            "client: gzip, zstd, or dcz against an older anchor of the same route that it names");
  // The empty schema node places no constraint on the anchor's bytes.
  found.set("content", Node().set(std::string(encode::kJsonContentType), Node().set("schema", Node())));
  Node get;
  // The route pattern admits only the four list routes named in the description. The hash pattern
  // is 64 lower-case hex digits, the length of a SHA-256 written in hex.
  get.set("operationId", "dictionary")
      .set("summary", "an anchor: a version of an item list that clients use as the dictionary of its next")
      .set("description",
           "With compression = on and dictionaries = on, the answers of \"/product2\", \"/producta\", \"/product\" "
           "and \"/pricesgr\" name their list's newest anchor in Link: <path>; rel=\"compression-dictionary\". A "
           "client fetches it once, then sends Available-Dictionary: :<Base64 of its SHA-256>: with dcz in "
           "Accept-Encoding, and gets the list coded by zstd against it (Content-Encoding: dcz: a 40-byte "
           "skippable frame naming the dictionary, then one zstd frame whose window reaches the whole "
           "dictionary). An anchor the server does not hold: 404 with no body.")
      .set("parameters", Node::array()
                             .add(in_path("route", "the list's route", "^(product2|producta|product|pricesgr)$"))
                             .add(in_path("hash", "the SHA-256 of the anchor's bytes", "^[0-9a-f]{64}$")))
      .set("responses", Node()
                            .set("200", std::move(found))
                            .set("404", Node().set("description", "no such anchor is held (dropped, or never made)")))
      .set("security", Node::array()
                           .add(Node())
                           .add(Node().set("deviceKey", Node::array()))
                           .add(Node().set("deviceKeyInQuery", Node::array())))
      .set("x-scope", "read");
  return get;
}

}  // namespace vantor::http
