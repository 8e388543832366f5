// The label editor of the tree and list views, and their notification helper.
#include "win32/controls/views.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace ctl {

namespace {

// Subclasses an EDIT control so that Enter, Escape and loss of focus reach its owner as one
// message, and gathers small notification and text helpers for the views. OpenLabelEditor records
// the edit's original procedure in a map under this lock, EditorProc looks it up for each message,
// and WM_NCDESTROY removes the entry. The owner answers the end message and closes the editor
// through CloseLabelEditor.
std::mutex editorsLock;
std::map<HWND, WNDPROC>& Editors()
{
    // Allocated once and never freed, so windows destroyed during program exit still find a live
    // map.
    static auto* m = new std::map<HWND, WNDPROC>();
    return *m;
}

WNDPROC SuperOf(HWND hwnd)
{
    std::lock_guard<std::mutex> g(editorsLock);
    auto it = Editors().find(hwnd);
    return it == Editors().end() ? nullptr : it->second;
}

LRESULT CALLBACK EditorProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC super = SuperOf(hwnd);
    if (!super)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    HWND owner = GetParent(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        // Asks the dialog manager for all keys; otherwise Enter and Escape would press the
        // dialog's default or cancel button.
        return DLGC_WANTALLKEYS | CallWindowProcA(super, hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            SendMessageA(owner, KELBOR_LABEL_END, wParam == VK_RETURN ? 1 : 0, (LPARAM)hwnd);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == '\r' || wParam == 27)
            return 0; // no beep, no newline
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProcA(super, hwnd, msg, wParam, lParam);
        // The edit's own handling runs first, since the owner may destroy the editor while
        // answering.
        if (IsWindow(hwnd) && owner)
            SendMessageA(owner, KELBOR_LABEL_END, 1, (LPARAM)hwnd);
        return r;
    }
    case WM_NCDESTROY: {
        {
            std::lock_guard<std::mutex> g(editorsLock);
            Editors().erase(hwnd);
        }
        return CallWindowProcA(super, hwnd, msg, wParam, lParam);
    }
    }
    return CallWindowProcA(super, hwnd, msg, wParam, lParam);
}

} // namespace

HWND OpenLabelEditor(HWND owner, RECT r, const std::string& text, HFONT font)
{
    HWND edit = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
        r.left, r.top, std::max((int)(r.right - r.left), 8), std::max((int)(r.bottom - r.top), 8),
        owner, nullptr, nullptr, nullptr);
    if (!edit)
        return nullptr;
    SendMessageA(edit, WM_SETFONT, (WPARAM)font, FALSE);
    SendMessageA(edit, EM_LIMITTEXT, 0, 0);
    WNDPROC super = (WNDPROC)GetWindowLongA(edit, GWL_WNDPROC);
    {
        std::lock_guard<std::mutex> g(editorsLock);
        // Entered before the procedure is replaced, so EditorProc finds the original from its
        // first message on.
        Editors()[edit] = super;
    }
    SetWindowLongA(edit, GWL_WNDPROC, (LONG_PTR)EditorProc);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    // Showing and focusing can run code that closes the editor again, so the handle is checked
    // before it is returned.
    return IsWindow(edit) ? edit : nullptr;
}

bool CloseLabelEditor(HWND owner, HWND edit, bool* ending)
{
    // Has to be read before DestroyWindow, which takes the focus away from the editor.
    bool hadFocus = GetFocus() == edit;
    if (IsWindow(edit))
        DestroyWindow(edit);
    *ending = false;
    if (!IsWindow(owner))
        return false;
    if (hadFocus)
        SetFocus(owner);
    return true;
}

std::string AnsweredText(LPCSTR answer, LPCSTR buffer)
{
    const char* s = answer && answer != LPSTR_TEXTCALLBACKA ? answer : "";
    // The scan is bounded: MAX_PATH for the control's own buffer, which may be filled without a
    // terminator, and 0x100000 for other strings.
    return std::string(s, strnlen(s, answer == buffer ? MAX_PATH : 0x100000));
}

LRESULT SendNotify(HWND hwnd, NMHDR* hdr, UINT code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    hdr->hwndFrom = hwnd;
    hdr->idFrom = (UINT_PTR)GetDlgCtrlID(hwnd);
    hdr->code = code;
    return SendMessageA(parent, WM_NOTIFY, hdr->idFrom, (LPARAM)hdr);
}

LRESULT TellPlain(HWND hwnd, UINT code)
{
    NMHDR h{};
    return SendNotify(hwnd, &h, code);
}

void LookChanged(HWND hwnd, UINT msg)
{
    InvalidateRect(hwnd, nullptr, TRUE);
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS)
        TellPlain(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
}

void CopyOut(const std::string& text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0 || buffer == LPSTR_TEXTCALLBACKA)
        return;
    // One byte is kept for the terminator: "abcdef" into 4 bytes gives "abc".
    size_t n = std::min(text.size(), (size_t)size - 1);
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

int TrackPosition(HWND hwnd, int bar, int fallback)
{
    SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hwnd, bar, &si) ? si.nTrackPos : fallback;
}

} // namespace ctl
