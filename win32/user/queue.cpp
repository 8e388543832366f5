// Per-thread message queues: sending across threads, posting, retrieval order, timers.
#include "win32/user/user_internal.h"

#include <algorithm>
#include <chrono>

namespace user {
HWND FindPaintWindow(Queue& q, HWND filter);
bool WindowMatches(HWND hwnd, HWND filter);
void ApplyKeyState(const MSG& m);
} // namespace user

using namespace user;

namespace {

thread_local SentMessage* currentSend = nullptr;

// Presenting shows the whole desktop and may wait for the display, so a busy program (a progress
// window serving its messages between two steps of work) must not pay for it on every peek: while
// it runs, frames go out at most once per display frame. A thread about to wait for input presents
// what it drew at once, so the last frame of a burst is never lost. Input is read with each frame.
thread_local std::chrono::steady_clock::time_point lastFrame{};
thread_local bool framed = false;

void ServeBackend(Backend& b, bool waiting, int waitMs)
{
    auto now = std::chrono::steady_clock::now();
    if (!waiting && framed && now - lastFrame < std::chrono::milliseconds(b.FrameInterval()))
        return;
    lastFrame = now;
    framed = true;
    b.Present();
    b.Poll(waiting ? waitMs : 0);
}

bool InRange(UINT m, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (m >= first && m <= last);
}

// Handles one message another thread sent us. Expects the lock held through `g`.
bool HandleIncoming(Queue& q, std::unique_lock<std::mutex>& g)
{
    if (q.incoming.empty())
        return false;
    auto m = q.incoming.front();
    q.incoming.pop_front();
    g.unlock();
    SentMessage* outer = currentSend;
    currentSend = m.get();
    LRESULT r = CallProc(m->hwnd, m->message, m->wParam, m->lParam);
    currentSend = outer;
    g.lock();
    if (!m->done) {
        m->result = r;
        m->done = true;
    }
    if (m->sender)
        m->sender->cv.notify_all();
    return true;
}

MSG Stamp(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{hwnd, message, wParam, lParam, Now(), S().cursor};
    return m;
}

// Whether raw input of this kind can become a message in [first, last].
bool InputInRange(const InputEvent& ev, UINT first, UINT last)
{
    if (first == 0 && last == 0)
        return true;
    auto overlaps = [&](UINT a, UINT b) { return first <= b && last >= a; };
    if (ev.kind == InputEvent::Key || ev.kind == InputEvent::Char)
        return overlaps(WM_KEYFIRST, WM_KEYLAST);
    return overlaps(WM_MOUSEFIRST, WM_MOUSELAST) || overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK);
}

enum FetchResult {
    None,
    Found,
    Unrouted
};

// Finds the next message by the retrieval order; removes it when asked. Raw input met on the way
// is taken out into *pending for the caller to route without the lock (Unrouted); without
// `pending` its presence alone counts as Found.
FetchResult Fetch(Queue& q, MSG* out, HWND filter, UINT first, UINT last, bool remove,
    InputEvent* pending = nullptr, size_t* pendingAt = nullptr)
{
    auto take = [&](std::deque<MSG>& list) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (!InRange(it->message, first, last) || !WindowMatches(it->hwnd, filter))
                continue;
            *out = *it;
            if (remove)
                list.erase(it);
            return true;
        }
        return false;
    };
    if (take(q.posted))
        return Found;
    for (auto it = q.input.begin(); it != q.input.end(); ++it) {
        if (!it->routed) {
            if (!InputInRange(*it, first, last))
                continue;
            if (!pending)
                return Found;
            *pending = *it;
            if (pendingAt)
                *pendingAt = (size_t)(it - q.input.begin());
            q.input.erase(it);
            return Unrouted;
        }
        if (!InRange(it->msg.message, first, last) || !WindowMatches(it->msg.hwnd, filter))
            continue;
        *out = it->msg;
        if (remove) {
            q.input.erase(it);
            ApplyKeyState(*out);
        }
        return Found;
    }
    // Quitting waits for posted messages and input, but not for painting or timers.
    if (q.quit && (InRange(WM_QUIT, first, last) || filter == nullptr)) {
        *out = Stamp(nullptr, WM_QUIT, (WPARAM)q.quitCode, 0);
        if (remove)
            q.quit = false;
        return Found;
    }
    if (InRange(WM_PAINT, first, last)) {
        if (HWND h = FindPaintWindow(q, filter)) {
            *out = Stamp(h, WM_PAINT, 0, 0);
            return Found;
        }
    }
    if (InRange(WM_TIMER, first, last)) {
        DWORD now = Now();
        Timer* best = nullptr;
        for (auto& t : q.timers) {
            if ((int32_t)(now - t.due) < 0 || !WindowMatches(t.hwnd, filter))
                continue;
            if (!best || (int32_t)(t.due - best->due) < 0)
                best = &t;
        }
        if (best) {
            *out = Stamp(best->hwnd, WM_TIMER, best->id, (LPARAM)best->proc);
            if (remove)
                best->due = now + best->elapse;
            return Found;
        }
    }
    return None;
}

