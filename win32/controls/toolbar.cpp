// The toolbar: a row of buttons whose images come from bitmap strips, with separators, check
// buttons and groups of them. A click sends WM_COMMAND (command, BN_CLICKED, toolbar) to the
// owner; disabled buttons are drawn embossed; with TBSTYLE_TOOLTIPS it keeps a tool tip whose
// texts the owner gives (TTN_NEEDTEXT is passed on to it).
#include "win32/controls/controls_internal.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace ctl {

namespace {

const COLORREF kTransparent = RGB(192, 192, 192); // the face colour of toolbar bitmaps
const int kIndent = 4;
// The width of a separator whose image field holds no positive width.
const int kSeparator = 8;
const UINT_PTR kHotTimer = 1;

// image is an index into the toolbar's images, counted across all strips added; in a separator it
// is the width in pixels instead. data and string are only stored and handed back, not drawn.
struct BarButton {
    int image = 0;
    int id = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    DWORD_PTR data = 0;
    INT_PTR string = 0;
    RECT rect{};
};

// pressed and hot are indexes into buttons, -1 for none. The list can change between two mouse
// messages, so the handlers check them against its size before use.
struct Toolbar : State {
    std::vector<BarButton> buttons;
    std::vector<std::vector<COLORREF>> images; // bitmap-sized, top-down
    SIZE bitmap{16, 15};
    SIZE button{24, 22};
    // The size of the caller's button records, which is the step Insert takes from one to the
    // next; TB_BUTTONSTRUCTSIZE sets it.
    size_t structSize = sizeof(TBBUTTON);
    HWND owner = nullptr;
    HWND tips = nullptr;
    std::vector<int> tools; // commands the tool tip knows
    int pressed = -1; // button held down by the mouse
    bool inside = false; // the pointer is over the held button
    int hot = -1; // flat style: the button under the pointer
};

bool Flat(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_FLAT) != 0; }
bool Divider(HWND hwnd) { return !(GetWindowLongA(hwnd, GWL_STYLE) & CCS_NODIVIDER); }

// With a divider the first two lines belong to its shadow and highlight, and 2 more pixels
// separate it from the buttons.
int Top(HWND hwnd) { return Divider(hwnd) ? 4 : 2; }

// With a divider and the default button height of 22 this is 4 + 22 + 2 = 28.
int Height(HWND hwnd, Toolbar* st) { return Top(hwnd) + (int)st->button.cy + 2; }

// Finds the first entry with the command, or -1. Separators and hidden buttons are searched too.
int IndexOf(Toolbar* st, WPARAM id)
{
    for (size_t i = 0; i < st->buttons.size(); i++)
        if (st->buttons[i].id == (int)id)
            return (int)i;
    return -1;
}

// Rebuilds the tip's list from scratch, since any layout may have moved, hidden or removed
// buttons. Each visible button becomes a rectangle tool of this window, known by its command.
void SyncTools(HWND hwnd, Toolbar* st)
{
    if (!st->tips || !IsWindow(st->tips))
        return;
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    // Deletes by the recorded commands, not by the present buttons: a button removed since the
    // last call is no longer in the list, and its tool would stay behind.
    for (int id : st->tools) {
        ti.uId = (UINT_PTR)id;
        SendMessageA(st->tips, TTM_DELTOOLA, 0, (LPARAM)&ti);
    }
    st->tools.clear();
    for (const BarButton& b : st->buttons) {
        if ((b.style & TBSTYLE_SEP) || (b.state & TBSTATE_HIDDEN))
            continue;
        ti.uId = (UINT_PTR)b.id;
        ti.rect = b.rect;
        // Makes the tip ask this window for the text when it needs it; the WM_NOTIFY case passes
        // that request to the owner.
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        // Only tools the tip accepted are recorded, so the next deletion names just those.
        if (SendMessageA(st->tips, TTM_ADDTOOLA, 0, (LPARAM)&ti))
            st->tools.push_back(b.id);
    }
}

