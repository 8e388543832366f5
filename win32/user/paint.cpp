// Invalidation, update areas and the paint cycle.
#include "win32/user/caret_internal.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <functional>

namespace user {
// Records which parts of windows need drawing and carries out the paint cycle that clears those
// records. Invalidation gathers in three fields of a Window: the `update` region with its `erase`
// flag, `ncPaint` for the frame and `internalPaint` for a paint without any area. The Invalidate
// and Validate calls all go through RedrawWindow, which changes these fields down the window tree
// and wakes the queues concerned. FindPaintWindow or UpdateWindow then picks the windows due, and
// BeginPaint takes over their records and resets them. The window tree is guarded by S().lock,
// which is released before messages are sent, since a window procedure may call back into these
// functions.
HDC MakeWindowDC(HWND hwnd, bool client, bool update);
void FreeWindowDC(HDC dc);
bool WindowMatches(HWND hwnd, HWND filter);
} // namespace user

using namespace user;

namespace {

RECT ClientBox(const Window* w)
{
    return RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
}

// Adds a client-coordinate region (or the rectangle) to the update region, cut to the client.
void UpdateAddRgn(Window* w, HRGN rgn, bool erase)
{
    RECT box = ClientBox(w);
    HRGN add = CreateRectRgnIndirect(&box);
    if (rgn)
        CombineRgn(add, add, rgn, RGN_AND);
    RECT bounds;
    // An area wholly outside the client leaves no trace, not even the erase flag. So a non-null
    // `update` starts out with something in it.
    if (GetRgnBox(add, &bounds) == NULLREGION) {
        DeleteObject(add);
        return;
    }
    if (w->update) {
        CombineRgn(w->update, w->update, add, RGN_OR);
        DeleteObject(add);
    } else {
        // The window now owns the region, and UpdateClear deletes it.
        w->update = add;
    }
    // The flag is only ever raised here: a later call without erase does not cancel an earlier one
    // with it.
    if (erase)
        w->erase = true;
}

void UpdateAdd(Window* w, const RECT& r, bool erase)
{
    HRGN rgn = CreateRectRgnIndirect(&r);
    UpdateAddRgn(w, rgn, erase);
    DeleteObject(rgn);
}

void UpdateClear(Window* w)
{
    if (w->update)
        DeleteObject(w->update);
    w->update = nullptr;
    w->erase = false;
}

// Removes a region (null: everything) from the update region.
void UpdateSubtractRgn(Window* w, HRGN rgn)
{
    if (!w->update)
        return;
    if (!rgn) {
        UpdateClear(w);
        return;
    }
    // An emptied region is deleted at once, because the rest of the code takes a non-null `update`
    // to mean that painting is due.
    if (CombineRgn(w->update, w->update, rgn, RGN_DIFF) == NULLREGION)
        UpdateClear(w);
}

void UpdateSubtract(Window* w, const RECT* r)
{
    if (!r) {
        UpdateSubtractRgn(w, nullptr);
        return;
    }
    HRGN rgn = CreateRectRgnIndirect(r);
    UpdateSubtractRgn(w, rgn);
    DeleteObject(rgn);
}

bool NeedsPaint(const Window* w) { return w->update || w->ncPaint || w->internalPaint; }

// Visits a window before its children. A false from `f` skips that window's subtree but not its
// siblings.
void Walk(Window* w, const std::function<bool(Window*)>& f)
{
    if (!f(w))
        return;
    for (Window* c : w->children)
        Walk(c, f);
}

} // namespace

