// Where the API description reads the columns of a named query's rows from.
#pragma once

#include <functional>
#include <vector>

#include "db/cell.hpp"
#include "db/query_def.hpp"

namespace vantor::http {

// The columns of a named query's rows (see db::answer_columns).
using ColumnsOf = std::function<std::vector<db::ColumnInfo>(db::Query)>;

}  // namespace vantor::http
