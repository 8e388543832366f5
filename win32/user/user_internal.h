// Window manager state shared by the user sources. One lock guards every window and queue;
// window procedures always run with it released, so other threads can send to us meanwhile.
#pragma once
#include "win32/user.h"
#include "win32/gdi.h"
#include "win32/internal/surface.h"
#include "win32/testing.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace user {

struct WindowClass {
    std::string name; // as registered
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    ATOM atom = 0;
    int windows = 0;
};

struct Queue;

struct Window {
    HWND hwnd = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    Window* parent = nullptr; // the desktop for top-level windows
    Window* owner = nullptr;
    std::vector<Window*> children; // z-order, topmost first
    std::string text;
    RECT window{}; // in the parent's client coordinates
    RECT client{}; // in the parent's client coordinates
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::map<int, LONG_PTR> extra;
    std::shared_ptr<Queue> queue;
    DWORD thread = 0;
    bool destroying = false;
    bool dead = false;
    bool sizeSent = false;
    // Update region in client coordinates (a GDI region; null when nothing is invalid).
    HRGN update = nullptr;
    bool erase = false;
    bool ncActive = false;
    bool ncPaint = false;
    bool internalPaint = false;
    bool minimized = false;
    bool maximized = false;
    // Hidden because its owner was minimised: shown again when the owner is restored.
    bool hiddenWithOwner = false;
    RECT restore{};
};

struct SentMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<Queue> sender;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    TIMERPROC proc;
    bool system = false;
};

// Raw input waiting in a thread's queue. It is routed to a window (focus, capture, the window
// under the point) only when the program takes it, so handlers of earlier input steer it.
struct InputEvent {
    enum Kind {
        Move,
        Button,
        Key,
        Char,
        Wheel
    } kind = Move;
    POINT pt{}; // screen
    DWORD time = 0;
    WPARAM mouseKeys = 0; // MK_ state when it arrived
    int button = 0; // Button: 0 left, 1 right, 2 middle
    bool down = false; // Button, Key
    int vk = 0; // Key
    LPARAM keyData = 0; // Key: count, scan code, previous state and transition bits
    bool alt = false, ctrl = false; // Key: modifiers when it arrived
    int ch = 0; // Char
    int delta = 0; // Wheel
    bool routed = false; // once routed (taken without removal) it keeps its window
    bool handedOn = false; // routing gave it to another thread's queue
    MSG msg{};
};

struct Queue {
    DWORD thread = 0;
    bool alive = true;
    std::deque<MSG> posted;
    std::deque<InputEvent> input;
    std::deque<std::shared_ptr<SentMessage>> incoming;
    std::vector<Timer> timers;
    bool quit = false;
    int quitCode = 0;
    DWORD changed = 0; // QS_ bits since the last GetQueueStatus
    std::condition_variable cv;
    int sendDepth = 0;
    MSG last{};
    // When the thread last asked its queue for a message (any filter), and whether it waits in
    // there now: a thread that does either is answering, whatever it takes.
    std::chrono::steady_clock::time_point asked{};
    bool waiting = false;
};

struct State {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<WindowClass>> classes; // key: upper-case name
    std::map<HWND, Window*> windows;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
    uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
    Window* desktop = nullptr;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    DWORD activeThread = 0;
    POINT cursor{};
    HCURSOR currentCursor = nullptr;
    int cursorCount = 0;
    BYTE keys[256] = {};
    BYTE asyncKeys[256] = {};
    std::vector<uint32_t> pixels;
    Win32Surface surface{};
    std::atomic<int> screenWidth{0};
    std::atomic<int> screenHeight{0};
    bool surfaceDirty = false;
    // The backend delivers typed characters as text (any layout): key presses then make only
    // the control characters.
    bool textInput = false;
};

State& S();

// Thread id as the rest of the stand-in reports it.
DWORD ThisThread();
// Current time in milliseconds (the test clock when one is set).
DWORD Now();

// All of these expect the lock held.
Window* Find(HWND hwnd);
Window* FindOrFail(HWND hwnd); // sets ERROR_INVALID_WINDOW_HANDLE when missing
std::shared_ptr<Queue> QueueFor(DWORD thread);
std::shared_ptr<Queue> ThisQueue();
void Wake(Queue& q, DWORD bits);
POINT ClientOrigin(const Window* w); // screen position of the client's top-left corner
POINT WindowOrigin(const Window* w); // screen position of the window's top-left corner
RECT ScreenRect(const Window* w);
RECT ScreenClientRect(const Window* w);
// The deepest visible window under the screen point, starting below `w`: a child whose client
// area misses the point is itself the answer. `skipDisabled` stops at a disabled child window.
// Windows in `skip` (and their children) are looked through.
Window* DeepestAt(
    Window* w, POINT screen, bool skipDisabled, const std::vector<HWND>* skip = nullptr);
bool IsVisibleChain(const Window* w);
bool IsEnabledChain(const Window* w);
// The place of the index-th minimised child of `parent`: along the bottom of its client area,
// left to right, then a row higher. Minimised children are SM_CXMIN by SM_CYMIN.
POINT IconSlot(const Window* parent, int index);
// The first such place that no minimised child other than `self` covers.
POINT FreeIconSlot(const Window* parent, const Window* self);
Window* TopLevel(Window* w);
bool IsTopLevel(const Window* w);
void EnsureDesktop();
void MarkDirty();

