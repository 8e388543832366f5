// Shared control behaviour and classic drawing (see draw.h).
#include "win32/controls/draw.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace ctl {

namespace {
// Guards each access to the map below. The mutex is not recursive, so code that runs while it is
// held must not call Attach, Detach or Lookup.
std::mutex registryLock;
std::map<HWND, std::shared_ptr<State>>& Registry()
{
    // Allocated once and never deleted, so a window destroyed while the process shuts down still
    // finds a valid map.
    static auto* r = new std::map<HWND, std::shared_ptr<State>>();
    return *r;
}
} // namespace

void Attach(HWND hwnd, std::shared_ptr<State> state)
{
    std::lock_guard<std::mutex> g(registryLock);
    Registry()[hwnd] = std::move(state);
}

void Detach(HWND hwnd)
{
    // Declared before the guard because locals are destroyed in reverse order: the lock is
    // released first, then the state. A State destructor that led back into the registry would
    // otherwise deadlock.
    std::shared_ptr<State> gone;
    std::lock_guard<std::mutex> g(registryLock);
    auto it = Registry().find(hwnd);
    if (it != Registry().end()) {
        gone = it->second; // freed after the lock is let go
        Registry().erase(it);
    }
}

// The caller gets a shared reference, so the state outlives a WM_NCDESTROY that arrives while the
// caller is still working with it. Null means nothing is attached to the window.
std::shared_ptr<State> Lookup(HWND hwnd)
{
    std::lock_guard<std::mutex> g(registryLock);
    auto it = Registry().find(hwnd);
    return it == Registry().end() ? nullptr : it->second;
}

// True means the message is finished and *result holds the answer; false leaves *result untouched
// for the control's own handling.
bool Common(State* st, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (msg) {
    case WM_SETFONT:
        // Only the handle is stored, and nothing here deletes it. A null font makes FontOf fall
        // back to the dialog font, while WM_GETFONT still reports null.
        st->font = (HFONT)wParam;
        if (LOWORD(lParam))
            InvalidateRect(hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    case WM_GETFONT:
        *result = (LRESULT)st->font;
        return true;
    case WM_NCDESTROY:
        // Drops the registry's reference, which may be the last one, so st is not touched after
        // this call.
        Detach(hwnd);
        *result = DefWindowProcA(hwnd, msg, wParam, lParam);
        return true;
    }
    return false;
}

HFONT FontOf(const State* st) { return st && st->font ? st->font : user::DialogFont(); }

std::string WindowText(HWND hwnd)
{
    int n = GetWindowTextLengthA(hwnd);
    if (n <= 0)
        return "";
    // One extra byte leaves room for the terminator. The reported length may exceed what is
    // copied, so the string is then cut to the count actually returned.
    std::string s((size_t)n + 1, '\0');
    int got = GetWindowTextA(hwnd, s.data(), n + 1);
    s.resize((size_t)std::clamp(got, 0, n));
    return s;
}

// The control id goes in the low word and the code in the high word. The send is synchronous, so
// the parent's handler has run, and may have changed or destroyed the control, by the time this
// returns.
void Notify(HWND hwnd, int code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
}

HBRUSH DefaultColor(HDC dc, UINT message)
{
    bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_3DFACE));
    if (message == WM_CTLCOLORSCROLLBAR)
        return user::SysBrush(COLOR_SCROLLBAR);
    return user::SysBrush(field ? COLOR_WINDOW : COLOR_3DFACE);
}

// The parent may set colours on the DC and return a brush. A null brush, or no parent, falls back
// to DefaultColor, which sets both text and background colours itself.
HBRUSH ParentColor(HWND hwnd, HDC dc, UINT message)
{
    HWND parent = GetParent(hwnd);
    HBRUSH b = nullptr;
    if (parent)
        b = (HBRUSH)SendMessageA(parent, message, (WPARAM)dc, (LPARAM)hwnd);
    return b ? b : DefaultColor(dc, message);
}

