#!/usr/bin/env bash
# Builds the library, the simulated oscilloscope, the stand-in VISA library and the C host
# example (Release, in build/example), starts the simulator on a free loopback port, runs the
# example against it and stops the simulator again.
#
# Usage: bash scripts/run-example.sh [FOLDER]
#   FOLDER  where the example writes wave.bin, wave.csv, wave_from_bin.csv and screen.bmp
#           (default: build/example/output in the repository)
#           A relative FOLDER is taken from the current directory, as with any command.
set -euo pipefail
out=
if [ -n "${1:-}" ]; then
  out=$(realpath -m -- "$1")
fi
cd "$(dirname "$0")/.."
build=build/example
out=${out:-$PWD/$build/output}
jobs=$(nproc 2>/dev/null || echo 2)

# Only what the example needs: no test or benchmark dependencies.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNELO_BUILD_TESTS=OFF -DVARNELO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target Varnelo varnelo-scope-sim varnelo_sim_visa varnelo_host_example
mkdir -p "$out"

work=$(mktemp -d)
sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    for _ in $(seq 30); do  # at most 3 s, then no more asking
      kill -0 "$sim_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=
  rm -rf "$work"
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

# Made before the simulator starts: the loop below may read it before the job's redirection has.
: >"$work/sim.out"
"$build/sim/varnelo-scope-sim" --port 0 >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
port=
for _ in $(seq 50); do  # the port is the first whole line, within 5 s
  if [ "$(wc -l <"$work/sim.out")" -ge 1 ]; then
    port=$(head -n 1 "$work/sim.out")
    break
  fi
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if ! [[ "$port" =~ ^[0-9]+$ ]]; then
  echo "the simulator did not report its port" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

resource="TCPIP::127.0.0.1::${port}::SOCKET"
echo "== simulator on port $port; running the example"
status=0
LD_LIBRARY_PATH="$PWD/$build/sim/visa-lib" timeout 120 "$build/examples/varnelo_host_example" "$resource" "$out" ||
  status=$?
echo "== files in $out:"
ls -l "$out"
exit "$status"
