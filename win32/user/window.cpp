// The window tree: creation, destruction, relations, window data, text, geometry, position.
#include "win32/user/user_internal.h"
#include "win32/user/ui_hooks.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace user {
// The functions below are called here under two different conventions. LookupClass,
// InvalidateWhole and ForgetWindowInQueues are called with the window lock held; ExposeScreen,
// RefreshWindowDCs and ReleaseInputState are called after it has been released. The lock is a
// plain std::mutex, so a thread that locks it twice does not get through.
std::shared_ptr<WindowClass> LookupClass(LPCSTR name);
void ExposeScreen(const RECT& area, HWND except);
void RefreshWindowDCs();
void InvalidateWhole(Window* w, bool erase, bool frame);
void ForgetWindowInQueues(HWND hwnd);
void ReleaseInputState(HWND hwnd);
} // namespace user

using namespace user;

namespace {

// The system's own flags in WINDOWPOS for a client that kept its size or its place.
constexpr UINT kSwpNoClientSize = 0x0800;
constexpr UINT kSwpNoClientMove = 0x1000;

// Expects the lock held. The counter starts at 0x10010 and moves up by 4, giving 0x10010, 0x10014
// and so on. It does not go back here, so a handle kept after its window is gone does not come to
// name a newer window.
HWND NewHandle()
{
    auto& s = S();
    HWND h = (HWND)(uintptr_t)s.nextHandle;
    s.nextHandle += 4;
    return h;
}

// Whether Windows sends WM_GETMINMAXINFO for this style.
bool WantsMinMax(DWORD style)
{
    // True for a sizing border of any kind of window, and for an overlapped window, which has
    // neither WS_POPUP nor WS_CHILD. A plain popup or a plain child gives false, so its size is
    // not clamped at creation or in SetWindowPos.
    return (style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD));
}

// Expects the lock held, which works because GetSystemMetrics reads the screen size without
// locking once that size is set. A maximised window hangs its frame over the screen edge: with a
// 4-pixel frame on an 800 by 600 desktop the maximum is 808 by 608 at (-4, -4).
void DefaultMinMax(MINMAXINFO* mm, DWORD style)
{
    auto& s = S();
    int cx = 0, cy = 0;
    FrameSize(style, 0, &cx, &cy);
    mm->ptMaxSize = POINT{s.surface.width + 2 * cx, s.surface.height + 2 * cy};
    mm->ptMaxPosition = POINT{-cx, -cy};
    mm->ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm->ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

// Takes the window out of its parent's list but leaves w->parent as it was, so a caller that keeps
// the window must set the new parent itself. Expects the lock held.
void Unlink(Window* w)
{
    if (!w->parent)
        return;
    auto& c = w->parent->children;
    c.erase(std::remove(c.begin(), c.end(), w), c.end());
}

// Climbs from w towards the desktop looking for root. A window counts as part of its own subtree,
// and a null w gives false. SetParent uses this to refuse a move that would close the parent chain
// into a loop.
bool InSubtree(const Window* root, const Window* w)
{
    for (; w; w = w->parent)
        if (w == root)
            return true;
    return false;
}

// Lists a window before its children, an order DestroyWindow depends on for WM_DESTROY. It gathers
// handles and not pointers, because callers release the lock before using the list and a window
// may be deleted meanwhile.
void CollectSubtree(Window* w, std::vector<HWND>& out)
{
    out.push_back(w->hwnd);
    for (Window* c : w->children)
        CollectSubtree(c, out);
}

} // namespace

namespace user {

// Removes a dead thread's windows without messages: nobody is left to answer them.
void DropThreadWindows(Queue* q, std::vector<RECT>& exposed)
{
    // Takes no lock of its own while it edits the tree, the window map and the input state, so the
    // caller must hold it.
    auto& s = S();
    if (!s.desktop)
        return;
    std::vector<Window*> roots;
    // The search stops at the first window of the queue on each branch, since dropping that one
    // takes its whole subtree along, children of other threads included. If A and its child B both
    // belong to q, only A is listed; listing B too would delete it twice.
    std::function<void(Window*)> scan = [&](Window* w) {
        for (Window* c : w->children) {
            if (c->queue.get() == q)
                roots.push_back(c);
            else
                scan(c);
        }
    };
    scan(s.desktop);
    std::function<void(Window*)> drop = [&](Window* w) {
        // Walks a copy of the list because each nested drop unlinks its window from w->children,
        // which would invalidate the iteration. Children go first, while the parent they unlink
        // from still exists.
        for (Window* c : std::vector<Window*>(w->children))
            drop(c);
        for (HWND* h : {&s.active, &s.focus, &s.capture})
            if (*h == w->hwnd)
                *h = nullptr;
        // Owner links are raw pointers that may come from windows of other threads, which live on.
        // They must be cleared before the delete or they would dangle.
        for (auto& [hh, x] : s.windows)
            if (x->owner == w)
                x->owner = nullptr;
        Unlink(w);
        if (w->update)
            DeleteObject(w->update);
        w->cls->windows--;
        s.windows.erase(w->hwnd);
        delete w;
    };
    // The screen rectangle is worked out before the drop, since it depends on the window and its
    // parents. The rectangles are only collected here; repainting them is left to the caller.
    for (Window* w : roots) {
        if (w->style & WS_VISIBLE)
            exposed.push_back(ScreenRect(w));
        drop(w);
    }
}

} // namespace user

// Fills in the defaults under the lock, then lets the window procedure change them with the lock
// released, as it may call back into the window manager. What the procedure leaves is returned
// unchecked; callers apply the maximum first and the minimum second, so the minimum wins when the
// two conflict.
MINMAXINFO QueryMinMax(HWND hwnd, DWORD style)
{
    MINMAXINFO mm{};
    {
        std::lock_guard<std::mutex> g(S().lock);
        DefaultMinMax(&mm, style);
    }
    Send(hwnd, WM_GETMINMAXINFO, 0, (LPARAM)&mm);
    return mm;
}

