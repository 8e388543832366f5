// Activation, focus, capture, keyboard state, and the routing of raw input to windows.
#include "win32/user/user_internal.h"
#include "win32/internal/utf8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace user {
RECT CaptionButtonRect(Window* w, int hit);
bool InSubtreeLocked(HWND root, HWND h);
void ApplyKeyState(const MSG& m);
} // namespace user

using namespace user;

namespace {

// One drag of a caption, border or caption button with the left button held. A null `hwnd` means
// no drag is going on. Like the other state here, it is guarded by `S().lock`.
struct Tracking {
    HWND hwnd = nullptr;
    int hit = 0;
    POINT start{};
    RECT startRect{};
    bool pressed = false;
};
Tracking tracking;
// A caption button pressed whose release had not come through tracking (the press was handled late).
HWND pressedWindow = nullptr;
// Has a meaning only while `pressedWindow` is set.
int pressedHit = 0;

// Any hit other than close or minimise is treated as the maximise box, so callers pass only the
// three button codes.
WPARAM ButtonCommand(HWND hwnd, int hit)
{
    // A minimised window's minimise box restores it.
    return hit == HTCLOSE    ? SC_CLOSE
        : hit == HTMINBUTTON ? (IsIconic(hwnd) ? SC_RESTORE : SC_MINIMIZE)
        : IsZoomed(hwnd)     ? SC_RESTORE
                             : SC_MAXIMIZE;
}

// The last press that may become the first half of a double click. A null `hwnd` means there is
// none.
struct Click {
    HWND hwnd = nullptr;
    UINT message = 0;
    DWORD time = 0;
    POINT pt{};
};
Click lastClick;

// Input is routed with the physical (asynchronous) state; programs see the queue-synchronous one.
bool Down(int vk) { return (S().asyncKeys[vk & 0xFF] & 0x80) != 0; }

// Needs `S().lock` held. The result is stored in the event when the input arrives, so a message
// reports the buttons of that moment even if it is taken much later.
WPARAM MouseKeys()
{
    WPARAM k = 0;
    if (Down(VK_LBUTTON))
        k |= MK_LBUTTON;
    if (Down(VK_RBUTTON))
        k |= MK_RBUTTON;
    if (Down(VK_MBUTTON))
        k |= MK_MBUTTON;
    if (Down(VK_SHIFT))
        k |= MK_SHIFT;
    if (Down(VK_CONTROL))
        k |= MK_CONTROL;
    return k;
}

// Needs `S().lock` held. A window counts as part of its own subtree, and an unknown root contains
// nothing.
bool InSubtree(HWND root, HWND h)
{
    Window* r = Find(root);
    for (Window* w = Find(h); w; w = w->parent)
        if (w == r)
            return true;
    return false;
}

} // namespace

namespace user {

// Moves activation to the top-level window holding `hwnd`, or to none for null. The old window is
// told first, then the state changes, then the threads and the new window hear of it. No message
// is sent with the lock held, because a window procedure may call straight back into these
// functions and would deadlock.
void Activate(HWND hwnd, int how)
{
    HWND old;
    DWORD oldThread = 0, newThread = 0;
    bool oldMin = false, newMin = false;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        auto& s = S();
        if (hwnd) {
            Window* w = Find(hwnd);
            // A dying, disabled or unknown window leaves everything as it was. There is no result
            // to say so, which is why SetFocus compares GetActiveWindow afterwards.
            if (!w || w->destroying)
                return;
            w = TopLevel(w);
            if (w == s.desktop || (w->style & WS_DISABLED))
                return;
            hwnd = w->hwnd;
            newThread = w->thread;
            newMin = (w->style & WS_MINIMIZE) != 0;
        }
        old = s.active;
        if (old == hwnd)
            return;
        // If the active window no longer exists, this goes on as if none had been active.
        if (Window* o = Find(old)) {
            oldThread = o->thread;
            oldMin = (o->style & WS_MINIMIZE) != 0;
        } else {
            old = nullptr;
        }
    }
    if (hwnd)
        SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (old) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, oldMin), (LPARAM)hwnd);
    }
    {
        std::lock_guard<std::mutex> g(S().lock);
        S().active = hwnd;
        S().activeThread = newThread;
    }
    // Only a change of thread counts as a change of application. With no window active before or
    // after, that side's thread is 0 and nobody is told for it.
    if (oldThread != newThread) {
        // Gathers the handles first and sends later, since the receivers may create or destroy
        // windows and so change the list being walked.
        auto tops = [](DWORD thread) {
            std::vector<HWND> v;
            std::lock_guard<std::mutex> g(S().lock);
            for (Window* c : S().desktop->children)
                if (c->thread == thread)
                    v.push_back(c->hwnd);
            return v;
        };
        if (oldThread)
            for (HWND h : tops(oldThread))
                Send(h, WM_ACTIVATEAPP, FALSE, (LPARAM)newThread);
        if (newThread)
            for (HWND h : tops(newThread))
                Send(h, WM_ACTIVATEAPP, TRUE, (LPARAM)oldThread);
    }
    // With nothing to activate, all that remains is to take the keyboard focus away.
    if (!hwnd) {
        HWND f = GetFocus();
        if (f)
            SetFocus(nullptr);
        return;
    }
    // One of the messages above may have made a handler activate another window. Carrying on would
    // tell this one it is active when it is not.
    if (GetActiveWindow() != hwnd)
        return;
    Send(hwnd, WM_NCACTIVATE, TRUE, 0);
    Send(hwnd, WM_ACTIVATE, MAKEWPARAM(how, newMin), (LPARAM)old);
    // Focus left in the old window goes away even when the new one takes none.
    HWND f = GetFocus();
    if (f && !InSubtreeLocked(hwnd, f))
        SetFocus(nullptr);
}

