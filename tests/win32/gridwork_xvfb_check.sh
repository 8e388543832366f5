#!/usr/bin/env bash
# Compares what a person sees with what the tests see: runs gridwork on the SDL backend under a
# virtual X display, takes a screenshot, and compares the SDL window's pixels with the headless
# capture of the same start-up frame (GoldenTest.StartupFrameForTheXvfbComparison): the frame
# with its menu bar, info line and an untitled document.
# Usage: tests/win32/gridwork_xvfb_check.sh [build dir]   (needs xvfb-run and imagemagick;
# answers 77, "skipped", without them)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
. tests/support/xvfb_compare.sh

KELBOR_HOME="$out" "$build/tests/framework/framework_tests" \
  --gtest_filter='GoldenTest.StartupFrameForTheXvfbComparison' >/dev/null
# SDL centres its 800x600 window on the 1024x768 screen. The program keeps its preferences in
# a home of its own here, and the pointer stays off its window. The display number starts at a
# random place, so that checks running at the same time do not share a server.
KELBOR_HOME="$out" KELBOR_DESKTOP=800x600 KELBOR_SCALE=1 ASAN_OPTIONS=detect_leaks=0 \
  xvfb-run -n $((100 + RANDOM % 800)) -a -s "-screen 0 1024x768x24" sh -c "
    '$build/apps/gridwork/gridwork' & pid=\$!
    # The splash spins first; wait until the frame matches, or at most three minutes.
    for i in \$(seq 180); do
      sleep 1
      import -window root '$out/screen.png'
      convert '$out/screen.png' -crop 800x600+112+84 +repage '$out/sdl.png'
      if [ \$(compare -metric AE '$out/sdl.png' '$out/gridwork_headless.png' null: 2>&1 || true) = 0 ]; then
        break
      fi
    done
    kill \$pid; wait \$pid || true"
compare_with_capture 800x600+112+84 gridwork_headless.png
