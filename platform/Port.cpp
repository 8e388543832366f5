/*
 * Wraps GDI for drawing ports: it measures the display, hands out palette-aware DCs, keeps the
 * list of screen ports, chooses fill painters for the current port and copies pixels between
 * ports. Making a port current fills a shared cache from its pixel map and then looks up a painter
 * pair by pixel layout, which succeeds only once a screen port with pixels and a painter table are
 * in place. Copies go through GDI when both ports yield a DC and otherwise fall back to a
 * pixel-by-pixel path for offscreens. The state is held in plain globals with no locking, so calls
 * have to be serialized by the caller.
 */
#include "platform/Port.h"

#include <algorithm>

#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/PortCache.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

DisplayFacts Display;
HPALETTE AppPalette = nullptr;
K_Offscreen* CurrentPort = nullptr;
PortPlainPainter CurrentFillRoutine = nullptr;
PortShadedPainter CurrentTexturedFillRoutine = nullptr;
// Null counts as no depth buffering, and SelectFillRoutines then takes the plain painters.
int (*DepthBufferActiveHook)() = nullptr;
void (*DepthBufferResizeHook)(int, int, int, int) = nullptr;
DynArray* ScreenPortList = nullptr;
K_Offscreen* WindowOffscreen = nullptr;
K_Offscreen* PictureOffscreen = nullptr;
// Called after each finished destination row of a software copy with the zero-based row and the
// total, so the last call for 100 rows passes 99 and 100.
void (*SoftwareCopyRowHook)(int row, int rows) = nullptr;

namespace {

const PainterTable* g_painters = nullptr;
const PipelineServices* g_pipeline = nullptr;
// Points into the table given to SetPainterTable, so that table has to outlive its use here.
const PainterPair* g_lastPair = nullptr;
int g_flashEnabled = 0;
int g_flashSuspended = 0;
int g_flashAvailable = 0;
HPALETTE g_screenOldPalette = nullptr;
int g_screenOldFill = 0;
int g_screenOldRop = 0;

int Width(const RECT* r) { return r->right - r->left; }
int Height(const RECT* r) { return r->bottom - r->top; }

} // namespace

// ---- Display ----

void MeasureDisplay()
{
    // A null window gives the DC of the whole screen. If none is available, Display keeps its
    // earlier values, and a depth of 0 makes the depth getters try again on their next call.
    HDC dc = ::GetDC(nullptr);
    if (!dc)
        return;
    Display.rasterCaps = GetDeviceCaps(dc, RASTERCAPS);
    Display.bitBlt = (Display.rasterCaps & RC_BITBLT) ? 1 : 0;
    Display.palette = (Display.rasterCaps & RC_PALETTE) ? 1 : 0;
    Display.bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    Display.planes = GetDeviceCaps(dc, PLANES);
    // Colour bits can be spread over planes: 4 planes of 1 bit and 1 plane of 4 bits both give
    // depth 4.
    Display.depth = Display.bitsPerPixel * Display.planes;
    Display.numColors = GetDeviceCaps(dc, NUMCOLORS);
    // These three capabilities mean something only on a palette device, so they are left untouched
    // on others.
    if (Display.palette) {
        Display.sizePalette = GetDeviceCaps(dc, SIZEPALETTE);
        Display.numReserved = GetDeviceCaps(dc, NUMRESERVED);
        Display.colorRes = GetDeviceCaps(dc, COLORRES);
    }
    ::ReleaseDC(nullptr, dc);
}

HDC GetScreenDC(HWND window)
{
    HDC dc = ::GetDC(window);
    if (!dc)
        return nullptr;
    if (AppPalette) {
        // TRUE keeps the palette in the background, so realizing it maps to colours already
        // present where it can instead of taking over the system palette.
        g_screenOldPalette = SelectPalette(dc, AppPalette, TRUE);
        RealizePalette(dc);
    }
    g_screenOldFill = SetPolyFillMode(dc, WINDING);
    g_screenOldRop = SetROP2(dc, R2_COPYPEN);
    return dc;
}

HDC CreateMemoryDC(HDC dc)
{
    // The new DC holds a 1 by 1 monochrome bitmap until the caller selects a real one, and the
    // caller has to delete the DC.
    HDC memory = CreateCompatibleDC(dc);
    if (memory && AppPalette) {
        SelectPalette(memory, AppPalette, TRUE);
        RealizePalette(memory);
    }
    return memory;
}