// Calls a window procedure; takes and releases the lock itself (call without it).
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Send with the lock not held; works across threads.
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Input from the backends and the test driver (call without the lock).
void InputMouseMove(int x, int y);
void InputMouseButton(int button, bool down, int x, int y); // 0 left, 1 right, 2 middle
void InputKey(int vk, bool down, bool repeat);
void InputChar(int ch); // a byte in the ANSI code page (UTF-8), as WM_CHAR to the focus
// Typed text in UTF-8 (a text input event): a WM_CHAR for each byte of each character.
void InputText(const char* utf8Text);
void InputMouseWheel(int delta, int x, int y); // delta in WHEEL_DELTA units, positive away
// Routes raw input as its thread takes it (call without the lock). False when it is eaten or
// was handed to another thread's queue; otherwise ev.msg is the message and ev.routed is set.
bool RouteInput(InputEvent& ev);
// Puts a mouse press taken from the queue back at the front of the calling thread's raw input,
// to be routed again (a menu that ends on it leaves it to the window under it).
void RequeueMousePress(const MSG& taken);

// Non-client frame: sizes of the frame for a style.
void FrameSize(DWORD style, DWORD exStyle, int* cx, int* cy);
int CaptionHeight(DWORD style, DWORD exStyle);
LRESULT HitTest(HWND hwnd, POINT screen);
RECT CaptionButtonRect(Window* w, int hit); // screen coordinates; empty when absent
void PaintFrame(HWND hwnd);
void DrawDesktop(const RECT& screenArea);
bool EraseBackground(HWND hwnd, HDC dc);
HBRUSH SysBrush(int index);
HFONT DialogFont(); // "MS Sans Serif" 8 point, for the stand-in's own boxes
// The part of the screen a window (or its client area) shows, in screen coordinates.
HRGN VisibleRegion(Window* w, bool client);
bool ScriptedMessageBox(const char* text, const char* caption, UINT type, int* answer);

// Activation with the full message sequence; call without the lock.
void Activate(HWND hwnd, int how);
void ActivateNextAfter(HWND gone);

// Drag tracking of a caption or border that DefWindowProc started.
void BeginTracking(HWND hwnd, int hit, POINT screen);
bool TrackingInput(UINT message, POINT screen);
void CaptionButtonReleased(HWND hwnd, int hit, POINT screen);

// Backend hook used while a queue waits (the backend polls and presents on its own thread).
// A cursor loaded from the program's resources, as 32-bit ARGB pixels (alpha 0: transparent).
struct CursorImage {
    int width = 0;
    int height = 0;
    int hotspotX = 0;
    int hotspotY = 0;
    std::vector<uint32_t> argb;
};
// The image of a resource cursor (false for the standard ones and unknown handles).
bool GetCursorImage(HCURSOR cursor, CursorImage* out);
// The id of a standard cursor (IDC_*), or 0.
int StandardCursorId(HCURSOR cursor);

struct Backend {
    virtual ~Backend() = default;
    virtual bool Owns(DWORD thread) = 0;
    virtual void Present() = 0;
    // Waits up to ms milliseconds for outside input and delivers it; a negative ms waits until
    // input comes or Wake is called.
    virtual void Poll(int ms) = 0;
    virtual bool SetClipboardText(const char* text) = 0;
    virtual std::string GetClipboardText() = 0;
    // Ends the backend thread's wait in Poll at once (any thread; called with the lock held).
    virtual void Wake() {}
    // The backend notifies its thread's queue itself when the display has sent input (lock held
    // then), so that thread sleeps on its queue as every other thread does and is woken by
    // others directly; Poll is then only asked to read what came, never to wait.
    virtual bool WakesQueue() { return false; }
    // With WakesQueue: the backend has work before its thread may sleep, input the display
    // sent or a frame to show (asked on that thread, lock held).
    virtual bool Pending() { return false; }
    // How many screen pixels show one desktop pixel.
    virtual int Scale() { return 1; }
    // Bits per pixel of the display the desktop is shown on (8, 16, 24 or 32): the depth the
    // programs see for the screen.
    virtual int DisplayDepth() { return 32; }
    // Milliseconds of one display frame: a busy thread presents at most once in each.
    virtual int FrameInterval() { return 16; }
};
Backend* CurrentBackend();
// Also gives the display the backend's depth (32 without one).
void SetBackend(Backend* backend);
// Presents what this thread drew now, as a thread does before it waits for input (a busy one
// presents at most once per frame).
void PresentBeforeWaiting();
void ResizeDesktop(int width, int height);

// Scripted answers of boxes and dialogs, and the log of message boxes.
struct Scripts {
    std::mutex lock;
    std::deque<int> boxes;
    std::deque<std::pair<bool, std::string>> files;
    std::deque<std::pair<bool, COLORREF>> colors;
    // Print and page set-up answers: taken (with copies, orientation and, for the set-up,
    // margins in the caller's units when given) or cancelled.
    struct Print {
        bool ok;
        int copies;
        bool landscape;
        bool hasMargins;
        RECT margins;
    };
    std::deque<Print> prints;
    std::vector<TestMessageBoxEntry> log;
};
Scripts& Script();

} // namespace user

#include "win32/kernel.h"
inline void UserSetLastError(DWORD code) { SetLastError(code); }