// Builds the window hidden under the lock, then sends WM_GETMINMAXINFO (for some styles),
// WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and perhaps WM_PARENTNOTIFY with the
// lock released, and shows it last. A handler may destroy the window at any step, so it is looked
// up again by handle and no Window pointer is kept across a Send. Returns null when creation fails
// or the window did not survive.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
    int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param)
{
    HWND hwnd;
    CREATESTRUCTA cs{};
    EnsureSystemClasses();
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        auto& s = S();
        auto cls = LookupClass(className);
        if (!cls) {
            UserSetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        Window* parent = nullptr;
        Window* owner = nullptr;
        if (parentHwnd) {
            parent = FindOrFail(parentHwnd);
            if (!parent)
                return nullptr;
        }
        // A child needs a real parent. For other windows the argument names an owner instead: it
        // is raised to its top-level window, so passing a button's handle makes the window around
        // the button the owner. Passing the desktop gives no owner, and the tree parent is the
        // desktop in each of these cases.
        if (style & WS_CHILD) {
            if (!parent) {
                UserSetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
        } else {
            if (parent && parent != s.desktop)
                owner = TopLevel(parent);
            parent = s.desktop;
        }
        if (!(style & WS_CHILD)) {
            if (x == CW_USEDEFAULT) {
                // Each default placement steps 23 pixels down and right (caption 19 plus frame 4)
                // and starts over after eight windows: 0, 23, 46 up to 161, then 0 again. The
                // caller's y is ignored. The counter is shared by all threads and guarded by the
                // lock.
                static int cascade = 0;
                int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
                x = y = step * (cascade++ % 8);
            }
            // A default width sets the height as well, whatever the caller passed for it: three
            // quarters of the desktop, so 600 by 450 on an 800 by 600 one.
            if (width == CW_USEDEFAULT || (unsigned)width == (unsigned)CW_USEDEFAULT) {
                width = s.surface.width * 3 / 4;
                height = s.surface.height * 3 / 4;
            }
        } else {
            // A child has no default placement, so the default value turns into zero for the
            // position or the size, and y and height follow x and width.
            if (x == CW_USEDEFAULT)
                x = y = 0;
            if ((unsigned)width == (unsigned)CW_USEDEFAULT)
                width = height = 0;
        }
        if (width < 0)
            width = 0;
        if (height < 0)
            height = 0;
        // The entry in s.windows owns this object. It is deleted in DestroyWindow or
        // DropThreadWindows, and the class's window count raised here is lowered in the same
        // places.
        auto* w = new Window();
        w->hwnd = hwnd = NewHandle();
        w->cls = cls;
        cls->windows++;
        // The window stays hidden while its creation messages run. ShowWindow at the end then sees
        // a real change and sends WM_SHOWWINDOW. The CREATESTRUCT still carries the style as the
        // caller gave it.
        w->style = style & ~WS_VISIBLE;
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so it has to be compared as
        // a whole. A plain test for non-zero would take a window with only a border for one with a
        // caption.
        if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION)
            w->style |= WS_CLIPSIBLINGS;
        w->exStyle = exStyle;
        if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME)
            || (exStyle & WS_EX_DLGMODALFRAME))
            w->exStyle |= WS_EX_WINDOWEDGE;
        w->parent = parent;
        w->owner = owner;
        // The title may be a small resource number in place of a pointer, and reading that as a
        // string would crash. Such a window starts with empty text, while the CREATESTRUCT passes
        // the number on.
        w->text = title && !IS_INTRESOURCE(title) ? title : "";
        w->proc = cls->proc;
        w->instance = instance;
        // For a child the menu argument is its control id, which GetDlgItem searches for. For
        // other windows it is a real menu, attached further down.
        w->id = (style & WS_CHILD) ? (LONG_PTR)menu : 0;
        w->queue = ThisQueue();
        w->thread = w->queue->thread;
        SetRect(&w->window, x, y, x + width, y + height);
        w->client = w->window;
        // Child windows line up in creation order (the tab order); top-level ones go on top.
        if (style & WS_CHILD)
            parent->children.push_back(w);
        else
            parent->children.insert(parent->children.begin(), w);
        s.windows[hwnd] = w;
        cs.lpCreateParams = param;
        cs.hInstance = instance;
        cs.hMenu = menu;
        cs.hwndParent = parentHwnd;
        cs.x = x;
        cs.y = y;
        cs.cx = width;
        cs.cy = height;
        cs.style = (LONG)style;
        cs.lpszName = title;
        cs.lpszClass = className;
        cs.dwExStyle = exStyle;
    }
    // Requested sizes are held within the window's own limits before WM_NCCREATE sees them. With
    // the default minimum of 112 by 27, a request for 50 by 10 becomes 112 by 27. Both the stored
    // rectangles and the CREATESTRUCT take the new size.
    if (WantsMinMax(style)) {
        MINMAXINFO mm = QueryMinMax(hwnd, style);
        cs.cx = std::max<int>(std::min<int>(cs.cx, mm.ptMaxTrackSize.x), mm.ptMinTrackSize.x);
        cs.cy = std::max<int>(std::min<int>(cs.cy, mm.ptMaxTrackSize.y), mm.ptMinTrackSize.y);
        std::lock_guard<std::mutex> g(S().lock);
        if (Window* w = Find(hwnd)) {
            w->window.right = w->window.left + std::max(0, cs.cx);
            w->window.bottom = w->window.top + std::max(0, cs.cy);
            w->client = w->window;
        }
    }
    // A zero answer calls the creation off. The error code is set after DestroyWindow because the
    // messages sent during destruction could overwrite it.
    if (!Send(hwnd, WM_NCCREATE, 0, (LPARAM)&cs)) {
        DestroyWindow(hwnd);
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT r;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return nullptr;
        r = w->window;
    }
    if (menu && !(style & WS_CHILD))
        AttachMenuOnCreate(hwnd, menu);
    // With FALSE as wParam the message carries one plain rectangle: the window rectangle goes in
    // and the client rectangle comes back, both in the parent's client coordinates.
    Send(hwnd, WM_NCCALCSIZE, FALSE, (LPARAM)&r);
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return nullptr;
        // A frame wider than the window turns the rectangle inside out. A window 5 wide with 4
        // pixels of frame on each side gives left 4 and right 1, which becomes an empty client at
        // 4 and not a negative width.
        if (r.right < r.left)
            r.right = r.left;
        if (r.bottom < r.top)
            r.bottom = r.top;
        w->client = r;
    }
    if (Send(hwnd, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(hwnd);
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    RECT client, window;
    HWND parentNotify = nullptr;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return nullptr;
        client = w->client;
        window = w->window;
        w->sizeSent = true;
        if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
            parentNotify = w->parent->hwnd;
    }
    // Creation does not pass through SetWindowPos, so the first size and place are told directly.
    // WM_SIZE carries the client's width and height, WM_MOVE its corner in the parent's client
    // coordinates.
    Send(hwnd, WM_SIZE, SIZE_RESTORED,
        MAKELPARAM(client.right - client.left, client.bottom - client.top));
    Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (parentNotify)
        Send(parentNotify, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)(uintptr_t)cs.hMenu),
            (LPARAM)hwnd);
    if (!IsWindow(hwnd))
        return nullptr;
    if (style & WS_MAXIMIZE)
        ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    else if (style & WS_MINIMIZE)
        ShowWindow(hwnd, SW_SHOWMINIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Only the creating thread may destroy a window, and the desktop cannot be destroyed. The order
// is: notice to the parent, owned windows, hiding, input state and activation, WM_DESTROY from the
// window downwards, then WM_NCDESTROY and deletion from the leaves upwards. The lock is released
// for each message, so windows are found again by handle.
BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> owned;
    bool visible, wasActive;
    HWND parentNotify = nullptr;
    LONG_PTR childId = 0;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w == S().desktop || w->thread != ThisThread()) {
            UserSetLastError(5); // ERROR_ACCESS_DENIED
            return FALSE;
        }
        // A handler may call DestroyWindow again on a window already on its way out. That call
        // reports success and does nothing, and the outer call finishes the work once.
        if (w->destroying)
            return TRUE;
        w->destroying = true;
        // Handles are copied out first, because destroying an owned window erases entries from
        // this same map. An owned window of another thread refuses to be destroyed from here; it
        // lives on and loses its owner link in the final step.
        for (auto& [h, x] : S().windows)
            if (x->owner == w && !x->destroying && !x->dead)
                owned.push_back(h);
        visible = (w->style & WS_VISIBLE) != 0;
        wasActive = S().active == hwnd;
        if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && w->parent
            && !w->parent->destroying)
            parentNotify = w->parent->hwnd;
        childId = w->id;
    }
    // The parent hears of it before anything of the child goes.
    if (parentNotify)
        Send(parentNotify, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)childId), (LPARAM)hwnd);
    for (HWND o : owned)
        DestroyWindow(o);
    // Hiding goes through SetWindowPos while the window still has its geometry, so what lies
    // beneath is repainted and the window hears of the change.
    if (visible)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
            SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    std::vector<HWND> tree;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return TRUE;
        // The tree is gathered only now, since the messages sent so far may have changed it.
        // Marking each member makes a DestroyWindow on a child from a WM_DESTROY handler return
        // early, leaving its deletion to the last pass.
        CollectSubtree(w, tree);
        for (HWND h : tree)
            if (Window* x = Find(h))
                x->destroying = true;
    }
    ReleaseInputState(hwnd);
    if (wasActive)
        ActivateNextAfter(hwnd);
    // WM_DESTROY goes to the window first, then down the tree.
    for (HWND h : tree)
        if (IsWindow(h))
            Send(h, WM_DESTROY, 0, 0);
    // WM_NCDESTROY from the leaves up, then the window is gone.
    std::function<void(HWND)> finish = [&](HWND h) {
        // Children are read afresh and not taken from the earlier list, as WM_DESTROY handlers may
        // have added or removed some. They are finished before their parent gets WM_NCDESTROY.
        std::vector<HWND> kids;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(h);
            if (!w)
                return;
            for (Window* c : w->children)
                kids.push_back(c->hwnd);
        }
        for (HWND k : kids)
            finish(k);
        Send(h, WM_NCDESTROY, 0, 0);
        std::lock_guard<std::mutex> g(S().lock);
        // The handler of WM_NCDESTROY ran without the lock, so the window is looked up once more.
        // From here to the delete the lock stays held, and no other thread that takes it sees a
        // half-removed window.
        Window* w = Find(h);
        if (!w)
            return;
        Unlink(w);
        // A child can still be here if it was created while the kids were being finished or during
        // WM_NCDESTROY. Its parent link is cleared so that it does not point at freed memory; code
        // that follows parent links has to accept null for this reason.
        for (Window* c : w->children)
            c->parent = nullptr;
        w->dead = true;
        if (w->update)
            DeleteObject(w->update);
        w->update = nullptr;
        w->cls->windows--;
        S().windows.erase(h);
        ForgetWindowInQueues(h);
        // Windows that name this one as owner, such as those of other threads, survive it and must
        // not keep a pointer to it.
        for (auto& [hh, x] : S().windows)
            if (x->owner == w)
                x->owner = nullptr;
        delete w;
    };
    finish(hwnd);
    return TRUE;
}

