// The multiple-document interface: the MDICLIENT class with its children, the window list in
// the frame's Window menu, maximised children merged into the frame's menu bar, cascading and
// tiling, and the frame and child default procedures.
#include "win32/controls/controls_internal.h"
#include "win32/user/menu_internal.h"
#include "win32/user/user_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace user {

namespace {

// Keeps one Client record per MDI client window and changes it mostly through that window's
// messages. ClientProc creates children, tracks their order and destroys them, while ActivateChild
// hands activation from one child to the next. DefMDIChildProcA feeds it from below, turning
// focus, mouse presses, system commands and destruction into client messages or direct calls.
// DefFrameProcA feeds it from above, mapping command ids back to children and system commands from
// the merged menu bar to the active child. The order of the kids vector ties window ids, menu ids
// and next/previous stepping together, so a change to it must be followed by renumbering and
// RebuildList.
#define KELBOR_MDI_GONE (WM_USER + 0x3E0) // a child is being destroyed
#define KELBOR_MDI_ACTIVATE_SELF (WM_USER + 0x3E1)
#define KELBOR_MDI_CALC_SCROLL (WM_USER + 0x3E2) // the children moved: the scroll bars follow

// Attached to the client window at WM_NCCREATE and detached at WM_NCDESTROY. Code that sends
// messages while using it should hold the shared pointer, since a handler may destroy the client
// meanwhile.
struct Client : ctl::State {
    HMENU windowMenu = nullptr;
    // Command id of kids[0]. kids[i] has idFirst + i both as its window id and in the menu: with
    // idFirst 100 the third child is 102.
    UINT idFirst = 0;
    std::vector<HWND> kids; // in creation order: the window list
    // Null until a child is activated, and again when the active child is destroyed with no
    // sibling left to take over.
    HWND active = nullptr;
    // RebuildList has put its separator in the menu, so RemoveList may look for it.
    bool listShown = false;
    // The frame's caption without the child's suffix. It is meaningful only while merged is set;
    // Unmerge writes it back.
    std::string frameTitle;
    // The active child's system menu and buttons are in the frame's menu bar. It guards against
    // inserting them twice or removing them when they are not there.
    bool merged = false;
    // While the client itself writes the merged caption, which is no new frame title.
    bool titling = false;
    // Created with scroll bars: they follow the children. Without, it never shows any.
    bool scrolls = false;
    // A scroll calculation is already in the message queue, so further requests are dropped until
    // it runs.
    bool scrollPosted = false;
};

std::shared_ptr<Client> ClientOf(HWND client) { return ctl::Get<Client>(client); }

// Null when the parent is no MDI client; DefMDIChildProcA then treats the window as an ordinary
// one.
HWND ClientFor(HWND child)
{
    HWND p = GetParent(child);
    return p && ClientOf(p) ? p : nullptr;
}

std::string TextOf(HWND h) { return ctl::WindowText(h); }

void RemoveList(Client* c)
{
    // The menu belongs to the program, which may have destroyed it since handing it over.
    if (!c->windowMenu || !IsMenu(c->windowMenu))
        return;
    // Deleting by command repeats until it fails, so duplicates of an id go too. The range covers
    // ten ids, one more than RebuildList adds.
    for (UINT id = c->idFirst; id < c->idFirst + 10; id++)
        while (DeleteMenu(c->windowMenu, id, MF_BYCOMMAND)) {}
    // With the entries gone the separator should be the last item. Its type is checked first, so
    // that an item the program appended later is not deleted in its place.
    if (c->listShown) {
        int n = GetMenuItemCount(c->windowMenu);
        if (n > 0 && (GetMenuState(c->windowMenu, (UINT)(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(c->windowMenu, (UINT)(n - 1), MF_BYPOSITION);
    }
    c->listShown = false;
}

// Takes the old list out and writes it anew from kids, so it can be called after any change of
// title, order or activation without piling up entries.
void RebuildList(HWND client, Client* c)
{
    RemoveList(c);
    if (!c->windowMenu || !IsMenu(c->windowMenu) || c->kids.empty())
        return;
    AppendMenuA(c->windowMenu, MF_SEPARATOR, 0, nullptr);
    c->listShown = true;
    // The menu shows at most nine children, one for each digit mnemonic. Later ones keep their ids
    // and remain reachable through WM_MDINEXT.
    for (size_t i = 0; i < c->kids.size() && i < 9; i++) {
        // The first child, titled Notes, becomes "&1 Notes", so the key 1 picks it while the menu
        // is open.
        std::string t = "&" + std::to_string(i + 1) + " " + TextOf(c->kids[i]);
        UINT id = c->idFirst + (UINT)i;
        AppendMenuA(
            c->windowMenu, MF_STRING | (c->kids[i] == c->active ? MF_CHECKED : 0), id, t.c_str());
    }
    (void)client;
}

HWND Frame(HWND client) { return GetParent(client); }

// Undoes Merge: takes the child's glyph items out of the bar and gives the frame its own title
// back. Does nothing when nothing is merged.
void Unmerge(HWND client, Client* c, HWND child)
{
    if (!c->merged)
        return;
    HWND frame = Frame(client);
    HMENU bar = GetMenu(frame);
    if (bar)
        RemoveGlyphItems(bar, child);
    // Cleared before the title is set: the frame's WM_SETTEXT handler would otherwise append the
    // child's title to it again.
    c->merged = false;
    SetWindowTextA(frame, c->frameTitle.c_str());
    DrawMenuBar(frame);
}

// Puts the child's system menu at the left end of the frame's menu bar and its three buttons at
// the other end. Without a menu bar nothing is merged and the caption stays as it is.
void Merge(HWND client, Client* c, HWND child)
{
    HWND frame = Frame(client);
    HMENU bar = GetMenu(frame);
    if (!bar || c->merged)
        return;
    InsertGlyphItem(bar, 0, GlyphSystem, (UINT_PTR)GetSystemMenu(child, FALSE), child, false);
    InsertGlyphItem(bar, -1, GlyphMinimize, SC_MINIMIZE, child, true);
    InsertGlyphItem(bar, -1, GlyphRestore, SC_RESTORE, child, true);
    InsertGlyphItem(bar, -1, GlyphClose, SC_CLOSE, child, true);
    c->merged = true;
    // Read before the caption is overwritten, as Unmerge needs the plain title. Frame "Editor" and
    // child "a.txt" give "Editor - [a.txt]".
    c->frameTitle = TextOf(frame);
    std::string t = c->frameTitle + " - [" + TextOf(child) + "]";
    // merged is already set here, so without this flag DefFrameProcA would take the combined text
    // for a new frame title and add the suffix a second time.
    c->titling = true;
    SetWindowTextA(frame, t.c_str());
    c->titling = false;
    DrawMenuBar(frame);
}

// A maximised child fills the client with its frame and caption outside it.
void FitMaximized(HWND client, HWND child)
{
    RECT rc;
    GetClientRect(client, &rc);
    RECT r = rc;
    // Grows the client area by the child's borders and caption, which makes the origin negative.
    // With a border of 4 and a caption of 20, an 800 by 600 client gives position -4, -24 and size
    // 808 by 628.
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(child, GWL_STYLE), FALSE,
        (DWORD)GetWindowLongA(child, GWL_EXSTYLE));
    SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
        SWP_NOZORDER | SWP_NOACTIVATE);
}

void Maximize(HWND client, Client* c, HWND child)
{
    if (!IsWindow(child))
        return;
    if (!IsZoomed(child))
        ShowWindow(child, SW_SHOWMAXIMIZED);
    // ShowWindow runs the child's own message handlers, which may have destroyed it.
    if (!IsWindow(child))
        return;
    FitMaximized(client, child);
    Merge(client, c, child);
}

// Takes the child's items out of the frame's bar before the window changes size. A minimised child
// is brought back the same way as a maximised one.
void Restore(HWND client, Client* c, HWND child)
{
    if (!IsWindow(child))
        return;
    Unmerge(client, c, child);
    if (IsZoomed(child) || IsIconic(child))
        ShowWindow(child, SW_RESTORE);
}

// Deactivates the old child, records the new one, raises and activates it, moves the focus if
// allowed and then rebuilds the window list. A null child only deactivates.
void ActivateChild(HWND client, HWND child)
{
    // The messages sent below may destroy the client; this reference keeps the record valid until
    // the end.
    auto keep = ClientOf(client);
    Client* c = keep.get();
    if (!c)
        return;
    HWND old = c->active && IsWindow(c->active) ? c->active : nullptr;
    if (old == child)
        return;
    // The maximised state passes on: the old child is restored, and the new one is maximised after
    // its activation.
    bool wasMax = old && IsZoomed(old);
    if (wasMax && child) {
        Unmerge(client, c, old);
        ShowWindow(old, SW_RESTORE);
    }
    if (old) {
        // Both children get the same WM_MDIACTIVATE parameters, the old handle then the new one,
        // and tell their role by comparing these with their own handle.
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
    }
    // Stored before the new child hears of it. SetFocus below leads back through the child's
    // WM_SETFOCUS, which would start another activation if active still named the old child.
    c->active = child;
    if (child && IsWindow(child)) {
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(child, WM_MDIACTIVATE, (WPARAM)old, (LPARAM)child);
        if (wasMax)
            Maximize(client, c, child);
        // Climbs to the top-level window, because focus moves only when that window is the active
        // one. Activating a child in a background program must not take the keyboard away from the
        // user.
        HWND top = GetParent(client);
        while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD))
            top = GetParent(top);
        if (top && GetActiveWindow() == top && IsWindow(child)) {
            HWND f = GetFocus();
            // Focus already inside the child stays there, so a clicked control in it keeps the
            // keyboard.
            if (!f || !(f == child || IsChild(child, f)))
                SetFocus(child);
        }
    }
    RebuildList(client, c);
}

// The scroll bars are there only while a child reaches outside the client, and span the children
// and the client together; a maximised child fills the client and needs none. Showing one bar
// narrows the client, which may call for the other: so twice.
void CalcChildScroll(HWND client, Client* c)
{
    // Cleared first, so that moves made during the calculation can ask for another one.
    c->scrollPosted = false;
    const bool maximised = c->active && IsWindow(c->active) && IsZoomed(c->active);
    for (int round = 0; round < 2; ++round) {
        RECT rc;
        GetClientRect(client, &rc);
        // Starts as the client area itself and grows with each visible child, so it can never be
        // smaller than the page.
        RECT all = rc;
        if (!maximised)
            for (HWND k : c->kids) {
                if (!IsWindowVisible(k))
                    continue;
                RECT r;
                GetWindowRect(k, &r);
                MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
                UnionRect(&all, &all, &r);
            }
        SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SCROLLINFO v = h;
        // When no child reaches outside, the ranges stay 0 to 0, which hides both bars.
        if (!EqualRect(&all, &rc)) {
            // A client 400 wide with a child spanning -50 to 500 gives a range of 0 to 549, a page
            // of 400 and a position of 50. An axis without overflow gets a page as long as its
            // range, which hides that bar.
            h.nMax = all.right - all.left - 1;
            h.nPage = (UINT)(rc.right - rc.left);
            h.nPos = rc.left - all.left;
            v.nMax = all.bottom - all.top - 1;
            v.nPage = (UINT)(rc.bottom - rc.top);
            v.nPos = rc.top - all.top;
        }
        SetScrollInfo(client, SB_HORZ, &h, TRUE);
        SetScrollInfo(client, SB_VERT, &v, TRUE);
        RECT now;
        GetClientRect(client, &now);
        // The client area kept its size, so the figures just set still hold and a second round
        // would repeat them.
        if (EqualRect(&now, &rc))
            break;
    }
}

// Posting instead of calculating at once folds a run of child moves into one calculation.
void PostCalcChildScroll(HWND client, Client* c)
{
    if (!c->scrolls || c->scrollPosted)
        return;
    c->scrollPosted = true;
    PostMessageA(client, KELBOR_MDI_CALC_SCROLL, 0, 0);
}

// A scroll bar of the client moves every child the other way.
void ScrollChildren(HWND client, int bar, int code, int thumb)
{
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(client, bar, &si))
        return;
    const int line = GetSystemMetrics(bar == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL);
    // Half the visible length, but at least 1 so that paging still moves when the page is tiny.
    const int page = std::max(1, (int)si.nPage / 2);
    // The furthest position that still fills the page: range 0 to 549 with page 400 gives 549 -
    // 399 = 150.
    const int last = std::max(si.nMin, si.nMax - std::max(0, (int)si.nPage - 1));
    int pos = si.nPos;
    switch (code) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_THUMBPOSITION:
        pos = thumb;
        break;
    case SB_TOP:
        pos = si.nMin;
        break;
    case SB_BOTTOM:
        pos = last;
        break;
    // Other codes, such as tracking while the thumb is dragged, move nothing; the children follow
    // when it is dropped.
    default:
        return;
    }
    pos = std::clamp(pos, si.nMin, last);
    if (pos == si.nPos)
        return;
    SetScrollPos(client, bar, pos, TRUE);
    // Going from position 50 to 60 gives -10, so the children move 10 pixels left or up.
    const int by = si.nPos - pos;
    ScrollWindowEx(client, bar == SB_HORZ ? by : 0, bar == SB_VERT ? by : 0, nullptr, nullptr,
        nullptr, nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

// Returns a separate vector, so that messages sent while windows are being arranged cannot disturb
// the caller's loop by changing kids.
std::vector<HWND> Arrangeable(Client* c, bool skipDisabled)
{
    std::vector<HWND> v;
    for (HWND h : c->kids)
        if (IsWindowVisible(h) && !IsIconic(h) && (!skipDisabled || IsWindowEnabled(h)))
            v.push_back(h);
    return v;
}

// Expects the active child at the front. It walks backwards and puts each window on top of the one
// before, so the front entry is placed last.
int Cascade(HWND client, const std::vector<HWND>& kids)
{
    RECT rc;
    GetClientRect(client, &rc);
    // One caption and frame height, so that each window's caption stays visible above the next.
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    int w = (rc.right - rc.left) * 3 / 4, h = (rc.bottom - rc.top) * 3 / 4;
    int i = 0;
    // The active window goes last so it ends on top.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it, ++i) {
        if (IsZoomed(*it))
            ShowWindow(*it, SW_RESTORE);
        SetWindowPos(*it, HWND_TOP, step * i, step * i, w, h, SWP_NOACTIVATE);
    }
    return (int)kids.size();
}

