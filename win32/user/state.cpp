// Shared window-manager state, handles, classes and coordinate helpers.
#include "win32/user/user_internal.h"
#include "win32/user/ui_hooks.h"
#include "win32/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace user {

// Window-manager state shared by the threads is reached through here. Building it on first use is
// thread-safe by the language, but reading or changing its fields needs S().lock, which this
// doesn't take.
State& S()
{
    static State* state = new State(); // never destroyed: threads may still call at exit
    return *state;
}

DWORD ThisThread() { return GetCurrentThreadId(); }

DWORD Now() { return GetTickCount(); }

// Call with S().lock held, and drop the pointer when the lock goes. A window marked dead counts as
// missing even while it is still in the map.
Window* Find(HWND hwnd)
{
    auto& s = S();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || it->second->dead)
        return nullptr;
    return it->second;
}

// For API entry points, whose callers expect an error code with the failure.
Window* FindOrFail(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w)
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void DropThreadWindows(Queue* q, std::vector<RECT>& exposed);
void ExposeScreen(const RECT& area, HWND except);

namespace {
// When a thread ends its queue dies, so senders stop waiting, and its windows go with it.
struct QueueHolder {
    std::shared_ptr<Queue> q;
    // Runs at thread exit, as the holder is thread_local. Exposed areas are collected under the
    // lock and repainted after it: painting that takes S().lock itself, as DrawDesktop does, would
    // deadlock here.
    ~QueueHolder()
    {
        if (!q)
            return;
        std::vector<RECT> exposed;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Drop(exposed);
        }
        for (auto& r : exposed)
            ExposeScreen(r, nullptr);
    }
    // Needs S().lock held by the caller.
    void Drop(std::vector<RECT>& exposed)
    {
        DropThreadWindows(q.get(), exposed);
        q->alive = false;
        // Messages other threads sent here will not be handled any more. Each is marked done
        // before its sender is notified, or the sender would wake and go back to waiting.
        for (auto& m : q->incoming) {
            m->done = true;
            if (m->sender)
                m->sender->cv.notify_all();
        }
        q->incoming.clear();
        S().queues.erase(q->thread);
    }
};
thread_local QueueHolder holder;
} // namespace

// Null for a thread that has not made its queue yet or has ended. Needs S().lock, since it reads
// the shared map.
std::shared_ptr<Queue> QueueFor(DWORD thread)
{
    auto& s = S();
    auto it = s.queues.find(thread);
    return it == s.queues.end() ? nullptr : it->second;
}

// The first call on a thread makes its queue and enters it in the shared map, so the caller must
// hold S().lock. Later calls return the thread's own copy without a lookup.
std::shared_ptr<Queue> ThisQueue()
{
    if (!holder.q) {
        holder.q = std::make_shared<Queue>();
        holder.q->thread = ThisThread();
        S().queues[holder.q->thread] = holder.q;
    }
    return holder.q;
}

void Wake(Queue& q, DWORD bits)
{
    q.changed |= bits;
    q.cv.notify_all();
    // The backend's thread may be asleep in the backend's own event wait, not on the queue.
    Backend* b = CurrentBackend();
    // A backend call is needed only from another thread: the backend's own thread is plainly awake
    // if it is running this.
    if (b && b->Owns(q.thread) && q.thread != ThisThread())
        b->Wake();
}

// Client rectangles are kept relative to the parent's client area, so the offsets add up to the
// desktop, which has no parent and adds nothing. A top-level client at 104,70 holding a child
// client at 10,5 gives 114,75 for the child.
POINT ClientOrigin(const Window* w)
{
    POINT p{0, 0};
    for (const Window* x = w; x && x->parent; x = x->parent) {
        p.x += x->client.left;
        p.y += x->client.top;
    }
    return p;
}

// Here the window's own step uses its outer rectangle, frame included; only the ancestors count by
// their client areas. Unlike ClientOrigin, it does not accept null.
POINT WindowOrigin(const Window* w)
{
    POINT p{0, 0};
    if (w->parent) {
        p = ClientOrigin(w->parent);
        p.x += w->window.left;
        p.y += w->window.top;
    }
    return p;
}

RECT ScreenRect(const Window* w)
{
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    RECT r = w->window;
    OffsetRect(&r, o.x, o.y);
    return r;
}

