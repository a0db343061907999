#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted by the checked-in .clang-format.
# Prints the files that are not and exits 1; `clang-format -i <file>` mends one.
set -uo pipefail
cd "$(dirname "$0")/.."
count=$(git ls-files '*.cpp' '*.h' '*.hpp' '*.cc' | wc -l)
bad=$(git ls-files -z '*.cpp' '*.h' '*.hpp' '*.cc' |
      xargs -0 -r -P "$(nproc)" -n 16 clang-format --dry-run -Werror 2>&1 >/dev/null |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  printf 'not formatted: %s\n' $bad
  exit 1
fi
echo "format: $count files follow .clang-format"