// Takes the lock itself, so code that already holds it must use Find. The answer can be out of
// date as soon as the lock is released if another thread owns the window.
BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    return Find(hwnd) != nullptr;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    return w && IsVisibleChain(w);
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    // Looks at the window's own flag only: a button in a disabled dialog still counts as enabled.
    return w && !(w->style & WS_DISABLED);
}

namespace user {

// Places are numbered from the bottom left, 112 by 27 each. In a client area of 300 by 200 two fit
// in a row, so index 0 is at (0, 173), 1 at (112, 173) and 2 at (0, 146). A parent narrower than
// one place still gets one per row, which also avoids dividing by zero. With many rows y can
// become negative.
POINT IconSlot(const Window* parent, int index)
{
    const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    const int width = parent->client.right - parent->client.left;
    const int height = parent->client.bottom - parent->client.top;
    const int perRow = std::max(1, width / cx);
    return POINT{(index % perRow) * cx, height - (index / perRow + 1) * cy};
}

// Tries the places in order and returns the first that is clear. The window being placed is left
// out of the test, so it cannot block its own slot. Takes no lock; ShowWindow calls it with the
// lock held.
POINT FreeIconSlot(const Window* parent, const Window* self)
{
    const int cx = GetSystemMetrics(SM_CXMIN), cy = GetSystemMetrics(SM_CYMIN);
    // One more place than there are children is always free.
    const int places = (int)parent->children.size() + 1;
    for (int i = 0; i < places; ++i) {
        const POINT at = IconSlot(parent, i);
        const bool taken
            = std::any_of(parent->children.begin(), parent->children.end(), [&](const Window* c) {
                  // The comparisons are strict, so neighbours that only touch do not collide: an
                  // icon spanning 0 to 112 leaves the place starting at 112 free. Hidden children
                  // and those not minimised are ignored.
                  return c != self && (c->style & WS_VISIBLE) && (c->style & WS_MINIMIZE)
                      && c->window.left < at.x + cx && at.x < c->window.right
                      && c->window.top < at.y + cy && at.y < c->window.bottom;
              });
        if (!taken)
            return at;
    }
    // Reached when each place tried is covered, for instance by an icon moved so that it lies
    // across two of them. The last place is used then, overlapping or not.
    return IconSlot(parent, places - 1);
}

} // namespace user

BOOL IsIconic(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

// Climbs only while the window at hand has WS_CHILD. An owned popup is therefore no child of its
// owner, and a top-level window is no child of the desktop. A window is not its own child.
BOOL IsChild(HWND parentHwnd, HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* p = Find(parentHwnd);
    Window* w = Find(hwnd);
    if (!p || !w)
        return FALSE;
    for (Window* x = w; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent == p)
            return TRUE;
    return FALSE;
}

// Returns whether the window was disabled before, not whether the call worked.
BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Both sides say "disabled", so equal means nothing changes: an already disabled window
        // with enable 0 compares true with true. No WM_ENABLE is sent then and the focus stays
        // put.
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    // A disabled window must not go on receiving input, so the focus is taken away when it lies on
    // the window or on anything inside it. This runs after the lock is released, as the functions
    // called take it themselves, and before WM_ENABLE.
    if (!enable) {
        ReleaseInputState(hwnd);
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus)))
            SetFocus(nullptr);
    }
    Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// A child answers with its parent, any other window with its owner. An unowned top-level window
// therefore gives null and not the desktop.
HWND GetParent(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = FindOrFail(hwnd);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent ? w->parent->hwnd : nullptr;
    return w->owner ? w->owner->hwnd : nullptr;
}

HWND SetParent(HWND hwnd, HWND parentHwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = FindOrFail(hwnd);
        if (!w)
            return nullptr;
        Window* p = parentHwnd ? FindOrFail(parentHwnd) : S().desktop;
        // Moving a window into its own subtree would make the parent chain circular, and walks up
        // that chain would not end.
        if (!p || InSubtree(w, p) || w == S().desktop)
            return nullptr;
        old = w->parent ? w->parent->hwnd : nullptr;
        // The unlinking has to come before the new parent is stored, because Unlink finds the list
        // to edit through w->parent. The window goes to the top of its new siblings. Its
        // rectangles are not converted, so the same numbers now count from the new parent's client
        // area. The style is left alone too.
        Unlink(w);
        w->parent = p;
        p->children.insert(p->children.begin(), w);
    }
    InvalidateRect(nullptr, nullptr, TRUE);
    return old;
}

