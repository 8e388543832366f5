// The status bar: parts along the bottom of its parent (or one simple part), each with its text
// and drawing type, and a size grip. It places itself again whenever it is sized, so a parent
// passes its WM_SIZE on to keep it at its bottom edge.
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

const int kMaxParts = 256;
// Width kept free of parts at the right edge, and also the size of the square that WM_NCHITTEST
// treats as the grip.
const int kGrip = 14;

struct Part {
    int right = -1; // -1: to the end
    std::string text;
    UINT type = 0;
    LPARAM data = 0; // what an owner-drawn part hands to WM_DRAWITEM
};

// parts starts with one element and SB_SETPARTS refuses a count of zero, so parts[0] exists at all
// times; the window text messages rely on that. The simple text is kept apart, so switching modes
// loses neither.
struct StatusBar : State {
    std::vector<Part> parts{Part{}};
    Part simpleText;
    bool simple = false;
    int minHeight = 0;
    bool placing = false;
};

bool Grip(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) != 0; }

int Height(StatusBar* st)
{
    // A 13-pixel font gives 20. A minHeight of 30 gives 34, which then wins over the font.
    return std::max(TextHeight(FontOf(st)) + 7, std::max(st->minHeight + 4, 0));
}

void Place(HWND hwnd, StatusBar* st)
{
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    HWND parent = GetParent(hwnd);
    // SetWindowPos below sends WM_SIZE, whose handler calls Place again; the placing flag stops
    // that recursion.
    if ((style & CCS_NORESIZE) || !parent || st->placing)
        return;
    RECT pr;
    GetClientRect(parent, &pr);
    int h = Height(st);
    RECT mine;
    GetWindowRect(hwnd, &mine);
    MapWindowPoints(nullptr, parent, (LPPOINT)&mine, 2);
    // By default the bar spans the parent's client width at its bottom: in a client 300 high with
    // a bar of 20, y is 280.
    int x = 0, w = pr.right, y = pr.bottom - h;
    // With CCS_NOPARENTALIGN the position and width stay as they are and just the height is
    // adjusted. The CCS_BOTTOM value contains the CCS_TOP bit, so the test for top must first rule
    // out the whole CCS_BOTTOM value.
    if (style & CCS_NOPARENTALIGN) {
        x = mine.left, w = mine.right - mine.left, y = mine.top;
    } else if ((style & CCS_BOTTOM) != CCS_BOTTOM && (style & CCS_TOP)) {
        y = 0;
    }
    if (mine.left == x && mine.top == y && mine.right - mine.left == w
        && mine.bottom - mine.top == h)
        return;
    st->placing = true;
    SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    st->placing = false;
}

// The rectangle of part i (SB_SIMPLEID: the simple part), in client coordinates.
RECT PartRect(HWND hwnd, StatusBar* st, int i)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int top = 2, bottom = rc.bottom;
    // Parts stop short of the grip, whereas the simple part runs the full width beneath it.
    int end = rc.right - (Grip(hwnd) ? kGrip : 0);
    if (st->simple || i == SB_SIMPLEID)
        return RECT{0, top, rc.right, bottom};
    int left = 0;
    // Each part starts two pixels after the previous one ends. With right edges 100, 50, -1 and
    // end 286, the parts are 0..100, 102..102 and 104..286. The max keeps an edge that goes
    // backwards from giving a negative width, and DrawPart skips the empty result.
    for (int k = 0; k < (int)st->parts.size(); k++) {
        int right = st->parts[(size_t)k].right;
        if (right < 0 || right > end)
            right = end;
        right = std::max(right, left);
        if (k == i)
            return RECT{left, top, right, bottom};
        left = right + 2;
    }
    return RECT{0, 0, 0, 0};
}

