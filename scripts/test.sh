#!/usr/bin/env bash
# Builds and runs every test: the format check, the normal build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets and the Windows build. Build
# folders go under build/ (override with VARNELO_BUILD_ROOT); the example's is build/example.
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

# A stage whose tools are missing is skipped, or run with what is here, with a message that says
# so; except in CI (CI set), where a stage that does not run as it should would pass unseen.
stage_falls_short() {
  if [ -n "${CI:-}" ]; then
    echo "$1: in CI every stage must run in full" >&2
    exit 1
  fi
  echo "$1"
}

# One style for the whole tree, first: it takes a second and names the files that are off it.
# Then the check of that check: in CI it must fail without its pinned formatter.
bash scripts/check-format.sh
bash scripts/check-format-self-check.sh

run_suite "$root/release" -DCMAKE_BUILD_TYPE=Release

# The README's main job as a user runs it: from a folder of their own, with a relative FOLDER. It
# builds where the README's command builds, in build/example.
echo "== scripts/run-example.sh"
repo=$PWD
example_cwd=$(mktemp -d)
trap 'rm -rf "$example_cwd"' EXIT
example_failed() {
  cat "$example_cwd/log"
  [ -z "${1:-}" ] || echo "$1" >&2
  exit 1
}
run_example() {
  (cd "$example_cwd" && bash "$repo/scripts/run-example.sh" "example out" >"$example_cwd/log" 2>&1) || example_failed
}
run_example
for f in wave.bin wave.csv wave_from_bin.csv screen.bmp; do
  [ -s "$example_cwd/example out/$f" ] || example_failed "run-example.sh did not write $f into the folder given"
done
# A second run with nothing changed builds nothing: the library and the example keep their times.
built=(build/example/libVarnelo.so build/example/examples/varnelo_host_example)
before=$(stat -L -c '%n %.9Y' "${built[@]}")
run_example
[ "$(stat -L -c '%n %.9Y' "${built[@]}")" = "$before" ] ||
  example_failed "a second run of run-example.sh with nothing changed rebuilt the library or the example"

# The sanitizer stage builds with clang and the release stage with the default compiler (g++), so
# that both compilers build and run the unit suite without a third build. A folder of its own for
# each compiler: CMake drops a folder's cache, and the options in it, when its compiler changes.
asan_dir=$root/asan-clang
asan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  stage_falls_short "clang not found: the sanitizer stage builds with the default compiler"
  asan_dir=$root/asan
  asan_compiler=()
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "$asan_dir" -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_BENCH=OFF \
  "${asan_compiler[@]}"

# Arbitrary instrument and file bytes through the transfers and the readers, for a bounded time.
# The runner must fail on a crash, a leak, a timeout or an out-of-memory: its self-check comes first.
if command -v clang++ >/dev/null 2>&1; then
  bash fuzz/self_check.sh "$root/fuzz-self-check"
  bash fuzz/run.sh "$root/fuzz"
else
  stage_falls_short "clang++ not found: fuzz targets skipped"
fi

# The Windows DLL and the same unit suite under wine, where the cross compiler and wine are here.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  bash scripts/test-windows.sh
else
  stage_falls_short "mingw-w64 (posix) or wine not found: Windows build skipped"
fi
