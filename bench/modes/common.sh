# What every mode of bench/run.sh uses: the build, the benchmark databases, a server to
# start and stop, and the measurements they share. Sourced, never run.
root=$PWD
seconds=${SECONDS_PER_RUN:-8}
port=8099
data=/tmp/vantor-bench
build=build/release

scripts/install_deps.sh
scripts/firebird_up.sh
cmake -S . -B $build -DCMAKE_BUILD_TYPE=Release -DVANTOR_BENCH=ON >/dev/null
cmake --build $build -j"$(nproc)" --target vantor-server raw_baseline hold_connections encoder_bench count_allocations >/dev/null

mkdir -p $data && chmod 1777 $data
for items in 10000 100000; do
  if [ ! -f $data/items-$items.fdb ]; then
    echo "generating the benchmark database with $items items..." >&2
    bench/make_bench_database.sh $data/items-$items.fdb $items $build/vantor-server
  fi
  [ -f $data/codes-$items.txt ] || seq 1 $items | awk '{ r = $1 % 3;
      if (r == 0) printf "I%07d\n", $1; else if (r == 1) printf "20%011d\n", $1; else printf "30%011d\n", $1 }' \
      > $data/codes-$items.txt
done

server_dir=$(mktemp -d)
server_pid=""
server_env=()  # NAME=VALUE settings for the server's process alone
stop_server() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null; server_pid=""; }
trap 'stop_server; rm -rf "$server_dir"' EXIT
start_server() {  # start_server ITEMS [PROGRAM]
  stop_server
  cp "${2:-$build/vantor-server}" "$server_dir/vantor-server"
  echo "localhost:$data/items-$1.fdb" > "$server_dir/ip.txt"
  echo $port > "$server_dir/port.txt"
  (cd "$server_dir" && exec env "${server_env[@]}" ./vantor-server </dev/null >/dev/null 2>&1) &
  server_pid=$!
  for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/nothing" && return 0; sleep 0.1; done
  echo "the server did not start" >&2; exit 1
}

median_line() {  # the line of median first field among three lines on standard input
  sort -n | sed -n 2p
}

raw_best() {  # raw_best ITEMS: "rate p50 p99" of the best thread count, each the median of 3
  local best="0 0 0"
  for threads in 1 2 4; do
    local line
    line=$(for _ in 1 2 3; do
      $build/bench/raw_baseline price "localhost:$data/items-$1.fdb" $data/codes-$1.txt $threads "$seconds"
    done | median_line)
    [ "${line%% *}" -gt "${best%% *}" ] && best=$line
  done
  echo "$best"
}

wrk_price() {  # wrk_price ITEMS CONNECTIONS: "rate p50_ms p99_ms requests wrk_cpu_seconds"
  local threads=2 out cpu
  [ "$2" -lt 2 ] && threads=1
  out=$(mktemp)
  cpu=$( { TIMEFORMAT="%U %S"; time CODES=$data/codes-$1.txt wrk -t$threads -c"$2" -d"${seconds}s" --latency \
      -s bench/price.lua "http://127.0.0.1:$port" > "$out"; } 2>&1 )
  awk -v cpu="$cpu" "$wrk_ms"'
    /^ +50%/ { p50 = ms($2) } /^ +99%/ { p99 = ms($2) } /^Requests\/sec/ { rate = $2 }
    / requests in / { requests = $1 }
    END { split(cpu, c, " "); printf "%.0f %.2f %.2f %d %.2f\n", rate, p50, p99, requests, c[1] + c[2] }' "$out"
  rm -f "$out"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# column_medians LINES: the median of each column of three lines of figures, on one line
column_medians() {
  local columns
  columns=$(head -1 <<<"$1" | wc -w)
  for column in $(seq "$columns"); do
    printf "%s" "$1" | cut -d' ' -f"$column" | median_line
  done | tr '\n' ' '
}

# per_request_us TICKS REQUESTS: CPU ticks spread over requests, in microseconds
per_request_us() {
  awk -v c="$1" -v n="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.0f", c * 1e6 / hz / n }'
}

# wrk's latencies ("850.00us", "1.20ms", "2.00s") in milliseconds, for awk programs
wrk_ms='function ms(v) { if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0; if (v ~ /s$/) return v * 1000; return v }'

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }  # user + system time of a process

# wrk_price_median ITEMS CONNECTIONS: "rate p50 p99" of the median of three runs, then the
# CPU microseconds per request over all three of the server, of Firebird and of wrk
wrk_price_median() {
  local firebird server_before firebird_before runs requests wrk_cpu
  firebird=$(pgrep -x firebird | head -1)
  server_before=$(cpu_ticks "$server_pid")
  firebird_before=$(cpu_ticks "$firebird")
  runs=$(for _ in 1 2 3; do wrk_price "$1" "$2"; done)
  requests=$(awk '{ n += $4 } END { print n }' <<<"$runs")
  wrk_cpu=$(awk '{ s += $5 } END { print s }' <<<"$runs")
  awk -v s=$(( $(cpu_ticks "$server_pid") - server_before )) -v f=$(( $(cpu_ticks "$firebird") - firebird_before )) \
      -v n="$requests" -v hz="$(getconf CLK_TCK)" -v median="$(median_line <<<"$runs")" -v w="$wrk_cpu" \
      'BEGIN { split(median, m, " "); printf "%s %s %s %.0f %.0f %.0f\n", m[1], m[2], m[3], s * 1e6 / hz / n, f * 1e6 / hz / n, w * 1e6 / n }'
}

# big_lists TARGET RAW_ARGS...: "raw_ms server_ms", each the median of 5 runs taken in
# turns, so that a slower spell of the machine falls on both sides alike
big_lists() {
  local target=$1 raws=() servers=()
  shift
  for _ in 1 2 3 4 5; do
    raws+=("$($build/bench/raw_baseline fetch "localhost:$data/items-100000.fdb" "$@" 1 | cut -d' ' -f1)")
    servers+=("$(curl -s -o /dev/null -w "%{time_total}" "http://127.0.0.1:$port$target" | awk '{ printf "%.1f", $1 * 1000 }')")
  done
  echo "$(printf "%s\n" "${raws[@]}" | sort -n | sed -n 3p) $(printf "%s\n" "${servers[@]}" | sort -n | sed -n 3p)"
}

# turns_16_64 ITEMS: "rate16 cpu16 rate64 cpu64": the median rates of three runs at 16 and
# three at 64 connections, taken in turns, and the server's CPU microseconds per request
# over each side's runs
turns_16_64() {
  local runs16=() runs64=() cpu16=0 cpu64=0 n16=0 n64=0 before line
  for _ in 1 2 3; do
    for c in 16 64; do
      before=$(cpu_ticks "$server_pid")
      line=$(wrk_price "$1" $c)
      local used=$(( $(cpu_ticks "$server_pid") - before )) requests
      requests=$(cut -d' ' -f4 <<<"$line")
      if [ $c -eq 16 ]; then runs16+=("$line"); cpu16=$((cpu16 + used)); n16=$((n16 + requests))
      else runs64+=("$line"); cpu64=$((cpu64 + used)); n64=$((n64 + requests)); fi
    done
  done
  awk -v r16="$(printf "%s\n" "${runs16[@]}" | median_line | cut -d' ' -f1)" \
      -v r64="$(printf "%s\n" "${runs64[@]}" | median_line | cut -d' ' -f1)" \
      -v c16=$cpu16 -v c64=$cpu64 -v n16=$n16 -v n64=$n64 -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%s %.0f %s %.0f\n", r16, c16 * 1e6 / hz / n16, r64, c64 * 1e6 / hz / n64 }'
}

