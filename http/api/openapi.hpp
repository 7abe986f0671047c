// The API description (OpenAPI 3.1) made from the route table and the catalogue, so that
// it says what the code does: every route, its parameters in their order and how they are
// read, whether it writes, and its answers (the JSON rows with the keys and value forms the
// encoders give the query's columns; the fallback, error and empty answers with their
// exact bytes).
#pragma once

#include <string>

#include "http/api/columns_of.hpp"
#include "http/api/route_text.hpp"

namespace vantor::http {

// The document as indented JSON; version goes into its info.
std::string openapi_document(const ColumnsOf& columns_of, const std::string& version);

}  // namespace vantor::http
