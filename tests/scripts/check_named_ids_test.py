#!/usr/bin/env python3
# The check of named tool ids and input flags sees each form a bare number takes (a switch on a
# tool, a comparison, an assignment, a call, a palette list, a flag test or set, a file's own
# flag constant, a tracker's number, a key compared, stepped, set, switched on or handed to a key
# handler, a file's own name for a virtual key or a menu key, a menu key or its modifiers) and
# leaves alone the numbers that are neither: control ids, a pane's creation flags, another
# object's flags, keys the platform does not name, comments and strings. It sees a command by its
# four characters or a file's own name for one, a pane's draw kind, a window kind by its letter, a
# transform direction and a length's text mode by number, and leaves alone a format's own
# constant or chunk of a command's characters, the model's chunk tags and a test's made-up codes.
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
    "framework/Keys.cpp:2: a second name for a virtual key: kKeyUp",
    "framework/Keys.cpp:3: a second name for a menu key: kCtrl",
    "framework/Keys.cpp:7: key 8 by number: if (key == 8 || 40 == key)",
    "framework/Keys.cpp:7: key 40 by number: if (key == 8 || 40 == key)",
    "framework/Keys.cpp:10: key 0xBD by number: case 0xBD:",
    "framework/Keys.cpp:11: key 37 by number: return steps[key - 37];",
    "framework/Keys.cpp:13: key 8 by number: key = 8;",
    "framework/Keys.cpp:14: key 37 by number: canvas->KeyDown(37, 0);",
    "framework/Keys.cpp:15: menu key 0x9400 by number: menu->SetItemKey(3, 0x9400);",
    "framework/Keys.cpp:16: menu key modifier 0x2000 by number: modifiers |= 0x2000;",
    "framework/Keys.cpp:17: menu key 0x8000 by number: "
    "return MenuBar::FindCommandForKey(key, 0x8000);",
    "editors/Protocols.cpp:2: command VTOP by its characters",
    "editors/Protocols.cpp:2: a command named outside framework/Commands.h: kSurfaceCommandTop",
    "editors/Protocols.cpp:6: command VTOP by its characters",
    "editors/Protocols.cpp:7: command ZOOM by its characters",
    "editors/Protocols.cpp:8: command COLR by its characters",
    "editors/Protocols.cpp:10: draw kind 1 by number: Refresh(1);",
    "editors/Protocols.cpp:11: draw kind 3 by number: pane->Refresh(active ? 3 : 4);",
    "editors/Protocols.cpp:11: draw kind 4 by number: pane->Refresh(active ? 3 : 4);",
    "editors/Protocols.cpp:12: window kind 'M' by its letter: document->FindChildWindow('M');",
    "editors/Protocols.cpp:13: window kind 'Q' by its letter: "
    "SetDocumentWindowFactory('Q', NewLighting);",
    "editors/Protocols.cpp:14: window kind 'P' by its letter: if (kind == 'P' || kind != 'S')",
    "editors/Protocols.cpp:14: window kind 'S' by its letter: if (kind == 'P' || kind != 'S')",
    "editors/Protocols.cpp:15: transform direction 1 by number: "
    "return view->TransformPoint(1, x, y, z).x + view->ViewToWorld(0, x, y).y;",
    "editors/Protocols.cpp:15: transform direction 0 by number: "
    "return view->TransformPoint(1, x, y, z).x + view->ViewToWorld(0, x, y).y;",
    "editors/Protocols.cpp:16: length text mode 0x11 by number: "
    "FormatFeetInches(text, sizeof text, value, 0x11);",
    "editors/Protocols.cpp:17: length text mode 2 by number: "
    "return ParseFeetInches(text, &value, 2) + (mode & 15);",
    "editors/Protocols.cpp:17: length text mode 15 by number: "
    "return ParseFeetInches(text, &value, 2) + (mode & 15);",
    "tests/Commands_test.cpp:5: command COLR by its characters",
}
expect_report("check-named-ids", "named_ids", expected)
