#!/usr/bin/env bash
# A sanitised program on the SDL backend under a virtual X display ends with 0: what SDL's
# system libraries (D-Bus, X11, the GL driver) leak is not reported as the program's leak.
# Usage: tests/win32/sdl_leaks_xvfb_check.sh <program>   (answers 77, "skipped", without
# xvfb-run or where the SDL desktop cannot start)
set -uo pipefail
program=$1
if ! command -v xvfb-run >/dev/null; then
  echo "skipped: xvfb-run is not installed"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The leak check stays on (the sanitisers' default); the display number starts at a random
# place, so that checks running at the same time do not share a server.
unset LSAN_OPTIONS
export ASAN_OPTIONS=detect_leaks=1
KELBOR_HOME="$out" xvfb-run -n $((100 + RANDOM % 800)) -a -s "-screen 0 1024x768x24" \
  "$program" >"$out/log" 2>&1
code=$?
cat "$out/log"
if [ $code -ne 0 ] && [ $code -ne 77 ] && grep -q "LeakSanitizer" "$out/log"; then
  echo "the leak checker failed the program"
fi
exit $code
