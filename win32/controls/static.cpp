// The STATIC class: text (left, centred, right, simple, no word wrap), filled and framed
// rectangles, etched lines and frames, bitmaps, icons and owner-drawn statics.
#include "win32/controls/controls_internal.h"

namespace ctl {

namespace {

// image holds a bitmap or an icon; the handle does not record which. The style's type decides how
// PaintStatic uses it, and for types other than SS_BITMAP and SS_ICON it is not drawn.
struct Static : State {
    HANDLE image = nullptr;
};

void PaintStatic(HWND hwnd, Static* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    // The type is a number held in the low style bits, not a set of flags, so it is masked out and
    // compared as a whole. SS_SUNKEN, SS_CENTERIMAGE, SS_NOPREFIX and SS_NOTIFY are separate bits
    // tested on style.
    DWORD kind = style & SS_TYPEMASK;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    // These kinds draw themselves completely and return before the parent is asked for colours.
    switch (kind) {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        FillSys(dc, rc,
            kind == SS_BLACKRECT      ? COLOR_WINDOWFRAME
                : kind == SS_GRAYRECT ? COLOR_3DSHADOW
                                      : COLOR_3DHILIGHT);
        return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        Frame(dc, rc,
            kind == SS_BLACKFRAME      ? COLOR_WINDOWFRAME
                : kind == SS_GRAYFRAME ? COLOR_3DSHADOW
                                       : COLOR_3DHILIGHT);
        return;
    case SS_ETCHEDHORZ:
        FillSys(dc, RECT{rc.left, rc.top, rc.right, rc.top + 1}, COLOR_3DSHADOW);
        FillSys(dc, RECT{rc.left, rc.top + 1, rc.right, rc.top + 2}, COLOR_3DHILIGHT);
        return;
    case SS_ETCHEDVERT:
        FillSys(dc, RECT{rc.left, rc.top, rc.left + 1, rc.bottom}, COLOR_3DSHADOW);
        FillSys(dc, RECT{rc.left + 1, rc.top, rc.left + 2, rc.bottom}, COLOR_3DHILIGHT);
        return;
    case SS_ETCHEDFRAME:
        Edge(dc, rc, EDGE_ETCHED);
        return;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_STATIC;
        di.CtlID = (UINT)GetDlgCtrlID(hwnd);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = enabled ? 0 : ODS_DISABLED;
        di.hwndItem = hwnd;
        di.hDC = dc;
        di.rcItem = rc;
        // The parent paints the entire item, background included, as nothing has been filled at
        // this point. di lives on the stack and is good just for the duration of the send.
        SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, (LPARAM)&di);
        return;
    }
    }
    // This has to come before the text is drawn: while answering WM_CTLCOLORSTATIC the parent may
    // set a text colour in dc, which GetTextColor picks up at the end.
    HBRUSH back = ParentColor(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, back);
    if (style & SS_SUNKEN) {
        Edge(dc, rc, BDR_SUNKENOUTER);
        InflateRect(&rc, -1, -1);
    }
    if (kind == SS_BITMAP) {
        BITMAP bm{};
        // Without an image, or if the handle is not one GetObject can describe, the control shows
        // just its background.
        if (st->image && GetObject(st->image, sizeof bm, &bm)) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, st->image);
            int x = rc.left, y = rc.top;
            if (style & SS_CENTERIMAGE) {
                // A 40-pixel bitmap in a 100-pixel control starts at 30. One of 140 pixels starts
                // at -20 and loses an equal strip on both sides.
                x += (rc.right - rc.left - bm.bmWidth) / 2;
                y += (rc.bottom - rc.top - bm.bmHeight) / 2;
            }
            BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
            // The image is taken out of the memory DC before that is deleted, since a bitmap can
            // be selected into just one DC at a time and the caller may need it elsewhere.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        return;
    }
    if (kind == SS_ICON) {
        if (st->image) {
            int x = rc.left, y = rc.top;
            if (style & SS_CENTERIMAGE) {
                // Centring uses the system icon size because DrawIcon draws at that size whatever
                // the icon's own dimensions are.
                x += (rc.right - rc.left - GetSystemMetrics(SM_CXICON)) / 2;
                y += (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON)) / 2;
            }
            DrawIcon(dc, x, y, (HICON)st->image);
        }
        return;
    }
    std::string text = WindowText(hwnd);
    // The three aligned kinds wrap at word breaks; the remaining text kinds, such as SS_SIMPLE,
    // are drawn on one line. Without SS_NOPREFIX an ampersand marks the next letter as an
    // underlined mnemonic.
    UINT format = DT_EXPANDTABS;
    if (kind == SS_CENTER)
        format |= DT_CENTER | DT_WORDBREAK;
    else if (kind == SS_RIGHT)
        format |= DT_RIGHT | DT_WORDBREAK;
    else if (kind == SS_LEFT)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    Label(dc, FontOf(st), rc, text, format, enabled, GetTextColor(dc));
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto st = Get<Static>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE) {
            // The image is set before Attach, so the state is complete when later messages find
            // it. The type comes from the creation structure's style.
            auto made = std::make_shared<Static>();
            auto* cs = (CREATESTRUCTA*)lParam;
            // An icon static names its icon resource in its text.
            if (cs && (cs->style & SS_TYPEMASK) == SS_ICON && cs->lpszName && *cs->lpszName)
                made->image = LoadIconA(cs->hInstance, cs->lpszName);
            Attach(hwnd, made);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse falls through to the window below, so a label does not block
        // clicks meant for its parent.
        return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintStatic(hwnd, st.get(), dc); });
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default procedure goes first so that the new text or enabled state is stored before
        // the repaint reads it.
        LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case STM_SETICON:
    case STM_SETIMAGE: {
        HANDLE old = st->image;
        // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous handle is
        // returned, and the control does not destroy it here, so the caller can.
        st->image = msg == STM_SETICON ? (HANDLE)wParam : (HANDLE)lParam;
        InvalidateRect(hwnd, nullptr, TRUE);
        return (LRESULT)old;
    }
    case STM_GETICON:
    case STM_GETIMAGE:
        return (LRESULT)st->image;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

void RegisterStatic() { RegisterControlClass("Static", StaticProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
