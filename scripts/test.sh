#!/usr/bin/env bash
# Installs the packages, builds everything with the sanitizers and runs the
# whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# The tests make many small database commits, each of which waits for the
# disk to sync; in a memory file system they cost nothing, so the tests'
# temporary program folders go there when the machine has one.
scratch=""
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch=$(mktemp -d /dev/shm/korvane-tests.XXXXXX)
fi
bench=""
log=$(mktemp)
trap 'rm -rf "$bench" "$log" ${scratch:+"$scratch"}' EXIT
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
cd build-test
# A sanitizer's report fails the run, also one that a test did not fail on
# (a program the test started, say).
TMPDIR=${scratch:-${TMPDIR:-/tmp}} QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900 \
    2>&1 | tee "$log"
if grep -q "runtime error" "$log"; then
    echo "a sanitizer reported a runtime error (see above)" >&2
    exit 1
fi
# The benchmarks once on a small database, to keep them working; nothing is
# asserted about their times.
bench=$(mktemp -d)
tools/bench/korvane-bench-gen --dir "$bench" --scale 0.001 --seed 1
tools/bench/korvane-bench-salon --dir "$bench" --rounds 1 --cards 100
tools/bench/korvane-bench-startup --dir "$bench" --rounds 1
tools/bench/korvane-bench-recordset --rounds 1 --entries 500,4000 --mb 1
tools/bench/korvane-bench-print --rounds 1 --rows 100,500
tools/bench/korvane-bench-reports --dir "$bench" --rounds 1
