#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 30), starting
# from its committed seed corpus; new inputs go to a working copy in the build folder.
# Usage: fuzz/run.sh [build folder]   (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
targets=(get_data_head bin_to_csv)

command -v "${CC:-clang}" >/dev/null && command -v "${CXX:-clang++}" >/dev/null ||
  { echo "fuzz/run.sh: clang and clang++ are needed" >&2; exit 1; }
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNELO_WERROR=ON \
  -DVARNELO_BUILD_FUZZ=ON -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF -DVARNELO_BUILD_SIM=OFF >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

for t in "${targets[@]}"; do
  work="$dir/corpus/$t"
  mkdir -p "$work"
  cp fuzz/corpus/"$t"/* "$work"/
  echo "== fuzz_$t for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$dir/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 "$work"
done
