// The clipboard: formats held as global memory blocks, with CF_TEXT kept in step with the
// desktop's clipboard text so that text copied here reaches other programs and back.
#include "win32/desktop.h"
#include "win32/user.h"
#include "win32/userext.h"
#include "win32/user/caret_internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// The one clipboard of the process; its lock guards every field. A format with a null handle is
// promised but not yet rendered, and GetClipboardData asks the owner for it. Handles in formats
// belong to the clipboard, which frees them when they are replaced or emptied.
struct Clipboard {
    std::mutex lock;
    // Zero means closed. This field, not openWindow, tells whether the clipboard is open, since it
    // may be opened without a window.
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    std::vector<std::pair<UINT, HGLOBAL>> formats; // in the order they were set
    std::string desktopText; // the desktop text as we last saw or set it
    std::vector<std::string> names; // registered formats from 0xC000
};

// Never deleted, so code that runs during exit can still use it.
Clipboard& Board()
{
    static Clipboard* c = new Clipboard();
    return *c;
}

const UINT kFirstRegistered = 0xC000;

// Bitmaps and palettes are GDI objects; every other format is a global memory block.
void FreeData(UINT format, HANDLE h)
{
    if (!h)
        return;
    if (format == CF_BITMAP || format == CF_PALETTE)
        DeleteObject(h);
    else
        GlobalFree(h);
}

std::string DesktopText()
{
    // The first call asks for the length alone. The text may change before the second call, so its
    // result is cut to n, and a failure gives an empty text.
    int n = KelborGetClipboardText(nullptr, 0);
    if (n <= 0)
        return std::string();
    std::string text((size_t)n + 1, '\0');
    int got = KelborGetClipboardText(text.data(), n + 1);
    text.resize(got < 0 ? 0 : std::min(got, n));
    return text;
}

// The text of a CF_TEXT block: up to its terminating zero, never past the block.
std::string BlockText(HGLOBAL h)
{
    if (!h)
        return std::string();
    SIZE_T size = GlobalSize(h);
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (!p)
        return std::string();
    std::string text(p, strnlen(p, size));
    GlobalUnlock(h);
    return text;
}

// Drops a carriage return only when a line feed follows: "a\r\nb\rc" becomes "a\nb\rc".
std::string ToDesktopLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

// Adds a carriage return only where one is lacking: "a\nb\r\nc" becomes "a\r\nb\r\nc", so text
// already in Windows form is unchanged.
std::string ToWindowsLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// Makes a block with its closing zero included. The caller owns it until it is put into formats;
// null means no memory.
HGLOBAL TextBlock(const std::string& text)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!h)
        return nullptr;
    char* p = static_cast<char*>(GlobalLock(h));
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    return h;
}

// Call with the lock held; the iterator is good only until formats next changes.
std::vector<std::pair<UINT, HGLOBAL>>::iterator FindFormat(Clipboard& c, UINT format)
{
    return std::find_if(c.formats.begin(), c.formats.end(),
        [&](const std::pair<UINT, HGLOBAL>& f) { return f.first == format; });
}

// When another program changed the desktop's text since we last looked, it owns the clipboard
// now: our formats go and its text becomes CF_TEXT. Lock held.
void Sync(Clipboard& c)
{
    std::string now = DesktopText();
    if (now == c.desktopText)
        return;
    // Kept in the desktop's own form, before line ends are converted, so the next comparison finds
    // it equal.
    c.desktopText = now;
    for (auto& f : c.formats)
        FreeData(f.first, f.second);
    c.formats.clear();
    c.owner = nullptr;
    if (!now.empty())
        if (HGLOBAL h = TextBlock(ToWindowsLines(now)))
            c.formats.emplace_back(CF_TEXT, h);
}

// Checks that the calling thread has the clipboard open, and sets the error if not. Call with the
// lock held.
bool OpenedHere(Clipboard& c)
{
    if (c.openThread && c.openThread == GetCurrentThreadId())
        return true;
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return false;
}

} // namespace

BOOL OpenClipboard(HWND owner)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (c.openThread && c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The same thread may open it again; the new window then replaces the old one.
    c.openThread = GetCurrentThreadId();
    c.openWindow = owner;
    return TRUE;
}

BOOL CloseClipboard(void)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c))
        return FALSE;
    c.openThread = 0;
    c.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard(void)
{
    Clipboard& c = Board();
    HWND previous;
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (!OpenedHere(c))
            return FALSE;
        // Read before it is overwritten below, because the old owner is told only after the lock
        // is released.
        previous = c.owner;
        for (auto& f : c.formats)
            FreeData(f.first, f.second);
        c.formats.clear();
        // The window given to OpenClipboard becomes the owner; with a null one there is no owner
        // to ask for promised formats.
        c.owner = c.openWindow;
        KelborSetClipboardText("");
        // Read back rather than assumed, so that Sync does not take our own change for another
        // program's.
        c.desktopText = DesktopText();
    }
    // Sent without the lock: the window procedure may call clipboard functions, which would wait
    // forever on a lock this thread holds.
    if (previous && IsWindow(previous))
        SendMessageA(previous, WM_DESTROYCLIPBOARD, 0, 0);
    return TRUE;
}

