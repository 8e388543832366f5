// Window device contexts on the desktop surface, the desktop's own paint, and the classic
// Windows 95 non-client frame (borders, caption with title, caption buttons).
#include "win32/user/user_internal.h"
#include "win32/user/ui_hooks.h"

#include <cstring>
#include <map>

namespace user {

namespace {
// Brushes and the caption font live for the program; they go before GDI's own state does,
// which the constructor makes sure exists first.
struct Cache {
    std::mutex lock;
    std::map<int, HBRUSH> brushes;
    HFONT caption = nullptr;
    HFONT dialog = nullptr;
    Cache() { DeleteObject(CreateSolidBrush(0)); }
    ~Cache()
    {
        for (auto& [i, b] : brushes)
            DeleteObject(b);
        if (caption)
            DeleteObject(caption);
        if (dialog)
            DeleteObject(dialog);
    }
};
Cache& TheCache()
{
    static Cache c;
    return c;
}

// The system's 8-point "MS Sans Serif" of `weight`, made the first time it is asked for.
HFONT CachedFont(HFONT Cache::*slot, int weight)
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    if (!(c.*slot))
        c.*slot = CreateFont(-11, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "MS Sans Serif");
    return c.*slot;
}
} // namespace

HFONT DialogFont() { return CachedFont(&Cache::dialog, FW_NORMAL); }

HBRUSH SysBrush(int index)
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    auto& b = c.brushes[index];
    if (!b)
        b = CreateSolidBrush(GetSysColor(index));
    return b;
}

namespace {

void Subtract(HRGN rgn, const RECT& r)
{
    HRGN t = CreateRectRgnIndirect(&r);
    CombineRgn(rgn, rgn, t, RGN_DIFF);
    DeleteObject(t);
}

void Fill(HDC dc, int l, int t, int r, int b, int sysColor)
{
    RECT rc{l, t, r, b};
    if (r > l && b > t)
        FillRect(dc, &rc, SysBrush(sysColor));
}

// Two-pixel 3-D edge: outer top-left, outer bottom-right, inner top-left, inner bottom-right.
void Edge(HDC dc, RECT r, int outerTL, int outerBR, int innerTL, int innerBR)
{
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, outerTL);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, outerTL);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, outerBR);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, outerBR);
    InflateRect(&r, -1, -1);
    Fill(dc, r.left, r.top, r.right - 1, r.top + 1, innerTL);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom - 1, innerTL);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, innerBR);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, innerBR);
}

// `restores`: the button gives the window back its size (a maximised window's maximise box, a
// minimised one's minimise box) and shows two windows.
void CaptionButton(HDC dc, RECT r, int hit, bool restores)
{
    Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_3DFACE);
    Edge(dc, r, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_3DSHADOW);
    int w = r.right - r.left, h = r.bottom - r.top;
    int cx = r.left + w / 2, cy = r.top + h / 2;
    int k = COLOR_BTNTEXT;
    switch (hit) {
    case HTCLOSE: // an X of two-pixel strokes
        for (int i = 0; i < 7; i++) {
            Fill(dc, cx - 4 + i, cy - 4 + i, cx - 2 + i, cy - 3 + i, k);
            Fill(dc, cx + 3 - i, cy - 4 + i, cx + 5 - i, cy - 3 + i, k);
        }
        break;
    case HTMINBUTTON:
    case HTMAXBUTTON:
        if (hit == HTMINBUTTON && !restores) {
            Fill(dc, cx - 4, cy + 2, cx + 2, cy + 4, k);
        } else if (restores) {
            Fill(dc, cx - 2, cy - 5, cx + 4, cy - 3, k);
            Fill(dc, cx + 3, cy - 5, cx + 4, cy + 1, k);
            Fill(dc, cx - 2, cy - 5, cx - 1, cy - 2, k);
            Fill(dc, cx - 5, cy - 2, cx + 1, cy, k);
            Fill(dc, cx - 5, cy - 2, cx - 4, cy + 4, k);
            Fill(dc, cx, cy - 2, cx + 1, cy + 4, k);
            Fill(dc, cx - 5, cy + 3, cx + 1, cy + 4, k);
            Fill(dc, cx + 1, cy, cx + 4, cy + 1, k);
        } else {
            Fill(dc, cx - 5, cy - 5, cx + 4, cy - 3, k);
            Fill(dc, cx - 5, cy - 5, cx - 4, cy + 4, k);
            Fill(dc, cx + 3, cy - 5, cx + 4, cy + 4, k);
            Fill(dc, cx - 5, cy + 3, cx + 4, cy + 4, k);
        }
        break;
    }
}

HFONT CaptionFont() { return CachedFont(&Cache::caption, FW_BOLD); }

} // namespace

