# The libFuzzer run of one target, sourced by run.sh and self_check.sh.
#
# fuzz_target TARGET SEEDS OUT SECONDS [INPUT_TIMEOUT]
#   Runs TARGET for SECONDS from the seed folder SEEDS (none when empty), new inputs going to a
#   scratch corpus so that the seeds stay as they are. The whole log goes to OUT/NAME.log and the
#   reproducing inputs that libFuzzer writes (crash-*, leak-*, timeout-*, oom-*) to
#   OUT/artifacts/NAME/. A run that does not end cleanly, or that leaves such an input, fails
#   (status 1): the report (the log from its first error line on) and the inputs' paths are printed.
#   INPUT_TIMEOUT is the time one input may take (10 s by default).
fuzz_target() {
  local target=$1 seeds=$2 out=$3 seconds=$4 input_timeout=${5:-10}
  local name log artifacts work status=0
  name=$(basename "$target")
  log=$out/$name.log
  artifacts=$out/artifacts/$name
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  work=$(mktemp -d)
  local corpora=("$work")
  [ -n "$seeds" ] && corpora+=("$seeds")
  "$target" -max_total_time="$seconds" -max_len=8192 -timeout="$input_timeout" -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${corpora[@]}" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  # One path a line, kept whole: the build folder's path may hold blanks.
  local -a inputs
  mapfile -t inputs < <(find "$artifacts" -type f | sort)
  if [ "$status" -eq 0 ] && [ ${#inputs[@]} -eq 0 ]; then
    grep -E '^(stat::number_of_executed_units|Done)' "$log" || true
    return 0
  fi
  echo "$name FAILED (exit status $status); full log: $log"
  # The sanitizers' and libFuzzer's reports start "==PID==ERROR:" or "==PID== ERROR:"; undefined
  # behaviour starts with "runtime error:". Without either, the end of the log says what happened.
  local first
  first=$(grep -n -m1 -E '==[0-9]+== ?ERROR|runtime error:' "$log" | cut -d: -f1 || true)
  if [ -n "$first" ]; then
    tail -n +"$first" "$log" | head -n 120
  else
    tail -n 40 "$log"
  fi
  if [ ${#inputs[@]} -gt 0 ]; then
    echo "reproducing input(s) (run: $target FILE):"
    printf '  %s\n' "${inputs[@]}"
  else
    echo "no reproducing input was written"
  fi
  return 1
}
