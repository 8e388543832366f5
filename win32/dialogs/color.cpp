// The colour chooser. A scripted answer comes first; otherwise, where a person can answer, a
// dialog with the basic and custom colour grids and, opened fully, fields for hue, saturation,
// luminance and red, green, blue; elsewhere it cancels.
#include "win32/controls/draw.h"
#include "win32/dialogs/dialogs_internal.h"

#include <algorithm>
#include <cstdio>

namespace {

// Lets a colour be chosen from a grid or typed on either of two scales, keeping both in step.
// ChooseColorA takes a queued answer or runs ShowColorDialog, which holds a ColorState on its
// stack for as long as the modal dialog lasts. ColorProc receives that state at WM_INITDIALOG and
// stores it in the dialog's user slot. Pick and Edited change st->color and refresh the fields,
// and Paint draws from the same state. The caller's structure gets the colour and the custom grid
// only after OK.
enum : int {
    kBasicLabel = 720,
    kCustomLabel = 721,
    kDefine = 719,
    kHue = 703,
    kSat = 704,
    kLum = 705,
    kRed = 706,
    kGreen = 707,
    kBlue = 708,
    kAdd = 712,
    kColorLabel = 730,
    kFirstFieldLabel = 740
};

// Geometry in dialog units.
const int kGridX = 6, kBasicY = 16, kCustomY = 118, kCellW = 16, kCellH = 12, kStepX = 18,
          kStepY = 14, kSmallWidth = 156, kFullWidth = 282, kHeight = 186;
const RECT kPreview{162, 16, 276, 58};

// The order matters: the value arrays in Fields and Edited follow it, with hue, saturation and
// luminance at 0..2 and red, green and blue at 3..5.
const int kFields[6] = {kHue, kSat, kLum, kRed, kGreen, kBlue};

int Clamp(int v, int lo, int hi) { return std::min(hi, std::max(lo, v)); }

// Hue, saturation and luminance on the 0..240 scale (hue 0..239).
void ToHsl(COLORREF c, int* h, int* s, int* l)
{
    int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    *l = ((mx + mn) * 240 + 255) / 510;
    // Equal channels would make the divisions below divide by zero.
    if (mx == mn) {
        *s = 0;
        *h = 160; // greys keep the hue the chooser shows for them
        return;
    }
    int d = mx - mn;
    *s = mx + mn <= 255 ? (d * 240 + (mx + mn) / 2) / (mx + mn)
                        : (d * 240 + (510 - mx - mn) / 2) / (510 - mx - mn);
    double hue;
    if (mx == r)
        hue = (double)(g - b) / d;
    else if (mx == g)
        hue = 2.0 + (double)(b - r) / d;
    else
        hue = 4.0 + (double)(r - g) / d;
    // Each sixth of the circle is 40 units. Rounding goes away from zero, then negative hues wrap:
    // RGB(255, 0, 64) gives about -10, stored as 230.
    int hh = (int)(hue * 40.0 + (hue < 0 ? -0.5 : 0.5));
    *h = ((hh % 240) + 240) % 240;
}

// One channel's height along the hue circle: it rises from m1 to m2 over 0..40, stays there to
// 120, falls back by 160 and then rests at m1. FromHsl passes hues shifted by 80 either way, so
// the value is first brought back into 0..240.
int Channel(double m1, double m2, double hue)
{
    if (hue < 0)
        hue += 240;
    if (hue >= 240)
        hue -= 240;
    double v;
    if (hue < 40)
        v = m1 + (m2 - m1) * hue / 40;
    else if (hue < 120)
        v = m2;
    else if (hue < 160)
        v = m1 + (m2 - m1) * (160 - hue) / 40;
    else
        v = m1;
    return Clamp((int)(v * 255 + 0.5), 0, 255);
}

COLORREF FromHsl(int h, int s, int l)
{
    double L = l / 240.0, S = s / 240.0;
    if (s == 0) {
        int v = Clamp((int)(L * 255 + 0.5), 0, 255);
        return RGB(v, v, v);
    }
    double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    double m1 = 2 * L - m2;
    // The three channels read the same curve a third of a circle apart. For hue 0, saturation 240,
    // luminance 120, m1 is 0 and m2 is 1: red reads at 80 and gives 255, green at 0 and blue at
    // 160 both give 0.
    return RGB(Channel(m1, m2, h + 80), Channel(m1, m2, h), Channel(m1, m2, h - 80));
}

// The basic colours: six lightnesses of seven hues, and a column of greys.
COLORREF Basic(int i)
{
    // Index 9 is row 1, column 1: hue 20 at luminance 160. The last column runs from white in row
    // 0 to black in row 5, in steps of 48.
    int row = i / 8, col = i % 8;
    static const int lum[6] = {200, 160, 120, 90, 60, 30};
    if (col == 7)
        return FromHsl(0, 0, 240 - row * 48);
    static const int hue[7] = {0, 20, 40, 80, 120, 160, 200};
    return FromHsl(hue[col], 240, lum[row]);
}

struct ColorState {
    LPCHOOSECOLOR cc;
    COLORREF color = 0;
    COLORREF custom[16] = {};
    int selected = -1; // 0..47 basic, 48..63 custom
    // The custom slot, 0..15, that the next "Add to Custom Colors" overwrites.
    int nextCustom = 0;
    bool full = false;
    // Set while code writes the fields. SetDlgItemInt raises EN_CHANGE before it returns, and
    // without this flag Edited would take the program's own numbers for typing.
    bool updating = false;
};

ColorState* StateOf(HWND dlg) { return (ColorState*)GetWindowLongA(dlg, DWL_USER); }

// Dialog units depend on the dialog's font, so pixel positions are worked out through the dialog
// instead of being fixed.
RECT Du(HWND dlg, int l, int t, int r, int b)
{
    RECT rc{l, t, r, b};
    MapDialogRect(dlg, &rc);
    return rc;
}

// Indices 0..47 lie in the basic grid and 48..63 in the custom one, eight to a row. Index 50 is
// column 2 of the first custom row, at x 42, y 118 in dialog units.
RECT Cell(HWND dlg, int i)
{
    int col = i % 8, row = i < 48 ? i / 8 : (i - 48) / 8;
    int y0 = i < 48 ? kBasicY : kCustomY;
    int x = kGridX + col * kStepX, y = y0 + row * kStepY;
    return Du(dlg, x, y, x + kCellW, y + kCellH);
}

COLORREF CellColor(ColorState* st, int i) { return i < 48 ? Basic(i) : st->custom[i - 48]; }

void Fields(HWND dlg, ColorState* st)
{
    int h, s, l;
    ToHsl(st->color, &h, &s, &l);
    int values[6] = {h, s, l, GetRValue(st->color), GetGValue(st->color), GetBValue(st->color)};
    st->updating = true;
    for (int i = 0; i < 6; i++)
        SetDlgItemInt(dlg, kFields[i], (UINT)values[i], FALSE);
    st->updating = false;
    RECT preview = Du(dlg, kPreview.left, kPreview.top, kPreview.right, kPreview.bottom);
    InvalidateRect(dlg, &preview, FALSE);
}

void ShowFull(HWND dlg, ColorState* st, bool full)
{
    st->full = full;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(c, &r);
        POINT p{r.left, r.top};
        ScreenToClient(dlg, &p);
        RECT edge = Du(dlg, 0, 0, kSmallWidth, 0);
        // Controls belong to the extended part by position alone: whatever starts at or beyond the
        // small width is shown or hidden. A control added there needs no listing here.
        if (p.x >= edge.right)
            ShowWindow(c, full ? SW_SHOW : SW_HIDE);
    }
    RECT client = Du(dlg, 0, 0, full ? kFullWidth : kSmallWidth, kHeight);
    RECT frame = client;
    // SetWindowPos takes the outer size, so caption and borders are added to the wanted client
    // area.
    AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(dlg, GWL_STYLE), FALSE,
        (DWORD)GetWindowLongA(dlg, GWL_EXSTYLE));
    SetWindowPos(dlg, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
        SWP_NOMOVE | SWP_NOZORDER);
    EnableWindow(GetDlgItem(dlg, kDefine), !full && !(st->cc->Flags & CC_PREVENTFULLOPEN));
    InvalidateRect(dlg, nullptr, TRUE);
}

