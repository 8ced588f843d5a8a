#!/usr/bin/env bash
# The Windows build: cross-builds Varnelo.dll and the tests with mingw-w64 in one folder and runs
# the Windows test suite under wine (packages: g++-mingw-w64-x86-64-posix wine wine64 googletest).
# Folder: $VARNELO_BUILD_ROOT/windows (build/windows by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${VARNELO_BUILD_ROOT:-build}
dir=$root/windows
jobs=$(nproc 2>/dev/null || echo 2)

echo "== ${dir}"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVARNELO_WERROR=ON >/dev/null
# The build already runs wine: the unit-test list is read from the test program, and the first
# start makes the wine prefix (a few seconds).
cmake --build "$dir" -j"$jobs"

ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300