HRGN VisibleRegion(Window* w, bool client)
{
    RECT r = client ? ScreenClientRect(w) : ScreenRect(w);
    HRGN rgn = CreateRectRgnIndirect(&r);
    if (!IsVisibleChain(w)) {
        SetRectRgn(rgn, 0, 0, 0, 0);
        return rgn;
    }
    for (Window* p = w->parent; p; p = p->parent) {
        RECT pc = p->parent ? ScreenClientRect(p) : p->window;
        HRGN t = CreateRectRgnIndirect(&pc);
        CombineRgn(rgn, rgn, t, RGN_AND);
        DeleteObject(t);
    }
    // Siblings above this window and above each of its ancestors cover it; a child window
    // without WS_CLIPSIBLINGS draws over its siblings (a group box over the buttons inside it).
    for (Window* x = w; x->parent; x = x->parent) {
        if ((x->style & WS_CHILD) && !(x->style & WS_CLIPSIBLINGS))
            continue;
        for (Window* sib : x->parent->children) {
            if (sib == x)
                break;
            if (sib->style & WS_VISIBLE)
                Subtract(rgn, ScreenRect(sib));
        }
    }
    // A see-through child (a group box) draws no background of its own: the parent fills under
    // it, or what an alert left there would stay.
    if (client && (w->style & WS_CLIPCHILDREN))
        for (Window* c : w->children)
            if ((c->style & WS_VISIBLE) && !(c->exStyle & WS_EX_TRANSPARENT))
                Subtract(rgn, ScreenRect(c));
    return rgn;
}

namespace {
// The window DCs in use: a DC held while windows come over its window or go (a menu opened
// while a pane keeps its DC) draws only where its window still shows, as in Windows.
struct LiveDc {
    HWND hwnd;
    bool client;
    HRGN update; // the paint's update region on the surface, or null
};
std::mutex g_liveLock;
std::map<HDC, LiveDc>& LiveDcs()
{
    static std::map<HDC, LiveDc> live;
    return live;
}
} // namespace

HDC MakeWindowDC(HWND hwnd, bool client, bool update)
{
    std::lock_guard<std::mutex> g(S().lock);
    EnsureDesktop();
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (w == S().desktop) // the screen DC draws over everything
        return GdiCreateSurfaceDC(&S().surface, 0, 0, nullptr);
    HRGN rgn = VisibleRegion(w, client);
    POINT o = client ? ClientOrigin(w) : WindowOrigin(w);
    HRGN u = nullptr;
    if (update && w->update) {
        u = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(u, w->update, nullptr, RGN_COPY);
        POINT c = ClientOrigin(w);
        OffsetRgn(u, c.x, c.y);
        CombineRgn(rgn, rgn, u, RGN_AND);
    }
    HDC dc = GdiCreateSurfaceDC(&S().surface, o.x, o.y, rgn);
    DeleteObject(rgn);
    if (dc) {
        std::lock_guard<std::mutex> l(g_liveLock);
        LiveDcs()[dc] = LiveDc{hwnd, client, u};
    } else if (u) {
        DeleteObject(u);
    }
    return dc;
}

void FreeWindowDC(HDC dc)
{
    if (!dc)
        return;
    {
        std::lock_guard<std::mutex> l(g_liveLock);
        auto it = LiveDcs().find(dc);
        if (it != LiveDcs().end()) {
            if (it->second.update)
                DeleteObject(it->second.update);
            LiveDcs().erase(it);
        }
    }
    GdiDeleteSurfaceDC(dc);
}

void RefreshWindowDCs()
{
    std::lock_guard<std::mutex> g(S().lock);
    std::lock_guard<std::mutex> l(g_liveLock);
    for (auto& [dc, live] : LiveDcs()) {
        Window* w = Find(live.hwnd);
        HRGN rgn = w ? VisibleRegion(w, live.client) : CreateRectRgn(0, 0, 0, 0);
        if (live.update)
            CombineRgn(rgn, rgn, live.update, RGN_AND);
        GdiSetSurfaceDCClip(dc, rgn);
        DeleteObject(rgn);
    }
}

void DrawDesktop(const RECT& area)
{
    HDC dc;
    {
        std::lock_guard<std::mutex> g(S().lock);
        EnsureDesktop();
        HRGN rgn = CreateRectRgnIndirect(&area);
        for (Window* c : S().desktop->children)
            if (c->style & WS_VISIBLE)
                Subtract(rgn, ScreenRect(c));
        dc = GdiCreateSurfaceDC(&S().surface, 0, 0, rgn);
        DeleteObject(rgn);
        MarkDirty();
    }
    if (!dc)
        return;
    FillRect(dc, &area, SysBrush(COLOR_DESKTOP));
    GdiDeleteSurfaceDC(dc);
}