void Paint(HWND dlg, ColorState* st)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dlg, &ps);
    if (!dc)
        return;
    for (int i = 0; i < 64; i++) {
        RECT r = Cell(dlg, i);
        ctl::Edge(dc, r, EDGE_SUNKEN);
        RECT in = r;
        InflateRect(&in, -2, -2);
        HBRUSH b = CreateSolidBrush(CellColor(st, i));
        FillRect(dc, &in, b);
        DeleteObject(b);
        // The mark is drawn two pixels outside the cell, so it doesn't cover the colour.
        if (i == st->selected) {
            RECT out = r;
            InflateRect(&out, 2, 2);
            ctl::Frame(dc, out, COLOR_WINDOWTEXT);
        }
    }
    if (st->full) {
        RECT p = Du(dlg, kPreview.left, kPreview.top, kPreview.right, kPreview.bottom);
        ctl::Edge(dc, p, EDGE_SUNKEN);
        InflateRect(&p, -2, -2);
        HBRUSH b = CreateSolidBrush(st->color);
        FillRect(dc, &p, b);
        DeleteObject(b);
    }
    EndPaint(dlg, &ps);
}

// Finds the cell under the click with the same Cell rectangles Paint uses; a click in the gaps
// changes nothing.
void Pick(HWND dlg, ColorState* st, POINT at)
{
    for (int i = 0; i < 64; i++) {
        RECT r = Cell(dlg, i);
        if (PtInRect(&r, at)) {
            st->selected = i;
            st->color = CellColor(st, i);
            // Clicking a custom cell also makes it the target of the next add.
            if (i >= 48)
                st->nextCustom = i - 48;
            Fields(dlg, st);
            InvalidateRect(dlg, nullptr, FALSE);
            return;
        }
    }
}

