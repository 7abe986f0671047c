#!/usr/bin/env bash
# The test command: installs what is missing, starts the Firebird server, then builds and
# runs every test four ways:
#   1. Release: built with every warning an error, the whole suite (with the layer and map
#      checks), and the Debian packages built, checked and run;
#   2. AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite again;
#   3. ThreadSanitizer: the tests where requests run at the same time;
#   4. libFuzzer (clang): each fuzz target for a bounded number of runs.
# The formatting is checked once, first. At the end: each stage's time and the slowest
# test cases.
# Any failure or sanitizer report fails the command. Run it as root on Debian 12.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
stage_started=$SECONDS
stage_name=""
stages=()
step() {
  [ -n "$stage_name" ] && stages+=("$(printf '%5d s  %s' $((SECONDS - stage_started)) "$stage_name")")
  stage_name=$1
  stage_started=$SECONDS
  echo "== $1 ($(((SECONDS - started) / 60)) min)"
}
# The sanitizers' builds at -O1 with line tables only (-g1): their reports name each frame's
# file and line, and they build in half the time of -O2 -g (measured: the session's file
# 31 s against 16 s under AddressSanitizer).
# Only the release build fails on a compiler warning (-Werror); the option is given to every
# configure, as a reused folder's cache would otherwise keep what was set before.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DVANTOR_BENCH=OFF
  -DVANTOR_WERROR=OFF)
# A build folder made by another generator is made anew: Ninja is the one used here.
# Every build is a unity build: each target's sources compiled eight to a file, so that
# the Asio and Beast headers are read once per eight sources, not once per source
# (measured: the release build from scratch 125 s against 334 s). A folder configured
# without it compiles each source alone, as an edit wants.
configure() {  # configure FOLDER CMAKE_ARGUMENTS...
  local folder=$1
  shift
  if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
    rm -rf "$folder"
  fi
  cmake -S . -B "$folder" -G Ninja -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=8 "$@" >/dev/null
}

step "packages and the database server"
scripts/install_deps.sh
scripts/firebird_up.sh

step "formatting"
scripts/check_format.sh

step "release build"
configure build/release -DCMAKE_BUILD_TYPE=Release -DVANTOR_WERROR=ON
cmake --build build/release -j"$jobs"
step "release tests"
rm -rf build/*/test-reports
ctest --test-dir build/release --output-on-failure -j2

step "Debian packages"
scripts/check_package.sh build/release "$(grep '^VANTOR_TEST_DB_DIR:' build/release/CMakeCache.txt | cut -d= -f2)"

step "AddressSanitizer and UndefinedBehaviorSanitizer build"
configure build/asan "${sanitized[@]}" -DVANTOR_SANITIZE=address
cmake --build build/asan -j"$jobs"
step "AddressSanitizer and UndefinedBehaviorSanitizer tests"
ctest --test-dir build/asan --output-on-failure -j2

step "ThreadSanitizer build"
configure build/tsan "${sanitized[@]}" -DVANTOR_SANITIZE=thread -DVANTOR_WINDOW=OFF
cmake --build build/tsan -j"$jobs" --target vantor-server vantor-test-setup http_tests endpoint_tests fault_tests
step "ThreadSanitizer tests"
ctest --test-dir build/tsan --output-on-failure -j2 -R "setup_test_databases|http_tests|endpoint_tests|fault_tests"

step "fuzzing build"
CC=clang CXX=clang++ configure build/fuzz "${sanitized[@]}" -DVANTOR_FUZZ=ON -DVANTOR_WINDOW=OFF
cmake --build build/fuzz -j"$jobs" --target fuzz_param_list fuzz_conversions fuzz_reencode_note fuzz_http_request
step "fuzzing"
ctest --test-dir build/fuzz --output-on-failure -j2 -L fuzz

step "done"
echo "stage times:"
printf '%s\n' "${stages[@]}"
printf '%5d s  in all\n' $((SECONDS - started))
scripts/slowest_tests.py 10 build/release build/asan build/tsan
echo "all passed"
