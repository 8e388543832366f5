#!/usr/bin/env bash
# Compares what a person sees with what the tests see: runs pakbench on the SDL backend under a
# virtual X display beside the settings file of PakbenchWindowTest.StartupFrameForTheXvfbComparison
# (a copy of the program in that folder, so its Pakbench.INI is the test's), takes a
# screenshot, and compares the SDL window's pixels with the headless capture of the same frame.
# Usage: tests/workstation/pakbench_xvfb_check.sh [build dir]   (needs xvfb-run and imagemagick;
# answers 77, "skipped", without them)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/test}
. tests/support/xvfb_compare.sh

KELBOR_HOME="$out" "$build/tests/workstation/workstation_tests" \
  --gtest_filter='PakbenchWindowTest.StartupFrameForTheXvfbComparison' >/dev/null
cp "$build/apps/pakbench/pakbench" "$out/pakbench-xvfb/pakbench"
# Pakbench's 800x600 window opens two steps of 48 pixels right of and below the centre of the
# 1024x768 screen, kept inside it: at (208, 168). The pointer stays off the window.
KELBOR_HOME="$out" KELBOR_DESKTOP=800x600 KELBOR_SCALE=1 ASAN_OPTIONS=detect_leaks=0 \
  xvfb-run -n $((100 + RANDOM % 800)) -a -s "-screen 0 1024x768x24" sh -c "
    '$out/pakbench-xvfb/pakbench' & pid=\$!
    # Until the window has shown and two screenshots a second apart agree (a deadline of minutes: a loaded machine starts it slowly).
    for i in \$(seq 300); do
      sleep 1
      import -window root '$out/next.png'
      if [ -f '$out/screen.png' ] && [ \$(convert '$out/next.png' -format '%[fx:p{208,168}.b > 0]' info:) = 1 ] \\
         && [ \$(compare -metric AE '$out/next.png' '$out/screen.png' null: 2>&1 || true) = 0 ]; then
        break
      fi
      mv '$out/next.png' '$out/screen.png'
    done
    kill \$pid; wait \$pid || true"
compare_with_capture 800x600+208+168 pakbench_headless.png