// A field changed by typing: the other scale follows.
void Edited(HWND dlg, ColorState* st, int id)
{
    if (st->updating)
        return;
    BOOL ok = FALSE;
    // An emptied field yields no number, so the colour stays as it was while the user retypes it.
    int v = (int)GetDlgItemInt(dlg, id, &ok, FALSE);
    if (!ok)
        return;
    int h, s, l;
    ToHsl(st->color, &h, &s, &l);
    int r = GetRValue(st->color), g = GetGValue(st->color), b = GetBValue(st->color);
    switch (id) {
    case kRed:
        r = Clamp(v, 0, 255);
        break;
    case kGreen:
        g = Clamp(v, 0, 255);
        break;
    case kBlue:
        b = Clamp(v, 0, 255);
        break;
    case kHue:
        h = Clamp(v, 0, 239);
        break;
    case kSat:
        s = Clamp(v, 0, 240);
        break;
    case kLum:
        l = Clamp(v, 0, 240);
        break;
    }
    // Relies on the red, green and blue ids being numbered above the other three. The scale typed
    // in determines the colour, and the other is derived from it.
    st->color = id >= kRed ? RGB(r, g, b) : FromHsl(h, s, l);
    st->selected = -1;
    // Only the other scale is rewritten, so the field being typed in keeps its caret.
    int hh, ss, ll;
    ToHsl(st->color, &hh, &ss, &ll);
    int values[6] = {hh, ss, ll, GetRValue(st->color), GetGValue(st->color), GetBValue(st->color)};
    st->updating = true;
    // Typing in green rewrites entries 0..2, typing in hue entries 3..5.
    for (int i = id >= kRed ? 0 : 3, n = i + 3; i < n; i++)
        SetDlgItemInt(dlg, kFields[i], (UINT)values[i], FALSE);
    st->updating = false;
    InvalidateRect(dlg, nullptr, FALSE);
}