// Empty and inverted rectangles paint nothing, so callers can pass computed rectangles without
// checking them first.
void FillSys(HDC dc, const RECT& r, int sysColor)
{
    if (r.right > r.left && r.bottom > r.top)
        FillRect(dc, &r, user::SysBrush(sysColor));
}

namespace {
void Line(HDC dc, int l, int t, int r, int b, int color) { FillSys(dc, RECT{l, t, r, b}, color); }

// One pixel ring: top-left colour, bottom-right colour.
void Ring(HDC dc, const RECT& r, int tl, int br)
{
    // The top and left strips stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour. In a 10x10 ring at 0,0 the top strip covers x 0 to 8, and
    // pixel 9,0 belongs to the right strip.
    Line(dc, r.left, r.top, r.right - 1, r.top + 1, tl);
    Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, tl);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, br);
}
} // namespace

void Edge(HDC dc, RECT r, UINT edge)
{
    if (edge & BDR_RAISEDOUTER)
        Ring(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else if (edge & BDR_SUNKENOUTER)
        Ring(dc, r, COLOR_3DSHADOW, COLOR_3DHILIGHT);
    // The inner ring sits one pixel in even when no outer ring was drawn. r is a copy, so the
    // caller's rectangle keeps its size.
    InflateRect(&r, -1, -1);
    if (edge & BDR_RAISEDINNER)
        Ring(dc, r, COLOR_3DHILIGHT, COLOR_3DSHADOW);
    else if (edge & BDR_SUNKENINNER)
        Ring(dc, r, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
}

void Frame(HDC dc, const RECT& r, int sysColor) { FrameRect(dc, &r, user::SysBrush(sysColor)); }

void FocusFrame(HDC dc, const RECT& r)
{
    // Every other pixel inverted, so a second call takes it away again.
    for (int x = r.left; x < r.right; x += 2) {
        RECT a{x, r.top, x + 1, r.top + 1}, b{x, r.bottom - 1, x + 1, r.bottom};
        InvertRect(dc, &a);
        // In a rectangle one pixel high both rows are the same, and inverting it twice would erase
        // the dots. The test on the width below does the same for the columns.
        if (r.bottom - 1 > r.top)
            InvertRect(dc, &b);
    }
    // Starts two pixels down because the row loop has already inverted the top-left corner; a
    // second inversion would clear it.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        RECT a{r.left, y, r.left + 1, y + 1}, b{r.right - 1, y, r.right, y + 1};
        InvertRect(dc, &a);
        if (r.right - 1 > r.left)
            InvertRect(dc, &b);
    }
}

void Label(
    HDC dc, HFONT font, RECT r, const std::string& text, UINT format, bool enabled, COLORREF color)
{
    HGDIOBJ old = SelectObject(dc, font);
    int mode = SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        SetTextColor(dc, color);
        DrawText(dc, text.c_str(), (int)text.size(), &r, format);
    } else {
        // Disabled text is embossed: a highlight copy one pixel down and right, then the shadow
        // copy over it. The order matters, since the darker text must end up on top. The color
        // argument is not used here.
        RECT lit = r;
        OffsetRect(&lit, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
        DrawText(dc, text.c_str(), (int)text.size(), &lit, format);
        SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
        DrawText(dc, text.c_str(), (int)text.size(), &r, format);
    }
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// Returns the upper-case character after the first single '&', or 0 if there is none. A doubled
// '&&' is a literal ampersand and is skipped as a pair, so "A&&B&c" gives 'C'. A trailing '&' has
// nothing after it and is ignored.
int Mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            i++;
            continue;
        }
        return toupper((unsigned char)text[i + 1]);
    }
    return 0;
}

