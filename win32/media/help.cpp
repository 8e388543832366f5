// WinHelp: the help file's text in a plain window of its own, one per file, scrolled with the
// arrow and page keys; HELP_QUIT closes the windows opened for the caller.
#include "win32/testing_media.h"
#include "win32/kernel_hooks.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>

namespace {

// Finds a readable text for the requested help file, falling back to a .txt of the same stem, and
// shows it in a top-level window. WinHelpA does the lookup and creates or refreshes the window,
// while HelpProc paints, scrolls and forgets it. Both share one map from window handle to text,
// kept from just after creation until WM_DESTROY. Its mutex cannot be taken twice by one thread,
// so window calls that may send messages back to HelpProc are made after it is let go.
const char kHelpClass[] = "KelborHelp";
const size_t kLargestText = 16u << 20;

struct HelpWindow {
    std::string file; // as resolved
    std::string text;
    // The window given in the latest request for this file; HELP_QUIT compares against it.
    HWND caller = nullptr;
    int top = 0; // first line shown
};

struct Help {
    std::mutex lock;
    std::map<HWND, HelpWindow> windows;
};

Help& H()
{
    // Never deleted, so the map and mutex stay usable while other statics are torn down at exit.
    static Help* h = new Help();
    return *h;
}

// Leaves `out` untouched unless the whole file was read and accepted, so the caller can try a
// second path with the same string.
bool ReadText(const std::string& path, std::string* out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    std::streamoff size = f.tellg();
    // tellg answers -1 on failure. The limit is checked before memory is taken for the text.
    if (size < 0 || (uint64_t)size > kLargestText)
        return false;
    f.seekg(0);
    std::string text((size_t)size, '\0');
    if (!f.read(text.data(), size))
        return false;
    // A compiled help file is binary: only text is shown.
    if (text.find('\0') != std::string::npos)
        return false;
    *out = std::move(text);
    return true;
}

int LineHeight(HDC dc)
{
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // A height of zero would make scrolling do nothing, hence the fallback.
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

LRESULT CALLBACK HelpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        std::string text;
        int top = 0;
        {
            // The text is copied so that drawing runs without the lock. Messages can arrive before
            // WinHelpA has stored the entry; the page is then drawn blank.
            std::lock_guard<std::mutex> g(H().lock);
            auto it = H().windows.find(hwnd);
            if (it != H().windows.end()) {
                text = it->second.text;
                top = it->second.top;
            }
        }
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            FillRect(dc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
            HGDIOBJ old = SelectObject(dc, user::DialogFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            RECT area{6, 4 - top * LineHeight(dc), rc.right - 6, rc.bottom};
            DrawText(dc, text.c_str(), (int)text.size(), &area,
                DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
            SelectObject(dc, old);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_KEYDOWN: {
        int step = wParam == VK_DOWN ? 1
            : wParam == VK_UP        ? -1
            : wParam == VK_NEXT      ? 10
            : wParam == VK_PRIOR     ? -10
            : wParam == VK_HOME      ? -1000000
                                     : 0;
        if (wParam == VK_ESCAPE) {
            // The lock must not be held here, because WM_DESTROY takes it.
            DestroyWindow(hwnd);
            return 0;
        }
        if (step) {
            std::lock_guard<std::mutex> g(H().lock);
            auto it = H().windows.find(hwnd);
            if (it != H().windows.end()) {
                // The last position is the number of line breaks: with 5 of them, a page down from
                // 3 asks for 13 and gets 5. Home relies on the same clamp to land on 0.
                int lines = (int)std::count(it->second.text.begin(), it->second.text.end(), '\n');
                it->second.top = std::clamp(it->second.top + step, 0, std::max(0, lines));
            }
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_DESTROY: {
        std::lock_guard<std::mutex> g(H().lock);
        H().windows.erase(hwnd);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

bool RegisterHelpClass()
{
    WNDCLASSA wc{};
    if (GetClassInfoA(nullptr, kHelpClass, &wc))
        return true;
    wc.lpfnWndProc = HelpProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kHelpClass;
    // Another thread may register the class between the check above and this call, which is as
    // good as success.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

std::string FileName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

BOOL WinHelpA(HWND hwnd, LPCSTR helpFile, UINT command, ULONG_PTR)
{
    if (command == HELP_QUIT) {
        // Handles are gathered first because DestroyWindow leads to WM_DESTROY, which takes the
        // same lock and erases from this map. Destroying inside the loop would deadlock.
        std::vector<HWND> close;
        {
            std::lock_guard<std::mutex> g(H().lock);
            for (auto& [w, h] : H().windows)
                if (!hwnd || h.caller == hwnd)
                    close.push_back(w);
        }
        for (HWND w : close)
            DestroyWindow(w);
        return TRUE;
    }
    // The accepted commands are treated alike: the whole text is shown and the last parameter goes
    // unused.
    switch (command) {
    case HELP_CONTEXT:
    case HELP_CONTENTS:
    case HELP_HELPONHELP:
    case HELP_SETCONTENTS:
    case HELP_CONTEXTPOPUP:
    case HELP_FORCEFILE:
    case HELP_KEY:
    case HELP_PARTIALKEY:
    case HELP_FINDER:
    case HELP_COMMAND:
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!helpFile || !*helpFile) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string spelled = helpFile;
    // "app.hlp>main" becomes "app.hlp"; without a '>' the name is kept whole.
    spelled = spelled.substr(0, spelled.find('>')); // a secondary window name follows '>'
    std::string path = kelbor::ResolvePath(spelled.c_str());
    std::string text;
    bool found = ReadText(path, &text);
    if (!found) {
        // A dot counts as an extension only after the last slash: "/docs/app.hlp" leads to
        // "/docs/app.txt", and "/v1.2/app" to "/v1.2/app.txt".
        size_t dot = path.find_last_of('.');
        size_t slash = path.find_last_of('/');
        std::string stem = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            ? path.substr(0, dot)
            : path;
        found = ReadText(kelbor::ResolvePath((stem + ".txt").c_str()), &text);
    }
    std::string name = FileName(kelbor::NativePath(spelled.c_str()));
    if (!found) {
        MessageBoxA(hwnd, ("The help file \"" + name + "\" is not available.").c_str(), "Help",
            MB_OK | MB_ICONEXCLAMATION);
        // Set after the message box, whose own calls could change the last error.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    HWND existing = nullptr;
    {
        std::lock_guard<std::mutex> g(H().lock);
        for (auto& [w, h] : H().windows)
            if (h.file == path) {
                // Windows are matched by the path that was asked for, even when the text came from
                // the .txt.
                existing = w;
                h.text = text;
                h.caller = hwnd;
            }
    }
    if (existing) {
        InvalidateRect(existing, nullptr, TRUE);
        SetActiveWindow(existing);
        return TRUE;
    }
    if (!RegisterHelpClass())
        return FALSE;
    HWND w = CreateWindowExA(0, kHelpClass, (name + " - Help").c_str(), WS_OVERLAPPEDWINDOW,
        CW_USEDEFAULT, CW_USEDEFAULT, 480, 360, nullptr, nullptr, nullptr, nullptr);
    if (!w)
        return FALSE;
    {
        std::lock_guard<std::mutex> g(H().lock);
        // Stored before the window is shown, so that the paint which follows finds its text.
        H().windows[w] = HelpWindow{path, text, hwnd, 0};
    }
    ShowWindow(w, SW_SHOW);
    return TRUE;
}

std::vector<TestHelpWindow> TestHelpWindows(void)
{
    std::vector<TestHelpWindow> out;
    // The answer is a copy, ordered by window handle and not by time of opening.
    std::lock_guard<std::mutex> g(H().lock);
    for (auto& [w, h] : H().windows)
        out.push_back(TestHelpWindow{w, h.file, h.text});
    return out;
}
