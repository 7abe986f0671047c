#!/usr/bin/env bash
# bench/dictionaries.sh: catalogue sync on the 100,000-item benchmark database.
#   A client holds the anchor of "/product2"; CHANGED_ITEMS (1000, 1 %) items' quantities
#   change, spread over the list; then:
#   - the bytes of the re-sync as identity, gzip, zstd and dcz, the dcz answer decoded by
#     the zstd tool and compared; the transfer at 20 Mbit/s and the whole re-sync (build,
#     code, transfer) against gzip's;
#   - the server's CPU per whole answer (median of five) of identity, zstd and dcz coded
#     anew (compress_cache = 0), and of a dcz answer found coded before;
#   - 16 scanners re-syncing at once: Firebird's CPU against one build's, with
#     share_builds on and off;
#   - "/price" p50 and p99 (wrk, 16 connections, SECONDS_PER_RUN) while 16 scanners
#     re-sync every 2 s: dcz against plain zstd lists, in turns, three runs each.
#   BENCH_DATABASE (default /tmp/vantor-bench/items-100000.fdb) is made when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PER_RUN:-8}
port=8097
admin=8096
data=/tmp/vantor-bench
build=build/release
database=${BENCH_DATABASE:-$data/items-100000.fdb}
changed=${CHANGED_ITEMS:-1000}
url=http://127.0.0.1:$port

scripts/install_deps.sh >/dev/null
scripts/firebird_up.sh >/dev/null
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DVANTOR_BENCH=ON >/dev/null
cmake --build $build -j"$(nproc)" --target vantor-server >/dev/null
mkdir -p $data && chmod 1777 $data
[ -f "$database" ] || bench/make_bench_database.sh "$database" 100000 $build/vantor-server >/dev/null
work=$(mktemp -d)
chmod 755 "$work"
copy=$data/dictionaries-bench.fdb
cp "$database" $copy && chmod 666 $copy

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
firebird_ticks() { cpu_ticks "$(pgrep -x firebird | head -1)"; }
hz=$(getconf CLK_TCK)
server_pid=""
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; server_pid=""; }
trap 'stop_server; rm -rf "$work"' EXIT
start_server() {  # start_server MORE_SETTINGS
  stop_server
  rm -rf "$work/config" && mkdir -p "$work/config"
  echo "localhost:$copy" > "$work/config/ip.txt"
  echo $port > "$work/config/port.txt"
  printf 'compression = on\ndictionaries = on\ndictionary_dir = %s\nadmin = 127.0.0.1:%s\n%b' \
    "$work/anchors" $admin "$1" > "$work/config/vantor.conf"
  ($build/vantor-server --config-dir "$work/config" </dev/null >"$work/server.log" 2>&1) &
  server_pid=$!
  for _ in $(seq 100); do curl -s -o /dev/null "$url/nothing" && return 0; sleep 0.1; done
  echo "the server did not start" >&2; exit 1
}
sql() { echo "$1; commit;" | isql-fb -q -user SYSDBA -password masterkey "localhost:$copy" >/dev/null; }
change_items() {  # spread over the list: every (100000 / changed)th item
  sql "update stock set qty = qty - 1 where mod(cast(substring(item from 2) as integer), $((100000 / changed))) = 7"
}
available() { echo ":$(sha256sum "$1" | cut -c1-64 | xxd -r -p | base64 -w0):"; }
get() {  # get OUT [CURL ARGS]: the body to OUT; prints the seconds it took
  local out=$1
  shift
  curl -s -o "$out" -w '%{time_total}\n' "$@" "$url/product2"
}
# cpu_per_answer N CURL_ARGS...: the server's CPU milliseconds per answer, median of N
cpu_per_answer() {
  local n=$1
  shift
  for _ in $(seq "$n"); do
    local before
    before=$(cpu_ticks "$server_pid")
    curl -s -o /dev/null "$@" "$url/product2"
    echo $(( $(cpu_ticks "$server_pid") - before ))
  done | sort -n | sed -n "$(( (n + 1) / 2 ))p" | awk -v hz="$hz" '{ printf "%.0f", $1 * 1000 / hz }'
}

echo "== bytes of a re-sync after $changed of 100,000 items changed"
start_server ""
get "$work/first.json" >/dev/null
anchor_path=$(curl -s -D - -o /dev/null "$url/product2" | tr -d '\r' | sed -n 's/^Link: <\([^>]*\)>.*/\1/p')
curl -s --compressed -o "$work/anchor.json" "$url$anchor_path"
change_items
t_identity=$(get "$work/now.json")
t_gzip=$(get "$work/now.gz" -H 'Accept-Encoding: gzip')
get "$work/now.zst" -H 'Accept-Encoding: zstd' >/dev/null
t_dcz=$(get "$work/now.dcz" -H 'Accept-Encoding: gzip, zstd, dcz' -H "Available-Dictionary: $(available "$work/anchor.json")")
zstd -q -d -D "$work/anchor.json" --long=27 "$work/now.dcz" -o "$work/decoded.json"
cmp -s "$work/decoded.json" "$work/now.json" && decoded=equal || decoded=DIFFERENT
size() { stat -c %s "$1"; }
printf '%-10s %12s %12s\n' coding bytes "at 20 Mbit/s"
for f in now.json now.gz now.zst now.dcz; do
  printf '%-10s %12s %10.3f s\n' "${f#now.}" "$(size "$work/$f")" "$(awk -v b="$(size "$work/$f")" 'BEGIN { print b * 8 / 20e6 }')"