// The stored client rectangle is in the parent's coordinates, not zero-based, so the parent's
// origin is added and not the window's own.
RECT ScreenClientRect(const Window* w)
{
    POINT o = w->parent ? ClientOrigin(w->parent) : POINT{0, 0};
    RECT r = w->client;
    OffsetRect(&r, o.x, o.y);
    return r;
}

// One hidden ancestor hides the window. The desktop's own style is not looked at, and null gives
// false.
bool IsVisibleChain(const Window* w)
{
    for (; w && w->parent; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return w != nullptr;
}

// A disabled parent disables its children, but the walk ends at the first window without WS_CHILD,
// so nothing above that one counts.
bool IsEnabledChain(const Window* w)
{
    for (; w && w->parent; w = w->parent) {
        if (w->style & WS_DISABLED)
            return false;
        if (!(w->style & WS_CHILD))
            break;
    }
    return w != nullptr;
}

// The desktop is the one with no parent; top-level windows are its direct children, and the
// desktop itself is not one.
bool IsTopLevel(const Window* w) { return w && w->parent && !w->parent->parent; }

// Climbs until the parent is the desktop or the window lacks WS_CHILD. Null and the desktop come
// back unchanged.
Window* TopLevel(Window* w)
{
    while (w && w->parent && w->parent->parent && (w->style & WS_CHILD))
        w = w->parent;
    return w;
}

// Both numbers are checked whichever is asked for, so a bad one rejects the pair: "1024x768" gives
// 1024 and 768, while "1024x32" gives both fallbacks.
static int DesktopDimension(const char* env, int index, int fallback)
{
    const char* v = getenv(env);
    if (!v)
        return fallback;
    int w = 0, h = 0;
    if (sscanf(v, "%dx%d", &w, &h) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
        return fallback;
    return index == 0 ? w : h;
}

// A fresh desktop shows its own colour (BGRX) before anything is painted.
static uint32_t DesktopPixel()
{
    COLORREF c = GetSysColor(COLOR_DESKTOP);
    // COLORREF holds red in its low byte, the surface holds blue there: pure red 0x0000FF becomes
    // 0xFF0000.
    return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
}

// Makes the root window and its pixels once; later calls return at once. Call with S().lock held,
// before anything that needs the desktop.
void EnsureDesktop()
{
    auto& s = S();
    if (s.desktop)
        return;
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";
    cls->atom = 32769;
    auto* d = new Window();
    d->hwnd = (HWND)(uintptr_t)0x10010;
    s.nextHandle = 0x10020;
    d->cls = cls;
    d->style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    d->proc = DefWindowProcA;
    d->text = "";
    int w = DesktopDimension("KELBOR_DESKTOP", 0, 800),
        h = DesktopDimension("KELBOR_DESKTOP", 1, 600);
    SetRect(&d->window, 0, 0, w, h);
    d->client = d->window;
    s.windows[d->hwnd] = d;
    s.desktop = d;
    // The surface points into s.pixels, so the two change together under the surface lock. GDI
    // tracks the address of s.surface, which ResizeDesktop reuses without tracking it again.
    GdiLockSurfaces();
    s.pixels.assign((size_t)w * h, DesktopPixel());
    s.surface = Win32Surface{s.pixels.data(), w, h, w};
    GdiTrackSurface(&s.surface);
    GdiSurfaceDirty(&s.surface, nullptr);
    GdiUnlockSurfaces();
    s.screenWidth = w;
    s.screenHeight = h;
    GdiSetDisplaySize(w, h);
    s.cursor = POINT{w / 2, h / 2};
}

void MarkDirty() { S().surfaceDirty = true; }

// After the desktop changed size, a top-level window stays where the mouse can reach its caption
// and caption buttons: a maximized one fills the new desktop, a minimized one sits at its foot,
// one that fits is moved inside, and a sizable one larger than the desktop shrinks to it.
static void KeepReachable(HWND hwnd, int width, int height)
{
    RECT r;
    DWORD style, ex;
    {
        // The values are copied out because SetWindowPos below must run without the lock.
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w || (w->style & WS_CHILD))
            return;
        r = w->window;
        style = w->style;
        ex = w->exStyle;
    }
    int cx = r.right - r.left, cy = r.bottom - r.top;
    int x = r.left, y = r.top;
    // A maximized window's frame hangs outside the desktop: with a 4-pixel frame on a width of
    // 1024, x is -4 and the width 1032.
    if (style & WS_MAXIMIZE) {
        int fx = 0, fy = 0;
        FrameSize(style, ex, &fx, &fy);
        x = -fx;
        y = -fy;
        cx = width + 2 * fx;
        cy = height + 2 * fy;
    } else if (style & WS_MINIMIZE) {
        y = height - cy;
        // The inner max keeps the upper bound from falling below 0 when the window is wider than
        // the desktop; std::clamp needs ordered bounds.
        x = std::clamp(x, 0, std::max(0, width - cx));
    } else {
        if (style & WS_THICKFRAME) {
            cx = std::min(cx, width);
            cy = std::min(cy, height);
        }
        // Right and bottom edges are pulled in first, left and top last, so a window too large to
        // fit keeps its top-left corner in view. A fixed one 900 wide on a desktop of 800 goes to
        // -100, then to 0.
        if (x + cx > width)
            x = width - cx;
        if (y + cy > height)
            y = height - cy;
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    if (x != r.left || y != r.top || cx != r.right - r.left || cy != r.bottom - r.top)
        SetWindowPos(hwnd, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works in stages: swap the pixels under the lock, then repaint, move and notify the windows
// without it, since those calls reach code that takes the lock again. A size out of range or
// unchanged does nothing.
void ResizeDesktop(int width, int height)
{
    std::vector<std::pair<HWND, int>> notify;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        auto& s = S();
        if (width < 64 || height < 64 || width > 8192 || height > 8192)
            return;
        if (width == s.surface.width && height == s.surface.height)
            return;
        // Another thread may be drawing on the desktop: its pixels change hands under the
        // surface lock only.
        GdiLockSurfaces();
        // Assigning may move the buffer, so the surface is rebuilt before the surface lock goes.
        // The old picture is lost, hence the full redraw below.
        s.pixels.assign((size_t)width * height, DesktopPixel());
        s.surface = Win32Surface{s.pixels.data(), width, height, width};
        GdiSurfaceDirty(&s.surface, nullptr);
        GdiUnlockSurfaces();
        s.screenWidth = width;
        s.screenHeight = height;
        GdiSetDisplaySize(width, height);
        SetRect(&s.desktop->window, 0, 0, width, height);
        s.desktop->client = s.desktop->window;
    }
    RedrawWindow(
        nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    // Handles are kept, not pointers: a window may be destroyed once the lock is released, and
    // KeepReachable looks each one up again.
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> g(S().lock);
        for (Window* c : S().desktop->children)
            tops.push_back(c->hwnd);
    }
    for (HWND h : tops)
        KeepReachable(h, width, height);
    // A loop of its own, so that the windows have been moved before the first one hears of the
    // change.
    for (HWND h : tops)
        SendMessageA(h, WM_SETTINGCHANGE, SPI_GETWORKAREA, 0);
}

// Changed under the lock, so a thread waking the backend with the lock held never meets one
// that is being deleted.
static std::atomic<Backend*> backend{nullptr};
// May be null. Hold S().lock for as long as the pointer is used, or SetBackend may replace it
// meanwhile.
Backend* CurrentBackend() { return backend; }
// Null detaches the backend. The previous one is not deleted here; its owner must replace it
// through this call before deleting it, or Wake could still call it.
void SetBackend(Backend* b)
{
    {
        std::lock_guard<std::mutex> g(S().lock);
        backend = b;
    }
    // Screen DCs and the screen's device capabilities answer the real display's depth.
    if (!GdiSetDisplayDepth(b ? b->DisplayDepth() : 32))
        GdiSetDisplayDepth(32);
}

// Class names ignore case, so s.classes is keyed by the upper-case form. The unsigned char cast
// matters because toupper is undefined for negative values.
static std::string Upper(LPCSTR name)
{
    std::string s(name);
    for (auto& c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// Class lookup by name or by atom (MAKEINTATOM).
static std::shared_ptr<WindowClass> FindClass(LPCSTR name)
{
    auto& s = S();
    if (!name)
        return nullptr;
    // An atom is a small number in place of a pointer, so this test must come before the name is
    // read as text. The map is keyed by name, so atoms need a scan.
    if (IS_INTRESOURCE(name)) {
        for (auto& [k, c] : s.classes)
            if (c->atom == (ATOM)(uintptr_t)name)
                return c;
        return nullptr;
    }
    auto it = s.classes.find(Upper(name));
    return it == s.classes.end() ? nullptr : it->second;
}

// Like FindClass, needs S().lock held by the caller.
std::shared_ptr<WindowClass> LookupClass(LPCSTR name) { return FindClass(name); }

} // namespace user

using namespace user;

// One lock covers both the duplicate check and the insertion, so two threads cannot register the
// same name together.
static ATOM Register(const WNDCLASSEXA& wc)
{
    std::lock_guard<std::mutex> g(S().lock);
    // The order matters: null and atoms are ruled out before the first character is read.
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName
        || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 || wc.cbWndExtra > 40000) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(wc.lpszClassName)) {
        UserSetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = wc.lpszClassName;
    c->style = wc.style;
    c->proc = wc.lpfnWndProc;
    c->clsExtra = wc.cbClsExtra;
    c->wndExtra = wc.cbWndExtra;
    c->instance = wc.hInstance;
    c->icon = wc.hIcon;
    c->cursor = wc.hCursor;
    c->background = wc.hbrBackground;
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName))
        c->menuName = wc.lpszMenuName;
    c->atom = S().nextAtom++;
    S().classes[Upper(wc.lpszClassName)] = c;
    return c->atom;
}

ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return Register(ex);
}