// Lays the windows in a grid as near to square as possible. Five windows give 3 columns and 2
// rows, filled row by row as 3 and 2. The horizontal form swaps this to 2 columns and 3 rows,
// filled column by column as 3 and 2.
int Tile(HWND client, const std::vector<HWND>& kids, bool horizontal)
{
    RECT rc;
    GetClientRect(client, &rc);
    int n = (int)kids.size();
    if (n == 0)
        return 0;
    int cols = 1;
    while (cols * cols < n)
        cols++;
    int rows = (n + cols - 1) / cols;
    if (horizontal)
        std::swap(cols, rows);
    int W = rc.right - rc.left, H = rc.bottom - rc.top;
    for (int i = 0; i < n; i++) {
        int col = horizontal ? i / rows : i % cols;
        int row = horizontal ? i % rows : i / cols;
        // The last row or column shares out what is left.
        int inRow = horizontal ? rows : std::min(cols, n - row * cols);
        // Both edges come from the same division, so neighbours meet without gaps and rounding
        // loses nothing at the far side: 100 pixels in 3 columns give edges 0, 33, 66 and 100.
        int x = horizontal ? col * W / cols : col * W / inRow;
        int x2 = horizontal ? (col + 1) * W / cols : (col + 1) * W / inRow;
        int inCol = horizontal ? std::min(rows, n - col * rows) : rows;
        int y = horizontal ? row * H / inCol : row * H / rows;
        int y2 = horizontal ? (row + 1) * H / inCol : (row + 1) * H / rows;
        if (IsZoomed(kids[(size_t)i]))
            ShowWindow(kids[(size_t)i], SW_RESTORE);
        SetWindowPos(kids[(size_t)i], nullptr, x, y, x2 - x, y2 - y, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return n;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto keep = ClientOf(hwnd);
    if (!keep) {
        // The record is made at the first message that carries the creation data. Messages
        // arriving without a record get default handling.
        if (msg == WM_NCCREATE) {
            auto c = std::make_shared<Client>();
            auto* cs = (CREATESTRUCTA*)lParam;
            if (cs)
                c->scrolls = (cs->style & (WS_HSCROLL | WS_VSCROLL)) != 0;
            if (cs && cs->lpCreateParams) {
                auto* ccs = (CLIENTCREATESTRUCT*)cs->lpCreateParams;
                c->windowMenu = ccs->hWindowMenu;
                c->idFirst = ccs->idFirstChild;
            }
            ctl::Attach(hwnd, c);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    Client* c = keep.get();
    switch (msg) {
    case WM_NCDESTROY:
        ctl::Detach(hwnd);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CREATE:
        // Without children nothing reaches outside: the bars come when one does.
        ShowScrollBar(hwnd, SB_BOTH, FALSE);
        return 0;
    case WM_MDICREATE: {
        auto* mcs = (MDICREATESTRUCTA*)lParam;
        if (!mcs || !mcs->szClass)
            return 0;
        DWORD style = mcs->style;
        // Unless the client has MDIS_ALLCHILDSTYLES, each child gets the full caption, border and
        // buttons whatever the caller asked for.
        if (!(GetWindowLongA(hwnd, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
            style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        style = (style | WS_CHILD | WS_CLIPSIBLINGS) & ~WS_POPUP;
        // A new child also opens maximised when the active one is, so the frame does not drop out
        // of that state.
        bool maxNow = (style & WS_MAXIMIZE) || (c->active && IsZoomed(c->active));
        // The child is created hidden and at normal size; it is shown, activated and maximised
        // only once it is in kids.
        style &= ~(WS_MAXIMIZE | WS_VISIBLE);
        int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (x == CW_USEDEFAULT) {
            int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
            // Default positions step down and right and start again after eight: with a step of
            // 26, three existing children give 78, 78 and eight give 0, 0.
            int k = (int)c->kids.size() % 8;
            x = y = step * k;
        }
        // One unusable dimension replaces both, giving three quarters of the client area.
        if (cx == CW_USEDEFAULT || cx <= 0 || cy == CW_USEDEFAULT || cy <= 0) {
            cx = rc.right * 3 / 4;
            cy = rc.bottom * 3 / 4;
        }
        UINT id = c->idFirst + (UINT)c->kids.size();
        // The MDI structure goes along as creation parameter, where the child's own WM_CREATE can
        // reach its lParam.
        HWND child = CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx,
            cy, hwnd, (HMENU)(uintptr_t)id, (HINSTANCE)mcs->hOwner, (LPVOID)mcs);
        // The child's creation handlers run inside the call and may have destroyed the client.
        if (!child || !IsWindow(hwnd))
            return 0;
        c->kids.push_back(child);
        ShowWindow(child, SW_SHOW);
        ActivateChild(hwnd, child);
        if (maxNow)
            Maximize(hwnd, c, child);
        return (LRESULT)child;
    }
    // Only destroys the window. The bookkeeping follows from the child's WM_DESTROY, which sends
    // KELBOR_MDI_GONE.
    case WM_MDIDESTROY: {
        HWND child = (HWND)wParam;
        if (IsWindow(child) && GetParent(child) == hwnd)
            DestroyWindow(child);
        return 0;
    }
    // Arrives from within the child's WM_DESTROY, while its handle is still valid and it is still
    // among the client's windows. That is why the search for a successor skips it.
    case KELBOR_MDI_GONE: {
        HWND child = (HWND)wParam;
        auto it = std::find(c->kids.begin(), c->kids.end(), child);
        if (it == c->kids.end())
            return 0;
        bool wasActive = c->active == child;
        if (wasActive)
            Unmerge(hwnd, c, child);
        c->kids.erase(it);
        // The ids follow the list positions.
        for (size_t i = 0; i < c->kids.size(); i++)
            SetWindowLongA(c->kids[i], GWL_ID, (LONG_PTR)(c->idFirst + i));
        if (wasActive) {
            // Cleared first, so that ActivateChild finds no old child and sends no deactivation
            // messages to the window being destroyed.
            c->active = nullptr;
            HWND next = nullptr;
            // Walks from the front of the z-order, so the child directly behind the closed one
            // normally takes over.
            for (HWND h = GetWindow(hwnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                if (h != child && std::find(c->kids.begin(), c->kids.end(), h) != c->kids.end()) {
                    next = h;
                    break;
                }
            if (next)
                ActivateChild(hwnd, next);
        }
        RebuildList(hwnd, c);
        PostCalcChildScroll(hwnd, c);
        return 0;
    }
    case WM_MDIACTIVATE:
        if (IsWindow((HWND)wParam) && GetParent((HWND)wParam) == hwnd)
            ActivateChild(hwnd, (HWND)wParam);
        return 0;
    case WM_MDIGETACTIVE:
        if (lParam)
            *(BOOL*)lParam = c->active && IsZoomed(c->active);
        return (LRESULT)c->active;
    case WM_MDINEXT: {
        if (c->kids.size() < 2)
            return 0;
        HWND from = wParam ? (HWND)wParam : c->active;
        auto it = std::find(c->kids.begin(), c->kids.end(), from);
        // A window that is not in the list counts as the first one.
        size_t at = it == c->kids.end() ? 0 : (size_t)(it - c->kids.begin());
        size_t n = c->kids.size();
        // Adding n before subtracting keeps the unsigned value from wrapping below zero: from
        // position 0 of 4, previous gives 3.
        size_t next = lParam ? (at + n - 1) % n : (at + 1) % n;
        ActivateChild(hwnd, c->kids[next]);
        return 0;
    }
    case WM_MDIMAXIMIZE:
        if (IsWindow((HWND)wParam)) {
            if (c->active != (HWND)wParam)
                ActivateChild(hwnd, (HWND)wParam);
            Maximize(hwnd, c, (HWND)wParam);
        }
        return 0;
    case WM_MDIRESTORE:
        Restore(hwnd, c, (HWND)wParam);
        return 0;
    case WM_MDICASCADE: {
        auto kids = Arrangeable(c, (wParam & MDITILE_SKIPDISABLED) != 0);
        if (c->active && IsZoomed(c->active))
            Restore(hwnd, c, c->active);
        // Brings the active child to the front and keeps the others in order, as Cascade expects.
        std::stable_partition(kids.begin(), kids.end(), [&](HWND h) { return h == c->active; });
        return Cascade(hwnd, kids) > 0;
    }
    case WM_MDITILE: {
        if (c->active && IsZoomed(c->active))
            Restore(hwnd, c, c->active);
        return Tile(hwnd, Arrangeable(c, (wParam & MDITILE_SKIPDISABLED) != 0),
                   (wParam & MDITILE_HORIZONTAL) != 0)
            > 0;
    }
    case WM_MDIICONARRANGE: {
        int i = 0;
        for (HWND k : c->kids)
            if (IsIconic(k)) {
                POINT at{};
                {
                    // The lock covers only the lookup and the slot calculation. It is released
                    // before SetWindowPos, which sends messages to the child.
                    std::lock_guard<std::mutex> g(S().lock);
                    Window* w = Find(hwnd);
                    if (!w)
                        return 0;
                    at = IconSlot(w, i++);
                }
                SetWindowPos(
                    k, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        return 0;
    }
    case WM_MDISETMENU: {
        HWND frame = Frame(hwnd);
        HMENU old = GetMenu(frame);
        HMENU frameMenu = (HMENU)wParam, windowMenu = (HMENU)lParam;
        // The glyph items sit in the old menu bar, so they are taken out before the bar is
        // exchanged and put into the new one afterwards.
        HWND maxed = c->merged ? c->active : nullptr;
        if (maxed)
            Unmerge(hwnd, c, maxed);
        if (windowMenu || frameMenu) {
            // The list must leave the old window menu while windowMenu still points to it. A null
            // window menu keeps the present one.
            RemoveList(c);
            if (windowMenu)
                c->windowMenu = windowMenu;
        }
        if (frameMenu && frameMenu != old)
            SetMenu(frame, frameMenu);
        if (maxed)
            Merge(hwnd, c, maxed);
        RebuildList(hwnd, c);
        return (LRESULT)old;
    }
    case WM_MDIREFRESHMENU:
        RebuildList(hwnd, c);
        DrawMenuBar(Frame(hwnd));
        return (LRESULT)GetMenu(Frame(hwnd));
    case WM_SIZE:
        if (c->active && IsZoomed(c->active))
            FitMaximized(hwnd, c->active);
        PostCalcChildScroll(hwnd, c);
        break;
    case KELBOR_MDI_CALC_SCROLL:
        CalcChildScroll(hwnd, c);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        ScrollChildren(
            hwnd, msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_SETFOCUS:
        if (c->active && IsWindow(c->active) && !IsIconic(c->active))
            SetFocus(c->active);
        return 0;
    case WM_PARENTNOTIFY:
        if (LOWORD(wParam) == WM_LBUTTONDOWN || LOWORD(wParam) == WM_RBUTTONDOWN) {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            HWND h = ChildWindowFromPoint(hwnd, p);
            // ChildWindowFromPoint returns the client itself when the press hit its background,
            // which changes no activation.
            if (h && h != hwnd && h != c->active)
                ActivateChild(hwnd, h);
        }
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// Must run before a program creates an MDIClient window. The global style lets any module in the
// process use the class.
void RegisterMdiClass()
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = ClientProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = "MDIClient";
    RegisterClassA(&wc);
}

} // namespace user

using namespace user;

LRESULT DefFrameProcA(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto c = client ? ClientOf(client) : nullptr;
    switch (message) {
    case WM_COMMAND:
        if (c) {
            UINT id = LOWORD(wParam);
            // The reverse of the id numbering: with idFirst 100 and three children, 100 to 102
            // select kids[0] to kids[2].
            if (id >= c->idFirst && id < c->idFirst + c->kids.size()) {
                HWND child = c->kids[id - c->idFirst];
                if (IsIconic(child))
                    ShowWindow(child, SW_RESTORE);
                ActivateChild(client, child);
                return 0;
            }
            // Ids from 0xF000 up are system commands, as the merged buttons send them, and belong
            // to the active child rather than the frame.
            if (id >= 0xF000 && c->active)
                return SendMessageA(c->active, WM_SYSCOMMAND, id, lParam);
        }
        break;
    case WM_SIZE:
        if (client && IsWindow(client)) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            MoveWindow(client, 0, 0, rc.right, rc.bottom, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (client && IsWindow(client))
            SetFocus(client);
        return 0;
    case WM_NCACTIVATE:
        // The active child's caption is drawn active or inactive along with the frame's.
        if (c && c->active && IsWindow(c->active))
            SendMessageA(c->active, WM_NCACTIVATE, wParam, 0);
        break;
    case WM_SETTEXT:
        // A new title while a child is maximised: it is the frame's own title from now on
        // (restoring the child brings it back), shown with the child's title after it.
        if (c && c->merged && !c->titling && c->active && IsWindow(c->active)) {
            c->frameTitle = lParam ? reinterpret_cast<const char*>(lParam) : "";
            const std::string t = c->frameTitle + " - [" + TextOf(c->active) + "]";
            // The combined text goes straight to the default procedure. Setting it through
            // SetWindowTextA would send WM_SETTEXT here again.
            return DefWindowProcA(hwnd, message, wParam, reinterpret_cast<LPARAM>(t.c_str()));
        }
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND client = ClientFor(hwnd);
    if (!client)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS: {
        auto c = ClientOf(client);
        if (c && c->active != hwnd)
            ActivateChild(client, hwnd);
        break;
    }
    case WM_SETCURSOR:
        // A press anywhere in the child (its views pass WM_SETCURSOR up) activates it.
        if (HIWORD(lParam) == WM_LBUTTONDOWN || HIWORD(lParam) == WM_RBUTTONDOWN) {
            auto c = ClientOf(client);
            if (c && c->active != hwnd)
                ActivateChild(client, hwnd);
        }
        break;
    case WM_CHILDACTIVATE:
    case WM_MOUSEACTIVATE:
    case WM_NCLBUTTONDOWN: {
        auto c = ClientOf(client);
        if (c && c->active != hwnd)
            ActivateChild(client, hwnd);
        // Mouse messages go on to default handling after the activation, so that dragging and
        // sizing still work.
        if (message == WM_CHILDACTIVATE)
            return 0;
        break;
    }
    case WM_SYSCOMMAND:
        // The low four bits of a system command are used by the system and must be masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE:
            // Goes through the client instead of the default procedure, so that the child is also
            // activated, fitted and merged into the frame's bar.
            SendMessageA(client, WM_MDIMAXIMIZE, (WPARAM)hwnd, 0);
            return 0;
        case SC_RESTORE:
            SendMessageA(client, WM_MDIRESTORE, (WPARAM)hwnd, 0);
            return 0;
        case SC_CLOSE:
            // Sent as WM_CLOSE so that the child's own procedure can ask the user or refuse; only
            // the default handling below destroys it.
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_NEXTWINDOW:
            SendMessageA(client, WM_MDINEXT, (WPARAM)hwnd, 0);
            return 0;
        case SC_PREVWINDOW:
            SendMessageA(client, WM_MDINEXT, (WPARAM)hwnd, 1);
            return 0;
        case SC_MINIMIZE: {
            auto c = ClientOf(client);
            // A minimised child must not leave its buttons and title in the frame.
            if (c && c->merged && c->active == hwnd)
                Unmerge(client, c.get(), hwnd);
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        }
        }
        break;
    case WM_WINDOWPOSCHANGED:
        if (auto c = ClientOf(client))
            PostCalcChildScroll(client, c.get());
        break;
    case WM_SIZE:
        // The active child minimised hands the activation to the next child in front that
        // is not minimised; with none it stays active.
        if (wParam == SIZE_MINIMIZED) {
            auto c = ClientOf(client);
            if (c && c->active == hwnd) {
                for (HWND h = GetWindow(client, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
                    if (h != hwnd && std::find(c->kids.begin(), c->kids.end(), h) != c->kids.end()
                        && IsWindowVisible(h) && IsWindowEnabled(h) && !IsIconic(h)) {
                        ActivateChild(client, h);
                        break;
                    }
            }
        }
        break;
    case WM_CLOSE:
        SendMessageA(client, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        return 0;
    case WM_DESTROY:
        SendMessageA(client, KELBOR_MDI_GONE, (WPARAM)hwnd, 0);
        break;
    case WM_SETTEXT: {
        // The default procedure stores the text first, as the list and the frame caption below
        // read it back from the window.
        LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
        auto c = ClientOf(client);
        if (c) {
            RebuildList(client, c.get());
            if (c->merged && c->active == hwnd) {
                std::string t = c->frameTitle + " - [" + TextOf(hwnd) + "]";
                c->titling = true;
                SetWindowTextA(Frame(client), t.c_str());
                c->titling = false;
            }
        }
        return r;
    }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// With Ctrl held, F4 closes the active child, and F6 or Tab goes to the next one, or to the
// previous one with Shift. TRUE means the key was used and the message loop should not dispatch
// it.
BOOL TranslateMDISysAccel(HWND client, LPMSG msg)
{
    if (!msg || !IsWindow(client) || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    auto c = ClientOf(client);
    // A negative key state means the key is down.
    if (!c || !c->active || GetKeyState(VK_CONTROL) >= 0)
        return FALSE;
    WPARAM cmd = 0;
    if (msg->wParam == VK_F1 + 3)
        cmd = SC_CLOSE;
    else if (msg->wParam == VK_F1 + 5 || msg->wParam == VK_TAB)
        cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
    if (!cmd)
        return FALSE;
    SendMessageA(c->active, WM_SYSCOMMAND, cmd, 0);
    return TRUE;
}

HWND CreateMDIWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
    int height, HWND client, HINSTANCE instance, LPARAM lParam)
{
    // May live on the stack, because SendMessageA returns only after the child has been created.
    MDICREATESTRUCTA mcs{className, title, (HANDLE)instance, x, y, width, height, style, lParam};
    return (HWND)SendMessageA(client, WM_MDICREATE, 0, (LPARAM)&mcs);
}

// The flags travel as wParam, so MDITILE_SKIPDISABLED takes effect in Arrangeable.
WORD CascadeWindows(HWND parent, UINT how, const RECT*, UINT, const HWND*)
{
    return (WORD)SendMessageA(parent, WM_MDICASCADE, how, 0);
}

WORD TileWindows(HWND parent, UINT how, const RECT*, UINT, const HWND*)
{
    return (WORD)SendMessageA(parent, WM_MDITILE, how, 0);
}

UINT ArrangeIconicWindows(HWND hwnd)
{
    SendMessageA(hwnd, WM_MDIICONARRANGE, 0, 0);
    return 1;
}