void DrawPart(HWND hwnd, StatusBar* st, HDC dc, const Part& p, int index, RECT r)
{
    if (r.right <= r.left)
        return;
    if (!(p.type & SBT_NOBORDERS))
        Edge(dc, r, (p.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER);
    if (p.type & SBT_OWNERDRAW) {
        DRAWITEMSTRUCT di{};
        di.CtlID = (UINT)GetDlgCtrlID(hwnd);
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = r;
        // The border is already drawn, so the parent gets the rectangle inside it.
        InflateRect(&di.rcItem, -1, -1);
        di.itemID = (UINT)index;
        di.itemData = (ULONG_PTR)p.data;
        if (HWND parent = GetParent(hwnd))
            SendMessageA(parent, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
        return;
    }
    // Tabs split the text into left, centred and right-aligned pieces.
    std::string pieces[3];
    // Text without tabs stays in the left piece. The index stops at 2, so a third tab and later
    // ones remain in the right-aligned piece as characters.
    int at = 0;
    for (char c : p.text) {
        if (c == '\t' && at < 2)
            at++;
        else
            pieces[at] += c;
    }
    RECT t = r;
    InflateRect(&t, -3, -1);
    HFONT font = FontOf(st);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // Text is kept inside the border of its part. SelectClipRgn works on a copy of the region, so
    // it can be deleted after drawing.
    HRGN clip = CreateRectRgn(t.left, t.top, t.right, t.bottom);
    SelectClipRgn(dc, clip);
    const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int k = 0; k < 3; k++)
        if (!pieces[k].empty())
            DrawTextA(
                dc, pieces[k].c_str(), -1, &t, align[k] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, old);
}

void PaintStatus(HWND hwnd, StatusBar* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSys(dc, rc, COLOR_3DFACE);
    if (st->simple) {
        DrawPart(hwnd, st, dc, st->simpleText, SB_SIMPLEID, PartRect(hwnd, st, SB_SIMPLEID));
    } else {
        for (int i = 0; i < (int)st->parts.size(); i++)
            DrawPart(hwnd, st, dc, st->parts[(size_t)i], i, PartRect(hwnd, st, i));
    }
    if (Grip(hwnd)) {
        // Three pairs of diagonal lines in the corner.
        for (int k = 0; k < 3; k++) {
            // Each pass draws a shorter diagonal nearer the corner, of 12, 8 and 4 pixels. The
            // first runs from the right edge, 12 rows up, down to the bottom row.
            int off = 4 * k;
            for (int d = 0; d < 12 - off; d++) {
                int x = rc.right - 1 - d, y = rc.bottom - 12 + off + d;
                SetPixelV(dc, x, y, GetSysColor(COLOR_3DHILIGHT));
                // The shadow lies one row lower, so it is left out at the last step, where it
                // would fall below the client area.
                if (d + 1 < 12 - off) {
                    SetPixelV(dc, x, y + 1, GetSysColor(COLOR_3DSHADOW));
                    SetPixelV(dc, x - 1, y + 1, GetSysColor(COLOR_3DSHADOW));
                }
            }
        }
    }
}

// Finds the part a message addresses, or null when the index is out of range. The pointer goes
// into the vector, so it must not be kept across SB_SETPARTS, which may reallocate.
Part* Slot(StatusBar* st, int index)
{
    if (index == SB_SIMPLEID)
        return &st->simpleText;
    if (index < 0 || index >= (int)st->parts.size())
        return nullptr;
    return &st->parts[(size_t)index];
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<StatusBar>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<StatusBar>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common)) {
        // The height depends on the font, so the bar is placed again once the shared handler has
        // dealt with the new one.
        if (msg == WM_SETFONT)
            Place(hwnd, st.get());
        return common;
    }
    switch (msg) {
    case WM_CREATE: {
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lParam;
        if (cs && cs->lpszName)
            st->parts[0].text = cs->lpszName;
        Place(hwnd, st.get());
        return 0;
    }
    case WM_SIZE:
        // The size in the message is ignored; Place measures the parent itself, so a WM_SIZE
        // passed on by the parent works as well as the bar's own.
        Place(hwnd, st.get());
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintStatus(hwnd, st.get(), dc); });
    case WM_NCHITTEST: {
        // The grip sizes the parent.
        if (Grip(hwnd)) {
            // The cast to short keeps the sign: screen coordinates are negative on a monitor left
            // of or above the primary one.
            POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
            ScreenToClient(hwnd, &pt);
            RECT rc;
            GetClientRect(hwnd, &rc);
            if (pt.x >= rc.right - kGrip && pt.y >= rc.bottom - kGrip)
                return HTTRANSPARENT;
        }
        break;
    }
    case WM_SETTEXT:
        // The window text is the text of part 0, held here and not by the default procedure.
        // Setting it also resets the part's drawing type.
        st->parts[0].text = lParam ? (const char*)lParam : "";
        st->parts[0].type = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return (LRESULT)st->parts[0].text.size();
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        // One place is reserved for the terminator: "Ready" into a buffer of 4 gives "Rea" and
        // returns 3.
        size_t n = std::min(st->parts[0].text.size(), (size_t)wParam - 1);
        memcpy((char*)lParam, st->parts[0].text.data(), n);
        ((char*)lParam)[n] = 0;
        return (LRESULT)n;
    }
    case SB_SETPARTS: {
        const int* rights = (const int*)lParam;
        if (wParam == 0 || wParam > kMaxParts || !rights)
            return FALSE;
        // Parts that survive the resize keep their text and type; added ones start empty.
        st->parts.resize(wParam);
        for (size_t i = 0; i < wParam; i++)
            st->parts[i].right = rights[i];
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        // Copies no more edges than both the caller's count and the parts allow, but returns the
        // full number, so a null pointer can be used to ask for it.
        int* rights = (int*)lParam;
        if (rights)
            for (size_t i = 0; i < std::min((size_t)wParam, st->parts.size()); i++)
                rights[i] = st->parts[i].right;
        return (LRESULT)st->parts.size();
    }
    case SB_GETBORDERS: {
        int* b = (int*)lParam;
        if (!b)
            return FALSE;
        // The two values of 2 match the layout in PartRect: the top margin and the gap between
        // parts. They must change together.
        b[0] = 0, b[1] = 2, b[2] = 2;
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        st->minHeight = (int)wParam;
        Place(hwnd, st.get());
        return 0;
    case SB_SETTEXTA: {
        // The low byte of wParam is the part and the next byte its drawing type: 0x0203 sets part
        // 3 with SBT_POPOUT.
        Part* p = Slot(st.get(), LOBYTE(LOWORD(wParam)));
        if (!p)
            return FALSE;
        UINT type = LOWORD(wParam) & 0xFF00;
        // For an owner-drawn part lParam is the caller's own value, not a string, so it is stored
        // untouched and passed back in itemData.
        if (type & SBT_OWNERDRAW) {
            p->text.clear();
            p->data = lParam;
        } else {
            p->text = lParam ? (const char*)lParam : "";
        }
        p->type = type;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
        Part* p = Slot(st.get(), (int)LOBYTE(LOWORD(wParam)));
        if (!p || (int)wParam > 0xFF)
            return 0;
        if (msg == SB_GETTEXTA && lParam) {
            // The caller's buffer holds the whole text, as Win32 assumes (ask the length first).
            memcpy((char*)lParam, p->text.c_str(), p->text.size() + 1);
        }
        // The length is in the low word and the drawing type in the high word.
        return MAKELONG(p->text.size(), p->type);
    }
    case SB_SIMPLE:
        if (st->simple != (wParam != 0)) {
            st->simple = wParam != 0;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case SB_ISSIMPLE:
        return st->simple;
    case SB_GETRECT: {
        RECT* r = (RECT*)lParam;
        // In simple mode the index is not checked, since the one simple rectangle answers for
        // whatever part is asked.
        if (!r || (!st->simple && (wParam >= st->parts.size())))
            return FALSE;
        *r = PartRect(hwnd, st.get(), st->simple ? SB_SIMPLEID : (int)wParam);
        return TRUE;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterStatusBar() { RegisterControlClass(STATUSCLASSNAME, StatusProc, 0, nullptr); }

} // namespace ctl
