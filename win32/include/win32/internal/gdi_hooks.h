// What GDI asks of the window manager without depending on it. Not part of the Win32 surface.
#pragma once
#include "win32/types.h"

// FillRect accepts (HBRUSH)(COLOR_xxx + 1) as Win32 does; the colour comes from this provider
// (the window manager's GetSysColor). Without one, the classic Windows 95 colours are used.
typedef COLORREF (*GdiSysColorProvider)(int index);
void GdiSetSysColorProvider(GdiSysColorProvider provider);