// Fetches, routing raw input on the way. Expects the lock held through `g`.
bool FetchRouted(std::shared_ptr<Queue>& q, std::unique_lock<std::mutex>& g, MSG* out, HWND filter,
    UINT first, UINT last, bool remove)
{
    for (;;) {
        while (HandleIncoming(*q, g)) {}
        InputEvent ev;
        size_t at = 0;
        FetchResult r = Fetch(*q, out, filter, first, last, remove, &ev, &at);
        if (r != Unrouted)
            return r == Found;
        g.unlock();
        bool keep = RouteInput(ev);
        g.lock();
        // Routed input goes back to its place and keeps its window from now on.
        if (keep)
            q->input.insert(q->input.begin() + (long)std::min(at, q->input.size()), ev);
    }
}

// Milliseconds until the next timer is due, or -1 when none.
int NextTimerWait(Queue& q)
{
    if (q.timers.empty())
        return -1;
    DWORD now = Now();
    int best = 1 << 30;
    for (auto& t : q.timers)
        best = std::min(best, std::max(0, (int)(int32_t)(t.due - now)));
    return best;
}

// Waits for what may be new for this thread: a message, a due timer or the display's input.
// `served` carries between the caller's rounds: a thread that owns the backend presents and reads
// the display first and looks at its queue once more before it sleeps. Expects the lock held.
void AwaitQueue(Queue& q, std::unique_lock<std::mutex>& g, bool& served)
{
    int wait = NextTimerWait(q);
    Backend* b = CurrentBackend();
    bool owner = b && b->Owns(q.thread);
    if (owner && !served) {
        bool wakesQueue = b->WakesQueue();
        g.unlock();
        // Without a timer the backend's own wait has no end: whatever comes wakes it.
        ServeBackend(*b, true, wakesQueue ? 0 : wait);
        g.lock();
        served = wakesQueue;
        return;
    }
    served = false;
    if (owner && b->Pending())
        return;
    if (wait < 0)
        q.cv.wait(g);
    else
        q.cv.wait_for(g, std::chrono::milliseconds(std::max(1, std::min(wait, 50))));
}

bool FilterValid(HWND filter)
{
    if (!filter || filter == (HWND)-1)
        return true;
    return Find(filter) != nullptr;
}

} // namespace

namespace user {

bool WindowMatches(HWND hwnd, HWND filter)
{
    if (!filter)
        return true;
    if (filter == (HWND)-1)
        return hwnd == nullptr;
    if (hwnd == filter)
        return true;
    Window* w = Find(hwnd);
    for (Window* x = w; x && (x->style & WS_CHILD); x = x->parent)
        if (x->parent && x->parent->hwnd == filter)
            return true;
    return false;
}

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w) {
            UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = Find(hwnd);
    if (!w) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto me = ThisQueue();
    if (w->thread == me->thread || w == S().desktop) {
        g.unlock();
        return CallProc(hwnd, message, wParam, lParam);
    }
    auto target = w->queue;
    if (!target || !target->alive)
        return 0;
    auto m = std::make_shared<SentMessage>();
    m->hwnd = hwnd;
    m->message = message;
    m->wParam = wParam;
    m->lParam = lParam;
    m->sender = me;
    target->incoming.push_back(m);
    Wake(*target, QS_SENDMESSAGE);
    // While we wait, messages sent to us are handled, so two threads sending to each other go on.
    while (!m->done) {
        if (HandleIncoming(*me, g))
            continue;
        if (!target->alive)
            break;
        me->cv.wait_for(g, std::chrono::milliseconds(50));
    }
    return m->result;
}

// The input waiting outside is read too: a program that goes on to wait would read it next.
void PresentBeforeWaiting()
{
    Backend* b = CurrentBackend();
    if (!b || !b->Owns(ThisThread()))
        return;
    lastFrame = std::chrono::steady_clock::now();
    framed = true;
    b->Present();
    b->Poll(0);
}

} // namespace user

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST) {
        std::vector<HWND> tops;
        {
            std::lock_guard<std::mutex> g(S().lock);
            EnsureDesktop();
            for (Window* c : S().desktop->children)
                tops.push_back(c->hwnd);
        }
        for (HWND h : tops)
            Send(h, message, wParam, lParam);
        return 1;
    }
    return Send(hwnd, message, wParam, lParam);
}

