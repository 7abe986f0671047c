#!/usr/bin/env bash
# bench/writes.sh: what a write costs, against another build of the server, in turns.
#   bench/writes.sh cost BEFORE_PROGRAM: "/inventory" without a key at 16 connections for
#     SECONDS_PER_RUN (8) seconds, this build and BEFORE_PROGRAM taken in turns, three runs
#     each: writes a second, p50 and p99, and the CPU of the server and of Firebird per
#     write (medians)
#   bench/writes.sh flap [BEFORE_PROGRAM]: writes without a key for FLAP_SECONDS (120)
#     while a relay cuts the server's link to the database every FLAP_CUT_MS (140): what
#     each client was answered against what the database holds (bench/flap_writes)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${SECONDS_PER_RUN:-8}
port=8098
data=/tmp/vantor-bench
build=build/release
after=$PWD/$build/vantor-server

scripts/install_deps.sh >/dev/null
scripts/firebird_up.sh >/dev/null
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DVANTOR_BENCH=ON >/dev/null
cmake --build $build -j"$(nproc)" --target vantor-server flap_writes >/dev/null
mkdir -p $data && chmod 1777 $data
fresh_database() {  # fresh_database NAME: a copy of a small benchmark database
  [ -f $data/writes.fdb ] || bench/make_bench_database.sh $data/writes.fdb 1000 "$after" >/dev/null
  cp $data/writes.fdb "$data/$1.fdb"
  chmod 666 "$data/$1.fdb"
}
firebird_ticks() { ps -C firebird -o cputimes= | awk '{ s += $1 } END { print s * 100 }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # user + system time of a process

server_dir=$(mktemp -d)
server_pid=""
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; server_pid=""; }
trap 'stop_server; rm -rf "$server_dir"' EXIT
start_server() {  # start_server PROGRAM DATABASE
  stop_server
  echo "localhost:$2" > "$server_dir/ip.txt"
  echo $port > "$server_dir/port.txt"
  ("$1" --config-dir "$server_dir" </dev/null >/dev/null 2>&1) &
  server_pid=$!
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/nothing" && return 0; sleep 0.1; done
  echo "the server did not start" >&2
  exit 1
}

# one run: "writes_per_s p50_ms p99_ms server_us firebird_us"
write_run() {  # write_run PROGRAM
  fresh_database run
  start_server "$1" $data/run.fdb
  local out server_before firebird_before
  out=$(mktemp)
  server_before=$(cpu_ticks "$server_pid")
  firebird_before=$(firebird_ticks)
  wrk -t2 -c16 -d"${seconds}s" --latency \
    "http://127.0.0.1:$port/inventory?deviceid=W1&barcode=6221000&qty=1&note=bench" > "$out"
  local server_ticks=$(($(cpu_ticks "$server_pid") - server_before))
  local firebird_ticks=$(($(firebird_ticks) - firebird_before))
  stop_server
  awk -v s="$server_ticks" -v f="$firebird_ticks" '
    function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) } / requests in / { n = $1 } /^Requests\/sec/ { rate = $2 }
    END { printf "%.0f %.2f %.2f %.0f %.0f\n", rate, p50, p99, s * 10000 / n, f * 10000 / n }' "$out"
  rm -f "$out"
}

median_of() {  # median_of FIELD < lines
  sort -n -k"$1" | sed -n 2p | awk -v f="$1" '{ print $f }'
}

case "${1:-}" in
  cost)
    before=${2:?"bench/writes.sh cost BEFORE_PROGRAM"}
    : > /tmp/vantor-writes-before
    : > /tmp/vantor-writes-after
    for _ in 1 2 3; do
      write_run "$before" >> /tmp/vantor-writes-before
      write_run "$after" >> /tmp/vantor-writes-after
    done
    echo "| build | writes/s | p50 ms | p99 ms | server CPU µs/write | Firebird CPU µs/write |"
    echo "|---|---|---|---|---|---|"
    for side in before after; do
      file=/tmp/vantor-writes-$side
      echo "| $side | $(median_of 1 < $file) | $(median_of 2 < $file) | $(median_of 3 < $file) |" \
        "$(median_of 4 < $file) | $(median_of 5 < $file) |"
    done
    ;;
  flap)
    for program in ${2:+"$2"} "$after"; do
      fresh_database flap
      echo "$program"
      $build/bench/flap_writes "$program" $data/flap.fdb "${FLAP_SECONDS:-120}" "${FLAP_CUT_MS:-140}" 4 || true
    done
    ;;
  *)
    echo "usage: bench/writes.sh cost BEFORE_PROGRAM | flap [BEFORE_PROGRAM]" >&2
    exit 2
    ;;
esac