// Places the buttons from left to right on one line, without wrapping. With the defaults, a button
// takes 4 to 28, a separator 28 to 36 and the next button 36 to 60.
void LayOut(HWND hwnd, Toolbar* st)
{
    int x = kIndent, y = Top(hwnd);
    for (BarButton& b : st->buttons) {
        if (b.state & TBSTATE_HIDDEN) {
            // A hidden button gets an empty rectangle and does not advance x, so the buttons after
            // it close the gap.
            b.rect = RECT{x, y, x, y};
            continue;
        }
        int w = (b.style & TBSTYLE_SEP) ? (b.image > 0 ? b.image : kSeparator) : st->button.cx;
        b.rect = RECT{x, y, x + w, y + st->button.cy};
        x += w;
    }
    // Comes last because the tools copy the rectangles just computed.
    SyncTools(hwnd, st);
}

void Changed(HWND hwnd, Toolbar* st)
{
    LayOut(hwnd, st);
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Places the bar across the top of its parent's client area unless the styles say otherwise;
// CCS_NORESIZE leaves the window wholly alone. The height always comes from Height.
void AutoSize(HWND hwnd, Toolbar* st)
{
    DWORD style = (DWORD)GetWindowLongA(hwnd, GWL_STYLE);
    if (style & CCS_NORESIZE)
        return;
    HWND parent = GetParent(hwnd);
    RECT pr{0, 0, 0, 0};
    if (parent)
        GetClientRect(parent, &pr);
    RECT mine;
    GetWindowRect(hwnd, &mine);
    // The rectangle is in screen coordinates, but a child window is positioned in its parent's
    // client coordinates.
    if (parent)
        MapWindowPoints(nullptr, parent, (LPPOINT)&mine, 2);
    int h = Height(hwnd, st);
    int x = 0, y = 0, w = pr.right;
    if (style & CCS_NOPARENTALIGN) {
        // Position and width stay as they are; only the height is adjusted.
        x = mine.left, y = mine.top, w = mine.right - mine.left;
    } else if ((style & CCS_BOTTOM) == CCS_BOTTOM) {
        // CCS_BOTTOM is made of the bits of CCS_TOP and CCS_NOMOVEY together, so the whole value
        // is compared, and before the test for CCS_NOMOVEY, which a bottom bar would also pass.
        y = pr.bottom - h;
    } else if (style & CCS_NOMOVEY) {
        y = mine.top;
    }
    SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The pixels of a bitmap, top-down, as COLORREF.
bool Pixels(HBITMAP bitmap, int* width, int* height, std::vector<COLORREF>* out)
{
    BITMAP bm{};
    if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for the rows from the top down, so row 0 of the result is the top
    // one.
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so one element per pixel is exactly the buffer
    // GetDIBits fills.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> bits((size_t)bm.bmWidth * bm.bmHeight);
    HDC dc = GetDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, bits.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lines != bm.bmHeight)
        return false;
    out->resize(bits.size());
    // The bitmap data holds red in the high of its three colour bytes, a COLORREF holds it in the
    // low one. So 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF; the unused top byte is
    // dropped.
    for (size_t i = 0; i < bits.size(); i++)
        (*out)[i] = RGB((bits[i] >> 16) & 0xFF, (bits[i] >> 8) & 0xFF, bits[i] & 0xFF);
    *width = bm.bmWidth;
    *height = bm.bmHeight;
    return true;
}

// Cuts a strip into images of the bitmap size; answers the index of the first, or -1.
int AddStrip(Toolbar* st, HBITMAP bitmap, int count)
{
    int w = 0, h = 0;
    std::vector<COLORREF> px;
    if (!Pixels(bitmap, &w, &h, &px) || st->bitmap.cx <= 0 || st->bitmap.cy <= 0)
        return -1;
    // Only whole images count: a strip 50 wide holds three of 16, and the last 2 columns are
    // ignored. A count of 5 is then cut to 3, and a count of 0 or less takes all that fit.
    int fits = w / (int)st->bitmap.cx;
    int n = count > 0 ? std::min(count, fits) : fits;
    if (n <= 0)
        return -1;
    // New images go at the end, so the indexes buttons already use stay valid.
    int first = (int)st->images.size();
    for (int k = 0; k < n; k++) {
        // Starts out transparent, so a strip lower than the bitmap size leaves the missing rows
        // undrawn; a higher one is cropped. Image k begins at column k times the width: column 3
        // of image 2 is column 35 of a strip of 16-pixel images.
        std::vector<COLORREF> img((size_t)st->bitmap.cx * st->bitmap.cy, kTransparent);
        for (int y = 0; y < std::min(h, (int)st->bitmap.cy); y++)
            for (int x = 0; x < st->bitmap.cx; x++)
                img[(size_t)y * st->bitmap.cx + x]
                    = px[(size_t)y * w + (size_t)k * st->bitmap.cx + x];
        st->images.push_back(std::move(img));
    }
    return first;
}

void DrawImage(HDC dc, Toolbar* st, int index, int x0, int y0, bool enabled)
{
    // A button whose image was not added, or whose index is negative, simply shows no picture.
    if (index < 0 || index >= (int)st->images.size())
        return;
    const auto& img = st->images[(size_t)index];
    int w = st->bitmap.cx, h = st->bitmap.cy;
    if (enabled) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                COLORREF c = img[(size_t)y * w + x];
                // Pixels of the face colour are skipped, so the button's own face or dither shows
                // through.
                if (c != kTransparent)
                    SetPixelV(dc, x0 + x, y0 + y, c);
            }
        return;
    }
    // Embossed: the dark pixels' shape in highlight one pixel down and right, then in shadow.
    auto dark = [&](int x, int y) {
        // White counts as background here along with the face colour; otherwise the light parts of
        // a picture would fill the embossed shape.
        COLORREF c = img[(size_t)y * w + x];
        return c != kTransparent && c != RGB(255, 255, 255);
    };
    COLORREF light = GetSysColor(COLOR_3DHILIGHT), shadow = GetSysColor(COLOR_3DSHADOW);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (dark(x, y))
                SetPixelV(dc, x0 + x + 1, y0 + y + 1, light);
    // A separate pass, so that shadow wins wherever the two shapes overlap. In a single pass the
    // highlight of pixel (4, 4) could land on the shadow of pixel (5, 5).
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (dark(x, y))
                SetPixelV(dc, x0 + x, y0 + y, shadow);
}

