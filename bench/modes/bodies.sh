# Sourced by bench/run.sh after bench/modes/common.sh.
# bench/run.sh bodies: "/price" on one connection beside 8 connections that send list GETs
# with bodies of a megabyte, as forms (whose parameters and keys are read: on a worker, never
# on the loop the lookups share) and as the same bytes of another type; with and without a
# keys file. The median of three runs of each, taken in turns.
bodies_run() {  # bodies_run TYPE [AUTHORIZATION]: "price_p50_ms price_p99_ms price_max_ms bodies_per_s"
  local flood price header=()
  [ -n "${2:-}" ] && header=(-H "Authorization: Bearer $2")
  flood=$(mktemp) price=$(mktemp)
  TYPE=$1 wrk -t1 -c8 -d"${seconds}s" --timeout 60s -s bench/bodies.lua "${header[@]}" \
    "http://127.0.0.1:$port" > "$flood" &
  local flood_pid=$!
  sleep 1
  CODES=$data/codes-10000.txt wrk -t1 -c1 -d"$((seconds - 2))s" --timeout 60s --latency -s bench/price.lua \
    "${header[@]}" "http://127.0.0.1:$port" > "$price"
  wait $flood_pid
  awk "$wrk_ms"'
       FNR == NR && /^Requests\/sec/ { rate = $2 }
       FNR != NR && /^ +50%/ { p50 = ms($2) } FNR != NR && /^ +99%/ { p99 = ms($2) }
       FNR != NR && /^ +Latency +[0-9]/ { max = ms($4) }
       END { printf "%.2f %.2f %.2f %.2f\n", p50, p99, max, rate }' "$flood" "$price"
  rm -f "$flood" "$price"
}

key=bench-device-key-000000000000001
declare -A lines
types=("application/x-www-form-urlencoded" "application/octet-stream")
for turn in 1 2 3; do
  for keys in off on; do
    if [ $keys = on ]; then
      printf 'bench read %s\n' "$(printf %s "$key" | sha256sum | cut -d' ' -f1)" > "$server_dir/keys.txt"
      printf 'keys_file = keys.txt\necho = off\n' > "$server_dir/vantor.conf"
    else
      printf 'echo = off\n' > "$server_dir/vantor.conf"
    fi
    start_server 10000
    for type in "${types[@]}"; do
      lines["$keys $type"]+="$(bodies_run "$type" "$([ $keys = on ] && echo $key)")"$'\n'
    done
  done
done
echo "| keys file | bodies' type | /price p50 ms | /price p99 ms | /price max ms | bodies per second (8 connections) |"
echo "|---|---|---|---|---|---|"
for keys in off on; do
  for type in "${types[@]}"; do
    read -r p50 p99 max rate <<<"$(column_medians "${lines["$keys $type"]}")"
    echo "| $keys | $type | $p50 | $p99 | $max | $rate |"
  done
done
