// The info line and the tooltip windows.
#include "framework/InfoLine.h"

#include "framework/Framework.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <cstdio>
#include <cstring>

namespace {
// Keeps the info line's text and paints it with a memory gauge on the current frame, and runs the
// tooltip pop-ups. Two buffers drive the strip: the text wanted and the text last drawn, and a
// repaint happens only when they differ or RestoreInfoLine forces one. Each tooltip record is tied
// to its window through the window's extra bytes, which ToolTipProc reads to find what to paint or
// hide. The class must be registered before a tip is created.
char g_text[256] = {};
char g_drawn[256] = {};
} // namespace

void SetInfoLineText(const char* text)
{
    // Null counts as an empty text, and anything beyond 255 characters is cut off.
    snprintf(g_text, sizeof g_text, "%s", text ? text : "");
    DrawInfoLine();
}

const char* GetInfoLineText() { return g_text; }
int IsInfoLineShown() { return 1; }

COLORREF MemoryGaugeColor(uint32_t freeMemory, uint32_t totalMemory)
{
    // The added 1 keeps the divisor above zero for totals under 100 and rounds the result slightly
    // down: 150 free of 1000 gives 150 / 11 = 13, which is red. Both amounts must be in the same
    // unit.
    const uint64_t percent = (uint64_t)freeMemory / ((uint64_t)totalMemory / 100 + 1);
    if (percent < 15)
        return RGB(255, 0, 0);
    if (percent < 30)
        return RGB(225, 255, 0);
    return RGB(0, 128, 0);
}

void PaintInfoLine(FrameWindow* frame)
{
    if (!frame || !frame->GetHWND() || !IsWindowVisible(frame->GetHWND()))
        return;
    HWND hwnd = frame->GetHWND();
    RECT client;
    GetClientRect(hwnd, &client);
    const int w = client.right, h = client.bottom;
    HDC dc = GetDC(hwnd);
    RECT strip{0, h - kInfoLineStripHeight, w, h};
    FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
    // Only the top and left edges of this rectangle fall inside the window.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Rectangle(dc, strip.left, strip.top, w + 50, h + 50);
    HGDIOBJ oldFont = SelectObject(dc, GetCachedFont(1, 9, 0));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, OPAQUE);
    RECT textRect{8, h - 16, w - 30, h};
    ExtTextOutA(dc, 8, h - 16, ETO_CLIPPED | ETO_OPAQUE, &textRect, g_text,
        (UINT)std::strlen(g_text), nullptr);
    // The free-memory gauge at the right end.
    Rectangle(dc, w - 20, h - 17, w - 2, h - 1);
    HBRUSH gauge = CreateSolidBrush(MemoryGaugeColor(GetFreeMemory(), GetTotalMemory()));
    // Leaves a one-pixel gap inside the outline. The box is always filled whole; only its colour
    // tells the level.
    RECT fill{w - 18, h - 15, w - 4, h - 3};
    FillRect(dc, &fill, gauge);
    DeleteObject(gauge);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    ReleaseDC(hwnd, dc);
}

int DrawInfoLine()
{
    if (std::strcmp(g_text, g_drawn) == 0)
        return 1;
    // Recorded even when the paint returns early for a hidden frame; RestoreInfoLine repaints from
    // this record.
    snprintf(g_drawn, sizeof g_drawn, "%s", g_text);
    PaintInfoLine(GetCurrentFrame());
    return 1;
}

void RestoreInfoLine()
{
    char copy[256];
    snprintf(copy, sizeof copy, "%s", g_drawn);
    // Emptying the record makes the comparison in DrawInfoLine fail, so the same text is painted
    // again. The copy is needed because the record itself is cleared here.
    g_drawn[0] = 0;
    // An empty text would equal the emptied record: it is painted all the same.
    if (!copy[0]) {
        g_text[0] = 0;
        PaintInfoLine(GetCurrentFrame());
        return;
    }
    SetInfoLineText(copy);
}

// ---- Tooltips --------------------------------------------------------------------------------

int ToolTip::RegisterClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS | CS_CLASSDC;
    wc.lpfnWndProc = ToolTipProc;
    // Room for the record pointer that Create stores at offset 0.
    wc.cbWndExtra = sizeof(void*);
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_INFOBK + 1);
    wc.lpszClassName = kClassName;
    return ::RegisterClassA(&wc) != 0;
}

