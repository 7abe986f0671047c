// What each route answers, as parts of the API description: its data's schema by the
// answer's form, the other answers it may give with their exact bytes, and the statuses of
// a refused request.
#pragma once

#include "http/api/columns_of.hpp"
#include "http/routes/route_table.hpp"
#include "text/json_tree.hpp"

namespace vantor::http {

// The 200 answer's content: the data's media type and schema, and the error answer.
text::JsonNode success_content(const Route& route, const ColumnsOf& columns_of);
// What each kind of answer is, with its exact bytes and when it comes (x-answers).
text::JsonNode answers(const Route& route);
// responses with the statuses of a refused request added: 401, 403, 429, and 409 and
// 422 for a write that runs once by key.
text::JsonNode refusals(const Route& route, text::JsonNode responses);
// GET "/dictionary/{route}/{hash}": the lists' anchors.
text::JsonNode anchor_operation();

}  // namespace vantor::http