INT_PTR CALLBACK ColorProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ColorState* st = StateOf(dlg);
    if (msg == WM_INITDIALOG) {
        st = (ColorState*)lParam;
        SetWindowLongA(dlg, DWL_USER, (LONG_PTR)st);
        // The first basic cell that matches the starting colour gets the mark; with no match, none
        // is marked.
        for (int i = 0; i < 48; i++)
            if (Basic(i) == st->color && st->selected < 0)
                st->selected = i;
        Fields(dlg, st);
        ShowFull(dlg, st, (st->cc->Flags & CC_FULLOPEN) != 0);
        if ((st->cc->Flags & CC_ENABLEHOOK) && st->cc->lpfnHook)
            st->cc->lpfnHook(dlg, WM_INITDIALOG, 0, (LPARAM)st->cc);
        SetFocus(GetDlgItem(dlg, IDOK));
        return FALSE; // the focus is set
    }
    // Messages that arrive before WM_INITDIALOG find no state yet.
    if (!st)
        return FALSE;
    // A nonzero answer from the caller's hook means it handled the message, and the dialog's own
    // handling is skipped.
    if ((st->cc->Flags & CC_ENABLEHOOK) && st->cc->lpfnHook
        && st->cc->lpfnHook(dlg, msg, wParam, lParam))
        return TRUE;
    switch (msg) {
    case WM_PAINT:
        Paint(dlg, st);
        return TRUE;
    case WM_LBUTTONDOWN:
        Pick(dlg, st, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return TRUE;
    case WM_COMMAND: {
        int id = LOWORD(wParam);
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dlg, id);
            return TRUE;
        }
        if (id == kDefine) {
            ShowFull(dlg, st, true);
            SetFocus(GetDlgItem(dlg, kRed));
            return TRUE;
        }
        if (id == kAdd) {
            st->custom[st->nextCustom] = st->color;
            st->selected = 48 + st->nextCustom;
            // After slot 15 adding starts over at slot 0, replacing the oldest entries.
            st->nextCustom = (st->nextCustom + 1) % 16;
            InvalidateRect(dlg, nullptr, FALSE);
            return TRUE;
        }
        if (HIWORD(wParam) == EN_CHANGE && id >= kHue && id <= kBlue) {
            Edited(dlg, st, id);
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

BOOL ShowColorDialog(LPCHOOSECOLOR cc)
{
    ColorState st;
    st.cc = cc;
    // The top byte is dropped so that comparisons with the basic colours look at the channels
    // alone. Without CC_RGBINIT the dialog starts from black.
    st.color = (cc->Flags & CC_RGBINIT) ? (cc->rgbResult & 0x00FFFFFF) : 0;
    if (cc->lpCustColors)
        for (int i = 0; i < 16; i++)
            st.custom[i] = cc->lpCustColors[i] & 0x00FFFFFF;
    // Built at full width with all its controls; ShowFull then cuts it down during WM_INITDIALOG
    // unless CC_FULLOPEN is set.
    dialogs::Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, kFullWidth,
        kHeight, "Color");
    t.Item(dialogs::kStatic, "&Basic colors:", kBasicLabel, SS_LEFT, 6, 5, 140, 8)
        .Item(dialogs::kStatic, "&Custom colors:", kCustomLabel, SS_LEFT, 6, 107, 140, 8)
        .Item(dialogs::kButton, "&Define Custom Colors >>", kDefine, BS_PUSHBUTTON | WS_TABSTOP, 6,
            150, 144, 14)
        .Item(
            dialogs::kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 6, 168, 44, 14)
        .Item(dialogs::kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 56, 168, 44, 14)
        .Item(dialogs::kStatic, "Color", kColorLabel, SS_LEFT, 162, 60, 60, 8);
    static const char* const labels[6] = {"Hu&e:", "&Sat:", "&Lum:", "&Red:", "&Green:", "Bl&ue:"};
    for (int i = 0; i < 6; i++) {
        // Two columns of three rows: field 4 (green) lands at x 222, y 92.
        int x = i < 3 ? 162 : 222, y = 76 + (i % 3) * 16;
        t.Item(dialogs::kStatic, labels[i], kFirstFieldLabel + i, SS_RIGHT, x, y + 2, 24, 8)
            .Item(dialogs::kEdit, "", kFields[i], ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP,
                x + 26, y, 26, 12);
    }
    t.Item(dialogs::kButton, "&Add to Custom Colors", kAdd, BS_PUSHBUTTON | WS_TABSTOP, 162, 126,
        114, 14);
    INT_PTR r = DialogBoxIndirectParamA(nullptr, t.Get(), cc->hwndOwner, ColorProc, (LPARAM)&st);
    // -1 means the dialog could not be created, which sets an error code; Cancel returns FALSE and
    // leaves the code at 0.
    if (r == -1) {
        dialogs::SetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if (r != IDOK)
        return FALSE;
    cc->rgbResult = st.color;
    if (cc->lpCustColors)
        for (int i = 0; i < 16; i++)
            cc->lpCustColors[i] = st.custom[i];
    return TRUE;
}

} // namespace

BOOL ChooseColorA(LPCHOOSECOLOR cc)
{
    dialogs::SetError(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORA)) {
        dialogs::SetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    auto& s = user::Script();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.colors.empty()) {
        // The script lock is released before the dialog's message loop, or other users of the
        // script would wait until the dialog closed.
        g.unlock();
        return dialogs::Interactive() ? ShowColorDialog(cc) : FALSE;
    }
    // The entry is copied, so it stays valid after pop_front. A scripted cancel uses up its entry
    // too and leaves rgbResult untouched.
    auto [ok, color] = s.colors.front();
    s.colors.pop_front();
    if (!ok)
        return FALSE;
    cc->rgbResult = color & 0x00FFFFFF;
    return TRUE;
}
