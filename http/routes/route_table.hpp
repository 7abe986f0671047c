// The route table: every fact of a route in one entry, the facts the server acts on
// (endpoint, class, echo, label) and those a client developer needs (purpose, parameters
// in order, whether it writes, what it answers). Entries name their facts; a fact left out
// has its default below (a plain read of a few rows: a lookup, echoed, its query's rows in
// lower-case keys, no endpoint of its own). Paths are compared for equality with the
// lower-cased request path, in order; the first equal one wins.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "db/query_def.hpp"
#include "http/devices/device_keys.hpp"
#include "http/message/http_request.hpp"
#include "http/routes/request_context.hpp"
#include "http/writes/landing_checks.hpp"

namespace vantor::http {

// How a parameter's text is read.
enum class ParamFormat {
  Text,           // as sent
  WholeNumber,    // digits, optionally signed
  Number,         // a decimal number with "." as separator
  DayMonthYear,   // dd/mm/yyyy
  DayFirstDate,   // dd?mm?yyyy: the 3rd and 6th characters are dropped whatever they are
  YearFirstDate,  // yyyy?mm?dd, more characters ignored (a date-time works)
  Statement,      // an SQL statement; "select " is put before one that does not start
                  // with a letter the route lets through
};

// Positional parameters are read by their place in the query string: the name's length
// and the "=" are dropped, whatever the name says. Named ones are looked up by name
// without regard to case.
enum class ParamReading { None, Positional, Named };

struct RouteParam {
  std::string_view name;  // the name clients send
  ParamFormat format = ParamFormat::Text;
  // What a missing or empty one reads as: a default, "empty", or "an error answer".
  std::string_view when_missing = "empty";
};

enum class Writes { No, Yes, AsTheStatementDoes };

// Where to look whether a write of the route landed, from its parameters; nullptr where
// its tables give no key to look for.
using LandingCheck = Landing (*)(const ParamList& params, std::string_view client);

// What a route answers when it succeeds.
enum class AnswerForm { StoredNames, LowerKeys, Page, Confirmation, Fallback };

struct Route {
  std::string_view path;
  // none: the answer is its query's rows in its answer form, nothing more
  Endpoint endpoint = nullptr;
  RouteClass route_class = RouteClass::Lookup;
  // The answer is echoed into the activity log; the big lists are not, they would flood it.
  bool echoed = true;
  // What the route is counted under.
  std::string_view label;
  std::string_view purpose;
  AnswerForm answer = AnswerForm::LowerKeys;
  // The named query whose rows the answer is made of (its columns are the answer's keys);
  // none for a confirmation, the fallback and the caller's own statement.
  std::optional<db::Query> rows = std::nullopt;
  Writes writes = Writes::No;
  ParamReading reading = ParamReading::None;
  std::vector<RouteParam> params = {};
  LandingCheck landing = nullptr;
  // With compression on, its data answers may be coded when worth it (a read route's
  // answers; not a Base64 picture, which gains little).
  bool may_be_coded = true;
  // A write that runs once per idempotency key: its key, parameters and answer commit with
  // it. Another route that writes refuses a key (its writes cannot commit with one).
  bool once_by_key = false;
  // An item list that clients keep and re-sync: with dictionaries on, its earlier versions
  // are kept as anchors its next answers may be coded against.
  bool keeps_anchors = false;

  // What a device's key must allow for it.
  Scope scope() const {
    if (client_statement()) return Scope::Adhoc;
    return writes == Writes::No ? Scope::Read : Scope::Write;
  }
  // The route writes, or can wait on a row lock that another transaction holds.
  bool may_wait_on_lock() const { return http::may_wait_on_lock(route_class); }
  // The route runs the caller's own statement: the ad-hoc setting closes it, makes it
  // read-only or gives it a login of its own.
  bool client_statement() const { return runs_caller_statement(route_class); }
  // A big list of rows that reads only: identical requests of it may share one build.
  bool shares_builds() const { return route_class == RouteClass::BigList && writes == Writes::No && rows.has_value(); }
};

const std::vector<Route>& route_table();
// The route of a lower-cased path; a path without a route gets the fixed facts of
// no route: no endpoint, its fallback answer echoed, counted under "other".
const Route& find_route(std::string_view lower_path);
// The route of the lists' anchors ("/dictionary/<route>/<hash>"), while the operator keeps
// them: answered from the anchors' folder, without the database.
const Route& anchor_route();

}  // namespace vantor::http
