#!/usr/bin/env python3
# The layering check sees an upward use in every form it can be written: quoted, angled, through
# ./ and ../, in .inl and .hpp files, a sibling layer, and links in a sub-folder or a variable.
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
from report_check import expect_report  # noqa: E402

expected = {
    'low/Angled.inl:1: includes <high/Top.h>, of high, which low does not build on',
    'low/Here.cpp:1: includes "./../mid/Middle.h", of mid, which low does not build on',
    'low/Parent.hpp:1: includes "../high/Top.h", of high, which low does not build on',
    'low/Quoted.h:1: includes "high/Top.h", of high, which low does not build on',
    'other/Sibling.h:1: includes "mid/Middle.h", of mid, which other does not build on',
    'low/sub/CMakeLists.txt:4: target_link_libraries names high, of high, which low does not build on',
    'other/CMakeLists.txt:2: kelbor_library names high, of high, which other does not build on',
}
expect_report("check-layers", "layers", expected)