HWND GetDesktopWindow(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    return S().desktop->hwnd;
}

// Siblings are kept topmost first, so "first" is the top of the z-order, "next" lies one below and
// "previous" one above. GW_CHILD gives the topmost child. A window without a parent has no
// siblings, and an unknown relation sets ERROR_INVALID_PARAMETER.
HWND GetWindow(HWND hwnd, UINT relation)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w)
        return nullptr;
    if (relation == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front()->hwnd;
    if (relation == GW_OWNER)
        return w->owner ? w->owner->hwnd : nullptr;
    if (!w->parent)
        return nullptr;
    auto& sib = w->parent->children;
    auto it = std::find(sib.begin(), sib.end(), w);
    switch (relation) {
    case GW_HWNDFIRST:
        return sib.front()->hwnd;
    case GW_HWNDLAST:
        return sib.back()->hwnd;
    case GW_HWNDNEXT:
        return (it + 1) != sib.end() ? (*(it + 1))->hwnd : nullptr;
    case GW_HWNDPREV:
        return it != sib.begin() ? (*(it - 1))->hwnd : nullptr;
    }
    UserSetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

HWND GetTopWindow(HWND hwnd)
{
    HWND h = hwnd ? hwnd : GetDesktopWindow();
    return GetWindow(h, GW_CHILD);
}

// Looks at top-level windows only, topmost first. A null class or title matches anything, and a
// title must match exactly, including case. An unknown class name ends the search at once.
HWND FindWindowA(LPCSTR className, LPCSTR title)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    std::shared_ptr<WindowClass> cls;
    if (className) {
        cls = LookupClass(className);
        if (!cls)
            return nullptr;
    }
    for (Window* w : S().desktop->children)
        if ((!cls || w->cls == cls) && (!title || w->text == title))
            return w->hwnd;
    return nullptr;
}

// Commits to the topmost visible sibling that contains the point and does not try those beneath
// it, even if nothing deeper is hit. A skipped or hidden window is passed over and lets the search
// go on to the next sibling.
Window* user::DeepestAt(Window* w, POINT screen, bool skipDisabled, const std::vector<HWND>* skip)
{
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        if (skip && std::find(skip->begin(), skip->end(), c->hwnd) != skip->end())
            continue;
        RECT r = ScreenRect(c);
        if (!PtInRect(&r, screen))
            continue;
        // A disabled child gives its parent as the answer, not a sibling lying under it. A
        // disabled top-level window does not have WS_CHILD, so it is not treated this way and can
        // itself be returned.
        if (skipDisabled && (c->style & WS_DISABLED) && (c->style & WS_CHILD))
            return w;
        RECT cr = ScreenClientRect(c);
        if (!PtInRect(&cr, screen))
            return c;
        return DeepestAt(c, screen, skipDisabled, skip);
    }
    return w;
}

HWND WindowFromPoint(POINT pt)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = DeepestAt(S().desktop, pt, true);
    return w->hwnd;
}

// The point and the children's rectangles are both in the parent's client coordinates, so nothing
// is converted. Only direct children are searched, hidden and disabled ones included. A point
// outside the client area gives null, and one over no child gives the parent.
HWND ChildWindowFromPoint(HWND parentHwnd, POINT pt)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* p = FindOrFail(parentHwnd);
    if (!p)
        return nullptr;
    RECT cr{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&cr, pt))
        return nullptr;
    for (Window* c : p->children)
        if (PtInRect(&c->window, pt))
            return c->hwnd;
    return p->hwnd;
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* p = FindOrFail(dialog);
    if (!p)
        return nullptr;
    // Only direct children are searched, in list order. When two share an id, the one nearer the
    // top of the z-order is returned, which for children is the one created first unless the order
    // has been changed.
    for (Window* c : p->children)
        if (c->id == id)
            return c->hwnd;
    UserSetLastError(1421); // ERROR_CONTROL_ID_NOT_FOUND
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = FindOrFail(hwnd);
    return w ? (int)w->id : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w)
        return 0;
    if (processId)
        *processId = GetCurrentProcessId();
    return w->thread;
}

// Works on a list of handles taken beforehand, with the lock released, so the callback may create,
// destroy or reorder windows. Those gone by their turn are skipped and new ones are not visited. A
// callback that returns zero ends the walk and makes the result FALSE.
static BOOL Enumerate(std::vector<HWND> list, WNDENUMPROC proc, LPARAM lParam)
{
    if (!proc)
        return FALSE;
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam))
            return FALSE;
    return TRUE;
}

// Lists all descendants, each before its own children, but not the parent itself. A null parent
// stands for the desktop and so covers each window in the tree.
BOOL EnumChildWindows(HWND parentHwnd, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* p = parentHwnd ? FindOrFail(parentHwnd) : S().desktop;
        if (!p)
            return FALSE;
        for (Window* c : p->children)
            CollectSubtree(c, list);
    }
    return Enumerate(list, proc, lParam);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        for (Window* c : S().desktop->children)
            list.push_back(c->hwnd);
    }
    return Enumerate(list, proc, lParam);
}

BOOL EnumThreadWindows(DWORD thread, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        for (Window* c : S().desktop->children)
            if (c->thread == thread)
                list.push_back(c->hwnd);
    }
    return Enumerate(list, proc, lParam);
}

LONG_PTR GetWindowLongA(HWND hwnd, int index)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = FindOrFail(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return (LONG_PTR)w->proc;
    case GWL_HINSTANCE:
        return (LONG_PTR)w->instance;
    case GWL_HWNDPARENT:
        return (LONG_PTR)((w->style & WS_CHILD) ? (w->parent ? w->parent->hwnd : nullptr)
                                                : (w->owner ? w->owner->hwnd : nullptr));
    case GWL_STYLE:
        // Passing through the signed 32-bit LONG extends the sign where LONG_PTR is wider. A style
        // with the WS_POPUP bit, 0x80000000, therefore comes back negative, just as the style
        // changes in SetWindowLongA return it.
        return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE:
        return (LONG_PTR)(LONG)w->exStyle;
    case GWL_USERDATA:
        return w->userData;
    case GWL_ID:
        return w->id;
    }
    // Window data words: 4-byte slots that hold a pointer-sized value each.
    if (index >= 0 && index + 4 <= w->cls->wndExtra) {
        // With 8 extra bytes the offsets 0 to 4 are accepted and 5 is refused. Slots are keyed by
        // their exact offset and do not overlap. One that was never written reads as zero, and
        // reading it does not create it.
        auto it = w->extra.find(index);
        return it == w->extra.end() ? 0 : it->second;
    }
    UserSetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Plain values are swapped under the lock and the old one is returned. Style changes leave the