// On success the clipboard takes over the handle, and the caller must not free it. Null data
// promises the format for rendering on request.
HANDLE SetClipboardData(UINT format, HANDLE data)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c))
        return nullptr;
    if (format == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // GlobalSize is zero for a handle that is no memory block. Bitmaps and palettes are GDI
    // objects, so the test does not apply to them.
    if (data && format != CF_BITMAP && format != CF_PALETTE && GlobalSize(data) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto it = FindFormat(c, format);
    if (it != c.formats.end()) {
        // Setting the same handle again must not free the data being stored.
        if (it->second != data)
            FreeData(format, it->second);
        it->second = data;
    } else {
        c.formats.emplace_back(format, data);
    }
    if (format == CF_TEXT && data) {
        std::string text = ToDesktopLines(BlockText(data));
        KelborSetClipboardText(text.c_str());
        c.desktopText = DesktopText();
    }
    return data;
}

HANDLE GetClipboardData(UINT format)
{
    Clipboard& c = Board();
    HWND owner;
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (!OpenedHere(c))
            return nullptr;
        // Only text can arrive from the desktop, so other formats are looked up as they stand.
        if (format == CF_TEXT)
            Sync(c);
        auto it = FindFormat(c, format);
        if (it == c.formats.end()) {
            SetLastError(0);
            return nullptr;
        }
        // This is the clipboard's own handle, not a copy: the caller must not free it, and it
        // lasts until the format is replaced or emptied.
        if (it->second)
            return it->second;
        owner = c.owner;
    }
    // Rendered on request: the owner answers with SetClipboardData.
    if (owner && IsWindow(owner))
        SendMessageA(owner, WM_RENDERFORMAT, format, 0);
    // The search starts afresh, as the owner's answer may have changed formats while the lock was
    // free. The result is still null if nothing was rendered.
    std::lock_guard<std::mutex> g(c.lock);
    auto it = FindFormat(c, format);
    return it == c.formats.end() ? nullptr : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    Sync(c);
    return FindFormat(c, format) != c.formats.end();
}

UINT EnumClipboardFormats(UINT format)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    if (!OpenedHere(c))
        return 0;
    // Synced only at the start, so a desktop change does not replace the list halfway through an
    // enumeration.
    if (format == 0)
        Sync(c);
    // A result of 0 with no error means the end of the list. With formats 1 and 8 set, the calls
    // return 1 for 0, 8 for 1 and 0 for 8.
    SetLastError(0);
    if (format == 0)
        return c.formats.empty() ? 0 : c.formats.front().first;
    auto it = FindFormat(c, format);
    if (it == c.formats.end() || ++it == c.formats.end())
        return 0;
    return it->first;
}

int CountClipboardFormats(void)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    Sync(c);
    return (int)c.formats.size();
}

HWND GetClipboardOwner(void)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    Sync(c);
    return c.owner;
}

HWND GetOpenClipboardWindow(void)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    // Null also when the clipboard is open but no window was given.
    return c.openWindow;
}

UINT RegisterClipboardFormatA(LPCSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    // Names match regardless of case, so a name registered twice gets the same number. A number is
    // 0xC000 plus the position, so entries must never be removed or reordered.
    for (size_t i = 0; i < c.names.size(); ++i)
        if (lstrcmpiA(c.names[i].c_str(), name) == 0)
            return kFirstRegistered + (UINT)i;
    // The last name allowed has index 0x3FFE and number 0xFFFE, which keeps numbers within 16
    // bits.
    if (c.names.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    c.names.emplace_back(name);
    return kFirstRegistered + (UINT)(c.names.size() - 1);
}

int GetClipboardFormatNameA(UINT format, LPSTR buffer, int size)
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    // The lower bound is tested first, because the unsigned subtraction would wrap for smaller
    // formats.
    if (format < kFirstRegistered || format - kFirstRegistered >= c.names.size() || !buffer
        || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string& n = c.names[format - kFirstRegistered];
    // Leaves room for the zero: with size 5, "Sample" is stored as "Samp" and 4 is returned.
    int len = std::min((int)n.size(), size - 1);
    memcpy(buffer, n.data(), (size_t)len);
    buffer[len] = 0;
    return len;
}

namespace user {

// Closes and empties the clipboard whoever holds it (for the test driver).
void ResetClipboard()
{
    Clipboard& c = Board();
    std::lock_guard<std::mutex> g(c.lock);
    for (auto& f : c.formats)
        FreeData(f.first, f.second);
    c.formats.clear();
    // Unlike EmptyClipboard, this needs no open clipboard and sends the owner no message.
    // Registered names stay, so their numbers remain valid.
    c.openThread = 0;
    c.openWindow = nullptr;
    c.owner = nullptr;
    KelborSetClipboardText("");
    c.desktopText = DesktopText();
}

} // namespace user