// Fills the whole client area first, because WM_ERASEBKGND is answered without painting. Each
// button then gets its edge, its dither if checked, and its image last.
void PaintToolbar(HWND hwnd, Toolbar* st, HDC dc)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSys(dc, rc, COLOR_3DFACE);
    if (Divider(hwnd)) {
        FillSys(dc, RECT{rc.left, 0, rc.right, 1}, COLOR_3DSHADOW);
        FillSys(dc, RECT{rc.left, 1, rc.right, 2}, COLOR_3DHILIGHT);
    }
    bool flat = Flat(hwnd);
    for (int i = 0; i < (int)st->buttons.size(); i++) {
        const BarButton& b = st->buttons[(size_t)i];
        RECT r = b.rect;
        if (b.state & TBSTATE_HIDDEN)
            continue;
        if (b.style & TBSTYLE_SEP) {
            if (flat) {
                // Centres a line two pixels wide: a separator from 28 to 36 gets shadow at 31 and
                // highlight at 32. Without the flat style a separator is only a gap.
                int mid = (r.left + r.right) / 2 - 1;
                FillSys(dc, RECT{mid, r.top, mid + 1, r.bottom}, COLOR_3DSHADOW);
                FillSys(dc, RECT{mid + 1, r.top, mid + 2, r.bottom}, COLOR_3DHILIGHT);
            }
            continue;
        }
        // An indeterminate button is drawn as if disabled, though the mouse handling looks at
        // TBSTATE_ENABLED alone and still lets it be clicked.
        bool enabled = (b.state & TBSTATE_ENABLED) && !(b.state & TBSTATE_INDETERMINATE);
        bool down = (b.state & TBSTATE_PRESSED) != 0;
        bool checked = (b.state & TBSTATE_CHECKED) != 0;
        if (down || checked) {
            Edge(dc, r, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN);
            if (checked && !down) {
                // The classic dither of a button that stays in.
                COLORREF light = GetSysColor(COLOR_3DHILIGHT);
                // Keeps the dither inside the edge, which is one pixel thick in the flat style and
                // two otherwise.
                int inset = flat ? 1 : 2;
                for (int y = r.top + inset; y < r.bottom - inset; y++)
                    for (int x = r.left + inset; x < r.right - inset; x++)
                        if (((x + y) & 1) == 0)
                            SetPixelV(dc, x, y, light);
            }
        } else if (!flat) {
            Edge(dc, r, EDGE_RAISED);
        } else if (i == st->hot && enabled) {
            // In the flat style only the enabled button under the pointer is raised; the others
            // have no edge.
            Edge(dc, r, BDR_RAISEDINNER);
        }
        // The picture moves one pixel down and right with a sunken button. Otherwise it is
        // centred: 16 by 15 in a button of 24 by 22 starts at 4, 3.
        int shift = down || checked ? 1 : 0;
        int x = r.left + (r.right - r.left - (int)st->bitmap.cx) / 2 + shift;
        int y = r.top + (r.bottom - r.top - (int)st->bitmap.cy) / 2 + shift;
        DrawImage(dc, st, b.image, x, y, enabled);
    }
}

