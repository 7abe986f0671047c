# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh compare OTHER_PROGRAM: "/price" at 64 connections on 100,000 items with this
# build and another (built with other flags, say), three runs of each taken in turns:
# the median rate, and the CPU per request over each side's runs of the server and of
# Firebird, and the one's share of the other
other=$(realpath "$1")
firebird=$(pgrep -x firebird | head -1)
declare -A rates cpu firebird_cpu requests
for _ in 1 2 3; do
  for program in "$root/$build/vantor-server" "$other"; do
    start_server 100000 "$program"
    wrk_price 100000 64 >/dev/null  # warm the attachments
    before=$(cpu_ticks "$server_pid")
    firebird_before=$(cpu_ticks "$firebird")
    line=$(wrk_price 100000 64)
    cpu[$program]=$(( ${cpu[$program]:-0} + $(cpu_ticks "$server_pid") - before ))
    firebird_cpu[$program]=$(( ${firebird_cpu[$program]:-0} + $(cpu_ticks "$firebird") - firebird_before ))
    requests[$program]=$(( ${requests[$program]:-0} + $(cut -d' ' -f4 <<<"$line") ))
    rates[$program]+="$(cut -d' ' -f1 <<<"$line")"$'\n'
  done
done
echo "| program | /price per second at 64 (median of 3) | server CPU µs per request | Firebird's | server / Firebird |"
echo "|---|---|---|---|---|"
for program in "$root/$build/vantor-server" "$other"; do
  echo "| $program | $(printf "%s" "${rates[$program]}" | sort -n | sed -n 2p) |" \
    "$(per_request_us "${cpu[$program]}" "${requests[$program]}") |" \
    "$(per_request_us "${firebird_cpu[$program]}" "${requests[$program]}") |" \
    "$(ratio "${cpu[$program]}" "${firebird_cpu[$program]}") |"
done
