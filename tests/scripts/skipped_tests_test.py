#!/usr/bin/env python3
# The skip report of scripts/test names every test a run skipped: a CTest entry that answered 77,
# one whose skip pattern matched and one switched off (from CTest's JUnit file), and each test
# inside a GoogleTest program that called GTEST_SKIP or was switched off by DISABLED_ (from the reports in the test homes, sharded
# ones included), and fails; a run without a skip passes.
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
check = os.path.join(here, "..", "..", "scripts", "skipped-tests")


def run(tree):
    folder = os.path.join(here, "skipped_tests", tree)
    return subprocess.run([sys.executable, check, os.path.join(folder, "ctest-junit.xml"),
                           os.path.join(folder, "home")], capture_output=True, text=True)


failed = False
skips = run("skips")
named = {line.strip() for line in skips.stdout.splitlines()[1:]}
expected = {
    "xvfb_check (ctest: SKIP_RETURN_CODE=77)",
    "on_xvfb (ctest: SKIP_REGULAR_EXPRESSION_MATCHED)",
    "switched_off (ctest: disabled)",
    "Movies.ReadBack in alpha (ffprobe is not installed)",
    "Movies.DISABLED_Plays in alpha (disabled)",
    "Eps.DrawnByGhostscript in beta-1 (Ghostscript is not installed)",
}
if skips.returncode != 1:
    print(f"with skips: ended with {skips.returncode}, not 1:\n{skips.stdout}{skips.stderr}")
    failed = True
for line in sorted(expected - named):
    print(f"not named: {line}")
    failed = True
for line in sorted(named - expected):
    print(f"named but no skip: {line}")
    failed = True
clean = run("clean")
if clean.returncode != 0 or clean.stdout.strip() != "No test was skipped.":
    print(f"without skips: ended with {clean.returncode}:\n{clean.stdout}{clean.stderr}")
    failed = True
sys.exit(1 if failed else 0)
