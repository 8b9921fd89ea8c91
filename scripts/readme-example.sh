#!/usr/bin/env bash
# Runs the PyVISA example of the README's "Scripts" section, as it stands there, against the program on the
# demo (headless, its own temporary user folders, TCP on 127.0.0.1 only), then closes the program with
# SIGTERM: it must end with status 0 and, in a sanitizer build, without a sanitizer's report.
#   scripts/readme-example.sh [PROGRAM]
# Without PROGRAM it builds the Release program (in build/release, ZS_DEMO_BUILD_DIR) and runs that;
# scripts/test.sh passes the test build's program, so that CI compiles the program once.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
. scripts/build-env.sh

if [ $# -gt 0 ]; then
  program="$1"
  if [ ! -x "$program" ]; then
    echo "readme-example: no program at $program" >&2
    exit 2
  fi
else
  build="${ZS_DEMO_BUILD_DIR:-$here/build/release}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZS_BUILD_TESTS=OFF -DZS_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
  program="$build/zarnsample"
fi

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The block that follows the "example: pyvisa" marker, between its ```python and ``` lines.
awk '/<!-- example: pyvisa -->/ {m = 1; next}
     m == 1 && /^```python$/ {m = 2; next}
     m == 2 && /^```$/ {exit}
     m == 2 {print}' README.md > "$work/example.py"
if [ ! -s "$work/example.py" ]; then
  echo "readme-example: README.md holds no PyVISA example" >&2
  exit 1
fi

# Debian's interpreter: the one its python3-pyvisa packages are installed for.
py=/usr/bin/python3
port="$("$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
mkdir -p "$work/home" "$work/data" "$work/config" "$work/run"
chmod 700 "$work/run"
HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
  QT_QPA_PLATFORM=offscreen ZARNSAMPLE_LOOPBACK_ONLY=1 \
  "$program" Demo --non-interactive --remote-tcp "$port" >"$work/stdout" 2>"$work/stderr" &
pid=$!
# A sanitizer build on a loaded machine takes a while to start: two minutes at most.
for _ in $(seq 1200); do
  grep -q "remote server on" "$work/stdout" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "127.0.0.1:$port" "$work/stdout" 2>/dev/null; then
  echo "readme-example: the program does not serve 127.0.0.1:$port" >&2
  cat "$work/stdout" "$work/stderr" >&2
  exit 1
fi

if ! timeout 300 "$py" "$work/example.py" "$port"; then
  echo "readme-example: the README's example failed" >&2
  tail -n 20 "$work/stderr" >&2
  exit 1
fi

# A VISA tool of its own, over the raw socket: it recognises the instrument by "*IDN?" and times its queries.
idn="$(timeout 60 lxi scpi -a 127.0.0.1 -p "$port" -r "*IDN?" | tr -d '\r')"
if ! [[ "$idn" =~ ^Korvane,[^,]+,[^,]+,[^,]+$ ]]; then
  echo "readme-example: lxi's \"*IDN?\" got \"$idn\"" >&2
  exit 1
fi
if ! timeout 120 lxi benchmark -a 127.0.0.1 -p "$port" -r -c 200 >"$work/lxi-benchmark"; then
  echo "readme-example: lxi benchmark failed: $(cat "$work/lxi-benchmark")" >&2
  exit 1
fi
echo "readme-example: lxi recognises \"$idn\"; lxi benchmark: $(tr '\r' '\n' <"$work/lxi-benchmark" | grep -o 'Result: .*' || true)"

# The program closes in order on SIGTERM; a sanitizer's report (a leak found at the end among them) fails.
kill -TERM "$pid"
for _ in $(seq 1200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "readme-example: the program did not close within two minutes of SIGTERM" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
pid=""
if [ "$status" -ne 0 ] || grep -qE "ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:" "$work/stderr"; then
  echo "readme-example: the program ended with status $status after the example" >&2
  tail -n 40 "$work/stderr" >&2
  exit 1
fi
echo "readme-example: the README's PyVISA example ran against the demo ($program)"
