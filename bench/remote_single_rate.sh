#!/usr/bin/env bash
# How many Single acquisitions a remote client gets per second from the running program on the
# simulated instrument, two channels of 4000 points on the two-channel model, as a script gets them:
# "*RunControl Single;*OPC?", one round trip each, for a while. The program runs pinned to one processor;
# the client (this script) runs once on another processor and once on the same one. The reference of
# each placement is the same script's round trips to a plain loopback echo server pinned as the program
# is, so that the figures read as ratios on a loaded machine.
#   bench/remote_single_rate.sh [PROGRAM] [SECONDS] [PORT]
# PROGRAM defaults to the Release build of scripts/demo.sh; the program runs headless (offscreen) on
# temporary user folders and serves its remote commands on 127.0.0.1:PORT only. With ZS_BENCH_WINDOW=1
# and a display (xvfb-run -a -s "-screen 0 1600x1000x24") it shows its window there. ZS_PROGRAM_CPU and
# ZS_CLIENT_CPU choose the processors (default: the first two this script may run on).
# A reply other than the one expected stops the bench with that reply: it is never counted.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="${1:-$here/build/release/zarnsample}"
seconds="${2:-5}"
port="${3:-47311}"

allowed=()
while IFS= read -r cpu; do allowed+=("$cpu"); done < <(python3 -c 'import os; print("\n".join(map(str, sorted(os.sched_getaffinity(0)))))')
program_cpu="${ZS_PROGRAM_CPU:-${allowed[0]}}"
other_cpu="${ZS_CLIENT_CPU:-${allowed[1]:-${allowed[0]}}}"
[ "$other_cpu" != "$program_cpu" ] || { echo "remote_single_rate: the client needs a processor other than $program_cpu" >&2; exit 1; }

tmp="$(mktemp -d)"
pid=""
echo_pid=""
cleanup() {
  for p in $pid $echo_pid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/run" "$tmp/data/Korvane SW/TS_1k-2k/Others"
chmod 700 "$tmp/run"
# The simulated instrument is the two-channel model.
printf '[Demo Instrument]\nIndividual_Info_ModelFlashCode=504500\nIndividual_Info_Year=2024\nIndividual_Info_Month=1\nIndividual_Info_Day=1\nIndividual_Info_SerNo=BENCH\n' \
  > "$tmp/data/Korvane SW/TS_1k-2k/Others/DemoUnits.ini"
platform=offscreen
window=0
if [ "${ZS_BENCH_WINDOW:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then platform=xcb; window=1; fi
HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" \
  QT_QPA_PLATFORM="$platform" ZARNSAMPLE_LOOPBACK_ONLY=1 \
  taskset -c "$program_cpu" "$program" Demo --non-interactive --remote-tcp "$port" >"$tmp/out" 2>"$tmp/err" &
pid=$!
for _ in $(seq 300); do
  grep -q "remote server on" "$tmp/out" 2>/dev/null && break
  sleep 0.1
done
grep -q "remote server on" "$tmp/out" || { echo "the program did not start: $(cat "$tmp/err")" >&2; exit 1; }

exec 3<>"/dev/tcp/127.0.0.1/$port"
ask() { printf '%s\n' "$1" >&3; IFS= read -r -t 30 reply <&3 || reply="<no reply>"; reply="${reply%$'\r'}"; }
# Asks and insists on the reply: anything else ends the bench with what came.
expect() {
  ask "$1"
  if [ "$reply" != "$2" ]; then
    echo "remote_single_rate: \"$1\" answered \"$reply\", not \"$2\"" >&2
    exit 1
  fi
}
printf 'Header OFF\n' >&3
for _ in $(seq 600); do ask "INSTR:GUIReady?"; [ "$reply" = ON ] && break; sleep 0.05; done
printf '*RunControl Stop\nINSTR:TimeBase:SampleModeSet RealTime;:INSTR:TimeBase:RecLen 4000\nCh1:Display ON;:Ch2:Display ON\n' >&3
expect "*RunControl?;:INSTR:TimeBase:RecLen?;:Ch1:Display?;:Ch2:Display?" "STOP;4000 ;ON;ON"
expect "*IDN?" "$(printf 'Korvane,TavikScope 5045,BENCH,4.2.2')"

# The reference: a plain echo of each line, served by a poll loop on the program's processor.
echo_port=$((port + 1))
taskset -c "$program_cpu" python3 -c '
import select, socket, sys
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(1); print("ready", flush=True)
c, _ = s.accept(); c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
while True:
    select.select([c], [], [])
    b = c.recv(65536)
    if not b: break
    c.sendall(b)
' "$echo_port" >"$tmp/echo" &
echo_pid=$!
for _ in $(seq 100); do grep -q ready "$tmp/echo" 2>/dev/null && break; sleep 0.05; done
exec 4<>"/dev/tcp/127.0.0.1/$echo_port"

# The clock is bash's own (EPOCHREALTIME, microseconds): forking a `date` per Single would take longer
# than the Single itself and set the rate instead of the program.
now_us() { local t=${EPOCHREALTIME/,/.}; REPLY_US=$((10#${t%.*}${t#*.})); }
rate() { local centi=$(($1 * 100000 / $2)); printf '%d.%02d' $((centi / 100)) $((centi % 100)); }
for placement in other same; do
  client_cpu=$other_cpu
  [ "$placement" = same ] && client_cpu=$program_cpu
  taskset -cp "$client_cpu" $$ >/dev/null
  singles=0
  now_us; start=$REPLY_US
  deadline=$((start + seconds * 1000000))
  while now_us; [ "$REPLY_US" -lt "$deadline" ]; do
    expect "*RunControl Single;*OPC?" 1
    singles=$((singles + 1))
  done
  now_us; single_ms=$(((REPLY_US - start) / 1000))
  echoes=0
  now_us; start=$REPLY_US
  deadline=$((start + 2000000))
  while now_us; [ "$REPLY_US" -lt "$deadline" ]; do
    printf '*RunControl Single;*OPC?\n' >&4
    IFS= read -r -t 30 line <&4 || { echo "remote_single_rate: the echo server did not answer" >&2; exit 1; }
    echoes=$((echoes + 1))
  done
  now_us; echo_ms=$(((REPLY_US - start) / 1000))
  printf 'window=%d program_cpu=%s client_cpu=%s (%s): %s Singles per second (%d in %d ms); reference echo: %s round trips per second\n' \
    "$window" "$program_cpu" "$client_cpu" "$placement" "$(rate "$singles" "$single_ms")" "$singles" "$single_ms" \
    "$(rate "$echoes" "$echo_ms")"
done
