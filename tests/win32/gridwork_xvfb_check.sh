#!/usr/bin/env bash
# Compares what a person sees with what the tests see: runs gridwork on the SDL backend under a
# virtual X display, takes a screenshot, and compares the SDL window's pixels with the headless
# capture the win32 tests write (CaptureAndPngOfTheProgramFrame).
# Usage: tests/win32/gridwork_xvfb_check.sh [build dir]   (needs xvfb-run and imagemagick)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

KELBOR_HOME="$out" "$build/tests/win32/win32_tests" --gtest_filter='UserTest.CaptureAndPngOfTheProgramFrame' >/dev/null
# SDL centres its 800x600 window on the 1024x768 screen.
KELBOR_DESKTOP=800x600 KELBOR_SCALE=1 ASAN_OPTIONS=detect_leaks=0 \
  xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
    '$build/apps/gridwork/gridwork' & pid=\$!
    sleep 3
    import -window root '$out/screen.png'
    kill \$pid"
convert "$out/screen.png" -crop 800x600+112+84 +repage "$out/sdl.png"
diff=$(compare -metric AE "$out/sdl.png" "$out/gridwork_headless.png" null: 2>&1 || true)
cp "$out/sdl.png" "$out/gridwork_headless.png" "${KELBOR_XVFB_KEEP:-/tmp}/" 2>/dev/null || true
echo "pixels that differ: $diff"
[ "$diff" = "0" ]
