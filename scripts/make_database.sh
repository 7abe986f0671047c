#!/usr/bin/env bash
# make_database.sh [--embedded] FILE SCRIPT...: creates the dialect-1 database FILE
# (through the server on localhost, or with --embedded through the embedded engine, which
# needs no server) and runs the isql scripts in it, in order. Fails on any error.
set -euo pipefail
host="localhost:"
if [ "${1:-}" = "--embedded" ]; then
  host=""
  shift
fi
target=$1
shift
dir=$(dirname "$target")
mkdir -p "$dir"
chmod 1777 "$dir"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
create() {
  rm -f "$target"
  {
    echo "SET SQL DIALECT 1;"
    echo "CREATE DATABASE '$host$target' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192;"
    cat "$@"
  } | isql-fb -q -bail >"$log" 2>&1
}
# Firebird 3 at times refuses a login with "Error occurred during login" and nothing more
# in its log than "Authentication error" (the first login after the server was idle for
# minutes, seen once in a test run); the next login passes. Only that refusal is tried
# again: any other failure is the script's or the server's and stops here.
status=0
for attempt in 1 2 3 4 5; do
  status=0
  create "$@" || status=$?
  [ "$status" -ne 0 ] && grep -q 'Error occurred during login' "$log" || break
  echo "the Firebird server refused the login (attempt $attempt); trying again" >&2
  sleep 2
done
# dialect 1 warns about DATE on every table that has one; that is expected
grep -v -e 'DATE data type is now called TIMESTAMP' -e 'SQL warning code = 301' -e '^$' "$log" >&2 || true
if [ "$status" -ne 0 ] || [ ! -f "$target" ]; then
  echo "could not create $target" >&2
  exit 1
fi
chmod 0666 "$target"
