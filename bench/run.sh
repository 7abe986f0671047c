#!/usr/bin/env bash
# bench/run.sh: the server against the database itself, in one run on this machine.
# Builds, generates the benchmark databases (10,000 and 100,000 items) once, measures the
# raw statements on our data layer, then the same work through vantor-server with wrk,
# and prints one table with the ratios. The database server, the load generator and the
# server share the machine's cores.
#   SECONDS_PER_RUN (default 8): length of each throughput run; "/price" rates are the
#   median of three runs, on both sides
#   bench/run.sh price: only "/price" at 16 and 64 connections, three runs of each taken
#   in turns, on both databases (the check that more clients cost no more per request)
#   bench/run.sh console: "/price" without and with 8 operator console viewers
#   bench/run.sh devices: one device's "/price" while another device floods "/product2",
#   without and with device_inflight
#   bench/run.sh bodies: "/price" beside list GETs with bodies of a megabyte, form or not
#   bench/run.sh fair|compare|idle|coding|lists|allocations [OTHER_PROGRAM]: see bench/modes/MODE.sh
# Each mode is a file of bench/modes/ on the shared bench/modes/common.sh.
set -euo pipefail
mode=${1:-table}
[ $# -gt 0 ] && shift
case $mode in
  table | price | console | devices | bodies | fair | compare | idle | coding | lists | allocations) ;;
  *)
    echo "bench/run.sh [table|price|console|devices|bodies|fair|compare|idle|coding|lists|allocations] [OTHER_PROGRAM]" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
# shellcheck source=bench/modes/common.sh
source bench/modes/common.sh
# shellcheck disable=SC1090
source "bench/modes/$mode.sh"