ToolTip* ToolTip::Create(ToolTip* tip)
{
    if (!tip)
        tip = new ToolTip();
    tip->text[0] = 0;
    tip->textRect = RECT{0, 0, 20, 10};
    tip->shown = 0;
    tip->window = CreateWindowExA(WS_EX_TOPMOST, kClassName, "",
        WS_POPUP | WS_DISABLED | WS_BORDER, 0, 0, 20, 10, nullptr, nullptr, AppInstance(),
        nullptr);
    // Messages sent during CreateWindowExA arrive before this pointer is set, so ToolTipProc must
    // cope with a null record.
    if (tip->window)
        SetWindowLongPtrA(tip->window, 0, (LONG_PTR)tip);
    return tip;
}

void ToolTip::Destroy(ToolTip* tip)
{
    if (!tip)
        return;
    if (tip->window) {
        // DestroyWindow sends messages synchronously; with the pointer cleared they no longer
        // reach the record.
        SetWindowLongPtrA(tip->window, 0, 0);
        DestroyWindow(tip->window);
    }
    delete tip;
}

void ToolTip::KeepInside(RECT* r, const RECT* screen, const RECT* avoid)
{
    const int h = r->bottom - r->top, w = r->right - r->left;
    // The vertical and horizontal corrections are independent, so a tip in a corner gets both. A
    // vertical correction also lines the tip up with the avoided rectangle's left edge.
    if (r->bottom >= screen->bottom) {
        r->bottom = avoid->top;
        r->top = avoid->top - h - 1;
        r->left = avoid->left;
    } else if (r->top < screen->top) {
        r->top = screen->top;
        r->bottom = screen->top + h + 1;
        r->left = avoid->left;
    }
    if (r->right >= screen->right) {
        r->left = screen->right - w + 1;
        r->right = screen->right + 1;
    } else if (r->left < screen->left) {
        r->left = screen->left;
        r->right = screen->left + w + 1;
    }
}

int ToolTip::Show(ToolTip* tip, const RECT* avoid, const char* text)
{
    if (!tip || !text || !tip->window)
        return 0;
    // Avoids flicker while the pointer rests. It also means that a new avoid rectangle alone does
    // not move a visible tip.
    if (tip->shown && std::strcmp(tip->text, text) == 0)
        return 1;
    snprintf(tip->text, sizeof tip->text, "%s", text);
    HDC dc = GetDC(tip->window);
    // Must be the font Paint uses, or the measured box would not fit the text.
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, tip->text, (int)std::strlen(tip->text), &size);
    SelectObject(dc, old);
    ReleaseDC(tip->window, dc);
    // In client coordinates, with a one-pixel margin: a text of 80 by 13 gives {1, 1, 82, 15}, and
    // the window becomes 84 by 16 including its border.
    tip->textRect = RECT{1, 1, size.cx + 2, size.cy + 2};
    RECT r = tip->textRect;
    OffsetRect(&r, avoid->left, avoid->bottom);
    RECT screen;
    GetScreenWorkRect(&screen);
    KeepInside(&r, &screen, avoid);
    SetWindowPos(tip->window, HWND_TOPMOST, r.left, r.top, (r.right - r.left) + 3,
        (tip->textRect.bottom - tip->textRect.top) + 2, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(tip->window, nullptr, TRUE);
    tip->shown = 1;
    return 1;
}

int ToolTip::Hide(ToolTip* tip)
{
    if (tip && tip->window)
        ShowWindow(tip->window, SW_HIDE);
    // Without this reset, Show would take the same text as still visible and do nothing.
    if (tip)
        tip->shown = 0;
    return 1;
}

void ToolTip::Paint(ToolTip* tip)
{
    if (!tip || !tip->window)
        return;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(tip->window, &ps);
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    TextOutA(dc, tip->textRect.left, tip->textRect.top, tip->text, (int)std::strlen(tip->text));
    SelectObject(dc, old);
    EndPaint(tip->window, &ps);
}

LRESULT CALLBACK ToolTipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* tip = (ToolTip*)GetWindowLongPtrA(hwnd, 0);
    switch (msg) {
    case WM_PAINT:
        // DefWindowProcA then validates the window; returning without that would bring WM_PAINT
        // back again and again.
        if (!tip)
            break;
        ToolTip::Paint(tip);
        return 0;
    case WM_ACTIVATE:
        if (tip && LOWORD(wParam) == 0)
            ToolTip::Hide(tip);
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
