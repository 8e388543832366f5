/*
 * Draws lines, rectangles and text with GDI into one current DC, and keeps the pen, brush,
 * pattern, colours, fonts and cursors for it in the shared state g. SetCurrentDC has to come
 * first, since the line, rectangle and text drawing calls do nothing while that DC is null.
 * Colour, pattern and pen setters record their value in g, then make a new GDI object, select it
 * and delete the one it displaces. InitGraphics loads the cursors and the font file and sets the
 * starting colours; ShutdownGraphics releases the fonts and the pattern bitmap. The rest answers
 * questions about input, converts coordinates, places rectangles and runs the colour dialog.
 */
#include "platform/PortDrawing.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/DynArray.h"
#include "platform/Polygon2D.h"
#include "platform/Port.h"
#include "platform/Services.h"
#include "win32/commdlg.h"

HWND (*CurrentWindowHook)() = nullptr;

namespace {

// One font made by CreateNumberedFont, with the request that produced it. The cache owns the
// handle until ShutdownGraphics deletes it.
struct FontEntry {
    int16_t number;
    int16_t size;
    int16_t style;
    HFONT font;
};

// Values such as colours, pen description and pattern outlive a change of DC. currentPen and
// currentBrush name only objects made here, which is how the rebuild functions tell their own
// objects from those the DC came with.
struct DrawingState {
    HDC current = nullptr;
    RGB16 fore = {0, 0, 0};
    RGB16 back = {0xFFFF, 0xFFFF, 0xFFFF};
    COLORREF foreRef = 0;
    COLORREF backRef = 0xFFFFFF;
    LOGPEN pen = {PS_SOLID, {1, 1}, 0};
    HPEN currentPen = nullptr;
    HBRUSH currentBrush = nullptr;
    int patternNumber = 0;
    HBITMAP patternBitmap = nullptr;
    uint8_t dotRows[8] = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int patternBuilds = 0;
    int penMode = 0;
    int xorInverted = 0;
    std::vector<FontEntry> fonts;
    FontEntry last = {0, 0, 0, nullptr};
    bool haveLast = false;
    int fontFileCount = 0;
    std::string fontFilePath;
    HCURSOR tools[kToolCursorCount] = {};
    HCURSOR busy[7] = {};
    HCURSOR arrow = nullptr, ibeam = nullptr, cross = nullptr, wait = nullptr;
    int lastKind = 0;
    int16_t busyIndex = 0;
    int16_t busyFrames = 7;
    int32_t busyDeadline = 0;
    int32_t busyLast = 0;
};
DrawingState g;

const uint8_t kPatterns[5][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x00, 0x55, 0x00, 0x55, 0x00, 0x55, 0x00, 0x55},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// Selects the new pen before deleting the old one, because GDI does not delete an object that is
// still selected. The displaced pen is deleted only when it is the one made here last; a stock or
// foreign pen is left alone. If creation fails the old pen stays in use.
void RebuildPen()
{
    if (!g.current)
        return;
    HPEN pen = CreatePenIndirect(&g.pen);
    if (!pen)
        return;
    HGDIOBJ out = SelectObject(g.current, pen);
    if (out && out == g.currentPen)
        DeleteObject(out);
    g.currentPen = pen;
}

// A pattern bitmap takes precedence over the solid colour. The application palette is selected
// while the brush is made, so that a palette-relative foreRef is matched against it, and the DC's
// former palette goes back at the end.
void RebuildBrush()
{
    if (!g.current)
        return;
    HPALETTE old = AppPalette ? SelectPalette(g.current, AppPalette, FALSE) : nullptr;
    HBRUSH brush
        = g.patternBitmap ? CreatePatternBrush(g.patternBitmap) : CreateSolidBrush(g.foreRef);
    if (brush) {
        HGDIOBJ out = SelectObject(g.current, brush);
        if (out && out == g.currentBrush)
            DeleteObject(out);
        g.currentBrush = brush;
    }
    if (old)
        SelectPalette(g.current, old, TRUE);
}

void BuildPatternBitmap(int number)
{
    if (g.patternBitmap) {
        DeleteObject(g.patternBitmap);
        g.patternBitmap = nullptr;
    }
    // Numbers outside 1 to 6 leave no bitmap, which makes RebuildBrush fall back to a solid brush
    // in the foreground colour.
    if (number < 1 || number > 6)
        return;
    uint8_t rows[8];
    GetPatternRows(number, rows);
    // CreateBitmap rows are 16-bit words: the pattern byte, then a zero byte.
    uint8_t words[16];
    for (int i = 0; i < 8; ++i) {
        words[2 * i] = rows[i];
        words[2 * i + 1] = 0;
    }
    g.patternBitmap = CreateBitmap(8, 8, 1, 1, words);
    ++g.patternBuilds;
}

} // namespace

