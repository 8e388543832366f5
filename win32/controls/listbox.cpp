// The LISTBOX class: single, multiple and extended selection, sorted lists, owner-drawn items
// of fixed or variable height, and the list of a combo box.
#include "win32/controls/controls_internal.h"
#include "win32/user/ui_hooks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

// Runs a list window from the ListBox state that ListBoxProc fetches for each message. Layout is
// worked out on demand: Rows, Visible, ItemRect and ItemAt start from top, the row height and the
// client size. Keys and clicks reach Choose, which changes the selection, scrolls with ShowItem
// and redraws, and the calling code then sends the notification. Redraw updates the bars first and
// invalidates once until the next paint. A combo box's list sends keys and notifications to the
// combo instead, and owner-draw requests to the combo's parent.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0;
};

// The state of one list window. cur, anchor and top are indexes into items, so code that inserts
// or deletes items has to think of them; cur and anchor are -1 for none.
struct ListBox : State {
    std::vector<Item> items;
    int cur = -1; // the selection of a single-selection list; the caret otherwise
    // The fixed end of a Shift selection in an extended list.
    int anchor = -1;
    // The first item in view. In a multi-column list SetTop keeps it at the start of a column.
    int top = 0;
    // The row height shared by the list, set by the owner or by LB_SETITEMHEIGHT; 0 means the
    // font's height.
    int itemHeight = 0;
    bool focused = false;
    bool tracking = false;
    bool changed = false; // selection changed by the mouse, told at the release
    HWND combo = nullptr;
    bool scrolls = false; // made with WS_VSCROLL: the bar comes and goes with the need
    bool hscrolls = false; // WS_HSCROLL: a multi-column list scrolls sideways by columns
    // A one-column list with WS_HSCROLL scrolls sideways by pixels over its horizontal extent,
    // so lines wider than the list can be read whole.
    int extent = 0;
    int xScroll = 0;
    int columnWidth = 0; // LBS_MULTICOLUMN, in pixels (0: the default)
    std::vector<int> tabs; // LBS_USETABSTOPS, in dialog units; one value is an interval
    // The font's line height and average width, measured once per font: every layout question
    // (rows in view, the last page, the bar's page) asks for them, many times per added line.
    // Invalidated since the last paint (the client; the frame with its bar): a flood of lines
    // asks the window manager once, not once a line.
    bool dirty = false;
    bool frameDirty = false;
    // These caches are mutable so that layout helpers taking a const list can fill them through
    // MeasureFont.
    mutable HFONT measuredFont = nullptr;
    mutable int fontHeight = 0;
    mutable int fontAverage = 0;
};