BOOL InSendMessage(void) { return currentSend != nullptr; }

BOOL ReplyMessage(LRESULT result)
{
    std::lock_guard<std::mutex> g(S().lock);
    if (!currentSend || currentSend->done)
        return FALSE;
    currentSend->result = result;
    currentSend->done = true;
    if (currentSend->sender)
        currentSend->sender->cv.notify_all();
    return TRUE;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    return proc(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessageA(user::ThisThread(), message, wParam, lParam);
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    if (hwnd == HWND_BROADCAST) {
        for (Window* c : S().desktop->children)
            if (c->queue && c->queue->alive) {
                c->queue->posted.push_back(Stamp(c->hwnd, message, wParam, lParam));
                Wake(*c->queue, QS_POSTMESSAGE);
            }
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    if (!w)
        return FALSE;
    if (!w->queue || !w->queue->alive) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    w->queue->posted.push_back(Stamp(hwnd, message, wParam, lParam));
    Wake(*w->queue, QS_POSTMESSAGE);
    return TRUE;
}

BOOL PostThreadMessageA(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto q = thread == ThisThread() ? ThisQueue() : QueueFor(thread);
    if (!q || !q->alive) {
        UserSetLastError(1444); // ERROR_INVALID_THREAD_ID
        return FALSE;
    }
    q->posted.push_back(Stamp(nullptr, message, wParam, lParam));
    Wake(*q, QS_POSTMESSAGE);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto q = ThisQueue();
    q->quit = true;
    q->quitCode = exitCode;
    Wake(*q, QS_POSTMESSAGE);
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    if (!msg) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::unique_lock<std::mutex> g(S().lock);
    EnsureDesktop();
    if (!FilterValid(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto q = ThisQueue();
    bool served = false;
    for (;;) {
        q->asked = std::chrono::steady_clock::now();
        if (FetchRouted(q, g, msg, hwnd, first, last, true)) {
            q->last = *msg;
            return msg->message != WM_QUIT;
        }
        q->waiting = true;
        AwaitQueue(*q, g, served);
        q->waiting = false;
    }
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (!msg) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::unique_lock<std::mutex> g(S().lock);
    EnsureDesktop();
    if (!FilterValid(hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto q = ThisQueue();
    q->asked = std::chrono::steady_clock::now();
    if (FetchRouted(q, g, msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
        if (remove & PM_REMOVE)
            q->last = *msg;
        return TRUE;
    }
    Backend* b = CurrentBackend();
    if (b && b->Owns(q->thread)) {
        g.unlock();
        ServeBackend(*b, false, 0);
        g.lock();
        if (FetchRouted(q, g, msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
            if (remove & PM_REMOVE)
                q->last = *msg;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WaitMessage(void)
{
    std::unique_lock<std::mutex> g(S().lock);
    auto q = ThisQueue();
    MSG m;
    bool served = false;
    for (;;) {
        while (HandleIncoming(*q, g)) {}
        if (Fetch(*q, &m, nullptr, 0, 0, false))
            return TRUE;
        AwaitQueue(*q, g, served);
    }
}

DWORD GetQueueStatus(UINT flags)
{
    std::unique_lock<std::mutex> g(S().lock);
    EnsureDesktop();
    auto q = ThisQueue();
    // Input a person gave comes through the backend: a loop that only asks this must still see
    // it arrive, and show what it drew meanwhile.
    if (Backend* b = CurrentBackend(); b && b->Owns(q->thread)) {
        g.unlock();
        ServeBackend(*b, false, 0);
        g.lock();
    }
    DWORD now = 0;
    if (!q->posted.empty() || q->quit)
        now |= QS_POSTMESSAGE;
    for (auto& m : q->input) {
        if (m.kind == InputEvent::Key || m.kind == InputEvent::Char)
            now |= QS_KEY;
        else if (m.kind == InputEvent::Move)
            now |= QS_MOUSEMOVE;
        else
            now |= QS_MOUSEBUTTON;
    }
    if (!q->incoming.empty())
        now |= QS_SENDMESSAGE;
    // Timers and paints are looked for only when asked: finding them walks the queue and the
    // window tree, and a busy loop asks only whether input waits.
    MSG m;
    if ((flags & QS_TIMER) && Fetch(*q, &m, nullptr, WM_TIMER, WM_TIMER, false))
        now |= QS_TIMER;
    if ((flags & QS_PAINT) && FindPaintWindow(*q, nullptr))
        now |= QS_PAINT;
    DWORD changed = q->changed & flags;
    q->changed &= ~flags;
    return MAKELONG(changed, now & flags);
}

DWORD GetMessageTime(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    return ThisQueue()->last.time;
}

DWORD GetMessagePos(void)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto& p = ThisQueue()->last.pt;
    return MAKELONG(p.x, p.y);
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg) {
        UserSetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only a procedure that a live timer of this thread names is called: a posted WM_TIMER
        // with any other lParam must not jump anywhere.
        TIMERPROC proc = nullptr;
        {
            std::lock_guard<std::mutex> g(S().lock);
            for (auto& t : ThisQueue()->timers)
                if (t.hwnd == msg->hwnd && t.id == msg->wParam && (LPARAM)t.proc == msg->lParam)
                    proc = t.proc;
        }
        if (proc) {
            proc(msg->hwnd, WM_TIMER, msg->wParam, Now());
            return 0;
        }
        if (!msg->hwnd)
            return 0;
    }
    if (!msg->hwnd)
        return 0;
    if (!IsWindow(msg->hwnd)) {
        UserSetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A paint that was not handled must not come back at once: the internal flag goes. A
        // handler that validated its client without BeginPaint (one that had nothing to draw:
        // its window minimised, say) leaves the frame owed; the frame is drawn now, or the
        // window would be asked to paint again forever.
        bool frame = false;
        {
            std::lock_guard<std::mutex> g(S().lock);
            if (Window* w = Find(msg->hwnd)) {
                w->internalPaint = false;
                frame = w->ncPaint;
                w->ncPaint = false;
            }
        }
        if (frame)
            SendMessageA(msg->hwnd, WM_NCPAINT, 1, 0);
    }
    return r;
}

// The character a key makes on a US keyboard with the given shift states.
static int KeyToChar(int vk, bool shift, bool caps, bool ctrl)
{
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return vk - 'A' + 1;
        return (shift != caps) ? vk : vk + 32;
    }
    if (ctrl) {
        if (vk == VK_OEM_4)
            return 27;
        if (vk == VK_OEM_6)
            return 29;
        if (vk == VK_OEM_5)
            return 28;
        if (vk == VK_RETURN)
            return 10;
        if (vk == VK_BACK)
            return 127;
        return 0;
    }
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return '0' + vk - VK_NUMPAD0;
    switch (vk) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    }
    return 0;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    bool caps = GetKeyState(VK_CAPITAL) & 1;
    bool alt = msg->message == WM_SYSKEYDOWN;
    int ch = KeyToChar((int)msg->wParam, shift, caps, ctrl && !alt);
    if (!ch)
        return FALSE;
    std::lock_guard<std::mutex> g(S().lock);
    if (S().textInput && !alt && !ctrl && ch >= 0x20)
        return FALSE; // the text event brings this character, in the user's layout
    auto q = ThisQueue();
    MSG c = *msg;
    c.message = alt ? WM_SYSCHAR : WM_CHAR;
    c.wParam = (WPARAM)ch;
    q->posted.push_front(c);
    Wake(*q, QS_POSTMESSAGE);
    return TRUE;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    auto q = ThisQueue();
    if (hwnd) {
        Window* w = FindOrFail(hwnd);
        if (!w)
            return 0;
        if (w->thread != q->thread) {
            UserSetLastError(5);
            return 0;
        }
    } else {
        // Thread timers get fresh ids.
        static UINT_PTR next = 0x7F00;
        bool found = false;
        for (auto& t : q->timers)
            found |= (!t.hwnd && t.id == id);
        if (!found)
            id = ++next;
    }
    if (elapse < 1)
        elapse = 1;
    for (auto& t : q->timers)
        if (t.hwnd == hwnd && t.id == id) {
            t.elapse = elapse;
            t.due = Now() + elapse;
            t.proc = proc;
            return id ? id : 1;
        }
    q->timers.push_back(Timer{hwnd, id, elapse, Now() + elapse, proc});
    q->cv.notify_all();
    return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> g(S().lock);
    auto q = ThisQueue();
    auto& t = q->timers;
    auto it = std::find_if(
        t.begin(), t.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
    if (it == t.end()) {
        UserSetLastError(
            hwnd && !Find(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : 1402 /* no such timer */);
        return FALSE;
    }
    t.erase(it);
    return TRUE;
}

namespace user {

void ForgetWindowInQueues(HWND hwnd)
{
    for (auto& [id, q] : S().queues) {
        auto drop = [&](std::deque<MSG>& l) {
            l.erase(
                std::remove_if(l.begin(), l.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                l.end());
        };
        drop(q->posted);
        q->input.erase(std::remove_if(q->input.begin(), q->input.end(),
                           [&](const InputEvent& e) { return e.routed && e.msg.hwnd == hwnd; }),
            q->input.end());
        q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                            [&](const Timer& t) { return t.hwnd == hwnd; }),
            q->timers.end());
    }
}

} // namespace user
