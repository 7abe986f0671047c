#!/usr/bin/env bash
# The map check's own test: in a copy, plants a mutex with a common name in a file the page
# does not name it in, a thread started by the helper and one started without it, a
# mutex the page names that the code no longer has, a file over 10 KB and a function of
# seven parameters (beside a call of seven arguments, which passes); expects the check to name each one,
# and to pass on the copy without them.
set -euo pipefail
cd "$(dirname "$0")/.."
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r text db encode schema http shell scripts docs "$copy/"

if ! "$copy/scripts/check_map.sh" "$copy" >/dev/null; then
  echo "the check fails on the tree as it is" >&2
  exit 1
fi

printf 'struct Planted {\n  mutable std::mutex mutex_;\n};\n' >"$copy/http/planted_mutex.hpp"
printf 'void f() {\n  static std::mutex once;\n  auto t = db::start_thread("planted", [] {});\n  std::thread raw([] {});\n}\n' \
  >"$copy/db/planted_threads.cpp"
printf 'std::string seven(const Thing& a, int b, int c,\n    int d, int e, int f, int g);\nint six() { return call(1, 2, 3, 4, 5, 6, 7); }\n' \
  >"$copy/http/planted_seven.hpp"
printf 'struct P {\n  P(int a, int b, int c, int d, int e, int f, std::map<int, std::vector<int>>& g);\n};\n' \
  >"$copy/http/planted_constructor.hpp"
head -c 12000 /dev/zero | tr '\0' '/' >"$copy/text/planted_big.cpp"
sed -i 's/^| `db\/rooms.cpp: RoomTurn::mutex_` |/| `db\/rooms.cpp: RoomTurn::mutex_` | x |\n| `db\/gone.hpp: Gone::mutex_` |/' \
  "$copy/docs/architecture.md"
output=$("$copy/scripts/check_map.sh" "$copy" 2>&1) && {
  echo "the check passed with planted disagreements" >&2
  exit 1
}
expected=(
  "a mutex the page does not name: http/planted_mutex.hpp: mutex_"
  "a mutex the page does not name: db/planted_threads.cpp: once"
  'a thread the page does not name: db/planted_threads.cpp: "planted"'
  "db/planted_threads.cpp:4: a thread not started by start_thread"
  "a mutex the page names and the code does not have: db/gone.hpp: mutex_"
  "a file over 10 KB that the page names as no table: text/planted_big.cpp"
  "http/planted_seven.hpp:1: seven takes 7 parameters (at most 6)"
  "http/planted_constructor.hpp:2: P takes 7 parameters (at most 6)"
)
missed=0
for line in "${expected[@]}"; do
  if ! grep -qF "$line" <<<"$output"; then
    echo "missed: $line" >&2
    missed=$((missed + 1))
  fi
done
if grep -q "call takes" <<<"$output"; then  # a call's arguments are no parameters
  echo "a call was taken for a function: $(grep "call takes" <<<"$output")" >&2
  missed=$((missed + 1))
fi
[ "$missed" -eq 0 ] || exit 1
echo "map check: all ${#expected[@]} planted disagreements caught"