// Reports separators and disabled buttons too; the mouse handlers filter out what they do not
// want.
int HitTest(Toolbar* st, POINT pt)
{
    for (size_t i = 0; i < st->buttons.size(); i++) {
        const BarButton& b = st->buttons[i];
        if (!(b.state & TBSTATE_HIDDEN) && PtInRect(&b.rect, pt))
            return (int)i;
    }
    return -1;
}

// The tools are added without TTF_SUBCLASS, so the tip sees the mouse only through the messages
// passed on here.
void Relay(HWND hwnd, Toolbar* st, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!st->tips || !IsWindow(st->tips))
        return;
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    SendMessageA(st->tips, TTM_RELAYEVENT, 0, (LPARAM)&m);
}

void SetState(HWND hwnd, Toolbar* st, int i, BYTE state)
{
    BarButton& b = st->buttons[(size_t)i];
    // The exclusive or leaves the bits that differ. A change of visibility moves every later
    // button and needs a new layout; any other change repaints just this one.
    bool relayout = ((b.state ^ state) & TBSTATE_HIDDEN) != 0;
    b.state = state;
    if (relayout)
        Changed(hwnd, st);
    else
        InvalidateRect(hwnd, &b.rect, TRUE);
}

void SetFlag(HWND hwnd, Toolbar* st, int i, BYTE flag, bool on)
{
    // Works on a copy, so SetState can still compare the old state with the new.
    BYTE s = st->buttons[(size_t)i].state;
    SetState(hwnd, st, i, (BYTE)(on ? s | flag : s & ~flag));
}

