// The lists' anchors as resources: "/dictionary/<route>/<64 hex digits>" answers an
// anchor's bytes with "Use-As-Dictionary" (the client keeps them as the dictionary of its
// route's path, whatever the query) and "Cache-Control: max-age=31536000, immutable"
// (nothing else is ever served under that path), coded for the client: dcz too, against an
// older anchor of the same route, so that a client moves to a new anchor for the cost of
// the change. An anchor the server does not hold (dropped, or never made): 404, no body.
#pragma once

#include "http/coding/answer_coding.hpp"
#include "http/front/exchange.hpp"

namespace vantor::http {

void anchor_resource(Exchange& exchange, const CodingPlace& place);

}  // namespace vantor::http