void ReleaseScreenDC(HWND window, HDC dc)
{
    if (!dc)
        return;
    // Puts the earlier palette back before the DC is returned, then clears the slot so a later
    // release cannot select a stale handle.
    if (g_screenOldPalette) {
        SelectPalette(dc, g_screenOldPalette, TRUE);
        g_screenOldPalette = nullptr;
    }
    ::ReleaseDC(window, dc);
}

int GetScreenDepth()
{
    // Depth 0 doubles as "not measured yet", so the first query measures the display and later
    // ones reuse the result.
    if (Display.depth == 0)
        MeasureDisplay();
    // Unlike GetDisplayBits, this reports 0 for a device that cannot do bit block transfers,
    // whatever its real depth.
    return Display.bitBlt ? Display.depth : 0;
}

int GetDisplayBits()
{
    if (Display.depth == 0)
        MeasureDisplay();
    return Display.depth;
}

int GetScreenDepthFor(const RECT*) { return GetScreenDepth(); }

// ---- Port ----

int Port::GetDepth() { return GetDisplayBits(); }

void Port::GetBounds(RECT* out) const
{
    if (out)
        *out = bounds_;
}

int Port::Reserved1(int32_t record[4])
{
    if (record)
        record[0] = record[1] = record[2] = record[3] = 0;
    return 0;
}

HDC Port::AcquireOwnDC(RECT* bounds)
{
    if (bounds)
        GetBounds(bounds);
    return dc_;
}

void Port::SelectDrawingObjects()
{
    if (!dc_)
        return;
    // SelectObject returns the object it displaces. Those handles are kept because a DC should get
    // its original objects back before it is deleted.
    savedBrush_ = SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    savedPen_ = SelectObject(dc_, GetStockObject(BLACK_PEN));
    savedFont_ = SelectObject(dc_, GetStockObject(SYSTEM_FONT));
    if (AppPalette)
        savedPalette_ = SelectPalette(dc_, AppPalette, FALSE);
    // Remembers which DC was current so that RestoreDrawingObjects can make it current again.
    previousDC_ = GetCurrentDC();
}

void Port::RestoreDrawingObjects()
{
    if (dc_) {
        // The drawing layer's brush and pen come out here and belong to it no more.
        if (savedBrush_) {
            // What comes out is whatever was selected last, not necessarily the stock brush put in
            // earlier. Stock objects are shared and are not the drawing layer's, so only another
            // brush is reported as forgotten.
            HGDIOBJ out = SelectObject(dc_, savedBrush_);
            if (out && out != GetStockObject(BLACK_BRUSH))
                ForgetDrawingObject(out);
        }
        if (savedPen_) {
            HGDIOBJ out = SelectObject(dc_, savedPen_);
            if (out && out != GetStockObject(BLACK_PEN))
                ForgetDrawingObject(out);
        }
        if (savedFont_)
            SelectObject(dc_, savedFont_);
        if (savedPalette_)
            SelectPalette(dc_, savedPalette_, TRUE);
    }
    // Cleared so that a second call does not select the same saved handles again.
    savedBrush_ = savedPen_ = savedFont_ = nullptr;
    savedPalette_ = nullptr;
    SetCurrentDC(previousDC_);
}

// The lookup goes by depth_, so the depth has to be set before this call.
void Port::AttachColorEnvironment() { colorEnvironment_ = ::GetColorEnvironment(depth_); }

uint32_t Port::ColorToPatternWord(const RGB16& c) const
{
    // Without a colour environment every colour becomes word 0.
    return colorEnvironment_ ? colorEnvironment_->ColorToPatternWord(c) : 0;
}

uint32_t Port::ColorToFillWord(const RGB16& c) const
{
    return colorEnvironment_ ? colorEnvironment_->ColorToFillWord(c) : 0;
}

// ---- The current port and the painter choice ----

