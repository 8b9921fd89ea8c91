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
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc 2>/dev/null || echo 2)" -n 1 sh -c \
  'clang-format --style=file --dry-run --Werror "$0" >/dev/null 2>&1 || echo "$0"' | sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "mend with: clang-format -i <each file above>" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files follow .clang-format"