// Only stores the handle: no pen, brush or colour is selected into the new DC until a setter runs.
// The result is the DC passed in, not the previous one.
HDC SetCurrentDC(HDC dc)
{
    g.current = dc;
    return dc;
}

HDC GetCurrentDC() { return g.current; }

// Clears the record before deleting, so that RebuildPen, RebuildBrush and the shortcut in
// PortSetForeColor never compare against a dead handle. The object must already be selected out of
// its DC for GDI to delete it.
void ForgetDrawingObject(HGDIOBJ object)
{
    if (!object)
        return;
    if (object == g.currentPen)
        g.currentPen = nullptr;
    if (object == g.currentBrush)
        g.currentBrush = nullptr;
    DeleteObject(object);
}

// ---- Pens and patterns ----

int PortSetPenMode(int mode)
{
    if (!g.current)
        return 0;
    // This number is what PortGetPenMode reports, while the return value below is the previous GDI
    // raster operation. Modes without a case, 7 among them, draw with the plain copy operation and
    // a solid pen.
    g.penMode = mode;
    int rop = R2_COPYPEN;
    UINT style = PS_SOLID;
    switch (mode) {
    case 1:
    case 9:
        rop = R2_NOTXORPEN;
        break;
    case 3:
        rop = R2_MERGEPENNOT;
        break;
    case 8:
        rop = g.xorInverted ? R2_NOTXORPEN : R2_XORPEN;
        style = PS_DOT;
        break;
    default:
        break;
    }
    // Only mode 8 uses the dotted style, so a new pen is needed just on entering or leaving it;
    // other changes touch the raster operation alone.
    if (style != g.pen.lopnStyle) {
        g.pen.lopnStyle = style;
        RebuildPen();
    }
    return SetROP2(g.current, rop);
}

void PortGetPenMode(int* mode)
{
    if (mode)
        *mode = g.penMode;
}

// Expects a mode number from PortGetPenMode, not the raster operation that PortSetPenMode returns.
void PortRestorePenMode(int mode) { PortSetPenMode(mode); }

// The size is kept even without a current DC, and the next successful rebuild applies it.
void PortSetPenSize(int width, int height)
{
    g.pen.lopnWidth.x = width;
    g.pen.lopnWidth.y = height;
    RebuildPen();
}

LOGPEN PortPenDescription() { return g.pen; }

void PortPenNormal()
{
    PortSetPattern(1);
    PortSetPenMode(7);
}

// Flag 0 flips xorInverted and selects mode 9; any other flag selects mode 8, whose operation
// follows the last flip. The pen is forced to black because its zero bits make R2_NOTXORPEN invert
// what lies beneath, so that drawing the same line twice restores it, while R2_XORPEN with black
// changes nothing.
void PortSetXorPen(int flag)
{
    PortSetForeColor(RGB16{0, 0, 0});
    if (flag == 0) {
        g.xorInverted = !g.xorInverted;
        PortSetPenMode(9);
    } else {
        PortSetPenMode(8);
    }
}

int GetXorInverted() { return g.xorInverted; }