// The size must match exactly, so a structure of another layout is refused before its other fields
// are read.
ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA)) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(*wc);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto c = FindClass(className);
    if (!c) {
        UserSetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class stays registered while windows of it exist.
    if (c->windows > 0) {
        UserSetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    // Erased by the class's own name, as className may be an atom.
    S().classes.erase(Upper(c->name.c_str()));
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* out)
{
    // Comes before the lock, which is not recursive: registering a class through Register takes it
    // too.
    EnsureSystemClasses();
    std::lock_guard<std::mutex> g(S().lock);
    auto c = FindClass(className);
    if (!c || !out) {
        UserSetLastError(c ? ERROR_INVALID_PARAMETER : ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->cbClsExtra = c->clsExtra;
    out->cbWndExtra = c->wndExtra;
    out->hInstance = c->instance;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    out->lpszMenuName = nullptr;
    // Points into the class's own string, so it must not be used after the class is unregistered.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = FindOrFail(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // Leaves room for the terminator: "Button" into a buffer of 5 gives "Butt" and returns 4.
    int n = std::min((int)w->cls->name.size(), size - 1);
    memcpy(buffer, w->cls->name.data(), n);
    buffer[n] = 0;
    return n;
}

// Zero can be a real value as well as a failure; the last error tells them apart. The background
// may be a system colour index plus one, as EraseBackground expects.
ULONG_PTR GetClassLongA(HWND hwnd, int index)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = FindOrFail(hwnd);
    if (!w)
        return 0;
    switch (index) {
    case GCL_HBRBACKGROUND:
        return (ULONG_PTR)w->cls->background;
    case GCL_HCURSOR:
        return (ULONG_PTR)w->cls->cursor;
    case GCL_WNDPROC:
        return (ULONG_PTR)w->cls->proc;
    case GCL_STYLE:
        return w->cls->style;
    }
    UserSetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Windows share their class object, so a new background shows at the next erase of each of them.
// GCL_WNDPROC replaces the class's procedure only, not the one a window holds itself. The old
// brush or cursor is returned, not deleted.
ULONG_PTR SetClassLongA(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = FindOrFail(hwnd);
    if (!w)
        return 0;
    ULONG_PTR old = 0;
    switch (index) {
    case GCL_HBRBACKGROUND:
        old = (ULONG_PTR)w->cls->background;
        w->cls->background = (HBRUSH)value;
        return old;
    case GCL_HCURSOR:
        old = (ULONG_PTR)w->cls->cursor;
        w->cls->cursor = (HCURSOR)value;
        return old;
    case GCL_WNDPROC:
        old = (ULONG_PTR)w->cls->proc;
        w->cls->proc = (WNDPROC)value;
        return old;
    case GCL_STYLE:
        old = w->cls->style;
        w->cls->style = (UINT)value;
        return old;
    }
    UserSetLastError(ERROR_INVALID_INDEX);
    return 0;
}
