// The SDL2 backend: one OS window shows the virtual desktop (scaled by KELBOR_SCALE) and hands
// raw mouse and keyboard input to the window manager. Window management stays in user/.
#include "win32/user/user_internal.h"
#include "win32/shell.h"
#include "win32/desktop.h"

#include <SDL.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KELBOR_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELBOR_LEAK_CHECKED 1
#endif
#endif

#ifdef KELBOR_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

// What the system libraries under SDL leak is theirs, not ours: the leak checker of a sanitised
// build passes over allocations made inside D-Bus, X11 and the GL drivers, and only those, so
// that a program closed on the SDL desktop ends with 0.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libX11-xcb.so\n"
           "leak:libxcb.so\n"
           "leak:libGL.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:_dri.so\n";
}

namespace {
// SDL unloads the X11 and GL libraries when it quits, and a leak made in an unloaded library is
// reported from an unknown module that no suppression can name. Libraries loaded by then stay
// loaded until the process ends, so that the report names them.
int KeepLoaded(dl_phdr_info* info, size_t, void*)
{
    if (info->dlpi_name && info->dlpi_name[0])
        if (void* h = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(h);
    return 0;
}
void KeepLoadedLibraries() { dl_iterate_phdr(KeepLoaded, nullptr); }
} // namespace
#else
namespace {
void KeepLoadedLibraries() {}
} // namespace
#endif

namespace user {

int SdlX11ConnectionFd(SDL_Window* window);

namespace {

int KeyToVk(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9)
        return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_END:
        return VK_END;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
        return VK_MENU;
    case SDLK_CAPSLOCK:
        return VK_CAPITAL;
    case SDLK_SEMICOLON:
        return VK_OEM_1;
    case SDLK_EQUALS:
        return VK_OEM_PLUS;
    case SDLK_COMMA:
        return VK_OEM_COMMA;
    case SDLK_MINUS:
        return VK_OEM_MINUS;
    case SDLK_PERIOD:
        return VK_OEM_PERIOD;
    case SDLK_SLASH:
        return VK_OEM_2;
    case SDLK_BACKQUOTE:
        return VK_OEM_3;
    case SDLK_LEFTBRACKET:
        return VK_OEM_4;
    case SDLK_BACKSLASH:
        return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
        return VK_OEM_6;
    case SDLK_QUOTE:
        return VK_OEM_7;
    case SDLK_KP_MULTIPLY:
        return VK_MULTIPLY;
    case SDLK_KP_PLUS:
        return VK_ADD;
    case SDLK_KP_MINUS:
        return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
        return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
        return VK_DIVIDE;
    case SDLK_PAUSE:
        return VK_PAUSE;
    }
    return 0;
}

// Keys whose character depends on the layout (an accented letter, a dead key) have no keycode
// we know: they are named by their position on the keyboard, as Windows' OEM keys are.
int ScancodeToVk(SDL_Scancode s)
{
    switch (s) {
    case SDL_SCANCODE_SEMICOLON:
        return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
        return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
        return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
        return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
        return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
        return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
        return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
        return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
        return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
        return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
        return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return VK_OEM_102;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return VK_NUMLOCK;
    case SDL_SCANCODE_SCROLLLOCK:
        return VK_SCROLL;
    default:
        return 0;
    }
}

SDL_SystemCursor CursorShape(HCURSOR c)
{
    switch ((uintptr_t)c - 0x20000) {
    case 32513:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514:
        return SDL_SYSTEM_CURSOR_WAIT;
    case 32515:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648:
        return SDL_SYSTEM_CURSOR_NO;
    case 32650:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

// Bits per pixel as Windows counts them: a 24-bit colour display that keeps 4 bytes a pixel is a
// 32-bit one, 15 bits are 16.
int DepthOf(const SDL_PixelFormat* format)
{
    if (!format)
        return 32;
    switch (format->BytesPerPixel) {
    case 1:
        return 8;
    case 2:
        return 16;
    case 3:
        return 24;
    default:
        return 32;
    }
}

class SdlBackend : public Backend {
public:
    int DisplayDepth() override { return depth_; }

    bool Start()
    {
        // SIGINT and SIGTERM are the program's (KelborCloseOnSignals), not SDL's quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return false;
        wakeEvent_ = SDL_RegisterEvents(1);
        const char* s = getenv("KELBOR_SCALE");
        scale_ = s ? atoi(s) : 1;
        if (scale_ < 1 || scale_ > 8)
            scale_ = 1;
        int w, h;
        {
            std::lock_guard<std::mutex> g(S().lock);
            w = S().surface.width;
            h = S().surface.height;
        }
        // The window fits the display: the scale comes down first, then the desktop itself.
        SDL_Rect usable;
        bool haveUsable = false;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w >= 64 && usable.h >= 64) {
            haveUsable = true;
            while (scale_ > 1 && (w * scale_ > usable.w || h * scale_ > usable.h))
                --scale_;
            if (w > usable.w || h > usable.h) {
                w = std::min(w, usable.w);
                h = std::min(h, usable.h);
                ResizeDesktop(w, h);
            }
        }
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        if (haveUsable)
            KelborDesktopWindowPlace(usable.x, usable.y, usable.w, usable.h, w * scale_, h * scale_,
                KelborDesktopWindowStep(), &x, &y);
        window_ = SDL_CreateWindow(
            KelborDesktopWindowTitle(), x, y, w * scale_, h * scale_, SDL_WINDOW_RESIZABLE);
        if (!window_)
            return false;
        // On X11 the window's pixels go to the display through shared memory, only the areas that
        // changed; SDL would otherwise keep them in a GL texture and draw the whole window at
        // every frame. Other video drivers keep SDL's choice.
        if (const char* driver = SDL_GetCurrentVideoDriver(); driver && !strcmp(driver, "x11"))
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface)
            return false;
        depth_ = DepthOf(surface->format);
        thread_ = ThisThread();
        WatchDisplayConnection();
        // A busy program presents once per frame of the display the window is on.
        SDL_DisplayMode mode;
        if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
            frameMs_ = std::clamp(1000 / mode.refresh_rate, 1, 50);
        // Characters come from text input in the user's layout (dead keys and all).
        SDL_StartTextInput();
        std::lock_guard<std::mutex> g(S().lock);
        S().textInput = true;
        GdiSurfaceDirty(&S().surface, nullptr);
        return true;
    }

    ~SdlBackend() override
    {
        KeepLoadedLibraries();
        StopWatching();
        {
            std::lock_guard<std::mutex> g(S().lock);
            S().textInput = false;
        }
        for (auto* c : cursors_)
            if (c)
                SDL_FreeCursor(c);
        for (auto& [h, c] : programCursors_)
            if (c)
                SDL_FreeCursor(c);
        if (window_)
            SDL_DestroyWindow(window_);
        SDL_Quit(); // everything SDL started, its D-Bus connection included
    }

    bool Owns(DWORD thread) override { return thread == thread_; }

    int Scale() override { return scale_; }

    int FrameInterval() override { return frameMs_; }

    bool WakesQueue() override { return watcher_.joinable(); }

    // Reading the display's events may ask for a frame (an exposed window) or leave some behind.
    bool Pending() override { return displayReady_ || !drained_ || wholeFrame_; }

    void Wake() override
    {
        // The watched thread sleeps on its queue, which the waker has notified already.
        if (watcher_.joinable())
            return;
        // One wake at a time is enough: Poll drains them all.
        if (wakePending_.exchange(true))
            return;
        if (wakeEvent_ == (Uint32)-1) {
            wakePending_ = false;
            return;
        }
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    void Present() override
    {
        HCURSOR cursor;
        {
            std::lock_guard<std::mutex> g(S().lock);
            cursor = S().currentCursor;
        }
        // The areas drawn since the last frame are copied to the window's pixels under the
        // surface lock; sending them to the display runs with no lock held.
        SDL_Surface* out = SDL_GetWindowSurface(window_);
        std::vector<SDL_Rect> sent;
        bool whole = false;
        if (out) {
            GdiLockSurfaces();
            Win32Surface& s = S().surface;
            if (wholeFrame_ || s.width != shownW_ || s.height != shownH_) {
                shownW_ = s.width;
                shownH_ = s.height;
                GdiSurfaceDirty(&s, nullptr);
                // What the desktop does not cover of a window sized by hand.
                SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
                whole = true;
            }
            const std::vector<RECT> areas = GdiTakeSurfaceDirty(&s);
            SDL_Surface* in = areas.empty() ? nullptr
                                            : SDL_CreateRGBSurfaceWithFormatFrom(s.bits, s.width,
                                                s.height, 32, s.stride * 4, SDL_PIXELFORMAT_RGB888);
            if (in)
                for (const RECT& r : areas) {
                    SDL_Rect from{r.left, r.top, r.right - r.left, r.bottom - r.top};
                    SDL_Rect to{from.x * scale_, from.y * scale_, from.w * scale_, from.h * scale_};
                    // The blit leaves in `to` what it drew, cut to the window.
                    if ((scale_ == 1 ? SDL_BlitSurface(in, &from, out, &to)
                                     : SDL_BlitScaled(in, &from, out, &to))
                            == 0
                        && to.w > 0 && to.h > 0)
                        sent.push_back(to);
                }
            if (in)
                SDL_FreeSurface(in);
            GdiUnlockSurfaces();
        }
        // Without pixels of its own the window waits for the next resize or exposure.
        wholeFrame_ = false;
        // Whatever SDL is asked for below may leave requests or events in our buffers.
        if (whole || !sent.empty() || cursor != shownCursor_)
            drained_ = false;
        if (cursor != shownCursor_) {
            SDL_Cursor* shown = nullptr;
            CursorImage image;
            if (GetCursorImage(cursor, &image)) {
                auto& own = programCursors_[cursor];
                if (!own) {
                    SDL_Surface* sf = SDL_CreateRGBSurfaceWithFormatFrom(image.argb.data(),
                        image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
                    if (sf) {
                        SDL_Surface* big = sf;
                        if (scale_ > 1) {
                            big = SDL_CreateRGBSurfaceWithFormat(0, image.width * scale_,
                                image.height * scale_, 32, SDL_PIXELFORMAT_ARGB8888);
                            if (big)
                                SDL_BlitScaled(sf, nullptr, big, nullptr);
                        }
                        if (big)
                            own = SDL_CreateColorCursor(
                                big, image.hotspotX * scale_, image.hotspotY * scale_);
                        if (big && big != sf)
                            SDL_FreeSurface(big);
                        SDL_FreeSurface(sf);
                    }
                }
                shown = own;
            }
            if (!shown) {
                SDL_SystemCursor shape = CursorShape(cursor);
                if (!cursors_[shape])
                    cursors_[shape] = SDL_CreateSystemCursor(shape);
                shown = cursors_[shape];
            }
            if (shown)
                SDL_SetCursor(shown);
            shownCursor_ = cursor;
        }
        if (whole)
            SDL_UpdateWindowSurface(window_);
        else if (!sent.empty())
            SDL_UpdateWindowSurfaceRects(window_, sent.data(), (int)sent.size());
    }

    void Poll(int ms) override
    {
        SDL_Event e;
        if (!watcher_.joinable()) {
            if (!SDL_WaitEventTimeout(&e, ms))
                return;
            do
                Handle(e);
            while (SDL_PollEvent(&e));
            return;
        }
        // Reading the events also flushes what we asked of the display and leaves nothing
        // buffered on our side, so the connection's descriptor tells when the next one comes;
        // until SDL is called again that stays true, and a thread woken by another one goes
        // back to sleep without asking the display. SDL holds some events back for a while (a
        // lost focus), so a thread that wakes often still reads once per frame.
        auto now = std::chrono::steady_clock::now();
        if (drained_ && !displayReady_ && now - lastDrain_ < std::chrono::milliseconds(frameMs_))
            return;
        while (SDL_PollEvent(&e))
            Handle(e);
        drained_ = true;
        lastDrain_ = now;
        if (displayReady_) {
            {
                std::lock_guard<std::mutex> g(watchLock_);
                displayReady_ = false;
            }
            watchCv_.notify_one();
        }
    }

    bool SetClipboardText(const char* text) override
    {
        drained_ = false;
        return SDL_SetClipboardText(text) == 0;
    }

    std::string GetClipboardText() override
    {
        drained_ = false;
        char* t = SDL_GetClipboardText();
        std::string r = t ? t : "";
        SDL_free(t);
        return r;
    }

private:
    // On X11 the program's thread sleeps on its message queue like any other thread, so that a
    // send from another thread wakes it directly; a thread of ours waits on the display
    // connection and notifies the queue when input comes. (SDL's own wake-up is a round trip
    // through the X server.) Other video drivers keep SDL's wait.
    void WatchDisplayConnection()
    {
        displayFd_ = SdlX11ConnectionFd(window_);
        if (displayFd_ < 0)
            return;
        stopFd_ = eventfd(0, EFD_CLOEXEC);
        if (stopFd_ < 0)
            return;
        watcher_ = std::thread([this] { WatchDisplay(); });
    }

    void WatchDisplay()
    {
        for (;;) {
            {
                // Until the program's thread has read what came, the descriptor stays readable.
                std::unique_lock<std::mutex> g(watchLock_);
                watchCv_.wait(g, [this] { return !displayReady_ || stopping_; });
                if (stopping_)
                    return;
            }
            pollfd fds[2] = {{displayFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
            int n = poll(fds, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || fds[1].revents)
                return;
            std::lock_guard<std::mutex> g(S().lock);
            displayReady_ = true;
            if (auto q = QueueFor(thread_))
                q->cv.notify_all();
        }
    }

    void StopWatching()
    {
        if (!watcher_.joinable())
            return;
        {
            std::lock_guard<std::mutex> g(watchLock_);
            stopping_ = true;
        }
        watchCv_.notify_one();
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
        watcher_.join();
        close(stopFd_);
        stopFd_ = -1;
    }

    void Handle(const SDL_Event& e)
    {
        if (e.type == wakeEvent_) {
            wakePending_ = false; // the queue is read next; a later wake pushes again
            return;
        }
        switch (e.type) {
        case SDL_QUIT: {
            // Closing the desktop asks every top-level window to close.
            std::vector<HWND> tops;
            {
                std::lock_guard<std::mutex> g(S().lock);
                for (Window* c : S().desktop->children)
                    if (c->style & WS_VISIBLE)
                        tops.push_back(c->hwnd);
            }
            for (HWND h : tops)
                PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        }
        case SDL_WINDOWEVENT:
            // A resized window has new pixels, an exposed one lost what the display showed.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                ResizeDesktop(e.window.data1 / scale_, e.window.data2 / scale_);
                wholeFrame_ = true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                wholeFrame_ = true;
            // The desktop's active window follows the OS window's focus, as applications do.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                lastActive_ = GetActiveWindow();
                if (lastActive_)
                    Activate(nullptr, WA_INACTIVE);
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && lastActive_
                && !GetActiveWindow()) {
                if (IsWindow(lastActive_))
                    Activate(lastActive_, WA_ACTIVE);
                lastActive_ = nullptr;
            }
            break;
        case SDL_MOUSEMOTION:
            InputMouseMove(e.motion.x / scale_, e.motion.y / scale_);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b = e.button.button == SDL_BUTTON_LEFT ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
            if (b >= 0)
                InputMouseButton(
                    b, e.type == SDL_MOUSEBUTTONDOWN, e.button.x / scale_, e.button.y / scale_);
            break;
        }
        case SDL_MOUSEWHEEL: {
            int turn = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            if (turn)
                InputMouseWheel(turn * WHEEL_DELTA, x / scale_, y / scale_);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int vk = KeyToVk(e.key.keysym.sym);
            if (!vk)
                vk = ScancodeToVk(e.key.keysym.scancode);
            if (vk)
                InputKey(vk, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        }
        // Files dragged in from the desktop's file manager: one drop may carry several.
        case SDL_DROPBEGIN:
            dropping_ = true;
            dropped_.clear();
            break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                dropped_.push_back(e.drop.file);
                SDL_free(e.drop.file);
            }
            if (!dropping_)
                DeliverDrop();
            break;
        case SDL_DROPCOMPLETE:
            dropping_ = false;
            DeliverDrop();
            break;
        case SDL_TEXTINPUT: {
            // Ctrl or left-Alt combinations make their characters from the key (WM_CHAR controls,
            // WM_SYSCHAR); Ctrl+Alt together is AltGr and types text.
            SDL_Keymod mod = SDL_GetModState();
            bool ctrl = mod & KMOD_CTRL, alt = mod & KMOD_ALT;
            if (ctrl == alt || (mod & KMOD_RALT))
                InputText(e.text.text);
            break;
        }
        }
    }

    void DeliverDrop()
    {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        std::vector<const char*> names;
        for (auto& f : dropped_)
            names.push_back(f.c_str());
        if (!names.empty())
            KelborDropFiles(x / scale_, y / scale_, names.data(), (int)names.size());
        dropped_.clear();
    }

    std::vector<std::string> dropped_;
    bool dropping_ = false;
    Uint32 wakeEvent_ = (Uint32)-1;
    std::atomic<bool> wakePending_{false};
    int displayFd_ = -1, stopFd_ = -1;
    std::thread watcher_;
    std::mutex watchLock_;
    std::condition_variable watchCv_;
    bool stopping_ = false;
    // Set by the watching thread under the window lock, cleared by the program's thread once it
    // has read the display's events.
    std::atomic<bool> displayReady_{false};
    // No SDL call since the last drain of SDL's events: nothing asked of the display waits in
    // our buffers and nothing it sent is held on our side.
    bool drained_ = false;
    std::chrono::steady_clock::time_point lastDrain_{};
    // The desktop's size as last shown.
    int shownW_ = 0, shownH_ = 0;
    SDL_Window* window_ = nullptr;
    int scale_ = 1;
    int frameMs_ = 16;
    int depth_ = 32;
    DWORD thread_ = 0;
    HWND lastActive_ = nullptr;
    // The whole window is to be sent at the next frame.
    bool wholeFrame_ = true;
    HCURSOR shownCursor_ = (HCURSOR)(uintptr_t)1;
    SDL_Cursor* cursors_[SDL_NUM_SYSTEM_CURSORS] = {};
    std::map<HCURSOR, SDL_Cursor*> programCursors_;
};

} // namespace

Backend* StartSdlBackend()
{
    auto* b = new SdlBackend();
    if (!b->Start()) {
        delete b;
        return nullptr;
    }
    return b;
}

} // namespace user
