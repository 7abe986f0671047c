# Sourced by bench/run.sh after bench/modes/common.sh; its arguments follow the mode's name.
# bench/run.sh lists [OTHER_PROGRAM]: "/product2" and "/stat" against the raw fetch only,
# medians of five in turns (the big lists' rows of the full table)
start_server 100000 "${1:-}"  # bench/run.sh lists OTHER_PROGRAM: another build
read -r raw_product2 http_product2 <<<"$(big_lists /product2 product2)"
read -r raw_stat http_stat <<<"$(big_lists "/stat?id=4100001" saccount 4100001)"
echo "| list | raw ms | server ms | ratio |"
echo "|---|---|---|---|"
echo "| /product2, 100,000 rows | $raw_product2 | $http_product2 | $(ratio "$http_product2" "$raw_product2") |"
echo "| /stat, 10,000 rows | $raw_stat | $http_stat | $(ratio "$http_stat" "$raw_stat") |"
