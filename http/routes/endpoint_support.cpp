// Opening a query and encoding it into the answer.
#include "http/routes/endpoint_support.hpp"

#include "encode/html_page.hpp"
#include "encode/json_encoders.hpp"
#include "http/routes/route_table.hpp"

#include <stdexcept>

namespace vantor::http {

void answer_lower_keys(RequestContext& ctx, db::Query query, const db::Params& params) {
  // The cursor lives until the end of the function, so the encoder reads every row before it
  // closes.
  auto cursor = ctx.db.open(db::query(query), params);
  ctx.answer_text = encode::MYJASONalls(*cursor, ctx.log);
}

void answer_stored_names(RequestContext& ctx, db::Query query, const db::Params& params) {
  auto cursor = ctx.db.open(db::query(query), params);
  ctx.answer_text = encode::MYJASONall(*cursor, ctx.log);
}

void answer_page(RequestContext& ctx, db::Query query, const db::Params& params) {
  auto cursor = ctx.db.open(db::query(query), params);
  ctx.answer_text = encode::HTMLall(*cursor);
  ctx.answer_kind = encode::AnswerKind::Html;
}

// Expects route.rows to be set; the value is dereferenced without a check.
void answer_route_rows(RequestContext& ctx, const Route& route) {
  switch (route.answer) {
    case AnswerForm::LowerKeys: return answer_lower_keys(ctx, *route.rows);
    case AnswerForm::StoredNames: return answer_stored_names(ctx, *route.rows);
    case AnswerForm::Page: return answer_page(ctx, *route.rows);
    // Confirmation and Fallback have no rows to encode, so they fall through to the logic_error.
    case AnswerForm::Confirmation:
    case AnswerForm::Fallback: break;
  }
  throw std::logic_error("the route " + std::string(route.path) + " has rows but no answer form for them");
}

// Only an empty text takes the fallback: "" with "00" gives "00", while " " is kept as it is.
std::string or_default(std::string text, std::string_view fallback) {
  return text.empty() ? std::string(fallback) : text;
}

}  // namespace vantor::http