void ListRow(
    HDC dc, HFONT font, const RECT& r, const std::string& text, bool selected, bool enabled)
{
    // An unselected row gets no background here, so the caller must have erased it already.
    if (selected)
        FillSys(dc, r, COLOR_HIGHLIGHT);
    RECT t = r;
    t.left += 2;
    COLORREF color = GetSysColor(!enabled ? COLOR_GRAYTEXT
            : selected                    ? COLOR_HIGHLIGHTTEXT
                                          : COLOR_WINDOWTEXT);
    HGDIOBJ old = SelectObject(dc, font);
    int mode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    DrawText(dc, text.c_str(), (int)text.size(), &t,
        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// Direction 0 points up, 1 down, 2 left and any other value right. The arrow has a fixed size,
// centred in r: four strips whose lengths run 1, 3, 5, 7 or the reverse. For 0, step i=0 is one
// pixel wide at cy-2 and i=3 is seven wide at cy+1.
void Arrow(HDC dc, const RECT& r, int direction, bool enabled)
{
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto draw = [&](int ox, int oy, int color) {
        for (int i = 0; i < 4; i++) {
            switch (direction) {
            case 0:
                Line(dc, cx - i + ox, cy - 2 + i + oy, cx + i + 1 + ox, cy - 1 + i + oy, color);
                break;
            case 1:
                Line(dc, cx - 3 + i + ox, cy - 1 + i + oy, cx + 4 - i + ox, cy + i + oy, color);
                break;
            case 2:
                Line(dc, cx - 2 + i + ox, cy - i + oy, cx - 1 + i + ox, cy + i + 1 + oy, color);
                break;
            default:
                Line(dc, cx - 1 + i + ox, cy - 3 + i + oy, cx + i + ox, cy + 4 - i + oy, color);
                break;
            }
        }
    };
    // The highlight copy goes first, so the shadow-coloured arrow covers it except along the lower
    // right.
    if (!enabled)
        draw(1, 1, COLOR_3DHILIGHT);
    draw(0, 0, enabled ? COLOR_BTNTEXT : COLOR_3DSHADOW);
}

// Measures on the screen DC, so no window is needed. Falls back to 13 when there is no DC or the
// metrics give no height.
int TextHeight(HFONT font)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 13;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight > 0 ? (int)tm.tmHeight : 13;
}

int TextWidth(HFONT font, const std::string& text)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures. Without DT_NOPREFIX a mnemonic '&' adds no width, so the result
    // fits text drawn by Label with prefixes on, not by ListRow.
    DrawText(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r.right - r.left;
}

// ---------------------------------------------------------------------------------------------
// Scroll bars.

int Scroll::MaxPos() const
{
    // max is the last visible unit, not the last position. With min 0, max 99 and page 10 the
    // furthest position is 90, where units 90 to 99 show. A page larger than the range gives min.
    int m = max - std::max(page - 1, 0);
    return std::max(m, min);
}

void Scroll::Clamp()
{
    // The order counts: max is fixed first so the page bounds are valid, and page before pos
    // because MaxPos depends on it. std::clamp is undefined when its lower bound exceeds the
    // upper.
    if (max < min)
        max = min;
    page = std::clamp(page, 0, max - min + 1);
    pos = std::clamp(pos, min, MaxPos());
}

// Splits the bar into two arrows, a track and a thumb. For a bar 132 long and 16 thick with range
// 0 to 99, page 10 and pos 45, the arrows take 16 each, the track is 100, the thumb 10, and the
// thumb spans 61 to 71.
ScrollGeometry Layout(const RECT& bar, bool vertical, const Scroll& s)
{
    ScrollGeometry g{};
    int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    int thick = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    // The arrows are square until the bar is too short for two of them, then they share its
    // length. At 20 long and 16 thick each gets 10 and no track is left.
    int arrow = std::min(thick, length / 2);
    int trackLen = length - 2 * arrow;
    int range = s.max - s.min + 1;
    int thumb = 0, thumbAt = 0;
    // A disabled bar, or one with nowhere to scroll, keeps thumb at 0 and reports an empty thumb
    // rectangle. The MaxPos test also keeps the division below from having a zero divisor.
    if (s.enabled && trackLen > 0 && s.MaxPos() > s.min) {
        thumb = s.page ? (int)((long long)trackLen * s.page / range) : thick;
        // The minimum of 8 keeps the thumb easy to grab in long ranges, but gives way on a shorter
        // track so the clamp bounds stay in order.
        thumb = std::clamp(thumb, std::min(8, trackLen), trackLen);
        // During a drag the thumb follows track, so it moves with the mouse even if the owner
        // leaves pos alone until the drag ends.
        int value = s.tracking ? s.track : s.pos;
        thumbAt = (int)((long long)(trackLen - thumb) * (value - s.min) / (s.MaxPos() - s.min));
        thumbAt = std::clamp(thumbAt, 0, trackLen - thumb);
    }
    auto span = [&](int a, int b) {
        return vertical ? RECT{bar.left, bar.top + a, bar.right, bar.top + b}
                        : RECT{bar.left + a, bar.top, bar.left + b, bar.bottom};
    };
    g.up = span(0, arrow);
    g.down = span(length - arrow, length);
    g.track = span(arrow, length - arrow);
    g.thumb = thumb ? span(arrow + thumbAt, arrow + thumbAt + thumb) : RECT{0, 0, 0, 0};
    return g;
}

int PartAt(const RECT& bar, bool vertical, const Scroll& s, POINT pt)
{
    if (!PtInRect(&bar, pt) || !s.enabled)
        return PartNone;
    ScrollGeometry g = Layout(bar, vertical, s);
    if (PtInRect(&g.up, pt))
        return PartLineUp;
    if (PtInRect(&g.down, pt))
        return PartLineDown;
    // No thumb means the trough does nothing. The arrows were tested earlier, so they still answer
    // in an enabled bar that cannot scroll.
    if (IsRectEmpty(&g.thumb))
        return PartNone;
    if (PtInRect(&g.thumb, pt))
        return PartThumb;
    bool before = vertical ? pt.y < g.thumb.top : pt.x < g.thumb.left;
    return before ? PartPageUp : PartPageDown;
}

// One fill with a 2x2 pattern brush whose origin sits on logical (0,0): pixel by pixel, each
// pixel would cost a clip test of its own.
static void Checker(HDC dc, const RECT& r, COLORREF even, COLORREF odd)
{
    if (IsRectEmpty(&r))
        return;
    HBITMAP cell = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ oldCell = SelectObject(mem, cell);
    SetPixelV(mem, 0, 0, even);
    SetPixelV(mem, 1, 1, even);
    SetPixelV(mem, 1, 0, odd);
    SetPixelV(mem, 0, 1, odd);
    SelectObject(mem, oldCell);
    DeleteDC(mem);
    HBRUSH brush = CreatePatternBrush(cell);
    // The pattern brush has its own copy of the bitmap, so the bitmap can go before the brush is
    // used.
    DeleteObject(cell);
    POINT zero{0, 0}, oldOrg;
    // Brush origins are in device units, so logical 0,0 is converted first. Areas painted in
    // separate calls then line up without a seam in the pattern.
    LPtoDP(dc, &zero, 1);
    SetBrushOrgEx(dc, zero.x, zero.y, &oldOrg);
    FillRect(dc, &r, brush);
    SetBrushOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
    DeleteObject(brush);
}

void DrawScroll(HDC dc, const RECT& bar, bool vertical, const Scroll& s, int pressed)
{
    ScrollGeometry g = Layout(bar, vertical, s);
    // The track is a checker of face and highlight, as the classic look has it.
    Checker(dc, g.track, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_SCROLLBAR));
    if (pressed == PartPageUp || pressed == PartPageDown) {
        RECT half = g.track;
        // Darkens only the part of the trough between the pressed side's arrow and the thumb, by
        // moving one edge of the track copy up to the thumb.
        if (pressed == PartPageUp)
            (vertical ? half.bottom : half.right) = vertical ? g.thumb.top : g.thumb.left;
        else
            (vertical ? half.top : half.left) = vertical ? g.thumb.bottom : g.thumb.right;
        FillSys(dc, half, COLOR_3DDKSHADOW);
    }
    bool canUp = s.enabled && s.MaxPos() > s.min, canDown = canUp;
    for (int i = 0; i < 2; i++) {
        RECT r = i ? g.down : g.up;
        FillSys(dc, r, COLOR_3DFACE);
        bool down = pressed == (i ? PartLineDown : PartLineUp);
        // A pressed arrow button gets a flat frame, and its arrow moves one pixel down and right.
        if (down) {
            Frame(dc, r, COLOR_3DSHADOW);
            OffsetRect(&r, 1, 1);
        } else {
            Edge(dc, r, EDGE_RAISED);
        }
        int dir = vertical ? (i ? 1 : 0) : (i ? 3 : 2);
        Arrow(dc, r, dir, i ? canDown : canUp);
    }
    if (!IsRectEmpty(&g.thumb)) {
        FillSys(dc, g.thumb, COLOR_3DFACE);
        Edge(dc, g.thumb, EDGE_RAISED);
    }
}

