#!/usr/bin/env bash
# Runs a Windows console program under wine for the build and for ctest:
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
#   wine-run.sh PREFIX        (only makes the prefix, for a caller that puts files into it first)
# Headless (no display), quiet, in PREFIX, which is made on first use under a lock so that
# parallel tests do not race to create it. Console line ends come back as "\n" so that the
# output parses as on Linux (gtest_discover_tests reads --gtest_list_tests); the program's own
# exit status is kept.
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
"$wine" "$@" | sed -u 's/\r$//'