// Takes the lock itself, unlike InSubtree, so it must not be called with the lock held.
bool InSubtreeLocked(HWND root, HWND h)
{
    std::lock_guard<std::mutex> g(S().lock);
    return InSubtree(root, h);
}

// Picks the successor of a window that is going away: its owner if that qualifies, otherwise the
// first desktop child that does. If none does, Activate gets null and the desktop is left without
// an active window.
void ActivateNextAfter(HWND gone)
{
    HWND next = nullptr;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        Window* w = Find(gone);
        Window* owner = w ? w->owner : nullptr;
        // Hidden, disabled, dying and tool windows are passed over, as is the window that is
        // leaving.
        auto ok = [&](Window* c) {
            return c && c->hwnd != gone && !c->destroying && (c->style & WS_VISIBLE)
                && !(c->style & WS_DISABLED) && !(c->exStyle & WS_EX_TOOLWINDOW);
        };
        if (ok(owner))
            next = owner->hwnd;
        else
            for (Window* c : S().desktop->children)
                if (ok(c)) {
                    next = c->hwnd;
                    break;
                }
    }
    Activate(next, WA_ACTIVE);
}

// Drops every reference the input state holds to the window or its descendants, so that no later
// input is aimed at them. The focus goes without WM_KILLFOCUS; only the loss of capture is
// announced, after the lock is released.
void ReleaseInputState(HWND hwnd)
{
    HWND cap = nullptr;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto& s = S();
        if (s.capture && InSubtree(hwnd, s.capture)) {
            cap = s.capture;
            s.capture = nullptr;
        }
        if (s.focus && InSubtree(hwnd, s.focus))
            s.focus = nullptr;
        if (tracking.hwnd && InSubtree(hwnd, tracking.hwnd))
            tracking = Tracking{};
        if (pressedWindow && InSubtree(hwnd, pressedWindow))
            pressedWindow = nullptr;
        if (lastClick.hwnd && InSubtree(hwnd, lastClick.hwnd))
            lastClick = Click{};
    }
    if (cap && IsWindow(cap))
        Send(cap, WM_CAPTURECHANGED, 0, 0);
}

void BeginTracking(HWND hwnd, int hit, POINT screen)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    bool button = hit == HTCLOSE || hit == HTMINBUTTON || hit == HTMAXBUTTON;
    // Noted even when no drag starts below, so CaptionButtonReleased can still complete a click
    // whose press was handled late.
    pressedWindow = button ? hwnd : nullptr;
    pressedHit = hit;
    // The program's view of the button: input still queued behind the press follows the drag.
    if (!w || !(S().keys[VK_LBUTTON] & 0x80))
        return;
    tracking.hwnd = hwnd;
    tracking.hit = hit;
    tracking.start = screen;
    // Each later position is worked out from this rectangle, not from the previous step.
    tracking.startRect = w->window;
    tracking.pressed = true;
}

