#!/usr/bin/env bash
# Runs a Windows console program under wine for the build and for ctest:
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
#   wine-run.sh PREFIX        (only makes the prefix, for a caller that puts files into it first)
# Headless (no display), quiet, in PREFIX, which is made on first use under a lock so that
# parallel tests do not race to create it. Console line ends come back as "\n" so that the
# output parses as on Linux (gtest_discover_tests reads --gtest_list_tests); the program's own
# exit status is kept. Its output comes when it ends.
set -u -o pipefail
prefix=$1
shift
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=$(command -v wine || echo /usr/lib/wine/wine64)
# Without the wrapper script, wine64 needs to be told where its loader is.
[[ -x /usr/lib/wine/wine64 && -z ${WINELOADER:-} ]] && export WINELOADER=/usr/lib/wine/wine64

# wineboot returns once the prefix is usable; the registry reaches the disk only when the
# wineserver ends, so a marker of our own says the prefix is ready.
ready=$prefix/.ready
if [[ ! -f $ready ]]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock -w 300 9 || exit 1
    if [[ ! -f $ready ]]; then
      timeout 240 "$wine" wineboot --init >/dev/null 2>&1 && touch "$ready"
    fi
  ) 9>"$prefix.lock" || { echo "wine-run: could not create the wine prefix $prefix" >&2; exit 125; }
fi

[[ $# -eq 0 ]] && exit 0

# Now and then, with many programs starting at once, wine ends a program with status 1 before it
# has written anything. The test programs write before they run a test, so a run that ends so is
# taken for a start that failed, and run once more (saying so); any other end is the program's.
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$wine" "$@" >"$out" 2>"$err"
  status=$?
  [[ $status -eq 1 && ! -s $out && ! -s $err && $attempt -eq 1 ]] || break
  echo "wine-run: $1 ended with status 1 before writing anything: started again" >&2
done
sed 's/\r$//' "$out"
cat "$err" >&2
exit "$status"