// In a one-bit pattern brush GDI paints 0 bits in the text colour and 1 bits in the background
// colour. Pattern 1, all zeros, is therefore solid foreground and pattern 5 solid background.
// Number 6 gives the rows of PortSetDotPattern, and unknown numbers give zeros.
void GetPatternRows(int number, uint8_t rows[8])
{
    if (number >= 1 && number <= 5)
        std::memcpy(rows, kPatterns[number - 1], 8);
    else if (number == 6)
        std::memcpy(rows, g.dotRows, 8);
    else
        std::memset(rows, 0, 8);
}

int PatternBitmapBuilds() { return g.patternBuilds; }

void PortSetPattern(int number)
{
    // Choosing the same number again costs nothing. PortSetDotPattern stores -1 as the number to
    // defeat this test, so the next call with 6 picks up the moved dot.
    if (number == g.patternNumber)
        return;
    g.patternNumber = number;
    BuildPatternBitmap(number);
    RebuildBrush();
}

int GetPatternNumber() { return g.patternNumber; }

// Leaves one bit clear in an 8 by 8 tile, so a single foreground dot repeats over the background.
// The double remainder keeps negative coordinates within 0 to 7. For x = 10, y = 3 the row is 7 -
// 3 = 4 and the bit is 2, so that row becomes 0xFB; for y = -1 the row is 0. Nothing shows until
// PortSetPattern(6) builds the bitmap.
void PortSetDotPattern(int x, int y)
{
    for (int i = 0; i < 8; ++i)
        g.dotRows[i] = 0xFF;
    const int row = 7 - (((y % 8) + 8) % 8);
    g.dotRows[row] = uint8_t(0xFF & ~(1 << (((x % 8) + 8) % 8)));
    g.patternNumber = -1;
}

// ---- Colours ----

COLORREF ColorRefOf(const RGB16& c)
{
    // Palette-relative colours only mean something once the application palette is selected;
    // without it they would collapse to the 20 static colours.
    return AppPalette ? PALETTERGB(c.red >> 8, c.green >> 8, c.blue >> 8)
                      : RGB(c.red >> 8, c.green >> 8, c.blue >> 8);
}

int PortSetForeColor(const RGB16& c)
{
    if (!g.current)
        return 0;
    const COLORREF ref = ColorRefOf(c);
    // The same colour with its brush, pen and text colour still in the DC: nothing to make again
    // (outlines of one layer set it object after object).
    if (ref == g.foreRef && g.currentBrush != nullptr && g.currentPen != nullptr
        && GetCurrentObject(g.current, OBJ_BRUSH) == g.currentBrush
        && GetCurrentObject(g.current, OBJ_PEN) == g.currentPen && GetTextColor(g.current) == ref) {
        // Two colours can share a COLORREF, since only the high bytes count: 0x1200 and 0x12FF
        // both give 0x12. The exact colour is stored even when nothing is rebuilt, so
        // PortGetForeColor returns what was set.
        g.fore = c;
        return 1;
    }
    g.fore = c;
    g.foreRef = ref;
    g.pen.lopnColor = g.foreRef;
    // The text colour also tints the 0 bits of a pattern brush, so it has to follow the foreground
    // even when no text is drawn.
    SetTextColor(g.current, g.foreRef);
    RebuildBrush();
    RebuildPen();
    return 1;
}

// No brush is rebuilt here, because a one-bit pattern brush takes its background from the DC.
void PortSetBackColor(const RGB16& c)
{
    if (!g.current)
        return;
    g.back = c;
    g.backRef = ColorRefOf(c);
    SetBkColor(g.current, g.backRef);
}

RGB16 PortGetForeColor() { return g.fore; }

// ---- Lines and rectangles ----

void PortMoveTo(int x, int y)
{
    if (g.current)
        MoveToEx(g.current, x, y, nullptr);
}

void PortLineTo(int x, int y)
{
    if (g.current)
        LineTo(g.current, x, y);
}

void PortFrameRect(const RECT* r)
{
    if (!g.current || !r)
        return;
    // Right and bottom lie outside the rectangle, so the frame runs one pixel inside them: {0, 0,
    // 10, 5} has its far corner at (9, 4). The fifth point closes the outline.
    const POINT pts[5] = {{r->left, r->top}, {r->right - 1, r->top}, {r->right - 1, r->bottom - 1},
        {r->left, r->bottom - 1}, {r->left, r->top}};
    Polyline(g.current, pts, 5);
}

