#!/usr/bin/env bash
# Every C++ file of the tree is laid out as .clang-format says; prints the files that are not, and how to
# mend them. Run by scripts/test.sh, so a change that is not formatted does not land.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
                                      'fuzz/*.cpp' 'fuzz/*.h')
# Files in batches (a process per file cost more than the formatting). Each file that differs is named in
# its batch's report ("path:line:column: error: code should be clang-formatted"); when a batch fails and
# names none (a file it cannot read, whose message does not say which), the files are tried one by one.
status=0
report="$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 64 \
  clang-format --style=file --dry-run --Werror 2>&1 >/dev/null)" || status=$?
mapfile -t bad < <(printf '%s\n' "$report" | sed -n -E 's/^([^:]+):[0-9]+:[0-9]+: (error|warning):.*/\1/p' | sort -u)
if [ "$status" -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  echo "check-format: clang-format failed ($(printf '%s\n' "$report" | sort -u | tr '\n' ' ')) on:" >&2
  for f in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || echo "  $f" >&2
  done
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "mend with: clang-format -i <each file above>" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