// Runs a modal loop: other messages are dispatched here, while mouse and key messages are returned
// undispatched, so input the caller ignores is lost. False means idle asked to stop, the thread is
// quitting or GetMessageA failed.
bool NextInput(MSG* m, const std::function<bool()>& idle)
{
    for (;;) {
        // idle runs only when the queue is empty. If it returns false, the wait below blocks until
        // another message comes.
        if (idle && !PeekMessageA(m, nullptr, 0, 0, PM_NOREMOVE) && idle())
            return false;
        BOOL r = GetMessageA(m, nullptr, 0, 0);
        if (r <= 0) {
            // WM_QUIT has been taken off the queue, so it is posted again with its exit code for
            // the outer message loop.
            if (r == 0)
                PostQuitMessage((int)m->wParam);
            return false;
        }
        UINT k = m->message;
        bool input = (k >= WM_MOUSEFIRST && k <= WM_MOUSELAST)
            || (k >= WM_NCMOUSEMOVE && k <= 0x00A9) || (k >= WM_KEYFIRST && k <= WM_KEYLAST);
        if (input)
            return true;
        DispatchMessageA(m);
    }
}

namespace {
// An arrow or trough held down repeats its step: first after a pause, then quickly, for as long
// as the mouse stays over the part that was pressed.
struct Repeat {
    HWND target;
    UINT message;
    HWND control;
    int code;
    int part;
    RECT bar;
    bool vertical;
    const std::function<Scroll*()>* model;
    POINT pt;
    bool first;
};
// A timer callback gets no user pointer, so the running TrackScroll call leaves its Repeat here.
// It lives on that call's stack and must be replaced before the call returns.
thread_local Repeat* repeating = nullptr;

void CALLBACK RepeatTick(HWND, UINT, UINT_PTR id, DWORD)
{
    Repeat* r = repeating;
    if (!r || !IsWindow(r->target))
        return;
    Scroll* s = (*r->model)();
    // The hit test is repeated with the current state, so paging stops once the thumb arrives
    // under the pointer as well as when the mouse leaves the part.
    if (s && PartAt(r->bar, r->vertical, *s, r->pt) == r->part)
        SendMessageA(r->target, r->message, (WPARAM)r->code, (LPARAM)r->control);
    if (r->first) {
        r->first = false;
        // Setting the same timer id again replaces the first long wait with a 50 ms period.
        SetTimer(nullptr, id, 50, RepeatTick);
    }
}
} // namespace

