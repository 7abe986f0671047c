# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh: the whole table: the raw statements, then the same work through the server.
echo "measuring the raw statements (100,000 items)..." >&2
read -r raw_rate raw_p50 raw_p99 <<<"$(raw_best 100000)"

echo "measuring the server (100,000 items)..." >&2
start_server 100000
read -r c1_rate c1_p50 c1_p99 _ <<<"$(wrk_price 100000 1)"
read -r c16_rate c16_p50 c16_p99 _ <<<"$(wrk_price 100000 16)"
read -r c64_rate c64_p50 c64_p99 c64_server_us c64_firebird_us c64_wrk_us <<<"$(wrk_price_median 100000 64)"
read -r raw_product2 http_product2 <<<"$(big_lists /product2 product2)"
read -r raw_stat http_stat <<<"$(big_lists "/stat?id=4100001" saccount 4100001)"

# the server holds at most 10,000 connections: the idle ones and wrk's 64 make 10,000
echo "measuring 9,936 idle connections beside the price run at 64 connections..." >&2
start_server 100000
idle_out=$(mktemp)
$build/bench/hold_connections $port 9936 $((seconds * 3)) > "$idle_out" &
holder=$!
for _ in $(seq 600); do [ -s "$idle_out" ] && break; sleep 0.1; done
held=$(cat "$idle_out")
read -r idle_rate _ idle_p99 _ <<<"$(wrk_price 100000 64)"
rss_kb=$(awk '/VmRSS/ { print $2 }' /proc/$server_pid/status)
wait $holder || true
rm -f "$idle_out"

echo "measuring the small database (10,000 items)..." >&2
read -r small_raw _ _ <<<"$(raw_best 10000)"
start_server 10000
read -r small_rate _ _ small_server_us small_firebird_us small_wrk_us <<<"$(wrk_price_median 10000 64)"
stop_server

encoders=$($build/bench/encoder_bench 2>/dev/null |
  awk '/items_per_second/ { for (i = 1; i <= NF; ++i) if ($i ~ /^items_per_second=/) { split($i, v, "="); sub(/\/s$/, "", v[2]); printf "%s %s rows/s; ", $1, v[2] } }')

cat <<TABLE

| measurement | raw statements | through vantor-server | ratio | target |
|---|---|---|---|---|
| /price per second, best of 1/2/4 attachments vs 64 connections (medians of 3) | $raw_rate | $c64_rate | $(ratio "$c64_rate" "$raw_rate") | >= 0.88 |
| /price at 64 connections: CPU per request, server / Firebird / wrk, microseconds | | $c64_server_us / $c64_firebird_us / $c64_wrk_us | | server <= 90 |
| /price at 64 connections: p50 / p99 ms | | $c64_p50 / $c64_p99 | $(ratio "$c64_p99" "$c64_p50") | p99 <= 3 x p50 |
| /price at 1 connection: per second, p50 / p99 ms | $raw_p50 / $raw_p99 (best run) | $c1_rate, $c1_p50 / $c1_p99 | | |
| /price at 16 connections: per second, p50 / p99 ms | | $c16_rate, $c16_p50 / $c16_p99 | | |
| /product2, 100,000 rows, median of 5 (in turns), ms | $raw_product2 | $http_product2 | $(ratio "$http_product2" "$raw_product2") | <= 1.15 |
| /stat, 10,000 rows, median of 5 (in turns), ms | $raw_stat | $http_stat | $(ratio "$http_stat" "$raw_stat") | <= 1.15 |
| /price per second with $held idle keep-alive connections open | | $idle_rate (p99 $idle_p99 ms) | | |
| server resident memory with those connections, MB | | $((rss_kb / 1024)) | | < 64 |
| /price per second, 10,000 items (medians of 3) | $small_raw | $small_rate | $(ratio "$small_rate" "$small_raw") | >= 0.88 |
| /price at 64 connections, 10,000 items: CPU per request, server / Firebird / wrk, microseconds | | $small_server_us / $small_firebird_us / $small_wrk_us | | server <= 90 |

Encoders on 100,000 in-memory rows of 16 columns: $encoders
Machine: $(nproc) cores shared by Firebird, wrk and the server; $(date -u +%Y-%m-%d).
TABLE
