// The test driver: input, bounded pumping, scripts, the clock and pixel capture.
#include "win32/testing.h"
#include "win32/testing_media.h"
#include "win32/kernel_hooks.h"
#include "win32/desktop.h"
#include "win32/shell.h"
#include "win32/user/user_internal.h"

#include <atomic>
#include <cstdio>
#include <png.h>
#include <string>

using namespace user;

// The clock is the kernel's: GetTickCount and the timers read the same frozen value.
void TestSetTickCount(DWORD ticks) { kelbor::FreezeTickCount(ticks); }

// The static lock makes the read and the freeze one step, so two threads advancing together both
// count. A running clock is frozen by this call: 530 ms added at tick 1000 leaves it held at 1530.
// The sum wraps past 32 bits as tick counts do.
void TestAdvanceClock(DWORD ms)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    DWORD now = GetTickCount();
    kelbor::FreezeTickCount(now + ms);
}

void TestReleaseClock(void) { kelbor::ReleaseTickCount(); }

void TestSetMemory(unsigned long long total, unsigned long long available)
{
    kelbor::FixMemoryStatus(total, available);
}

void TestReleaseMemory(void) { kelbor::ReleaseMemoryStatus(); }

// Collects handles for EnumThreadWindows; returning TRUE keeps the enumeration going.
static BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM lParam)
{
    ((std::vector<HWND>*)lParam)->push_back(hwnd);
    return TRUE;
}

void TestResetDesktop(int width, int height)
{
    // The handles are gathered first, so that no window is destroyed in the middle of the
    // enumeration. Destroying one window can take others on the list with it, hence the IsWindow
    // check before each. Only windows of the calling thread are destroyed.
    std::vector<HWND> mine;
    EnumThreadWindows(ThisThread(), CollectWindow, (LPARAM)&mine);
    for (HWND h : mine)
        if (IsWindow(h))
            DestroyWindow(h);
    ReleaseCapture();
    SetFocus(nullptr);
    SetActiveWindow(nullptr);
    KelborResizeDesktop(width, height);
    {
        // The queue is cleared after the windows are gone, because their procedures may post
        // messages or a quit while they are being destroyed.
        std::lock_guard<std::mutex> g(S().lock);
        auto& s = S();
        auto q = ThisQueue();
        q->posted.clear();
        q->input.clear();
        q->timers.clear();
        q->quit = false;
        q->changed = 0;
        std::fill(std::begin(s.keys), std::end(s.keys), 0);
        std::fill(std::begin(s.asyncKeys), std::end(s.asyncKeys), 0);
        s.cursor = POINT{0, 0};
        s.currentCursor = nullptr;
    }
    TestReleaseClock();
    // Fixed figures, 1 GiB in total and 768 MiB available, so that results do not depend on the
    // host's memory.
    TestSetMemory(1ull << 30, 3ull << 28);
    TestInteractiveMessageBoxes(FALSE);
    TestClearScripts();
    TestResetShellAndMedia();
    TestClearMessageBoxLog();
}

// Handles at most limit messages and returns how many were dispatched. WM_QUIT is taken from the
// queue and ends the loop, but is not counted. Without one, quitCode is left untouched, so the
// caller should set it beforehand.
int TestPump(int limit, int* quitCode)
{
    int n = 0;
    MSG m;
    // Set only when the queue ran dry; stopping at the limit or on WM_QUIT presents nothing.
    bool idle = false;
    while (n < limit) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            idle = true;
            break;
        }
        if (m.message == WM_QUIT) {
            if (quitCode)
                *quitCode = (int)m.wParam;
            break;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
        n++;
    }
    // Nothing left: a program would wait for input now, and shows what it drew first.
    if (idle)
        PresentBeforeWaiting();
    return n;
}

void TestMouseMove(int x, int y) { InputMouseMove(x, y); }
void TestMouseDown(int x, int y, int button)
{
    // The pointer moves first, so the press follows a move to the same point.
    InputMouseMove(x, y);
    InputMouseButton(button, true, x, y);
}
void TestMouseUp(int x, int y, int button)
{
    InputMouseMove(x, y);
    InputMouseButton(button, false, x, y);
}
void TestClick(int x, int y, int button)
{
    TestMouseDown(x, y, button);
    // No second move is needed here, as TestMouseDown has already put the pointer at this point.
    InputMouseButton(button, false, x, y);
}
void TestInputText(const char* utf8) { InputText(utf8); }
BOOL TestDropFiles(int x, int y, const std::vector<std::string>& files)
{
    // These pointers borrow the strings in files, which outlive the call, so nothing is copied.
    std::vector<const char*> names;
    for (auto& f : files)
        names.push_back(f.c_str());
    return KelborDropFiles(x, y, names.data(), (int)names.size());
}
// One click is WHEEL_DELTA, 120: 2 clicks give 240 and -1 gives -120.
void TestMouseWheel(int x, int y, int clicks) { InputMouseWheel(clicks * WHEEL_DELTA, x, y); }
void TestKeyDown(int vk, bool repeat) { InputKey(vk, true, repeat); }
void TestKeyUp(int vk) { InputKey(vk, false, false); }
void TestKeyPress(int vk)
{
    InputKey(vk, true, false);
    InputKey(vk, false, false);
}

