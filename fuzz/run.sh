#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a bounded time from its committed seed corpus. FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc 2>/dev/null || echo 2)

CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNELO_BUILD_FUZZ=ON \
  -DVARNELO_SANITIZE=ON -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF -DVARNELO_BUILD_SIM=OFF \
  -DVARNELO_BUILD_EXAMPLES=OFF \
  -DVARNELO_WERROR=ON >/dev/null
cmake --build "$dir" -j"$jobs"

for target in "$dir"/fuzz/*_fuzz; do
  name=$(basename "$target")
  seeds=fuzz/corpus/${name%_fuzz}
  # New inputs go to a scratch corpus, so the committed seeds stay as they are.
  work=$(mktemp -d)
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$seeds" 2>&1 | grep -E '^(stat::number_of_executed_units|Done|==[0-9]+==ERROR)' || true
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  if [ "$status" -ne 0 ]; then
    echo "$name failed (exit $status)"
    exit 1
  fi
done