// switch instead, because they need messages sent with the lock released. Zero can be an old value
// as well as a failure.
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value)
{
    DWORD oldStyle = 0, newStyle = 0;
    bool styleChange = false;
    LONG_PTR old = 0;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = FindOrFail(hwnd);
        if (!w)
            return 0;
        // Another thread, or a call on the desktop, may change the other values but may not
        // replace the window procedure.
        if (w == S().desktop || w->thread != ThisThread()) {
            if (index == GWL_WNDPROC) {
                UserSetLastError(5);
                return 0;
            }
        }
        switch (index) {
        case GWL_WNDPROC:
            if (!value) {
                UserSetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            old = (LONG_PTR)w->proc;
            w->proc = (WNDPROC)value;
            return old;
        case GWL_HINSTANCE:
            old = (LONG_PTR)w->instance;
            w->instance = (HINSTANCE)value;
            return old;
        case GWL_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWL_ID:
            old = w->id;
            w->id = value;
            return old;
        case GWL_HWNDPARENT: {
            // Changes the owner, not the place in the tree; SetParent does that. The new owner is
            // raised to its top-level window, and a null or unknown handle leaves the window
            // without one. For a child nothing is changed.
            old = (LONG_PTR)(w->owner ? w->owner->hwnd : nullptr);
            Window* o = value ? Find((HWND)value) : nullptr;
            if (!(w->style & WS_CHILD))
                w->owner = o ? TopLevel(o) : nullptr;
            return old;
        }
        case GWL_STYLE:
        case GWL_EXSTYLE:
            styleChange = true;
            oldStyle = index == GWL_STYLE ? w->style : w->exStyle;
            newStyle = (DWORD)value;
            if (index == GWL_STYLE) // visibility is ShowWindow's
                newStyle = (newStyle & ~WS_VISIBLE) | (oldStyle & WS_VISIBLE);
            break;
        default:
            if (index >= 0 && index + 4 <= w->cls->wndExtra) {
                old = w->extra[index];
                w->extra[index] = value;
                return old;
            }
            UserSetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    if (styleChange) {
        struct STYLESTRUCT {
            DWORD styleOld, styleNew;
        } ss{oldStyle, newStyle};
        // The window may alter styleNew while it handles this message, and the value it leaves is
        // the one stored.
        Send(hwnd, 0x007C /* WM_STYLECHANGING */, (WPARAM)index, (LPARAM)&ss);
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return 0;
            // The visible bit is read again from the live window, since the handler may have shown
            // or hidden it after the first reading. Storing the style neither measures the frame
            // again nor repaints; a caller that wants this follows with SetWindowPos and
            // SWP_FRAMECHANGED.
            if (index == GWL_STYLE)
                w->style = (ss.styleNew & ~WS_VISIBLE) | (w->style & WS_VISIBLE);
            else
                w->exStyle = ss.styleNew;
        }
        Send(hwnd, 0x007D /* WM_STYLECHANGED */, (WPARAM)index, (LPARAM)&ss);
        return (LONG_PTR)(LONG)oldStyle;
    }
    return old;
}

WORD GetWindowWord(HWND hwnd, int index) { return (WORD)GetWindowLongA(hwnd, index); }

BOOL SetWindowTextA(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The text travels as a message, so a window procedure with text handling of its own decides
    // what is stored and what is returned. A null text is sent as an empty string.
    return (BOOL)Send(hwnd, WM_SETTEXT, 0, (LPARAM)(text ? text : ""));
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Ended up front, so the caller holds a valid empty string even when the handle is bad or the
    // window writes nothing.
    buffer[0] = 0;
    if (!IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (int)Send(hwnd, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

int GetWindowTextLengthA(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return (int)Send(hwnd, WM_GETTEXTLENGTH, 0, 0);
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w || !rect)
        return FALSE;
    // The stored client rectangle is in the parent's coordinates, but callers expect their own
    // origin. A client from (10, 30) to (110, 80) is reported as (0, 0, 100, 50).
    SetRect(rect, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

namespace {

// A point moved from client to screen coordinates (sign 1) or back (sign -1).
BOOL ShiftByClientOrigin(HWND hwnd, LPPOINT pt, int sign)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w || !pt)
        return FALSE;
    POINT o = ClientOrigin(w);
    pt->x += sign * o.x;
    pt->y += sign * o.y;
    return TRUE;
}

} // namespace

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, 1); }

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) { return ShiftByClientOrigin(hwnd, pt, -1); }

// A null handle stands for the screen, whose origin is (0, 0). From a client origin of (100, 50)
// to one of (30, 20), each point moves by (70, 30), and the result holds 70 in its low word and 30
// in its high word.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = FindOrFail(from);
        if (!w)
            return 0;
        a = ClientOrigin(w);
    }
    if (to) {
        Window* w = FindOrFail(to);
        if (!w)
            return 0;
        b = ClientOrigin(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; i++) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // Two windows with the same origin give a shift of zero, which looks like a failure. Clearing
    // the last error lets the caller tell the two apart.
    UserSetLastError(0);
    return MAKELONG(dx, dy);
}

// Works from the client area outwards: the frame on all sides, then the caption and one menu row
// on top. If the frame is 4 and the caption 19, a client of (0, 0, 100, 100) with a menu becomes
// (-4, -42, 104, 104). A menu bar that wraps into more rows is not allowed for.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int cx = 0, cy = 0;
    FrameSize(style, exStyle, &cx, &cy);
    InflateRect(rect, cx, cy);
    rect->top -= CaptionHeight(style, exStyle);
    if (menu)
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu)
{
    return AdjustWindowRectEx(rect, style, menu, 0);
}

// Positions, sizes, z-order and visibility all pass through here.
namespace {

// The first call asks only for the size, the second fills the buffer, whose header is followed by
// nCount rectangles. They are copied out before the buffer goes. A failure gives an empty list,
// the same as an empty region.
std::vector<RECT> RegionRects(HRGN rgn)
{
    DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<RECT> out;
    if (!size)
        return out;
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (!GetRegionData(rgn, size, data))
        return out;
    auto* r = reinterpret_cast<const RECT*>(data->Buffer);
    out.assign(r, r + data->rdh.nCount);
    return out;
}

// A window that only moved takes its pixels along: what it showed before and shows again is
// copied on the desktop instead of painted anew. Answers false when some of what it shows now
// was not on view before (that must be painted). Expects the lock held.
bool CarryPixels(HRGN before, Window* w, int dx, int dy)
{
    HRGN now = VisibleRegion(w, false);
    HRGN carried = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(carried, before, nullptr, RGN_COPY);
    // What was on view is shifted by the move and cut to what is on view now; the rest of the new
    // region is missing. If a window at x 0 to 100 was covered up to 20 and moves right by 30, it
    // carries 50 to 130 and lacks 30 to 50, so the answer is false.
    OffsetRgn(carried, dx, dy);
    CombineRgn(carried, carried, now, RGN_AND);
    HRGN missing = CreateRectRgn(0, 0, 0, 0);
    bool whole = CombineRgn(missing, now, carried, RGN_DIFF) == NULLREGION;
    std::vector<RECT> rects = RegionRects(carried);
    RECT box;
    GetRgnBox(carried, &box);
    DeleteObject(now);
    DeleteObject(carried);
    DeleteObject(missing);
    if (rects.empty())
        return whole;
    // Sources and destinations may overlap: the source box is taken aside first.
    int bw = box.right - box.left, bh = box.bottom - box.top;
    std::vector<uint32_t> saved((size_t)bw * bh);
    // The surface stays locked from the bounds check through both copies and the dirty marks, and
    // is released on each way out.
    GdiLockSurfaces();
    Win32Surface& s = S().surface;
    RECT all{0, 0, s.width, s.height}, from = box, in;
    OffsetRect(&from, -dx, -dy);
    IntersectRect(&in, &from, &all);
    if (!EqualRect(&in, &from) || box.right > s.width || box.bottom > s.height) {
        GdiUnlockSurfaces(); // the desktop changed size meanwhile: paint instead
        return false;
    }
    for (int y = 0; y < bh; y++)
        std::memcpy(&saved[(size_t)y * bw],
            s.bits + (size_t)(box.top - dy + y) * s.stride + (box.left - dx), (size_t)bw * 4);
    // Only the carried rectangles are written back, not the whole box. The box also spans gaps
    // between them, where other windows may be showing.
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; y++)
            std::memcpy(s.bits + (size_t)y * s.stride + r.left,
                &saved[(size_t)(y - box.top) * bw + (r.left - box.left)],
                (size_t)(r.right - r.left) * 4);
    for (const RECT& r : rects)
        GdiSurfaceDirty(&s, &r);
    GdiUnlockSurfaces();
    return whole;
}

} // namespace