int SetCurrentPort(K_Offscreen* port)
{
    // With null only this pointer changes, and the cache keeps the values of the port before it.
    CurrentPort = port;
    if (!port)
        return 0;
    port->cachedWords_[0] = port->cachedWords_[1] = 0;
    port->cachedRowBytes_ = port->GetRowBytes();
    port->cachedBase_ = port->GetBaseAddress();
    const PixelMap& m = port->GetPixelMap();
    // The cache is a snapshot of the pixel map. If the port's bits, size or row layout change
    // while it is current, it has to be made current again.
    CurrentPortCache.width = m.width;
    CurrentPortCache.height = m.height;
    CurrentPortCache.rowBytes = m.rowBytes;
    CurrentPortCache.baseAddress = m.bits;
    CurrentPortCache.planes = m.planes;
    CurrentPortCache.bitsPerPixel = m.bitsPerPixel;
    for (int i = 0; i < 3; ++i)
        CurrentPortCache.extra[i] = m.extra[i];
    CurrentPortCache.hasPixels = m.hasPixels;
    CurrentPortCache.rowTable = m.rowTable;
    CurrentPortCache.xOrigin = 0;
    CurrentPortCache.yOrigin = 0;
    const int r = SelectFillRoutines(port);
    // Read after SelectFillRoutines, because that call may have just attached an environment to a
    // port that had none.
    CurrentPortCache.colorEnvironment = port->GetColorEnvironment();
    return r;
}

PixelLayout PixelLayoutOf(int planes, int bitsPerPixel)
{
    // The product picks the layout, and only 4 bits need the plane count to tell planar from
    // packed. For example, 1 plane of 16 bits gives kLayout16, while 1 plane of 1 bit gives
    // kLayoutNone.
    switch (planes * bitsPerPixel) {
    case 4:
        return planes == 4 ? kLayoutPlanar4 : kLayoutPacked4;
    case 8:
        return kLayout8;
    case 16:
        return kLayout16;
    case 24:
        return kLayout24;
    case 32:
        return kLayout32;
    default:
        return kLayoutNone;
    }
}

void SetPainterTable(const PainterTable* table) { g_painters = table; }
const PainterPair* LastPainterPair() { return g_lastPair; }
void SetPipelineServices(const PipelineServices* services) { g_pipeline = services; }
const PipelineServices* GetPipelineServices() { return g_pipeline; }

// Returns 1 when both current routines were set for this port. On 0 they stay as they were, so the
// result tells whether they can be used with it.
int SelectFillRoutines(K_Offscreen* port)
{
    if (!port || port->IsScreenPort() || !port->GetPixelMap().hasPixels)
        return 0;
    K_Offscreen* screen = FindLargestScreenPort(nullptr);
    if (!screen || !screen->GetPixelMap().hasPixels)
        return 0;
    // An environment already attached is kept. Otherwise the search goes from the port's own depth
    // to the screen's environment and then to the default.
    if (!port->GetColorEnvironment()) {
        // The environment of the port's own layout first: a true-colour offscreen on a
        // 16-bit display needs 24-bit words, not the screen's.
        const PixelMap& own = port->GetPixelMap();
        const ColorEnvironment* env = ::GetColorEnvironment(own.planes * own.bitsPerPixel);
        if (!env)
            env = screen->GetColorEnvironment();
        port->SetColorEnvironment(env ? env : GetDefaultColorEnvironment());
    }
    const int depthBuffered = DepthBufferActiveHook ? DepthBufferActiveHook() : 0;
    const PixelMap& m = port->GetPixelMap();
    const PixelLayout layout = PixelLayoutOf(m.planes, m.bitsPerPixel);
    g_lastPair = nullptr;
    if (layout == kLayoutNone || !g_painters)
        return 0;
    const PainterPair& pair
        = depthBuffered ? g_painters->depthBuffered[layout] : g_painters->plain[layout];
    // Recorded before the check for missing painters, so LastPainterPair also reports an
    // incomplete pair.
    g_lastPair = &pair;
    if (!pair.plain || !pair.shaded)
        return 0; // a pending layout: drawing stays on GDI
    CurrentFillRoutine = pair.plain;
    CurrentTexturedFillRoutine = pair.shaded;
    return 1;
}

// ---- "Flash Graphics" ----

int SuspendFlashGraphics(int on)
{
    // Returns the previous value so that a caller can suspend, do its work and put the old state
    // back, even when such calls nest.
    const int old = g_flashSuspended;
    g_flashSuspended = on;
    return old;
}

