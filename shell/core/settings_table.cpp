// The keys of vantor.conf and the parsers of their values.
#include "shell/core/settings_table.hpp"

#include "shell/core/setting_values.hpp"

namespace vantor::shell {
namespace {

using std::filesystem::path;
using namespace setting_values;

}  // namespace

// The table is a function-local static. It is built once, on the first call, by the language's
// rules for static locals, and then returned by reference, so the pointers find_setting hands out
// and the string_views inside stay valid for the whole run. Its order matters: apply_defaults,
// apply_environment and settings_help all walk it from top to bottom, so --help lists the keys in
// this order and environment variables are applied in it.
const std::vector<Setting>& settings_table() {
  // Each entry uses designated initializers, which must follow the declaration order of Setting's
  // fields: reload, then apply, then also_compared. The lambdas capture nothing, so even with auto
  // parameters they convert to Setting's function pointers, each parameter type taken from the
  // pointer's type. Each apply writes only its own fields of the config, so applying the same key
  // again replaces the earlier value. Entries with a placeholder have no default_value and stay as
  // ServerConfig builds them until a value is given.
  static const std::vector<Setting> table = {
      {.key = "lock_timeout",
       .default_value = "10",
       .default_text = "`10`",
       .help = "seconds a write (and a \"/room\" pass) waits for a row lock another transaction holds",
       .apply = [](auto v, auto&, auto& c) { c.db.lock_timeout = whole_seconds(v); }},
      {.key = "connect_timeout",
       .default_value = "10",
       .default_text = "`10`",
       .help = "seconds attaching waits for the database host",
       .apply = [](auto v, auto&, auto& c) { c.db.connect_timeout = whole_seconds(v); }},
      {.key = "probe_interval",
       .default_value = "2s",
       .default_text = "`2s`",
       .help = "how often the link probe makes its round trip (`s` or `ms`)",
       .apply = [](auto v, auto&, auto& c) { c.db.probe_interval = duration(v); }},
      {.key = "probe_timeout",
       .default_value = "5s",
       .default_text = "`5s`",
       .help = "a probe round trip slower than this counts the link as down",
       .apply = [](auto v, auto&, auto& c) { c.db.probe_timeout = duration(v); }},
      {.key = "idle_check",
       .default_value = "5s",
       .default_text = "`5s`",
       .help = "an attachment idle longer than this makes a round trip (bounded by `probe_timeout`) before it is lent; "
               "one that gets no answer is replaced",
       .apply = [](auto v, auto&, auto& c) { c.db.idle_check = duration(v); }},
      {.key = "round_trip_silence",
       .default_value = "5s",
       .default_text = "`5s`",
       .help =
           "a request's round trip outstanding longer than this is looked up in the server's monitoring tables; one "
           "the server is not running is cut and the request gets the empty answer",
       .apply = [](auto v, auto&, auto& c) { c.db.round_trip_silence = positive_duration(v); }},
      {.key = "adhoc_timeout",
       .default_value = "30s",
       .default_text = "`30s`",
       .help = "a statement of \"/myjson\" or \"/myhtml\" running longer than this is cancelled and gets the fallback "
               "answer",
       .reload = [](Reload& r) { r.options.adhoc_timeout = r.fresh.options.adhoc_timeout; },
       .apply = [](auto v, auto&, auto& c) { c.options.adhoc_timeout = positive_duration(v); }},
      {.key = "stop_grace",
       .default_value = "20s",
       .default_text = "`20s`",
       .help = "how long running requests may take to finish at a stop",
       .apply = [](auto v, auto&, auto& c) { c.http.stop_grace = duration(v); }},
      {.key = "answer_budget",
       .default_value = "256M",
       .default_text = "`256M`",
       .help =
           "answer bytes held in memory; while they reach it, big lists and caller's statements wait to start (`K`, "
           "`M`, `G`)",
       .apply = [](auto v, auto&, auto& c) { c.http.answer_budget = positive_size(v); }},
      {.key = "body_budget",
       .default_value = "64M",
       .default_text = "`64M`",
       .help = "request body bytes held in memory; a body that does not fit is not read until there is room (`K`, `M`, "
               "`G`)",
       .apply = [](auto v, auto&, auto& c) { c.http.body_budget = positive_size(v); }},
      {.key = "queue_bound",
       .default_value = "1024",
       .default_text = "`1024`",
       .help = "requests waiting for a worker before the server stops reading",
       .apply = [](auto v, auto&, auto& c) { c.http.queue_bound = positive_size(v); }},
      {.key = "event_loops",
       .placeholder = "CORES",
       .default_text = "the number of cores (at most 16)",
       .help = "threads holding the connections; each runs the lock-free reads of its connections itself when an "
               "attachment is free",
       .apply = [](auto v, auto&, auto& c) { c.http.event_loops = positive_size(v); }},
      {.key = "db_user",
       .default_value = "SYSDBA",
       .default_text = "`SYSDBA`",
       .help = "the database login",
       .apply = [](auto v, auto&, auto& c) { c.db.user = std::string(v); }},
      {.key = "password_file",
       .placeholder = "FILE",
       .default_text = "(none: `masterkey`)",
       .help = "a file whose first line is the password; a warning at start when others can read it",
       .apply = [](auto v, auto& folder, auto& c) { c.db.password = password_from(folder / path(v), c); }},
      {.key = "nocheck",
       .default_value = "off",
       .default_text = "`off`",
       .help = "\"No Check Digit\" at start; the console and window toggles change it for their own process only",
       .reload = [](Reload& r) { r.options.no_check_digit = r.fresh.options.no_check_digit; },
       .apply = [](auto v, auto&, auto& c) { c.options.no_check_digit = on_off(v); }},
      {.key = "admin",
       .placeholder = "[ADDRESS:]PORT",
       .default_text = "(off)",
       .help = "`[address:]port` of the admin listener (/live, /ready, /metrics); address `127.0.0.1` when left out",
       .apply = [](auto v, auto&, auto& c) { c.admin = admin_address(v); }},
      {.key = "admin_allow",
       .placeholder = "NETWORK, ...",
       .default_text = "(this machine; and `allow` when `admin` names no loopback address)",
       .help = "`NETWORK, ...` that may reach the admin listener; connections from elsewhere are closed without an "
               "answer",
       .reload =
           [](Reload& r) {
             // The new list goes into running at once. The flag tells the caller that the admin
             // listener takes a new list, which the options snapshot does not carry.
             r.running.admin_allow = r.fresh.admin_allow;
             // This flag is separate from access_lists, so a change to admin_allow alone leaves
             // the clients' port lists as they are.
             r.admin_access = true;
           },
       .apply = [](auto v, auto&, auto& c) { c.admin_allow = http::NetworkList::parse(v); }},
      {.key = "admin_token_file",
       .placeholder = "FILE",
       .default_text = "(none)",
       .help = "a file holding the operator console's token (16 characters or more, e.g. from `openssl rand -hex 32`): "
               "the console's actions need it, and on an admin address that is not a loopback one its page and streams "
               "too (without it the console is off there)",
       .apply = [](auto v, auto& folder, auto& c) { c.admin_token_file = folder / path(v); }},
      {.key = "access_log",
       .default_value = "off",
       .default_text = "`off`",
       .help =
           "`on`: one line per request (time to the millisecond, client, method, path, status, route, outcome, answer "
           "bytes, milliseconds) with the activity log; a file name: the lines go to that file, opened anew on "
           "SIGHUP (for log rotation)",
       .reload =
           [](Reload& r) {
             // The on/off switch travels in the next options snapshot and the file name in
             // running, so a reload that moves logging to another file changes both together.
             r.options.access_log = r.fresh.options.access_log;
             r.running.access_log_file = r.fresh.access_log_file;  // the console program opens it anew
           },
       .apply =
           [](auto v, auto& folder, auto& c) {
             // The file name is cleared on every apply, since one config is applied more than once
             // (defaults first, then later values). A later "on" or "off" must not keep a file
             // named by an earlier value.
             c.access_log_file.clear();
             // Only the exact words on and off are switches. Any other text, such as
             // "logs/access.log", turns logging on and writes to folder / "logs/access.log". An
             // absolute path replaces folder under std::filesystem's operator/.
             if (v == "on" || v == "off") {
               c.options.access_log = on_off(v);
             } else {
               c.options.access_log = true;
               c.access_log_file = folder / std::filesystem::path(v);
             }
           }},
      {.key = "access_log_format",
       .default_value = "text",
       .default_text = "`text`",
       .help =
           "`json`: each access line a JSON object (`time`, `client`, `method`, `path`, `status`, `route`, `outcome`, "
           "`bytes`, `ms`)",
       .reload = [](Reload& r) { r.options.access_json = r.fresh.options.access_json; },
       .apply =
           [](auto v, auto&, auto& c) {
             // The test is exact and case-sensitive, so "JSON" or "Text" is refused.
             if (v != "text" && v != "json")
               throw std::invalid_argument("'" + std::string(v) + "' is neither text nor json");
             c.options.access_json = v == "json";
           }},
      {.key = "echo",
       .default_value = "on",
       .default_text = "`on`",
       .help = "`off`: answers are left out of the activity log",
       .reload = [](Reload& r) { r.options.echo = r.fresh.options.echo; },
       .apply = [](auto v, auto&, auto& c) { c.options.echo = on_off(v); }},
      {.key = "json_escape_controls",
       .default_value = "off",
       .default_text = "`off`",
       .help =
           "`on`: control characters inside the strings of JSON answers (the line breaks of a Base64 picture, a "
           "tab in a name) are written as `\\r`, `\\n`, `\\t` or `\\u00XX`, so every JSON answer is RFC 8259 JSON that "
           "`JSON.parse` and `json.loads` read; `off` keeps the bytes existing clients have always had",
       .reload = [](Reload& r) { r.options.json_escape_controls = r.fresh.options.json_escape_controls; },
       .apply = [](auto v, auto&, auto& c) { c.options.json_escape_controls = on_off(v); }},
      {.key = "adhoc",
       .default_value = "on",
       .default_text = "`on`",
       .help = "\"/myjson\" and \"/myhtml\": `on` runs any statement and commits it; `read` runs plain selects only, "
               "never committed; `off` gives the fallback answer without touching the database (see Access)",
       .reload = [](Reload& r) { r.options.adhoc = r.fresh.options.adhoc; },
       .apply = [](auto v, auto&, auto& c) { c.options.adhoc = adhoc_mode(v); }},
      {.key = "adhoc_max_bytes",
       .default_value = "0",
       .default_text = "`0` (no cap)",
       .help = "a bigger \"/myjson\" or \"/myhtml\" answer gives the fallback answer (`K`, `M`, `G`)",
       .reload = [](Reload& r) { r.options.adhoc_max_bytes = r.fresh.options.adhoc_max_bytes; },
       .apply = [](auto v, auto&, auto& c) { c.options.adhoc_max_bytes = size(v); }},
      {.key = "adhoc_user",
       .placeholder = "NAME",
       .default_text = "(none: `db_user`)",
       .help = "a login of its own for \"/myjson\" and \"/myhtml\"",
       .apply = [](auto v, auto&, auto& c) { c.adhoc_login.user = std::string(v); }},
      {.key = "adhoc_password_file",
       .placeholder = "FILE",
       .default_text = "(none: `masterkey`)",
       .help = "its password, as `password_file`",
       .apply = [](auto v, auto& folder, auto& c) { c.adhoc_login.password = password_from(folder / path(v), c); }},
      {.key = "compression",
       .default_value = "off",
       .default_text = "`off`",
       .help =
           "`on`: big answers of read routes and the admin listener's pages go out coded (`gzip`, `zstd`) to clients "
           "whose `Accept-Encoding` takes it, and a read route's data carries an `ETag` (`If-None-Match` gives 304); "
           "`off` keeps every answer's bytes as they have always been",
       .reload = [](Reload& r) { r.options.compression = r.fresh.options.compression; },
       .apply = [](auto v, auto&, auto& c) { c.options.compression = on_off(v); }},
      {.key = "compress_min_bytes",
       .default_value = "1400",
       .default_text = "`1400`",
       .help = "answers smaller than this go out as they are: about one packet, below which coding saves no round trip "
               "(`K`, `M`, `G`)",
       .reload = [](Reload& r) { r.options.compress_min_bytes = r.fresh.options.compress_min_bytes; },
       .apply = [](auto v, auto&, auto& c) { c.options.compress_min_bytes = size(v); }},
      {.key = "compress_cache",
       .default_value = "64M",
       .default_text = "`64M`",
       .help = "coded bytes of recent answers kept, so that an unchanged list is not coded again (`K`, `M`, `G`; `0`: "
               "none kept); apart from `answer_budget`",
       .apply = [](auto v, auto&, auto& c) { c.compress_cache = size(v); }},
      {.key = "dictionaries",
       .default_value = "off",
       .default_text = "`off`",
       .help = "`on` (with `compression`): the item lists (\"/product2\", \"/producta\", \"/product\", \"/pricesgr\") "
               "keep anchors, earlier versions that clients fetch once and hold as dictionaries, and a client that "
               "names one gets the list coded against it (`dcz`): a re-sync costs about the bytes that changed",
       .apply = [](auto v, auto&, auto& c) { c.options.dictionaries = on_off(v); }},
      {.key = "dictionary_min_bytes",
       .default_value = "256K",
       .default_text = "`256K`",
       .help = "a list answer smaller than this makes no anchor (`K`, `M`, `G`)",
       .reload = [](Reload& r) { r.options.dictionary_min_bytes = r.fresh.options.dictionary_min_bytes; },
       .apply = [](auto v, auto&, auto& c) { c.options.dictionary_min_bytes = size(v); }},
      {.key = "dictionary_dir",
       .default_value = "dictionaries",
       .default_text = "`dictionaries` (in the config folder)",
       .help = "the folder of the anchors, kept across restarts (the package sets `/var/cache/vantor/dictionaries`)",
       .apply = [](auto v, auto& folder, auto& c) { c.dictionary_dir = folder / path(v); }},
      {.key = "dictionary_store_bytes",
       .default_value = "512M",
       .default_text = "`512M`",
       .help = "the anchors' bytes on disk, at most: the oldest go first, each list keeps its 4 newest (`K`, `M`, `G`)",
       .apply = [](auto v, auto&, auto& c) { c.dictionary_store_bytes = positive_size(v); }},
      {.key = "share_builds",
       .default_value = "on",
       .default_text = "`on`",
       .help = "identical requests of a big read list that arrive while it is being built wait for its next build and "
               "share it (the answers' bytes do not change); `off`: each builds its own",
       .reload = [](Reload& r) { r.options.share_builds = r.fresh.options.share_builds; },
       .apply = [](auto v, auto&, auto& c) { c.options.share_builds = on_off(v); }},
      {.key = "keys_file",
       .placeholder = "FILE",
       .default_text = "(none: no device keys)",
       .help = "one line per device, `NAME SCOPE SHA256` (made by `--new-key`): then every request needs a known key "
               "(`Authorization: Bearer KEY`, or a parameter `key=KEY`) whose scope (`read`, `write`, `adhoc`) "
               "allows its route, else 401 or 403; a reload reads the file anew",
       .reload =
           [](Reload& r) {
             // Three copies are made: running.keys_file for the path, running.options.device_keys
             // so that the next reload's comparison starts from these keys, and the snapshot so
             // that requests use them. An empty value in the file gives nullptr through apply, so
             // a reload can also turn keys off.
             r.running.keys_file = r.fresh.keys_file;
             r.running.options.device_keys = r.fresh.options.device_keys;  // what the next reload compares
             r.options.device_keys = r.fresh.options.device_keys;
           },
       .apply = [](auto v, auto& folder,
                   auto& c) { c.options.device_keys = v.empty() ? nullptr : device_keys_from(folder / path(v), c); },
       // its lines count as its value, so that a revoked key goes at the next reload
       .also_compared =
           [](const ServerConfig& c) {
             // With keys, the value compared beside the key's text is DeviceKeys' fingerprint.
             // With none it is the empty string, the same for every config without keys, so going
             // from no keys to no keys counts as unchanged.
             return c.options.device_keys ? c.options.device_keys->fingerprint() : std::string();
           }},
      {.key = "device_inflight",
       .default_value = "0",
       .default_text = "`0` (no bound)",
       .help = "requests one device (its key, or its client address without keys) may have in flight, from dispatch "
               "to the answer's last byte; more get 429 with `Retry-After`",
       .reload = [](Reload& r) { r.options.device_inflight = r.fresh.options.device_inflight; },
       .apply = [](auto v, auto&, auto& c) { c.options.device_inflight = whole(v); }},
      {.key = "idempotency_keep",
       .default_value = "7d",
       .default_text = "`7d`",
       .help = "how long a write's `Idempotency-Key` (or `rid=`) is kept, so that its retry gets the first answer "
               "(`d` days, `h` hours); older keys are purged in batches",
       .reload = [](Reload& r) { r.options.idempotency_keep = r.fresh.options.idempotency_keep; },
       .apply = [](auto v, auto&, auto& c) { c.options.idempotency_keep = keep_time(v); }},
      {.key = "allow",
       .placeholder = "NETWORK, ...",
       .default_text = "(everyone)",
       .help = "`NETWORK, ...` (`192.168.1.0/24`, `fd00::/8`, a bare address for one host): connections from elsewhere "
               "are closed without an answer",
       .reload =
           [](Reload& r) {
             // Either list's change sets access_lists. This flag is what tells the caller that the
             // clients' port takes new lists, which live in running.http rather than in the
             // options snapshot.
             r.running.http.allow = r.fresh.http.allow;
             r.access_lists = true;
           },
       .apply = [](auto v, auto&, auto& c) { c.http.allow = http::NetworkList::parse(v); }},
      {.key = "trusted_proxy",
       .placeholder = "ADDRESS, ...",
       .default_text = "(none)",
       .help = "`ADDRESS, ...` of reverse proxies whose `X-Forwarded-For` names the client",
       .reload =
           [](Reload& r) {
             // Same handling as allow: the list goes into running.http and the shared flag is
             // raised, so a change to either key alone still triggers the access_lists step.
             r.running.http.trusted_proxies = r.fresh.http.trusted_proxies;
             r.access_lists = true;
           },
       .apply = [](auto v, auto&, auto& c) { c.http.trusted_proxies = http::NetworkList::parse(v); }},
  };
  // The parsers are chosen per key. Keys whose 0 means no cap or none kept (adhoc_max_bytes,
  // compress_cache, device_inflight) use size or whole. Budgets and bounds use positive_size and
  // refuse 0. Probe timings use duration, which takes 0, while round_trip_silence and
  // adhoc_timeout use positive_duration, which refuses it.
  return table;
}

// The search is linear and matches the key exactly and case-sensitively, so "Lock_Timeout" is an
// unknown key and gives nullptr.
const Setting* find_setting(std::string_view key) {
  for (const Setting& setting : settings_table()) {
    // The pointer returned points into the static table, so a caller may keep it for the rest of
    // the run.
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

}  // namespace vantor::shell