// Returns true when the drag has used up the event, and false when it should be routed as usual.
// It works on a copy of `tracking`, because SetWindowPos must be called without the lock.
bool TrackingInput(UINT message, POINT pt)
{
    Tracking t;
    {
        std::lock_guard<std::mutex> g(S().lock);
        t = tracking;
        if (!t.hwnd)
            return false;
        if (!Find(t.hwnd)) {
            tracking = Tracking{};
            return false;
        }
    }
    // The distance is taken from the press, so moves that were merged or skipped cause no drift.
    // Pressed at (100, 10) and now at (130, 25), a right border that stood at 400 goes to 430 and
    // the height stays.
    int dx = pt.x - t.start.x, dy = pt.y - t.start.y;
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP) {
        RECT r = t.startRect;
        switch (t.hit) {
        case HTCAPTION:
            OffsetRect(&r, dx, dy);
            break;
        case HTLEFT:
            r.left += dx;
            break;
        case HTRIGHT:
            r.right += dx;
            break;
        case HTTOP:
            r.top += dy;
            break;
        case HTBOTTOM:
            r.bottom += dy;
            break;
        case HTTOPLEFT:
            r.left += dx;
            r.top += dy;
            break;
        case HTTOPRIGHT:
            r.right += dx;
            r.top += dy;
            break;
        case HTBOTTOMLEFT:
            r.left += dx;
            r.bottom += dy;
            break;
        case HTBOTTOMRIGHT:
            r.right += dx;
            r.bottom += dy;
            break;
        default:
            break;
        }
        // Caption buttons match no case above and never move the window; they only wait for the
        // release.
        bool button = t.hit == HTCLOSE || t.hit == HTMINBUTTON || t.hit == HTMAXBUTTON;
        // Against where the window is now, not where the drag began: dragged away and back to
        // the very point it was taken at, it goes back too.
        RECT now = t.startRect;
        {
            std::lock_guard<std::mutex> g(S().lock);
            if (Window* w = Find(t.hwnd))
                now = w->window;
        }
        // A caption drag passes SWP_NOSIZE, so it keeps whatever size the window has now. Without
        // a change the call is skipped.
        if (!button && !EqualRect(&r, &now))
            SetWindowPos(t.hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                SWP_NOZORDER | SWP_NOACTIVATE | (t.hit == HTCAPTION ? SWP_NOSIZE : 0));
        // The drag is over before any command is posted, so input that follows is routed normally
        // again.
        if (message == WM_LBUTTONUP) {
            {
                std::lock_guard<std::mutex> g(S().lock);
                tracking = Tracking{};
            }
            // The button's place is asked for again at release. Letting go elsewhere cancels the
            // click.
            if (button) {
                RECT box;
                {
                    std::lock_guard<std::mutex> g(S().lock);
                    Window* w = Find(t.hwnd);
                    if (!w)
                        return true;
                    box = CaptionButtonRect(w, t.hit);
                }
                {
                    // Forgetting the press here keeps CaptionButtonReleased from posting the
                    // command a second time.
                    std::lock_guard<std::mutex> g(S().lock);
                    pressedWindow = nullptr;
                }
                if (PtInRect(&box, pt))
                    PostMessageA(t.hwnd, WM_SYSCOMMAND, ButtonCommand(t.hwnd, t.hit),
                        MAKELPARAM(pt.x, pt.y));
            }
        }
        return true;
    }
    return true; // other buttons during a drag go nowhere
}

// Finishes a click on a caption button when the release did not pass through TrackingInput. The
// press must have been on the same window and button. The note is cleared in either case, so one
// press gives at most one command.
void CaptionButtonReleased(HWND hwnd, int hit, POINT pt)
{
    {
        std::lock_guard<std::mutex> g(S().lock);
        bool match = pressedWindow == hwnd && pressedHit == hit;
        pressedWindow = nullptr;
        if (!match)
            return;
    }
    PostMessageA(hwnd, WM_SYSCOMMAND, ButtonCommand(hwnd, hit), MAKELPARAM(pt.x, pt.y));
}