// Takes a snapshot under the lock, lets the window adjust the request (WM_WINDOWPOSCHANGING) and
// measure its client (WM_NCCALCSIZE), then stores the result under the lock. Repainting,
// WM_WINDOWPOSCHANGED and activation follow. The coordinates are in the parent's client area. A
// handler may destroy the window, so the pointer is not kept between the locked parts.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    DWORD style;
    RECT oldWindow, oldClient, oldScreen;
    HRGN oldVisible = nullptr;
    // Whether the window's ancestors are all shown: under a hidden one it has nothing on the
    // screen to uncover, whatever it does.
    bool ancestorsShown = true;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        if (w == S().desktop) {
            UserSetLastError(5);
            return FALSE;
        }
        style = w->style;
        oldWindow = w->window;
        oldClient = w->client;
        oldScreen = ScreenRect(w);
        for (Window* a = w->parent; a && a != S().desktop; a = a->parent)
            if (!(a->style & WS_VISIBLE))
                ancestorsShown = false;
        // Asking to show a visible window or hide a hidden one is dropped here, so that later the
        // two flags stand for a real change of visibility.
        if ((style & WS_VISIBLE) && (flags & SWP_SHOWWINDOW))
            pos.flags &= ~SWP_SHOWWINDOW;
        if (!(style & WS_VISIBLE) && (flags & SWP_HIDEWINDOW))
            pos.flags &= ~SWP_HIDEWINDOW;
        // Ignored arguments are replaced by the present values, so the handler of
        // WM_WINDOWPOSCHANGING sees true numbers and not the caller's fillers.
        if (flags & SWP_NOMOVE) {
            pos.x = oldWindow.left;
            pos.y = oldWindow.top;
        }
        if (flags & SWP_NOSIZE) {
            pos.cx = oldWindow.right - oldWindow.left;
            pos.cy = oldWindow.bottom - oldWindow.top;
        }
        if (pos.cx < 0)
            pos.cx = 0;
        if (pos.cy < 0)
            pos.cy = 0;
        // Has to be taken before the move, as afterwards the old visible region can no longer be
        // worked out. It is needed only for carrying pixels, hence just for a visible window that
        // may move and redraw.
        if ((style & WS_VISIBLE) && !(flags & (SWP_NOMOVE | SWP_NOREDRAW)))
            oldVisible = VisibleRegion(w, false);
    }
    // Whatever path returns, the region goes.
    struct RegionGuard {
        HRGN& r;
        ~RegionGuard()
        {
            if (r)
                DeleteObject(r);
        }
    } regionGuard{oldVisible};
    bool sizing = !(flags & SWP_NOSIZE)
        && (pos.cx != oldWindow.right - oldWindow.left
            || pos.cy != oldWindow.bottom - oldWindow.top);
    // A minimised window is exempt, because its limits describe the normal window. ShowWindow sets
    // the style bit before it calls here, which keeps the icon size from being clamped. A
    // maximised window fits the default limit: 808 on an 800-wide screen, where 812 is allowed.
    if (sizing && WantsMinMax(style) && !(style & WS_MINIMIZE)) {
        MINMAXINFO mm = QueryMinMax(hwnd, style);
        pos.cx = std::max<int>(std::min<int>(pos.cx, mm.ptMaxTrackSize.x), mm.ptMinTrackSize.x);
        pos.cy = std::max<int>(std::min<int>(pos.cy, mm.ptMaxTrackSize.y), mm.ptMinTrackSize.y);
    }
    if (!(pos.flags & SWP_NOSENDCHANGING))
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
    // The handler may have changed position, size or flags, so all that follows is worked out from
    // pos and no longer from the arguments.
    RECT newWindow{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
    bool moved = !(pos.flags & SWP_NOMOVE)
        && (newWindow.left != oldWindow.left || newWindow.top != oldWindow.top);
    bool sized = !(pos.flags & SWP_NOSIZE)
        && (newWindow.right - newWindow.left != oldWindow.right - oldWindow.left
            || newWindow.bottom - newWindow.top != oldWindow.bottom - oldWindow.top);
    // If the handler added SWP_NOMOVE or SWP_NOSIZE, its numbers may still differ from the old
    // ones. The old corner or the old size is put back here.
    if (pos.flags & SWP_NOMOVE)
        OffsetRect(&newWindow, oldWindow.left - newWindow.left, oldWindow.top - newWindow.top);
    if (pos.flags & SWP_NOSIZE) {
        newWindow.right = newWindow.left + (oldWindow.right - oldWindow.left);
        newWindow.bottom = newWindow.top + (oldWindow.bottom - oldWindow.top);
    }
    // A plain move carries the client along by the same distance. Only a new size or
    // SWP_FRAMECHANGED makes the window measure its client again.
    RECT newClient = oldClient;
    OffsetRect(&newClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    if (sized || (pos.flags & SWP_FRAMECHANGED)) {
        // With TRUE as wParam three rectangles go in: the new window, the old window and the old
        // client. The first one comes back as the new client.
        NCCALCSIZE_PARAMS p{};
        p.rgrc[0] = newWindow;
        p.rgrc[1] = oldWindow;
        p.rgrc[2] = oldClient;
        p.lppos = &pos;
        Send(hwnd, WM_NCCALCSIZE, TRUE, (LPARAM)&p);
        newClient = p.rgrc[0];
        if (newClient.right < newClient.left)
            newClient.right = newClient.left;
        if (newClient.bottom < newClient.top)
            newClient.bottom = newClient.top;
    }
    bool zchange = false;
    bool carried = false;
    RECT newScreen;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return FALSE;
        w->window = newWindow;
        w->client = newClient;
        if (pos.flags & SWP_SHOWWINDOW)
            w->style |= WS_VISIBLE;
        if (pos.flags & SWP_HIDEWINDOW)
            w->style &= ~WS_VISIBLE;
        if (!(pos.flags & SWP_NOZORDER) && w->parent) {
            auto& sib = w->parent->children;
            Window* after = nullptr;
            bool top = true;
            if (pos.hwndInsertAfter == HWND_BOTTOM)
                top = false;
            else if (pos.hwndInsertAfter != HWND_TOP && pos.hwndInsertAfter != HWND_TOPMOST
                && pos.hwndInsertAfter != HWND_NOTOPMOST) {
                // The handle must name a sibling. An unknown window, one with another parent or
                // the window itself falls back to the top.
                after = Find(pos.hwndInsertAfter);
                if (after && after->parent != w->parent)
                    after = nullptr;
                if (after == w)
                    after = nullptr, top = true;
            }
            if (pos.hwndInsertAfter == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            if (pos.hwndInsertAfter == HWND_NOTOPMOST)
                w->exStyle &= ~WS_EX_TOPMOST;
            // Kept for comparison, since raising a window that is already on top leaves the order
            // as it was and should cause no repaint.
            std::vector<Window*> before = sib;
            sib.erase(std::remove(sib.begin(), sib.end(), w), sib.end());
            if (after) {
                sib.insert(std::find(sib.begin(), sib.end(), after) + 1, w);
            } else if (top) {
                // Topmost windows stay above the others.
                auto it = sib.begin();
                // With T topmost and the order T, A, B, raising B gives T, B, A.
                if (!(w->exStyle & WS_EX_TOPMOST))
                    while (it != sib.end() && ((*it)->exStyle & WS_EX_TOPMOST))
                        ++it;
                sib.insert(it, w);
                // What a window owns stays above it, as it was among itself.
                std::vector<Window*> owned;
                // If A owns D and the order is D, B, A, raising A alone gives A, D, B; D is then
                // lifted back above it, giving D, A, B. Only direct ownership is followed, and
                // topmost owned windows are left where they are.
                for (Window* o : sib)
                    if (o != w && o->owner == w && !(o->exStyle & WS_EX_TOPMOST))
                        owned.push_back(o);
                if (!owned.empty()) {
                    sib.erase(std::remove_if(sib.begin(), sib.end(),
                                  [&](Window* o) {
                                      return std::find(owned.begin(), owned.end(), o)
                                          != owned.end();
                                  }),
                        sib.end());
                    sib.insert(std::find(sib.begin(), sib.end(), w), owned.begin(), owned.end());
                }
            } else {
                sib.push_back(w);
            }
            zchange = before != sib;
        }
        newScreen = ScreenRect(w);
        // Carrying suits a pure move only. A new size, order, visibility or frame changes what has
        // to be drawn, so those cases are painted.
        bool onlyMoved = moved && !sized && !zchange
            && !(pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED | SWP_NOREDRAW));
        // A parent that paints over its children would cover the carried pixels again.
        bool parentSpares = w->parent == S().desktop || (w->parent->style & WS_CLIPCHILDREN);
        if (onlyMoved && oldVisible && parentSpares)
            carried = CarryPixels(
                oldVisible, w, newScreen.left - oldScreen.left, newScreen.top - oldScreen.top);
    }
    bool visChange = (pos.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0;
    if (moved || sized || visChange || zchange)
        RefreshWindowDCs();
    // A window that was not on the screen uncovers nothing where it was; one that is not on it
    // now has nothing to draw where it went.
    const bool shownBefore = ancestorsShown && (style & WS_VISIBLE);
    const bool shownAfter = ancestorsShown && ((style & WS_VISIBLE) || (pos.flags & SWP_SHOWWINDOW))
        && !(pos.flags & SWP_HIDEWINDOW);
    // A frame changed in place (a scroll bar come or gone) uncovers nothing beneath the window.
    const bool inPlace = !(moved || sized || visChange || zchange);
    // A frame measured again that leaves the client where it was (a menu bar redrawn with as many
    // rows) keeps the client's pixels: only the frame draws again. Each command rebuilds the
    // menu bar, which otherwise redrew every view of the program.
    RECT keptClient = oldClient;
    OffsetRect(&keptClient, newWindow.left - oldWindow.left, newWindow.top - oldWindow.top);
    // The old client is shifted with the window before comparing, so a plain move counts as kept.
    const bool clientKept = EqualRect(&keptClient, &newClient);
    if (!(pos.flags & SWP_NOREDRAW) && (shownBefore || shownAfter)
        && (moved || sized || visChange || zchange || (pos.flags & SWP_FRAMECHANGED))) {
        // The uncovered area is repainted without this window, which is drawn separately below.
        // When hiding, no window is excepted, because this one is no longer on view.
        if (shownBefore && !inPlace)
            ExposeScreen(oldScreen, (pos.flags & SWP_HIDEWINDOW) ? nullptr : hwnd);
        // Carried pixels are already right, so the new place needs no painting at all.
        if (shownAfter && !carried) {
            if (!inPlace)
                ExposeScreen(newScreen, hwnd);
            std::lock_guard<std::mutex> g(S().lock);
            if (Window* w = Find(hwnd)) {
                if (inPlace && clientKept) {
                    w->ncPaint = true;
                    if (w->queue)
                        Wake(*w->queue, QS_PAINT);
                } else {
                    InvalidateWhole(w, true, true);
                }
            }
        }
    }
    // As the system does, a change that leaves the client's size or place alone says so, and the
    // window is not told it was sized or moved.
    if (clientKept && !sized)
        pos.flags |= kSwpNoClientSize;
    if (clientKept && !moved)
        pos.flags |= kSwpNoClientMove;
    // The window's own messages after the change.
    pos.x = newWindow.left;
    pos.y = newWindow.top;
    pos.cx = newWindow.right - newWindow.left;
    pos.cy = newWindow.bottom - newWindow.top;
    // WM_MOVE and WM_SIZE are not sent from here. They come from SendMoveSize when the default
    // procedure handles this message, so a window that keeps the message to itself gets neither.
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
    // An active window that is hidden hands activation on, even with SWP_NOACTIVATE, since a
    // hidden window should not stay active.
    if ((pos.flags & SWP_HIDEWINDOW) && GetActiveWindow() == hwnd)
        ActivateNextAfter(hwnd);
    if ((pos.flags & SWP_SHOWWINDOW) && !(pos.flags & SWP_NOACTIVATE)) {
        bool top;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            top = w && IsTopLevel(w) && !(w->style & WS_CHILD);
        }
        if (top)
            Activate(hwnd, WA_ACTIVE);
    }
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // Leaving out SWP_NOACTIVATE activates nothing here, because SetWindowPos activates only when
    // it shows a window.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

namespace {

// As the system does: a minimised window's owned windows go with it and come back when it is
// restored (those it hid, not those the program hid meanwhile).
void ShowOwnedWindows(HWND owner, bool show)
{
    std::vector<HWND> owned;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* o = Find(owner);
        if (!o || !o->parent)
            return;
        // Owner and owned windows are both top-level, so the owned ones are found among the
        // owner's siblings.
        for (Window* w : o->parent->children) {
            if (w->owner != o || w->dead || w->destroying)
                continue;
            // Hiding picks the visible windows and marks them; showing picks the marked ones and
            // clears the mark. A dialog already hidden at the time is not marked and so stays
            // hidden.
            if (show ? w->hiddenWithOwner : (w->style & WS_VISIBLE) != 0) {
                w->hiddenWithOwner = !show;
                owned.push_back(w->hwnd);
            }
        }
    }
    for (HWND h : owned) {
        Send(h, WM_SHOWWINDOW, show, show ? SW_PARENTOPENING : SW_PARENTCLOSING);
        // Uses SetWindowPos directly because ShowWindow clears hiddenWithOwner, and the mark would
        // be lost before the owner is restored.
        SetWindowPos(h, nullptr, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE
                | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    }
}

} // namespace

// Turns the command into a style, a rectangle and flags, and makes the change with one
// SetWindowPos call. Returns whether the window was visible before, so zero does not mean failure.
BOOL ShowWindow(HWND hwnd, int command)
{
    bool wasVisible, top;
    DWORD style;
    RECT restoreRect, window;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = FindOrFail(hwnd);
        if (!w)
            return FALSE;
        // The program's own word on the window outweighs its owner's minimising.
        w->hiddenWithOwner = false;
        wasVisible = (w->style & WS_VISIBLE) != 0;
        top = !(w->style & WS_CHILD);
        style = w->style;
        restoreRect = w->restore;
        window = w->window;
    }
    bool show = command != SW_HIDE;
    if (show != wasVisible)
        Send(hwnd, WM_SHOWWINDOW, show, 0);
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
    bool activate = top
        && (command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_SHOWMAXIMIZED
            || command == SW_RESTORE || command == SW_SHOWDEFAULT);
    if (!activate)
        flags |= SWP_NOACTIVATE;
    int x = 0, y = 0, cx = 0, cy = 0;
    // Stays -1 when the window keeps its minimised, maximised or normal state. SIZE_RESTORED is 0,
    // so the tests below have to use >= 0.
    int sizeKind = -1;
    switch (command) {
    case SW_HIDE:
        flags |= SWP_HIDEWINDOW;
        break;
    case SW_SHOWMAXIMIZED: {
        if (!(style & WS_MAXIMIZE)) {
            RECT work;
            // Called before the lock is taken, since SystemParametersInfoA takes the same lock.
            SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            // Only a normal window's rectangle is saved. Maximising from the minimised state would
            // otherwise store the icon's place, and restoring would bring back a window the size
            // of an icon.
            if (!(style & WS_MINIMIZE))
                w->restore = window;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            int fx = 0, fy = 0;
            FrameSize(style, w->exStyle, &fx, &fy);
            // A child fills its parent's client area and not the screen.
            if (style & WS_CHILD)
                SetRect(&work, 0, 0, w->parent->client.right - w->parent->client.left,
                    w->parent->client.bottom - w->parent->client.top);
            // Grown by the frame on all sides, so the borders fall outside: with a 4-pixel frame,
            // an 800 by 600 area gives 808 by 608 at (-4, -4).
            x = work.left - fx;
            y = work.top - fy;
            cx = work.right - work.left + 2 * fx;
            cy = work.bottom - work.top + 2 * fy;
            flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            sizeKind = SIZE_MAXIMIZED;
        }
        flags |= SWP_SHOWWINDOW | SWP_FRAMECHANGED;
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        if (!(style & WS_MINIMIZE)) {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            if (!(style & WS_MAXIMIZE))
                w->restore = window;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // A top-level window keeps its left edge and drops to the bottom of the desktop: at a
            // height of 600 its icon, 27 high, starts at y 573.
            x = w->window.left;
            cx = GetSystemMetrics(SM_CXMIN);
            cy = GetSystemMetrics(SM_CYMIN);
            y = S().surface.height - cy;
            // A child stays where it can be seen and clicked: in its parent's bottom row.
            if ((style & WS_CHILD) && w->parent) {
                const POINT slot = FreeIconSlot(w->parent, w);
                x = slot.x;
                y = slot.y;
            }
            flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            sizeKind = SIZE_MINIMIZED;
        }
        flags |= SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE;
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
        // Both states go straight back to the normal rectangle, so a window that was maximised and
        // then minimised comes back at its normal size. A window in neither state is only shown.
        if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(hwnd);
            if (!w)
                return FALSE;
            w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            x = restoreRect.left;
            y = restoreRect.top;
            cx = restoreRect.right - restoreRect.left;
            cy = restoreRect.bottom - restoreRect.top;
            flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
            flags |= SWP_FRAMECHANGED;
            sizeKind = SIZE_RESTORED;
        }
        flags |= SWP_SHOWWINDOW;
        break;
    default:
        flags |= SWP_SHOWWINDOW;
        break;
    }
    // A change of state also raises the window. In the other cases SWP_NOZORDER stays set and the
    // HWND_TOP passed below has no effect.
    if (sizeKind >= 0)
        flags &= ~SWP_NOZORDER;
    SetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, flags);
    // The style tested is the one from before the change. Owned windows therefore return whenever
    // a minimised window opens again, whether it is restored or maximised.
    if (top && sizeKind == SIZE_MINIMIZED)
        ShowOwnedWindows(hwnd, false);
    else if (top && sizeKind >= 0 && (style & WS_MINIMIZE))
        ShowOwnedWindows(hwnd, true);
    return wasVisible;
}