// The key and Shift state that types a character on a US keyboard.
static bool CharToKey(char c, int* vk, bool* shift)
{
    // The position is the digit that carries the symbol: '@' stands at index 2, so it becomes key
    // '2' with Shift.
    static const char shifted[] = ")!@#$%^&*(";
    static const struct {
        char plain, upper;
        int vk;
    } oem[] = {{';', ':', VK_OEM_1}, {'=', '+', VK_OEM_PLUS}, {',', '<', VK_OEM_COMMA},
        {'-', '_', VK_OEM_MINUS}, {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},
        {'`', '~', VK_OEM_3}, {'[', '{', VK_OEM_4}, {'\\', '|', VK_OEM_5}, {']', '}', VK_OEM_6},
        {'\'', '"', VK_OEM_7}};
    *shift = false;
    // Letter key codes equal the capital's ASCII code, so 'a' (97) gives 65, the code of 'A'.
    if (c >= 'a' && c <= 'z') {
        *vk = c - 32;
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *vk = c;
        *shift = true;
        return true;
    }
    if (c >= '0' && c <= '9') {
        *vk = c;
        return true;
    }
    // Stops at ten, before the array's closing zero, so a zero character matches nothing here.
    for (int i = 0; i < 10; i++)
        if (shifted[i] == c) {
            *vk = '0' + i;
            *shift = true;
            return true;
        }
    for (auto& o : oem) {
        if (o.plain == c) {
            *vk = o.vk;
            return true;
        }
        if (o.upper == c) {
            *vk = o.vk;
            *shift = true;
            return true;
        }
    }
    switch (c) {
    case ' ':
        *vk = VK_SPACE;
        return true;
    // Both line characters press Return, so text with "\r\n" presses it twice for each line.
    case '\n':
    case '\r':
        *vk = VK_RETURN;
        return true;
    case '\t':
        *vk = VK_TAB;
        return true;
    }
    // No key was found: vk is left unset and the caller must not use it.
    return false;
}

// Characters without a key, such as the bytes of accented UTF-8 letters, are skipped silently;
// TestInputText is the way in for such text. A null text types nothing.
void TestTypeText(const char* text)
{
    for (const char* p = text; p && *p; p++) {
        int vk;
        bool shift;
        if (!CharToKey(*p, &vk, &shift))
            continue;
        // Shift is pressed and released around each character that needs it: "Ab" gives Shift
        // down, A down and up, Shift up, then B down and up.
        if (shift)
            InputKey(VK_SHIFT, true, false);
        TestKeyPress(vk);
        if (shift)
            InputKey(VK_SHIFT, false, false);
    }
}

