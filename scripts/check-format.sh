#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is off the style that .clang-format states. The layout
# clang-format gives differs between its major versions; the tree is held to 14, called by its
# versioned name (CLANG_FORMAT names another program). Without it the check is skipped with a
# message, except in CI (CI set), where a check that does not run would pass unseen: there a
# missing formatter or another version fails. To mend a file: clang-format-14 -i FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
version=$({ "$format" --version 2>/dev/null || true; } | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p')
if [ "$version" != "14" ]; then
  message="format check: it needs clang-format 14 ('$format'), found '${version:-none}'"
  if [ -n "${CI:-}" ]; then
    echo "$message; in CI the check must run" >&2
    exit 1
  fi
  echo "$message: skipped"
  exit 0
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.c' '*.h' '*.cpp' '*.hpp'
else
  find . \( -path ./build -o -path ./.git \) -prune -o -type f \
    \( -name '*.c' -o -name '*.h' -o -name '*.cpp' -o -name '*.hpp' \) -print0
fi | xargs -0 -r "$format" --dry-run -Werror
echo "format: every C and C++ file follows .clang-format"
