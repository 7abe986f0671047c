# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# fair_run: "product2_per_s price_p50_ms price_p99_ms" with 16 connections looping
# "/product2" on 100,000 items and one looping "/price" beside them
fair_run() {
  local big price
  big=$(mktemp) price=$(mktemp)
  wrk -t1 -c16 -d"${seconds}s" --timeout 60s ${FAIR_ENCODING:+-H "Accept-Encoding: $FAIR_ENCODING"} \
    "http://127.0.0.1:$port/product2" > "$big" &
  local big_pid=$!
  sleep 1
  CODES=$data/codes-100000.txt wrk -t1 -c1 -d"$((seconds - 2))s" --timeout 60s --latency -s bench/price.lua \
    "http://127.0.0.1:$port" > "$price"
  wait $big_pid
  awk "$wrk_ms"'
       FNR == NR && /^Requests\/sec/ { rate = $2 } FNR != NR && /^ +50%/ { p50 = ms($2) } FNR != NR && /^ +99%/ { p99 = ms($2) }
       END { printf "%.2f %.2f %.2f\n", rate, p50, p99 }' "$big" "$price"
  rm -f "$big" "$price"
}

# bench/run.sh fair [OTHER_PROGRAM]: the lookups beside big lists, three runs; with another
# build of vantor-server (an older one) the two take turns and both are printed. With
# FAIR_ENCODING=gzip the server runs with compression on and the lists are asked coded.
[ -n "${FAIR_ENCODING:-}" ] && printf 'compression = on\n' > "$server_dir/vantor.conf"
programs=("$root/$build/vantor-server")
[ -n "${1:-}" ] && programs+=("$(realpath "$1")")
declare -A lines
for turn in 1 2 3; do
  for program in "${programs[@]}"; do
    start_server 100000 "$program"
    lines[$program]+="$(fair_run)"$'\n'
  done
done
echo "| program | /product2 per second (16 connections) | /price p50 ms | /price p99 ms |"
echo "|---|---|---|---|"
for program in "${programs[@]}"; do
  read -r rate p50 p99 <<<"$(column_medians "${lines[$program]}")"
  echo "| $program | $rate | $p50 | $p99 |"
done
