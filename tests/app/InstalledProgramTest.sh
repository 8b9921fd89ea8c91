#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program headless on Demo: it takes
# its files from the prefix (not from the build or source tree), answers over TCP on 127.0.0.1 and closes
# in order on SIGTERM while a client is still connected.
#   InstalledProgramTest.sh BUILD_DIR [CMAKE]
set -euo pipefail
build=$1
cmake=${2:-cmake}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zs-install-XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in stdout stderr; do
    if [ -s "$tmp/$f.txt" ]; then sed "s/^/  $f: /" "$tmp/$f.txt" >&2; fi
  done
  exit 1
}

mkdir -p "$tmp/prefix"
prefix=$(cd "$tmp/prefix" && pwd -P)  # as the program sees its own path
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.txt" 2>&1 ||
  { cat "$tmp/install.txt" >&2; fail "cmake --install did not succeed"; }
for f in bin/zarnsample share/zarnsample/Help/TavikScope_1K_2K.html share/zarnsample/Masks/Standard/StandardMasks.ini \
         share/applications/zarnsample.desktop share/icons/hicolor/scalable/apps/zarnsample.svg; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/zarnsample" ] || fail "bin/zarnsample is not executable"
# A copy, not the build tree's link back into the sources.
[ ! -L "$prefix/share/zarnsample" ] || fail "share/zarnsample is a link: $(readlink "$prefix/share/zarnsample")"
grep -qx 'Icon=zarnsample' "$prefix/share/applications/zarnsample.desktop" || fail "the desktop entry names no icon"

for d in home data config run; do mkdir -p "$tmp/$d"; done
chmod 700 "$tmp/run"
sanitizerEnv=()
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
  if [ -n "${!v:-}" ]; then sanitizerEnv+=("$v=${!v}"); fi
done

# A port below the kernel's ephemeral range, from this shell's pid, so parallel runs rarely meet; one that
# is taken anyway makes the program say that it serves no TCP, and the next port is tried.
port=
for attempt in 1 2 3 4 5; do
  try=$((20000 + ($$ * 7 + attempt * 1009) % 10000))
  env -i PATH="$PATH" "${sanitizerEnv[@]}" HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" \
      XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/run" QT_QPA_PLATFORM=offscreen \
      ZARNSAMPLE_LOOPBACK_ONLY=1 "$prefix/bin/zarnsample" Demo --non-interactive --remote-tcp "$try" \
      >"$tmp/stdout.txt" 2>"$tmp/stderr.txt" &
  pid=$!
  state=
  for ((i = 0; i < 1200; ++i)); do
    if grep -q "remote server on .* and 127\.0\.0\.1:$try\$" "$tmp/stdout.txt"; then state=up; break; fi
    if grep -q "remote server serves no TCP" "$tmp/stderr.txt"; then state=busy; break; fi
    kill -0 "$pid" 2>/dev/null || { state=gone; break; }
    sleep 0.1
  done
  case "$state" in
    up) port=$try; break ;;
    busy)
      kill -KILL "$pid"
      wait "$pid" 2>/dev/null || true
      pid=
      ;;
    gone) fail "the installed program ended during its start" ;;
    *) fail "the installed program did not serve 127.0.0.1:$try within two minutes" ;;
  esac
done
[ -n "$port" ] || fail "no free TCP port for the remote server"

grep -qx "zarnsample: program files in $prefix/share/zarnsample/" "$tmp/stdout.txt" ||
  fail "the installed program does not take its files from $prefix/share/zarnsample/"

exec 3<>"/dev/tcp/127.0.0.1/$port" || fail "no connection to 127.0.0.1:$port"
# The bounds are generous: a loaded machine running the sanitizer build answers slowly, yet it answers.
reply=
ask() {
  printf '%s\n' "$1" >&3
  reply=
  IFS= read -r -t 120 reply <&3 || fail "no reply to \"$1\" within two minutes"
}
ask 'Header OFF;INSTR:Current:Get?'
[ "$reply" = Demo ] || fail "INSTR:Current:Get? answered \"$reply\", not \"Demo\""
ask '*RunControl?'
[ "$reply" = RUN ] || fail "*RunControl? answered \"$reply\", not \"RUN\""

# The client stays connected: the signal still closes the program in its closing order.
kill -TERM "$pid"
for ((i = 0; i < 1200; ++i)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the installed program did not close within two minutes of SIGTERM"
rc=0
wait "$pid" || rc=$?
pid=
exec 3<&-
[ "$rc" -eq 0 ] || fail "the installed program ended with status $rc after SIGTERM"
[ ! -e "$tmp/run/zarnsample/remote.sock" ] || fail "the remote socket was left behind"
ls "$tmp/data/Korvane SW/TS_1k-2k/Setup Files/"~SetpPwrOffForDemo_* >/dev/null 2>&1 ||
  fail "no power-off setup was written on closing"
echo "installed program: files from $prefix/share/zarnsample/, served 127.0.0.1:$port, closed on SIGTERM"
