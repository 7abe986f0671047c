// Which version of a list a request asks for, apart from when: the parameters its route
// reads. Requests with the same ones get the same rows, so they may share one build and
// one anchor.
#pragma once

#include <string>

#include "http/http_request.hpp"

namespace vantor::http {

struct Route;

// The request's parameters as its route reads them (a positional route's first ones, as
// many as it reads; a named route's all), each as its length, ":" and its text (device
// keys and rid= taken out): "5:wh=01"; empty for a route that reads none, whatever the
// query holds.
std::string list_key(const HttpRequest& request, const Route& route);

}  // namespace vantor::http