namespace {

// The queue that raw input joins when it arrives: the thread of the window that would get it
// now. Routing when the program takes it may still hand it to another thread.
std::shared_ptr<Queue> QueueOfWindow(HWND hwnd)
{
    Window* w = Find(hwnd);
    // A window whose thread has ended has no live queue; null makes the caller drop the event.
    if (!w || !w->queue || !w->queue->alive)
        return nullptr;
    return w->queue;
}

// The queue that took the last press, whose release it waits for.
std::weak_ptr<Queue> pressQueue;

// `ofPress`: the event belongs to a press (a release, a move with a button held). Over no window
// at all such an event goes to the thread that took the press: it may not have set its capture
// yet (the press still waits in its queue), and a release lost here would leave it waiting.
std::shared_ptr<Queue> MouseQueue(POINT pt, bool ofPress)
{
    // The order matters: a drag comes before capture, and capture before the window under the
    // pointer.
    auto& s = S();
    if (tracking.hwnd && Find(tracking.hwnd))
        return QueueOfWindow(tracking.hwnd);
    if (s.capture && Find(s.capture))
        return QueueOfWindow(s.capture);
    Window* w = DeepestAt(s.desktop, pt, false);
    if (w && w != s.desktop)
        return QueueOfWindow(w->hwnd);
    // The queue is held weakly, so a finished thread's queue is not kept alive; `lock` then gives
    // null.
    auto q = ofPress ? pressQueue.lock() : nullptr;
    return q && q->alive ? q : nullptr;
}

// Keys go to the thread of the focus window, or failing that of the active window. The wheel uses
// this as well, wherever the pointer is.
std::shared_ptr<Queue> KeyQueue()
{
    auto& s = S();
    if (s.focus && Find(s.focus))
        return QueueOfWindow(s.focus);
    if (s.active && Find(s.active))
        return QueueOfWindow(s.active);
    return nullptr;
}

// Needs `S().lock` held. Stamps the arrival time, which double-click detection later compares. A
// null queue means nobody can receive the event, and it is dropped.
void Enqueue(const std::shared_ptr<Queue>& q, InputEvent ev, DWORD bits)
{
    if (!q)
        return;
    ev.time = Now();
    q->input.push_back(ev);
    Wake(*q, bits);
}

// Hands an event to the queue of the window's thread when that is not the caller's.
bool ElsewhereQueued(HWND target, InputEvent& ev)
{
    // True tells the caller to stop: the event either went to another thread or has no living
    // receiver. False means the target belongs to this thread.
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(target);
    if (!w || !w->queue || !w->queue->alive)
        return true;
    if (w->thread == ThisThread())
        return false;
    // Put at the front, because it is older than input that is still waiting there.
    w->queue->input.push_front(ev);
    // Set after the copy was queued, so only the caller's event carries the mark. RouteInput then
    // leaves this thread's key update out.
    ev.handedOn = true;
    Wake(*w->queue,
        ev.kind == InputEvent::Key || ev.kind == InputEvent::Char ? QS_KEY
            : ev.kind == InputEvent::Move                         ? QS_MOUSEMOVE
                                                                  : QS_MOUSEBUTTON);
    return true;
}

// Keeps the finished message in the event. RouteInput returns such an event at once, so looking at
// it again does not repeat the hit test and the messages sent on the way.
bool Routed(InputEvent& ev, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ev.msg = MSG{hwnd, message, wParam, lParam, ev.time, ev.pt};
    ev.routed = true;
    return true;
}

// Turns a mouse event into the message for one window, or returns false when it is used up on the
// way. The steps are drag, target, hit test, activation, double click and parent notice. Any
// message sent can destroy windows, so the target is looked up again by handle after each stage
// that sends.
bool RouteMouse(InputEvent& ev)
{
    bool move = ev.kind == InputEvent::Move;
    // Down, up and double-click messages follow each other, three per button. Button 1 gives
    // 0x204, WM_RBUTTONDOWN; its release is one higher and its double click two higher.
    UINT base = WM_LBUTTONDOWN + 3 * ev.button;
    UINT message = move ? WM_MOUSEMOVE : ev.down ? base : base + 1;
    if (TrackingInput(message, ev.pt))
        return false;
    int x = ev.pt.x, y = ev.pt.y;
    HWND target;
    bool captured;
    bool standsIn = false; // the target holds the disabled child under the point
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto& s = S();
        // Capture skips the hit test and activation. `hit` stays HTCLIENT, so the window gets
        // client coordinates even for points outside it.
        captured = s.capture && Find(s.capture);
        if (captured) {
            target = s.capture;
        } else {
            Window* w = DeepestAt(s.desktop, ev.pt, false);
            if (!w || w == s.desktop)
                return false;
            target = w->hwnd;
            if (!IsEnabledChain(w)) {
                // A disabled window gets no input. A press on a child a window disables while
                // it is inactive (as panes are) still brings that window to the front: the
                // enabled window holding it hears of the press as a cursor question.
                Window* holder = DeepestAt(s.desktop, ev.pt, true);
                if (move || !ev.down || !holder || holder == s.desktop || holder == w
                    || !IsEnabledChain(holder))
                    return false;
                target = holder->hwnd;
                standsIn = true;
            }
        }
    }
    // Past this point the target belongs to the calling thread.
    if (ElsewhereQueued(target, ev))
        return false;
    if (standsIn) {
        Send(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(HTCLIENT, message));
        // Activated, the window enabled its child: the press goes on to it and is not lost.
        // Still disabled, the child gets nothing.
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = DeepestAt(S().desktop, ev.pt, false);
        if (!w || w == S().desktop || !IsEnabledChain(w) || w->thread != ThisThread())
            return false;
        target = w->hwnd;
    }
    LRESULT hit = HTCLIENT;
    // A window that answers HTTRANSPARENT is looked through, to the window below it in the
    // same thread.
    std::vector<HWND> seeThrough;
    while (!captured) {
        hit = Send(target, WM_NCHITTEST, 0, MAKELPARAM(x, y));
        // The limit of 64 ends the loop if windows keep answering HTTRANSPARENT. A button event is
        // then dropped further down.
        if (hit != HTTRANSPARENT || seeThrough.size() >= 64)
            break;
        seeThrough.push_back(target);
        std::lock_guard<std::mutex> g(S().lock);
        auto& s = S();
        Window* w = DeepestAt(s.desktop, ev.pt, false, &seeThrough);
        if (!w || w == s.desktop || !IsEnabledChain(w) || w->thread != ThisThread())
            return false;
        target = w->hwnd;
    }
    if (move) {
        if (!captured)
            Send(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, WM_MOUSEMOVE));
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(target);
        if (!w)
            return false;
        // Client messages carry coordinates relative to the client area: with its origin at (200,
        // 150), the point (230, 160) becomes (30, 10). Non-client messages keep screen coordinates
        // and carry the hit code in wParam.
        if (hit == HTCLIENT) {
            POINT o = ClientOrigin(w);
            return Routed(ev, target, WM_MOUSEMOVE, ev.mouseKeys, MAKELPARAM(x - o.x, y - o.y));
        }
        return Routed(ev, target, WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM(x, y));
    }
    if (hit == HTNOWHERE || hit == HTERROR || hit == HTTRANSPARENT)
        return false;
    if (ev.down && !captured) {
        HWND top;
        {
            std::lock_guard<std::mutex> g(S().lock);
            Window* w = Find(target);
            if (!w)
                return false;
            top = TopLevel(w)->hwnd;
        }
        // As the system does: every window but the active one itself hears of a press
        // (a child of the active window too); only a press in another top-level window
        // activates that one.
        const HWND active = GetActiveWindow();
        if (target != active) {
            LRESULT r = Send(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM(hit, message));
            // An answer of 0, from a window that does not handle the message, activates just as
            // MA_ACTIVATE does.
            if (top != active && (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0))
                Activate(top, WA_CLICKACTIVE);
            // The two "eat" answers drop the press after any activation has been done. RouteInput
            // still records the button as down.
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
        }
        Send(target, WM_SETCURSOR, (WPARAM)target, MAKELPARAM(hit, message));
    }
    // A unique_lock, because the parent notices below have to be sent with it released.
    std::unique_lock<std::mutex> g(S().lock);
    Window* w = Find(target);
    if (!w)
        return false;
    if (ev.down && (w->cls->style & CS_DBLCLKS)) {
        // The system's rectangle is centred on the first press, so half of it counts on each side:
        // a width of 4 allows 2 pixels left or right.
        int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // Both presses must hit the same window with the same button. The times are unsigned, so
        // their difference stays right when the tick counter wraps.
        bool dbl = lastClick.hwnd == target && lastClick.message == message
            && ev.time - lastClick.time <= GetDoubleClickTime()
            && std::abs(lastClick.pt.x - x) <= cx && std::abs(lastClick.pt.y - y) <= cy;
        if (dbl) {
            message = base + 2;
            // Forgetting the pair makes a third quick press a first one again, not another double
            // click.
            lastClick = Click{};
        } else {
            lastClick = Click{target, message, ev.time, ev.pt};
        }
    } else if (ev.down) {
        // A press on a window without CS_DBLCLKS also breaks a pair begun elsewhere.
        lastClick = Click{};
    }
    // A double click has changed `message` by now, so parents are told of plain presses only.
    if (message == base && ev.down) {
        // Each parent up the chain hears of a press in a child, unless the child opted out.
        std::vector<std::pair<HWND, LPARAM>> told;
        // The handles and positions are collected under the lock and used after it is released.
        // The climb ends at the first window that is no child or has opted out.
        for (Window* c = w; (c->style & WS_CHILD) && !(c->exStyle & WS_EX_NOPARENTNOTIFY)
             && c->parent && c->parent != S().desktop;
             c = c->parent) {
            POINT o = ClientOrigin(c->parent);
            told.push_back({c->parent->hwnd, MAKELPARAM(x - o.x, y - o.y)});
        }
        if (!told.empty()) {
            g.unlock();
            for (auto& [parent, at] : told)
                Send(parent, WM_PARENTNOTIFY, MAKEWPARAM(message, 0), at);
            g.lock();
            // A parent may have destroyed the child, so the old pointer cannot be used any more.
            w = Find(target);
            if (!w)
                return false;
        }
    }
    if (hit == HTCLIENT) {
        POINT o = ClientOrigin(w);
        return Routed(ev, target, message, ev.mouseKeys, MAKELPARAM(x - o.x, y - o.y));
    }
    // The non-client messages run parallel to the client ones: 0x201 - 0x200 + 0xA0 gives 0xA1,
    // WM_NCLBUTTONDOWN.
    return Routed(
        ev, target, message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, (WPARAM)hit, MAKELPARAM(x, y));
}

