#!/usr/bin/env bash
# Checks the fuzz runner itself (fuzz/runner.sh): a target that crashes, leaks, times out or runs
# out of memory on every input must fail the run, with the report and a reproducing input shown,
# and a target that does none of these must pass. One small target built with clang does each,
# as SELF_CHECK_FAULT says ("none": no fault). Takes a few seconds.
#
# Usage: fuzz/self_check.sh [DIR]   (scratch folder, default build/fuzz-self-check)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build/fuzz-self-check}
source fuzz/runner.sh
rm -rf "$dir"
mkdir -p "$dir"

cat >"$dir/faulty_fuzz.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
static void *volatile kept; // volatile: the allocations are not optimised away
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) {
  const char *fault = std::getenv("SELF_CHECK_FAULT");
  if (fault == nullptr) return 0;
  if (std::strcmp(fault, "crash") == 0) __builtin_trap();
  if (std::strcmp(fault, "leak") == 0) kept = std::malloc(64), kept = nullptr;
  if (std::strcmp(fault, "timeout") == 0) for (;;) sleep(1); // a signal ends a sleep, not this
  if (std::strcmp(fault, "oom") == 0) kept = std::malloc(std::size_t{3} << 30);
  return 0;
}
CPP
clang++ -g -O1 -fsanitize=fuzzer,address,undefined "$dir/faulty_fuzz.cpp" -o "$dir/faulty_fuzz"

# Fault, then what its report must name. The cases run side by side; their stacks are not
# symbolized, which would take seconds each.
export ASAN_OPTIONS=symbolize=0 UBSAN_OPTIONS=symbolize=0
cases=("crash:deadly signal" "leak:LeakSanitizer: detected memory leaks" "timeout:timeout after 1 seconds"
       "oom:out-of-memory" "none:")
pids=()
for c in "${cases[@]}"; do
  fault=${c%%:*}
  # 3 s for the faults: the one-second input timeout is noticed only after a second or two. That
  # timeout is the timeout fault's alone: the sanitizer takes about a second to give the
  # out-of-memory input its 3 GiB, which on a busy machine would count as a timeout instead.
  seconds=$([ "$fault" = none ] && echo 1 || echo 3)
  input_timeout=$([ "$fault" = timeout ] && echo 1 || echo 10)
  (status=0
   SELF_CHECK_FAULT=$fault fuzz_target "$dir/faulty_fuzz" "" "$dir/$fault" "$seconds" "$input_timeout" \
     >"$dir/$fault.out" 2>&1 || status=$?
   echo "$status" >"$dir/$fault.status") &
  pids+=($!)
done
wait "${pids[@]}"

bad=0
for c in "${cases[@]}"; do
  fault=${c%%:*} report=${c#*:}
  status=$(cat "$dir/$fault.status")
  if [ "$fault" = none ]; then
    ok=$([ "$status" -eq 0 ] && echo yes || echo no)
  else
    # The inputs' paths as plain text, not a pattern: the folder's path may hold any character.
    ok=$([ "$status" -ne 0 ] && grep -q "ERROR: .*$report" "$dir/$fault.out" &&
         grep -qF -- "  $dir/$fault/artifacts/faulty_fuzz/$fault-" "$dir/$fault.out" && echo yes || echo no)
  fi
  if [ "$ok" != yes ]; then
    echo "fuzz runner self-check: the run of a target with fault '$fault' on every input went wrong:"
    cat "$dir/$fault.out"
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "fuzz runner self-check: crash, leak, timeout and out-of-memory reported; clean run passes"
exit "$bad"
