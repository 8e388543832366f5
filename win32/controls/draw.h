// What every control shares, kept in one place: per-window state, notifications, colours from
// the parent, classic 3-D drawing, labels with mnemonics, list items, scroll bar geometry and
// tracking, and the input loop the modal trackers (scroll thumbs, menus, drop-downs) run.
#pragma once
#include "win32/windows.h"

#include <functional>
#include <memory>
#include <string>

namespace ctl {

// State of a control window. Handlers hold a shared_ptr while they run, so a control destroyed
// by the parent during a notification is freed only when its handler returns.
struct State {
    virtual ~State() = default;
    HFONT font = nullptr;
};
void Attach(HWND hwnd, std::shared_ptr<State> state);
void Detach(HWND hwnd);
std::shared_ptr<State> Lookup(HWND hwnd);
template <class T>
std::shared_ptr<T> Get(HWND hwnd)
{
    return std::dynamic_pointer_cast<T>(Lookup(hwnd));
}
// WM_SETFONT / WM_GETFONT / WM_NCDESTROY for any control; true when handled.
bool Common(State* st, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// WM_PAINT for a control: `paint(dc)` between BeginPaint and EndPaint, when a DC was given.
template <class F>
LRESULT PaintWith(HWND hwnd, F paint)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc)
        paint(dc);
    EndPaint(hwnd, &ps);
    return 0;
}
// The font to draw with: the control's own, else the dialog font.
HFONT FontOf(const State* st);

// The window's whole text.
std::string WindowText(HWND hwnd);

// WM_COMMAND to the parent with the control's id and the code.
void Notify(HWND hwnd, int code);
// WM_CTLCOLOR* to the parent; the parent's brush or the class default (with the DC's colours
// set for it). `window` picks the white field of edits and lists over the 3-D face.
HBRUSH ParentColor(HWND hwnd, HDC dc, UINT message);
// The default answer of WM_CTLCOLOR* (DefWindowProc).
HBRUSH DefaultColor(HDC dc, UINT message);

void FillSys(HDC dc, const RECT& r, int sysColor);
// Classic edges: raised (buttons), sunken (fields), etched (group boxes, frames).
void Edge(HDC dc, RECT r, UINT edge);
void Frame(HDC dc, const RECT& r, int sysColor);
void FocusFrame(HDC dc, const RECT& r);
// A label with its '&' mnemonic underlined; a disabled one drawn embossed.
void Label(
    HDC dc, HFONT font, RECT r, const std::string& text, UINT format, bool enabled, COLORREF color);
// The character after a single '&' (upper case), or 0.
int Mnemonic(const std::string& text);
// A row of a list (list boxes, combo boxes): text on the selection colour when selected.
void ListRow(
    HDC dc, HFONT font, const RECT& r, const std::string& text, bool selected, bool enabled);
// A small filled triangle pointing 0 up, 1 down, 2 left, 3 right, centred in r.
void Arrow(HDC dc, const RECT& r, int direction, bool enabled);
int TextHeight(HFONT font);
int TextWidth(HFONT font, const std::string& text);

// Scroll bar model shared by SCROLLBAR controls and window scroll bars.
struct Scroll {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;
    int track = 0;
    bool enabled = true;
    bool shown = true;
    bool tracking = false;
    void Clamp();
    int MaxPos() const;
};
enum ScrollPart {
    PartNone = -1,
    PartLineUp = 0,
    PartLineDown,
    PartPageUp,
    PartPageDown,
    PartThumb
};
struct ScrollGeometry {
    RECT up, down, thumb, track; // in the bar's coordinates
};
ScrollGeometry Layout(const RECT& bar, bool vertical, const Scroll& s);
int PartAt(const RECT& bar, bool vertical, const Scroll& s, POINT pt);
void DrawScroll(HDC dc, const RECT& bar, bool vertical, const Scroll& s, int pressed);
// Runs the press of a scroll bar modally: sends `message` (WM_HSCROLL/WM_VSCROLL) to `target`
// with lParam `control`, thumb tracking through SB_THUMBTRACK, ending with SB_THUMBPOSITION or
// SB_ENDSCROLL. `bar` and `start` are in screen coordinates; `model` fetches the current state
// (NULL once its owner is gone) and `redraw` paints the bar.
void TrackScroll(HWND target, UINT message, HWND control, RECT bar, bool vertical, POINT start,
    const std::function<Scroll*()>& model, const std::function<void(int pressed)>& redraw);

// The next message of a modal tracker. Messages other than mouse and keyboard input are
// dispatched; input is answered with its screen point. False when the loop must end (WM_QUIT
// was met: it is posted again for the outer loop). `idle` runs each time the queue falls empty,
// before the wait; when it answers true, the loop ends at once (false is returned).
bool NextInput(MSG* m, const std::function<bool()>& idle = nullptr);

// Where a scroll code moves a position: a line, a page, the thumb or either end; the caller
// clamps.
int ScrollCodeTarget(int code, int pos, int line, int page, int end, int thumb);

} // namespace ctl
