// The keys of vantor.conf and the parsers of their values.
#include "shell/core/settings_table.hpp"

#include "shell/core/setting_values.hpp"

namespace vantor::shell {
namespace {

using std::filesystem::path;
using namespace setting_values;

}  // namespace

const std::vector<Setting>& settings_table() {
  static const std::vector<Setting> table = {
      {"lock_timeout", "10", "", "`10`",
       "seconds a write (and a \"/room\" pass) waits for a row lock another transaction holds", nullptr,
       [](auto v, auto&, auto& c) { c.db.lock_timeout = whole_seconds(v); }},
      {"connect_timeout", "10", "", "`10`", "seconds attaching waits for the database host", nullptr,
       [](auto v, auto&, auto& c) { c.db.connect_timeout = whole_seconds(v); }},
      {"probe_interval", "2s", "", "`2s`", "how often the link probe makes its round trip (`s` or `ms`)", nullptr,
       [](auto v, auto&, auto& c) { c.db.probe_interval = duration(v); }},
      {"probe_timeout", "5s", "", "`5s`", "a probe round trip slower than this counts the link as down", nullptr,
       [](auto v, auto&, auto& c) { c.db.probe_timeout = duration(v); }},
      {"idle_check", "5s", "", "`5s`",
       "an attachment idle longer than this makes a round trip (bounded by `probe_timeout`) before it is lent; "
       "one that gets no answer is replaced",
       nullptr, [](auto v, auto&, auto& c) { c.db.idle_check = duration(v); }},
      {"round_trip_silence", "5s", "", "`5s`",
       "a request's round trip outstanding longer than this is looked up in the server's monitoring tables; one "
       "the server is not running is cut and the request gets the empty answer",
       nullptr, [](auto v, auto&, auto& c) { c.db.round_trip_silence = positive_duration(v); }},
      {"adhoc_timeout", "30s", "", "`30s`",
       "a statement of \"/myjson\" or \"/myhtml\" running longer than this is cancelled and gets the fallback "
       "answer",
       [](Reload& r) { r.options.adhoc_timeout = r.fresh.options.adhoc_timeout; },
       [](auto v, auto&, auto& c) { c.options.adhoc_timeout = positive_duration(v); }},
      {"stop_grace", "20s", "", "`20s`", "how long running requests may take to finish at a stop", nullptr,
       [](auto v, auto&, auto& c) { c.http.stop_grace = duration(v); }},
      {"answer_budget", "256M", "", "`256M`",
       "answer bytes held in memory; while they reach it, big lists and caller's statements wait to start (`K`, "
       "`M`, `G`)",
       nullptr, [](auto v, auto&, auto& c) { c.http.answer_budget = positive_size(v); }},
      {"body_budget", "64M", "", "`64M`",
       "request body bytes held in memory; a body that does not fit is not read until there is room (`K`, `M`, "
       "`G`)",
       nullptr, [](auto v, auto&, auto& c) { c.http.body_budget = positive_size(v); }},
      {"queue_bound", "1024", "", "`1024`", "requests waiting for a worker before the server stops reading", nullptr,
       [](auto v, auto&, auto& c) { c.http.queue_bound = positive_size(v); }},
      {"event_loops", "", "CORES", "the number of cores (at most 16)",
       "threads holding the connections; each runs the lock-free reads of its connections itself when an "
       "attachment is free",
       nullptr, [](auto v, auto&, auto& c) { c.http.event_loops = positive_size(v); }},
      {"db_user", "SYSDBA", "", "`SYSDBA`", "the database login", nullptr,
       [](auto v, auto&, auto& c) { c.db.user = std::string(v); }},
      {"password_file", "", "FILE", "(none: `masterkey`)",
       "a file whose first line is the password; a warning at start when others can read it", nullptr,
       [](auto v, auto& folder, auto& c) { c.db.password = password_from(folder / path(v), c); }},
      {"nocheck", "off", "", "`off`",
       "\"No Check Digit\" at start; the console and window toggles change it for their own process only",
       [](Reload& r) { r.options.no_check_digit = r.fresh.options.no_check_digit; },
       [](auto v, auto&, auto& c) { c.options.no_check_digit = on_off(v); }},
      {"admin", "", "[ADDRESS:]PORT", "(off)",
       "`[address:]port` of the admin listener (/live, /ready, /metrics); address `127.0.0.1` when left out", nullptr,
       [](auto v, auto&, auto& c) { c.admin = admin_address(v); }},
      {"admin_allow", "", "NETWORK, ...", "(this machine; and `allow` when `admin` names no loopback address)",
       "`NETWORK, ...` that may reach the admin listener; connections from elsewhere are closed without an "
       "answer",
       [](Reload& r) {
         r.running.admin_allow = r.fresh.admin_allow;
         r.admin_access = true;
       },
       [](auto v, auto&, auto& c) { c.admin_allow = http::NetworkList::parse(v); }},
      {"admin_token_file", "", "FILE", "(none)",
       "a file holding the operator console's token (16 characters or more, e.g. from `openssl rand -hex 32`): "
       "the console's actions need it, and on an admin address that is not a loopback one its page and streams "
       "too (without it the console is off there)",
       nullptr, [](auto v, auto& folder, auto& c) { c.admin_token_file = folder / path(v); }},
      {"access_log", "off", "", "`off`",
       "`on`: one line per request (time to the millisecond, client, method, path, status, route, outcome, answer "
       "bytes, milliseconds) with the activity log; a file name: the lines go to that file, opened anew on "
       "SIGHUP (for log rotation)",
       [](Reload& r) {
         r.options.access_log = r.fresh.options.access_log;
         r.running.access_log_file = r.fresh.access_log_file;  // the console program opens it anew
       },
       [](auto v, auto& folder, auto& c) {
         c.access_log_file.clear();
         if (v == "on" || v == "off") {
           c.options.access_log = on_off(v);
         } else {
           c.options.access_log = true;
           c.access_log_file = folder / std::filesystem::path(v);
         }
       }},
      {"access_log_format", "text", "", "`text`",
       "`json`: each access line a JSON object (`time`, `client`, `method`, `path`, `status`, `route`, `outcome`, "
       "`bytes`, `ms`)",
       [](Reload& r) { r.options.access_json = r.fresh.options.access_json; },
       [](auto v, auto&, auto& c) {
         if (v != "text" && v != "json")
           throw std::invalid_argument("'" + std::string(v) + "' is neither text nor json");
         c.options.access_json = v == "json";
       }},
      {"echo", "on", "", "`on`", "`off`: answers are left out of the activity log",
       [](Reload& r) { r.options.echo = r.fresh.options.echo; },
       [](auto v, auto&, auto& c) { c.options.echo = on_off(v); }},
      {"json_escape_controls", "off", "", "`off`",
       "`on`: control characters inside the strings of JSON answers (the line breaks of a Base64 picture, a "
       "tab in a name) are written as `\\r`, `\\n`, `\\t` or `\\u00XX`, so every JSON answer is RFC 8259 JSON that "
       "`JSON.parse` and `json.loads` read; `off` keeps the bytes existing clients have always had",
       [](Reload& r) { r.options.json_escape_controls = r.fresh.options.json_escape_controls; },
       [](auto v, auto&, auto& c) { c.options.json_escape_controls = on_off(v); }},
      {"adhoc", "on", "", "`on`",
       "\"/myjson\" and \"/myhtml\": `on` runs any statement and commits it; `read` runs plain selects only, "
       "never committed; `off` gives the fallback answer without touching the database (see Access)",
       [](Reload& r) { r.options.adhoc = r.fresh.options.adhoc; },
       [](auto v, auto&, auto& c) { c.options.adhoc = adhoc_mode(v); }},
      {"adhoc_max_bytes", "0", "", "`0` (no cap)",
       "a bigger \"/myjson\" or \"/myhtml\" answer gives the fallback answer (`K`, `M`, `G`)",
       [](Reload& r) { r.options.adhoc_max_bytes = r.fresh.options.adhoc_max_bytes; },
       [](auto v, auto&, auto& c) { c.options.adhoc_max_bytes = size(v); }},
      {"adhoc_user", "", "NAME", "(none: `db_user`)", "a login of its own for \"/myjson\" and \"/myhtml\"", nullptr,
       [](auto v, auto&, auto& c) { c.adhoc_login.user = std::string(v); }},
      {"adhoc_password_file", "", "FILE", "(none: `masterkey`)", "its password, as `password_file`", nullptr,
       [](auto v, auto& folder, auto& c) { c.adhoc_login.password = password_from(folder / path(v), c); }},
      {"compression", "off", "", "`off`",
       "`on`: big answers of read routes and the admin listener's pages go out coded (`gzip`, `zstd`) to clients "
       "whose `Accept-Encoding` takes it, and a read route's data carries an `ETag` (`If-None-Match` gives 304); "
       "`off` keeps every answer's bytes as they have always been",
       [](Reload& r) { r.options.compression = r.fresh.options.compression; },
       [](auto v, auto&, auto& c) { c.options.compression = on_off(v); }},
      {"compress_min_bytes", "1400", "", "`1400`",
       "answers smaller than this go out as they are: about one packet, below which coding saves no round trip "
       "(`K`, `M`, `G`)",
       [](Reload& r) { r.options.compress_min_bytes = r.fresh.options.compress_min_bytes; },
       [](auto v, auto&, auto& c) { c.options.compress_min_bytes = size(v); }},
      {"compress_cache", "64M", "", "`64M`",
       "coded bytes of recent answers kept, so that an unchanged list is not coded again (`K`, `M`, `G`; `0`: "
       "none kept); apart from `answer_budget`",
       nullptr, [](auto v, auto&, auto& c) { c.compress_cache = size(v); }},
      {"dictionaries", "off", "", "`off`",
       "`on` (with `compression`): the item lists (\"/product2\", \"/producta\", \"/product\", \"/pricesgr\") "
       "keep anchors, earlier versions that clients fetch once and hold as dictionaries, and a client that "
       "names one gets the list coded against it (`dcz`): a re-sync costs about the bytes that changed",
       nullptr, [](auto v, auto&, auto& c) { c.options.dictionaries = on_off(v); }},
      {"dictionary_min_bytes", "256K", "", "`256K`", "a list answer smaller than this makes no anchor (`K`, `M`, `G`)",
       [](Reload& r) { r.options.dictionary_min_bytes = r.fresh.options.dictionary_min_bytes; },
       [](auto v, auto&, auto& c) { c.options.dictionary_min_bytes = size(v); }},
      {"dictionary_dir", "dictionaries", "", "`dictionaries` (in the config folder)",
       "the folder of the anchors, kept across restarts (the package sets `/var/cache/vantor/dictionaries`)", nullptr,
       [](auto v, auto& folder, auto& c) { c.dictionary_dir = folder / path(v); }},
      {"dictionary_store_bytes", "512M", "", "`512M`",
       "the anchors' bytes on disk, at most: the oldest go first, each list keeps its 4 newest (`K`, `M`, `G`)",
       nullptr, [](auto v, auto&, auto& c) { c.dictionary_store_bytes = positive_size(v); }},
      {"share_builds", "on", "", "`on`",
       "identical requests of a big read list that arrive while it is being built wait for its next build and "
       "share it (the answers' bytes do not change); `off`: each builds its own",
       [](Reload& r) { r.options.share_builds = r.fresh.options.share_builds; },
       [](auto v, auto&, auto& c) { c.options.share_builds = on_off(v); }},
      {"keys_file", "", "FILE", "(none: no device keys)",
       "one line per device, `NAME SCOPE SHA256` (made by `--new-key`): then every request needs a known key "
       "(`Authorization: Bearer KEY`, or a parameter `key=KEY`) whose scope (`read`, `write`, `adhoc`) "
       "allows its route, else 401 or 403; a reload reads the file anew",
       [](Reload& r) {
         r.running.keys_file = r.fresh.keys_file;
         r.running.options.device_keys = r.fresh.options.device_keys;  // what the next reload compares
         r.options.device_keys = r.fresh.options.device_keys;
       },
       [](auto v, auto& folder, auto& c) {
         c.options.device_keys = v.empty() ? nullptr : device_keys_from(folder / path(v), c);
       },
       // its lines count as its value, so that a revoked key goes at the next reload
       [](const ServerConfig& c) {
         return c.options.device_keys ? c.options.device_keys->fingerprint() : std::string();
       }},
      {"device_inflight", "0", "", "`0` (no bound)",
       "requests one device (its key, or its client address without keys) may have in flight, from dispatch "
       "to the answer's last byte; more get 429 with `Retry-After`",
       [](Reload& r) { r.options.device_inflight = r.fresh.options.device_inflight; },
       [](auto v, auto&, auto& c) { c.options.device_inflight = whole(v); }},
      {"idempotency_keep", "7d", "", "`7d`",
       "how long a write's `Idempotency-Key` (or `rid=`) is kept, so that its retry gets the first answer "
       "(`d` days, `h` hours); older keys are purged in batches",
       [](Reload& r) { r.options.idempotency_keep = r.fresh.options.idempotency_keep; },
       [](auto v, auto&, auto& c) { c.options.idempotency_keep = keep_time(v); }},
      {"allow", "", "NETWORK, ...", "(everyone)",
       "`NETWORK, ...` (`192.168.1.0/24`, `fd00::/8`, a bare address for one host): connections from elsewhere "
       "are closed without an answer",
       [](Reload& r) {
         r.running.http.allow = r.fresh.http.allow;
         r.access_lists = true;
       },
       [](auto v, auto&, auto& c) { c.http.allow = http::NetworkList::parse(v); }},
      {"trusted_proxy", "", "ADDRESS, ...", "(none)",
       "`ADDRESS, ...` of reverse proxies whose `X-Forwarded-For` names the client",
       [](Reload& r) {
         r.running.http.trusted_proxies = r.fresh.http.trusted_proxies;
         r.access_lists = true;
       },
       [](auto v, auto&, auto& c) { c.http.trusted_proxies = http::NetworkList::parse(v); }},
  };
  return table;
}

const Setting* find_setting(std::string_view key) {
  for (const Setting& setting : settings_table()) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

}  // namespace vantor::shell
