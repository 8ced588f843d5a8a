#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is off the style that .clang-format states (Debian's
# clang-format). To mend: clang-format -i on the files it names.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp'
else
  find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print0
fi | xargs -0 clang-format --dry-run -Werror
echo "format: every C and C++ file follows .clang-format"
