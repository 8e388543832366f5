// A test's say over what GDI asks of the window manager. Not part of the Win32 surface.
#pragma once
#include "win32/types.h"

// FillRect accepts (HBRUSH)(COLOR_xxx + 1) as Win32 does; the colour comes from this provider,
// or from GetSysColor (the one colour table) when none is set.
typedef COLORREF (*GdiSysColorProvider)(int index);
void GdiSetSysColorProvider(GdiSysColorProvider provider);