BOOL TestPostCommand(HWND hwnd, WORD id)
{
    // A zero high word and a zero lParam make this look like a menu command. It is posted, so
    // nothing happens until messages are pumped.
    return PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

void TestScriptMessageBox(int answer)
{
    std::lock_guard<std::mutex> g(Script().lock);
    Script().boxes.push_back(answer);
}

void TestScriptFileName(const char* path)
{
    std::lock_guard<std::mutex> g(Script().lock);
    // The flag keeps a null path apart from a given one, since a std::string cannot be built from
    // null.
    Script().files.emplace_back(path != nullptr, path ? path : "");
}

void TestScriptColor(BOOL ok, COLORREF color)
{
    std::lock_guard<std::mutex> g(Script().lock);
    Script().colors.emplace_back(ok != FALSE, color);
}

void TestScriptPrint(BOOL ok, int copies, BOOL landscape)
{
    std::lock_guard<std::mutex> g(Script().lock);
    // Goes on the same list as TestScriptPageSetup's entries, so the order of calls across both
    // functions counts. The false means that no margins were given.
    Script().prints.push_back(Scripts::Print{ok != FALSE, copies, landscape != FALSE, false, {}});
}

void TestScriptPageSetup(BOOL ok, BOOL landscape, const RECT* margins)
{
    std::lock_guard<std::mutex> g(Script().lock);
    // The margins are copied, so the caller's RECT may go away; the flag tells given margins from
    // the empty RECT put in for null.
    Script().prints.push_back(Scripts::Print{
        ok != FALSE, 1, landscape != FALSE, margins != nullptr, margins ? *margins : RECT{}});
}

// Drops the answers not yet used but leaves the message box log, which TestClearMessageBoxLog
// empties.
void TestClearScripts(void)
{
    std::lock_guard<std::mutex> g(Script().lock);
    Script().prints.clear();
    Script().boxes.clear();
    Script().files.clear();
    Script().colors.clear();
}

int TestScriptsLeft(void)
{
    std::lock_guard<std::mutex> g(Script().lock);
    return (int)(Script().boxes.size() + Script().files.size() + Script().colors.size()
        + Script().prints.size());
}

std::vector<TestMessageBoxEntry> TestMessageBoxLog(void)
{
    // The returned copy is made before the lock is released, so later boxes do not change it.
    std::lock_guard<std::mutex> g(Script().lock);
    return Script().log;
}

void TestClearMessageBoxLog(void)
{
    std::lock_guard<std::mutex> g(Script().lock);
    Script().log.clear();
}

// Copies the part of r that lies on the desktop. A rectangle from x = -10 to 20 gives an image 20
// wide, starting at column 0. With no overlap it fails and leaves out alone.
static BOOL CaptureRect(RECT r, TestImage* out)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    auto& s = S().surface;
    RECT all{0, 0, s.width, s.height};
    if (!IntersectRect(&r, &r, &all))
        return FALSE;
    out->width = r.right - r.left;
    out->height = r.bottom - r.top;
    out->pixels.resize((size_t)out->width * out->height);
    // The surface lock is taken inside the desktop lock; code that needs both must keep that order
    // or risk a deadlock.
    GdiLockSurfaces();
    for (int y = 0; y < out->height; y++)
        for (int x = 0; x < out->width; x++)
            out->pixels[(size_t)y * out->width + x]
                = s.bits[(size_t)(y + r.top) * s.stride + x + r.left] & 0xFFFFFF;
    GdiUnlockSurfaces();
    return TRUE;
}

BOOL TestCaptureDesktop(TestImage* out)
{
    if (!out)
        return FALSE;
    // Larger than any expected desktop; CaptureRect cuts it to the real size under the lock.
    RECT r{0, 0, 1 << 20, 1 << 20};
    return CaptureRect(r, out);
}

BOOL TestCaptureWindow(HWND hwnd, TestImage* out)
{
    RECT r;
    if (!out || !GetWindowRect(hwnd, &r))
        return FALSE;
    // Pixels come from the desktop surface, so windows covering this one appear in the picture and
    // parts off the screen are left out.
    return CaptureRect(r, out);
}

BOOL TestWritePng(const TestImage& image, const char* path)
{
    if (!path || image.width <= 0 || image.height <= 0
        || image.pixels.size() != (size_t)image.width * image.height)
        return FALSE;
    // Written beside the target and renamed only when complete, so a failed write does not leave a
    // half-written picture under the final name.
    std::string temp = std::string(path) + ".tmp";
    FILE* f = fopen(temp.c_str(), "wb");
    if (!f)
        return FALSE;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so that a jump back from a libpng error does not skip its destructor.
    std::vector<png_byte> row((size_t)image.width * 3);
    volatile bool ok = png && info;
    // With no error handler given, libpng reports errors by jumping back here; setjmp then returns
    // nonzero and the write counts as failed.
    if (ok && setjmp(png_jmpbuf(png)))
        ok = false;
    else if (ok) {
        png_init_io(png, f);
        png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB,
            PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; y++) {
            for (int x = 0; x < image.width; x++) {
                // A pixel is 0xRRGGBB while PNG wants the bytes in the order red, green, blue:
                // 0x336699 becomes 33, 66, 99.
                uint32_t p = image.At(x, y);
                row[x * 3] = (png_byte)(p >> 16);
                row[x * 3 + 1] = (png_byte)(p >> 8);
                row[x * 3 + 2] = (png_byte)p;
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose stands first so the file is closed even after an error, and a failed final flush, as
    // on a full disk, counts as failure.
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temp.c_str(), path) != 0) {
        remove(temp.c_str());
        return FALSE;
    }
    return TRUE;
}