bool EraseBackground(HWND hwnd, HDC dc)
{
    HBRUSH brush;
    RECT box;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w || !dc)
            return false;
        brush = w->cls->background;
        box = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    }
    if (!brush)
        return false;
    // A class brush may be a system colour index plus one.
    if ((uintptr_t)brush <= COLOR_INFOBK + 1)
        brush = SysBrush((int)(uintptr_t)brush - 1);
    return FillRect(dc, &box, brush) != 0;
}

void PaintFrame(HWND hwnd)
{
    DWORD style, ex;
    RECT win, client, buttons[3];
    bool active, zoomed, iconic;
    std::string title;
    HDC dc;
    {
        std::lock_guard<std::mutex> g(S().lock);
        Window* w = Find(hwnd);
        if (!w || w == S().desktop)
            return;
        style = w->style;
        ex = w->exStyle;
        win = ScreenRect(w);
        client = ScreenClientRect(w);
        if (EqualRect(&win, &client))
            return;
        active = w->ncActive;
        zoomed = (style & WS_MAXIMIZE) != 0;
        iconic = (style & WS_MINIMIZE) != 0;
        title = w->text;
        const int hits[3] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON};
        for (int i = 0; i < 3; i++) {
            buttons[i] = CaptionButtonRect(w, hits[i]);
            OffsetRect(&buttons[i], -win.left, -win.top);
        }
        HRGN rgn = VisibleRegion(w, false);
        Subtract(rgn, client);
        dc = GdiCreateSurfaceDC(&S().surface, win.left, win.top, rgn);
        DeleteObject(rgn);
        MarkDirty();
    }
    if (!dc)
        return;
    int W = win.right - win.left, H = win.bottom - win.top;
    int f, fy;
    FrameSize(style, ex, &f, &fy);
    RECT r{0, 0, W, H};
    if (f >= 3) {
        Edge(dc, r, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW);
        int band = active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER;
        if (!(style & WS_THICKFRAME))
            band = COLOR_3DFACE;
        for (int i = 2; i < f; i++) {
            Fill(dc, i, i, W - i, i + 1, band);
            Fill(dc, i, H - i - 1, W - i, H - i, band);
            Fill(dc, i, i, i + 1, H - i, band);
            Fill(dc, W - i - 1, i, W - i, H - i, band);
        }
    } else if (f == 1) {
        Fill(dc, 0, 0, W, 1, COLOR_WINDOWFRAME);
        Fill(dc, 0, H - 1, W, H, COLOR_WINDOWFRAME);
        Fill(dc, 0, 0, 1, H, COLOR_WINDOWFRAME);
        Fill(dc, W - 1, 0, W, H, COLOR_WINDOWFRAME);
    }
    int cap = CaptionHeight(style, ex);
    if (cap) {
        RECT bar{f, fy, W - f, fy + cap - 1};
        FillRect(dc, &bar, SysBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        Fill(dc, f, fy + cap - 1, W - f, fy + cap, COLOR_3DFACE);
        RECT text = bar;
        text.left += 3;
        for (auto& b : buttons)
            if (!IsRectEmpty(&b) && b.left - 2 < text.right)
                text.right = b.left - 2;
        if (!title.empty() && text.right > text.left) {
            HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            DrawText(dc, title.c_str(), (int)title.size(), &text,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(dc, oldFont);
        }
        const int hits[3] = {HTCLOSE, HTMAXBUTTON, HTMINBUTTON};
        for (int i = 0; i < 3; i++)
            if (!IsRectEmpty(&buttons[i]))
                CaptionButton(dc, buttons[i], hits[i],
                    hits[i] == HTMAXBUTTON ? zoomed : hits[i] == HTMINBUTTON && iconic);
    }
    if (!(style & WS_CHILD))
        PaintMenuBar(hwnd, dc, f, fy + cap, W - f);
    RECT c = client;
    OffsetRect(&c, -win.left, -win.top);
    ctl::PaintWindowScrollBars(hwnd, dc, c, style);
    if (ex & WS_EX_CLIENTEDGE) {
        // The sunken edge goes round the scroll bars too, as the client area's frame is laid out.
        RECT e = c;
        if (style & WS_VSCROLL)
            e.right += GetSystemMetrics(SM_CXVSCROLL);
        if (style & WS_HSCROLL)
            e.bottom += GetSystemMetrics(SM_CYHSCROLL);
        int ce = GetSystemMetrics(SM_CXEDGE);
        InflateRect(&e, ce, ce);
        Edge(dc, e, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    GdiDeleteSurfaceDC(dc);
}

} // namespace user

// System colour brushes are shared and never deleted by their users, as in Win32.
HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index > COLOR_INFOBK)
        return nullptr;
    return user::SysBrush(index);
}
