#!/usr/bin/env bash
# How many Single acquisitions a remote client gets per second from the running program on the
# simulated instrument: start a Single, wait until the program reports Stop, repeat for a while.
#   bench/remote_single_rate.sh [PROGRAM] [SECONDS] [PORT]
# PROGRAM defaults to the Release build of scripts/demo.sh; the program runs headless (offscreen) on
# temporary user folders and serves its remote commands on 127.0.0.1:PORT only.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-$here/build/release/zarnsample}"
seconds="${2:-10}"
port="${3:-47311}"

tmp="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/run"
chmod 700 "$tmp/run"
HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" ZARNSAMPLE_LOOPBACK_ONLY=1 \
  "$program" Demo --non-interactive --remote-tcp "$port" >"$tmp/out" 2>"$tmp/err" &
pid=$!
for _ in $(seq 100); do
  grep -q "remote server on" "$tmp/out" 2>/dev/null && break
  sleep 0.1
done
grep -q "remote server on" "$tmp/out" || { echo "the program did not start: $(cat "$tmp/err")" >&2; exit 1; }

exec 3<>"/dev/tcp/127.0.0.1/$port"
ask() { printf '%s\n' "$1" >&3; IFS= read -r -t 30 reply <&3; reply="${reply%$'\r'}"; }
printf 'Header OFF\n*RunControl Stop\n' >&3
ask "*RunControl?"

# The clock is bash's own (EPOCHREALTIME, microseconds): forking a `date` per Single would take longer
# than the Single itself and set the rate instead of the program.
now_us() { local t=${EPOCHREALTIME/,/.}; REPLY_US=$((10#${t%.*}${t#*.})); }
singles=0
now_us; start=$REPLY_US
deadline=$((start + seconds * 1000000))
# The Single and its first poll are one line: bash's socket keeps Nagle on and writes each line by
# itself, and a poll written after a line that gets no reply would wait in the kernel for the other
# side's delayed ACK. A poll sent after a reply never waits.
while now_us; [ "$REPLY_US" -lt "$deadline" ]; do
  ask "*RunControl Single;*RunControl?"
  while [ "${reply^^}" != "STOP" ]; do ask "*RunControl?"; done
  singles=$((singles + 1))
done
now_us
elapsed_ms=$(((REPLY_US - start) / 1000))
centi=$((singles * 100000 / elapsed_ms))
printf 'singles=%d in %d ms: %d.%02d per second\n' "$singles" "$elapsed_ms" $((centi / 100)) $((centi % 100))
