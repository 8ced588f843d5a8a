#!/usr/bin/env bash
# Builds and runs every test: the format check, the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets and the Windows build. Build
# folders go under build/ (override with VARNELO_BUILD_ROOT).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${VARNELO_BUILD_ROOT:-build}
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  echo "== ${dir}"
  cmake -S . -B "$dir" -DVARNELO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300
}

# One style for the whole tree, first: it takes a second and names the files that are off it.
bash scripts/check-format.sh

run_suite "$root/release" -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$root/asan" -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_BENCH=OFF

# Arbitrary instrument and file bytes through the transfers and the readers, for a bounded time.
# The runner must fail on a crash, a leak, a timeout or an out-of-memory: its self-check comes first.
if command -v clang++ >/dev/null 2>&1; then
  bash fuzz/self_check.sh "$root/fuzz-self-check"
  bash fuzz/run.sh "$root/fuzz"
else
  echo "clang++ not found: fuzz targets skipped"
fi

# The Windows DLL and the same unit suite under wine, where the cross compiler and wine are here.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  bash scripts/test-windows.sh
else
  echo "mingw-w64 (posix) or wine not found: Windows build skipped"
fi
