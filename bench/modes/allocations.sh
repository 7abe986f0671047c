# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh allocations [OTHER_PROGRAM]: the heap allocations of one "/price" on 10,000
# items, with bench's counting allocator preloaded into the server: the count taken
# before and after a run at 1 and at 64 connections, divided by the requests answered;
# beside them what the idle server allocates in as long (its probe, its timers), which
# also falls in the runs' counts
count_file=$server_dir/allocations
allocations_now() {  # the server's allocations so far (the counter writes them every 10 ms)
  sleep 0.05
  cat "$count_file"
}
server_env=(LD_PRELOAD="$root/$build/bench/libcount_allocations.so" COUNT_ALLOCATIONS_FILE="$count_file")
start_server 10000 "${1:-}"
server_env=()
sleep 0.05
# a program the counter cannot be preloaded into (linked statically, sanitized) writes no count
[ -s "$count_file" ] || { echo "the allocation counter is not in the server" >&2; exit 1; }
wrk_price 10000 16 >/dev/null  # the attachments opened, the statements prepared
echo "| load | requests | allocations | per request |"
echo "|---|---|---|---|"
before=$(allocations_now)
sleep "$seconds"
echo "| idle, ${seconds} s | 0 | $(($(allocations_now) - before)) | |"
for connections in 1 64; do
  before=$(allocations_now)
  requests=$(wrk_price 10000 $connections | cut -d' ' -f4)
  made=$(($(allocations_now) - before))
  echo "| /price at $connections | $requests | $made | $(ratio "$made" "$requests") |"
done
