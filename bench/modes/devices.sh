# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# devices_run: "flood_per_s flood_refused price_p50_ms price_p99_ms": one device looping 64
# connections of "/product2" on 100,000 items, another device's one connection looping
# "/price" beside it, each with its own key
devices_run() {
  local flood price
  flood=$(mktemp) price=$(mktemp)
  wrk -t1 -c64 -d"${seconds}s" --timeout 60s -H "Authorization: Bearer $flood_key" \
    "http://127.0.0.1:$port/product2" > "$flood" &
  local flood_pid=$!
  sleep 1
  CODES=$data/codes-100000.txt wrk -t1 -c1 -d"$((seconds - 2))s" --timeout 60s --latency -s bench/price.lua \
    -H "Authorization: Bearer $price_key" "http://127.0.0.1:$port" > "$price"
  wait $flood_pid
  awk "$wrk_ms"'
       FNR == NR && /^Requests\/sec/ { rate = $2 } FNR == NR && /Non-2xx/ { refused = $NF }
       FNR != NR && /^ +50%/ { p50 = ms($2) } FNR != NR && /^ +99%/ { p99 = ms($2) }
       END { printf "%.2f %d %.2f %.2f\n", rate, refused, p50, p99 }' "$flood" "$price"
  rm -f "$flood" "$price"
}

# bench/run.sh devices: the lookups of one device while another floods, without a bound
# and with device_inflight = 1 and 4; the median of three runs of each, taken in turns.
flood_key=flood-device-key-00000000000001 price_key=price-device-key-00000000000002
key_line() { printf '%s read %s\n' "$1" "$(printf %s "$2" | sha256sum | cut -d' ' -f1)"; }
{ key_line flood "$flood_key"; key_line shelf "$price_key"; } > "$server_dir/keys.txt"
declare -A lines
for turn in 1 2 3; do
  for bound in 0 1 4; do
    printf 'keys_file = keys.txt\ndevice_inflight = %s\n' "$bound" > "$server_dir/vantor.conf"
    start_server 100000
    lines[$bound]+="$(devices_run)"$'\n'
  done
done
echo "| device_inflight | flood: /product2 per second (64 connections) | flood: refused (429) | other device: /price p50 ms | /price p99 ms |"
echo "|---|---|---|---|---|"
for bound in 0 1 4; do
  read -r rate refused p50 p99 <<<"$(column_medians "${lines[$bound]}")"
  echo "| $bound | $rate | $refused | $p50 | $p99 |"
done
