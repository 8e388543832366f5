// The caret: drawn by inverting its rectangle in the owner's client area, so drawing it twice
// takes it away again; a thread timer of the owner's thread makes it blink on the test clock.
#include "win32/user/caret_internal.h"
#include "win32/kernel_hooks.h"
#include "win32/user/user_internal.h"
#include "win32/user.h"
#include "win32/userext.h"

#include <mutex>

namespace {

struct Caret {
    std::mutex lock;
    HWND owner = nullptr;
    DWORD thread = 0;
    HBITMAP bitmap = nullptr; // NULL solid, (HBITMAP)1 grey, else the shape
    int width = 0;
    int height = 0;
    POINT pos{};
    int hidden = 0; // ShowCaret undoes one HideCaret; 0 means shown
    bool drawn = false; // whether the inverted rectangle is on the screen now
    UINT_PTR timer = 0;
    UINT blink = 530;
    bool painting = false; // the owner is between BeginPaint and EndPaint
};

Caret& C()
{
    static Caret* c = new Caret();
    return *c;
}

void Invert(Caret& c)
{
    HDC dc = GetDC(c.owner);
    if (!dc)
        return;
    if (c.bitmap == nullptr) {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    } else if (c.bitmap == (HBITMAP)1) {
        static const WORD grey[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        HBITMAP pattern = CreateBitmap(8, 8, 1, 1, grey);
        HBRUSH brush = CreatePatternBrush(pattern);
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
        SelectObject(dc, old);
        DeleteObject(brush);
        DeleteObject(pattern);
    } else {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    ReleaseDC(c.owner, dc);
    c.drawn = !c.drawn;
}

// A caret whose window has gone is forgotten (its pixels went with the window).
bool Alive(Caret& c)
{
    if (c.owner && !IsWindow(c.owner)) {
        if (c.timer && c.thread == GetCurrentThreadId())
            KillTimer(nullptr, c.timer);
        c.owner = nullptr;
        c.timer = 0;
        c.drawn = false;
    }
    return c.owner != nullptr;
}

void Erase(Caret& c)
{
    if (c.drawn)
        Invert(c);
}

void CALLBACK Blink(HWND, UINT, UINT_PTR, DWORD)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!Alive(c) || c.hidden > 0 || c.painting)
        return;
    // Headless, nobody watches the caret blink: it blinks only on a clock a test holds, so a
    // picture taken while the clock runs never depends on how long the test took.
    if (!user::CurrentBackend() && !kelbor::TickCountFrozen() && c.drawn)
        return;
    Invert(c);
}

// Starts the blink cycle over with the caret visible.
void Restart(Caret& c)
{
    if (c.thread == GetCurrentThreadId())
        c.timer = SetTimer(nullptr, c.timer, c.blink, Blink);
    if (c.hidden == 0 && !c.drawn && !c.painting)
        Invert(c);
}

bool Owns(Caret& c, HWND hwnd)
{
    if (!Alive(c) || (hwnd && hwnd != c.owner)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

void Destroy(Caret& c)
{
    if (Alive(c))
        Erase(c);
    if (c.timer && c.thread == GetCurrentThreadId())
        KillTimer(nullptr, c.timer);
    c.timer = 0;
    c.owner = nullptr;
    c.drawn = false;
}

} // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    Destroy(c);
    if (bitmap && bitmap != (HBITMAP)1) {
        BITMAP bm{};
        if (!GetObject(bitmap, sizeof bm, &bm)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    c.owner = hwnd;
    c.thread = GetCurrentThreadId();
    c.bitmap = bitmap;
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.hidden = 1;
    c.drawn = false;
    c.timer = 0;
    return TRUE;
}

BOOL DestroyCaret(void)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!Alive(c)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    Destroy(c);
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!Owns(c, hwnd))
        return FALSE;
    if (c.hidden > 0 && --c.hidden == 0)
        Restart(c);
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!Owns(c, hwnd))
        return FALSE;
    c.hidden++;
    Erase(c);
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!Owns(c, nullptr))
        return FALSE;
    if (c.pos.x == x && c.pos.y == y)
        return TRUE;
    Erase(c);
    c.pos = POINT{x, y};
    if (c.hidden == 0)
        Restart(c);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT pt)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (!pt || !Owns(c, nullptr))
        return FALSE;
    *pt = c.pos;
    return TRUE;
}

UINT GetCaretBlinkTime(void)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    return c.blink;
}

BOOL SetCaretBlinkTime(UINT ms)
{
    if (ms == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    c.blink = ms;
    if (c.timer && c.thread == GetCurrentThreadId())
        c.timer = SetTimer(nullptr, c.timer, c.blink, Blink);
    return TRUE;
}

namespace user {

void CaretPaintBegins(HWND hwnd)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.owner == hwnd && Alive(c)) {
        Erase(c);
        c.painting = true;
    }
}

void ResetCaret()
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    Destroy(c);
    c.painting = false;
    c.blink = 530;
}

void CaretPaintEnds(HWND hwnd)
{
    Caret& c = C();
    std::lock_guard<std::mutex> g(c.lock);
    if (c.owner == hwnd && c.painting) {
        c.painting = false;
        if (Alive(c) && c.hidden == 0 && !c.drawn)
            Invert(c);
    }
}

} // namespace user
