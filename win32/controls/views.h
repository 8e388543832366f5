// What the tree view and the list view share: the label editor, a sort that survives
// inconsistent comparisons, and their WM_NOTIFY helper.
#pragma once
#include "win32/commctrl.h"
#include "win32/controls/controls_internal.h"

#include <functional>
#include <vector>

#ifndef WM_STYLECHANGED
#define WM_STYLECHANGED 0x007D
#endif

namespace ctl {

// Sent by the label editor to its owner: wParam 1 keeps the text, 0 cancels.
#define KELBOR_LABEL_END (WM_USER + 0x3F8)

// An EDIT child of `owner` over `r` holding `text`, all selected and focused. Enter keeps the
// text, Escape cancels, losing the focus keeps it: each sends KELBOR_LABEL_END to the owner.
HWND OpenLabelEditor(HWND owner, RECT r, const std::string& text, HFONT font);

// Closes the label editor `edit` its owner has already let go of, then clears `*ending`. The
// owner takes the focus back when the editor had it. False when the owner went away meanwhile.
bool CloseLabelEditor(HWND owner, HWND edit, bool* ending);

// The text a parent answered to a display-info question: its own string, or what it wrote into
// the control's `buffer` of MAX_PATH characters; none when it left the text to the control.
std::string AnsweredText(LPCSTR answer, LPCSTR buffer);

// The WM_NOTIFY of `hdr` (its window and id filled in) to the control's parent; 0 without one.
LRESULT SendNotify(HWND hwnd, NMHDR* hdr, UINT code);
// A notification that carries nothing but its code.
LRESULT TellPlain(HWND hwnd, UINT code);
// The view gained or lost the focus (WM_SETFOCUS, WM_KILLFOCUS) or was enabled or disabled
// (WM_ENABLE): it is drawn again, and the parent hears of the focus.
void LookChanged(HWND hwnd, UINT msg);
// A key pressed in the view (LVN_KEYDOWN, TVN_KEYDOWN as `code`), told through the view's own
// record; false when the parent destroyed the view meanwhile.
template <class KeyDown>
bool TellKeyDown(HWND hwnd, UINT code, WPARAM key, LPARAM flags)
{
    KeyDown kd{};
    kd.wVKey = (WORD)key;
    kd.flags = (UINT)flags;
    SendNotify(hwnd, &kd.hdr, code);
    return IsWindow(hwnd);
}

// A stable merge sort of `v` by `less`. Only bounded index arithmetic: a comparison that
// contradicts itself leaves some order, never a crash.
template <class T>
void MergeSort(std::vector<T>& v, const std::function<bool(const T&, const T&)>& less)
{
    size_t n = v.size();
    if (n < 2)
        return;
    std::vector<T> tmp(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                tmp[k++] = less(v[j], v[i]) ? std::move(v[j++]) : std::move(v[i++]);
            while (i < mid)
                tmp[k++] = std::move(v[i++]);
            while (j < hi)
                tmp[k++] = std::move(v[j++]);
        }
        v.swap(tmp);
    }
}

// Copies `text` into a caller's buffer of `size` bytes, cut to fit; nothing for no buffer.
void CopyOut(const std::string& text, LPSTR buffer, int size);

// The bar's tracking position, or `fallback` when the bar cannot say.
int TrackPosition(HWND hwnd, int bar, int fallback);

} // namespace ctl
