// The class library's extent: a SIZE with arithmetic.
#pragma once
#include <win32/windows.h>

// Adds constructors, comparison and component-wise arithmetic to SIZE without adding data; nothing
// clamps the result, so an extent can become negative.
class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    CSize(POINT p) : SIZE{p.x, p.y} {}
    // The casts to short keep the sign of each half: 0xFFFF0010 gives cx 16 and cy -1.
    explicit CSize(DWORD packed) : SIZE{(short)LOWORD(packed), (short)HIWORD(packed)} {}

    BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
    BOOL operator!=(SIZE s) const { return !(*this == s); }
    void operator+=(SIZE s)
    {
        cx += s.cx;
        cy += s.cy;
    }
    void operator-=(SIZE s)
    {
        cx -= s.cx;
        cy -= s.cy;
    }
    CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};