// Builds the message for a key, character or wheel event. False means nobody takes it: there is no
// target, it is disabled, or it lives in another thread.
bool RouteKeyboard(InputEvent& ev)
{
    HWND target;
    bool sys = false;
    {
        std::lock_guard<std::mutex> g(S().lock);
        auto& s = S();
        target = s.focus && Find(s.focus) ? s.focus : nullptr;
        // Without a focus window, keys reach the active window as system keys and the wheel
        // reaches it unchanged. Characters have no such fallback and are dropped.
        if (!target && ev.kind == InputEvent::Key) {
            target = s.active && Find(s.active) ? s.active : nullptr;
            sys = true;
        }
        if (!target && ev.kind == InputEvent::Wheel)
            target = s.active && Find(s.active) ? s.active : nullptr;
        if (!target || !IsEnabledChain(Find(target)))
            return false;
    }
    if (ElsewhereQueued(target, ev))
        return false;
    switch (ev.kind) {
    case InputEvent::Char:
        // The 1 is the repeat count.
        return Routed(ev, target, WM_CHAR, (WPARAM)(unsigned char)ev.ch, 1);
    case InputEvent::Wheel:
        // The low word holds the buttons and keys, the high word the signed distance: -120 is
        // stored as 0xFF88. The position stays in screen coordinates.
        return Routed(ev, target, WM_MOUSEWHEEL, MAKEWPARAM(ev.mouseKeys, (WORD)(short)ev.delta),
            MAKELPARAM(ev.pt.x, ev.pt.y));
    default:
        break;
    }
    // Alt alone makes a system key. Alt together with Ctrl does not, which leaves such
    // combinations to the program as ordinary keys.
    if (ev.alt && !ev.ctrl)
        sys = true;
    if (ev.vk == VK_F1 + 9) // F10 is the menu key
        sys = true;
    UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    return Routed(ev, target, msg, (WPARAM)ev.vk, ev.keyData);
}

} // namespace

