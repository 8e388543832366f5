// The tab control: a row of tabs (several rows with TCS_MULTILINE, the selected tab's row next
// to the page) over a raised page. Selecting asks the parent first (TCN_SELCHANGING, which may
// refuse) and tells it after (TCN_SELCHANGE).
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

// The text is an owned copy, so the caller's buffer may go once the message returns. The image
// index is only stored and handed back; PaintTabs draws the text alone.
struct Tab {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    RECT rect{}; // laid out, without the selected tab's outset
};

// sel is an index into tabs, or -1 when none is selected. rows comes from LayOut and stays at
// least 1 even with no tabs, so PageTop has a row to count.
struct TabControl : State {
    std::vector<Tab> tabs;
    int sel = -1;
    int rows = 1;
};

// The height follows the font, so a new font needs a new layout as well as a repaint.
int TabHeight(TabControl* st) { return TextHeight(FontOf(st)) + 6; }

// Works in two passes: the first deals the tabs into rows with x counted from 0, the second moves
// each row to its place and stretches it. The rectangles and the row count are cached for painting
// and hit tests, so this has to run after every change of tabs, texts, selection, font or size.
void LayOut(HWND hwnd, TabControl* st)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Leaves 2 pixels free on each side; the lower bound keeps the width positive in a tiny
    // window.
    int width = std::max((int)rc.right - 4, 1);
    bool multi = (GetWindowLongA(hwnd, GWL_STYLE) & TCS_MULTILINE) != 0;
    int h = TabHeight(st);
    HFONT font = FontOf(st);
    // Rows of tabs as they fit, in order.
    std::vector<std::vector<int>> rows(1);
    int x = 0;
    for (int i = 0; i < (int)st->tabs.size(); i++) {
        int w = TextWidth(font, st->tabs[i].text) + 12;
        // With a width of 100, tabs of 40, 50 and 30 put the third at x = 90, and 120 is too much,
        // so it opens a second row. The test for x > 0 keeps a tab wider than the control from
        // leaving an empty row before it.
        if (multi && x > 0 && x + w > width) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(i);
        st->tabs[i].rect = RECT{x, 0, x + w, h};
        x += w;
    }
    st->rows = (int)rows.size();
    // The selected tab's row goes next to the page; the others keep their order above it.
    int selRow = 0;
    for (int r = 0; r < (int)rows.size(); r++)
        if (std::find(rows[r].begin(), rows[r].end(), st->sel) != rows[r].end())
            selRow = r;
    // Maps slots from top to bottom to row numbers: with three rows and the selection in row 0 the
    // order is 1, 2, 0.
    std::vector<int> order;
    for (int r = 0; r < (int)rows.size(); r++)
        if (r != selRow)
            order.push_back(r);
    order.push_back(selRow);
    for (int slot = 0; slot < (int)order.size(); slot++) {
        auto& row = rows[(size_t)order[(size_t)slot]];
        // Happens only with no tabs at all, when the one starting row stays empty; back() below
        // needs an element.
        if (row.empty())
            continue;
        // Still the first pass's coordinate, as a row's rectangles are rewritten only in its own
        // turn.
        int used = st->tabs[(size_t)row.back()].rect.right;
        // Several rows fill the width; a single row keeps its natural widths.
        int extra = st->rows > 1 ? std::max(width - used, 0) : 0;
        int y = 2 + slot * h;
        int shift = 0;
        for (size_t k = 0; k < row.size(); k++) {
            Tab& t = st->tabs[(size_t)row[k]];
            // The first tabs take the remainder one pixel each: 11 spare pixels over 4 tabs give
            // 3, 3, 3 and 2. shift adds up what the earlier tabs gained, so the tabs stay adjacent
            // and the last one ends at the full width.
            int grow = extra / (int)row.size() + ((int)k < extra % (int)row.size() ? 1 : 0);
            t.rect = RECT{2 + t.rect.left + shift, y, 2 + t.rect.right + shift + grow, y + h};
            shift += grow;
        }
    }
}

// Equals the bottom of the lowest row: with tabs 19 high, two rows give 2 + 38 = 40.
int PageTop(TabControl* st) { return 2 + st->rows * TabHeight(st); }

int HitTest(TabControl* st, POINT pt)
{
    // The selected tab is drawn 2 pixels larger on each side and over its neighbours, so it is
    // tried first with that outset; otherwise a click on its overlapping edge would pick the tab
    // beside it.
    if (st->sel >= 0 && st->sel < (int)st->tabs.size()) {
        RECT r = st->tabs[(size_t)st->sel].rect;
        InflateRect(&r, 2, 2);
        if (PtInRect(&r, pt))
            return st->sel;
    }
    for (int i = 0; i < (int)st->tabs.size(); i++)
        if (PtInRect(&st->tabs[(size_t)i].rect, pt))
            return i;
    return -1;
}

