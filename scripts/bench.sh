#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them (all, or those named on the command line).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
. scripts/build-env.sh
scripts/deps.sh
build="${ZS_BENCH_BUILD_DIR:-$here/build/bench}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"
export ZARNSAMPLE_LOOPBACK_ONLY=1
if [ $# -gt 0 ]; then
  for b in "$@"; do "$build/bench/bench_$b"; done
else
  for b in "$build"/bench/bench_*; do "$b"; done
fi
