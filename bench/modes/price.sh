# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh price: only "/price" at 16 and 64 connections, three runs of each taken in
# turns, on both databases (the check that more clients cost no more per request)
echo "| items | /price per second at 16 | server CPU µs per request at 16 | at 64 | CPU at 64 | 64 / 16 |"
echo "|---|---|---|---|---|---|"
for items in 100000 10000; do
  start_server $items
  wrk_price $items 16 >/dev/null  # warm the caches and the attachments
  read -r r16 c16 r64 c64 <<<"$(turns_16_64 $items)"
  echo "| $items | $r16 | $c16 | $r64 | $c64 | $(ratio "$r64" "$r16") |"
done
