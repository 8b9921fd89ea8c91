#!/usr/bin/env bash
# The build compiles each target's sources in batches, one unit per batch (ZS_UNITY_BUILD), so the names a
# file keeps to itself (anonymous namespaces, static functions, using declarations) meet those of the files
# batched with it. Which files share a batch shifts whenever a file comes or goes, so this check puts all
# the files of each target into one unit and refuses
#   - a name defined twice, or a call or name that becomes ambiguous, finds no match or is declared
#     nowhere (a file that still calls its own function by the name another file keeps);
#   - a file's use of a function another file keeps to itself (or of another file's using declaration):
#     an overload that matches better than the one the file meant is taken without a word.
# It configures build/unity-check (ZS_UNITY_CHECK_DIR) without building anything and reads each target's
# unit with clang-query.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

query="$(command -v clang-query-14 || command -v clang-query || true)"
if [ -z "$query" ]; then
  echo "check-unity: no clang-query found (scripts/deps.sh installs clang-tools-14)" >&2
  exit 1
fi
dir="${ZS_UNITY_CHECK_DIR:-$here/build/unity-check}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZS_UNITY_BUILD=ON -DZS_UNITY_BATCH=0 \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# One unit per target that batches more than one file.
mapfile -t units < <(python3 - "$dir/compile_commands.json" <<'EOF'
import json, re, sys
for e in json.load(open(sys.argv[1])):
    f = e["file"]
    if "/Unity/unity_" in f and len(re.findall(r'^#include "', open(f).read(), re.M)) > 1:
        print(f)
EOF
)
if [ ${#units[@]} -eq 0 ]; then
  echo "check-unity: no batched units in $dir" >&2
  exit 1
fi

out="$dir/check"
rm -rf "$out"
mkdir -p "$out"
cat >"$out/query.txt" <<'EOF'
set output diag
set bind-root false
match declRefExpr(to(functionDecl(anyOf(hasDeclContext(namespaceDecl(isAnonymous())), isStaticStorageClass()), unless(cxxMethodDecl())).bind("fn"))).bind("ref")
match declRefExpr(throughUsingDecl(decl().bind("via"))).bind("ref")
EOF

jobs="$(nproc 2>/dev/null || echo 2)"

# A unit whose preprocessed text (its files' paths taken from the checkout) was checked and passed before,
# by this script and this clang-query, is not checked again: its key stands in a folder beside the compiler
# cache, which CI keeps with it (ZS_UNITY_CHECK_CACHE; ZS_UNITY_CHECK_CACHE=off checks every unit).
cache="${ZS_UNITY_CHECK_CACHE:-$(ccache --get-config cache_dir 2>/dev/null || echo "$HOME/.cache")/zarnsample-check-unity}"
declare -A key_of=()
if [ "$cache" != off ]; then
  mkdir -p "$cache"
  while IFS=$'\t' read -r unit key; do key_of["$unit"]="$key"; done < <(
    python3 - "$dir/compile_commands.json" "$here" "$query" "$0" "$out/query.txt" "$jobs" "${units[@]}" <<'EOF'
import concurrent.futures, hashlib, json, shlex, subprocess, sys
db, root, query, script, qfile, jobs = sys.argv[1:7]
units = sys.argv[7:]
commands = {e["file"]: e for e in json.load(open(db))}
common = hashlib.sha256()
common.update(subprocess.run([query, "--version"], capture_output=True).stdout)
common.update(open(script, "rb").read())
common.update(open(qfile, "rb").read())
def key(unit):
    e = commands[unit]
    pre, skip = [], False
    for a in shlex.split(e["command"]):
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c":
            pre.append(a)
    text = subprocess.run(pre[:-1] + ["-E", pre[-1]], cwd=e["directory"], capture_output=True, check=True).stdout
    h = common.copy()
    h.update(text.replace(root.encode(), b"<checkout>"))
    return h.hexdigest()
with concurrent.futures.ThreadPoolExecutor(int(jobs)) as pool:
    for unit, k in zip(units, pool.map(key, units)):
        print(f"{unit}\t{k}")
EOF
  )
fi
all=${#units[@]}
todo=()
for u in "${units[@]}"; do
  if [ -n "${key_of[$u]:-}" ] && [ -e "$cache/${key_of[$u]}" ]; then continue; fi
  todo+=("$u")
done
if [ ${#todo[@]} -eq 0 ]; then
  echo "check-unity: $all targets, each unchanged since a check that passed"
  exit 0
fi
units=("${todo[@]}")

printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} sh -c \
  'n=$(echo "$1" | sed "s#.*/CMakeFiles/##; s#\.dir/Unity/#-#; s#\.cxx\$##"); "$2" -p "$3" -f "$4/query.txt" \
     --extra-arg=-Wno-error --extra-arg=-Wno-unknown-warning-option "$1" >"$4/$n.txt" 2>&1 || true' \
  _ {} "$query" "$dir" "$out"

python3 - "$here" "$out" "$all" <<'EOF'
import glob, os, re, sys
root, out, every = sys.argv[1], sys.argv[2], int(sys.argv[3])
note = re.compile(r'^(/\S+?):(\d+):\d+: note: "(\w+)" binds here')
clash = re.compile(r'^(/\S+?:\d+):\d+: error: (.*(redefinition|ambiguous|conflicting|conflicts with|different kind|undeclared identifier|no matching function).*)$')
faults = set()
seen = 0
for path in sorted(glob.glob(os.path.join(out, "*.txt"))):
    if path.endswith("query.txt"):
        continue
    binds = {}
    for line in open(path, errors="replace"):
        if "Error parsing" in line or "Matcher not found" in line or "Error while processing" in line:
            faults.add(f"clang-query could not run on {os.path.basename(path)}: {line.strip()}")
        m = clash.match(line)
        if m:
            faults.add(f"{os.path.relpath(m.group(1), root)}: {m.group(2)}")
            continue
        m = note.match(line)
        if not m:
            continue
        binds[m.group(3)] = (m.group(1), int(m.group(2)))
        if "ref" in binds and ("fn" in binds or "via" in binds):
            seen += 1
            ref, target = binds["ref"], binds.get("fn") or binds.get("via")
            # A header's template may well call the function a file hands it.
            if ref[0] != target[0] and ref[0].endswith(".cpp") and target[0].endswith(".cpp"):
                what = "function" if "fn" in binds else "using declaration"
                faults.add(f"{os.path.relpath(ref[0], root)}:{ref[1]}: uses the {what} that "
                           f"{os.path.relpath(target[0], root)}:{target[1]} keeps to itself")
            binds = {}
checked = len(glob.glob(os.path.join(out, '*.txt'))) - 1
# Every target together always matches something; a few of them alone may not.
if seen == 0 and checked == every:
    faults.add("clang-query matched nothing: the check itself is broken")
for f in sorted(faults):
    print("check-unity: " + f, file=sys.stderr)
if faults:
    print("check-unity: rename the file's own name: what a file keeps to itself must differ from the names "
          "of every other file of its target and from the public names they see", file=sys.stderr)
    sys.exit(1)
print(f"check-unity: {checked} targets checked ({every - checked} unchanged since a check that passed), every "
      "file keeps its own names")
EOF
for u in "${units[@]}"; do
  if [ -n "${key_of[$u]:-}" ]; then : >"$cache/${key_of[$u]}"; fi
done