void MeasureFont(const ListBox* lb)
{
    HFONT font = FontOf(lb);
    // The height test makes the first call measure even when the list has no font and both handles
    // are null.
    if (font == lb->measuredFont && lb->fontHeight > 0)
        return;
    lb->measuredFont = font;
    lb->fontHeight = TextHeight(font);
    int w = TextWidth(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The text has 52 letters, so this is the average width rounded to the nearest pixel: a width
    // of 350 gives 350 / 26 = 13, then (13 + 1) / 2 = 7. It is at least 1 because other code
    // divides by it.
    lb->fontAverage = std::max((w / 26 + 1) / 2, 1);
}

DWORD ListBoxStyle(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }
bool MultiSel(HWND hwnd) { return (ListBoxStyle(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDraw(HWND hwnd)
{
    return (ListBoxStyle(hwnd) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// An owner-drawn list without LBS_HASSTRINGS keeps the caller's value in data and no text.
bool HasStrings(HWND hwnd) { return !OwnerDraw(hwnd) || (ListBoxStyle(hwnd) & LBS_HASSTRINGS); }

// Where notifications and owner-draw requests go: the combo box's parent for a combo's list.
HWND Owner(HWND hwnd, const ListBox* lb)
{
    return lb->combo ? GetParent(lb->combo) : GetParent(hwnd);
}
// The window that owner-draw and colour messages name as the control: the combo itself for a
// combo's list, so that the parent sees an ID it knows.
HWND Source(HWND hwnd, const ListBox* lb) { return lb->combo ? lb->combo : hwnd; }

void ListNotify(HWND hwnd, ListBox* lb, int code)
{
    // A combo is told whatever the list's style says; a plain list notifies its parent just with
    // LBS_NOTIFY.
    if (lb->combo) {
        SendMessageA(lb->combo, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), (LPARAM)hwnd);
        return;
    }
    if (ListBoxStyle(hwnd) & LBS_NOTIFY)
        Notify(hwnd, code);
}

int DefaultHeight(const ListBox* lb)
{
    if (lb->itemHeight)
        return lb->itemHeight;
    MeasureFont(lb);
    return lb->fontHeight;
}
// The height of one row. An item not yet measured has height 0 and falls back to the shared
// height, and the result is at least 1 so that walks over rows always advance.
int HeightOf(HWND hwnd, const ListBox* lb, int i)
{
    if ((ListBoxStyle(hwnd) & LBS_OWNERDRAWVARIABLE) && lb->items[(size_t)i].height)
        return lb->items[(size_t)i].height;
    return std::max(DefaultHeight(lb), 1);
}

bool MultiColumn(HWND hwnd) { return (ListBoxStyle(hwnd) & LBS_MULTICOLUMN) != 0; }

// The average character width of the list's font, the unit of tab stops (a quarter of it).
int AverageWidth(const ListBox* lb)
{
    MeasureFont(lb);
    return lb->fontAverage;
}

// A multi-column list fills its columns top to bottom with as many rows as fit.
int Rows(HWND hwnd, const ListBox* lb)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // At least one row, even in a window lower than a line, because callers divide by the result.
    return std::max((int)rc.bottom / std::max(DefaultHeight(lb), 1), 1);
}
int ColumnWidth(const ListBox* lb)
{
    // The default column is 16 average characters wide: 96 pixels for an average of 6.
    return lb->columnWidth > 0 ? lb->columnWidth : 16 * AverageWidth(lb);
}
int VisibleColumns(HWND hwnd, const ListBox* lb)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return std::max((int)rc.right / ColumnWidth(lb), 1);
}

bool VariableHeights(HWND hwnd) { return (ListBoxStyle(hwnd) & LBS_OWNERDRAWVARIABLE) != 0; }

// How many whole items are in view from top, at least 1. It serves as the page size for the scroll
// bar and for the paging keys.
int Visible(HWND hwnd, const ListBox* lb)
{
    if (MultiColumn(hwnd))
        return Rows(hwnd, lb) * VisibleColumns(hwnd, lb);
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (!VariableHeights(hwnd)) { // whole rows that fit, as many as there are from the top
        int fit = (int)rc.bottom / std::max(DefaultHeight(lb), 1);
        // Near the end fewer items may be left than would fit: with 10 items, top at 8 and room
        // for 5, the answer is 2.
        int left = (int)lb->items.size() - lb->top;
        return std::max(left > 0 ? std::min(fit, left) : fit, 1);
    }
    int n = 0, y = 0;
    for (int i = lb->top; i < (int)lb->items.size(); i++) {
        y += HeightOf(hwnd, lb, i);
        if (y > rc.bottom)
            break;
        n++;
    }
    if (lb->items.empty() || (int)lb->items.size() <= lb->top)
        n = std::max((int)rc.bottom / std::max(DefaultHeight(lb), 1), 1);
    return std::max(n, 1);
}

// Gives an item's rectangle in client coordinates, also for items out of view, which land outside
// the client area. Fails for an index outside the list.
bool ItemRect(HWND hwnd, const ListBox* lb, int index, RECT* out)
{
    if (index < 0 || index >= (int)lb->items.size())
        return false;
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (MultiColumn(hwnd)) {
        int rows = Rows(hwnd, lb), h = std::max(DefaultHeight(lb), 1), w = ColumnWidth(lb);
        // With 5 rows and top at 5, item 12 is in column 12 / 5 - 5 / 5 = 1 and row 12 % 5 = 2.
        int column = index / rows - lb->top / rows;
        int y = (index % rows) * h;
        *out = RECT{column * w, y, column * w + w, y + h};
        return true;
    }
    int y = 0;
    if (!VariableHeights(hwnd))
        y = (index - lb->top) * std::max(DefaultHeight(lb), 1);
    else if (index >= lb->top)
        for (int i = lb->top; i < index; i++)
            y += HeightOf(hwnd, lb, i);
    else
        for (int i = index; i < lb->top; i++)
            y -= HeightOf(hwnd, lb, i);
    *out = RECT{0, y, rc.right, y + HeightOf(hwnd, lb, index)};
    return true;
}

// Finds the item under a point. In a one-column list a point above or below the rows still gives
// an item, which lets a drag past the edge scroll the list; a multi-column list gives -1 there.
int ItemAt(HWND hwnd, const ListBox* lb, POINT p)
{
    if (MultiColumn(hwnd)) {
        if (p.x < 0 || p.y < 0)
            return -1;
        int rows = Rows(hwnd, lb);
        int row = p.y / std::max(DefaultHeight(lb), 1);
        int i = lb->top + (p.x / ColumnWidth(lb)) * rows + row;
        // The row test matters for the strip under the last whole row: with 5 rows of 16 pixels, y
        // = 85 gives row 5, which would otherwise count as the top of the next column.
        return row < rows && i < (int)lb->items.size() ? i : -1;
    }
    int y = 0;
    if (p.y < 0)
        return std::max(lb->top - 1, 0);
    for (int i = lb->top; i < (int)lb->items.size(); i++) {
        int h = HeightOf(hwnd, lb, i);
        if (p.y < y + h)
            return i;
        y += h;
    }
    // Below the last row the last item is taken; an empty list gives -1.
    return (int)lb->items.size() - 1;
}

// The bar is drawn with the frame at the next paint, and only when it changed: a list that
// grows by thousands of lines between two paints draws its bar once.
// Whether an earlier invalidation still waits for its paint (nobody validated the window since).
bool StillInvalid(HWND hwnd, bool flagged) { return flagged && GetUpdateRect(hwnd, nullptr, FALSE); }

void SetBar(HWND hwnd, ListBox* lb, int bar, SCROLLINFO si)
{
    if (ListBoxStyle(hwnd) & LBS_DISABLENOSCROLL)
        si.fMask |= SIF_DISABLENOSCROLL;
    // The bar's old values and the style bits are read before the update. SetScrollInfo can show
    // or hide the bar, which changes the style, so a change of either kind calls for a new frame.
    SCROLLINFO was{sizeof was, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    DWORD shown = ListBoxStyle(hwnd) & (WS_VSCROLL | WS_HSCROLL);
    bool same = GetScrollInfo(hwnd, bar, &was) && was.nMin == si.nMin && was.nMax == si.nMax
        && was.nPage == si.nPage && was.nPos == si.nPos;
    SetScrollInfo(hwnd, bar, &si, FALSE);
    bool changed = !same || shown != (ListBoxStyle(hwnd) & (WS_VSCROLL | WS_HSCROLL));
    if (changed && !StillInvalid(hwnd, lb->frameDirty)) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
        // The call above invalidates the client area together with the frame, so both flags are
        // set.
        lb->frameDirty = lb->dirty = true;
    }
}

// Brings the scroll bars in line with the items, the window size and the position. Bars the list
// was not created with are left alone.
void UpdateScroll(HWND hwnd, ListBox* lb)
{
    if (MultiColumn(hwnd)) {
        if (!lb->hscrolls)
            return;
        int rows = Rows(hwnd, lb);
        // Rounds up to whole columns: 11 items in 5 rows need (11 + 4) / 5 = 3. The bar then
        // counts columns, not items.
        int columns = ((int)lb->items.size() + rows - 1) / rows;
        SetBar(hwnd, lb, SB_HORZ,
            SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                std::max(columns - 1, 0), (UINT)VisibleColumns(hwnd, lb), lb->top / rows, 0});
        return;
    }
    if (lb->hscrolls) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        // A wider window or a smaller extent can leave the old offset too far right, so it is
        // pulled back before the bar is set.
        lb->xScroll = std::clamp(lb->xScroll, 0, std::max(lb->extent - (int)rc.right, 0));
        SetBar(hwnd, lb, SB_HORZ,
            SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
                std::max(lb->extent - 1, 0), (UINT)std::max((int)rc.right, 0), lb->xScroll, 0});
    }
    if (!lb->scrolls)
        return;
    SetBar(hwnd, lb, SB_VERT,
        SCROLLINFO{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0,
            std::max((int)lb->items.size() - 1, 0), (UINT)Visible(hwnd, lb), lb->top, 0});
}

