#!/usr/bin/env bash
# The main road under wine, end to end:
#   main_road.sh WINE_RUN PREFIX SIMULATOR VISA32_DLL HOST_EXE WORK_DIR
# Starts the Linux simulator on a free loopback port, puts the stand-in visa32.dll into the system
# directory of the wine prefix PREFIX (its own: the unit tests' prefix must stay without a VISA
# library), runs the host program there with WORK_DIR as its current folder, and stops the
# simulator again on every way out. Every wait is bounded.
set -euo pipefail
wine_run=$1 prefix=$2 simulator=$3 visa_dll=$4 host=$5 work=$6

sim_pid=
host_pid=
stop() {
  local pid
  for pid in $host_pid $sim_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  host_pid= sim_pid=
}
trap stop EXIT
trap 'exit 130' INT TERM HUP

rm -rf "$work"
mkdir -p "$work"

# The simulator's own limit outlasts the test's, so it ends even if this script is killed outright.
timeout 300 "$simulator" --port 0 >"$work/simulator.out" 2>"$work/simulator.err" &
sim_pid=$!
port=
for _ in $(seq 100); do # 10 s
  port=$(head -n 1 "$work/simulator.out" 2>/dev/null || true)
  [[ $port =~ ^[0-9]+$ ]] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "main_road: the simulator ended before it printed its port" >&2
    cat "$work/simulator.err" >&2
    exit 1
  fi
  sleep 0.1
done
if ! [[ $port =~ ^[0-9]+$ ]]; then
  echo "main_road: the simulator printed no port within 10 s" >&2
  exit 1
fi
echo "simulator on 127.0.0.1:$port"

# A 64-bit prefix keeps its 64-bit DLLs in system32.
bash "$wine_run" "$prefix"
system_dir=$prefix/drive_c/windows/system32
[[ -d $system_dir ]] || { echo "main_road: no $system_dir" >&2; exit 1; }
cp -f "$visa_dll" "$system_dir/visa32.dll"

cd "$work"
status=0
# In the background: a signal then ends the wait at once, and the trap stops both programs.
timeout 180 bash "$wine_run" "$prefix" "$host" "$port" &
host_pid=$!
wait "$host_pid" || status=$?
host_pid=
if [[ $status -ne 0 ]]; then
  echo "main_road: the host program failed (exit status $status); simulator messages:" >&2
  cat "$work/simulator.err" >&2
fi
exit "$status"
