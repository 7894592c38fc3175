#!/usr/bin/env bash
# Builds the benchmarks in release mode, generates the salon's database
# (kept between runs, one per seed and scale) and prints the table of
# figures.
#
#   bash scripts/bench.sh [--scale S] [--seed N] [--rounds R] [--cards N]
#
# Scale 1 is ten years of a busy salon (several GB; a few minutes to
# generate); 0.001 runs in seconds. The build goes to build-release, the
# databases to bench-data/ (KORVANE_BENCH_DATA names another folder);
# KORVANE_BENCH_JOBS sets the build's parallel jobs. The settling adds a few
# bills to the kept database at every run. A database made by another
# version of the generator is made again; one made by an earlier schema gets
# the schema files it has not had (with the planner's statistics).
set -euo pipefail
cd "$(dirname "$0")/.."
scale=0.001
seed=1
rounds=5
cards=10000
while [ $# -gt 0 ]; do
    case "$1" in
    --scale) scale="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --cards) cards="$2"; shift 2 ;;
    *) echo "usage: bash scripts/bench.sh [--scale S] [--seed N] [--rounds R] [--cards N]" >&2; exit 2 ;;
    esac
done
build=build-release
data="${KORVANE_BENCH_DATA:-$PWD/bench-data}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"${KORVANE_BENCH_JOBS:-$(nproc)}" \
    --target korvane-mkdb korvane-bench-gen korvane-bench-salon korvane-bench-startup korvane-bench-recordset \
    korvane-bench-reports korvane-bench-print
tools="$build/tools/bench"
folder="$data/scale-$scale-seed-$seed"
# A database whose generation did not end, or that an earlier version of the
# generator made, is made again.
generator=3
if [ "$(cat "$folder/generated" 2>/dev/null)" != "$generator" ]; then
    mkdir -p "$folder"
    rm -f "$folder/generated"
    "$tools/korvane-bench-gen" --dir "$folder" --scale "$scale" --seed "$seed" --force
    echo "$generator" >"$folder/generated"
fi
"$build/tools/korvane-mkdb" "$folder" >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
"$tools/korvane-bench-salon" --dir "$folder" --rounds "$rounds" --cards "$cards"
# The start-up is timed offscreen and on an X server: the one DISPLAY names,
# or else a virtual one when xvfb-run is there.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1920x1080x24" "$tools/korvane-bench-startup" --dir "$folder" --rounds "$rounds"
else
    "$tools/korvane-bench-startup" --dir "$folder" --rounds "$rounds"
fi
# Every window of the menus opened on the database, the slowest listed.
"$tools/korvane-bench-startup" --dir "$folder" --windows
"$tools/korvane-bench-recordset" --rounds "$rounds"
# A long grid sheet printed to PDF: 1,000 and 10,000 rows.
"$tools/korvane-bench-print" --rounds "$(( rounds < 3 ? rounds : 3 ))"
# The reports and sheets for a day, a month, a year and ten years.
"$tools/korvane-bench-reports" --dir "$folder" --rounds "$(( rounds < 3 ? rounds : 3 ))"
