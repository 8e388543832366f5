// The header control: a row of raised column titles. With HDS_BUTTONS a title is a button
// (HDN_ITEMCLICK on release); dragging a divider resizes the column to its left, asking the
// parent at each step (HDN_ITEMCHANGING, which may refuse) and telling it after.
#include "win32/controls/views.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

// Keeps a row of columns for one window and turns mouse input into presses, clicks and width
// changes. HeaderProc fetches the window's Header state for each message; on a press HitTest
// decides between holding a title and dragging a divider, and pressed or tracking carries that
// choice until release or loss of capture. Column positions are not stored: Paint, ItemRect and
// HitTest add up widths from the left, so a new width moves what lies to its right. Notifications
// go out through Tell, and a handler may destroy the window, hence the IsWindow checks.
struct Column {
    std::string text;
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
};

// The state of one header window. pressed and tracking are indexes into items, with -1 for none.
struct Header : State {
    std::vector<Column> items;
    int pressed = -1; // the title held down
    // Whether the mouse is still over the held title. The title is drawn sunken while this holds,
    // and a release counts as a click if it is true at that moment.
    bool pressedIn = false;
    int tracking = -1; // the column being resized
    int trackFrom = 0; // mouse x minus width at the start
};

DWORD HeaderStyle(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

// Sums the widths before i, so widths 50, 0 and 30 put item 2 at 50 to 80. The index must lie
// inside items; the callers check it first.
RECT ItemRect(HWND hwnd, Header* h, int i)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    int x = 0;
    for (int k = 0; k < i; k++)
        x += h->items[(size_t)k].width;
    return RECT{x, 0, x + h->items[(size_t)i].width, rc.bottom};
}

// The column under x, and whether x is on its right divider.
int HitTest(HWND hwnd, Header* h, POINT pt, UINT* flags)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Outside the row the vertical test wins, so a point both above and to the left reports
    // HHT_ABOVE.
    if (pt.y < 0 || pt.y >= rc.bottom || pt.x < 0) {
        *flags = pt.y < 0 ? HHT_ABOVE : pt.y >= rc.bottom ? HHT_BELOW : HHT_TOLEFT;
        return -1;
    }
    int x = 0;
    for (int i = 0; i < (int)h->items.size(); i++) {
        int right = x + h->items[(size_t)i].width;
        // The divider: a few pixels either side of the right edge; the last column of width 0
        // wins so a collapsed column can be pulled open again.
        if (pt.x >= right - 4 && pt.x < right + 4) {
            // With widths 50, 0 and 30, x = 52 lies in the range 46 to 53 around the first edge. j
            // then moves from 0 to 1, so the drag opens the hidden column instead of widening the
            // first.
            int j = i;
            while (j + 1 < (int)h->items.size() && h->items[(size_t)j + 1].width == 0)
                j++;
            *flags = HHT_ONDIVIDER;
            return j;
        }
        if (pt.x < right) {
            *flags = HHT_ONHEADER;
            return i;
        }
        x = right;
    }
    *flags = HHT_NOWHERE;
    return -1;
}

// Returns the answer to the notification; for HDN_ITEMCHANGINGA and HDN_BEGINTRACKA the callers
// take nonzero as a refusal. it may be null, as it is for clicks.
LRESULT Tell(HWND hwnd, UINT code, int item, HDITEMA* it)
{
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = it;
    return SendNotify(hwnd, &nm.hdr, code);
}

void Paint(HWND hwnd, Header* h, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSys(dc, rc, COLOR_3DFACE);
    HFONT font = FontOf(h);
    int x = 0;
    for (int i = 0; i < (int)h->items.size(); i++) {
        const Column& c = h->items[(size_t)i];
        RECT r{x, 0, x + c.width, rc.bottom};
        x = r.right;
        if (c.width <= 0)
            continue;
        // A held title pops back up while the mouse is off it, although the press itself goes on.
        bool down = i == h->pressed && h->pressedIn;
        if (down) {
            Frame(dc, r, COLOR_3DSHADOW);
        } else {
            Edge(dc, r, EDGE_RAISED);
        }
        // The text keeps 6 pixels from either side and moves 1 pixel right and down while the
        // title is held, which makes it look pushed in.
        RECT t{r.left + 6 + (down ? 1 : 0), r.top + (down ? 1 : 0), r.right - 6, r.bottom};
        UINT just = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
            : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER      ? DT_CENTER
                                                           : DT_LEFT;
        Label(dc, font, t, c.text,
            just | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
            IsWindowEnabled(hwnd) != FALSE, GetSysColor(COLOR_BTNTEXT));
    }
    // The space after the last column is drawn as an empty title. Its rectangle runs 2 pixels past
    // the client area, so its right edge is clipped and no divider seems to stand there.
    if (x < rc.right)
        Edge(dc, RECT{x, 0, rc.right + 2, rc.bottom}, EDGE_RAISED);
}

