// Which version of a list a request asks for, apart from when: the parameters its route
// reads. Requests with the same ones get the same rows, so they may share one build and
// one anchor.
#pragma once

#include <string>

#include "http/message/http_request.hpp"

namespace vantor::http {

class ParamList;
struct Route;

// The request's parameters as its route reads them, each as its length, ":" and its text
// (device keys and rid= taken out): a positional route's values as its endpoint reads
// them ("2:01" for "wh=01" or "xy=01"; a missing one as its default), a named route's
// entries all; empty for a route that reads none, whatever the query holds.
std::string list_key(const HttpRequest& request, const Route& route);
// The same of parameters built already.
std::string list_key(const ParamList& params, const Route& route);

}  // namespace vantor::http
