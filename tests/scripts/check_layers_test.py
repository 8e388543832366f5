#!/usr/bin/env python3
# The layering check sees an upward use in every form it can be written: quoted, angled, through
# ./ and ../, in .inl and .hpp files, a sibling layer, and links in a sub-folder or a variable.
import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
check = os.path.join(here, "..", "..", "scripts", "check-layers")
run = subprocess.run([sys.executable, check, os.path.join(here, "layers")],
                     capture_output=True, text=True)
expected = {
    'low/Angled.inl:1: includes <high/Top.h>, of high, which low does not build on',
    'low/Here.cpp:1: includes "./../mid/Middle.h", of mid, which low does not build on',
    'low/Parent.hpp:1: includes "../high/Top.h", of high, which low does not build on',
    'low/Quoted.h:1: includes "high/Top.h", of high, which low does not build on',
    'other/Sibling.h:1: includes "mid/Middle.h", of mid, which other does not build on',
    'low/sub/CMakeLists.txt:4: target_link_libraries names high, of high, which low does not build on',
    'other/CMakeLists.txt:2: kelbor_library names high, of high, which other does not build on',
}
found = {line.strip() for line in run.stdout.splitlines()[1:]}
failed = False
if run.returncode != 1:
    print(f"check-layers ended with {run.returncode}, not 1:\n{run.stdout}{run.stderr}")
    failed = True
for line in sorted(expected - found):
    print(f"not reported: {line}")
    failed = True
for line in sorted(found - expected):
    print(f"reported but allowed: {line}")
    failed = True
sys.exit(1 if failed else 0)
