#!/usr/bin/env bash
# CI: the Windows build. Installs the mingw-w64 cross compiler and wine when they are missing,
# cross-builds Varnelo.dll and the tests in one folder, and runs the Windows test suite under wine.
# Folder: $VARNELO_BUILD_ROOT/windows (build/windows by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=${VARNELO_BUILD_ROOT:-build}
dir=$root/windows
jobs=$(nproc 2>/dev/null || echo 2)

# wine64 runs 64-bit console programs on its own; the wine package adds the wrapper that finds
# its loader. Neither needs the 32-bit wine or any recommended extra.
packages=(cmake make googletest g++-mingw-w64-x86-64-posix wine wine64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

echo "== ${dir}"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVARNELO_WERROR=ON >/dev/null
# The build already runs wine: the unit-test list is read from the test program, and the first
# start makes the wine prefix (a few seconds).
cmake --build "$dir" -j"$jobs"

ctest --test-dir "$dir" -j"$jobs" --output-on-failure --timeout 300
