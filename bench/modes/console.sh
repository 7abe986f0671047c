# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh console: "/price" at 64 connections on 100,000 items without and with 8
# operator console viewers following the live feed (curl), three runs of each taken in
# turns: the median rate and the server's CPU per request over each side's runs
admin=8098
echo "admin = 127.0.0.1:$admin" > "$server_dir/vantor.conf"
start_server 100000
wrk_price 100000 64 >/dev/null  # warm the attachments
declare -A rates cpu requests
for _ in 1 2 3; do
  for viewers in 0 8; do
    followers=()
    for _ in $(seq "$viewers"); do
      curl -s -N -o /dev/null "http://127.0.0.1:$admin/console/events" &
      followers+=($!)
    done
    sleep 0.5
    before=$(cpu_ticks "$server_pid")
    line=$(wrk_price 100000 64)
    cpu[$viewers]=$(( ${cpu[$viewers]:-0} + $(cpu_ticks "$server_pid") - before ))
    requests[$viewers]=$(( ${requests[$viewers]:-0} + $(cut -d' ' -f4 <<<"$line") ))
    rates[$viewers]+="$(cut -d' ' -f1 <<<"$line")"$'\n'
    [ ${#followers[@]} -gt 0 ] && { kill "${followers[@]}" 2>/dev/null; wait "${followers[@]}" 2>/dev/null || true; }
  done
done
echo "| console viewers | /price per second at 64 (median of 3) | server CPU µs per request |"
echo "|---|---|---|"
for viewers in 0 8; do
  echo "| $viewers | $(printf "%s" "${rates[$viewers]}" | sort -n | sed -n 2p) |" \
    "$(per_request_us "${cpu[$viewers]}" "${requests[$viewers]}") |"
done
