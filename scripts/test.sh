#!/usr/bin/env bash
# Installs the packages, builds everything with the sanitizers and runs the
# whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DKORVANE_SANITIZE=ON -DKORVANE_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
cd build-test
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900
# The benchmarks once on a small database, to keep them working; nothing is
# asserted about their times.
bench=$(mktemp -d)
trap 'rm -rf "$bench"' EXIT
tools/bench/korvane-bench-gen --dir "$bench" --scale 0.001 --seed 1
tools/bench/korvane-bench-salon --dir "$bench" --rounds 1 --cards 100
tools/bench/korvane-bench-startup --dir "$bench" --rounds 1
tools/bench/korvane-bench-recordset --rounds 1 --entries 500,4000 --mb 1
