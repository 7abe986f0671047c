#!/usr/bin/env bash
# The layer check's own test: in a copy of the layers, plants each form of a wrong-way
# include that a simpler check would miss, an upper layer's namespace and an upward link,
# and expects the check to name every one, and to pass on the copy without them.
set -euo pipefail
cd "$(dirname "$0")/.."
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r text db encode schema http shell scripts CMakeLists.txt "$copy/"

if ! "$copy/scripts/check_layers.sh" "$copy" >/dev/null; then
  echo "the check fails on the tree as it is" >&2
  exit 1
fi

planted=(
  'db/planted_relative.cpp:#include "../http/routes/route_table.hpp"'
  'db/planted_angled.cpp:#include <http/routes/route_table.hpp>'
  'db/planted_spaced.cpp:# include "http/routes/route_table.hpp"'
  'db/planted_indented.cpp:    #include "http/routes/route_table.hpp"'
  'db/planted_header.h:#include "http/routes/route_table.hpp"'
  'db/planted_inline.ipp:#include "../shell/core/application.hpp"'
  'text/planted_below.hpp:#include "db/cell.hpp"'
  'encode/planted_side.hpp:#include "schema/upgrade.hpp"'
  'http/planted_tab.hpp:#	include	"shell/core/version.hpp"'
  'http/message/planted_up.hpp:#include "http/front/exchange.hpp"'
  'http/coding/planted_beside.hpp:#include "http/record/metrics.hpp"'
  'http/connection/planted_relative.cpp:#include "../routes/route_table.hpp"'
  'db/planted_namespace.hpp:namespace vantor::http {}'
  'encode/planted_nested.hpp:namespace vantor::schema::forms {}'
)
for entry in "${planted[@]}"; do
  printf '%s\n' "${entry#*:}" >"$copy/${entry%%:*}"
done
mkdir -p "$copy/http/unranked"
printf 'target_link_libraries(vantor_db PUBLIC vantor_http)\n' >>"$copy/CMakeLists.txt"
link_line=$(wc -l <"$copy/CMakeLists.txt")
output=$("$copy/scripts/check_layers.sh" "$copy" 2>&1) && {
  echo "the check passed with wrong-way includes planted" >&2
  exit 1
}
missed=0
for entry in "${planted[@]}"; do
  if ! grep -qE "^[a-z -]+: ${entry%%:*}:1:" <<<"$output"; then
    echo "missed: ${entry%%:*}: ${entry#*:}" >&2
    missed=$((missed + 1))
  fi
done
if ! grep -qF "upward link: CMakeLists.txt:$link_line: vantor_db -> vantor_http" <<<"$output"; then
  echo "missed: the link of vantor_db to vantor_http" >&2
  missed=$((missed + 1))
fi
for unranked in "a folder without a rank: http/unranked" "a file outside the folders: http/planted_tab.hpp"; do
  if ! grep -qF "$unranked" <<<"$output"; then
    echo "missed: $unranked" >&2
    missed=$((missed + 1))
  fi
done
[ "$missed" -eq 0 ] || exit 1
echo "layer check: all $((${#planted[@]} + 3)) planted forms caught"
