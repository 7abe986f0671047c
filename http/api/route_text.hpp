// What the API description and the reference say of a route and of its parameters, in
// words made from the route table's facts.
#pragma once

#include <string>

namespace vantor::http {

struct Route;
struct RouteParam;
// What the document says of a route, and of one of its parameters (its position from 1),
// for the reference written from the same facts.
std::string route_description(const Route& route);
// With compression on: the route's data carries a validator; it may go out coded.
bool validated(const Route& route);
bool coded(const Route& route);
std::string parameter_description(const Route& route, const RouteParam& param, int position);

}  // namespace vantor::http