// Paints from the rectangles LayOut left behind. The order matters: background, page frame,
// unselected tabs, then the selected one over them all.
void PaintTabs(HWND hwnd, TabControl* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(dc, &rc, ParentColor(hwnd, dc, WM_CTLCOLORSTATIC));
    int top = PageTop(st);
    Edge(dc, RECT{rc.left, top - 2, rc.right, rc.bottom}, EDGE_RAISED);
    HFONT font = FontOf(st);
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    auto drawTab = [&](int i) {
        RECT r = st->tabs[(size_t)i].rect;
        bool selected = i == st->sel;
        if (selected)
            InflateRect(&r, 2, 2), r.bottom -= 1;
        FillSys(dc, RECT{r.left, r.top, r.right, r.bottom + (selected ? 1 : 0)}, COLOR_3DFACE);
        FillSys(dc, RECT{r.left, r.top + 2, r.left + 1, r.bottom}, COLOR_3DHILIGHT);
        FillSys(dc, RECT{r.left + 1, r.top + 1, r.left + 2, r.top + 2}, COLOR_3DHILIGHT);
        FillSys(dc, RECT{r.left + 2, r.top, r.right - 2, r.top + 1}, COLOR_3DHILIGHT);
        FillSys(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.top + 2}, COLOR_3DDKSHADOW);
        FillSys(dc, RECT{r.right - 1, r.top + 2, r.right, r.bottom}, COLOR_3DDKSHADOW);
        FillSys(dc, RECT{r.right - 2, r.top + 2, r.right - 1, r.bottom}, COLOR_3DSHADOW);
        RECT text = r;
        InflateRect(&text, -4, -2);
        Label(dc, font, text, st->tabs[(size_t)i].text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
            enabled, GetSysColor(COLOR_BTNTEXT));
        if (selected && GetFocus() == hwnd) {
            RECT f = r;
            InflateRect(&f, -3, -3);
            FocusFrame(dc, f);
        }
    };
    for (int i = 0; i < (int)st->tabs.size(); i++)
        if (i != st->sel)
            drawTab(i);
    if (st->sel >= 0 && st->sel < (int)st->tabs.size())
        drawTab(st->sel); // last: it overlaps its neighbours and the page's top edge
}

// The send is synchronous, so the parent may change or destroy the control before this returns;
// callers check the window again before using it. Without a parent the answer is 0, which Choose
// takes as consent.
LRESULT Tell(HWND hwnd, UINT code)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return 0;
    NMHDR hdr{hwnd, (UINT_PTR)GetDlgCtrlID(hwnd), code};
    return SendMessageA(parent, WM_NOTIFY, hdr.idFrom, (LPARAM)&hdr);
}

// Selection by the user: the parent may refuse; answers whether it changed.
bool Choose(HWND hwnd, std::shared_ptr<TabControl> st, int index)
{
    // Choosing the tab already selected ends here with no notification, which also covers an arrow
    // key pressed at either end of the row.
    if (index < 0 || index >= (int)st->tabs.size() || index == st->sel)
        return false;
    // A nonzero answer refuses the change. The shared pointer passed by value keeps the state
    // alive even if the handler destroys the window.
    if (Tell(hwnd, TCN_SELCHANGING) || !IsWindow(hwnd))
        return false;
    if (index >= (int)st->tabs.size())
        return false; // the parent removed tabs meanwhile
    // Selection and layout are updated before TCN_SELCHANGE, so a parent that asks for
    // TCM_GETCURSEL in its handler gets the new tab.
    st->sel = index;
    LayOut(hwnd, st.get());
    InvalidateRect(hwnd, nullptr, TRUE);
    Tell(hwnd, TCN_SELCHANGE);
    return true;
}

// An index of -1 turns negative as an int and is refused.
bool Valid(TabControl* st, WPARAM i) { return (int)i >= 0 && (int)i < (int)st->tabs.size(); }

