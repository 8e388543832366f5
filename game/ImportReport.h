// The modal report at the end of a map import.
#pragma once

#include "game/MapReader.h"
#include "win32/windows.h"

// Shows the report ("Kelbor Gridwork", the title and the four count lines) and waits until OK
// or the window's close ends it; 1.
int ShowResultsReport(const char* title, const ImportCounts& counts);
// Told when the report is on screen, before it waits for the user.
extern void (*ImportReportShownHook)(HWND dialog);
