// Shared between the window manager (user) and GDI: the pixels a window's device context draws
// into. Not part of the Win32 surface the programs see.
#pragma once
#include "win32/types.h"

// The virtual desktop (or any other window-backed target): 32-bit BGRX, top-down.
struct Win32Surface {
    uint32_t* bits;
    int width;
    int height;
    int stride; // in pixels
};

// A device context on a surface. Client (0,0) maps to (originX, originY) on the surface; clip is
// a region in surface coordinates that the DC copies (NULL: the whole surface).
HDC GdiCreateSurfaceDC(Win32Surface* surface, int originX, int originY, HRGN clip);
// Ends a surface DC (ReleaseDC and EndPaint come here).
BOOL GdiDeleteSurfaceDC(HDC dc);
