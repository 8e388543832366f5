# Runs one of the tree checks in scripts/ over a made-up tree beside this file and compares its
# report, line for line, with what it should find there. The check must end with 1 (it found
# something) and report every expected line and nothing else.
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))


def expect_report(check_name, tree, expected, options=()):
    check = os.path.join(here, "..", "..", "scripts", check_name)
    run = subprocess.run([sys.executable, check, *options, os.path.join(here, tree)],
                         capture_output=True, text=True)
    found = {line.strip() for line in run.stdout.splitlines()[1:]}
    failed = False
    if run.returncode != 1:
        print(f"{check_name} ended with {run.returncode}, not 1:\n{run.stdout}{run.stderr}")
        failed = True
    for line in sorted(expected - found):
        print(f"not reported: {line}")
        failed = True
    for line in sorted(found - expected):
        print(f"reported but allowed: {line}")
        failed = True
    sys.exit(1 if failed else 0)
