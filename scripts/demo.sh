#!/usr/bin/env bash
# Builds the Release program and starts it on the simulated instrument.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
. scripts/build-env.sh

scripts/deps.sh

build="${ZS_DEMO_BUILD_DIR:-$here/build/release}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZS_BUILD_TESTS=OFF -DZS_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

if [ ! -x "$build/zarnsample" ]; then
  echo "demo: the program itself is not built yet; only the libraries and tests exist." >&2
  exit 1
fi
exec "$build/zarnsample" Demo "$@"