// True means `ev.msg` is ready for the program. False means the event is finished here and yields
// no message.
bool RouteInput(InputEvent& ev)
{
    if (ev.routed)
        return true;
    const bool kept = ev.kind == InputEvent::Move || ev.kind == InputEvent::Button
        ? RouteMouse(ev)
        : RouteKeyboard(ev);
    // What this thread takes without a window to give it to (a caption drag's release, a press
    // outside every window) still moves the buttons and keys it sees: a release eaten is still
    // a release, or the button would stay held for the program.
    if (!kept && !ev.handedOn && (ev.kind == InputEvent::Button || ev.kind == InputEvent::Key)) {
        // Rebuilds just enough of a message for ApplyKeyState, which looks only at the message
        // number and, for keys, at wParam.
        const UINT base = WM_LBUTTONDOWN + 3 * (UINT)ev.button;
        MSG m{};
        m.message = ev.kind == InputEvent::Key ? (ev.down ? WM_KEYDOWN : WM_KEYUP)
            : ev.down                          ? base
                                               : base + 1;
        m.wParam = (WPARAM)ev.vk;
        std::lock_guard<std::mutex> g(S().lock);
        ApplyKeyState(m);
    }
    return kept;
}

// Turns a press that was already taken back into input, so that it is routed afresh to whatever
// window is now right for it. Point and time stay those of the press, while the held keys are read
// again. Messages not listed in the switch count as the left button.
void RequeueMousePress(const MSG& taken)
{
    InputEvent ev;
    ev.kind = InputEvent::Button;
    ev.down = true;
    switch (taken.message) {
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        ev.button = 1;
        break;
    case WM_MBUTTONDOWN:
        ev.button = 2;
        break;
    default:
        break;
    }
    ev.pt = taken.pt;
    ev.time = taken.time;
    std::lock_guard<std::mutex> g(S().lock);
    auto q = ThisQueue();
    if (!q)
        return;
    ev.mouseKeys = MouseKeys();
    // At the front, so the press stays ahead of its own release.
    q->input.push_front(ev);
    Wake(*q, QS_MOUSEBUTTON);
}

// Records the pointer position even when no queue wants the move, since GetCursorPos and later
// keyboard events read it.
void InputMouseMove(int x, int y)
{
    POINT pt{x, y};
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    S().cursor = pt;
    const bool held
        = ((S().asyncKeys[VK_LBUTTON] | S().asyncKeys[VK_RBUTTON] | S().asyncKeys[VK_MBUTTON])
              & 0x80)
        != 0;
    auto q = MouseQueue(pt, held);
    if (!q)
        return;
    // Consecutive moves not yet taken collapse into the latest.
    if (!q->input.empty() && q->input.back().kind == InputEvent::Move && !q->input.back().routed) {
        // Only the newest entry is ever merged into, so a move never slips past a press or key
        // queued after it. No wake is needed, as the entry announced itself when it was queued.
        q->input.back().pt = pt;
        q->input.back().time = Now();
        q->input.back().mouseKeys = MouseKeys();
        return;
    }
    InputEvent ev;
    ev.kind = InputEvent::Move;
    ev.pt = pt;
    ev.mouseKeys = MouseKeys();
    Enqueue(q, ev, QS_MOUSEMOVE);
}

// Buttons are 0 for left, 1 for right and 2 for middle; anything else is ignored.
void InputMouseButton(int button, bool down, int x, int y)
{
    if (button < 0 || button > 2)
        return;
    static const int vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    POINT pt{x, y};
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    auto& s = S();
    s.cursor = pt;
    // Bit 0x80 says the button is down, and bit 0x01 that it was pressed since the last
    // GetAsyncKeyState. A release clears only the first, so a click that is already over can still
    // be noticed.
    if (down)
        s.asyncKeys[vks[button]] |= 0x81;
    else
        s.asyncKeys[vks[button]] &= ~0x80;
    InputEvent ev;
    ev.kind = InputEvent::Button;
    ev.pt = pt;
    ev.button = button;
    ev.down = down;
    // Read after the state has changed: a press lists its own button as held, a release does not.
    ev.mouseKeys = MouseKeys();
    auto q = MouseQueue(pt, !down);
    // Set even when `q` is null. A press that nobody took must not send its release to the thread
    // of an earlier press.
    if (down)
        pressQueue = q;
    Enqueue(q, ev, QS_MOUSEBUTTON);
}

