// The list view: items with text, subitem texts, images, states and data, shown as large icons,
// small icons, a list in columns or a report with a header. Every layout is a grid computed
// from the item's index, so hit tests, rectangles and painting cost the same for ten items or
// a hundred thousand, and a repaint touches only the rows on screen.
#include "win32/controls/views.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ctl {

namespace {

// A callback cell keeps `text` empty and has its text fetched from the parent, so code that wants
// what the user sees must go through TextOf rather than read `text` itself.
struct Cell {
    std::string text;
    bool callback = false;
    // A caller's text: its own, none, or left to the parent (LPSTR_TEXTCALLBACK).
    void Take(LPCSTR given)
    {
        // The marker is recognised by its pointer value before the characters are touched, because
        // it does not point at a string. A null pointer gives an empty text, not a callback.
        callback = given == LPSTR_TEXTCALLBACKA;
        text = callback || !given ? "" : given;
    }
};

// Items are held through unique_ptr, so an item's address stays the same while inserts, deletes
// and sorts change its index. Code that sends a notification keeps the address and compares it
// afterwards to learn whether index i still means the same item.
struct ListItem {
    Cell label;
    // Grown only as far as the highest subitem that was set, so it may be shorter than the number
    // of columns. TextOf answers an empty text past its end.
    std::vector<Cell> subs; // subitem 1 is subs[0]
    int image = 0;
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;
    // Must go back to -1 whenever the label's text or the font changes. It stays -1 for a label
    // the parent supplies, since that text may differ at the next request.
    int width = -1; // the label's text width, measured when first needed
};

struct ListColumn {
    std::string text;
    int fmt = LVCFMT_LEFT;
    int width = 60;
    // Which subitem the column shows, where 0 is the label. It is separate from the column's
    // position, so inserting or deleting another column does not change what this one displays.
    int sub = 0;
};

// Runs from the release of a click on an already selected label until the double-click time is
// over. A new press kills it, so a double click activates the item instead of opening the label
// editor.
const int kTimerEdit = 0x7E2;

// One per window, held by shared_ptr. Functions that send notifications and go on working take the
// shared_ptr, because the parent may destroy the window in its handler and the state has to
// outlive that call.
struct ListView : State {
    std::vector<std::unique_ptr<ListItem>> items;
    std::vector<ListColumn> columns;
    HWND header = nullptr;
    // UpdateScroll keeps this between 0 and lines minus page: with 100 rows and 20 to a page the
    // largest value is 80. The unit depends on the mode, so it cannot be compared across a change
    // of view.
    int top = 0; // report: first row; icon modes: first grid row; list: first column
    int xoff = 0; // report: pixels scrolled right
    int focus = -1;
    int anchor = -1;
    // Kept in step by SetState, Delete, DeleteAll and the all-items branch of LVM_SETITEMSTATE.
    // Loops use it to stop early and LVM_GETSELECTEDCOUNT returns it, so new code that writes
    // LVIS_SELECTED directly must adjust it too.
    int selected = 0; // how many items carry LVIS_SELECTED
    HIMAGELIST normal = nullptr, small = nullptr, stateImages = nullptr;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    DWORD ex = 0;
    // A value of -1 means unknown. MaxLabelWidth then walks the items again, so whatever changes a
    // label, the font or the item set resets it.
    int maxWidth = -1; // widest label, for the list and small-icon grids
    // While this is set the whole view is already invalid and the geometry may be stale.
    // InvalidateItem therefore does nothing, and functions that need positions call Sync first.
    bool layoutDue = true;
    HWND edit = nullptr;
    // Index of the item under the label editor. Insert and Delete shift it with the items, so the
    // finished text lands on the item the user was editing.
    int editing = -1;
    // Set while EndEdit works, so a second call made from inside it, for instance by the parent's
    // handler, returns at once. Delete and DeleteAll also leave the edit window alone during that
    // time.
    bool ending = false;
    // The item whose label editor opens when the timer fires, or -1. Press records it, Release
    // starts the timer, and a drag or a new press clears it.
    int editDue = -1;
    bool allInvalid = false; // the whole view waits for WM_PAINT
    bool sorting = false; // the sort's comparisons run: the item set may not change
    // How deep LVN_GETDISPINFO requests are nested. A parent that answers a request by asking the
    // list for the same text would otherwise recurse until the stack ran out.
    int asking = 0;
    // A press on an item that may become a drag.
    bool pressing = false;
    // Client coordinates of the press. The drag threshold is measured from here, and the drag
    // notification reports this point rather than where the mouse has got to.
    POINT pressAt{};
    int pressItem = -1;
    bool pressRight = false;
};

DWORD ListViewStyle(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }
int Mode(HWND hwnd) { return (int)(ListViewStyle(hwnd) & LVS_TYPEMASK); }

// CLR_DEFAULT is stored as it is and looked up at each use, so a list without its own colour
// follows a change of the system colours.
COLORREF Resolve(COLORREF c, int sys) { return c == CLR_DEFAULT ? GetSysColor(sys) : c; }

int TextH(ListView* lv) { return TextHeight(FontOf(lv)); }

// A missing image list counts as 0 by 0, so callers can add its size to a layout without testing
// for null.
SIZE ImageSize(HIMAGELIST list)
{
    int cx = 0, cy = 0;
    if (list && ImageList_GetIconSize(list, &cx, &cy))
        return SIZE{cx, cy};
    return SIZE{0, 0};
}

// Area takes this height off the top of the client area and PlaceHeader gives it to the header
// window. Both use this function so that the first row starts exactly where the header ends.
int HeaderHeight(HWND hwnd, ListView* lv)
{
    if (Mode(hwnd) != LVS_REPORT || (ListViewStyle(hwnd) & LVS_NOCOLUMNHEADER) || !lv->header)
        return 0;
    return TextH(lv) + 7;
}

int RowHeight(ListView* lv)
{
    SIZE s = ImageSize(lv->small), st = ImageSize(lv->stateImages);
    // The tallest of text and images decides. Text 13 high gives 16 and icons 16 high give 17, so
    // rows are 17 high. The result is at least 1 because callers divide by it.
    return std::max({TextH(lv) + 3, (int)s.cy + 1, (int)st.cy + 1, 1});
}

int LabelWidth(ListView* lv, ListItem* it, HDC dc)
{
    // The font of the list must already be selected into `dc`. A callback label measures as empty
    // here and is not cached; PartsOf asks the parent and measures the real answer.
    if (it->width < 0 || it->label.callback) {
        SIZE sz{};
        const std::string& s = it->label.text;
        GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
        if (it->label.callback)
            return sz.cx;
        it->width = sz.cx;
    }
    (void)lv;
    return it->width;
}

int MaxLabelWidth(ListView* lv)
{
    // The first call after a reset visits each item, but items that still know their width cost no
    // measuring. Labels supplied by the parent add nothing to the result.
    if (lv->maxWidth >= 0)
        return lv->maxWidth;
    HDC dc = GetDC(nullptr);
    int w = 0;
    if (dc) {
        // Measuring uses whatever font the device context holds, so the list's font goes in first.
        // The old font goes back before the context is released.
        HGDIOBJ old = SelectObject(dc, FontOf(lv));
        for (auto& it : lv->items)
            w = std::max(w, LabelWidth(lv, it.get(), dc));
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    lv->maxWidth = w;
    return w;
}

// The grid cell of every item in the icon, small-icon and list modes.
SIZE CellSize(HWND hwnd, ListView* lv)
{
    int mode = Mode(hwnd);
    if (mode == LVS_ICON) {
        // Icon cells leave room for two lines of label. With 32 pixel icons and text 13 high the
        // width is max(75, 52) = 75 and the height is 32 + 8 + 26 = 66.
        SIZE s = ImageSize(lv->normal);
        return SIZE{(LONG)std::max(75, (int)s.cx + 20),
            (LONG)(std::max((int)s.cy, 32) + 8 + 2 * TextH(lv))};
    }
    SIZE s = ImageSize(lv->small);
    // The label's share is capped at 240 pixels, so one very long label cannot make the whole grid
    // useless. A widest label of 100 with 16 pixel icons and no state images gives 100 + 18 + 0 +
    // 12 = 130; the result is never below 40.
    int w = std::min(MaxLabelWidth(lv), 240) + (s.cx ? s.cx + 2 : 0) + ImageSize(lv->stateImages).cx
        + 12;
    return SIZE{std::max(w, 40), RowHeight(lv)};
}

RECT Area(HWND hwnd, ListView* lv)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // In a window shorter than its header the top is held at the bottom edge, so the area becomes
    // empty instead of getting a negative height.
    rc.top = std::min(rc.top + HeaderHeight(hwnd, lv), rc.bottom);
    return rc;
}

int ColumnsWidth(ListView* lv)
{
    int w = 0;
    for (auto& c : lv->columns)
        w += c.width;
    return w;
}

// How the grid runs: items per grid row (icon modes), rows per column (list), rows per page.
struct Grid {
    int across = 1; // icon modes: cells per row; list: rows per column
    int page = 1; // full rows (report, icon modes) or full columns (list) on screen
    SIZE cell{1, 1};
};

// Nothing here is cached: the grid follows from the client size, the mode and the cell size at the
// moment of the call. Scroll bars change the client size, so callers that answer positions run
// Sync before this.
Grid GridOf(HWND hwnd, ListView* lv)
{
    Grid g;
    RECT a = Area(hwnd, lv);
    // Sizes start at 1 and the divisors below cannot be zero, since RowHeight gives at least 1 and
    // CellSize at least 40 wide. A minimized or tiny window thus still gets a page of 1.
    int w = std::max((int)(a.right - a.left), 1), h = std::max((int)(a.bottom - a.top), 1);
    switch (Mode(hwnd)) {
    case LVS_REPORT:
        g.cell = SIZE{ColumnsWidth(lv), RowHeight(lv)};
        g.page = std::max(h / (int)g.cell.cy, 1);
        break;
    case LVS_LIST:
        // A list runs down first, then right. In an area 400 wide and 200 high with cells of 130
        // by 17, there are 11 rows to a column and 3 full columns to a page.
        g.cell = CellSize(hwnd, lv);
        g.across = std::max(h / (int)g.cell.cy, 1);
        g.page = std::max(w / (int)g.cell.cx, 1);
        break;
    default:
        g.cell = CellSize(hwnd, lv);
        g.across = std::max(w / (int)g.cell.cx, 1);
        g.page = std::max(h / (int)g.cell.cy, 1);
        break;
    }
    return g;
}

int Count(ListView* lv) { return (int)lv->items.size(); }

// How far the view scrolls: rows (report, icon modes) or columns (list).
int Lines(HWND hwnd, ListView* lv, const Grid& g)
{
    int n = Count(lv);
    switch (Mode(hwnd)) {
    case LVS_REPORT:
        return n;
    default:
        // Rounds up so that a part-filled last line counts: 10 items at 4 to a line make (10 + 3)
        // / 4 = 3 lines.
        return (n + g.across - 1) / g.across;
    }
}

// The item's whole cell in client coordinates.
RECT Bounds(HWND hwnd, ListView* lv, const Grid& g, int i)
{
    // Pure arithmetic on the index; i is not checked, and an item scrolled out of view gets
    // coordinates outside the client area. InvalidateItem relies on that to skip items that are
    // off screen.
    RECT a = Area(hwnd, lv);
    switch (Mode(hwnd)) {
    case LVS_REPORT: {
        int y = a.top + (i - lv->top) * (int)g.cell.cy;
        // At least one pixel wide, so the row's rectangle does not turn out empty while the report
        // has no columns yet.
        return RECT{-lv->xoff, y, -lv->xoff + std::max((int)g.cell.cx, 1), y + (int)g.cell.cy};
    }
    case LVS_LIST: {
        // With 10 rows to a column and `top` at 1, item 25 is in column 2 - 1 = 1 and row 5. Cells
        // of 130 by 17 put it at x = 130 and 85 pixels below the top of the area.
        int col = i / g.across - lv->top, row = i % g.across;
        int x = col * (int)g.cell.cx, y = a.top + row * (int)g.cell.cy;
        return RECT{x, y, x + (int)g.cell.cx, y + (int)g.cell.cy};
    }
    default: {
        int row = i / g.across - lv->top, col = i % g.across;
        int x = col * (int)g.cell.cx, y = a.top + row * (int)g.cell.cy;
        return RECT{x, y, x + (int)g.cell.cx, y + (int)g.cell.cy};
    }
    }
}

std::string TextOf(HWND hwnd, ListView* lv, int i, int sub);

// The parts of an item: state image, icon and label, in client coordinates.
struct Parts {
    RECT state{}, icon{}, label{}, bounds{};
};

// `asked` (when given) receives the label a parent supplied, so painting asks only once.
Parts PartsOf(HWND hwnd, ListView* lv, const Grid& g, int i, HDC dc, std::string* asked = nullptr)
{
    // Needs a valid index and the list's font in `dc`. A callback label makes this send a
    // notification, so the parent's code can run before it returns.
    Parts p;
    p.bounds = Bounds(hwnd, lv, g, i);
    ListItem* it = lv->items[(size_t)i].get();
    // A label the parent supplies is measured as the parent answers it now.
    int labelWidth = LabelWidth(lv, it, dc);
    if (it->label.callback) {
        SIZE sz{};
        const std::string s = TextOf(hwnd, lv, i, 0);
        GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
        labelWidth = sz.cx;
        if (asked)
            *asked = s;
    }
    RECT b = p.bounds;
    int mode = Mode(hwnd);
    if (mode == LVS_ICON) {
        SIZE s = ImageSize(lv->normal);
        int iw = std::max((int)s.cx, 32), ih = std::max((int)s.cy, 32);
        int cx = (b.left + b.right) / 2;
        p.icon = RECT{cx - iw / 2, b.top + 2, cx + iw / 2, b.top + 2 + ih};
        // State images have no place in icon mode. The rectangle is left empty, which keeps
        // HitTest from ever reporting a state image there.
        p.state = RECT{p.icon.left, p.icon.top, p.icon.left, p.icon.top};
        // The label may use the cell's width less 2. In a 75 pixel cell a label of 40 gives a box
        // of 44 and one line, while a label of 100 is cut to 73 and gets two lines.
        int tw = std::min(labelWidth + 4, (int)(b.right - b.left) - 2);
        p.label = RECT{cx - tw / 2, p.icon.bottom + 2, cx - tw / 2 + tw,
            p.icon.bottom + 2 + TextH(lv) * (labelWidth + 4 > (int)(b.right - b.left) - 2 ? 2 : 1)};
        return p;
    }
    // The indent counts small-icon widths, not pixels, and applies only in a report. An indent of
    // 2 with 16 pixel icons moves the row's contents 32 pixels right.
    int x = b.left + 2 + (mode == LVS_REPORT ? it->indent * (int)ImageSize(lv->small).cx : 0);
    SIZE st = ImageSize(lv->stateImages), sm = ImageSize(lv->small);
    p.state = RECT{x, b.top, x + st.cx, b.bottom};
    x += st.cx;
    p.icon = RECT{x, b.top, x + sm.cx, b.bottom};
    x += sm.cx + (sm.cx ? 2 : 0);
    int right = x + labelWidth + 4;
    if (mode == LVS_REPORT) {
        int col0 = lv->columns.empty() ? 0 : lv->columns[0].width;
        // With full-row selection the label part spans the columns, which makes the highlight and
        // the hit area cover the row. Otherwise it ends with the text or the first column,
        // whichever comes first.
        right = (lv->ex & LVS_EX_FULLROWSELECT) ? b.left + ColumnsWidth(lv)
                                                : std::min(right, (int)b.left + col0);
        // A first column narrower than the images would put the right edge left of the label's
        // start, so the label shrinks to zero width instead.
        right = std::max(right, x);
    }
    p.label = RECT{x, b.top, right, b.bottom};
    return p;
}

void UpdateScroll(HWND hwnd, ListView* lv);

void PlaceHeader(HWND hwnd, ListView* lv);

// Items came or went: the scroll bars are due, the header stays.
void ItemsChanged(HWND hwnd, ListView* lv)
{
    lv->layoutDue = true;
    if (!lv->allInvalid) // a fill of many items invalidates once
        InvalidateRect(hwnd, nullptr, TRUE);
    // Paint clears this, so the first change after a repaint invalidates the view again.
    lv->allInvalid = true;
}

// The header moves at once (clicks may be on their way to it); the scroll bars are set when
// next needed, so filling the list costs no layout per item.
void Relayout(HWND hwnd, ListView* lv)
{
    lv->layoutDue = true;
    PlaceHeader(hwnd, lv);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Places the header over a report and hides it otherwise; sets the scroll bars.
void Layout(HWND hwnd, ListView* lv)
{
    if (!lv->layoutDue)
        return;
    // Cleared before the work, not after. Setting a scroll bar can resize the client area, and the
    // WM_SIZE that follows calls Relayout, which sets the flag again; clearing it afterwards would
    // lose that request and leave Sync with stale geometry.
    lv->layoutDue = false;
    // Runs before PlaceHeader because it clamps `xoff`, and the header's position is taken from
    // `xoff`.
    UpdateScroll(hwnd, lv);
    PlaceHeader(hwnd, lv);
}

void PlaceHeader(HWND hwnd, ListView* lv)
{
    if (!lv->header)
        return;
    bool show = Mode(hwnd) == LVS_REPORT && !(ListViewStyle(hwnd) & LVS_NOCOLUMNHEADER);
    if (!show) {
        if (IsWindowVisible(lv->header))
            ShowWindow(lv->header, SW_HIDE);
        return;
    }
    RECT rc, now;
    GetClientRect(hwnd, &rc);
    // The header window starts at -xoff, so it must be wider than the client area by that much to
    // reach the right edge. With columns of 400, a client width of 300 and `xoff` 50, it is 400
    // wide and runs from -50 to 350.
    int w = std::max((int)rc.right + lv->xoff, ColumnsWidth(lv));
    RECT want{-lv->xoff, 0, -lv->xoff + w, HeaderHeight(hwnd, lv)};
    GetWindowRect(lv->header, &now);
    // The window rectangle comes in screen coordinates. Turning it into client coordinates makes
    // it comparable with `want`, and a header that is already in place is then not moved or
    // repainted.
    MapWindowPoints(nullptr, hwnd, (POINT*)&now, 2);
    if (IsWindowVisible(lv->header) && EqualRect(&now, &want))
        return;
    SetWindowPos(lv->header, nullptr, want.left, 0, w, want.bottom,
        SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void UpdateScroll(HWND hwnd, ListView* lv)
{
    if (ListViewStyle(hwnd) & LVS_NOSCROLL)
        return;
    Grid g = GridOf(hwnd, lv);
    int lines = Lines(hwnd, lv, g);
    // Deleting items or enlarging the window can leave `top` too far down. If 100 rows shrink to
    // 50 with 20 to a page, a `top` of 80 becomes 30.
    lv->top = std::clamp(lv->top, 0, std::max(lines - g.page, 0));
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Both bars start with an empty range, which hides them. The branches below fill in only the
    // directions in which the current mode scrolls.
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    SCROLLINFO h = v;
    if (Mode(hwnd) == LVS_LIST) {
        h.nMax = std::max(lines - 1, 0);
        h.nPage = (UINT)g.page;
        h.nPos = lv->top;
    } else {
        // The maximum is the last line's index, not the count. With 100 lines and a page of 20, a
        // range of 0 to 99 lets the thumb reach 80, which is the same limit the clamp of `top`
        // uses.
        v.nMax = std::max(lines - 1, 0);
        v.nPage = (UINT)g.page;
        v.nPos = lv->top;
        if (Mode(hwnd) == LVS_REPORT) {
            int w = ColumnsWidth(lv);
            lv->xoff = std::clamp(lv->xoff, 0, std::max(w - (int)rc.right, 0));
            h.nMax = std::max(w - 1, 0);
            h.nPage = (UINT)std::max((int)rc.right, 1);
            h.nPos = lv->xoff;
        }
    }
    SetScrollInfo(hwnd, SB_VERT, &v, TRUE);
    SetScrollInfo(hwnd, SB_HORZ, &h, TRUE);
}

// Completes a pending layout so that positions can be trusted. A bar that appears shrinks the area
// and may change the need for a bar, so the work is repeated, but at most three times, since two
// states could alternate for ever. With nothing pending it costs one test.
void Sync(HWND hwnd, ListView* lv)
{
    // The scroll bars may come or go and resize the area: settle it before answering.
    for (int i = 0; i < 3 && lv->layoutDue; i++)
        Layout(hwnd, lv);
}

// Asks the parent for a text or image that the list does not hold. When the request is too deeply
// nested, or the item is gone afterwards, `text` and `image` keep the values the caller gave them.
void AskParent(HWND hwnd, ListView* lv, int i, int sub, UINT mask, std::string* text, int* image)
{
    if (lv->asking > 4)
        return;
    ListItem* it = lv->items[(size_t)i].get();
    NMLVDISPINFOA di{};
    char buf[MAX_PATH + 1] = {0};
    di.item.mask = mask;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.state = it->state;
    di.item.lParam = it->param;
    // The parent may write into this buffer or point `pszText` at a string of its own. Both
    // pointers go to AnsweredText for that reason.
    di.item.pszText = buf;
    di.item.cchTextMax = MAX_PATH;
    di.item.iImage = it->image;
    lv->asking++;
    SendNotify(hwnd, &di.hdr, LVN_GETDISPINFOA);
    lv->asking--;
    // The handler may have destroyed the window or deleted the item. The window is tested first,
    // then the index, then the address, so that nothing is read through a stale `it`.
    if (!IsWindow(hwnd) || i >= Count(lv) || lv->items[(size_t)i].get() != it)
        return;
    // With LVIF_DI_SETITEM the parent wants its answer kept. The cell then stops being a callback,
    // later reads no longer ask, and the width has to be measured again for the stored text.
    bool keep = (di.item.mask & LVIF_DI_SETITEM) != 0;
    if ((mask & LVIF_TEXT) && text) {
        *text = AnsweredText(di.item.pszText, buf);
        if (keep) {
            Cell& c = sub == 0 ? it->label : it->subs[(size_t)sub - 1];
            c.text = *text;
            c.callback = false;
            it->width = -1;
        }
    }
    if ((mask & LVIF_IMAGE) && image) {
        *image = di.item.iImage;
        if (keep)
            it->image = di.item.iImage;
    }
}

// The way to read an item's visible text. It returns a copy, which stays good even if the parent
// changes the list during a later notification. The index must be valid; a subitem that was never
// set gives an empty text.
std::string TextOf(HWND hwnd, ListView* lv, int i, int sub)
{
    ListItem* it = lv->items[(size_t)i].get();
    const Cell* c = sub == 0             ? &it->label
        : sub - 1 < (int)it->subs.size() ? &it->subs[(size_t)sub - 1]
                                         : nullptr;
    if (!c)
        return "";
    if (!c->callback)
        return c->text;
    std::string s;
    AskParent(hwnd, lv, i, sub, LVIF_TEXT, &s, nullptr);
    return s;
}

int ImageOf(HWND hwnd, ListView* lv, int i)
{
    int image = lv->items[(size_t)i]->image;
    if (image == I_IMAGECALLBACK)
        AskParent(hwnd, lv, i, 0, LVIF_IMAGE, nullptr, &image);
    return image;
}

POINT MousePoint(HWND hwnd)
{
    DWORD pos = GetMessagePos();
    // The casts to short keep the sign. On a monitor left of the primary one the low word may be
    // 0xFFF6, which has to become -10 and not 65526.
    POINT p{(short)LOWORD(pos), (short)HIWORD(pos)};
    ScreenToClient(hwnd, &p);
    return p;
}

// Returns the parent's answer, whose meaning depends on the code sent. An index of -1 is allowed
// and leaves `lParam` at zero. The parent may do anything in its handler, so callers test the
// window and the item again before they go on.
LRESULT TellItem(HWND hwnd, ListView* lv, UINT code, int i, int sub = 0, UINT newState = 0,
    UINT oldState = 0, UINT changed = 0)
{
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.iSubItem = sub;
    nm.uNewState = newState;
    nm.uOldState = oldState;
    nm.uChanged = changed;
    nm.ptAction = MousePoint(hwnd);
    if (i >= 0 && i < Count(lv))
        nm.lParam = lv->items[(size_t)i]->param;
    return SendNotify(hwnd, &nm.hdr, code);
}

void Activate(HWND hwnd, ListView* lv, int i)
{
    NMITEMACTIVATE nm{};
    nm.iItem = i;
    nm.ptAction = MousePoint(hwnd);
    if (GetKeyState(VK_SHIFT) < 0)
        nm.uKeyFlags |= 0x0004;
    if (GetKeyState(VK_CONTROL) < 0)
        nm.uKeyFlags |= 0x0001;
    if (i >= 0 && i < Count(lv))
        nm.lParam = lv->items[(size_t)i]->param;
    SendNotify(hwnd, &nm.hdr, LVN_ITEMACTIVATE);
}

void InvalidateItem(HWND hwnd, ListView* lv, int i)
{
    // A pending layout means the whole view is already invalid, so there is nothing to add and the
    // grid need not be computed. This keeps state changes cheap while a list is being filled.
    if (i < 0 || i >= Count(lv) || lv->layoutDue)
        return;
    Grid g = GridOf(hwnd, lv);
    RECT r = Bounds(hwnd, lv, g, i);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // A report row is invalidated over the full client width, however far the view is scrolled
    // sideways.
    if (Mode(hwnd) == LVS_REPORT)
        r.left = 0, r.right = rc.right;
    if (r.bottom > 0 && r.top < rc.bottom && r.right > 0 && r.left < rc.right)
        InvalidateRect(hwnd, &r, TRUE);
}

// How many selected items there are besides `keep`.
int OthersSelected(ListView* lv, int keep)
{
    // Constant time, which is what lets the deselecting loops stop as soon as nothing is left.
    // With three selected items, `keep` among them, the answer is 2.
    bool kept = keep >= 0 && keep < Count(lv) && (lv->items[(size_t)keep]->state & LVIS_SELECTED);
    return lv->selected - (kept ? 1 : 0);
}

// A state change: asked (LVN_ITEMCHANGING may refuse) and told. False when refused or gone.
bool SetState(HWND hwnd, std::shared_ptr<ListView> lv, int i, UINT state, UINT mask)
{
    if (i < 0 || i >= Count(lv.get()))
        return false;
    ListItem* it = lv->items[(size_t)i].get();
    // Only the bits in `mask` take their value from `state`. An item both focused and selected
    // (3), given state 0 with mask LVIS_SELECTED (2), ends as focused only (1).
    UINT old = it->state, now = (old & ~mask) | (state & mask);
    // The inner calls remove LVIS_SELECTED, so they do not enter this branch themselves and the
    // recursion is one level deep. They do notify the parent, hence the checks and the fresh
    // reading of the state afterwards.
    if ((ListViewStyle(hwnd) & LVS_SINGLESEL) && (now & LVIS_SELECTED) && !(old & LVIS_SELECTED)) {
        // Only one: the others let go first.
        for (int k = 0; k < Count(lv.get()) && OthersSelected(lv.get(), i) > 0; k++)
            if (k != i && (lv->items[(size_t)k]->state & LVIS_SELECTED))
                SetState(hwnd, lv, k, 0, LVIS_SELECTED);
        if (!IsWindow(hwnd) || i >= Count(lv.get()) || lv->items[(size_t)i].get() != it)
            return false;
        old = it->state;
        now = (old & ~mask) | (state & mask);
    }
    // Setting bits that already have their value succeeds without a notification.
    if (now == old)
        return true;
    // A nonzero answer forbids the change. Nothing has been stored at this point, so a refusal
    // needs no undoing.
    if (TellItem(hwnd, lv.get(), LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE) || !IsWindow(hwnd))
        return false;
    if (i >= Count(lv.get()) || lv->items[(size_t)i].get() != it)
        return false;
    // Read again because the handler may have changed this item through a nested call. Working
    // from the earlier value would undo that change and count the selection wrongly.
    old = it->state;
    now = (old & ~mask) | (state & mask);
    // At most one item has the focus. The previous holder loses the bit directly, without
    // notifications of its own, and `focus` moves together with the bit.
    if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
        int f = lv->focus;
        if (f >= 0 && f < Count(lv.get()) && f != i) {
            lv->items[(size_t)f]->state &= ~(UINT)LVIS_FOCUSED;
            InvalidateItem(hwnd, lv.get(), f);
        }
        lv->focus = i;
    } else if (!(now & LVIS_FOCUSED) && (old & LVIS_FOCUSED) && lv->focus == i) {
        lv->focus = -1;
    }
    // Adds 1, 0 or -1 depending on whether the selection bit appeared, stayed or went. No
    // notification may come between reading `old` and this line, or the count drifts.
    lv->selected += ((now & LVIS_SELECTED) != 0) - ((old & LVIS_SELECTED) != 0);
    it->state = now;
    InvalidateItem(hwnd, lv.get(), i);
    // Sent after the state, focus and count are stored, so a parent that queries the list in its
    // handler sees the new values.
    TellItem(hwnd, lv.get(), LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE);
    return true;
}

void DeselectAllBut(HWND hwnd, std::shared_ptr<ListView> lv, int keep)
{
    // A `keep` of -1 deselects everything. An item whose change the parent refuses stays selected
    // and is passed over; the index bound ends the loop in that case.
    for (int k = 0; k < Count(lv.get()) && OthersSelected(lv.get(), keep) > 0; k++)
        if (k != keep && (lv->items[(size_t)k]->state & LVIS_SELECTED)) {
            if (!SetState(hwnd, lv, k, 0, LVIS_SELECTED) && !IsWindow(hwnd))
                return;
        }
}

void ShowItem(HWND hwnd, ListView* lv, int i, bool partialOk)
{
    Sync(hwnd, lv);
    if (i < 0 || i >= Count(lv))
        return;
    Grid g = GridOf(hwnd, lv);
    int line = Mode(hwnd) == LVS_REPORT ? i : i / g.across;
    int top = lv->top;
    if (line < top)
        top = line;
    else if (line >= top + g.page && !(partialOk && line == top + g.page))
        top = line - g.page + 1;
    if (top != lv->top) {
        lv->top = top;
        UpdateScroll(hwnd, lv);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// The item under a client point, and which part.
int HitTest(HWND hwnd, ListView* lv, POINT pt, UINT* flags, int* sub)
{
    // Returns the item's index or -1, with `flags` saying where the point lies. Positions are
    // settled first, since a click may arrive right after items were added.
    Sync(hwnd, lv);
    RECT a = Area(hwnd, lv);
    if (sub)
        *sub = 0;
    *flags = 0;
    // Outside flags can combine, for example above and to the left. The area begins below the
    // header, so a point on the header counts as above.
    if (pt.y < a.top)
        *flags |= LVHT_ABOVE;
    if (pt.y >= a.bottom)
        *flags |= LVHT_BELOW;
    if (pt.x < 0)
        *flags |= LVHT_TOLEFT;
    if (pt.x >= a.right)
        *flags |= LVHT_TORIGHT;
    if (*flags)
        return -1;
    Grid g = GridOf(hwnd, lv);
    int i = -1;
    switch (Mode(hwnd)) {
    case LVS_REPORT:
        i = lv->top + (pt.y - a.top) / (int)g.cell.cy;
        if (sub) {
            // Columns are walked from the scrolled left edge. The answer is the column's position
            // in the list, and it stays 0 when the point is right of the last column.
            int x = -lv->xoff;
            for (int c = 0; c < (int)lv->columns.size(); c++) {
                if (pt.x >= x && pt.x < x + lv->columns[(size_t)c].width)
                    *sub = c;
                x += lv->columns[(size_t)c].width;
            }
        }
        break;
    case LVS_LIST: {
        int col = pt.x / (int)g.cell.cx + lv->top, row = (pt.y - a.top) / (int)g.cell.cy;
        // The strip below the last full row belongs to no item. With 11 rows of 17 pixels in a
        // height of 200, y = 190 gives row 11; without this test that would hit the first item of
        // the next column.
        i = row < g.across ? col * g.across + row : -1;
        break;
    }
    default: {
        int col = pt.x / (int)g.cell.cx, row = (pt.y - a.top) / (int)g.cell.cy + lv->top;
        // The same holds for the strip right of the last full cell, which would otherwise count as
        // the first item of the next row.
        i = col < g.across ? row * g.across + col : -1;
        break;
    }
    }
    if (i < 0 || i >= Count(lv)) {
        *flags = LVHT_NOWHERE;
        return -1;
    }
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(lv));
    Parts p = PartsOf(hwnd, lv, g, i, dc);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    bool fullRow = Mode(hwnd) == LVS_REPORT && (lv->ex & LVS_EX_FULLROWSELECT);
    if (PtInRect(&p.state, pt) && p.state.right > p.state.left)
        *flags = LVHT_ONITEMSTATEICON;
    else if (PtInRect(&p.icon, pt))
        *flags = LVHT_ONITEMICON;
    else if (PtInRect(&p.label, pt) || (fullRow && PtInRect(&p.bounds, pt)))
        *flags = LVHT_ONITEMLABEL;
    else {
        *flags = LVHT_NOWHERE;
        return Mode(hwnd) == LVS_REPORT ? -1 : -1;
    }
    return i;
}

// No more characters than pixels can show: a huge label costs no more to draw than a short one.
std::string Fit(std::string s, const RECT& r)
{
    // Counts at least one pixel per character and keeps two more. A 50 pixel rectangle keeps up to
    // 52 characters, so a text that was cut is still too wide and DrawText still ends it with an
    // ellipsis.
    size_t room = (size_t)std::max((int)(r.right - r.left), 0) + 2;
    if (s.size() > room)
        s.resize(room);
    return s;
}

void PaintItem(HWND hwnd, ListView* lv, const Grid& g, int i, HDC dc, bool focused)
{
    ListItem* it = lv->items[(size_t)i].get();
    std::string askedLabel;
    Parts p = PartsOf(hwnd, lv, g, i, dc, &askedLabel);
    int mode = Mode(hwnd);
    DWORD style = ListViewStyle(hwnd);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    bool selected = (it->state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0;
    // A selected item has the highlight colour only while the list has the focus, but a drop
    // target shows it regardless. Without the focus a selection turns gray with LVS_SHOWSELALWAYS
    // and is not shown otherwise.
    bool hot = selected && enabled && (focused || (it->state & LVIS_DROPHILITED));
    bool gray = selected && !hot && (style & LVS_SHOWSELALWAYS);
    COLORREF fg = !enabled ? GetSysColor(COLOR_GRAYTEXT) : Resolve(lv->text, COLOR_WINDOWTEXT);
    COLORREF textBk = lv->textBk;
    // State image and icon.
    if (lv->stateImages && (it->state & LVIS_STATEIMAGEMASK))
        ImageList_Draw(lv->stateImages, (int)((it->state & LVIS_STATEIMAGEMASK) >> 12) - 1, dc,
            p.state.left,
            p.state.top + (p.state.bottom - p.state.top - ImageSize(lv->stateImages).cy) / 2,
            ILD_TRANSPARENT);
    HIMAGELIST images = mode == LVS_ICON ? lv->normal : lv->small;
    if (images) {
        SIZE s = ImageSize(images);
        int image = ImageOf(hwnd, lv, i);
        // ImageOf may have asked the parent, who may have changed the list. The rest of the
        // function uses `it`, so it stops if the item is no longer there.
        if (i >= Count(lv) || lv->items[(size_t)i].get() != it)
            return;
        // The overlay bits of the item state sit at the same positions as the overlay index in the
        // drawing flags, so they are passed on without shifting.
        UINT flags = ILD_TRANSPARENT | (it->state & LVIS_OVERLAYMASK) | (hot ? ILD_SELECTED : 0);
        int x = p.icon.left + (p.icon.right - p.icon.left - s.cx) / 2;
        int y
            = mode == LVS_ICON ? p.icon.top : p.icon.top + (p.icon.bottom - p.icon.top - s.cy) / 2;
        ImageList_Draw(images, image, dc, x, y, flags);
    }
    // The label (the whole row with LVS_EX_FULLROWSELECT).
    RECT label = p.label;
    // The label fetched by PartsOf is used again, so the parent is asked once per paint and the
    // text drawn is the text measured. Icon labels can wrap to a second line, so their limit is
    // three label widths instead of one.
    std::string text = Fit(it->label.callback ? askedLabel : TextOf(hwnd, lv, i, 0),
        mode == LVS_ICON ? RECT{0, 0, 3 * (label.right - label.left), 0} : label);
    if (hot)
        FillSys(dc, label, COLOR_HIGHLIGHT);
    else if (gray)
        FillSys(dc, label, COLOR_3DFACE);
    else if (textBk != CLR_DEFAULT && textBk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(textBk);
        FillRect(dc, &label, b);
        DeleteObject(b);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
    if (mode == LVS_ICON) {
        RECT t = label;
        InflateRect(&t, -2, 0);
        DrawText(dc, text.c_str(), (int)text.size(), &t,
            DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS);
    } else {
        // In a report the text stops at the end of the first column even when the highlight runs
        // across the row, so it cannot run into the subitems.
        RECT t{label.left + 2, label.top,
            mode == LVS_REPORT && !lv->columns.empty()
                ? std::min((int)label.right, (int)p.bounds.left + lv->columns[0].width - 2)
                : (int)label.right,
            label.bottom};
        DrawText(dc, text.c_str(), (int)text.size(), &t,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // Subitems in their columns.
    if (mode == LVS_REPORT) {
        bool full = (lv->ex & LVS_EX_FULLROWSELECT) != 0;
        int x = p.bounds.left;
        for (size_t c = 0; c < lv->columns.size(); c++) {
            const ListColumn& col = lv->columns[c];
            int left = x;
            // Advances before the tests below, so a column that is skipped still takes up its
            // width.
            x += col.width;
            // The first column and those mapped to subitem 0 are left out here; the label was
            // already drawn in the first column.
            if (c == 0 || col.sub == 0)
                continue;
            std::string s = Fit(TextOf(hwnd, lv, i, col.sub), RECT{0, 0, col.width, 0});
            if (i >= Count(lv) || lv->items[(size_t)i].get() != it)
                return;
            RECT t{left + 6, p.bounds.top, x - 6, p.bounds.bottom};
            UINT just = (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                : (col.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER      ? DT_CENTER
                                                                       : DT_LEFT;
            // Subitems take the highlight text colour only when the highlight lies behind them,
            // which needs full-row selection.
            SetTextColor(dc, full && hot ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fg);
            DrawText(dc, s.c_str(), (int)s.size(), &t,
                just | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (lv->ex & LVS_EX_GRIDLINES) {
            // The lines occupy the last pixel row of the item and the last pixel column of each
            // column, so they stay inside the item's own rectangle.
            FillSys(dc, RECT{p.bounds.left, p.bounds.bottom - 1, p.bounds.right, p.bounds.bottom},
                COLOR_3DFACE);
            int gx = p.bounds.left;
            for (auto& col : lv->columns) {
                gx += col.width;
                FillSys(dc, RECT{gx - 1, p.bounds.top, gx, p.bounds.bottom}, COLOR_3DFACE);
            }
        }
    }
    // Drawn last, on top of the fills and the text.
    if (focused && lv->focus == i)
        FocusFrame(dc, label);
}

void Paint(HWND hwnd, ListView* lv, HDC dc)
{
    // Cleared before any painting. Items the parent adds or removes while it answers display
    // requests then invalidate the view again.
    lv->allInvalid = false;
    Sync(hwnd, lv);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // The header is a child the view does not clip: its own paint may already have come.
    if (lv->header && IsWindowVisible(lv->header)) {
        RECT h;
        GetWindowRect(lv->header, &h);
        MapWindowPoints(nullptr, hwnd, (POINT*)&h, 2);
        ExcludeClipRect(dc, h.left, h.top, h.right, h.bottom);
    }
    COLORREF bk = Resolve(lv->bk, COLOR_WINDOW);
    if (lv->bk == CLR_NONE)
        bk = GetSysColor(COLOR_WINDOW);
    HBRUSH brush = CreateSolidBrush(bk);
    // WM_ERASEBKGND paints nothing, so this fill is what clears the old contents.
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    Grid g = GridOf(hwnd, lv);
    HGDIOBJ oldFont = SelectObject(dc, FontOf(lv));
    bool focused = GetFocus() == hwnd;
    int n = Count(lv), first = 0, last = -1;
    switch (Mode(hwnd)) {
    case LVS_REPORT:
        first = lv->top;
        last = lv->top + g.page; // and the part-shown row below
        break;
    case LVS_LIST:
        first = lv->top * g.across;
        // With `top` 1, 11 rows to a column and 3 full columns, the items run from 11 to 5 * 11 -
        // 1 = 54. That covers the full columns and the part-shown one to their right.
        last = (lv->top + g.page + 1) * g.across - 1;
        break;
    default:
        first = lv->top * g.across;
        last = (lv->top + g.page + 1) * g.across - 1;
        break;
    }
    for (int i = std::max(first, 0); i <= last && i < n; i++) {
        PaintItem(hwnd, lv, g, i, dc, focused);
        // Painting can run the parent's code through display requests. The loop stops if the
        // window is gone and takes the item count again before the next index is used.
        if (!IsWindow(hwnd))
            break;
        n = Count(lv);
    }
    SelectObject(dc, oldFont);
}

// Copies column `c` to the header item at the same index. The header's items and `columns` must
// keep the same order, so `columns` is changed before this is called.
void SetHeaderItem(ListView* lv, int c, bool insert)
{
    if (!lv->header)
        return;
    const ListColumn& col = lv->columns[(size_t)c];
    HDITEMA hi{};
    hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    hi.pszText = (LPSTR)col.text.c_str();
    hi.cxy = col.width;
    hi.fmt = HDF_STRING | (col.fmt & LVCFMT_JUSTIFYMASK);
    SendMessageA(lv->header, insert ? HDM_INSERTITEMA : HDM_SETITEMA, (WPARAM)c, (LPARAM)&hi);
}

// Walks the whole list, and asks the parent once per row when the column's texts are callbacks, so
// it is slow on long lists.
int AutoWidth(HWND hwnd, ListView* lv, int c, bool useHeader)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(lv));
    int w = 0;
    const ListColumn& col = lv->columns[(size_t)c];
    for (int i = 0; i < Count(lv); i++) {
        std::string s = TextOf(hwnd, lv, i, col.sub);
        SIZE sz{};
        GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
        w = std::max(w, (int)sz.cx);
    }
    // Matches the 6 pixels PaintItem leaves free on either side of a subitem.
    w += 12;
    if (c == 0)
        w += (int)ImageSize(lv->small).cx + (int)ImageSize(lv->stateImages).cx;
    if (useHeader) {
        SIZE sz{};
        GetTextExtentPoint32(dc, col.text.c_str(), (int)col.text.size(), &sz);
        w = std::max(w, (int)sz.cx + 12);
        // The last column fills what is left of the view.
        if (c + 1 == (int)lv->columns.size()) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            // With a client width of 400 and 250 taken by the other columns, the last column gets
            // at least 150.
            int others = ColumnsWidth(lv) - col.width;
            w = std::max(w, (int)rc.right - others);
        }
    }
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return w;
}

// `keep` false means the edit was cancelled. The parent is told either way, and recognises a
// cancelled edit by the null text pointer.
void EndEdit(HWND hwnd, std::shared_ptr<ListView> lv, bool keep)
{
    if (!lv->edit || lv->ending)
        return;
    lv->ending = true;
    HWND edit = lv->edit;
    std::string text = WindowText(edit);
    int i = lv->editing;
    if (i >= 0 && i < Count(lv.get())) {
        ListItem* it = lv->items[(size_t)i].get();
        NMLVDISPINFOA di{};
        di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
        di.item.iItem = i;
        di.item.state = it->state;
        di.item.lParam = it->param;
        di.item.pszText = keep ? text.data() : nullptr;
        di.item.cchTextMax = (int)text.size() + 1;
        LRESULT ok = SendNotify(hwnd, &di.hdr, LVN_ENDLABELEDITA);
        if (!IsWindow(hwnd))
            return;
        // The text is stored only if the user kept it, the parent answered nonzero and the same
        // item is still at the same index. Comparing the address catches an item replaced during
        // the notification.
        if (keep && ok && lv->editing == i && i < Count(lv.get())
            && lv->items[(size_t)i].get() == it) {
            it->label.text = text;
            it->label.callback = false;
            it->width = -1;
            lv->maxWidth = -1;
        }
    }
    // Both fields are cleared before the editor closes, so a KELBOR_LABEL_END sent on its way out
    // no longer matches `edit` and cannot end the edit twice.
    lv->edit = nullptr;
    lv->editing = -1;
    if (CloseLabelEditor(hwnd, edit, &lv->ending))
        Relayout(hwnd, lv.get());
}

// Returns the edit window, or null when the index is bad or the parent refuses. An edit already
// open is finished and kept first.
HWND BeginEdit(HWND hwnd, std::shared_ptr<ListView> lv, int i)
{
    if (lv->edit)
        EndEdit(hwnd, lv, true);
    if (!IsWindow(hwnd) || i < 0 || i >= Count(lv.get()) || lv->edit)
        return nullptr;
    ListItem* it = lv->items[(size_t)i].get();
    std::string text = TextOf(hwnd, lv.get(), i, 0);
    NMLVDISPINFOA di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    di.item.state = it->state;
    di.item.lParam = it->param;
    di.item.pszText = text.data();
    di.item.cchTextMax = (int)text.size() + 1;
    // A nonzero answer refuses the edit. The handler may also have started an edit of its own, in
    // which case that one stays and this call gives up.
    if (SendNotify(hwnd, &di.hdr, LVN_BEGINLABELEDITA) || !IsWindow(hwnd) || lv->edit)
        return nullptr;
    if (i >= Count(lv.get()) || lv->items[(size_t)i].get() != it)
        return nullptr;
    // Scrolling moves the label, so the item is brought into view before its rectangle is measured
    // for the editor.
    ShowItem(hwnd, lv.get(), i, false);
    Grid g = GridOf(hwnd, lv.get());
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(lv.get()));
    Parts p = PartsOf(hwnd, lv.get(), g, i, dc);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT r = p.label;
    // In a report the editor is at least as wide as the rest of the first column, and in each mode
    // at least 60 pixels, so a short label still leaves room to type.
    if (Mode(hwnd) == LVS_REPORT && !lv->columns.empty())
        r.right = std::max((int)r.right, (int)p.bounds.left + lv->columns[0].width);
    r.right = std::max(r.right, r.left + 60);
    if (Mode(hwnd) == LVS_ICON)
        r.bottom = r.top + TextH(lv.get()) + 4;
    lv->editing = i;
    // The text is fetched again because the parent may have changed the label while it was being
    // asked.
    lv->edit = OpenLabelEditor(hwnd, r, TextOf(hwnd, lv.get(), i, 0), FontOf(lv.get()));
    if (!lv->edit)
        lv->editing = -1;
    return lv->edit;
}

// The label, image, data and indent a caller's item sets (its mask says which).
void TakeFields(ListItem& it, const LVITEMA& in)
{
    // Fields outside the mask are left alone: a new item keeps its defaults and an existing one
    // its present values.
    if (in.mask & LVIF_TEXT)
        it.label.Take(in.pszText);
    if (in.mask & LVIF_IMAGE)
        it.image = in.iImage;
    if (in.mask & LVIF_PARAM)
        it.param = in.lParam;
    if (in.mask & LVIF_INDENT)
        it.indent = in.iIndent;
}

int Insert(HWND hwnd, std::shared_ptr<ListView> lv, const LVITEMA* in)
{
    if (!in || in->iSubItem != 0 || lv->sorting)
        return -1;
    auto it = std::make_unique<ListItem>();
    TakeFields(*it, *in);
    // The state is not written into the item here. It is applied through SetState after the
    // insertion, which keeps the selection count, the focus and the single-selection rule right.
    UINT state = (in->mask & LVIF_STATE) ? in->state & in->stateMask : 0;
    int n = Count(lv.get());
    // An index past the end appends and a negative one inserts at the front. A sorted list ignores
    // this position.
    int at = std::clamp(in->iItem, 0, n);
    DWORD style = ListViewStyle(hwnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool down = (style & LVS_SORTDESCENDING) != 0;
        const std::string& key = it->label.text;
        // After its equals, found by halving.
        int lo = 0, hi = n;
        // Ascending keys a, c, c, e and a new c: the middle, index 2, is equal, so `lo` becomes 3;
        // index 3 is e, so `hi` becomes 3. The item goes in at 3, after both equals, which keeps
        // equal labels in order of insertion.
        while (lo < hi) {
            int mid = (lo + hi) / 2;
            int c = lstrcmpiA(lv->items[(size_t)mid]->label.text.c_str(), key.c_str());
            if (down ? c >= 0 : c <= 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        at = lo;
    }
    lv->items.insert(lv->items.begin() + at, std::move(it));
    // Stored indexes at or past the new item move up by one, so a focus at 5 becomes 6 after an
    // insert at 5. An index of -1 is below each position and stays.
    if (lv->focus >= at)
        lv->focus++;
    if (lv->anchor >= at)
        lv->anchor++;
    if (lv->editing >= at)
        lv->editing++;
    lv->maxWidth = -1;
    ItemsChanged(hwnd, lv.get());
    // The item is fully in place before the parent hears of it. The handler may remove items or
    // the window, so both are tested before the state is applied.
    TellItem(hwnd, lv.get(), LVN_INSERTITEM, at);
    if (state && IsWindow(hwnd) && at < Count(lv.get()))
        SetState(hwnd, lv, at, state, state | LVIS_SELECTED | LVIS_FOCUSED);
    return at;
}

// Removes item i after telling the parent; false when it is no item.
bool Delete(HWND hwnd, std::shared_ptr<ListView> lv, int i)
{
    if (lv->sorting || i < 0 || i >= Count(lv.get()))
        return false;
    // Kept to find the item again by address, and only compared until the search below has shown
    // that it is still in the list.
    ListItem* it = lv->items[(size_t)i].get();
    TellItem(hwnd, lv.get(), LVN_DELETEITEM, i);
    if (!IsWindow(hwnd))
        return true;
    // The parent may have changed the list meanwhile: find the item again if it moved.
    auto pos = i < Count(lv.get()) && lv->items[(size_t)i].get() == it
        ? lv->items.begin() + i
        : std::find_if(lv->items.begin(), lv->items.end(),
            [&](const std::unique_ptr<ListItem>& p) { return p.get() == it; });
    if (pos == lv->items.end())
        return true;
    i = (int)(pos - lv->items.begin());
    // An item that is deleted while being edited takes its editor with it, and the typed text is
    // dropped. `edit` is cleared before the window is destroyed, so messages from the closing
    // editor find no edit to finish.
    if (lv->editing == i) {
        lv->editing = -1;
        if (lv->edit && !lv->ending) {
            HWND e = lv->edit;
            lv->edit = nullptr;
            DestroyWindow(e);
        }
    } else if (lv->editing > i)
        lv->editing--;
    // Must come before the erase, which frees the item.
    if (it->state & LVIS_SELECTED)
        lv->selected--;
    lv->items.erase(pos);
    // Indexes after the deleted item move down by one: a focus at 7 becomes 6 when item 3 goes.
    // The deleted item's own focus or anchor becomes -1.
    if (lv->focus == i)
        lv->focus = -1;
    else if (lv->focus > i)
        lv->focus--;
    if (lv->anchor == i)
        lv->anchor = -1;
    else if (lv->anchor > i)
        lv->anchor--;
    lv->maxWidth = -1;
    ItemsChanged(hwnd, lv.get());
    return true;
}

bool DeleteAll(HWND hwnd, std::shared_ptr<ListView> lv)
{
    if (lv->sorting)
        return false;
    if (lv->items.empty())
        return true;
    // Answering TRUE spares the parent one notification per item.
    bool each = !TellItem(hwnd, lv.get(), LVN_DELETEALLITEMS, -1);
    if (!IsWindow(hwnd))
        return true;
    if (each) {
        // Goes from the end, so each erase moves no other item. The window is tested on each round
        // because the notifications may destroy it.
        while (!lv->items.empty() && IsWindow(hwnd))
            if (!Delete(hwnd, lv, Count(lv.get()) - 1))
                break;
    }
    if (lv->edit && !lv->ending) {
        HWND e = lv->edit;
        lv->edit = nullptr;
        DestroyWindow(e);
    }
    // Removes what is still there, in particular the whole list when the parent asked not to hear
    // of single items. The indexes, the count and the scroll position are then reset together.
    lv->items.clear();
    lv->editing = lv->focus = lv->anchor = -1;
    lv->selected = 0;
    lv->top = 0;
    lv->maxWidth = -1;
    if (IsWindow(hwnd))
        Relayout(hwnd, lv.get());
    return true;
}

bool Store(HWND hwnd, std::shared_ptr<ListView> lv, const LVITEMA* in)
{
    if (!in || in->iItem < 0 || in->iItem >= Count(lv.get()) || in->iSubItem < 0)
        return false;
    ListItem* it = lv->items[(size_t)in->iItem].get();
    if (in->iSubItem > 0) {
        if (!(in->mask & LVIF_TEXT))
            return true;
        // Setting subitem 3 on an item that has one subitem grows the vector to 3 and writes index
        // 2. Subitem 2 is then an empty text.
        if ((int)it->subs.size() < in->iSubItem)
            it->subs.resize((size_t)in->iSubItem);
        it->subs[(size_t)in->iSubItem - 1].Take(in->pszText);
        InvalidateItem(hwnd, lv.get(), in->iItem);
        return true;
    }
    UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    if (changed) {
        // Old and new state are the same because only the contents change; `changed` tells the
        // parent which. A refusal leaves the item as it was.
        if (TellItem(hwnd, lv.get(), LVN_ITEMCHANGING, in->iItem, 0, it->state, it->state, changed)
            || !IsWindow(hwnd) || in->iItem >= Count(lv.get())
            || lv->items[(size_t)in->iItem].get() != it)
            return false;
        TakeFields(*it, *in);
        if (in->mask & LVIF_TEXT) {
            it->width = -1;
            lv->maxWidth = -1;
        }
        Relayout(hwnd, lv.get());
        TellItem(hwnd, lv.get(), LVN_ITEMCHANGED, in->iItem, 0, it->state, it->state, changed);
        if (!IsWindow(hwnd))
            return true;
    }
    if (in->mask & LVIF_STATE)
        return SetState(hwnd, lv, in->iItem, in->state, in->stateMask) || true;
    return true;
}

// Returns the length of the text copied, or -1 for a bad index. With `textOnly` the mask is
// ignored and nothing but the text is filled in.
int Fetch(HWND hwnd, ListView* lv, LVITEMA* out, bool textOnly)
{
    int i = out->iItem;
    if (i < 0 || i >= Count(lv) || out->iSubItem < 0)
        return -1;
    ListItem* it = lv->items[(size_t)i].get();
    int len = 0;
    if (textOnly || (out->mask & LVIF_TEXT)) {
        std::string s = TextOf(hwnd, lv, i, out->iSubItem);
        if (out->pszText && out->pszText != LPSTR_TEXTCALLBACKA && out->cchTextMax > 0) {
            CopyOut(s, out->pszText, out->cchTextMax);
            // The length after cutting, without the terminator: a text of 10 characters in a
            // buffer of 6 gives 5.
            len = (int)std::min(s.size(), (size_t)out->cchTextMax - 1);
        }
    }
    // Fetching the text may have run the parent's code, so the item is checked again before its
    // other fields are read.
    if (textOnly || i >= Count(lv) || lv->items[(size_t)i].get() != it)
        return len;
    if (out->iSubItem == 0) {
        if (out->mask & LVIF_IMAGE)
            out->iImage = ImageOf(hwnd, lv, i);
        if (out->mask & LVIF_PARAM)
            out->lParam = it->param;
        if (out->mask & LVIF_STATE)
            out->state = it->state & out->stateMask;
        if (out->mask & LVIF_INDENT)
            out->iIndent = it->indent;
    }
    return len;
}

bool Matches(HWND hwnd, ListView* lv, int i, const LVFINDINFOA* f)
{
    // A search by data ignores the string flags. The string comparisons ignore case, a prefix
    // search for "rea" finds "Readme", and a null string matches nothing.
    if (f->flags & LVFI_PARAM)
        return lv->items[(size_t)i]->param == f->lParam;
    if (f->flags & (LVFI_STRING | LVFI_PARTIAL)) {
        if (!f->psz)
            return false;
        std::string s = TextOf(hwnd, lv, i, 0);
        if (f->flags & LVFI_PARTIAL) {
            size_t n = strlen(f->psz);
            return s.size() >= n && lstrcmpiA(s.substr(0, n).c_str(), f->psz) == 0;
        }
        return lstrcmpiA(s.c_str(), f->psz) == 0;
    }
    return false;
}

// `start` itself is not considered, so passing back the last answer walks through the matches.
// Starting at -1 covers the list from its first item, unless a direction is given, which needs a
// real item.
int NextItem(HWND hwnd, ListView* lv, int start, UINT flags)
{
    int n = Count(lv);
    UINT want = flags & (LVNI_SELECTED | LVNI_FOCUSED | LVNI_CUT | LVNI_DROPHILITED);
    auto fits = [&](int i) {
        UINT s = lv->items[(size_t)i]->state;
        return (!(want & LVNI_SELECTED) || (s & LVIS_SELECTED))
            && (!(want & LVNI_FOCUSED) || (s & LVIS_FOCUSED))
            && (!(want & LVNI_CUT) || (s & LVIS_CUT))
            && (!(want & LVNI_DROPHILITED) || (s & LVIS_DROPHILITED));
    };
    UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
    if (dir) {
        if (start < 0 || start >= n)
            return -1;
        Sync(hwnd, lv);
        Grid g = GridOf(hwnd, lv);
        // The step is how far the index moves to reach the neighbour. With 4 icons to a row, the
        // item below 5 is 9. A report has no neighbours to the left or right, so the step of 0
        // leads to -1.
        int step = 1;
        int mode = Mode(hwnd);
        if (mode == LVS_REPORT)
            step = (dir & (LVNI_ABOVE | LVNI_BELOW)) ? 1 : 0;
        else if (mode == LVS_LIST)
            step = (dir & (LVNI_ABOVE | LVNI_BELOW)) ? 1 : g.across;
        else
            step = (dir & (LVNI_ABOVE | LVNI_BELOW)) ? g.across : 1;
        if (!step)
            return -1;
        int sign = (dir & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
        for (int i = start + sign * step; i >= 0 && i < n; i += sign * step)
            if (fits(i))
                return i;
        return -1;
    }
    // The focused item is known by index, and the selected count shows when there is nothing to
    // find, so these common queries need no scan.
    if (want == LVNI_FOCUSED)
        return lv->focus > start && lv->focus < n ? lv->focus : -1;
    if ((want & LVNI_SELECTED) && lv->selected == 0)
        return -1;
    for (int i = std::max(start + 1, 0); i < n; i++)
        if (fits(i))
            return i;
    return -1;
}

// Moves the focus to i as the keyboard or a click does: alone, extending from the anchor
// (Shift) or without touching the selection (Ctrl).
void Choose(HWND hwnd, std::shared_ptr<ListView> lv, int i, bool shift, bool ctrl, bool toggle)
{
    int n = Count(lv.get());
    if (i < 0 || i >= n)
        return;
    bool single = (ListViewStyle(hwnd) & LVS_SINGLESEL) != 0;
    // In a single-selection list the modifier keys mean nothing, and the item is simply selected
    // alone.
    if (single)
        shift = ctrl = toggle = false;
    // The anchor stays put, so repeated Shift moves resize one range: from anchor 3, choosing 7
    // selects 3 to 7 and then choosing 1 selects 1 to 3. Without Ctrl, items outside the range are
    // deselected first. With no anchor the branches below apply.
    if (shift && lv->anchor >= 0 && lv->anchor < n) {
        int a = std::min(lv->anchor, i), b = std::max(lv->anchor, i);
        if (!ctrl)
            for (int k = 0; k < Count(lv.get()) && lv->selected > 0; k++)
                if ((k < a || k > b) && (lv->items[(size_t)k]->state & LVIS_SELECTED))
                    if (!SetState(hwnd, lv, k, 0, LVIS_SELECTED) && !IsWindow(hwnd))
                        return;
        for (int k = a; k <= b && k < Count(lv.get()); k++)
            if (!SetState(hwnd, lv, k, LVIS_SELECTED, LVIS_SELECTED) && !IsWindow(hwnd))
                return;
        SetState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (ctrl) {
        UINT sel = lv->items[(size_t)i]->state & LVIS_SELECTED;
        // A click flips the item's selection, while a Ctrl arrow key moves only the focus. The
        // item becomes the anchor for a later Shift either way.
        if (toggle)
            SetState(hwnd, lv, i, LVIS_FOCUSED | (sel ? 0 : LVIS_SELECTED),
                LVIS_FOCUSED | LVIS_SELECTED);
        else
            SetState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
        lv->anchor = i;
    } else {
        DeselectAllBut(hwnd, lv, i);
        if (!IsWindow(hwnd))
            return;
        SetState(hwnd, lv, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        lv->anchor = i;
    }
    if (IsWindow(hwnd))
        ShowItem(hwnd, lv.get(), i, false);
}

void Key(HWND hwnd, std::shared_ptr<ListView> lv, int vk)
{
    Sync(hwnd, lv.get());
    int n = Count(lv.get());
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    if (vk == VK_RETURN) {
        TellPlain(hwnd, NM_RETURN);
        if (IsWindow(hwnd) && lv->focus >= 0)
            Activate(hwnd, lv.get(), lv->focus);
        return;
    }
    if (vk == VK_F1 + 1) { // F2
        if ((ListViewStyle(hwnd) & LVS_EDITLABELS) && lv->focus >= 0)
            BeginEdit(hwnd, lv, lv->focus);
        return;
    }
    if (n == 0)
        return;
    if (vk == VK_SPACE) {
        if (lv->focus >= 0)
            Choose(hwnd, lv, lv->focus, false, ctrl, ctrl);
        return;
    }
    Grid g = GridOf(hwnd, lv.get());
    int mode = Mode(hwnd);
    int cur = lv->focus >= 0 ? lv->focus : -1;
    // How far an arrow key moves the index. In a list with 11 rows to a column, Down moves by 1
    // and Right by 11; in icon mode it is the other way round. A horizontal step of 0 marks the
    // report.
    int vertical = mode == LVS_REPORT || mode == LVS_LIST ? 1 : g.across;
    int horizontal = mode == LVS_LIST ? g.across : mode == LVS_REPORT ? 0 : 1;
    // One line less than a page, so a line of the old view stays visible. With 20 rows to a page,
    // Page Down moves 19.
    int pageStep = mode == LVS_REPORT ? std::max(g.page - 1, 1)
        : mode == LVS_LIST            ? g.across * std::max(g.page - 1, 1)
                                      : g.across * std::max(g.page - 1, 1);
    int to = cur;
    switch (vk) {
    case VK_UP:
        to = cur < 0 ? 0 : cur - vertical;
        break;
    case VK_DOWN:
        to = cur < 0 ? 0 : cur + vertical;
        break;
    case VK_LEFT:
        if (!horizontal) {
            // A report has nothing beside a row, so the key scrolls the view sideways through the
            // same path as the scroll bar.
            SendMessageA(hwnd, WM_HSCROLL, SB_LINEUP, 0);
            return;
        }
        to = cur < 0 ? 0 : cur - horizontal;
        break;
    case VK_RIGHT:
        if (!horizontal) {
            SendMessageA(hwnd, WM_HSCROLL, SB_LINEDOWN, 0);
            return;
        }
        to = cur < 0 ? 0 : cur + horizontal;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    case VK_PRIOR:
        to = cur - pageStep;
        break;
    case VK_NEXT:
        to = cur + pageStep;
        break;
    default:
        return;
    }
    // A move past either end stops at the first or last item, so Page Down near the end goes to
    // the last one.
    to = std::clamp(to, 0, n - 1);
    Choose(hwnd, lv, to, shift, ctrl, false);
}

void ScrollList(HWND hwnd, ListView* lv, int bar, int code)
{
    Sync(hwnd, lv);
    Grid g = GridOf(hwnd, lv);
    // True when this bar scrolls by lines: the vertical bar in all modes but the list, and the
    // horizontal bar in the list alone.
    bool lines = (bar == SB_VERT) != (Mode(hwnd) == LVS_LIST);
    if (bar == SB_HORZ && Mode(hwnd) == LVS_REPORT) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // A report scrolls sideways in pixels, 8 to an arrow click, with the client width as a
        // page.
        int x = ScrollCodeTarget(
            code, lv->xoff, 8, rc.right, ColumnsWidth(lv), TrackPosition(hwnd, SB_HORZ, lv->xoff));
        x = std::clamp(x, 0, std::max(ColumnsWidth(lv) - (int)rc.right, 0));
        if (x != lv->xoff) {
            lv->xoff = x;
            // The header has to move along with the rows, so this goes through Relayout instead of
            // only invalidating.
            Relayout(hwnd, lv);
            Sync(hwnd, lv);
        }
        return;
    }
    if (!lines)
        return;
    int top = ScrollCodeTarget(
        code, lv->top, 1, g.page, Lines(hwnd, lv, g), TrackPosition(hwnd, bar, lv->top));
    top = std::clamp(top, 0, std::max(Lines(hwnd, lv, g) - g.page, 0));
    if (top != lv->top) {
        lv->top = top;
        UpdateScroll(hwnd, lv);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

void Press(HWND hwnd, std::shared_ptr<ListView> lv, UINT msg, WPARAM keys, POINT pt)
{
    if (lv->edit)
        EndEdit(hwnd, lv, true);
    if (!IsWindow(hwnd))
        return;
    // Read before SetFocus, because a click that only brings the focus to the list must not start
    // a label edit.
    bool hadFocus = GetFocus() == hwnd;
    if (!hadFocus)
        SetFocus(hwnd);
    if (!IsWindow(hwnd))
        return;
    UINT flags = 0;
    int sub = 0;
    int i = HitTest(hwnd, lv.get(), pt, &flags, &sub);
    // The second press of a double click comes here before the timer fires, so the edit that the
    // first click prepared is dropped.
    KillTimer(hwnd, kTimerEdit);
    lv->editDue = -1;
    bool shift = (keys & MK_SHIFT) != 0, ctrl = (keys & MK_CONTROL) != 0;
    if (msg == WM_LBUTTONDBLCLK) {
        if (TellItem(hwnd, lv.get(), NM_DBLCLK, i, sub) || !IsWindow(hwnd))
            return;
        if (i >= 0)
            Activate(hwnd, lv.get(), i);
        return;
    }
    bool right = msg == WM_RBUTTONDOWN;
    if (i < 0) {
        if (!shift && !ctrl)
            DeselectAllBut(hwnd, lv, -1);
    } else {
        bool wasSelected = (lv->items[(size_t)i]->state & LVIS_SELECTED) != 0;
        // Must be worked out before Choose changes the selection and focus. An edit is prepared
        // only if the item was already the single selected and focused one.
        bool again = wasSelected && lv->focus == i && hadFocus && lv->selected == 1;
        // A right click on a selected item leaves the rest of the selection alone, so a context
        // menu can apply to the whole group.
        if (right && wasSelected)
            SetState(hwnd, lv, i, LVIS_FOCUSED, LVIS_FOCUSED);
        else
            Choose(hwnd, lv, i, shift, ctrl, true);
        if (!IsWindow(hwnd))
            return;
        if (!right && again && !shift && !ctrl && (flags & LVHT_ONITEMLABEL)
            && (ListViewStyle(hwnd) & LVS_EDITLABELS))
            lv->editDue = i;
    }
    // The press may become a drag; the release is the click.
    lv->pressing = true;
    lv->pressAt = pt;
    lv->pressItem = i;
    lv->pressRight = right;
    SetCapture(hwnd);
}

void Release(HWND hwnd, std::shared_ptr<ListView> lv, POINT pt)
{
    if (!lv->pressing)
        return;
    lv->pressing = false;
    bool right = lv->pressRight;
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (!IsWindow(hwnd))
        return;
    UINT flags = 0;
    int sub = 0;
    int i = HitTest(hwnd, lv.get(), pt, &flags, &sub);
    if (right) {
        // A nonzero answer means the parent has dealt with the right click, and no WM_CONTEXTMENU
        // follows. That message carries screen coordinates, hence the conversion.
        if (!TellItem(hwnd, lv.get(), NM_RCLICK, i, sub) && IsWindow(hwnd)) {
            POINT s = pt;
            ClientToScreen(hwnd, &s);
            SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(s.x, s.y));
        }
        return;
    }
    TellItem(hwnd, lv.get(), NM_CLICK, i, sub);
    // The edit goes ahead only if the button is released over the item it was pressed on. The wait
    // lets a double click come first.
    if (IsWindow(hwnd) && lv->editDue >= 0 && lv->editDue == i)
        SetTimer(hwnd, kTimerEdit, GetDoubleClickTime(), nullptr);
    else
        lv->editDue = -1;
}

// The format, width and heading a caller's column sets; a heading left to the parent is none.
void TakeColumn(ListColumn& col, const LVCOLUMNA& c)
{
    if (c.mask & LVCF_FMT)
        col.fmt = c.fmt;
    // A negative width would run the column layout backwards, so it is stored as 0.
    if (c.mask & LVCF_WIDTH)
        col.width = std::max(c.cx, 0);
    if ((c.mask & LVCF_TEXT) && c.pszText && c.pszText != LPSTR_TEXTCALLBACKA)
        col.text = c.pszText;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // This shared_ptr keeps the state alive until the message is done, even if a handler destroys
    // the window meanwhile.
    auto lv = Get<ListView>(hwnd);
    if (!lv) {
        // The state is attached at WM_NCCREATE. Messages Windows sends before that find none and
        // get the default handling.
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<ListView>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    ListView* p = lv.get();
    if (msg == WM_SETFONT) {
        LRESULT r;
        Common(p, hwnd, msg, wParam, lParam, &r);
        // Stored widths belong to the old font. The header gets the new font too, since
        // HeaderHeight is computed from the list's font.
        for (auto& it : p->items)
            it->width = -1;
        p->maxWidth = -1;
        if (p->header)
            SendMessageA(p->header, WM_SETFONT, wParam, lParam);
        Relayout(hwnd, p);
        return r;
    }
    LRESULT common;
    if (Common(p, hwnd, msg, wParam, lParam, &common))
        return common;
    auto valid = [&](WPARAM i) { return (int)i >= 0 && (int)i < Count(p); };
    // A colour set repaints the whole list.
    auto setColour = [&](COLORREF& colour) -> LRESULT {
        colour = (COLORREF)lParam;
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    };
    switch (msg) {
    case WM_CREATE: {
        // Created hidden and without a size; PlaceHeader shows it once the mode and style call for
        // it.
        DWORD hs = WS_CHILD | HDS_HORZ | (ListViewStyle(hwnd) & LVS_NOSORTHEADER ? 0 : HDS_BUTTONS);
        p->header
            = CreateWindowExA(0, WC_HEADER, "", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
        Relayout(hwnd, p);
        return 0;
    }
    case WM_DESTROY:
        if (p->edit)
            EndEdit(hwnd, lv, false);
        // The window still exists here, so the parent still hears of the deleted items and can
        // free the data behind them.
        DeleteAll(hwnd, lv);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills it in the same pass as the items,
        // which avoids flicker.
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, p, dc); });
    case WM_SIZE:
    case WM_STYLECHANGED:
        if (msg == WM_STYLECHANGED && p->header && wParam == (WPARAM)GWL_STYLE) {
            DWORD hs = (DWORD)GetWindowLongA(p->header, GWL_STYLE);
            hs = (ListViewStyle(hwnd) & LVS_NOSORTHEADER) ? hs & ~(DWORD)HDS_BUTTONS : hs | HDS_BUTTONS;
            SetWindowLongA(p->header, GWL_STYLE, (LONG)hs);
        }
        p->maxWidth = -1;
        Relayout(hwnd, p);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        LookChanged(hwnd, msg);
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The editor is placed once, over the label, and would stay behind when the rows move.
        if (p->edit)
            EndEdit(hwnd, lv, true);
        ScrollList(hwnd, p, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // Three lines for each wheel message. Only the sign of the distance counts, not its size.
        for (int k = 0; k < 3; k++)
            ScrollList(hwnd, p, Mode(hwnd) == LVS_LIST ? SB_HORZ : SB_VERT,
                (short)HIWORD(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        Press(hwnd, lv, msg, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        if (p->pressing && p->pressItem >= 0) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Movement of up to 4 pixels still counts as a click. Presses on empty space do not
            // start a drag.
            if (std::abs(pt.x - p->pressAt.x) > 4 || std::abs(pt.y - p->pressAt.y) > 4) {
                // A drag: the parent takes it from here.
                bool right = p->pressRight;
                int i = p->pressItem;
                // Cleared before the capture is given up and the parent told, so the button
                // release that follows is not also reported as a click.
                p->pressing = false;
                p->editDue = -1;
                ReleaseCapture();
                if (IsWindow(hwnd) && i < Count(p)) {
                    NMLISTVIEW nm{};
                    nm.iItem = i;
                    nm.ptAction = p->pressAt;
                    nm.lParam = p->items[(size_t)i]->param;
                    SendNotify(hwnd, &nm.hdr, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG);
                }
            }
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        Release(hwnd, lv, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so a later release must not count as a click here.
        p->pressing = false;
        return 0;
    case WM_TIMER:
        if (wParam == kTimerEdit) {
            // Windows timers repeat, so this one is stopped on its first tick. The edit starts
            // only if the item still has the focus.
            KillTimer(hwnd, kTimerEdit);
            int i = p->editDue;
            p->editDue = -1;
            if (i >= 0 && i < Count(p) && p->focus == i)
                BeginEdit(hwnd, lv, i);
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        if (TellKeyDown<NMLVKEYDOWN>(hwnd, LVN_KEYDOWN, wParam, lParam))
            Key(hwnd, lv, (int)wParam);
        return 0;
    }
    case WM_NOTIFY: {
        NMHDR* h = (NMHDR*)lParam;
        if (!h || h->hwndFrom != p->header || !p->header)
            break;
        NMHEADERA* nh = (NMHEADERA*)h;
        if (h->code == HDN_ITEMCLICKA) {
            if (!(ListViewStyle(hwnd) & LVS_NOSORTHEADER))
                TellItem(hwnd, p, LVN_COLUMNCLICK, -1, nh->iItem);
            return 0;
        }
        // The header's other news goes on to our parent, which may refuse a width.
        HWND parent = GetParent(hwnd);
        LRESULT r = parent ? SendMessageA(parent, WM_NOTIFY, wParam, lParam) : 0;
        if (!IsWindow(hwnd))
            return r;
        // When the user drags a divider, the header holds the new width. It is read back into
        // `columns`, from which the grid, the painting and the scroll range are computed.
        if (h->code == HDN_ITEMCHANGEDA && nh->iItem >= 0 && nh->iItem < (int)p->columns.size()) {
            HDITEMA hi{};
            hi.mask = HDI_WIDTH;
            if (SendMessageA(p->header, HDM_GETITEMA, (WPARAM)nh->iItem, (LPARAM)&hi))
                p->columns[(size_t)nh->iItem].width = hi.cxy;
            Relayout(hwnd, p);
        }
        return r;
    }
    case KELBOR_LABEL_END:
        // Comparing the handle ignores a late message from an editor that has already been closed
        // or replaced.
        if ((HWND)lParam == p->edit)
            EndEdit(hwnd, lv, wParam != 0);
        return 0;

    case LVM_GETBKCOLOR:
        return (LRESULT)Resolve(p->bk, COLOR_WINDOW);
    case LVM_SETBKCOLOR:
        return setColour(p->bk);
    case LVM_GETTEXTCOLOR:
        return (LRESULT)Resolve(p->text, COLOR_WINDOWTEXT);
    case LVM_SETTEXTCOLOR:
        return setColour(p->text);
    case LVM_GETTEXTBKCOLOR:
        return (LRESULT)(p->textBk == CLR_DEFAULT ? Resolve(p->bk, COLOR_WINDOW) : p->textBk);
    case LVM_SETTEXTBKCOLOR:
        return setColour(p->textBk);
    case LVM_GETIMAGELIST:
        return (LRESULT)(wParam == LVSIL_NORMAL ? p->normal
                : wParam == LVSIL_SMALL         ? p->small
                : wParam == LVSIL_STATE         ? p->stateImages
                                                : nullptr);
    case LVM_SETIMAGELIST: {
        HIMAGELIST* slot = wParam == LVSIL_NORMAL ? &p->normal
            : wParam == LVSIL_SMALL               ? &p->small
            : wParam == LVSIL_STATE               ? &p->stateImages
                                                  : nullptr;
        if (!slot)
            return 0;
        // The previous handle goes back to the caller, and the list does not destroy it.
        HIMAGELIST old = *slot;
        *slot = (HIMAGELIST)lParam;
        Relayout(hwnd, p);
        return (LRESULT)old;
    }
    case LVM_GETITEMCOUNT:
        return Count(p);
    case LVM_GETITEMA: {
        LVITEMA* it = (LVITEMA*)lParam;
        return it && Fetch(hwnd, p, it, false) >= 0;
    }
    case LVM_SETITEMA:
        return Store(hwnd, lv, (const LVITEMA*)lParam);
    case LVM_INSERTITEMA:
        return Insert(hwnd, lv, (const LVITEMA*)lParam);
    case LVM_DELETEITEM:
        return Delete(hwnd, lv, (int)wParam);
    case LVM_DELETEALLITEMS:
        return DeleteAll(hwnd, lv);
    case LVM_GETNEXTITEM:
        return NextItem(hwnd, p, (int)wParam, (UINT)LOWORD(lParam));
    case LVM_FINDITEMA: {
        const LVFINDINFOA* f = (const LVFINDINFOA*)lParam;
        int n = Count(p);
        if (!f || n == 0)
            return -1;
        // The search begins after the given item, so -1 begins at the first. With LVFI_WRAP and an
        // argument of 5 the order is 6 to the end, then 0 to 5, which tests the starting item
        // last.
        int start = std::clamp((int)wParam + 1, 0, n);
        for (int i = start; i < n; i++)
            if (Matches(hwnd, p, i, f))
                return i;
        if (f->flags & LVFI_WRAP)
            for (int i = 0; i < start && i < n; i++)
                if (Matches(hwnd, p, i, f))
                    return i;
        return -1;
    }
    case LVM_GETITEMRECT: {
        RECT* r = (RECT*)lParam;
        if (!valid(wParam) || !r)
            return FALSE;
        Sync(hwnd, p);
        Grid g = GridOf(hwnd, p);
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, FontOf(p));
        Parts parts = PartsOf(hwnd, p, g, (int)wParam, dc);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        // On input `left` names the wanted part. It is read before the answer overwrites the
        // rectangle.
        switch (r->left) {
        case LVIR_ICON:
            *r = parts.icon;
            break;
        case LVIR_LABEL:
            *r = parts.label;
            break;
        case LVIR_SELECTBOUNDS:
            UnionRect(r, &parts.icon, &parts.label);
            break;
        default:
            *r = parts.bounds;
            break;
        }
        return TRUE;
    }
    case LVM_GETSTRINGWIDTHA: {
        const char* s = (const char*)lParam;
        return s ? TextWidth(FontOf(p), s) : 0;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        LVHITTESTINFO* info = (LVHITTESTINFO*)lParam;
        if (!info)
            return -1;
        info->iItem = HitTest(
            hwnd, p, info->pt, &info->flags, msg == LVM_SUBITEMHITTEST ? &info->iSubItem : nullptr);
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        if (!valid(wParam))
            return FALSE;
        ShowItem(hwnd, p, (int)wParam, lParam != 0);
        return TRUE;
    case LVM_SCROLL:
        Sync(hwnd, p);
        if (Mode(hwnd) == LVS_REPORT) {
            // The distance comes in pixels but a report moves by whole rows: 40 pixels with rows
            // of 17 give 2.
            int rows = (int)lParam / std::max(RowHeight(p), 1);
            Grid g = GridOf(hwnd, p);
            p->top = std::clamp(p->top + rows, 0, std::max(Count(p) - g.page, 0));
            p->xoff = std::clamp(p->xoff + (int)wParam, 0, std::max(ColumnsWidth(p), 0));
            Relayout(hwnd, p);
        }
        return TRUE;
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: {
        int a = (int)wParam, b = msg == LVM_UPDATE ? (int)wParam : (int)lParam;
        if (a < 0 || b < a || a >= Count(p))
            return FALSE;
        Sync(hwnd, p);
        // Only the rows on screen matter; the rest are painted when they come into view.
        Grid g = GridOf(hwnd, p);
        int firstShown = Mode(hwnd) == LVS_REPORT ? p->top : p->top * g.across;
        // One line more than the page, so the part-shown line is covered too.
        int lastShown = firstShown + (g.page + 1) * g.across;
        for (int i = std::max(a, firstShown); i <= std::min({b, lastShown, Count(p) - 1}); i++)
            InvalidateItem(hwnd, p, i);
        return TRUE;
    }
    case LVM_ARRANGE:
        Relayout(hwnd, p);
        return TRUE;
    case LVM_EDITLABELA:
        if ((int)wParam == -1) {
            if (p->edit)
                EndEdit(hwnd, lv, false);
            return 0;
        }
        if (!valid(wParam))
            return 0;
        SetFocus(hwnd);
        return (LRESULT)BeginEdit(hwnd, lv, (int)wParam);
    case LVM_GETEDITCONTROL:
        return (LRESULT)p->edit;
    case LVM_INSERTCOLUMNA: {
        const LVCOLUMNA* c = (const LVCOLUMNA*)lParam;
        if (!c || (int)wParam < 0)
            return -1;
        int at = std::min((int)wParam, (int)p->columns.size());
        ListColumn col;
        TakeColumn(col, *c);
        // Without an explicit subitem the column shows the one that equals its position at this
        // moment. Later inserts do not renumber it.
        col.sub = (c->mask & LVCF_SUBITEM) ? std::max(c->iSubItem, 0) : at;
        p->columns.insert(p->columns.begin() + at, col);
        SetHeaderItem(p, at, true);
        Relayout(hwnd, p);
        return at;
    }
    case LVM_DELETECOLUMN:
        if ((int)wParam < 0 || (int)wParam >= (int)p->columns.size())
            return FALSE;
        // Only the column goes. The items keep their subitem texts and the other columns keep
        // showing the subitems they showed before.
        p->columns.erase(p->columns.begin() + (long)wParam);
        if (p->header)
            SendMessageA(p->header, HDM_DELETEITEM, wParam, 0);
        Relayout(hwnd, p);
        return TRUE;
    case LVM_GETCOLUMNA: {
        LVCOLUMNA* c = (LVCOLUMNA*)lParam;
        if (!c || (int)wParam < 0 || (int)wParam >= (int)p->columns.size())
            return FALSE;
        const ListColumn& col = p->columns[wParam];
        if (c->mask & LVCF_FMT)
            c->fmt = col.fmt;
        if (c->mask & LVCF_WIDTH)
            c->cx = col.width;
        if (c->mask & LVCF_TEXT)
            CopyOut(col.text, c->pszText, c->cchTextMax);
        if (c->mask & LVCF_SUBITEM)
            c->iSubItem = col.sub;
        return TRUE;
    }
    case LVM_SETCOLUMNA: {
        const LVCOLUMNA* c = (const LVCOLUMNA*)lParam;
        if (!c || (int)wParam < 0 || (int)wParam >= (int)p->columns.size())
            return FALSE;
        ListColumn& col = p->columns[wParam];
        TakeColumn(col, *c);
        if (c->mask & LVCF_SUBITEM)
            col.sub = std::max(c->iSubItem, 0);
        SetHeaderItem(p, (int)wParam, false);
        Relayout(hwnd, p);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        if (Mode(hwnd) == LVS_LIST)
            return CellSize(hwnd, p).cx;
        if (Mode(hwnd) != LVS_REPORT || (int)wParam < 0 || (int)wParam >= (int)p->columns.size())
            return 0;
        return p->columns[wParam].width;
    case LVM_SETCOLUMNWIDTH: {
        if (Mode(hwnd) != LVS_REPORT || (int)wParam < 0 || (int)wParam >= (int)p->columns.size())
            return FALSE;
        // Taken as a signed 16-bit value, because the automatic widths are the negative numbers -1
        // and -2.
        int cx = (int)(short)LOWORD(lParam);
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER)
            cx = AutoWidth(hwnd, p, (int)wParam, cx == LVSCW_AUTOSIZE_USEHEADER);
        // AutoWidth may have asked the parent for texts, so the window and the column are checked
        // again before the width is stored.
        if (!IsWindow(hwnd) || (int)wParam >= (int)p->columns.size())
            return FALSE;
        p->columns[wParam].width = std::max(cx, 0);
        SetHeaderItem(p, (int)wParam, false);
        Relayout(hwnd, p);
        return TRUE;
    }
    case LVM_GETHEADER:
        return (LRESULT)p->header;
    case LVM_GETTOPINDEX: {
        Sync(hwnd, p);
        int mode = Mode(hwnd);
        if (mode == LVS_REPORT)
            return Count(p) ? p->top : 0;
        // With the second column scrolled out and 11 rows to a column, `top` is 2 and the first
        // visible item is 22.
        if (mode == LVS_LIST)
            return Count(p) ? p->top * GridOf(hwnd, p).across : 0;
        return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
        Sync(hwnd, p);
        Grid g = GridOf(hwnd, p);
        int mode = Mode(hwnd);
        if (mode == LVS_REPORT)
            return g.page;
        if (mode == LVS_LIST)
            return g.page * g.across;
        // The icon modes answer the total number of items, not how many fit.
        return Count(p);
    }
    case LVM_SETITEMSTATE: {
        const LVITEMA* it = (const LVITEMA*)lParam;
        if (!it)
            return FALSE;
        if ((int)wParam == -1) {
            // Every item: told once, for item -1.
            UINT mask = it->stateMask, state = it->state & mask;
            if (TellItem(hwnd, p, LVN_ITEMCHANGING, -1, 0, state, 0, LVIF_STATE) || !IsWindow(hwnd))
                return FALSE;
            bool single = (ListViewStyle(hwnd) & LVS_SINGLESEL) != 0;
            int sel = 0;
            // The states are written directly, without a notification per item, so SetState's
            // bookkeeping is redone here: the selection is counted afresh, and a single-selection
            // list keeps only the first selected item.
            for (int i = 0; i < Count(p); i++) {
                UINT& s = p->items[(size_t)i]->state;
                s = (s & ~mask) | state;
                if (single && (s & LVIS_SELECTED) && sel)
                    s &= ~(UINT)LVIS_SELECTED;
                sel += (s & LVIS_SELECTED) != 0;
            }
            p->selected = sel;
            // Only one item may hold the focus, so when it is set for all, the bit is taken from
            // each and given to the first.
            if (mask & LVIS_FOCUSED) {
                p->focus = -1;
                if ((state & LVIS_FOCUSED) && Count(p)) {
                    for (auto& item : p->items)
                        item->state &= ~(UINT)LVIS_FOCUSED;
                    p->items[0]->state |= LVIS_FOCUSED;
                    p->focus = 0;
                }
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            TellItem(hwnd, p, LVN_ITEMCHANGED, -1, 0, state, 0, LVIF_STATE);
            return TRUE;
        }
        if (!valid(wParam))
            return FALSE;
        return SetState(hwnd, lv, (int)wParam, it->state, it->stateMask);
    }
    case LVM_GETITEMSTATE:
        if (!valid(wParam))
            return 0;
        return (LRESULT)(p->items[wParam]->state & (UINT)lParam);
    case LVM_GETITEMTEXTA: {
        LVITEMA* it = (LVITEMA*)lParam;
        if (!it || !valid(wParam))
            return 0;
        it->iItem = (int)wParam;
        return std::max(Fetch(hwnd, p, it, true), 0);
    }
    case LVM_SETITEMTEXTA: {
        const LVITEMA* in = (const LVITEMA*)lParam;
        if (!in || !valid(wParam))
            return FALSE;
        // A copy, because the caller's structure is const. The index comes from the message and
        // only the text is to be set.
        LVITEMA it = *in;
        it.mask = LVIF_TEXT;
        it.iItem = (int)wParam;
        return Store(hwnd, lv, &it);
    }
    case LVM_SETITEMCOUNT:
        if ((int)wParam < 0)
            return FALSE;
        // Only reserves room for a coming fill. The number of items does not change.
        p->items.reserve((size_t)wParam);
        return TRUE;
    case LVM_SORTITEMS: {
        PFNLVCOMPARE cmp = (PFNLVCOMPARE)lParam;
        if (!cmp || p->sorting)
            return FALSE;
        // The sort changes the indexes, so an open edit is finished while its index still means
        // the right item.
        if (p->edit)
            EndEdit(hwnd, lv, true);
        // The comparisons run on a copy: the parent may look at the list meanwhile, but may
        // not add or remove items until the sort is over.
        std::vector<ListItem*> order;
        order.reserve(p->items.size());
        for (auto& it : p->items)
            order.push_back(it.get());
        // Insert, Delete and DeleteAll refuse while this is set, so the plain pointers in `order`
        // stay good during the parent's comparisons. The comparison receives the items' data
        // values, not their indexes.
        p->sorting = true;
        LPARAM sortParam = (LPARAM)wParam;
        MergeSort<ListItem*>(order,
            [&](ListItem* const& a, ListItem* const& b) { return cmp(a->param, b->param, sortParam) < 0; });
        p->sorting = false;
        if (!IsWindow(hwnd))
            return TRUE;
        // Each slot gives up its pointer before a slot is refilled. Resetting them one by one
        // would free items that still have to go into a later slot.
        for (auto& it : p->items)
            it.release();
        for (size_t k = 0; k < order.size(); k++)
            p->items[k].reset(order[k]);
        // The focused item has moved, but it still carries its bit, which is how its new index is
        // found. The anchor starts again from there.
        p->focus = -1;
        for (int i = 0; i < Count(p); i++)
            if (p->items[(size_t)i]->state & LVIS_FOCUSED)
                p->focus = i;
        p->anchor = p->focus;
        Relayout(hwnd, p);
        return TRUE;
    }
    case LVM_GETSELECTEDCOUNT:
        return p->selected;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = p->ex;
        // A mask of 0 means that each bit is replaced. With old value 0x01, mask 0x20 and new
        // value 0x20, the result is 0x21.
        DWORD mask = wParam ? (DWORD)wParam : 0xFFFFFFFF;
        p->ex = (p->ex & ~mask) | ((DWORD)lParam & mask);
        Relayout(hwnd, p);
        return (LRESULT)old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return (LRESULT)p->ex;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK, without which Press would never see the double
// click that activates an item.
void RegisterListView() { RegisterControlClass(WC_LISTVIEW, ListProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
