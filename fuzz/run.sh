#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded time from its committed seed corpus. FUZZ_SECONDS sets the time per target.
# A crash, a leak, a timeout or an out-of-memory in any target fails the script; its report and the
# reproducing input are printed (logs and inputs stay in DIR/fuzz-out).
#
# Usage: fuzz/run.sh [DIR]   (build folder, default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)
source fuzz/runner.sh

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNELO_BUILD_FUZZ=ON \
  -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF -DVARNELO_BUILD_SIM=OFF \
  -DVARNELO_BUILD_EXAMPLES=OFF \
  -DVARNELO_WERROR=ON >/dev/null
cmake --build "$dir" -j"$jobs"

out=$dir/fuzz-out
failed=()
for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target")
  echo "== $name for ${seconds}s"
  fuzz_target "$target" "fuzz/corpus/${name%_fuzz}" "$out" "$seconds" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