void InputMouseWheel(int delta, int x, int y)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    S().cursor = POINT{x, y};
    InputEvent ev;
    ev.kind = InputEvent::Wheel;
    ev.pt = POINT{x, y};
    // The distance travels as a signed 16-bit word; 40000 would otherwise arrive as -25536.
    ev.delta = std::clamp(delta, -32768, 32767);
    ev.mouseKeys = MouseKeys();
    Enqueue(KeyQueue(), ev, QS_MOUSEBUTTON);
}

void InputKey(int vk, bool down, bool repeat)
{
    vk &= 0xFF;
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    auto& s = S();
    // Read before the update, to tell a first press from a repeat.
    bool wasDown = (s.asyncKeys[vk] & 0x80) != 0;
    auto set = [&](int k) {
        if (down)
            s.asyncKeys[k] |= 0x81;
        else
            s.asyncKeys[k] &= ~0x80;
    };
    set(vk);
    // The left and right keys also set the general one, which is what MouseKeys and the Alt and
    // Ctrl tests below read.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU)
        set(VK_MENU);
    InputEvent ev;
    ev.kind = InputEvent::Key;
    ev.vk = vk;
    ev.down = down;
    // Taken after the update, so pressing Alt counts as an Alt key, while releasing it does not.
    ev.alt = (s.asyncKeys[VK_MENU] & 0x80) != 0;
    ev.ctrl = (s.asyncKeys[VK_CONTROL] & 0x80) != 0;
    ev.pt = s.cursor;
    // Builds the lParam: repeat count 1, the key code in bits 16 to 23, Alt in bit 29, "was down"
    // in bit 30 and release in bit 31. For key 0x41 a first press gives 0x00410001 and its release
    // 0xC0410001.
    LPARAM lp = 1;
    lp |= (LPARAM)((vk & 0xFF) << 16);
    if (ev.alt)
        lp |= 1 << 29;
    if (!down || repeat || wasDown)
        lp |= 1 << 30; // the key was down before: repeats say so
    if (!down)
        lp |= (LPARAM)(1u << 31);
    // Passing through DWORD keeps the upper half zero where LPARAM has 64 bits.
    ev.keyData = (LPARAM)(DWORD)lp;
    Enqueue(KeyQueue(), ev, QS_KEY);
}

// Queues one byte as a character. Routing delivers it only if a window has the focus by then.
void InputChar(int ch)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    InputEvent ev;
    ev.kind = InputEvent::Char;
    ev.ch = ch & 0xFF;
    ev.pt = S().cursor;
    Enqueue(KeyQueue(), ev, QS_KEY);
}

// The lock is taken anew for each byte by InputChar, so it must not be held here. Null text counts
// as empty.
void InputText(const char* utf8Text)
{
    // The ANSI code page is UTF-8: a character arrives as the WM_CHAR of each of its bytes, in
    // order, and the receiver puts the bytes together (as a double-byte code page's lead and
    // trail bytes arrive on Windows).
    const char* p = utf8Text ? utf8Text : "";
    size_t n = strlen(p);
    for (size_t i = 0; i < n;) {
        int len = 1;
        // `len` is set to the bytes used, which moves the loop on. A two-byte character such as
        // U+00E9 leads to two events, 0xC3 and then 0xA9.
        uint32_t cp = utf8::Decode(p + i, n - i, &len);
        i += (size_t)len;
        if (cp < 0x20 || cp == 0x7F)
            continue; // control keys come from their key presses
        char bytes[4];
        int count = utf8::Encode(cp, bytes);
        for (int k = 0; k < count; k++)
            InputChar((unsigned char)bytes[k]);
    }
}

