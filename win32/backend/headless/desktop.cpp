// Starting the desktop on a backend. The headless desktop presents nothing and takes input only
// from the test driver.
#include "win32/desktop.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>

namespace user {
#ifdef KELBOR_HAVE_SDL
// Starts and stops the backend that shows the desktop, and keeps the window settings and a
// clipboard for use without one. No current backend means headless, and the name, scale and
// clipboard calls go by that. The window title and step are only stored here; the SDL backend
// reads them as it starts, so they must be set before.
Backend* StartSdlBackend();
#endif
} // namespace user

using namespace user;

static std::string clipboard;
static bool haveClipboard = false;

int KelborStartDesktop(const char* backend)
{
    {
        // The lock is released before a backend starts, because the SDL backend's `Start` takes
        // the same mutex and would deadlock.
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
    }
    const char* env = getenv("KELBOR_BACKEND");
    bool display = getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
    // An explicit name overrides the environment; with null, a display selects SDL unless
    // KELBOR_BACKEND is "headless".
    bool wantSdl = backend ? strcmp(backend, "sdl") == 0
                           : (display && !(env && strcmp(env, "headless") == 0));
    if (backend && strcmp(backend, "sdl") != 0 && strcmp(backend, "headless") != 0)
        return -1;
    if (!wantSdl) {
        KelborStopDesktop();
        return 0;
    }
#ifdef KELBOR_HAVE_SDL
    if (CurrentBackend())
        return 0;
    Backend* b = StartSdlBackend();
    if (!b)
        return -1;
    SetBackend(b);
    RedrawWindow(
        nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 0;
#else
    return -1;
#endif
}

namespace {
std::string g_windowTitle = "Kelbor";
int g_windowStep = 0;
} // namespace

void KelborSetDesktopWindow(const char* title, int step)
{
    g_windowTitle = title && *title ? title : "Kelbor";
    g_windowStep = step < 0 ? 0 : step;
}

const char* KelborDesktopWindowTitle(void) { return g_windowTitle.c_str(); }

int KelborDesktopWindowStep(void) { return g_windowStep; }

void KelborDesktopWindowPlace(
    int ux, int uy, int uw, int uh, int w, int h, int step, int* x, int* y)
{
    // With start 0, room 1000 and size 600, step 2 gives 200 + 96 = 296; step 5 gives 440, which
    // would overrun, so 400. A size above the room ends at start.
    auto place = [step](int start, int room, int size) {
        int at = start + (room - size) / 2 + 48 * std::max(step, 0);
        if (at + size > start + room)
            at = start + room - size;
        return std::max(at, start);
    };
    *x = place(ux, uw, w);
    *y = place(uy, uh, h);
}

void KelborStopDesktop(void)
{
    Backend* b = CurrentBackend();
    // Detached before deletion, so that nobody picks up a backend being destroyed.
    SetBackend(nullptr);
    delete b;
}

const char* KelborBackendName(void) { return CurrentBackend() ? "sdl" : "headless"; }

int KelborDesktopScale(void)
{
    Backend* b = CurrentBackend();
    return b ? b->Scale() : 1;
}

void KelborResizeDesktop(int width, int height) { ResizeDesktop(width, height); }

int KelborSetClipboardText(const char* text)
{
    if (!text)
        return -1;
    if (Backend* b = CurrentBackend())
        return b->SetClipboardText(text) ? 0 : -1;
    std::lock_guard<std::mutex> g(S().lock);
    clipboard = text;
    haveClipboard = true;
    return 0;
}

int KelborGetClipboardText(char* buffer, int size)
{
    std::string text;
    if (Backend* b = CurrentBackend()) {
        text = b->GetClipboardText();
        // Empty text counts as none here, while the local clipboard gives 0 for an empty string
        // that was set.
        if (text.empty())
            return -1;
    } else {
        std::lock_guard<std::mutex> g(S().lock);
        if (!haveClipboard)
            return -1;
        text = clipboard;
    }
    // The result is the full length without the terminator, even when the copy is cut: "hello"
    // into 4 bytes stores "hel" and returns 5.
    if (!buffer || size <= 0)
        return (int)text.size();
    int n = std::min((int)text.size(), size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return (int)text.size();
}
