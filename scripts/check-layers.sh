#!/usr/bin/env bash
# Keeps the layers of src/ in their one order: a folder includes only itself and the folders before it,
# names no setting of a later folder by its mnemonic, and nothing outside src/gui, src/app, tests/gui and
# bench includes a Qt header. Prints every line that breaks a rule (file, line, what is wrong) and fails
# when there is one.
#   scripts/check-layers.sh [ROOT]     (ROOT: the repository, by default the one this script is in)
# An include is judged by the file it reaches, as the compiler finds it: a quoted path first beside the
# including file, then (like every <...> path) below src/; "." and ".." are resolved, so
# "signal/../program/X.h" and <program/X.h> are the includes of program/ they are. A string names a
# setting when it is a registered mnemonic (tests/program/RegisteredSettings.txt, kept by its test) or
# the start of one; scripts/mnemonic-owners.txt gives each mnemonic the folder that registers it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="${1:-$(cd "$here/.." && pwd)}"
cd "$root"
owners=scripts/mnemonic-owners.txt
settings=tests/program/RegisteredSettings.txt

order="common framework core signal instrument display analysis integrity calibration program gui app"

status=0
dirs=()
for d in src tests bench; do [ -d "$d" ] && dirs+=("$d"); done
find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort |
  awk -v order="$order" -v owners="$owners" -v settings="$settings" '
    function normalise(p,   n, seg, out, k, i, r) {
      n = split(p, seg, "/")
      k = 0
      for (i = 1; i <= n; ++i) {
        if (seg[i] == "" || seg[i] == ".") continue
        if (seg[i] == ".." && k > 0 && out[k] != "..") { --k; continue }
        out[++k] = seg[i]
      }
      r = ""
      for (i = 1; i <= k; ++i) r = r (i > 1 ? "/" : "") out[i]
      return r
    }
    function complain(file, line, text) {
      printf "%s:%d: %s\n", file, line, text
      bad = 1
    }
    # The folder of src/ a path of the repository lies in, or "" outside src/ or its known folders.
    function srcFolder(p,   seg) {
      if (split(p, seg, "/") < 3 || seg[1] != "src" || !(seg[2] in rank)) return ""
      return seg[2]
    }
    # An include of the project reaching target from a file of folder; spelled as written.
    function judgeTarget(file, line, folder, spelled, target,   to) {
      if (target in known && target !~ /^src\//) {
        complain(file, line, "includes \"" spelled "\", which is " target ", outside src/")
        return
      }
      to = srcFolder(target)
      if (to != "" && rank[to] > rank[folder])
        complain(file, line, folder "/ includes \"" spelled "\" (" target "), but " to "/ comes after " folder "/ in the order of layers")
    }
    # The owner of a mnemonic (or of its first segments, "Displ:"): the folder of the longest listed
    # prefix it begins with, segment by segment ("Displ" owns "Displ:Format", not "Display:").
    function ownerOf(s,   n, best, i, p) {
      best = ""; n = 0
      for (i = 1; i <= nOwners; ++i) {
        p = ownerPrefix[i]
        if (length(p) > n && (s == p || substr(s, 1, length(p) + 1) == p ":")) { n = length(p); best = ownerFolder[i] }
      }
      return best
    }
    # The text of line without comments, its string literals each ended by \001; inBlock carries a
    # block comment over lines.
    function literals(line,   out, i, n, c, d, s) {
      out = ""; n = length(line); i = 1
      while (i <= n) {
        c = substr(line, i, 1)
        if (inBlock) {
          if (c == "*" && substr(line, i + 1, 1) == "/") { inBlock = 0; i += 2 } else ++i
          continue
        }
        if (c == "/" && substr(line, i + 1, 1) == "/") {
          if (index(substr(line, i), exempt) > 0) return ""
          break
        }
        if (c == "/" && substr(line, i + 1, 1) == "*") { inBlock = 1; i += 2; continue }
        if (c == "\"" || c == "\047") {
          s = ""
          for (++i; i <= n; ++i) {
            d = substr(line, i, 1)
            if (d == "\\") { s = s substr(line, i, 2); ++i; continue }
            if (d == c) break
            s = s d
          }
          ++i
          if (c == "\"") out = out s "\001"
          continue
        }
        ++i
      }
      return out
    }
    BEGIN {
      exempt = "layers: not a setting"
      n = split(order, names, " ")
      for (i = 1; i <= n; ++i) rank[names[i]] = i
      nOwners = 0
      while ((getline row < owners) > 0) {
        sub(/#.*/, "", row)
        if (split(row, f, " ") != 2) continue
        if (!(f[2] in rank)) { printf "%s: the folder %s/ of \"%s\" has no place in the order\n", owners, f[2], f[1]; bad = 1; continue }
        ownerPrefix[++nOwners] = f[1]; ownerFolder[nOwners] = f[2]
      }
      close(owners)
      if (nOwners == 0) { printf "%s: no mnemonic owners to read\n", owners; bad = 1 }
      # A literal names a setting when it is a registered mnemonic or the beginning of one ("Displ:",
      # "Mark:M") and every setting it may name has the same owner; a beginning shared by several owners
      # ("SHADOW:", "TDR:") names a group of the tree, not the setting of one module. Other texts
      # (instrument commands such as "Acq:RecordLen") are not settings.
      nSettings = 0
      while ((getline row < settings) > 0) {
        m = row; sub(/[ \t].*/, "", m)
        if (m == "" || index(m, ":") == 0) continue
        ++nSettings
        to = ownerOf(m)
        if (to == "") { printf "%s: the setting \"%s\" has no owner in %s\n", settings, m, owners; bad = 1; continue }
        for (k = length(m); k > 0; --k) {
          s = substr(m, 1, k)
          if (!(s in named)) named[s] = to
          else if (named[s] != to) named[s] = ""
        }
      }
      close(settings)
      if (nSettings == 0) { printf "%s: no registered settings to read\n", settings; bad = 1 }
    }
    { files[++nFiles] = $0; known[$0] = 1 }
    END {
      for (fi = 1; fi <= nFiles; ++fi) {
        file = files[fi]
        split(file, part, "/")
        top = part[1]; folder = (top == "src" && (part[2] in rank)) ? part[2] : ""
        dir = file; sub(/\/[^\/]*$/, "", dir)
        # Qt may be used by the widgets, main(), the widget tests and the benchmarks that time painting.
        qtAllowed = (top == "src" && (folder == "gui" || folder == "app")) || (top == "tests" && part[2] == "gui") ||
                    top == "bench"
        inBlock = 0; ln = 0; exemptNext = 0
        while ((getline line < file) > 0) {
          ++ln
          if (line ~ /^[ \t]*#[ \t]*include(_next)?([^A-Za-z0-9_]|$)/) {
            rest = line
            sub(/^[ \t]*#[ \t]*include(_next)?[ \t]*/, "", rest)
            delim = substr(rest, 1, 1)
            if (delim != "\"" && delim != "<") {
              if (folder != "") complain(file, ln, "an include the check cannot read (a macro or a comment before the path): " line)
              continue
            }
            path = substr(rest, 2)
            if (delim == "<") sub(/>.*/, "", path); else sub(/".*/, "", path)
            if (!qtAllowed && (path ~ /^Q[A-Za-z0-9]*$/ || path ~ /^Qt[A-Za-z0-9]*\// || path ~ /^Q[A-Z][A-Za-z0-9]*\.h$/))
              complain(file, ln, "a Qt header <" path "> outside src/gui, src/app, tests/gui and bench")
            if (folder == "") continue
            if (substr(path, 1, 1) == "/") { complain(file, ln, "includes \"" path "\" by an absolute path"); continue }
            # Beside the including file first (quoted paths only), then below src/; a path through ".."
            # may reach either, so both are judged.
            beside = (delim == "\"") ? normalise(dir "/" path) : ""
            up = (path ~ /(^|\/)\.\.(\/|$)/)
            if (beside != "" && (beside in known)) judgeTarget(file, ln, folder, path, beside)
            if (beside == "" || !(beside in known) || up) judgeTarget(file, ln, folder, path, normalise("src/" path))
            continue
          }
          # A text spelled like a setting of a later module that is none (an instrument command, a group
          # of the tree) says so: "layers: not a setting" in a comment on its line or on the line above.
          exemptLine = exemptNext; exemptNext = !inBlock && line ~ /^[ \t]*\/\// && index(line, exempt) > 0
          if (folder == "" || exemptLine || (index(line, "\"") == 0 && !inBlock && index(line, "/*") == 0)) continue
          lits = literals(line)
          while ((cut = index(lits, "\001")) > 0) {
            s = substr(lits, 1, cut - 1)
            lits = substr(lits, cut + 1)
            if (index(s, ":") == 0 || !(s in named) || named[s] == "") continue
            to = named[s]
            if (rank[to] > rank[folder])
              complain(file, ln, folder "/ names the setting \"" s "\" of " to "/, which comes after " folder "/ in the order of layers")
          }
        }
        close(file)
      }
      exit bad
    }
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
echo "check-layers: every include and every named setting follows the order of layers"
