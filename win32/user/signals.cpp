// SIGINT and SIGTERM close the program's main window as its close box would. The handler only
// writes a byte to a pipe (all it may safely do); a watcher thread reads it and posts the close.
// A program whose thread leaves the close in its queue and no longer asks its queue for anything
// (stuck outside any loop), or that is sent a second signal while the first close still waits, is
// ended by the signal as a program without the handler would be. A thread in a loop of its own (a
// drag takes only the mouse) keeps its windows and their unsaved work until the loop ends.
#include "win32/desktop.h"
#include "win32/user/user_internal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace user;

namespace {

int g_pipe[2] = {-1, -1};
std::thread g_watcher;
struct sigaction g_oldInt, g_oldTerm;

constexpr char kStop = 'q';
// How long a posted close may wait in the queue before the program counts as not answering.
constexpr auto kUntakenClose = std::chrono::seconds(5);
// How long the first close must have waited for a second signal to end the program at once.
constexpr auto kSecondSignalAfter = std::chrono::seconds(1);

void OnSignal(int sig)
{
    const int saved = errno;
    const char c = char(sig);
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &c, 1);
    errno = saved;
}

bool Usable(const Window* w)
{
    return w && !w->dead && !w->destroying && (w->style & WS_VISIBLE);
}

bool Takes(const Window* w) { return Usable(w) && !(w->style & WS_DISABLED); }

// The window in front: the active one, else the frontmost shown (a program without the input
// focus of the desktop still has its windows in an order).
Window* FrontWindow()
{
    Window* a = S().active ? Find(S().active) : nullptr;
    if (Usable(a))
        return a;
    for (Window* c : S().desktop->children)
        if (Usable(c) && !(c->exStyle & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW)))
            return c;
    return nullptr;
}

// The main window is the root of the front window's owners (still hidden while a program asks
// its first questions).
Window* MainWindow()
{
    Window* w = FrontWindow();
    while (w && w->owner)
        w = w->owner;
    return w && !w->dead ? w : nullptr;
}

// What a close request does next: the main window closes when it takes input; else the box in
// front of it (one not closed already) closes, and the main window waits its turn.
struct Step {
    HWND close = nullptr;
    HWND waitFor = nullptr;
};

Step NextStep(HWND main, HWND closedBox)
{
    std::lock_guard<std::mutex> g(S().lock);
    if (!S().desktop)
        return {};
    Window* m = main ? Find(main) : MainWindow();
    if (!m || m->dead)
        return {};
    if (Takes(m))
        return {m->hwnd, nullptr};
    Window* a = FrontWindow();
    if (Takes(a) && a != m && a->hwnd != closedBox)
        return {a->hwnd, m->hwnd};
    return {nullptr, m->hwnd};
}

// State of one close request between polls.
struct Request {
    int signal = 0;
    HWND waiting = nullptr;   // the main window, behind boxes
    HWND closedBox = nullptr; // the last box closed in front of it
    HWND closing = nullptr;   // the main window whose close went out
    std::chrono::steady_clock::time_point since{};
    HWND posted = nullptr; // the window whose close was posted last
    std::chrono::steady_clock::time_point postedAt{};
};

// Whether the close posted to the window still waits in its thread's queue.
bool CloseUntaken(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    if (!w || w->dead || !w->queue || !w->queue->alive)
        return false;
    for (const MSG& m : w->queue->posted)
        if (m.hwnd == hwnd && m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE)
            return true;
    return false;
}

// Whether the window's thread asked its queue for a message lately or waits in there now.
bool Answering(HWND hwnd)
{
    std::lock_guard<std::mutex> g(S().lock);
    Window* w = Find(hwnd);
    if (!w || !w->queue)
        return false;
    return w->queue->waiting || std::chrono::steady_clock::now() - w->queue->asked < kUntakenClose;
}

// The program did not take its close: the signal ends it as it would have without the handler.
[[noreturn]] void EndBySignal(int sig)
{
    if (sig != SIGINT && sig != SIGTERM)
        sig = SIGTERM;
    signal(sig, SIG_DFL);
    kill(getpid(), sig);
    _exit(128 + sig);
}

// One step of the request: a box or the main window closes, or the request waits.
void Advance(Request& q)
{
    const Step step = NextStep(q.waiting, q.closedBox);
    if (step.close) {
        PostMessageA(step.close, WM_SYSCOMMAND, SC_CLOSE, 0);
        q.posted = step.close;
        q.postedAt = std::chrono::steady_clock::now();
    }
    if (step.close && !step.waitFor) {
        q.closing = step.close;
        q.since = std::chrono::steady_clock::now();
        q.waiting = q.closedBox = nullptr;
        return;
    }
    if (step.waitFor && step.close)
        q.closedBox = step.close;
    q.waiting = step.waitFor;
}

// After the main window's close: once it is gone, the window the program shows next (its next
// first question, or its main window) closes in turn; a main window that stays and takes input
// for a second has refused (a question answered with Cancel) and the request is over.
void FollowClose(Request& q)
{
    bool gone = false, takes = false;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(q.closing);
        gone = !w || w->dead || w->destroying;
        takes = !gone && Takes(w);
    }
    const auto now = std::chrono::steady_clock::now();
    if (gone) {
        q.closing = nullptr;
        Advance(q);
    } else if (!takes) {
        q.since = now;
    } else if (now - q.since >= std::chrono::seconds(1)) {
        q.closing = nullptr;
    }
}

void Watch()
{
    Request q;
    for (;;) {
        pollfd p{g_pipe[0], POLLIN, 0};
        // While a request goes on, the windows are looked at every tenth of a second.
        const int r = poll(&p, 1, q.waiting || q.closing || q.posted ? 100 : -1);
        if (r < 0 && errno != EINTR)
            return;
        if (q.posted) {
            if (!CloseUntaken(q.posted))
                q.posted = nullptr;
            else if (std::chrono::steady_clock::now() - q.postedAt >= kUntakenClose
                && !Answering(q.posted))
                EndBySignal(q.signal);
        }
        if (r > 0) {
            char c = 0;
            if (read(g_pipe[0], &c, 1) != 1)
                continue;
            if (c == kStop)
                return;
            // A new signal starts a new request; a close still waiting from the last keeps its
            // time: the program has not answered it.
            const Request last = q;
            // Asked again while the first close has waited untaken a while (not a double press
            // before the program could answer): the second signal ends it at once.
            if (last.posted && CloseUntaken(last.posted)
                && std::chrono::steady_clock::now() - last.postedAt >= kSecondSignalAfter)
                EndBySignal(c);
            q = Request{};
            q.signal = c;
            Advance(q);
            if (last.posted) {
                q.posted = last.posted;
                q.postedAt = last.postedAt;
            }
        } else if (q.closing) {
            FollowClose(q);
        } else if (q.waiting) {
            Advance(q);
        }
    }
}

} // namespace

int KelborCloseOnSignals(int on)
{
    if (on) {
        if (g_watcher.joinable())
            return 0;
        if (pipe2(g_pipe, O_CLOEXEC) != 0)
            return -1;
        fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
        g_watcher = std::thread(Watch);
        struct sigaction sa{};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, &g_oldInt);
        sigaction(SIGTERM, &sa, &g_oldTerm);
        return 0;
    }
    if (!g_watcher.joinable())
        return 0;
    sigaction(SIGINT, &g_oldInt, nullptr);
    sigaction(SIGTERM, &g_oldTerm, nullptr);
    const char c = kStop;
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &c, 1);
    g_watcher.join();
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    return 0;
}