int SetFlashGraphicsEnabled(int on)
{
    const int old = g_flashEnabled;
    g_flashEnabled = on;
    return old;
}

int IsFlashGraphicsEnabled() { return g_flashEnabled; }
int IsFlashGraphicsSuspended() { return g_flashSuspended; }
int IsFlashGraphicsAvailable() { return g_flashAvailable; }
void SetFlashGraphicsAvailable() { g_flashAvailable = 1; }

// ---- Screen ports ----

int InitScreenPorts()
{
    // Disposes of the ports from an earlier call, so this can be called again to rebuild the list.
    ShutdownScreenPorts();
    ScreenPortList = DynArray::Create(0, sizeof(K_Offscreen*), 1);
    if (!ScreenPortList)
        return -1;
    K_Offscreen* port = new K_Offscreen;
    HDC screen = GetScreenDC(nullptr);
    const int r = port->InitScreenPort(screen);
    if (screen)
        ReleaseScreenDC(nullptr, screen);
    // On failure the list exists but is empty, so FindLargestScreenPort returns null and no
    // painters are chosen.
    if (r != 0) {
        port->Dispose();
        return -1;
    }
    // The list's elements are pointers, hence the address of the pointer. From here
    // ShutdownScreenPorts disposes of the port.
    ScreenPortList->Append(&port);
    return 0;
}

void ShutdownScreenPorts()
{
    if (!ScreenPortList)
        return;
    // The ports are disposed of first, since the list holds the pointers needed to reach them.
    for (int32_t i = 0; i < ScreenPortList->GetCount(); ++i) {
        K_Offscreen* port = nullptr;
        ScreenPortList->GetItem(i, &port);
        if (port)
            port->Dispose();
    }
    ScreenPortList->Destroy();
    ScreenPortList = nullptr;
}

K_Offscreen* FindLargestScreenPort(RECT* rect)
{
    // Changes the caller's rectangle: a flat one grows by a pixel, so top 5 and bottom 5 become 5
    // and 6. The choice of port below goes by area alone.
    if (rect) {
        if (rect->bottom == rect->top)
            rect->bottom += 1;
        else if (rect->right == rect->left)
            rect->right += 1;
    }
    if (!ScreenPortList)
        return nullptr;
    K_Offscreen* best = nullptr;
    // Starting at -1 lets even a port of zero area win over none. The strict comparison below
    // keeps the first of equally large ports.
    int64_t bestArea = -1;
    for (int32_t i = 0; i < ScreenPortList->GetCount(); ++i) {
        K_Offscreen* port = nullptr;
        ScreenPortList->GetItem(i, &port);
        if (!port)
            continue;
        RECT b;
        port->GetBounds(&b);
        const int64_t area = int64_t(Width(&b)) * Height(&b);
        if (area > bestArea) {
            bestArea = area;
            best = port;
        }
    }
    return best;
}

// ---- Copies ----

void BlitRect(HDC source, HDC destination, const RECT* s, const RECT* d, DWORD rop)
{
    // Equal sizes take the plain blit, which needs no stretch mode and keeps every pixel as it is.
    if (Width(s) == Width(d) && Height(s) == Height(d)) {
        BitBlt(destination, d->left, d->top, Width(d), Height(d), source, s->left, s->top, rop);
        return;
    }
    // COLORONCOLOR drops surplus rows and columns instead of combining them, which would spoil
    // colours. The DC belongs to the caller, so its mode is put back afterwards.
    const int old = SetStretchBltMode(destination, COLORONCOLOR);
    StretchBlt(destination, d->left, d->top, Width(d), Height(d), source, s->left, s->top, Width(s),
        Height(s), rop);
    SetStretchBltMode(destination, old);
}