void PortPaintRect(const RECT* r)
{
    if (!g.current || !r)
        return;
    // The null pen keeps an outline from being added to the fill. Polygon uses the selected brush
    // and the raster operation of the pen mode, so patterns and inverting modes apply here, unlike
    // in PortEraseRect and PortFillGrayRect.
    HGDIOBJ oldPen = SelectObject(g.current, GetStockObject(NULL_PEN));
    const int oldMode = SetPolyFillMode(g.current, WINDING);
    const POINT pts[4]
        = {{r->left, r->top}, {r->right, r->top}, {r->right, r->bottom}, {r->left, r->bottom}};
    Polygon(g.current, pts, 4);
    SetPolyFillMode(g.current, oldMode);
    SelectObject(g.current, oldPen);
}

void PortEraseRect(const RECT* r)
{
    if (g.current && r)
        FillRect(g.current, r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void PortFillGrayRect(const RECT* r)
{
    if (g.current && r)
        FillRect(g.current, r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

// ---- Text ----

void PortDrawText(const char* text, int first, int count, POINT at)
{
    if (g.current && text && count > 0)
        TextOut(g.current, at.x, at.y, text + first, count);
}

// The rectangle serves twice: its top left corner is the text position and its edges clip the
// text.
void PortDrawTextClipped(const char* text, int first, int count, const RECT* r)
{
    if (g.current && text && r && count > 0)
        ExtTextOut(g.current, r->left, r->top, ETO_CLIPPED, r, text + first, UINT(count), nullptr);
}

void PortDrawChar(char c, POINT at)
{
    if (g.current)
        TextOut(g.current, at.x, at.y, &c, 1);
}

void PortSetTextMode(int mode)
{
    // Mode 5 leaves the pixels between the strokes alone; any other mode fills them with the
    // background colour.
    if (g.current)
        SetBkMode(g.current, mode == 5 ? TRANSPARENT : OPAQUE);
}

// Measures on a screen DC and so needs no current DC. Null text, a count of 0 or less, or a
// missing DC gives 0.
int GetTextWidth(const char* text, int first, int count)
{
    if (!text || count <= 0)
        return 0;
    HDC dc = GetScreenDC(nullptr);
    SIZE s = {0, 0};
    if (dc) {
        GetTextExtentPoint32(dc, text + first, count, &s);
        ReleaseScreenDC(nullptr, dc);
    }
    return s.cx;
}

const char* FontFaceOf(int number)
{
    switch (number) {
    case 1:
    case 5:
    case 7:
        return "MS Sans Serif";
    case 2:
        return "KMonaco";
    case 3:
        return "Courier";
    case 4:
        return "KTimes";
    case 6:
        return "Chicago";
    case 125:
        return "BtnFnt";
    case 126:
        return "VertFnt";
    default:
        return "";
    }
}

HFONT CreateNumberedFont(int number, int size, int style)
{
    const DWORD charset = (number == 1 || number == 5 || number == 7) ? ANSI_CHARSET : OEM_CHARSET;
    // The negative height asks for character height rather than cell height, which would include
    // internal leading. Style bits combine: 1 is bold, 2 italic and 4 underline, so 3 gives bold
    // italic.
    return CreateFont(-size, 0, 0, 0, (style & 1) ? FW_BOLD : FW_DONTCARE, (style & 2) ? 1 : 0,
        (style & 4) ? 1 : 0, 0, charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
        0, FontFaceOf(number));
}

// Looks at the last font first, then at the list, and creates one only when both miss. The handle
// stays with the cache, so callers must not delete it. Number 0 is the stock system font and is
// never stored.
HFONT GetCachedFont(int number, int size, int style)
{
    if (number == 0)
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    const int16_t n = int16_t(number), s = int16_t(size), st = int16_t(style);
    if (g.haveLast && g.last.number == n && g.last.size == s && g.last.style == st)
        return g.last.font;
    HFONT font = nullptr;
    for (const FontEntry& e : g.fonts)
        if (e.number == n && e.size == s && e.style == st) {
            font = e.font;
            break;
        }
    if (!font) {
        font = CreateNumberedFont(number, size, style);
        // A failed creation is not recorded, so the next request for the same font tries again.
        if (font)
            g.fonts.push_back(FontEntry{n, s, st, font});
    }
    if (font) {
        g.last = FontEntry{n, s, st, font};
        g.haveLast = true;
    }
    return font;
}

int FontCacheCount() { return int(g.fonts.size()); }

// Returns the font that was selected before, for the caller to put back. Null means that nothing
// was selected.
HFONT PortSelectFont(int number, int size, int style)
{
    if (!g.current)
        return nullptr;
    HFONT font = GetCachedFont(number, size, style);
    return font ? static_cast<HFONT>(SelectObject(g.current, font)) : nullptr;
}

HFONT PortSetFont(int number, int size, int style) { return PortSelectFont(number, size, style); }

int IsFontFileLoaded() { return g.fontFileCount != 0; }

BOOL DeleteGdiObject(HGDIOBJ object) { return DeleteObject(object); }

// Converts in place: "abc" becomes 3, a, b, c. The length byte takes the room of the terminator,
// so the buffer needs no extra space, and text beyond 255 characters is cut off. The ranges
// overlap, which is why memmove is used.
void CToPascal(char* buffer)
{
    if (!buffer)
        return;
    size_t n = std::strlen(buffer);
    if (n > 255)
        n = 255;
    std::memmove(buffer + 1, buffer, n);
    buffer[0] = char(uint8_t(n));
}

void PascalToC(char* buffer)
{
    if (!buffer)
        return;
    // The length is read as unsigned, since a plain char may be signed and would turn 200 into a
    // negative number. The terminator lands in the byte freed by the shift.
    const size_t n = uint8_t(buffer[0]);
    std::memmove(buffer, buffer + 1, n);
    buffer[n] = 0;
}

// ---- Cursors ----

void SetGraphicsCursorKind(int kind)
{
    if (kind == 128) {
        // Time counts in units of 16 ms. The first busy request only arms a delay of 30 units, so
        // a short task never shows the busy cursor. After that a frame changes once more than 6
        // units have passed, which means at least 7, or about 112 ms. Callers have to keep calling
        // for the animation to move.
        const int32_t t = int32_t(GetTickCount() / 16);
        if (g.lastKind != 128) {
            g.lastKind = 128;
            g.busyLast = t;
            g.busyDeadline = t + 30;
        }
        if (g.busyDeadline - t >= 0 || t - g.busyLast <= 6)
            return;
        SetCursor(g.busy[g.busyIndex]);
        // The index moves on after the frame is shown, so GetBusyFrameIndex names the next frame,
        // not the visible one.
        if (++g.busyIndex >= g.busyFrames)
            g.busyIndex = 0;
        g.busyLast = t;
        return;
    }
    // Any other kind ends the busy state, so the next request for 128 waits out the delay again.
    g.lastKind = kind;
    HCURSOR c = g.arrow;
    if (kind == 1)
        c = g.ibeam;
    else if (kind == 2)
        c = g.cross;
    else if (kind >= kCursorCrosshair && kind < kCursorCrosshair + kToolCursorCount)
        c = g.tools[kind - 10000];
    SetCursor(c);
}

int GetBusyFrameIndex() { return g.busyIndex; }
HCURSOR GetBusyCursor(int frame) { return frame >= 0 && frame < 7 ? g.busy[frame] : g.arrow; }

// ---- Input and screen helpers ----

int GetModifierKeys()
{
    // GetKeyState tells the state as of the last message this thread retrieved, with the high bit
    // set while a key is down. The right mouse button counts as Control.
    int bits = 0;
    if (GetKeyState(VK_LBUTTON) & 0x8000)
        bits |= kModifierMouse;
    if ((GetKeyState(VK_RBUTTON) & 0x8000) || (GetKeyState(VK_CONTROL) & 0x8000))
        bits |= kModifierControl;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        bits |= kModifierShift;
    if (GetKeyState(VK_MENU) & 0x8000)
        bits |= kModifierOption;
    return bits;
}

int PollInputQueue(UINT flags)
{
    // The low word holds only the kinds that arrived since the queue was last checked, so a second
    // call straight after may answer 0 while messages still wait.
    int status = int(LOWORD(GetQueueStatus(flags)));
    if (status == 0)
        return 0;
    MSG m;
    auto queued = [&m](UINT message) {
        return PeekMessage(&m, nullptr, message, message, PM_NOREMOVE | PM_NOYIELD) != 0;
    };
    // A button or key bit survives only when both the press and the release are queued; a button
    // still held down is not reported. The posted-message bit survives only when a WM_PAINT is
    // waiting. The peeks remove nothing.
    if ((flags & QS_MOUSEBUTTON) && (status & QS_MOUSEBUTTON)
        && !(queued(WM_LBUTTONDOWN) && queued(WM_LBUTTONUP)))
        status &= ~QS_MOUSEBUTTON;
    if ((flags & QS_KEY) && (status & QS_KEY) && !(queued(WM_KEYDOWN) && queued(WM_KEYUP)))
        status &= ~QS_KEY;
    if ((flags & QS_POSTMESSAGE) && (status & QS_POSTMESSAGE) && !queued(WM_PAINT))
        status &= ~QS_POSTMESSAGE;
    return status;
}

void FlushInputEvents()
{
    // Key and mouse messages go in pairs while both kinds are waiting. A filtered peek also
    // answers a waiting quit, which stays for the loop.
    MSG m;
    // Each pass takes one key and one mouse message and stops when either kind runs out. With
    // three keys and one mouse message waiting, two keys and the mouse message go and one key
    // stays.
    while (PeekMessage(&m, nullptr, WM_KEYDOWN, 0x108, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // PM_REMOVE has already taken the quit off the queue, so it is posted again with its
            // exit code.
            PostQuitMessage((int)m.wParam);
            break;
        }
        if (!PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE))
            break;
        if (m.message == WM_QUIT) {
            PostQuitMessage((int)m.wParam);
            break;
        }
    }
}

int IsInterruptPending() { return 0; }

// Right and bottom count as outside, as PtInRect defines it. A null rectangle contains nothing.
int PointInRect(int x, int y, const RECT* r) { return r && PtInRect(r, POINT{x, y}) ? 1 : 0; }

namespace {
HWND CurrentWindow() { return CurrentWindowHook ? CurrentWindowHook() : nullptr; }
} // namespace

void LocalToScreen(POINT* p)
{
    HWND w = CurrentWindow();
    if (p && w)
        ClientToScreen(w, p);
}

void ScreenToLocal(POINT* p)
{
    HWND w = CurrentWindow();
    if (p && w)
        ScreenToClient(w, p);
}

void LocalRectToScreen(RECT* r, HWND window)
{
    if (!r)
        return;
    HWND w = window ? window : CurrentWindow();
    if (!w)
        return;
    POINT a = {r->left, r->top}, b = {r->right, r->bottom};
    ClientToScreen(w, &a);
    ClientToScreen(w, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
}

int GetScrollThumbHeight() { return GetSystemMetrics(SM_CYVTHUMB) + 1; }
int GetCaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

// Expects a bar whose outer edges lie 2 pixels beyond the screen, and finds its side from that. On
// a 1024 by 768 screen, a bar {-2, 740, 1026, 770} misses both top tests and counts as the bottom
// one, so the work area ends at 742. A bar that touches both top and bottom is vertical, and its
// right edge tells which side it is on.
RECT WorkRectFromTaskBar(const RECT& screen, const RECT* t, int autoHide)
{
    RECT work = screen;
    if (autoHide || !t)
        return work;
    if (t->top == screen.top - 2 && t->bottom == screen.bottom + 2) {
        if (t->right == screen.right + 2)
            work.right = t->left + 2;
        else
            work.left = t->right - 2;
    } else if (t->top == screen.top - 2) {
        work.top = t->bottom - 2;
    } else {
        work.bottom = t->top + 2;
    }
    return work;
}

void GetScreenWorkRect(RECT* out)
{
    if (!out)
        return;
    HDC dc = GetScreenDC(nullptr);
    RECT screen = {0, 0, 0, 0};
    if (dc) {
        screen.right = GetDeviceCaps(dc, HORZRES);
        screen.bottom = GetDeviceCaps(dc, VERTRES);
        ReleaseScreenDC(nullptr, dc);
    }
    // The desktop has no application bar to ask about: the whole screen is the work area.
    *out = WorkRectFromTaskBar(screen, nullptr, 0);
}

void GetLimitedWorkRect(RECT* out)
{
    if (!out)
        return;
    // The cap of 800 by 600 keeps the top left corner and pulls in the other two edges.
    GetScreenWorkRect(out);
    if (out->right - out->left > 800)
        out->right = out->left + 800;
    if (out->bottom - out->top > 600)
        out->bottom = out->top + 600;
}

// Moves the rectangle but never resizes it. The bottom and right tests run last and win when it
// does not fit: 0 to 50 within 10 to 40 first moves to 10 to 60, then to -10 to 40.
void ConstrainRect(RECT* r, const RECT* b)
{
    if (!r || !b)
        return;
    if (r->top < b->top)
        OffsetRect(r, 0, b->top - r->top);
    if (r->bottom > b->bottom)
        OffsetRect(r, 0, b->bottom - r->bottom);
    if (r->left < b->left)
        OffsetRect(r, b->left - r->left, 0);
    if (r->right > b->right)
        OffsetRect(r, b->right - r->right, 0);
}

void PlaceRectNear(RECT* r, const RECT* b, const RECT* a)
{
    if (!r || !b || !a)
        return;
    // Tries the space to the right of a, then left, below and above, and takes the first that is
    // large enough in the tested direction. With b 800 wide, a spanning 300 to 500 and a width of
    // 200, the right side wins as 301 > 200. If none is large enough, all of b is used and the
    // result may cover a.
    const int w = r->right - r->left, h = r->bottom - r->top;
    RECT area;
    if (b->right - a->right + 1 > w)
        area = RECT{a->right + 1, b->top, b->right, b->bottom};
    else if (a->left - 1 - b->left > w)
        area = RECT{b->left, b->top, a->left - 1, b->bottom};
    else if (b->bottom - a->bottom + 1 > h)
        area = RECT{b->left, a->bottom + 1, b->right, b->bottom};
    else if (a->top - 1 - b->top > h)
        area = RECT{b->left, b->top, b->right, a->top - 1};
    else
        area = *b;
    ConstrainRect(r, &area);
}

namespace {

struct DisabledWindows {
    std::vector<HWND> list;
};

BOOL CALLBACK DisableOne(HWND w, LPARAM l)
{
    // Only windows that were enabled are recorded, so one that was already disabled stays so after
    // the dialog.
    if (IsWindowEnabled(w)) {
        reinterpret_cast<DisabledWindows*>(l)->list.push_back(w);
        EnableWindow(w, FALSE);
    }
    return TRUE;
}

} // namespace

int ChooseColorDialog(const char*, RGB16* colour)
{
    if (!colour || !GetScreenDepth())
        return 0;
    int deepest = -1;
    if (ScreenPortList) {
        for (int32_t i = 0; i < ScreenPortList->GetCount(); ++i) {
            Port* p = nullptr;
            ScreenPortList->GetItem(i, &p);
            if (p && p->GetDepth() > deepest)
                deepest = p->GetDepth();
        }
        // A deepest value of 0 means ports exist but none reports a depth, and the dialog is
        // refused. It stays -1 when no port was found, which does not refuse it.
        if (deepest == 0)
            return 0;
    }
    COLORREF custom[16];
    for (COLORREF& c : custom)
        c = 0x00FFFFFF;
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = CurrentWindow();
    cc.rgbResult = RGB(colour->red >> 8, colour->green >> 8, colour->blue >> 8);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    DisabledWindows disabled;
    EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
    const BOOL ok = ChooseColor(&cc);
    // Runs before the result is tested, so cancelling gives the windows back as well.
    for (HWND w : disabled.list)
        EnableWindow(w, TRUE);
    if (!ok)
        return 0;
    // The dialog works with 8 bits a channel, so the low byte returns as 0: 0xFFFF becomes 0xFF00.
    // The caller's colour changes only when the user confirms.
    colour->red = uint16_t(GetRValue(cc.rgbResult) << 8);
    colour->green = uint16_t(GetGValue(cc.rgbResult) << 8);
    colour->blue = uint16_t(GetBValue(cc.rgbResult) << 8);
    return 1;
}

// ---- Start-up and shutdown ----

int InitGraphics(HINSTANCE instance)
{
    HDC dc = GetScreenDC(nullptr);
    if (dc)
        ReleaseScreenDC(nullptr, dc);
    MeasureDisplay();
    // Four planes of one bit are recorded as one plane of four bits, so later readers of these two
    // fields see a single 4-bit form.
    if (Display.bitsPerPixel * Display.planes == 4) {
        Display.bitsPerPixel = 4;
        Display.planes = 1;
    }
    HMODULE module = instance ? reinterpret_cast<HMODULE>(instance) : GetModuleHandleA(nullptr);
    HINSTANCE inst = reinterpret_cast<HINSTANCE>(module);
    g.arrow = LoadCursorA(nullptr, IDC_ARROW);
    g.ibeam = LoadCursorA(nullptr, IDC_IBEAM);
    g.cross = LoadCursorA(nullptr, IDC_CROSS);
    g.wait = LoadCursorA(nullptr, IDC_WAIT);
    for (int i = 0; i < kToolCursorCount; ++i) {
        g.tools[i] = LoadCursorA(inst, MAKEINTRESOURCE(10000 + i));
        // A missing resource falls back to a standard cursor, because SetCursor with null would
        // hide the pointer.
        if (!g.tools[i])
            g.tools[i] = g.arrow;
    }
    for (int i = 0; i < 7; ++i) {
        g.busy[i] = LoadCursorA(inst, MAKEINTRESOURCE(128 + i));
        if (!g.busy[i])
            g.busy[i] = g.wait;
    }
    g.busyIndex = 0;
    g.lastKind = 0;
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    const size_t cut = p.find_last_of("\\/");
    // The font file is looked for beside the program: everything after the last slash of its path
    // is replaced. The full name is kept because RemoveFontResource needs the same one at
    // shutdown.
    p = (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + "ZLM.FON";
    g.fontFilePath = p;
    g.fontFileCount = AddFontResource(p.c_str());
    g.fonts.clear();
    g.haveLast = false;
    InitColorEnvironments();
    Polygon2D::ModuleInit();
    if (const PipelineServices* pipeline = GetPipelineServices();
        pipeline && pipeline->resetDepthBuffers)
        pipeline->resetDepthBuffers();
    SetCursorKindHook = SetGraphicsCursorKind;
    g.patternNumber = 1;
    // Built directly, since PortSetPattern would skip number 1 now that it is recorded. Without a
    // current DC the two colour calls below return at once and the values already in g stand.
    BuildPatternBitmap(1);
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetBackColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    return 0;
}

void ShutdownGraphics()
{
    for (const FontEntry& e : g.fonts)
        DeleteObject(e.font);
    g.fonts.clear();
    g.haveLast = false;
    if (g.fontFileCount)
        RemoveFontResource(g.fontFilePath.c_str());
    g.fontFileCount = 0;
    ShutdownColorEnvironments();
    Polygon2D::ModuleShutdown();
    if (g.patternBitmap)
        DeleteObject(g.patternBitmap);
    g.patternBitmap = nullptr;
    // With the number back at 0, a later PortSetPattern(1) builds its bitmap again instead of
    // taking the shortcut.
    g.patternNumber = 0;
    // The hook is cleared only if it still points here, so a handler installed later by someone
    // else survives.
    if (SetCursorKindHook == SetGraphicsCursorKind)
        SetCursorKindHook = nullptr;
    g.lastKind = 0;
    g.busyIndex = 0;
}
