#!/usr/bin/env bash
# Installs the packages, builds the program, creates the database when there is
# none, and starts the program. The program folder is ./run unless KORVANE_HOME
# names another. Without a display, start it as: xvfb-run -a scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target korvane korvane-mkdb
export KORVANE_HOME="${KORVANE_HOME:-$PWD/run}"
mkdir -p "$KORVANE_HOME"
# Makes the database once, and brings one made by an earlier build up to date.
build/tools/korvane-mkdb "$KORVANE_HOME"
exec build/shell/korvane "$@"