namespace {

// The flag says which port started the copy. It matters only in the software path, where a pull
// into the destination is bracketed by BeginDraw and EndDraw.
void CopyPorts(Port* source, Port* destination, const RECT* s, const RECT* d, DWORD rop, bool from)
{
    if (!source || !destination || !s || !d)
        return;
    HDC sdc = source->AcquireDC(nullptr);
    HDC ddc = destination->AcquireDC(nullptr);
    if (sdc && ddc) {
        BlitRect(sdc, ddc, s, d, rop);
    } else {
        auto* so = dynamic_cast<K_Offscreen*>(source);
        auto* dO = dynamic_cast<K_Offscreen*>(destination);
        // The pixel path needs both ports to be offscreens, so for other kinds nothing is copied.
        if (so && dO) {
            if (from)
                SoftwareCopyFrom(dO, so, s, d);
            else
                SoftwareCopyScaled(so, dO, s, d);
        }
    }
    // Both releases run even when a DC was null, so every acquire has its release and ReleaseDC
    // has to accept null. The order is the reverse of acquisition.
    destination->ReleaseDC(ddc);
    source->ReleaseDC(sdc);
}

} // namespace

void Port::CopyBits(Port* destination, const RECT* s, const RECT* d)
{
    CopyPorts(this, destination, s, d, SRCCOPY, false);
}

void Port::CopyBitsFrom(Port* source, const RECT* s, const RECT* d)
{
    CopyPorts(source, this, s, d, SRCCOPY, true);
}

void Port::CopyBitsMode(Port* destination, const RECT* s, const RECT* d, DWORD rop)
{
    CopyPorts(this, destination, s, d, rop, false);
}

void Port::CopyBitsFromMode(Port* source, const RECT* s, const RECT* d, DWORD rop)
{
    CopyPorts(source, this, s, d, rop, true);
}

void Port::CopyMask(Port* source, Port* mask, const RECT* s, const RECT* d)
{
    // The source rectangle serves for the mask too, so the mask has to share the source's
    // coordinates.
    CopyDeepMask(source, mask, s, s, d);
}

void Port::CopyDeepMask(Port* source, Port* mask, const RECT* s, const RECT* m, const RECT* d)
{
    if (!source || !mask || !s || !m || !d)
        return;
    HDC sdc = source->AcquireDC(nullptr);
    HDC mdc = mask->AcquireDC(nullptr);
    HDC ddc = AcquireDC(nullptr);
    // There is no pixel fallback here: if one of the three DCs is missing, the destination stays
    // unchanged.
    if (sdc && mdc && ddc)
        MaskedBlit(sdc, mdc, ddc, s, m, d);
    ReleaseDC(ddc);
    mask->ReleaseDC(mdc);
    source->ReleaseDC(sdc);
}