namespace user {

// A window shown, sized or raised is painted whole, and so is every window in it: the parent's
// erase covers its children where it does not clip them, and nothing else would paint them again.
void InvalidateWhole(Window* w, bool erase, bool frame)
{
    Walk(w, [&](Window* x) {
        // The starting window is marked whatever its style says; below it, hidden windows are
        // skipped with all they contain.
        if (x != w && !(x->style & WS_VISIBLE))
            return false;
        UpdateAdd(x, ClientBox(x), erase);
        if (frame)
            x->ncPaint = true;
        if (x->queue)
            Wake(*x->queue, QS_PAINT);
        return true;
    });
}

HWND FindPaintWindow(Queue& q, HWND filter)
{
    HWND found = nullptr;
    Walk(S().desktop, [&](Window* w) {
        // False only prunes a subtree, so after a hit the remaining visits must be turned away
        // here.
        if (found)
            return false;
        // A hidden window keeps its pending paint, but neither it nor its children are offered
        // until it is shown.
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
void ExposeScreen(const RECT& area, HWND except)
{
    bool desktop = false;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* ex = Find(except);
        Walk(S().desktop, [&](Window* w) {
            if (w == S().desktop) {
                desktop = true;
                return true;
            }
            // The excepted window is left out together with its children.
            if (!(w->style & WS_VISIBLE) || w == ex)
                return false;
            RECT sr = ScreenRect(w), hit;
            if (!IntersectRect(&hit, &sr, &area))
                return false;
            RECT cr = ScreenClientRect(w), inClient;
            if (IntersectRect(&inClient, &cr, &hit)) {
                // What its shown children cover is theirs to draw: a parent that does not clip
                // them and painted after them would cover them again.
                HRGN rgn = CreateRectRgnIndirect(&inClient);
                // See-through children are not cut out, as the parent has to paint beneath them.
                for (Window* c : w->children)
                    if ((c->style & WS_VISIBLE) && !(c->exStyle & WS_EX_TRANSPARENT)) {
                        RECT cs = ScreenRect(c);
                        HRGN t = CreateRectRgnIndirect(&cs);
                        CombineRgn(rgn, rgn, t, RGN_DIFF);
                        DeleteObject(t);
                    }
                // From screen to client coordinates: with the client at x = 100, screen x 120
                // becomes 20.
                OffsetRgn(rgn, -cr.left, -cr.top);
                UpdateAddRgn(w, rgn, true);
                DeleteObject(rgn);
            }
            // The frame draws again only where the area reaches it.
            RECT inside;
            // No frame paint if window and client coincide or the hit lies wholly in the client.
            // With a window from 0 to 100 and its client from 4 to 96, a hit from 10 to 20 leaves
            // the frame alone, while one from 0 to 20 reaches it.
            if (!EqualRect(&sr, &cr)
                && !(IntersectRect(&inside, &cr, &hit) && EqualRect(&inside, &hit)))
                w->ncPaint = true;
            if (w->queue)
                Wake(*w->queue, QS_PAINT);
            return true;
        });
    }
    // Waits until the lock's scope has closed.
    if (desktop)
        DrawDesktop(area);
}

} // namespace user

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    // A null window means the whole screen: all windows with their frames.
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr,
            RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME | (erase ? RDW_ERASE : 0));
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    if (!rgn)
        return InvalidateRect(hwnd, nullptr, erase);
    return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    if (!hwnd)
        return RedrawWindow(nullptr, rect, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn)
{
    if (!rgn)
        return ValidateRect(hwnd, nullptr);
    return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags)
{
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = hwnd ? FindOrFail(hwnd) : S().desktop;
        if (!w)
            return FALSE;
        // The rectangle and region are in the top window's coordinates, so they apply to it alone;
        // windows below it are marked over their whole client area.
        std::function<void(Window*, bool)> apply = [&](Window* x, bool top) {
            // The desktop keeps no update region here. It just passes the call on to its children
            // and is drawn directly further down.
            if (x != S().desktop) {
                RECT r = rect && top ? *rect : ClientBox(x);
                if (flags & RDW_INVALIDATE) {
                    if (rgn && top)
                        UpdateAddRgn(x, rgn, (flags & RDW_ERASE) != 0);
                    else
                        UpdateAdd(x, r, (flags & RDW_ERASE) != 0);
                    if ((flags & RDW_FRAME) && (top || (flags & RDW_ALLCHILDREN)))
                        x->ncPaint = true;
                    // A child the parent's fill passes over loses its border and scroll bars too.
                    else if (!top && !EqualRect(&x->window, &x->client))
                        x->ncPaint = true;
                }
                if (flags & RDW_INTERNALPAINT)
                    x->internalPaint = true;
                if (flags & RDW_VALIDATE) {
                    if (rgn && top)
                        UpdateSubtractRgn(x, rgn);
                    else
                        UpdateSubtract(x, rect && top ? rect : nullptr);
                    // Validating leaves a pending frame paint in place unless RDW_NOFRAME is
                    // given.
                    if (flags & RDW_NOFRAME)
                        x->ncPaint = false;
                }
                if (flags & RDW_NOINTERNALPAINT)
                    x->internalPaint = false;
                if (x->queue)
                    Wake(*x->queue, QS_PAINT);
            }
            // Without RDW_ALLCHILDREN, invalidation still goes down into children of a window
            // lacking WS_CLIPCHILDREN, because its fill runs over them.
            bool kids = (flags & RDW_ALLCHILDREN)
                || (!(flags & RDW_NOCHILDREN) && x != S().desktop && !(x->style & WS_CLIPCHILDREN)
                    && (flags & RDW_INVALIDATE))
                || x == S().desktop;
            // Naming the desktop by its handle reaches the top-level windows only with
            // RDW_ALLCHILDREN; a null handle reaches them without it. RDW_NOCHILDREN overrules
            // both.
            if (kids
                && !(flags & RDW_NOCHILDREN
                    || (x == S().desktop && !(flags & RDW_ALLCHILDREN) && hwnd)))
                for (Window* c : x->children)
                    apply(c, false);
            else if (x != S().desktop && (x->style & WS_CLIPCHILDREN) && (flags & RDW_INVALIDATE)
                && !(flags & RDW_NOCHILDREN))
                // A see-through child is painted over by this window's fill: it draws again after.
                for (Window* c : x->children)
                    if ((c->exStyle & WS_EX_TRANSPARENT) && (c->style & WS_VISIBLE))
                        apply(c, false);
        };
        apply(w, true);
    }
    if ((!hwnd || hwnd == GetDesktopWindow()) && (flags & RDW_INVALIDATE)) {
        RECT all;
        {
            std::lock_guard<std::mutex> g(S().lock);
            all = S().desktop->window;
        }
        DrawDesktop(rect ? *rect : all);
    }
    // Both flags lead to a full WM_PAINT, sent here with the lock released.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateWindow(hwnd ? hwnd : GetDesktopWindow());
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd)
{
    // Handles are collected under the lock and the messages sent after it, so a handler is free to
    // change the tree.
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
            // Windows of other threads are left for their own queues to paint.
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

namespace {

// Whether a caller that asks for it has the window's pending erase to do; taking it clears it.
// Called under the lock.
bool TakeErase(Window* w, BOOL erase)
{
    // Clearing the flag here keeps BeginPaint from erasing the same area a second time.
    const bool take = erase && w->update && w->erase;
    if (take)
        w->erase = false;
    return take;
}

// Sent outside the lock: the window's procedure may call back in.
void EraseNow(HWND hwnd)
{
    HDC dc = GetDC(hwnd);
    SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0);
    ReleaseDC(hwnd, dc);
}

} // namespace

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    bool needErase;
    int kind;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w || !rgn)
            return ERROR;
        if (w->update) {
            // The region is copied into the caller's, which must already exist. The window's own
            // stays pending.
            kind = CombineRgn(rgn, w->update, nullptr, RGN_COPY);
        } else {
            SetRectRgn(rgn, 0, 0, 0, 0);
            kind = NULLREGION;
        }
        needErase = TakeErase(w, erase);
    }
    if (needErase)
        EraseNow(hwnd);
    return kind;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    bool needErase;
    BOOL result;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        RECT box{0, 0, 0, 0};
        if (w->update)
            GetRgnBox(w->update, &box);
        if (rect)
            *rect = box;
        // The answer does not depend on `rect`, so a caller may pass null just to ask whether an
        // update is pending.
        result = w->update != nullptr;
        needErase = TakeErase(w, erase);
    }
    if (needErase)
        EraseNow(hwnd);
    return result;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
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
        // Cleared before WM_NCPAINT goes out, so a frame invalidated by the handler stays marked
        // for the next cycle.
        w->ncPaint = false;
    }
    if (nc)
        SendMessageA(hwnd, WM_NCPAINT, 1, 0);
    CaretPaintBegins(hwnd);
    // The DC is made while the update region still exists; UpdateClear removes it further down.
    HDC dc = MakeWindowDC(hwnd, true, true);
    {
        std::lock_guard<std::mutex> g(S().lock);
        // Looked up again, because the WM_NCPAINT handler may have destroyed the window; the DC
        // must then be given back.
        Window* w = Find(hwnd);
        if (!w) {
            FreeWindowDC(dc);
            return nullptr;
        }
        RECT box{0, 0, 0, 0};
        if (w->update)
            GetRgnBox(w->update, &box);
        ps->rcPaint = box;
        erase = w->erase;
        // Reset before WM_ERASEBKGND, so whatever the handler invalidates is kept for another
        // paint.
        UpdateClear(w);
        w->internalPaint = false;
    }
    ps->hdc = dc;
    // fErase ends up TRUE only when an erase was due and the handler returned 0, which leaves the
    // background to the painter.
    ps->fErase = erase ? !SendMessageA(hwnd, WM_ERASEBKGND, (WPARAM)dc, 0) : FALSE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps)
        return FALSE;
    FreeWindowDC(ps->hdc);
    // Pairs with CaretPaintBegins in BeginPaint, once the paint DC is gone.
    CaretPaintEnds(hwnd);
    std::lock_guard<std::mutex> g(S().lock);
    MarkDirty();
    return Find(hwnd) != nullptr;
}

HDC GetDC(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A null window gives the desktop's DC. Unlike in BeginPaint, the last argument is false and
    // the update region is left as it was.
    return MakeWindowDC(hwnd ? hwnd : GetDesktopWindow(), true, false);
}

HDC GetWindowDC(HWND hwnd)
{
    if (hwnd && !IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Passing false for `client` asks for the whole window, frame included.
    return MakeWindowDC(hwnd ? hwnd : GetDesktopWindow(), false, false);
}

int ReleaseDC(HWND, HDC dc)
{
    if (!dc)
        return 0;
    FreeWindowDC(dc);
    std::lock_guard<std::mutex> g(S().lock);
    // Drawing through a plain DC marks the screen dirty on release, just as EndPaint does.
    MarkDirty();
    return 1;
}
