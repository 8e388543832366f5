#!/usr/bin/env python3
# The check of named tool ids and input flags sees each form a bare number takes (a switch on a
# tool, a comparison, an assignment, a call, a palette list, a flag test or set, a file's own
# flag constant, a tracker's number) and leaves alone the numbers that are neither: control ids, a pane's creation
# flags, another object's flags, comments and strings, and the tumble editor's files.
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
from report_check import expect_report  # noqa: E402

expected = {
    "editors/Bare.cpp:2: a second name for an input flag: kFlagShift",
    "editors/Bare.cpp:7: tool id 56 by number",
    "editors/Bare.cpp:8: tool id 56 by number",
    "editors/Bare.cpp:11: tool id 180 by number",
    "editors/Bare.cpp:11: input flag by number: if (tool == 180 && (arg & 8))",
    "editors/Bare.cpp:12: tool id 57 by number",
    "editors/Bare.cpp:17: input flag by number: if (flags & 0x10000)",
    "editors/Bare.cpp:18: tool id 180 by number",
    "editors/Bare.cpp:19: tool id 57 by number",
    "editors/Bare.cpp:19: input flag by number: if (GetId(0) == 57 || !(flags & (4 | 8)))",
    "editors/Bare.cpp:20: tool id 56 by number",
    "editors/Bare.cpp:21: tool id 70 by number",
    "editors/Bare.cpp:27: tool id 56 by number",
    "editors/Bare.cpp:28: tool id 57 by number",
    "editors/Bare.cpp:31: input flag by number: "
    "int Pane::KeyDown(int key, int modifiers) { return (modifiers & 0x12) ? 0 : key; }",
    "editors/Bare.cpp:35: input flag by number: flags |= msg == 1 ? 0x20000 : 0x40000;",
    "editors/Bare.cpp:41: tracker number 2 in a case",
    "editors/Bare.cpp:42: tracker number 3: SelectionTracker(3, x, y, flags);",
    "editors/Bare.cpp:45: tracker number 3: if (trackState == 3 || GetTrackState() != 0)",
    "editors/Bare.cpp:45: tracker number 0: if (trackState == 3 || GetTrackState() != 0)",
    "editors/Bare.cpp:46: tracker number 4: DrawEditFeedback(x, y, flags, 4);",
    "editors/Bare.cpp:47: tracker number 0: trackState = 0;",
}
expect_report("check-named-ids", "named_ids", expected)