// Black mask pixels take the source and white ones keep the destination. The picture is composed
// in two memory bitmaps of the destination's size and reaches the destination in a single blit, so
// no half-finished state shows.
void MaskedBlit(HDC source, HDC mask, HDC destination, const RECT* s, const RECT* m, const RECT* d)
{
    const int w = Width(d), h = Height(d);
    if (w <= 0 || h <= 0)
        return;
    HDC screen = GetScreenDC(nullptr);
    HDC adc = CreateMemoryDC(screen);
    HDC bdc = CreateMemoryDC(destination);
    // Made from the screen rather than from adc, because a fresh memory DC would yield a
    // monochrome bitmap.
    HBITMAP a = screen ? CreateCompatibleBitmap(screen, w, h) : nullptr;
    HBITMAP b = CreateCompatibleBitmap(destination, w, h);
    if (adc && bdc && a && b) {
        HGDIOBJ oldA = SelectObject(adc, a);
        HGDIOBJ oldB = SelectObject(bdc, b);
        const RECT whole = {0, 0, w, h};
        BlitRect(source, adc, s, &whole, SRCCOPY);
        BitBlt(bdc, 0, 0, w, h, destination, d->left, d->top, SRCCOPY);
        // For a white mask pixel, AND leaves the destination's colour here and the next step turns
        // the source copy to 0. For a black one, this side becomes 0 and the source survives. OR
        // can then join the two without mixing colours.
        BlitRect(mask, bdc, m, &whole, SRCAND);
        BlitRect(mask, adc, m, &whole, 0x00220326); // DSna: source AND NOT mask
        BitBlt(bdc, 0, 0, w, h, adc, 0, 0, SRCPAINT);
        BitBlt(destination, d->left, d->top, w, h, bdc, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a DC, so the old ones go back in
        // before the cleanup.
        SelectObject(adc, oldA);
        SelectObject(bdc, oldB);
    }
    if (a)
        DeleteObject(a);
    if (b)
        DeleteObject(b);
    if (adc)
        DeleteDC(adc);
    if (bdc)
        DeleteDC(bdc);
    if (screen)
        ReleaseScreenDC(nullptr, screen);
}

void SoftwareCopyScaled(K_Offscreen* source, K_Offscreen* destination, const RECT* s, const RECT* d)
{
    if (!source || !destination || !s || !d)
        return;
    const int sw = Width(s), sh = Height(s), dw = Width(d), dh = Height(d);
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Pixels stay locked and DCs held for the whole loop, and both are given up in reverse order
    // at the end.
    source->LockPixels();
    destination->LockPixels();
    HDC sdc = source->AcquireDC(nullptr);
    HDC ddc = destination->AcquireDC(nullptr);
    // Equal sizes copy each colour directly, with no averaging and no error carried along.
    if (sw == dw && sh == dh) {
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x)
                destination->SetPixel(
                    d->left + x, d->top + y, source->GetPixel(s->left + x, s->top + y));
            if (SoftwareCopyRowHook)
                SoftwareCopyRowHook(y, dh);
            SetCursorKind(kCursorBusy);
        }
    } else {
        // The ratios in 16.16; positions in 64 bits, so no size overflows a shift.
        const Fixed rx = FixDiv(Fixed(sw), Fixed(dw));
        const Fixed ry = FixDiv(Fixed(sh), Fixed(dh));
        for (int r = 0; r < dh; ++r) {
            const int y0 = int((int64_t(r) * ry) >> 16) + s->top;
            int y1 = int((int64_t(r + 1) * ry) >> 16) + s->top;
            // When enlarging, a span can round to nothing. At least one source row is taken, which
            // also keeps the division by y1 - y0 away from zero.
            if (y1 <= y0)
                y1 = y0 + 1;
            // Starts at zero on each row, so rounding error travels only from left to right.
            int32_t error[3] = {0, 0, 0};
            for (int c = 0; c < dw; ++c) {
                const int x0 = int((int64_t(c) * rx) >> 16) + s->left;
                int x1 = int((int64_t(c + 1) * rx) >> 16) + s->left;
                if (x1 <= x0)
                    x1 = x0 + 1;
                // Each column is averaged first and then the columns are averaged, with both
                // divisions rounding down. The 64-bit sums leave room for large source blocks of
                // 16-bit channels.
                int64_t sum[3] = {0, 0, 0};
                for (int x = x0; x < x1; ++x) {
                    int64_t column[3] = {0, 0, 0};
                    for (int y = y0; y < y1; ++y) {
                        const RGB16 p = source->GetPixel(x, y);
                        column[0] += p.red;
                        column[1] += p.green;
                        column[2] += p.blue;
                    }
                    for (int k = 0; k < 3; ++k)
                        sum[k] += column[k] / (y1 - y0);
                }
                int32_t want[3];
                for (int k = 0; k < 3; ++k)
                    want[k] = int32_t(sum[k] / (x1 - x0));
                uint16_t out[3];
                for (int k = 0; k < 3; ++k)
                    out[k] = uint16_t(std::clamp(want[k] + error[k], 0, 65535));
                const int dx = d->left + c, dy = d->top + r;
                destination->SetPixel(dx, dy, RGB16{out[0], out[1], out[2]});
                // Reads back the colour the destination really stored, which may differ when its
                // format has fewer colours.
                const RGB16 back = destination->GetPixel(dx, dy);
                const int32_t got[3] = {back.red, back.green, back.blue};
                for (int k = 0; k < 3; ++k)
                    error[k] = (want[k] + error[k] - got[k]) >> 1;
            }
            if (SoftwareCopyRowHook)
                SoftwareCopyRowHook(r, dh);
            SetCursorKind(kCursorBusy);
        }
    }
    destination->ReleaseDC(ddc);
    source->ReleaseDC(sdc);
    destination->UnlockPixels();
    source->UnlockPixels();
}

void SoftwareCopyFrom(K_Offscreen* destination, K_Offscreen* source, const RECT* s, const RECT* d)
{
    if (!destination)
        return;
    // The bracket closes even when the copy returns early on an empty rectangle, so BeginDraw and
    // EndDraw stay paired.
    destination->BeginDraw();
    SoftwareCopyScaled(source, destination, s, d);
    destination->EndDraw();
}
