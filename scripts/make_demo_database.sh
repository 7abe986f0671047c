#!/usr/bin/env bash
# Creates the demo database DIR/vantor.fdb (opened by the embedded engine) from the ERP's
# objects and the demo data, and installs the server's own objects in it.
# Usage: scripts/make_demo_database.sh PROGRAM DIR
set -euo pipefail
program=$(realpath "$1")
dir=$(realpath "$2")
cd "$(dirname "$0")/.."
echo "creating the demo database $dir/vantor.fdb"
scripts/make_database.sh --embedded "$dir/vantor.fdb" schema/testdb/erp_objects.sql schema/testdb/demo_data.sql
echo "installing the server's objects"
# Two passes: the first makes the inventory table, the second the objects that need its
# columns. Only the second's outcome says what is installed: the first's would name as
# missing what the second is about to install.
"$program" --config-dir "$dir" --update >/dev/null
"$program" --config-dir "$dir" --update