// Copies just the fields named in the mask, so HDM_SETITEMA can change a width and leave the text
// alone, and a new column keeps its defaults for the rest. Null or callback text becomes empty and
// a negative width becomes 0.
void Store(Column& c, const HDITEMA* it)
{
    if (it->mask & HDI_TEXT)
        c.text = it->pszText && it->pszText != LPSTR_TEXTCALLBACKA ? it->pszText : "";
    if (it->mask & HDI_WIDTH)
        c.width = std::max(it->cxy, 0);
    if (it->mask & HDI_FORMAT)
        c.fmt = it->fmt;
    if (it->mask & HDI_LPARAM)
        c.param = it->lParam;
}

// A width change by the user, asked and told.
void Resize(HWND hwnd, std::shared_ptr<Header> h, int i, int width)
{
    // A mouse move that leaves the width unchanged sends no notification.
    if (i < 0 || i >= (int)h->items.size() || h->items[(size_t)i].width == width)
        return;
    HDITEMA it{};
    it.mask = HDI_WIDTH;
    it.cxy = width;
    // The handler can refuse, destroy the window or delete columns. h is a shared pointer held by
    // value, so the state outlives the window, and the index is checked again before the width is
    // stored.
    if (Tell(hwnd, HDN_ITEMCHANGINGA, i, &it) || !IsWindow(hwnd))
        return;
    if (i >= (int)h->items.size())
        return;
    h->items[(size_t)i].width = std::max(width, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    it.cxy = h->items[(size_t)i].width;
    Tell(hwnd, HDN_ITEMCHANGEDA, i, &it);
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Holding the shared pointer for the whole message keeps the state alive even if a
    // notification handler destroys the window. Until WM_NCCREATE attaches a state, messages get
    // default handling.
    auto h = Get<Header>(hwnd);
    if (!h) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<Header>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(h.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    int count = (int)h->items.size();
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < count; };
    switch (msg) {
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, h.get(), dc); });
    case WM_SETCURSOR: {
        POINT pt;
        // WM_SETCURSOR carries no coordinates, so the position is asked for and converted.
        GetCursorPos(&pt);
        ScreenToClient(hwnd, &pt);
        UINT flags = 0;
        HitTest(hwnd, h.get(), pt, &flags);
        SetCursor(LoadCursorA(nullptr, flags == HHT_ONDIVIDER ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        int i = HitTest(hwnd, h.get(), pt, &flags);
        if (i < 0)
            return 0;
        if (flags == HHT_ONDIVIDER) {
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            it.cxy = h->items[(size_t)i].width;
            if (Tell(hwnd, HDN_BEGINTRACKA, i, &it) || !IsWindow(hwnd))
                return 0;
            h->tracking = i;
            // Subtracting the width here lets a move recover it from the mouse alone. A press at x
            // = 152 on a column 100 wide gives 52, and a move to 172 gives 172 - 52 = 120,
            // wherever the column starts.
            h->trackFrom = pt.x - h->items[(size_t)i].width;
            SetCapture(hwnd);
            return 0;
        }
        // A double click on a divider has already begun a drag above, so this applies to titles.
        if (msg == WM_LBUTTONDBLCLK && (HeaderStyle(hwnd) & HDS_BUTTONS)) {
            Tell(hwnd, HDN_ITEMDBLCLICKA, i, nullptr);
            return 0;
        }
        if (HeaderStyle(hwnd) & HDS_BUTTONS) {
            h->pressed = i;
            h->pressedIn = true;
            SetCapture(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (h->tracking >= 0) {
            Resize(hwnd, h, h->tracking, std::max((int)pt.x - h->trackFrom, 0));
        } else if (h->pressed >= 0 && h->pressed < count) {
            RECT r = ItemRect(hwnd, h.get(), h->pressed);
            bool in = PtInRect(&r, pt) != FALSE;
            // Repaint just when the mouse crosses the title's border, not on each move.
            if (in != h->pressedIn) {
                h->pressedIn = in;
                InvalidateRect(hwnd, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (h->tracking >= 0) {
            int i = h->tracking;
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED; that case would
            // otherwise treat the normal end of a drag as a lost capture.
            h->tracking = -1;
            ReleaseCapture();
            if (IsWindow(hwnd) && i < (int)h->items.size()) {
                HDITEMA it{};
                it.mask = HDI_WIDTH;
                it.cxy = h->items[(size_t)i].width;
                Tell(hwnd, HDN_ENDTRACKA, i, &it);
            }
            return 0;
        }
        // Both values are copied before the reset, since the click is sent after the state is
        // cleared and the capture is gone.
        int i = h->pressed;
        bool in = h->pressedIn;
        h->pressed = -1;
        h->pressedIn = false;
        if (i >= 0) {
            ReleaseCapture();
            InvalidateRect(hwnd, nullptr, TRUE);
            if (in && IsWindow(hwnd))
                Tell(hwnd, HDN_ITEMCLICKA, i, nullptr);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // The capture was taken away in mid-action. The press is dropped without a click, and a
        // drag keeps the width it had reached.
        if (h->pressed >= 0 || h->tracking >= 0) {
            h->pressed = h->tracking = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    case HDM_GETITEMCOUNT:
        return count;
    case HDM_INSERTITEMA: {
        const HDITEMA* it = (const HDITEMA*)lParam;
        if (!it || (int)wParam < 0)
            return -1;
        // An index past the end appends: with 3 columns, index 10 inserts at 3, and 3 is returned.
        int at = std::min((int)wParam, count);
        Column c;
        Store(c, it);
        h->items.insert(h->items.begin() + at, c);
        InvalidateRect(hwnd, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM:
        if (!valid(wParam))
            return FALSE;
        h->items.erase(h->items.begin() + (long)wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMA: {
        HDITEMA* it = (HDITEMA*)lParam;
        if (!valid(wParam) || !it)
            return FALSE;
        const Column& c = h->items[wParam];
        if (it->mask & HDI_TEXT)
            CopyOut(c.text, it->pszText, it->cchTextMax);
        if (it->mask & HDI_WIDTH)
            it->cxy = c.width;
        if (it->mask & HDI_FORMAT)
            it->fmt = c.fmt;
        if (it->mask & HDI_LPARAM)
            it->lParam = c.param;
        // Columns are shown in index order, so the order is the index itself.
        if (it->mask & HDI_ORDER)
            it->iOrder = (int)wParam;
        return TRUE;
    }
    case HDM_SETITEMA: {
        const HDITEMA* it = (const HDITEMA*)lParam;
        if (!valid(wParam) || !it)
            return FALSE;
        Store(h->items[wParam], it);
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case HDM_LAYOUT: {
        HDLAYOUT* l = (HDLAYOUT*)lParam;
        if (!l || !l->prc || !l->pwpos)
            return FALSE;
        // Text height plus 7 pixels, so a 13-pixel font gives a 20-pixel row. A hidden header
        // takes no height but still fills in the answer.
        int height = (HeaderStyle(hwnd) & HDS_HIDDEN) ? 0 : TextHeight(FontOf(h.get())) + 7;
        RECT* r = l->prc;
        *l->pwpos = WINDOWPOS{};
        l->pwpos->hwnd = hwnd;
        l->pwpos->x = r->left;
        l->pwpos->y = r->top;
        l->pwpos->cx = r->right - r->left;
        l->pwpos->cy = height;
        // The caller's rectangle is cut to what remains below the header: a top of 0 becomes 20
        // for a 20-pixel row.
        r->top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        HDHITTESTINFO* info = (HDHITTESTINFO*)lParam;
        if (!info)
            return -1;
        info->iItem = HitTest(hwnd, h.get(), info->pt, &info->flags);
        return info->iItem;
    }
    case HDM_GETITEMRECT:
        if (!valid(wParam) || !lParam)
            return FALSE;
        *(RECT*)lParam = ItemRect(hwnd, h.get(), (int)wParam);
        return TRUE;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS is needed for the window to get WM_LBUTTONDBLCLK at all.
void RegisterHeader() { RegisterControlClass(WC_HEADER, HeaderProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
