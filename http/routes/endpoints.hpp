// The endpoints, one function each, grouped by source file: the routes that do more than
// answer a catalogue query's rows (parameters, several statements, writes).
#pragma once

#include "http/routes/request_context.hpp"
#include "http/writes/landing_checks.hpp"

namespace vantor::http::endpoints {

// catalogue_endpoints.cpp
void product_images(RequestContext& ctx);
void product(RequestContext& ctx);
void productdate(RequestContext& ctx);

// price_endpoints.cpp
void price(RequestContext& ctx);
void whqty(RequestContext& ctx);

// account_endpoints.cpp
void stat(RequestContext& ctx);
void itemsdet(RequestContext& ctx);

// report_endpoints.cpp
void sales(RequestContext& ctx);
void invoice(RequestContext& ctx);
void room(RequestContext& ctx);

// adhoc_endpoints.cpp
void myjson(RequestContext& ctx);
void myhtml(RequestContext& ctx);
void producth(RequestContext& ctx);

// entry_endpoints.cpp
void inventory(RequestContext& ctx);
void openyear(RequestContext& ctx);

// invoice_endpoints.cpp
void invoiceinsert(RequestContext& ctx);
void itemsinsert(RequestContext& ctx);
// Where each of them stores its write: the header under "SIWS" and its id, the line
// under 85000000 and its number.
Landing invoice_landing(const ParamList& params, std::string_view client);
Landing item_landing(const ParamList& params, std::string_view client);

// hotel_endpoints.cpp
void reserve(RequestContext& ctx);
void paym(RequestContext& ctx);

}  // namespace vantor::http::endpoints