// Copies only the fields named in the mask, so TCM_SETITEMA leaves the others as they were. A null
// text pointer leaves the text alone.
void Store(Tab& t, const TCITEMA* item)
{
    if ((item->mask & TCIF_TEXT) && item->pszText)
        t.text = item->pszText;
    if (item->mask & TCIF_IMAGE)
        t.image = item->iImage;
    if (item->mask & TCIF_PARAM)
        t.param = item->lParam;
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Holding the shared pointer here keeps the state valid until the procedure returns, whatever
    // a notified parent does. Until WM_NCCREATE attaches a state, messages go to the default
    // procedure.
    auto st = Get<TabControl>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<TabControl>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common)) {
        // Text widths and the tab height both depend on the font.
        if (msg == WM_SETFONT)
            LayOut(hwnd, st.get());
        return common;
    }
    auto changed = [&] {
        LayOut(hwnd, st.get());
        InvalidateRect(hwnd, nullptr, TRUE);
    };
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_ERASEBKGND:
        // Claims the erase as done, since PaintTabs fills the whole client area itself.
        return 1;
    case WM_SIZE:
        changed();
        return 0;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintTabs(hwnd, st.get(), dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        int i = HitTest(st.get(), pt);
        if (i < 0)
            return 0;
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & TCS_FOCUSNEVER))
            SetFocus(hwnd);
        // SetFocus sends messages at once, and their handlers may destroy the window.
        if (!IsWindow(hwnd))
            return 0;
        Choose(hwnd, st, i);
        if (IsWindow(hwnd))
            Tell(hwnd, NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_LEFT || wParam == VK_RIGHT) {
            int count = (int)st->tabs.size();
            // clamp needs a lower bound no greater than the upper, hence the test for tabs. With
            // none selected, sel is -1 and either arrow gives 0.
            if (count > 0)
                Choose(hwnd, st, std::clamp(st->sel + (wParam == VK_LEFT ? -1 : 1), 0, count - 1));
            return 0;
        }
        break;
    case TCM_GETITEMCOUNT:
        return (LRESULT)st->tabs.size();
    case TCM_INSERTITEMA: {
        const TCITEMA* item = (const TCITEMA*)lParam;
        if (!item || (int)wParam < 0)
            return -1;
        // An index past the end appends, and the answer is the index really used.
        size_t at = std::min((size_t)wParam, st->tabs.size());
        Tab t;
        Store(t, item);
        st->tabs.insert(st->tabs.begin() + (long)at, t);
        // With nothing selected, tab 0 becomes selected without a notification, wherever the new
        // tab went. Otherwise the selection follows its tab: with tab 1 selected, an insertion at
        // 1 makes it 2.
        if (st->sel < 0)
            st->sel = 0;
        else if ((int)at <= st->sel)
            st->sel++;
        changed();
        return (LRESULT)at;
    }
    case TCM_SETITEMA:
        if (!Valid(st.get(), wParam) || !lParam)
            return FALSE;
        Store(st->tabs[wParam], (const TCITEMA*)lParam);
        changed();
        return TRUE;
    case TCM_GETITEMA: {
        TCITEMA* item = (TCITEMA*)lParam;
        if (!Valid(st.get(), wParam) || !item)
            return FALSE;
        const Tab& t = st->tabs[wParam];
        // cchTextMax counts the terminating zero: a buffer of 5 gets at most 4 characters.
        // Requiring it to be positive keeps the subtraction from going below zero.
        if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
            size_t n = std::min(t.text.size(), (size_t)item->cchTextMax - 1);
            memcpy(item->pszText, t.text.data(), n);
            item->pszText[n] = 0;
        }
        if (item->mask & TCIF_IMAGE)
            item->iImage = t.image;
        if (item->mask & TCIF_PARAM)
            item->lParam = t.param;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (!Valid(st.get(), wParam))
            return FALSE;
        st->tabs.erase(st->tabs.begin() + (long)wParam);
        // Removing the selected tab leaves none selected, as removing a tab before it shifts it.
        if ((int)wParam == st->sel)
            st->sel = -1;
        else if ((int)wParam < st->sel)
            st->sel--;
        changed();
        return TRUE;
    case TCM_DELETEALLITEMS:
        st->tabs.clear();
        st->sel = -1;
        changed();
        return TRUE;
    case TCM_GETITEMRECT:
        if (!Valid(st.get(), wParam) || !lParam)
            return FALSE;
        *(RECT*)lParam = st->tabs[wParam].rect;
        return TRUE;
    case TCM_GETCURSEL:
        return st->sel;
    case TCM_SETCURSEL: {
        // Set by the program: no notifications.
        if (!Valid(st.get(), wParam))
            return -1;
        int old = st->sel;
        st->sel = (int)wParam;
        changed();
        return old;
    }
    case TCM_HITTEST: {
        TCHITTESTINFO* info = (TCHITTESTINFO*)lParam;
        if (!info)
            return -1;
        int i = HitTest(st.get(), info->pt);
        info->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return i;
    }
    case TCM_GETROWCOUNT:
        return st->rows;
    case TCM_ADJUSTRECT: {
        RECT* r = (RECT*)lParam;
        if (!r)
            return 0;
        int top = PageTop(st.get());
        // Nonzero turns a page rectangle into the control's, zero the reverse, and the two undo
        // each other. With one row and the page top at 21, a control of 0, 0, 200, 150 gives a
        // page of 4, 23, 196, 146.
        if (wParam) {
            r->left -= 4, r->right += 4, r->bottom += 4, r->top -= top + 2;
        } else {
            r->left += 4, r->right -= 4, r->bottom -= 4, r->top += top + 2;
        }
        return 0;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterTabControl() { RegisterControlClass(WC_TABCONTROL, TabProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
