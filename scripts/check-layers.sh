#!/usr/bin/env bash
# Keeps the layers of src/ in their one order: a folder includes only itself and the folders before it,
# and nothing outside src/gui, src/app, tests/gui and bench includes a Qt header. Prints every include that
# breaks a rule (file, line, both folders) and fails when there is one.
#   scripts/check-layers.sh [ROOT]     (ROOT: the repository, by default the one this script is in)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

order="common framework core signal instrument display analysis integrity calibration program gui app"

status=0
find src tests bench -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort |
  xargs -r awk -v order="$order" '
    BEGIN {
      n = split(order, names, " ")
      for (i = 1; i <= n; ++i) rank[names[i]] = i
      bad = 0
    }
    FNR == 1 {
      split(FILENAME, part, "/")
      top = part[1]; folder = part[2]
      # Qt may be used by the widgets, main(), the widget tests and the benchmarks that time painting.
      qtAllowed = (top == "src" && (folder == "gui" || folder == "app")) || (top == "tests" && folder == "gui") ||
                  top == "bench"
    }
    /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
      line = $0
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
      delim = substr(line, 1, 1)
      path = substr(line, 2)
      if (delim == "<") sub(/>.*/, "", path)
      else sub(/".*/, "", path)
      if (!qtAllowed && (path ~ /^Q[A-Za-z0-9]*$/ || path ~ /^Qt[A-Za-z0-9]*\// || path ~ /^Q[A-Z][A-Za-z0-9]*\.h$/)) {
        printf "%s:%d: a Qt header <%s> outside src/gui, src/app, tests/gui and bench\n", FILENAME, FNR, path
        bad = 1
      }
      if (top != "src" || delim != "\"") next
      slash = index(path, "/")
      if (slash == 0) next
      to = substr(path, 1, slash - 1)
      if (!(folder in rank) || !(to in rank)) next
      if (rank[to] > rank[folder]) {
        printf "%s:%d: %s/ includes \"%s\", but %s/ comes after %s/ in the order of layers\n", FILENAME, FNR, folder, path, to, folder
        bad = 1
      }
    }
    END { exit bad }
  ' || status=1
if [ "$status" -ne 0 ]; then
  echo "check-layers: the order is: $order; a module reaches a later one through a hook declared beside its caller" >&2
  exit 1
fi
# Every folder of src/ has its place in the order.
for d in src/*/; do
  name=$(basename "$d")
  case " $order " in
    *" $name "*) ;;
    *) echo "check-layers: src/$name/ has no place in the order of layers ($order)" >&2; exit 1 ;;
  esac
done
echo "check-layers: every include follows the order of layers"
