#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given seconds on seeds the program's own writers make at run time. Fails on any
# crash, leak, time-out, out-of-memory or sanitizer report; the input that found it is kept.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 20 s each; targets by name, e.g. round_trip)
# Build folder: build/fuzz (ZS_FUZZ_BUILD_DIR; ZS_FUZZ_JOBS sets the build jobs, ZS_FUZZ_PARALLEL how many
# targets run at once, both the processor count by default). What the fuzzer finds
# grows build/fuzz/corpus, which the next run starts from; crashing inputs go to build/fuzz/artifacts,
# the logs to build/fuzz/logs (<target>.faults: the messages of the assertions the program's callers
# survived, once each, and under ZS_FUZZ_SURVEY=1 the round trips that do not hold).
# The fuzzer's random seed is ZS_FUZZ_SEED, 1 by default, so that a run on a fresh clone (what CI does)
# tries the same inputs every time and a red run can be repeated; ZS_FUZZ_SEED=0 takes a new seed per
# run, for searching longer.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
. scripts/build-env.sh

seconds="${1:-20}"
if [ $# -gt 0 ]; then shift; fi
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz: SECONDS must be a whole number, not \"$seconds\"" >&2; exit 2 ;;
esac

scripts/deps.sh

build="${ZS_FUZZ_BUILD_DIR:-$here/build/fuzz}"
cxx="${ZS_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ found (scripts/deps.sh installs clang-14)" >&2
  exit 1
fi
jobs="${ZS_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" >/dev/null
build_start=$SECONDS
cmake --build "$build" -j "$jobs"
build_seconds=$((SECONDS - build_start))

export ZARNSAMPLE_LOOPBACK_ONLY=1
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
symbolizer="$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)"
if [ -n "$symbolizer" ]; then export ASAN_SYMBOLIZER_PATH="$symbolizer"; fi

# The targets write a file for every input: their scratch folders go on /dev/shm when it is there.
parent=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then parent=/dev/shm; fi
scratch="$(mktemp -d "$parent/zs-fuzz-run.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

seeds="$build/seeds"
rm -rf "$seeds"
"$build/make_fuzz_seeds" "$seeds"
mkdir -p "$build/corpus" "$build/artifacts" "$build/logs"

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("fuzz_${t#fuzz_}"); done
else
  for f in "$build"/fuzz_*; do
    if [ -x "$f" ] && [ -f "$f" ]; then targets+=("$(basename "$f")"); fi
  done
fi

for t in "${targets[@]}"; do
  if [ ! -x "$build/$t" ]; then
    echo "fuzz: no target $t in $build" >&2
    exit 2
  fi
done

# One target's run: its log, its assertion messages and its exit status go to build/fuzz/logs.
run_target() {
  local t="$1" name="${1#fuzz_}"
  local log="$build/logs/$name.log" extra=()
  mkdir -p "$build/corpus/$name" "$seeds/$name"
  case "$name" in
    command_line|setup_replay|round_trip) extra+=("-dict=$seeds/commands.dict") ;;
  esac
  # The messages of the assertions a caller survived (refusals by design among them), once each.
  export ZS_FUZZ_FAULTS="$build/logs/$name.faults"
  : >"$ZS_FUZZ_FAULTS"
  local status=0
  "$build/$t" -seed="${ZS_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=30 -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" "${extra[@]}" "$build/corpus/$name" "$seeds/$name" \
      >"$log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}

# The targets run side by side, ZS_FUZZ_PARALLEL at a time (default: the build jobs): each is one process.
parallel="${ZS_FUZZ_PARALLEL:-$jobs}"
run_start=$SECONDS
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzz: ${t#fuzz_} for ${seconds} s"
  rm -f "$build/logs/${t#fuzz_}.status"
  run_target "$t" &
  running=$((running + 1))
done
wait || true

failed=()
summary=()
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  log="$build/logs/$name.log"
  status="$(cat "$build/logs/$name.status" 2>/dev/null || echo "?")"
  runs="$(awk '/stat::number_of_executed_units/ {print $2}' "$log" | tail -1)"
  rate="$(awk '/stat::average_exec_per_sec/ {print $2}' "$log" | tail -1)"
  if [ "$status" != 0 ]; then
    failed+=("$name")
    summary+=("$(printf '%-20s FAILED (exit %s, log %s)' "$name" "$status" "$log")")
    echo "fuzz: $name failed; the end of its log:" >&2
    tail -n 60 "$log" >&2
  else
    summary+=("$(printf '%-20s ok  %10s runs %8s exec/s %5s messages' "$name" "${runs:-?}" \
                 "${rate:-?}" "$(wc -l <"$build/logs/$name.faults")")")
  fi
done

echo "fuzz: ${seconds} s per target, ${parallel} at a time; build ${build_seconds} s, runs $((SECONDS - run_start)) s"
for line in "${summary[@]}"; do echo "  $line"; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: ${failed[*]} (inputs in $build/artifacts; run a target on one to see it again)" >&2
  exit 1
fi