void Redraw(HWND hwnd, ListBox* lb)
{
    // The bars come first because SetBar may already invalidate the client area; dirty is then set
    // and the second request is skipped.
    UpdateScroll(hwnd, lb);
    if (!StillInvalid(hwnd, lb->dirty)) {
        InvalidateRect(hwnd, nullptr, TRUE);
        lb->dirty = true;
    }
}

// Scrolls to a given first item, clamped to what the list allows, and redraws just when the
// position really moves. Callers that changed something else must redraw themselves.
void SetTop(HWND hwnd, ListBox* lb, int top)
{
    if (MultiColumn(hwnd)) { // whole columns, the last page full
        int rows = Rows(hwnd, lb);
        int columns = ((int)lb->items.size() + rows - 1) / rows;
        // With 23 items, 5 rows and 3 visible columns there are 5 columns, so the first one shown
        // is at most column 2. Asking for item 20 means column 4, which is clamped to 2 and gives
        // top = 10.
        int column = std::clamp(top / rows, 0, std::max(columns - VisibleColumns(hwnd, lb), 0));
        if (column * rows != lb->top) {
            lb->top = column * rows;
            Redraw(hwnd, lb);
        }
        return;
    }
    // Keep the last page full.
    int fit = 0;
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (!VariableHeights(hwnd)) {
        fit = std::min((int)rc.bottom / std::max(DefaultHeight(lb), 1), (int)lb->items.size());
    } else {
        // Counts from the last item upwards, because with variable heights the number that fits on
        // the last page depends on those very items.
        for (int i = (int)lb->items.size() - 1, y = 0; i >= 0; i--) {
            y += HeightOf(hwnd, lb, i);
            if (y > rc.bottom)
                break;
            fit++;
        }
    }
    // At least one item counts as fitting, so an item taller than the window can still be scrolled
    // to. With 20 items and room for 6, the largest top is 14.
    int maxTop = std::max((int)lb->items.size() - std::max(fit, 1), 0);
    top = std::clamp(top, 0, maxTop);
    if (top != lb->top) {
        lb->top = top;
        Redraw(hwnd, lb);
    }
}

// Scrolls as little as needed to bring item i into view. With top at 3 and 6 rows visible, item 12
// moves top to 7, so it becomes the last row; an item above the view becomes the first.
void ShowItem(HWND hwnd, ListBox* lb, int i)
{
    if (i < 0)
        return;
    if (MultiColumn(hwnd)) {
        int rows = Rows(hwnd, lb);
        if (i < lb->top)
            SetTop(hwnd, lb, (i / rows) * rows);
        else if (i >= lb->top + Visible(hwnd, lb))
            SetTop(hwnd, lb, (i / rows - VisibleColumns(hwnd, lb) + 1) * rows);
        return;
    }
    if (i < lb->top)
        SetTop(hwnd, lb, i);
    else if (i >= lb->top + Visible(hwnd, lb))
        SetTop(hwnd, lb, i - Visible(hwnd, lb) + 1);
}

bool IsSelected(HWND hwnd, const ListBox* lb, int i)
{
    if (i < 0 || i >= (int)lb->items.size())
        return false;
    // A multiple or extended list keeps a flag per item, while a single-selection list has cur
    // alone and leaves the flags unused.
    return MultiSel(hwnd) ? lb->items[(size_t)i].selected : lb->cur == i;
}

// Without LBS_NOINTEGRALHEIGHT a list is cut to show whole items only.
void FitWholeItems(HWND hwnd, ListBox* lb)
{
    DWORD style = ListBoxStyle(hwnd);
    if (lb->combo || (style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE)))
        return;
    RECT rc, wr;
    GetClientRect(hwnd, &rc);
    int ih = std::max(DefaultHeight(lb), 1);
    // A client height of 100 with 16-pixel rows leaves 4 over, and the window shrinks to 96.
    // Taking the excess off the window's height keeps its borders as they are, and a list lower
    // than one row is left alone.
    int extra = rc.bottom % ih;
    if (extra == 0 || rc.bottom < ih)
        return;
    GetWindowRect(hwnd, &wr);
    SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Asks the owner for a height: that of one item, or with index -1 the one shared by the list.
void Measure(HWND hwnd, ListBox* lb, int index)
{
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = lb->combo ? ODT_COMBOBOX : ODT_LISTBOX;
    mi.CtlID = (UINT)GetDlgCtrlID(Source(hwnd, lb));
    mi.itemID = (UINT)std::max(index, 0);
    // Filled in beforehand with the font's height, which stands if the owner does not answer.
    mi.itemHeight = (UINT)TextHeight(FontOf(lb));
    if (index >= 0)
        mi.itemData = lb->items[(size_t)index].data;
    SendMessageA(Owner(hwnd, lb), WM_MEASUREITEM, mi.CtlID, (LPARAM)&mi);
    // The index is checked again, since the owner's handler ran in between and may have removed
    // items.
    if (index >= 0 && index < (int)lb->items.size())
        lb->items[(size_t)index].height = (int)std::max(mi.itemHeight, 1u);
    else
        lb->itemHeight = (int)std::max(mi.itemHeight, 1u);
}

// Orders text byte by byte, ignoring case through tolower. The end of a string counts as -1, below
// any character, so "ab" comes before "abc" and two strings ending together are equal.
int Compare(const std::string& a, const std::string& b)
{
    for (size_t i = 0;; i++) {
        int ca = i < a.size() ? tolower((unsigned char)a[i]) : -1;
        int cb = i < b.size() ? tolower((unsigned char)b[i]) : -1;
        if (ca != cb || ca < 0)
            return ca < cb ? -1 : ca > cb ? 1 : 0;
    }
}