// The state programs read with GetKeyState follows the input they have taken from the queue.
void ApplyKeyState(const MSG& m)
{
    // Needs `S().lock` held, like all access to `keys`.
    auto& keys = S().keys;
    auto set = [&](int k, bool down) {
        k &= 0xFF;
        if (down) {
            // The toggle bit flips only when the key goes from up to down. Auto-repeat sends
            // further presses, which would otherwise switch Caps Lock back and forth.
            if (!(keys[k] & 0x80))
                keys[k] ^= 0x01;
            keys[k] |= 0x80;
        } else {
            keys[k] &= ~0x80;
        }
    };
    auto both = [&](int vk, bool down) {
        set(vk, down);
        if (vk == VK_LSHIFT || vk == VK_RSHIFT)
            set(VK_SHIFT, down);
        if (vk == VK_LCONTROL || vk == VK_RCONTROL)
            set(VK_CONTROL, down);
        if (vk == VK_LMENU || vk == VK_RMENU)
            set(VK_MENU, down);
    };
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        both((int)m.wParam, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        both((int)m.wParam, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        set(VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
        set(VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
        set(VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP:
        set(VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        set(VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        set(VK_MBUTTON, false);
        break;
    }
}

} // namespace user

// Returns the window that was active before. Null is allowed and leaves none active.
HWND SetActiveWindow(HWND hwnd)
{
    HWND old = GetActiveWindow();
    if (hwnd && !IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    Activate(hwnd, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    // The stored handle is checked first, so a window that no longer exists is not reported.
    return Find(S().active) ? S().active : nullptr;
}

// There is a single active window for the whole desktop, so foreground and active are the same.
HWND GetForegroundWindow(void) { return GetActiveWindow(); }

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!IsWindow(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Activate(hwnd, WA_ACTIVE);
    return GetActiveWindow() != nullptr;
}

// Moves the keyboard focus and returns its previous holder. Null takes the focus away. A null
// result means either that nothing had the focus or that the window was refused as unknown,
// disabled or the desktop.
HWND SetFocus(HWND hwnd)
{
    HWND old, top = nullptr;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        auto& s = S();
        old = Find(s.focus) ? s.focus : nullptr;
        if (hwnd) {
            Window* w = FindOrFail(hwnd);
            if (!w)
                return nullptr;
            if (w == s.desktop || !IsEnabledChain(w))
                return nullptr;
            top = TopLevel(w)->hwnd;
        }
    }
    if (hwnd == old)
        return old;
    // The focus may only lie in the active window, so the top-level window is activated first. If
    // it declines, the focus is not moved.
    if (top && GetActiveWindow() != top) {
        Activate(top, WA_ACTIVE);
        if (GetActiveWindow() != top)
            return nullptr;
        std::lock_guard<std::mutex> g(S().lock);
        // Handlers run during activation may have moved the focus already, perhaps to this very
        // window, so the holder is read again.
        old = Find(S().focus) ? S().focus : nullptr;
        if (old == hwnd)
            return old;
    }
    // Sent while the old window still counts as the focus window.
    if (old)
        Send(old, WM_KILLFOCUS, (WPARAM)hwnd, 0);
    {
        std::lock_guard<std::mutex> g(S().lock);
        // The handler of WM_KILLFOCUS may have destroyed the new window; the focus is then left
        // empty.
        S().focus = hwnd && Find(hwnd) ? hwnd : nullptr;
    }
    // The state is already set, so GetFocus called from the handler names this window.
    if (hwnd && IsWindow(hwnd))
        Send(hwnd, WM_SETFOCUS, (WPARAM)old, 0);
    return old;
}

HWND GetFocus(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    return Find(S().focus) ? S().focus : nullptr;
}

// Returns the previous holder, and accepts null to drop the capture. A window that captures again
// gets no message, since it loses nothing.
HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        if (hwnd && !FindOrFail(hwnd))
            return nullptr;
        old = Find(S().capture) ? S().capture : nullptr;
        S().capture = hwnd;
    }
    if (old && old != hwnd)
        Send(old, WM_CAPTURECHANGED, 0, (LPARAM)hwnd);
    return old;
}

HWND GetCapture(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    return Find(S().capture) ? S().capture : nullptr;
}

BOOL ReleaseCapture(void)
{
    HWND old;
    {
        std::lock_guard<std::mutex> g(S().lock);
        old = Find(S().capture) ? S().capture : nullptr;
        // Cleared before the message goes out. A handler that calls ReleaseCapture in turn finds
        // no holder, and the calls do not go round in circles.
        S().capture = nullptr;
    }
    if (old)
        Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// Reports the keys as of the input the program has taken. A held key gives a negative value: down
// and toggled together yield 0xFF81, or -127.
SHORT GetKeyState(int key)
{
    std::lock_guard<std::mutex> g(S().lock);
    BYTE k = S().keys[key & 0xFF];
    return (SHORT)(((k & 0x80) ? 0xFF80 : 0) | (k & 0x01));
}

// Reports the keys as they are now, whether or not the program has taken the input yet.
SHORT GetAsyncKeyState(int key)
{
    std::lock_guard<std::mutex> g(S().lock);
    BYTE& k = S().asyncKeys[key & 0xFF];
    SHORT r = (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
    k &= ~0x01; // "pressed since the last call" is read once
    return r;
}

// `state` must have room for 256 bytes, one for each key code.
BOOL GetKeyboardState(BYTE* state)
{
    if (!state) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(S().lock);
    std::copy(S().keys, S().keys + 256, state);
    return TRUE;
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    *pt = S().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        // Keeps the pointer on the surface: at a width of 640, x = 700 becomes 639.
        x = std::clamp(x, 0, S().surface.width - 1);
        y = std::clamp(y, 0, S().surface.height - 1);
    }
    // Goes the way of real movement, so the window under the new position gets a move. The lock
    // had to be released first, because InputMouseMove takes it.
    InputMouseMove(x, y);
    return TRUE;
}

// In milliseconds; RouteMouse still accepts a second press exactly this long after the first.
UINT GetDoubleClickTime(void) { return 500; }
