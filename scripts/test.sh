#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
. scripts/build-env.sh

scripts/deps.sh
scripts/check-layers.sh
scripts/check-format.sh
scripts/check-unity.sh

export ZARNSAMPLE_LOOPBACK_ONLY=1
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

build="${ZS_TEST_BUILD_DIR:-$here/build/test}"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZS_SANITIZE=ON -DZS_WERROR=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" >/dev/null
step_start=$SECONDS
cmake --build "$build" -j "$jobs"
echo "test: the build took $((SECONDS - step_start)) s"
step_start=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
echo "test: the tests took $((SECONDS - step_start)) s"
# The README's PyVISA example, as it stands there, against the program just built (on the demo): the
# sanitizers watch it too, and CI compiles the program once. It runs beside the fuzz step (it mostly
# waits for the program), and says what it printed once that step is over.
example_log="$(mktemp)"
scripts/readme-example.sh "$build/zarnsample" >"$example_log" 2>&1 &
example_pid=$!
trap 'kill "$example_pid" 2>/dev/null || true; rm -f "$example_log"' EXIT
# Every fuzz target for a short while (clang, libFuzzer, the same sanitizers): no parser may crash.
fuzz_start=$SECONDS
fuzz_status=0
scripts/fuzz.sh "${ZS_FUZZ_SECONDS:-20}" || fuzz_status=$?
echo "test: the fuzz step took $((SECONDS - fuzz_start)) s"
example_status=0
wait "$example_pid" || example_status=$?
cat "$example_log"
if [ "$example_status" -ne 0 ]; then
  echo "test: the README example failed (status $example_status)" >&2
  exit "$example_status"
fi
exit "$fuzz_status"