// Adds one item and returns its index, LB_ERR for a bad position or LB_ERRSPACE when the list is
// full. value is text or plain data, depending on HasStrings; null text is stored as empty.
LRESULT Insert(HWND hwnd, ListBox* lb, int index, LPARAM value, bool sorted)
{
    Item it;
    if (HasStrings(hwnd))
        it.text = value ? (const char*)value : "";
    else
        it.data = (ULONG_PTR)value;
    if (lb->items.size() >= 0x7FFFFFF)
        return LB_ERRSPACE;
    if (sorted && HasStrings(hwnd)) {
        // After every item that sorts with or before it; a search, not a walk, so that filling
        // a long sorted list stays linear in its length.
        auto after = std::upper_bound(lb->items.begin(), lb->items.end(), it,
            [](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
        index = (int)(after - lb->items.begin());
    } else if (index == -1 || index == (int)lb->items.size()) {
        index = (int)lb->items.size();
    } else if (index < 0 || index > (int)lb->items.size()) {
        return LB_ERR;
    }
    lb->items.insert(lb->items.begin() + index, it);
    // The selection or caret stays on the same item: inserting at 2 moves a cur of 2 to 3.
    if (!MultiSel(hwnd) && lb->cur >= index)
        lb->cur++;
    else if (MultiSel(hwnd) && lb->cur >= index)
        lb->cur++;
    if (ListBoxStyle(hwnd) & LBS_OWNERDRAWVARIABLE)
        Measure(hwnd, lb, index);
    Redraw(hwnd, lb);
    return index;
}

// Searches from the item after the given one, wraps round and tries the given one last: with 5
// items and after = 3 the order is 4, 0, 1, 2, 3. An index outside the list starts the search at
// item 0.
int Find(HWND hwnd, const ListBox* lb, int after, const char* text, bool exact)
{
    int n = (int)lb->items.size();
    if (n == 0 || !text)
        return LB_ERR;
    if (after < -1 || after >= n)
        after = -1;
    std::string want = text;
    for (int k = 1; k <= n; k++) {
        int i = (after + k) % n;
        const Item& it = lb->items[(size_t)i];
        if (!HasStrings(hwnd)) {
            // Without strings the argument is compared as a value with the stored data and is not
            // read as text.
            if (it.data == (ULONG_PTR)text)
                return i;
            continue;
        }
        // A prefix search cuts the item to the length of the wanted text, then compares without
        // regard to case.
        std::string have = it.text.substr(0, exact ? std::string::npos : want.size());
        if (Compare(have, want) == 0)
            return i;
    }
    return LB_ERR;
}

// Mouse or key selection of one item, with Shift/Ctrl for extended lists.
bool Choose(HWND hwnd, ListBox* lb, int i, bool shift, bool ctrl, bool toggle)
{
    // The result says whether the selection changed, not whether the caret moved; callers use it
    // to decide about LBN_SELCHANGE.
    if (i < 0 || i >= (int)lb->items.size())
        return false;
    DWORD style = ListBoxStyle(hwnd);
    bool changed = false;
    if (style & LBS_NOSEL) {
        lb->cur = i;
    } else if (style & LBS_MULTIPLESEL) {
        // In a multiple-selection list a click or the space bar toggles, and other calls just move
        // the caret.
        if (toggle) {
            lb->items[(size_t)i].selected = !lb->items[(size_t)i].selected;
            changed = true;
        }
        lb->cur = i;
    } else if (style & LBS_EXTENDEDSEL) {
        // Without Shift the item becomes the new anchor. With Shift the old anchor stays, so a
        // range can be grown and shrunk from the same end.
        if (!shift || lb->anchor < 0)
            lb->anchor = i;
        int a = std::min(lb->anchor, i), b = std::max(lb->anchor, i);
        for (int k = 0; k < (int)lb->items.size(); k++) {
            // With anchor 2, a Shift click on 5 selects 2 to 5 and clears the rest. A plain click
            // is the range from i to i. Ctrl without Shift keeps the other items as they are and
            // flips item i.
            bool want
                = (k >= a && k <= b) || (ctrl && !shift && k != i && lb->items[(size_t)k].selected);
            if (ctrl && !shift && k == i)
                want = !lb->items[(size_t)k].selected;
            if (lb->items[(size_t)k].selected != want) {
                lb->items[(size_t)k].selected = want;
                changed = true;
            }
        }
        lb->cur = i;
    } else {
        changed = lb->cur != i;
        lb->cur = i;
    }
    ShowItem(hwnd, lb, i);
    Redraw(hwnd, lb);
    return changed;
}

// The pixel offset of the tab stop after `x` (relative to the text's start).
int NextTab(const ListBox* lb, int x)
{
    int unit = AverageWidth(lb);
    // A horizontal dialog unit is a quarter of the average character width. The result is at least
    // 1 pixel, so the division below cannot be by zero.
    auto px = [&](int dlu) { return std::max(dlu * unit / 4, 1); };
    if (lb->tabs.size() <= 1) {
        // No stops mean one each 32 units, and a single value repeats. With an average width of 6
        // the step is 48 pixels, so a tab at x = 50 goes to (50 / 48 + 1) * 48 = 96.
        int step = px(lb->tabs.empty() ? 32 : lb->tabs[0]);
        return (x / step + 1) * step;
    }
    for (int t : lb->tabs)
        if (px(t) > x)
            return px(t);
    return x; // past the last stop a tab adds nothing
}

// A row whose tabs go to the list's tab stops.
void TabbedRow(
    HDC dc, const ListBox* lb, const RECT& r, const std::string& text, bool selected, bool enabled)
{
    // An empty text draws just the row's background; the pieces between tabs are then written over
    // it.
    ListRow(dc, FontOf(lb), r, "", selected, enabled);
    HGDIOBJ old = SelectObject(dc, FontOf(lb));
    int mode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc,
        GetSysColor(!enabled ? COLOR_GRAYTEXT
                : selected   ? COLOR_HIGHLIGHTTEXT
                             : COLOR_WINDOWTEXT));
    int lh = TextHeight(FontOf(lb));
    int y = r.top + std::max((int)(r.bottom - r.top - lh) / 2, 0);
    int x = 0;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        // After the last tab the count is npos, which takes the rest of the text.
        std::string part = text.substr(start, tab == std::string::npos ? tab : tab - start);
        TextOut(dc, r.left + 2 + x, y, part.c_str(), (int)part.size());
        x += TextWidth(FontOf(lb), part);
        if (tab == std::string::npos)
            break;
        // Tab stops are measured from the start of the text, so x leaves out the 2-pixel margin.
        x = NextTab(lb, x);
        start = tab + 1;
    }
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

// Draws the rows from top until one starts outside the client area. The owner chooses the
// background through WM_CTLCOLORLISTBOX, and a null answer falls back to the default brush.
void Paint(HWND hwnd, ListBox* lb, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    bool enabled = IsWindowEnabled(Source(hwnd, lb)) != FALSE;
    HBRUSH back = nullptr;
    HWND owner = Owner(hwnd, lb);
    if (owner)
        back
            = (HBRUSH)SendMessageA(owner, WM_CTLCOLORLISTBOX, (WPARAM)dc, (LPARAM)Source(hwnd, lb));
    if (!back)
        back = DefaultColor(dc, WM_CTLCOLORLISTBOX);
    FillRect(dc, &rc, back);
    bool owned = OwnerDraw(hwnd);
    for (int i = lb->top; i < (int)lb->items.size(); i++) {
        RECT r;
        ItemRect(hwnd, lb, i, &r);
        if (r.top >= rc.bottom || r.left >= rc.right)
            break;
        bool sel = IsSelected(hwnd, lb, i);
        bool focus = lb->focused && i == lb->cur;
        if (owned) {
            DRAWITEMSTRUCT di{};
            di.CtlType = lb->combo ? ODT_COMBOBOX : ODT_LISTBOX;
            di.CtlID = (UINT)GetDlgCtrlID(Source(hwnd, lb));
            di.itemID = (UINT)i;
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState
                = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            // The item window is the list itself even when the ID and type above are the combo's.
            di.hwndItem = hwnd;
            di.hDC = dc;
            di.rcItem = r;
            di.itemData = lb->items[(size_t)i].data;
            SendMessageA(owner, WM_DRAWITEM, di.CtlID, (LPARAM)&di);
            continue;
        }
        if (!MultiColumn(hwnd) && lb->xScroll > 0) {
            // The row is moved left and stretched to the full extent, so the highlight reaches as
            // far as the text can. A 100-pixel row scrolled by 30 with an extent of 200 runs from
            // -30 to 170.
            r.left -= lb->xScroll;
            r.right = std::max(r.right - lb->xScroll, r.left + lb->extent);
        }
        if (ListBoxStyle(hwnd) & LBS_USETABSTOPS)
            TabbedRow(dc, lb, r, lb->items[(size_t)i].text, sel, enabled);
        else
            ListRow(dc, FontOf(lb), r, lb->items[(size_t)i].text, sel, enabled);
        if (focus)
            FocusFrame(dc, r);
    }
    // An empty list has no row to carry the focus frame, so it is drawn where the first one would
    // be.
    if (lb->focused && lb->items.empty())
        FocusFrame(dc, RECT{0, 0, rc.right, DefaultHeight(lb)});
}

// Moves the caret or selection for a key. With no current item the arrow keys go to the first one,
// and the target is clamped to the list afterwards.
void Key(HWND hwnd, ListBox* lb, int vk)
{
    int n = (int)lb->items.size();
    if (n == 0)
        return;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    int page = Visible(hwnd, lb);
    int at = std::max(lb->cur, 0), to = at;
    int across = MultiColumn(hwnd) ? Rows(hwnd, lb) : 1; // left and right go a column over
    switch (vk) {
    case VK_UP:
        to = lb->cur < 0 ? 0 : at - 1;
        break;
    case VK_LEFT:
        to = lb->cur < 0 ? 0 : at - across;
        break;
    case VK_DOWN:
        to = lb->cur < 0 ? 0 : at + 1;
        break;
    case VK_RIGHT:
        to = lb->cur < 0 ? 0 : at + across;
        break;
    case VK_PRIOR:
        // Paging moves one less than a page, so one row stays in view for orientation: with 6
        // rows, item 10 goes to 5 or 15.
        to = at - page + 1;
        break;
    case VK_NEXT:
        to = at + page - 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    case VK_SPACE:
        if (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) {
            if (Choose(hwnd, lb, at, false, false, true))
                ListNotify(hwnd, lb, LBN_SELCHANGE);
        }
        return;
    default:
        return;
    }
    to = std::clamp(to, 0, n - 1);
    // Arrow keys in a multiple-selection list move just the caret; the space bar above does the
    // selecting.
    if (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) {
        lb->cur = to;
        ShowItem(hwnd, lb, to);
        Redraw(hwnd, lb);
        return;
    }
    bool changed = Choose(hwnd, lb, to, shift, false, false);
    // An extended list sends the notification for each such key, even when the selection came out
    // the same.
    if (changed || (ListBoxStyle(hwnd) & LBS_EXTENDEDSEL))
        ListNotify(hwnd, lb, LBN_SELCHANGE);
}

} // namespace

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The shared pointer is held for the whole message, so lb stays valid even if a notification
    // handler destroys the window.
    auto sp = Get<ListBox>(hwnd);
    if (!sp) {
        if (msg == WM_NCCREATE) {
            auto st = std::make_shared<ListBox>();
            auto* cs = (CREATESTRUCTA*)lParam;
            // Taken from the creation styles, because the window's own WS_VSCROLL and WS_HSCROLL
            // bits change as the bars are shown and hidden.
            st->scrolls = cs && (cs->style & WS_VSCROLL);
            st->hscrolls = cs && (cs->style & WS_HSCROLL);
            Attach(hwnd, st);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(sp.get(), hwnd, msg, wParam, lParam, &common)) {
        // A new font changes the row height, so the window is cut to whole rows again and the bars
        // are recomputed.
        if (msg == WM_SETFONT) {
            FitWholeItems(hwnd, sp.get());
            UpdateScroll(hwnd, sp.get());
        }
        return common;
    }
    ListBox* lb = sp.get();
    // Counted once at the start of the message. Code that adds or removes items, or lets a handler
    // do so, must ask items.size() again.
    int n = (int)lb->items.size();
    auto valid = [&](int i) { return i >= 0 && i < n; };
    switch (msg) {
    case WM_CREATE:
        // The owner's row height has to be known before the window is cut to whole rows.
        if (ListBoxStyle(hwnd) & LBS_OWNERDRAWFIXED)
            Measure(hwnd, lb, -1);
        FitWholeItems(hwnd, lb);
        UpdateScroll(hwnd, lb);
        return 0;
    case KELBOR_LB_SETCOMBO:
        lb->combo = (HWND)wParam;
        // The owner and the control ID have just changed to the combo's, so the row height is
        // asked for again.
        if (ListBoxStyle(hwnd) & LBS_OWNERDRAWFIXED)
            Measure(hwnd, lb, -1);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // Cleared before drawing, so a change made by an owner-draw handler can invalidate the
        // list again.
        lb->dirty = false;
        return PaintWith(hwnd, [&](HDC dc) { Paint(hwnd, lb, dc); });
    case WM_NCPAINT:
        lb->frameDirty = false;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        // A larger window may leave a gap under the last item, which SetTop closes. The bars are
        // updated separately because the page size changed even if top did not.
        SetTop(hwnd, lb, lb->top);
        UpdateScroll(hwnd, lb);
        return 0;
    case WM_SETFOCUS:
        lb->focused = true;
        Redraw(hwnd, lb);
        ListNotify(hwnd, lb, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        lb->focused = false;
        Redraw(hwnd, lb);
        ListNotify(hwnd, lb, LBN_KILLFOCUS);
        return 0;
    case WM_VSCROLL: {
        SetTop(hwnd, lb,
            ScrollCodeTarget(
                LOWORD(wParam), lb->top, 1, Visible(hwnd, lb), n, (int)(short)HIWORD(wParam)));
        return 0;
    }
    case WM_HSCROLL: {
        if (!MultiColumn(hwnd)) {
            if (!lb->hscrolls)
                return 0;
            RECT rc;
            GetClientRect(hwnd, &rc);
            MeasureFont(lb);
            int x = lb->xScroll, page = std::max((int)rc.right, 1);
            switch (LOWORD(wParam)) {
            case SB_LINELEFT:
                x -= lb->fontAverage;
                break;
            case SB_LINERIGHT:
                x += lb->fontAverage;
                break;
            case SB_PAGELEFT:
                x -= page;
                break;
            case SB_PAGERIGHT:
                x += page;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                x = (int)(short)HIWORD(wParam);
                break;
            case SB_LEFT:
                x = 0;
                break;
            case SB_RIGHT:
                x = lb->extent;
                break;
            }
            // SB_RIGHT aims past the end and relies on this clamp: an extent of 300 in a 200-pixel
            // window stops at 100.
            lb->xScroll = std::clamp(x, 0, std::max(lb->extent - (int)rc.right, 0));
            Redraw(hwnd, lb);
            return 0;
        }
        int rows = Rows(hwnd, lb), column = lb->top / rows;
        int page = VisibleColumns(hwnd, lb);
        switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            column--;
            break;
        case SB_LINERIGHT:
            column++;
            break;
        case SB_PAGELEFT:
            column -= page;
            break;
        case SB_PAGERIGHT:
            column += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            column = (int)(short)HIWORD(wParam);
            break;
        case SB_LEFT:
            column = 0;
            break;
        case SB_RIGHT:
            // More columns than there can be; SetTop brings it back to the last full page.
            column = n;
            break;
        }
        SetTop(hwnd, lb, std::max(column, 0) * rows);
        return 0;
    }
    case LB_SETCOLUMNWIDTH:
        lb->columnWidth = (int)wParam;
        SetTop(hwnd, lb, lb->top);
        // Needed as well, because SetTop redraws just when the position moves, and new widths
        // shift the columns in any case.
        Redraw(hwnd, lb);
        return 0;
    case LB_SETTABSTOPS: {
        if (!(ListBoxStyle(hwnd) & LBS_USETABSTOPS))
            return FALSE;
        int count = (int)wParam;
        const int* stops = (const int*)lParam;
        if (count < 0 || (count > 0 && !stops))
            return FALSE;
        for (int k = 0; k < count; k++)
            if (stops[k] <= (k ? stops[k - 1] : 0))
                return FALSE; // stops must grow
        lb->tabs.assign(stops, stops + count);
        Redraw(hwnd, lb);
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        if (!lb->combo && GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus sends notifications, and a handler may have destroyed the window.
        if (!IsWindow(hwnd))
            return 0;
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lb->combo && GetCapture() == hwnd) {
            // An open drop-down holds the mouse: a press on its own scroll bar scrolls it.
            POINT screen = p;
            // While the mouse is captured, presses on the bar arrive as client messages, so the
            // hit test has to be done by hand in screen coordinates.
            ClientToScreen(hwnd, &screen);
            const LRESULT hit = SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
            if (hit == HTVSCROLL) {
                TrackWindowScrollBar(hwnd, (int)hit, screen);
                // Tracking the bar can lose the capture that the open drop-down depends on, so it
                // is taken back if the list is still on screen.
                if (IsWindow(hwnd) && IsWindowVisible(hwnd) && GetCapture() != hwnd)
                    SetCapture(hwnd);
                return 0;
            }
        }
        int i = ItemAt(hwnd, lb, p);
        if (i >= 0) {
            bool multi = (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) != 0;
            // The change is just remembered here. A drag can pass over many items, and the parent
            // hears of it once, at the release.
            lb->changed
                |= Choose(hwnd, lb, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, multi);
        }
        if (!lb->combo) {
            lb->tracking = true;
            SetCapture(hwnd);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (lb->combo && GetCapture() == hwnd) { // an open drop-down follows the mouse
            RECT rc;
            GetClientRect(hwnd, &rc);
            if (PtInRect(&rc, p)) {
                int i = ItemAt(hwnd, lb, p);
                if (i != lb->cur && i >= 0) {
                    // Moving over an open drop-down moves the highlight without Choose, so nothing
                    // scrolls and no change is recorded.
                    lb->cur = i;
                    Redraw(hwnd, lb);
                }
            }
            return 0;
        }
        // A multiple-selection list is left out, since dragging would toggle the items it crosses.
        // An extended list passes Shift as held, so the range grows from the anchor set by the
        // press.
        if (lb->tracking && !(ListBoxStyle(hwnd) & LBS_MULTIPLESEL)) {
            int i = ItemAt(hwnd, lb, p);
            if (i >= 0 && i != lb->cur)
                lb->changed
                    |= Choose(hwnd, lb, i, (ListBoxStyle(hwnd) & LBS_EXTENDEDSEL) != 0, false, false);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (lb->combo) {
            if (lb->changed) { // a simple combo's list
                // Reset before the notification, so a message arriving during the handler does not
                // send it twice.
                lb->changed = false;
                ListNotify(hwnd, lb, LBN_SELCHANGE);
                if (!IsWindow(hwnd))
                    return 0;
            }
            RECT rc;
            GetClientRect(hwnd, &rc);
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The combo learns whether the button was released over the list or outside it.
            SendMessageA(lb->combo, KELBOR_CB_LISTUP, PtInRect(&rc, p) ? 1 : 0, 0);
            return 0;
        }
        bool was = lb->tracking;
        // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED straight away.
        lb->tracking = false;
        if (was)
            ReleaseCapture();
        if (lb->changed) {
            lb->changed = false;
            ListNotify(hwnd, lb, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The second press of a double click arrives as this message in place of WM_LBUTTONDOWN,
        // so it is handled as a press first. The selection is then up to date when LBN_DBLCLK is
        // sent.
        ListBoxProc(hwnd, WM_LBUTTONDOWN, wParam, lParam);
        if (IsWindow(hwnd))
            ListNotify(hwnd, lb, LBN_DBLCLK);
        return 0;
    case WM_CAPTURECHANGED:
        lb->tracking = false;
        return 0;
    case WM_MOUSEWHEEL: {
        // Three rows a notch, as the system's wheel setting has it by default.
        const int notches = (int)(short)HIWORD(wParam) / WHEEL_DELTA;
        // Less than a full notch is ignored: 60 / 120 is 0. A positive value turns the wheel away
        // from the user and scrolls up, so -240 moves top down by 6 rows, or by 2 columns in a
        // multi-column list.
        if (notches == 0 || n == 0)
            return 0;
        if (MultiColumn(hwnd))
            SetTop(hwnd, lb, lb->top - notches * Rows(hwnd, lb));
        else
            SetTop(hwnd, lb, lb->top - notches * 3);
        return 0;
    }
    case WM_KEYDOWN:
        if (lb->combo)
            return SendMessageA(lb->combo, KELBOR_CB_LISTKEY, wParam, lParam);
        Key(hwnd, lb, (int)wParam);
        return 0;
    case WM_CHAR: {
        if (lb->combo || !HasStrings(hwnd) || wParam < 32)
            return 0;
        char s[2] = {(char)wParam, 0};
        // The search starts after the current item and wraps, so typing the same letter again
        // steps through the items that begin with it.
        int i = Find(hwnd, lb, lb->cur, s, false);
        if (i >= 0 && !(ListBoxStyle(hwnd) & LBS_MULTIPLESEL)) {
            Choose(hwnd, lb, i, false, false, false);
            ListNotify(hwnd, lb, LBN_SELCHANGE);
        }
        return 0;
    }
    case LB_ADDSTRING:
        return Insert(hwnd, lb, -1, lParam, (ListBoxStyle(hwnd) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        return Insert(hwnd, lb, (int)wParam, lParam, false);
    case LB_DELETESTRING: {
        int i = (int)wParam;
        if (!valid(i))
            return LB_ERR;
        // Kept because WM_DELETEITEM, sent after the item has gone, still has to carry its data.
        Item gone = lb->items[(size_t)i];
        lb->items.erase(lb->items.begin() + i);
        // Deleting the current item leaves a single-selection list with no selection. In a
        // multiple one the caret goes to the item that moved into its place, or to the new last
        // one, and becomes -1 when the list is empty.
        if (lb->cur == i)
            lb->cur = MultiSel(hwnd) ? std::min(i, (int)lb->items.size() - 1) : -1;
        else if (lb->cur > i)
            lb->cur--;
        if (lb->anchor >= (int)lb->items.size())
            lb->anchor = -1;
        SetTop(hwnd, lb, lb->top);
        Redraw(hwnd, lb);
        if (OwnerDraw(hwnd) && !HasStrings(hwnd)) {
            DELETEITEMSTRUCT di{};
            di.CtlType = lb->combo ? ODT_COMBOBOX : ODT_LISTBOX;
            di.CtlID = (UINT)GetDlgCtrlID(Source(hwnd, lb));
            di.itemID = (UINT)i;
            di.hwndItem = hwnd;
            di.itemData = gone.data;
            SendMessageA(Owner(hwnd, lb), WM_DELETEITEM, di.CtlID, (LPARAM)&di);
        }
        // Returns the number of items left, or 0 if the owner's handler destroyed the window.
        return (LRESULT)(Get<ListBox>(hwnd) ? lb->items.size() : 0);
    }
    case LB_RESETCONTENT:
        lb->items.clear();
        lb->cur = lb->anchor = -1;
        lb->top = 0;
        Redraw(hwnd, lb);
        return 0;
    case LB_GETCOUNT:
        return n;
    case LB_GETTEXT: {
        int i = (int)wParam;
        if (!valid(i) || !lParam)
            return LB_ERR;
        if (!HasStrings(hwnd)) {
            memcpy((void*)lParam, &lb->items[(size_t)i].data, sizeof(ULONG_PTR));
            return sizeof(ULONG_PTR);
        }
        const std::string& t = lb->items[(size_t)i].text;
        // The message carries no buffer size, so the caller must provide LB_GETTEXTLEN plus one
        // byte for the terminator.
        memcpy((char*)lParam, t.c_str(), t.size() + 1);
        return (LRESULT)t.size();
    }
    case LB_GETTEXTLEN:
        if (!valid((int)wParam))
            return LB_ERR;
        return HasStrings(hwnd) ? (LRESULT)lb->items[wParam].text.size()
                                : (LRESULT)sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        if (!valid((int)wParam))
            return LB_ERR;
        return (LRESULT)lb->items[wParam].data;
    case LB_SETITEMDATA:
        if (!valid((int)wParam))
            return LB_ERR;
        lb->items[wParam].data = (ULONG_PTR)lParam;
        return 0;
    case LB_SETCURSEL: {
        if (MultiSel(hwnd))
            return LB_ERR;
        int i = (int)wParam;
        // An index outside the list, such as -1, clears the selection; the answer is LB_ERR even
        // though that worked.
        if (!valid(i)) {
            lb->cur = -1;
            Redraw(hwnd, lb);
            return LB_ERR;
        }
        lb->cur = i;
        ShowItem(hwnd, lb, i);
        Redraw(hwnd, lb);
        return i;
    }
    case LB_GETCURSEL:
        if (MultiSel(hwnd))
            return valid(lb->cur) ? lb->cur : (n ? 0 : LB_ERR);
        return valid(lb->cur) ? lb->cur : LB_ERR;
    case LB_SETSEL: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        int i = (int)lParam;
        // -1 stands for the whole list and leaves the caret where it was; a single index moves the
        // caret there too.
        if (i == -1) {
            for (auto& it : lb->items)
                it.selected = wParam != 0;
        } else if (valid(i)) {
            lb->items[(size_t)i].selected = wParam != 0;
            lb->cur = i;
        } else {
            return LB_ERR;
        }
        Redraw(hwnd, lb);
        return 0;
    }
    case LB_GETSEL:
        if (!valid((int)wParam))
            return LB_ERR;
        return IsSelected(hwnd, lb, (int)wParam) ? 1 : 0;
    case LB_GETSELCOUNT: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        return std::count_if(
            lb->items.begin(), lb->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(hwnd) || !lParam)
            return LB_ERR;
        int* out = (int*)lParam;
        int k = 0;
        // Stops at the caller's array size, so the count returned may be below the number
        // selected.
        for (int i = 0; i < n && k < (int)wParam; i++)
            if (lb->items[(size_t)i].selected)
                out[k++] = i;
        return k;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(hwnd))
            return LB_ERR;
        int a = msg == LB_SELITEMRANGE ? LOWORD(lParam) : (int)wParam;
        int b = msg == LB_SELITEMRANGE ? HIWORD(lParam) : (int)lParam;
        // LB_SELITEMRANGEEX tells clearing from selecting by the order of the two ends, so this
        // must be read before they are swapped: 7 and 3 clear items 3 to 7.
        bool on = msg == LB_SELITEMRANGE ? wParam != 0 : a <= b;
        if (a > b)
            std::swap(a, b);
        for (int i = std::max(a, 0); i <= std::min(b, n - 1); i++)
            lb->items[(size_t)i].selected = on;
        Redraw(hwnd, lb);
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(hwnd, lb, (int)wParam, (const char*)lParam, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = Find(hwnd, lb, (int)wParam, (const char*)lParam, false);
        if (i < 0)
            return LB_ERR;
        // In a multiple list the found item joins the selection and the others keep their state;
        // in a single one cur below is the selection.
        if (MultiSel(hwnd))
            lb->items[(size_t)i].selected = true;
        lb->cur = i;
        ShowItem(hwnd, lb, i);
        Redraw(hwnd, lb);
        return i;
    }
    case LB_GETTOPINDEX:
        return lb->top;
    case LB_SETTOPINDEX:
        // An empty list accepts index 0, which is where it already stands.
        if (!valid((int)wParam) && !(n == 0 && wParam == 0))
            return LB_ERR;
        SetTop(hwnd, lb, (int)wParam);
        return 0;
    case LB_GETITEMHEIGHT:
        if ((ListBoxStyle(hwnd) & LBS_OWNERDRAWVARIABLE) && valid((int)wParam))
            return lb->items[wParam].height;
        return DefaultHeight(lb);
    case LB_SETITEMHEIGHT: {
        int h = (int)LOWORD(lParam);
        if (h <= 0 || h > 255)
            return LB_ERR;
        // With variable heights one item is changed; otherwise the new height holds for the whole
        // list and the index is ignored.
        if (ListBoxStyle(hwnd) & LBS_OWNERDRAWVARIABLE) {
            if (!valid((int)wParam))
                return LB_ERR;
            lb->items[wParam].height = h;
        } else {
            lb->itemHeight = h;
        }
        Redraw(hwnd, lb);
        return 0;
    }
    case LB_GETITEMRECT:
        if (!lParam || !ItemRect(hwnd, lb, (int)wParam, (RECT*)lParam))
            return LB_ERR;
        return 1;
    case LB_ITEMFROMPOINT: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT rc;
        GetClientRect(hwnd, &rc);
        // The low word is the nearest item and the high word is 1 when the point lies outside.
        if (n == 0)
            return MAKELONG(0, 1);
        int i = ItemAt(hwnd, lb, p);
        if (i < 0) // past a multi-column list's items: the nearest is the last
            return MAKELONG(n - 1, 1);
        return MAKELONG(i, PtInRect(&rc, p) ? 0 : 1);
    }
    case LB_SETCARETINDEX:
        if (!valid((int)wParam))
            return LB_ERR;
        // In a single-selection list cur is the selection, so the caret message just scrolls the
        // item into view and leaves it alone.
        if (MultiSel(hwnd))
            lb->cur = (int)wParam;
        ShowItem(hwnd, lb, (int)wParam);
        Redraw(hwnd, lb);
        return 0;
    case LB_GETCARETINDEX:
        return valid(lb->cur) ? lb->cur : 0;
    case LB_SETANCHORINDEX:
        if (!valid((int)wParam))
            return LB_ERR;
        lb->anchor = (int)wParam;
        return 0;
    case LB_GETANCHORINDEX:
        return lb->anchor;
    case LB_SETHORIZONTALEXTENT:
        lb->extent = std::max((int)wParam, 0);
        // Redraw goes through UpdateScroll, which pulls the sideways offset back if the extent has
        // shrunk.
        Redraw(hwnd, lb);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return lb->extent;
    case WM_ENABLE:
        // Text colours depend on the enabled state, so the rows must be drawn again.
        Redraw(hwnd, lb);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Both classes share one procedure; a drop-down list turns into a combo's list when
// KELBOR_LB_SETCOMBO arrives. CS_SAVEBITS suits a window that covers others for a short time.
void RegisterListBox()
{
    RegisterControlClass("ListBox", ListBoxProc, CS_DBLCLKS, nullptr);
    RegisterControlClass("ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, nullptr);
}

} // namespace ctl
