// Invalidation, update areas and the paint cycle.
#include "win32/user/user_internal.h"

#include <algorithm>
#include <functional>

namespace user {
HDC MakeWindowDC(HWND hwnd, bool client, bool update);
void FreeWindowDC(HDC dc);
bool WindowMatches(HWND hwnd, HWND filter);
} // namespace user

using namespace user;

namespace {

RECT ClientBox(const Window* w) {
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Adds a client-coordinate rectangle to the update area.
void UpdateAdd(Window* w, const RECT& r, bool erase) {
    RECT box = ClientBox(w), clipped;
    if (!IntersectRect(&clipped, &r, &box))
        return;
    if (w->invalid)
        UnionRect(&w->update, &w->update, &clipped);
    else
        w->update = clipped;
    w->invalid = true;
    if (erase)
        w->erase = true;
}

// Removes a rectangle; the area is kept as one bounding rectangle, so only a cover validates.
void UpdateSubtract(Window* w, const RECT* r) {
    if (!w->invalid)
        return;
    if (r) {
        RECT both;
        UnionRect(&both, &w->update, r);
        if (!EqualRect(&both, r))
            return;
    }
    w->invalid = false;
    w->erase = false;
    SetRectEmpty(&w->update);
}

bool NeedsPaint(const Window* w) { return w->invalid || w->ncPaint || w->internalPaint; }

void Walk(Window* w, const std::function<bool(Window*)>& f) {
    if (!f(w))
        return;
    for (Window* c : w->children)
        Walk(c, f);
}

} // namespace

namespace user {

void InvalidateWhole(Window* w, bool erase, bool frame) {
    UpdateAdd(w, ClientBox(w), erase);
    if (frame)
        w->ncPaint = true;
    if (w->queue)
        Wake(*w->queue, QS_PAINT);
}

HWND FindPaintWindow(Queue& q, HWND filter) {
    HWND found = nullptr;
    Walk(S().desktop, [&](Window* w) {
        if (found)
            return false;
        if (w != S().desktop && !(w->style & WS_VISIBLE))
            return false;
        if (w->queue.get() == &q && NeedsPaint(w) && WindowMatches(w->hwnd, filter)) {
            found = w->hwnd;
            return false;
        }
        return true;
    });
    return found;
}

// Everything under a screen area must draw itself again (there is no backing store).
void ExposeScreen(const RECT& area, HWND except) {
    bool desktop = false;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* ex = Find(except);
        Walk(S().desktop, [&](Window* w) {
            if (w == S().desktop) {
                desktop = true;
                return true;
            }
            if (!(w->style & WS_VISIBLE) || w == ex)
                return false;
            RECT sr = ScreenRect(w), hit;
            if (!IntersectRect(&hit, &sr, &area))
                return false;
            RECT cr = ScreenClientRect(w), inClient;
            if (IntersectRect(&inClient, &cr, &hit)) {
                OffsetRect(&inClient, -cr.left, -cr.top);
                UpdateAdd(w, inClient, true);
            }
            if (!EqualRect(&sr, &cr))
                w->ncPaint = true;
            if (w->queue)
                Wake(*w->queue, QS_PAINT);
            return true;
        });
    }
    if (desktop)
        DrawDesktop(area);
}

} // namespace user

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME | (erase ? RDW_ERASE : 0));
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN, BOOL erase) { return InvalidateRect(hwnd, nullptr, erase); }

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE);
}

BOOL ValidateRgn(HWND hwnd, HRGN) { return ValidateRect(hwnd, nullptr); }

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = hwnd ? FindOrFail(hwnd) : S().desktop;
        if (!w)
            return FALSE;
        std::function<void(Window*, bool)> apply = [&](Window* x, bool top) {
            if (x != S().desktop) {
                RECT r = rect && top ? *rect : ClientBox(x);
                if (flags & RDW_INVALIDATE) {
                    UpdateAdd(x, r, (flags & RDW_ERASE) != 0);
                    if ((flags & RDW_FRAME) && (top || (flags & RDW_ALLCHILDREN)))
                        x->ncPaint = true;
                }
                if (flags & RDW_INTERNALPAINT)
                    x->internalPaint = true;
                if (flags & RDW_VALIDATE) {
                    UpdateSubtract(x, rect && top ? rect : nullptr);
                    if (flags & RDW_NOFRAME)
                        x->ncPaint = false;
                }
                if (flags & RDW_NOINTERNALPAINT)
                    x->internalPaint = false;
                if (x->queue)
                    Wake(*x->queue, QS_PAINT);
            }
            bool kids = (flags & RDW_ALLCHILDREN) ||
                        (!(flags & RDW_NOCHILDREN) && x != S().desktop && !(x->style & WS_CLIPCHILDREN) &&
                         (flags & RDW_INVALIDATE)) ||
                        x == S().desktop;
            if (kids && !(flags & RDW_NOCHILDREN || (x == S().desktop && !(flags & RDW_ALLCHILDREN) && hwnd)))
                for (Window* c : x->children)
                    apply(c, false);
        };
        apply(w, true);
    }
    if (!hwnd && (flags & RDW_INVALIDATE)) {
        RECT all;
        {
            std::lock_guard<std::mutex> g(S().lock);
            all = S().desktop->window;
        }
        DrawDesktop(rect ? *rect : all);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd ? hwnd : GetDesktopWindow());
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    std::vector<HWND> todo;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        DWORD me = ThisThread();
        Walk(w, [&](Window* x) {
            if (x != S().desktop && !(x->style & WS_VISIBLE))
                return false;
            if (x != S().desktop && x->thread == me && NeedsPaint(x))
                todo.push_back(x->hwnd);
            return true;
        });
    }
    for (HWND h : todo)
        if (IsWindow(h))
            SendMessageA(h, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    bool needErase;
    BOOL result;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        if (rect)
            *rect = w->invalid ? w->update : RECT{0, 0, 0, 0};
        result = w->invalid;
        needErase = erase && w->invalid && w->erase;
        if (needErase)
            w->erase = false;
    }
    if (needErase) {
        HDC dc = GetDC(hwnd);
        SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0);
        ReleaseDC(hwnd, dc);
    }
    return result;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
    if (!ps) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *ps = PAINTSTRUCT{};
    bool nc, erase;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return nullptr;
        nc = w->ncPaint;
        w->ncPaint = false;
    }
    if (nc)
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    HDC dc = MakeWindowDC(hwnd, true, true);
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w) {
            FreeWindowDC(dc);
            return nullptr;
        }
        ps->rcPaint = w->invalid ? w->update : RECT{0, 0, 0, 0};
        erase = w->erase;
        w->invalid = false;
        w->erase = false;
        w->internalPaint = false;
        SetRectEmpty(&w->update);
    }
    ps->hdc = dc;
    ps->fErase = erase ? !SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps)
        return FALSE;
    FreeWindowDC(ps->hdc);
    std::lock_guard<std::mutex> g(S().lock);
    MarkDirty();
    return Find(hwnd) != nullptr;
}

HDC GetDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeWindowDC(hwnd ? hwnd : GetDesktopWindow(), true, false);
}

HDC GetWindowDC(HWND hwnd) {
    if (hwnd && !IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeWindowDC(hwnd ? hwnd : GetDesktopWindow(), false, false);
}

int ReleaseDC(HWND, HDC dc) {
    if (!dc)
        return 0;
    FreeWindowDC(dc);
    std::lock_guard<std::mutex> g(S().lock);
    MarkDirty();
    return 1;
}
