#!/usr/bin/env python3
# The hook index's check sees what the document leaves out or gets wrong: a service or a table of
# hooks (by its name, or set from another folder) without its row, a row the code no longer has,
# and a walk-through that names what the code lacks, places a routine in a file that does not
# define it or does not exist, or says one routine calls another that it does not call. It leaves
# alone a fixed table, a struct that is not all function pointers, a table emptied, a service
# taken back, and what is right.
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
from report_check import expect_report  # noqa: E402

doc = "docs/architecture.md"
expected = {
    f"{doc}: the code has, the tables lack: "
    "| `DrawServices` | low/Hooks.h | StartUp (high/Start.cpp) |",
    f"{doc}: the code has, the tables lack: "
    "| `Progress` (a table: open, close) | low/Hooks.h | StartUp (high/Start.cpp) |",
    f"{doc}: the code has, the tables lack: "
    "| `ViewTable` (a table: draw, erase) | low/Hooks.h | StartUp (high/Start.cpp) |",
    f"{doc}: the tables have, the code lacks: | `OldHook` | low/Hooks.h | only tests |",
    f"run scripts/hook-index and copy its tables into {doc}",
    f"{doc}:6: the walk-through says `Finish` calls `Paint`, which it does not",
    f"{doc}:7: the walk-through names `Vanished`, which the code does not have",
    f"{doc}:8: the walk-through places `Paint` in low/Hooks.h, which does not define it",
    f"{doc}:9: the walk-through places `PaintHook` in low/Missing.cpp, which does not exist",
}
expect_report("hook-index", "hook_index", expected, ["--check"])
