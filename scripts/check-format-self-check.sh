#!/usr/bin/env bash
# Checks the style check itself: in CI (CI set) it must fail without clang-format 14 (another
# version, or none at all) and pass with it; outside CI it skips without one.
set -euo pipefail
cd "$(dirname "$0")/.."
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# A formatter that reports another major version, whatever it is asked.
printf '#!/bin/sh\necho "Debian clang-format version 15.0.6"\n' >"$fake/clang-format-15"
chmod +x "$fake/clang-format-15"

failed=0
expect() {
  local want=$1 what=$2; shift 2
  local got=0
  env "$@" bash scripts/check-format.sh >/dev/null 2>&1 || got=$?
  if { [ "$want" = pass ] && [ "$got" -ne 0 ]; } || { [ "$want" = fail ] && [ "$got" -eq 0 ]; }; then
    echo "format self-check: $what should $want (exit $got)" >&2
    failed=1
  fi
}
expect fail "another version in CI" CI=1 CLANG_FORMAT="$fake/clang-format-15"
expect fail "no formatter in CI" CI=1 CLANG_FORMAT="$fake/no-such-formatter"
expect pass "no formatter outside CI" -u CI CLANG_FORMAT="$fake/no-such-formatter"
if command -v clang-format-14 >/dev/null 2>&1; then
  expect pass "the pinned formatter in CI" CI=1 CLANG_FORMAT=clang-format-14
elif [ -n "${CI:-}" ]; then
  echo "format self-check: clang-format-14 is not installed; in CI the check must run" >&2
  failed=1
fi
[ "$failed" -eq 0 ] && echo "format self-check: the style check fails in CI without clang-format 14"
exit "$failed"