// Runs the whole press until release. bar and start must be in screen coordinates, because they
// are compared with MSG::pt. model is called again after messages have run, since a handler can
// remove the scroll state; null ends the loop.
void TrackScroll(HWND target, UINT message, HWND control, RECT bar, bool vertical, POINT start,
    const std::function<Scroll*()>& model, const std::function<void(int pressed)>& redraw)
{
    Scroll* s = model();
    if (!s)
        return;
    int part = PartAt(bar, vertical, *s, start);
    if (part == PartNone)
        return;
    // Indexed by part, so the four arrow and page parts must be numbered from 0 in this order,
    // with PartThumb after them.
    static const int codes[] = {SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN};
    RECT thumb = Layout(bar, vertical, *s).thumb;
    // Where in the thumb the mouse went down. Subtracting it later keeps that point under the
    // pointer instead of making the thumb jump.
    int grab = vertical ? start.y - thumb.top : start.x - thumb.left;
    if (part == PartThumb) {
        s->tracking = true;
        s->track = s->pos;
    }
    redraw(part);
    Repeat repeat{target, message, control, part < PartThumb ? codes[part] : 0, part, bar, vertical,
        &model, start, true};
    Repeat* outer = repeating;
    UINT_PTR timer = 0;
    if (part != PartThumb) {
        // The first step is sent at once, and repeats start after 400 ms. A plain click therefore
        // scrolls one step.
        SendMessageA(target, message, codes[part], (LPARAM)control);
        repeating = &repeat;
        timer = SetTimer(nullptr, 0, 400, RepeatTick);
    }
    HWND old = GetCapture();
    SetCapture(control ? control : target);
    MSG m;
    int lastTrack = s->pos;
    while (NextInput(&m)) {
        if (!IsWindow(target))
            break;
        s = model();
        if (!s)
            break;
        POINT p = m.pt;
        repeat.pt = p;
        bool up = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP;
        // Escape ends the press like a release, so a thumb drag finishes at the pointer's position
        // rather than returning to its start.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)
            up = true;
        if (part == PartThumb && (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE || up)) {
            ScrollGeometry g = Layout(bar, vertical, *s);
            int trackLen = vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
            int thumbLen = vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
            int at = (vertical ? p.y - g.track.top : p.x - g.track.left) - grab;
            int span = std::max(trackLen - thumbLen, 1);
            // Maps the thumb's offset in the track back to a position, the reverse of Layout. With
            // a 100-pixel track, a 10-pixel thumb and positions 0 to 90, an offset of 55 gives
            // 55*90/90 = 55.
            int value = s->min + (int)((long long)at * (s->MaxPos() - s->min) / span);
            value = std::clamp(value, s->min, s->MaxPos());
            // Moves that give the same value send nothing, but a release does send, so the owner
            // gets a final SB_THUMBPOSITION. track is set first because the message carries only
            // the low 16 bits of the value.
            if (value != lastTrack || up) {
                s->track = lastTrack = value;
                SendMessageA(target, message,
                    MAKEWPARAM(up ? SB_THUMBPOSITION : SB_THUMBTRACK, (WORD)value),
                    (LPARAM)control);
                if (!(s = model()))
                    break;
                redraw(PartThumb);
            }
        }
        if (up)
            break;
    }
    if (timer)
        KillTimer(nullptr, timer);
    // Restores the outer press, as a handler may have started this one from inside another.
    repeating = outer;
    if ((s = model()))
        s->tracking = false;
    // Capture goes back only if it is still held here; one taken by a handler in the meantime is
    // left alone.
    if (GetCapture() == (control ? control : target))
        SetCapture(old);
    if (IsWindow(target))
        SendMessageA(target, message, SB_ENDSCROLL, (LPARAM)control);
    if (model())
        redraw(PartNone);
}

// The result is not limited to the range: SB_PAGEUP from pos 5 with page 10 gives -5, so the
// caller must clamp it. SB_TOP gives 0, which suits ranges that start at 0. Codes without a case,
// such as SB_ENDSCROLL, leave pos unchanged.
int ScrollCodeTarget(int code, int pos, int line, int page, int end, int thumb)
{
    switch (code) {
    case SB_LINEUP:
        return pos - line;
    case SB_LINEDOWN:
        return pos + line;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return thumb;
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return end;
    }
    return pos;
}

} // namespace ctl

BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags)
{
    if (!dc || !rect)
        return FALSE;
    ctl::Edge(dc, *rect, edge);
    // Two pixels per side is the room taken by the outer and inner rings, so the caller is left
    // with the interior. Without BF_ADJUST the rectangle is unchanged.
    if (flags & BF_ADJUST)
        InflateRect(rect, -2, -2);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    if (!dc || !rect)
        return FALSE;
    ctl::FocusFrame(dc, *rect);
    return TRUE;
}
