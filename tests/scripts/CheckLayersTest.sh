#!/usr/bin/env bash
# The layer check on a small planted tree: every way of reaching a later folder (an include by any
# spelling that compiles, a setting named by its mnemonic) fails with its file and line; the legal forms
# pass. Last, the real tree passes.
#   CheckLayersTest.sh REPO
set -euo pipefail
repo=$(cd "${1:?the repository}" && pwd)
check="$repo/scripts/check-layers.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zs-layers-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
tree="$tmp/tree"

# Every folder of the order, a header in some of them, the settings the tree registers and their owners.
for d in common framework core signal instrument display analysis integrity calibration program gui app; do
  mkdir -p "$tree/src/$d"
done
mkdir -p "$tree/src/signal/sub" "$tree/src/gui/signal" "$tree/tests/support" "$tree/tests/program" "$tree/scripts"
touch "$tree/src/program/StartUp.h" "$tree/src/signal/Own.h" "$tree/src/core/Core.h" "$tree/tests/support/Fake.h"
cat >"$tree/scripts/mnemonic-owners.txt" <<'EOF'
# prefix       folder
Trig           signal
SHADOW:Select  signal
Acq            instrument
Displ          display
Mask           integrity
SHADOW:Calibr  calibration
EOF
cat >"$tree/tests/program/RegisteredSettings.txt" <<'EOF'
Trig:Level TDoubleEditApplHandler
SHADOW:Select:Ch1 TSourceButtonAppleHandler
Acq:Mode TRadioSwApplHandler
Displ:Format TRadioSwApplHandler
Displ:Ch1:Style TRadioSwApplHandler
Mask:TestOn TOnOffAppleHandler
SHADOW:Calibr:Module TRadioSwApplHandler
EOF

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# One case: the planted file (relative to the tree) with its text, and what the check must say: "pass",
# or a part of the complaint, which must name the file and its first line.
plant() {
  local expect=$1 file=$2 text=$3
  printf '%s\n' "$text" >"$tree/$file"
  local out rc=0
  out=$(bash "$check" "$tree" 2>&1) || rc=$?
  if [ "$expect" = pass ]; then
    [ "$rc" -eq 0 ] || fail "$file: expected to pass: $text"$'\n'"$out"
  elif [ "$rc" -eq 0 ]; then
    fail "$file: expected to fail: $text"$'\n'"$out"
  elif ! grep -qF -- "$file:1: $expect" <<<"$out"; then
    fail "$file: expected \"$file:1: $expect\" for: $text"$'\n'"$out"
  fi
  rm -f "$tree/$file"
}

later='but program/ comes after signal/ in the order of layers'
s=src/signal/Planted.cpp
# Includes of a later folder, however spelled.
plant "signal/ includes \"program/StartUp.h\" (src/program/StartUp.h), $later" $s '#include "program/StartUp.h"'
plant "signal/ includes \"program/StartUp.h\" (src/program/StartUp.h), $later" $s '#include <program/StartUp.h>'
plant "signal/ includes \"../program/StartUp.h\" (src/program/StartUp.h), $later" $s '#include "../program/StartUp.h"'
plant "signal/ includes \"signal/../program/StartUp.h\" (src/program/StartUp.h), $later" $s \
  '#include "signal/../program/StartUp.h"'
plant "signal/ includes \"signal/../program/StartUp.h\" (src/program/StartUp.h), $later" $s \
  '#include <signal/../program/StartUp.h>'
plant "signal/ includes \"./..//program/./StartUp.h\" (src/program/StartUp.h), $later" $s \
  '  #  include   "./..//program/./StartUp.h"'
plant "signal/ includes \"../../program/StartUp.h\" (src/program/StartUp.h), $later" src/signal/sub/Planted.cpp \
  '#include "../../program/StartUp.h"'
plant 'includes "../../tests/support/Fake.h", which is tests/support/Fake.h, outside src/' $s \
  '#include "../../tests/support/Fake.h"'
plant 'includes "/usr/include/stdio.h" by an absolute path' $s '#include "/usr/include/stdio.h"'
plant 'an include the check cannot read (a macro or a comment before the path)' $s '#include ZS_LATER_HEADER'
plant 'an include the check cannot read (a macro or a comment before the path)' $s '#include /* x */ "program/StartUp.h"'
plant 'a Qt header <QWidget> outside src/gui, src/app, tests/gui and bench' $s '#include <QWidget>'
plant 'a Qt header <QtCore/QString> outside src/gui, src/app, tests/gui and bench' $s '#include "QtCore/QString"'
# Settings of a later folder named by their mnemonics, whole or as the start of one.
plant 'signal/ names the setting "Displ:Format" of display/, which comes after signal/' $s \
  'void F(TSignalTier& st) { SetChoice(st, "Displ:Format", "YT"); }'
plant 'signal/ names the setting "Displ:" of display/, which comes after signal/' $s \
  'const std::string p = "Displ:" + ChannelMnemonicPrefix(ch) + "Style";'
plant 'core/ names the setting "Acq:Mode" of instrument/, which comes after core/' src/core/Planted.cpp \
  'auto* h = Find("Acq:Mode");'
plant 'display/ names the setting "Mask:TestOn" of integrity/, which comes after display/' src/display/Planted.cpp \
  '/* the mask */ bool on = On("Mask:TestOn");'
plant 'signal/ names the setting "Displ:Format" of display/, which comes after signal/' $s \
  "const char q = '\"'; const char* m = \"Displ:Format\";"

# The legal forms.
plant pass $s $'#include "signal/Own.h"\n#include "Own.h"\n#include "../core/Core.h"\n#include <core/Core.h>'
plant pass $s $'#include "core/../signal/Own.h"\n#include <vector>\n#include <signal.h>'
plant pass src/gui/signal/Planted.cpp $'#include <QWidget>\n#include "program/StartUp.h"\nauto m = "Displ:Format";'
plant pass src/program/Planted.cpp 'SetChoice(st, "Displ:Format", "YT"); SetSwitch(st, "Mask:TestOn", false);'
plant pass $s 'SetNumber(st, "Trig:Level", 0.1);  // "Displ:Format" in a comment names nothing'
plant pass $s $'/* "Displ:Format" and\n   "Mask:TestOn" in a block comment */'
plant pass $s 'SendCommand(st, "Acq:RecordLen 500");  // an instrument command: no setting of that name'
plant pass src/core/Planted.cpp 'const bool noUndo = S.find("SHADOW:") == 0;  // a group of two owners'
plant pass $s 'Send(st, "Displ:Format");  // layers: not a setting, but an instrument command'
plant pass $s $'// layers: not a setting, but an instrument command\nSend(st, "Displ:Format");'

# A setting whose owner is not listed is a fault of the list.
printf 'Hist:Axis TRadioSwApplHandler\n' >>"$tree/tests/program/RegisteredSettings.txt"
out=$(bash "$check" "$tree" 2>&1) && fail "an unowned setting passes"
grep -qF 'the setting "Hist:Axis" has no owner in scripts/mnemonic-owners.txt' <<<"$out" ||
  fail "no word of the unowned setting:"$'\n'"$out"

# The real tree follows the order.
out=$(bash "$check" "$repo" 2>&1) || fail "the repository itself:"$'\n'"$out"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) of the layer check failed" >&2
  exit 1
fi
echo "every planted form was judged as it should be"