// The window's own reaction to a change of position (DefWindowProc's WM_WINDOWPOSCHANGED).
void SendMoveSize(HWND hwnd, const WINDOWPOS* pos)
{
    RECT client;
    DWORD style;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w)
            return;
        client = w->client;
        style = w->style;
    }
    // A move is told unless SWP_NOMOVE is set. Even then it is told if the frame was measured
    // again and the client's corner shifted, as when a menu bar appears above it. The size test
    // below works the same way.
    if (!(pos->flags & SWP_NOMOVE)
        || ((pos->flags & SWP_FRAMECHANGED) && !(pos->flags & kSwpNoClientMove)))
        Send(hwnd, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
    if (!(pos->flags & SWP_NOSIZE)
        || ((pos->flags & SWP_FRAMECHANGED) && !(pos->flags & kSwpNoClientSize))) {
        WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED
            : (style & WS_MAXIMIZE)         ? SIZE_MAXIMIZED
                                            : SIZE_RESTORED;
        Send(hwnd, WM_SIZE, kind,
            MAKELPARAM(client.right - client.left, client.bottom - client.top));
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, LPVOID out, UINT)
{
    // The work area is the only setting answered here; any other action fails with
    // ERROR_INVALID_PARAMETER. Takes the lock, so callers must not hold it.
    if (action == SPI_GETWORKAREA) {
        if (!out) {
            UserSetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        // The virtual desktop has no task bar: the work area is the whole screen.
        SetRect((RECT*)out, 0, 0, S().surface.width, S().surface.height);
        return TRUE;
    }
    UserSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
