// Shared between the window manager (user) and GDI: the pixels a window's device context draws
// into. Not part of the Win32 surface the programs see.
#pragma once
#include "win32/types.h"

#include <vector>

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
// Replaces a surface DC's clip (surface coordinates; NULL: the whole surface), as a window DC's
// visible region follows the windows that come over it or go.
BOOL GdiSetSurfaceDCClip(HDC dc, HRGN clip);

// The pixels and size of every surface are guarded by one lock, GDI's: drawing holds it, and so
// must whoever reallocates a surface or reads its pixels outside a DC. Where the window manager's
// lock is needed as well, it is taken first.
void GdiLockSurfaces(void);
void GdiUnlockSurfaces(void);
// Remembers the areas drawn on a surface until they are taken (the desktop, for presenting).
void GdiTrackSurface(Win32Surface* surface);
// Adds an area (surface coordinates; NULL for all of it) to what was drawn.
void GdiSurfaceDirty(Win32Surface* surface, const RECT* area);
// The areas drawn since the last call, cut to the surface and not overlapping; then forgets them.
// Call with the surface lock held.
std::vector<RECT> GdiTakeSurfaceDirty(Win32Surface* surface);
