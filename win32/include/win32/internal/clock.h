// The clock override the test driver sets. GetTickCount and the window manager's timers both
// read it, so a test moves every notion of "now" at once.
#pragma once
#include "win32/types.h"

// Answers TRUE with the overriding tick count when a test has set the clock.
BOOL Win32ClockOverride(DWORD* ticks);