done
echo "dcz decoded by the zstd tool: $decoded; dcz is 1/$(( $(size "$work/now.gz") / $(size "$work/now.dcz") )) of gzip"
awk -v g="$t_gzip" -v d="$t_dcz" -v gb="$(size "$work/now.gz")" -v db="$(size "$work/now.dcz")" 'BEGIN {
  gt = g + gb * 8 / 20e6; dt = d + db * 8 / 20e6
  printf "whole re-sync at 20 Mbit/s (build, code, transfer): gzip %.2f s, dcz %.2f s (%.1f x quicker)\n", gt, dt, gt / dt }'

echo "== the server's CPU per whole answer (ms, median of 5)"
start_server "compress_cache = 0\n"
get "$work/x" >/dev/null  # the anchor is kept from the run before; warm the statement
dict=$(available "$work/anchor.json")
identity_ms=$(cpu_per_answer 5)
zstd_ms=$(cpu_per_answer 5 -H 'Accept-Encoding: zstd')
dcz_ms=$(cpu_per_answer 5 -H 'Accept-Encoding: dcz' -H "Available-Dictionary: $dict")
start_server ""
curl -s -o /dev/null -H 'Accept-Encoding: dcz' -H "Available-Dictionary: $dict" "$url/product2"
cached_ms=$(cpu_per_answer 5 -H 'Accept-Encoding: dcz' -H "Available-Dictionary: $dict")
echo "identity $identity_ms, zstd $zstd_ms, dcz $dcz_ms (x$(awk -v a="$dcz_ms" -v b="$zstd_ms" 'BEGIN { printf "%.2f", a / b }') of zstd), dcz coded before $cached_ms (x$(awk -v a="$cached_ms" -v b="$identity_ms" 'BEGIN { printf "%.2f", a / b }') of identity)"

echo "== 16 scanners re-syncing at once: Firebird's CPU"
for share in on off; do
  start_server "share_builds = $share\n"
  get "$work/x" >/dev/null
  before=$(firebird_ticks)
  get "$work/x" >/dev/null
  one=$(( $(firebird_ticks) - before ))
  before=$(firebird_ticks)
  scanners=()
  for _ in $(seq 16); do
    curl -s -o /dev/null -H 'Accept-Encoding: dcz' -H "Available-Dictionary: $dict" "$url/product2" &
    scanners+=($!)
  done
  wait "${scanners[@]}"
  sixteen=$(( $(firebird_ticks) - before ))
  shared=$(curl -s "http://127.0.0.1:$admin/metrics" | awk '/^vantor_builds_shared_total/ { print $2 }')
  echo "share_builds = $share: one build $(( one * 1000 / hz )) ms, 16 at once $(( sixteen * 1000 / hz )) ms" \
       "($(awk -v a="$sixteen" -v b="$one" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') builds' worth), ${shared:-0} answered from a shared build"
done

echo "== \"/price\" beside 16 scanners re-syncing every 2 s (p50 / p99 ms, median of 3)"
seq 1 100000 | awk '{ r = $1 % 3; if (r == 0) printf "I%07d\n", $1; else if (r == 1) printf "20%011d\n", $1;
  else printf "30%011d\n", $1 }' > "$work/codes.txt"
resyncs() {  # resyncs CURL_ARGS...: 16 scanners every 2 s until killed
  while true; do
    for _ in $(seq 16); do curl -s -o /dev/null "$@" "$url/product2" & done
    sleep 2
  done
}
price_run() {  # price_run: "p50 p99" of one wrk run
  CODES="$work/codes.txt" wrk -t2 -c16 -d"${seconds}s" --latency -s bench/price.lua "$url" | awk '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) } END { printf "%.2f %.2f\n", p50, p99 }'
}
start_server ""
for kind in zstd dcz zstd dcz zstd dcz; do
  if [ $kind = dcz ]; then
    (resyncs -H 'Accept-Encoding: zstd, dcz' -H "Available-Dictionary: $dict") &
  else
    (resyncs -H 'Accept-Encoding: zstd') &
  fi
  loop=$!
  echo "$kind $(price_run)" >> "$work/price.txt"
  kill $loop 2>/dev/null; wait $loop 2>/dev/null || true
  sleep 2
done
for kind in zstd dcz; do
  awk -v k=$kind '$1 == k { print $2, $3 }' "$work/price.txt" | sort -n | sed -n 2p |
    awk -v k=$kind '{ printf "%s lists: p50 %s ms, p99 %s ms\n", k, $1, $2 }'
done
