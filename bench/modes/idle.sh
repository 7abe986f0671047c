# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh idle: the server with its admin listener, no requests, the probe at its 2 s
# interval: how often its threads wake (context switches from /proc/PID/task/*/status
# over 20 s), per second, in all and by thread name
echo "admin = 127.0.0.1:8098" > "$server_dir/vantor.conf"
start_server 10000 "${1:-}"  # bench/run.sh idle OTHER_PROGRAM: another build
sleep 3
switches() {  # "name count" for each thread
  for task in /proc/"$server_pid"/task/*; do
    echo "$(cat "$task/comm") $(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")"
  done
}
before=$(switches)
sleep 20
after=$(switches)
echo "| thread | wakeups per second |"
echo "|---|---|"
paste <(echo "$before") <(echo "$after") | awk '{ by[$1] += $4 - $2; all += $4 - $2 }
  END { for (name in by) printf "| %s | %.1f |\n", name, by[name] / 20; printf "| all | %.1f |\n", all / 20 }' | sort