// A click on a check button: it toggles; in a group it is checked and the others not.
void Toggle(HWND hwnd, Toolbar* st, int i)
{
    BarButton& b = st->buttons[(size_t)i];
    if (!(b.style & TBSTYLE_CHECK))
        return;
    if (!(b.style & TBSTYLE_GROUP)) {
        SetFlag(hwnd, st, i, TBSTATE_CHECKED, !(b.state & TBSTATE_CHECKED));
        return;
    }
    auto inGroup = [&](int k) {
        const BarButton& o = st->buttons[(size_t)k];
        // Both bits of TBSTYLE_CHECKGROUP must be set; TBSTYLE_GROUP alone does not make a member.
        return (o.style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP;
    };
    // The group is the unbroken run of such buttons on either side, and anything else ends it.
    // With members at 0, 1, 3 and 4 and a separator at 2, a click on 3 clears 4 but not 0 or 1.
    for (int k = i - 1; k >= 0 && inGroup(k); k--)
        SetFlag(hwnd, st, k, TBSTATE_CHECKED, false);
    for (int k = i + 1; k < (int)st->buttons.size() && inGroup(k); k++)
        SetFlag(hwnd, st, k, TBSTATE_CHECKED, false);
    // Sets rather than toggles, so a click on the member already checked leaves it checked.
    SetFlag(hwnd, st, i, TBSTATE_CHECKED, true);
}

bool Insert(HWND hwnd, Toolbar* st, size_t at, const BYTE* data, size_t count)
{
    // The records must reach at least as far as dwData, so that image, command, state and style
    // are all there.
    if (!data || st->structSize < offsetof(TBBUTTON, dwData))
        return false;
    // An index past the end appends.
    at = std::min(at, st->buttons.size());
    for (size_t k = 0; k < count; k++) {
        TBBUTTON tb{};
        // Steps by the caller's record size but copies no more than this TBBUTTON holds. Fields a
        // shorter record lacks stay zero, and the tail of a longer one is ignored.
        memcpy(&tb, data + k * st->structSize, std::min(st->structSize, sizeof tb));
        BarButton b;
        b.image = tb.iBitmap;
        b.id = tb.idCommand;
        b.state = tb.fsState;
        b.style = tb.fsStyle;
        b.data = tb.dwData;
        b.string = tb.iString;
        // Adding k keeps the caller's order: two records inserted at 3 become buttons 3 and 4.
        st->buttons.insert(st->buttons.begin() + (long)(at + k), b);
    }
    // One layout and one rebuild of the tool list serve all the new buttons.
    Changed(hwnd, st);
    return true;
}

// Climbs through child windows only. For a popup GetParent gives the owner, and the test for
// WS_CHILD stops before following that.
HWND TopLevel(HWND hwnd)
{
    while (hwnd && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd))
        hwnd = GetParent(hwnd);
    return hwnd;
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The shared pointer held here keeps the state alive to the end of the message, even if the
    // owner destroys the toolbar while handling a command.
    auto st = Get<Toolbar>(hwnd);
    if (!st) {
        if (msg == WM_NCCREATE) {
            auto made = std::make_shared<Toolbar>();
            // Commands and text requests go to the creating parent until TB_SETPARENT names
            // another window.
            made->owner = GetParent(hwnd);
            Attach(hwnd, made);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    LRESULT common;
    if (Common(st.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    switch (msg) {
    case WM_CREATE:
        if (GetWindowLongA(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS) {
            // The tip is a popup owned by the top-level window, not a child of the bar, so the
            // bar's edges do not clip it.
            st->tips = CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                0, 0, TopLevel(hwnd), nullptr, nullptr, nullptr);
        }
        AutoSize(hwnd, st.get());
        return 0;
    case WM_DESTROY:
        // The owned popup may already have gone with the top-level window, hence the check.
        // Clearing the handle afterwards makes Relay and SyncTools do nothing.
        if (st->tips && IsWindow(st->tips))
            DestroyWindow(st->tips);
        st->tips = nullptr;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintToolbar(hwnd, st.get(), dc); });
    case WM_NOTIFY: {
        // The tool tip asks for its texts: the owner knows them.
        NMHDR* hdr = (NMHDR*)lParam;
        // The same structure is passed along, so the text the owner writes into it reaches the
        // tip.
        if (hdr && hdr->hwndFrom == st->tips && st->owner)
            return SendMessageA(st->owner, WM_NOTIFY, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        Relay(hwnd, st.get(), msg, wParam, lParam);
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        int i = HitTest(st.get(), pt);
        // A press on a gap, a separator or a disabled button does nothing more, but the tip has
        // seen it by then.
        if (i < 0 || (st->buttons[(size_t)i].style & TBSTYLE_SEP)
            || !(st->buttons[(size_t)i].state & TBSTATE_ENABLED))
            return 0;
        st->pressed = i;
        st->inside = true;
        // Capture brings the moves and the release here even when the pointer leaves the window,
        // so the press can be ended.
        SetCapture(hwnd);
        SetFlag(hwnd, st.get(), i, TBSTATE_PRESSED, true);
        return 0;
    }
    case WM_MOUSEMOVE: {
        Relay(hwnd, st.get(), msg, wParam, lParam);
        POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        // While a button is held, no other reacts. It rises when the pointer slides off and sinks
        // again when it returns; comparing with inside avoids a repaint on every move.
        if (st->pressed >= 0 && st->pressed < (int)st->buttons.size()) {
            bool in = PtInRect(&st->buttons[(size_t)st->pressed].rect, pt) != FALSE;
            if (in != st->inside) {
                st->inside = in;
                SetFlag(hwnd, st.get(), st->pressed, TBSTATE_PRESSED, in);
            }
        } else if (Flat(hwnd)) {
            int i = HitTest(st.get(), pt);
            if (i >= 0 && (st->buttons[(size_t)i].style & TBSTYLE_SEP))
                i = -1;
            if (i != st->hot) {
                // The button losing the hot look and the one gaining it both need a repaint.
                if (st->hot >= 0 && st->hot < (int)st->buttons.size())
                    InvalidateRect(hwnd, &st->buttons[(size_t)st->hot].rect, TRUE);
                st->hot = i;
                if (i >= 0) {
                    InvalidateRect(hwnd, &st->buttons[(size_t)i].rect, TRUE);
                    // No more WM_MOUSEMOVE arrives once the pointer has left the window, so a
                    // timer polls its position to take the hot look away.
                    SetTimer(hwnd, kHotTimer, 100, nullptr);
                }
            }
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHotTimer) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(hwnd, &pt);
            RECT rc;
            GetClientRect(hwnd, &rc);
            // Stops the timer and clears the hot button once the pointer is outside the client
            // area or no longer over that button.
            if (!PtInRect(&rc, pt) || HitTest(st.get(), pt) != st->hot) {
                KillTimer(hwnd, kHotTimer);
                if (st->hot >= 0 && st->hot < (int)st->buttons.size())
                    InvalidateRect(hwnd, &st->buttons[(size_t)st->hot].rect, TRUE);
                st->hot = -1;
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        Relay(hwnd, st.get(), msg, wParam, lParam);
        // The press is copied and cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at
        // once; that handler then finds no held button and leaves things alone.
        int i = st->pressed;
        bool in = st->inside;
        st->pressed = -1;
        st->inside = false;
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (i < 0 || i >= (int)st->buttons.size())
            return 0;
        SetFlag(hwnd, st.get(), i, TBSTATE_PRESSED, false);
        // Releasing outside the button cancels the click, as does the button having been disabled
        // while held.
        if (!in || !(st->buttons[(size_t)i].state & TBSTATE_ENABLED))
            return 0;
        Toggle(hwnd, st.get(), i);
        // The new look is painted before the owner is told, so a long command does not leave the
        // button looking pressed. The owner also finds a check button already in its new state.
        UpdateWindow(hwnd);
        // Read before the send, because the owner may delete buttons while handling the command;
        // the state is not touched afterwards.
        int id = st->buttons[(size_t)i].id;
        if (st->owner)
            SendMessageA(st->owner, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)hwnd);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window taking the capture cancels the press without a command. Capture passing
        // to the toolbar itself does not count.
        if (st->pressed >= 0 && st->pressed < (int)st->buttons.size() && (HWND)lParam != hwnd) {
            SetFlag(hwnd, st.get(), st->pressed, TBSTATE_PRESSED, false);
            st->pressed = -1;
        }
        return 0;
    case TB_BUTTONSTRUCTSIZE:
        // A size too small to hold the fields before dwData is ignored and the earlier one stays.
        if (wParam >= offsetof(TBBUTTON, dwData))
            st->structSize = wParam;
        return 0;
    case TB_SETBITMAPSIZE:
        if ((short)LOWORD(lParam) <= 0 || (short)HIWORD(lParam) <= 0)
            return FALSE;
        st->bitmap = SIZE{LOWORD(lParam), HIWORD(lParam)};
        // The buttons grow to hold the images.
        st->button.cx = std::max(st->button.cx, st->bitmap.cx + 7);
        // Images of 24 by 24 need a button of at least 31 by 30. The default 16 by 15 needs 23 by
        // 21 and fits the default button, which therefore keeps its size; this message never
        // shrinks a button.
        st->button.cy = std::max(st->button.cy, st->bitmap.cy + 6);
        Changed(hwnd, st.get());
        return TRUE;
    case TB_SETBUTTONSIZE:
        if ((short)LOWORD(lParam) <= 0 || (short)HIWORD(lParam) <= 0)
            return FALSE;
        st->button = SIZE{LOWORD(lParam), HIWORD(lParam)};
        Changed(hwnd, st.get());
        return TRUE;
    case TB_GETBUTTONSIZE:
        return MAKELONG(st->button.cx, st->button.cy);
    case TB_ADDBITMAP: {
        const TBADDBITMAP* add = (const TBADDBITMAP*)lParam;
        if (!add)
            return -1;
        // With an instance nID is a resource number, and the bitmap loaded here is deleted below.
        // Without one nID is the caller's own bitmap handle, which stays the caller's.
        HBITMAP bitmap = add->hInst ? LoadBitmapA(add->hInst, MAKEINTRESOURCE((WORD)add->nID))
                                    : (HBITMAP)add->nID;
        // The pixels are copied into the images, so the bitmap is not needed after this call.
        int first = AddStrip(st.get(), bitmap, (int)wParam);
        if (add->hInst && bitmap)
            DeleteObject(bitmap);
        InvalidateRect(hwnd, nullptr, TRUE);
        return first;
    }
    case TB_ADDBUTTONSA:
        return Insert(hwnd, st.get(), st->buttons.size(), (const BYTE*)lParam, wParam);
    case TB_INSERTBUTTONA:
        if ((int)wParam < 0)
            return FALSE;
        return Insert(hwnd, st.get(), wParam, (const BYTE*)lParam, 1);
    case TB_DELETEBUTTON:
        if (wParam >= st->buttons.size())
            return FALSE;
        if (st->pressed == (int)wParam) {
            // Cleared before the release for the same reason as in WM_LBUTTONUP: the capture
            // message must find no held button.
            st->pressed = -1;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        st->buttons.erase(st->buttons.begin() + (long)wParam);
        // Later buttons have moved down by one, so the old index may name another; the next mouse
        // move finds the hot button again.
        st->hot = -1;
        Changed(hwnd, st.get());
        return TRUE;
    case TB_GETBUTTON: {
        TBBUTTON* tb = (TBBUTTON*)lParam;
        if (wParam >= st->buttons.size() || !tb)
            return FALSE;
        const BarButton& b = st->buttons[wParam];
        *tb = TBBUTTON{};
        tb->iBitmap = b.image;
        tb->idCommand = b.id;
        tb->fsState = b.state;
        tb->fsStyle = b.style;
        tb->dwData = b.data;
        tb->iString = b.string;
        return TRUE;
    }
    case TB_BUTTONCOUNT:
        return (LRESULT)st->buttons.size();
    case TB_COMMANDTOINDEX:
        return IndexOf(st.get(), wParam);
    // Takes an index, while TB_GETRECT below takes a command. A hidden button gives an empty
    // rectangle.
    case TB_GETITEMRECT:
        if (wParam >= st->buttons.size() || !lParam)
            return FALSE;
        *(RECT*)lParam = st->buttons[wParam].rect;
        return TRUE;
    case TB_GETRECT: {
        int i = IndexOf(st.get(), wParam);
        if (i < 0 || !lParam)
            return FALSE;
        *(RECT*)lParam = st->buttons[(size_t)i].rect;
        return TRUE;
    }
    case TB_HITTEST:
        return lParam ? HitTest(st.get(), *(const POINT*)lParam) : -1;
    case TB_ENABLEBUTTON:
    case TB_CHECKBUTTON:
    case TB_PRESSBUTTON:
    case TB_HIDEBUTTON:
    case TB_INDETERMINATE: {
        int i = IndexOf(st.get(), wParam);
        if (i < 0)
            return FALSE;
        // The five messages differ only in the flag they change. wParam is a command, not an
        // index, and the low word of lParam says on or off.
        BYTE flag = msg == TB_ENABLEBUTTON ? TBSTATE_ENABLED
            : msg == TB_CHECKBUTTON        ? TBSTATE_CHECKED
            : msg == TB_PRESSBUTTON        ? TBSTATE_PRESSED
            : msg == TB_HIDEBUTTON         ? TBSTATE_HIDDEN
                                           : TBSTATE_INDETERMINATE;
        bool on = LOWORD(lParam) != 0;
        // Nothing is repainted when the flag already has the wanted value.
        if (((st->buttons[(size_t)i].state & flag) != 0) != on)
            SetFlag(hwnd, st.get(), i, flag, on);
        return TRUE;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN: {
        int i = IndexOf(st.get(), wParam);
        if (i < 0)
            return FALSE;
        BYTE flag = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED
            : msg == TB_ISBUTTONCHECKED       ? TBSTATE_CHECKED
            : msg == TB_ISBUTTONPRESSED       ? TBSTATE_PRESSED
                                              : TBSTATE_HIDDEN;
        return (st->buttons[(size_t)i].state & flag) ? TRUE : FALSE;
    }
    case TB_GETSTATE: {
        int i = IndexOf(st.get(), wParam);
        // Answers the whole state byte, or -1 for an unknown command.
        return i < 0 ? -1 : st->buttons[(size_t)i].state;
    }
    case TB_SETSTATE: {
        int i = IndexOf(st.get(), wParam);
        if (i < 0)
            return FALSE;
        // Replaces all flags at once: sending TBSTATE_CHECKED alone also clears TBSTATE_ENABLED
        // and so disables the button.
        if (st->buttons[(size_t)i].state != (BYTE)LOWORD(lParam))
            SetState(hwnd, st.get(), i, (BYTE)LOWORD(lParam));
        return TRUE;
    }
    case TB_AUTOSIZE:
        AutoSize(hwnd, st.get());
        return 0;
    case TB_GETTOOLTIPS:
        return (LRESULT)st->tips;
    case TB_SETTOOLTIPS:
        // The recorded commands belong to the previous tip, so they are forgotten before the new
        // one is filled. WM_DESTROY destroys whichever tip is held at that time, including one
        // given here.
        st->tips = (HWND)wParam;
        st->tools.clear();
        SyncTools(hwnd, st.get());
        return 0;
    case TB_SETPARENT: {
        HWND old = st->owner;
        // Changes only who receives commands and text requests. AutoSize still goes by the
        // window's real parent.
        st->owner = (HWND)wParam;
        return (LRESULT)old;
    }
    case TB_SETSTYLE:
        SetWindowLongA(hwnd, GWL_STYLE, (LONG_PTR)lParam);
        // The divider style shifts the buttons by two pixels, so they are laid out again. The
        // window is not resized here; TB_AUTOSIZE does that.
        Changed(hwnd, st.get());
        return 0;
    case TB_GETSTYLE:
        return GetWindowLongA(hwnd, GWL_STYLE);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// With CS_DBLCLKS the second press of a quick pair arrives as WM_LBUTTONDBLCLK, which ToolbarProc
// treats as a press, so fast clicking loses none.
void RegisterToolbar() { RegisterControlClass(TOOLBARCLASSNAME, ToolbarProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
