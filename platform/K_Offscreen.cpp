/*
 * Keeps a drawing surface in memory: a memory DC holds a top-down DIB section, and the same pixels
 * are reachable through a table of row pointers. Init makes the DC with a small first bitmap, then
 * Resize checks for locks and Reallocate swaps in a DIB section of the real size, from which
 * ReadDibLayout refills the map and the row table. BeginDraw, EndDraw, LockPixels and UnlockPixels
 * share one nesting count. Resize and Reinit refuse while it is above zero, because row pointers
 * die with the old bitmap.
 */
#include "platform/K_Offscreen.h"

#include <cstdlib>
#include <cstring>

#include "platform/DynArray.h"
#include "platform/OwnedOffscreen.h"
#include "platform/Picture.h"
#include "platform/PortCache.h"
#include "platform/PortDrawing.h"
#include "platform/RowTransfer.h"
#include "platform/Services.h"

const char* const kOffscreenLockedText = "K_Offscreen is locked in Resize().";

namespace {

const uint32_t kBlackWhite[2] = {0x000000, 0xFFFFFF};

} // namespace

K_Offscreen::~K_Offscreen()
{
    // Reports this surface's size dropping to 0 by 0, the counterpart of the call in Init that
    // starts from 0 by 0.
    if (DepthBufferResizeHook)
        DepthBufferResizeHook(GetWidth(), GetHeight(), 0, 0);
    if (dc_) {
        // GDI will not delete a bitmap that is selected into a DC, so the DC's own bitmap goes
        // back first and the DIB section that comes out is freed.
        if (savedBitmap_) {
            HGDIOBJ out = SelectObject(dc_, savedBitmap_);
            if (out && out != savedBitmap_)
                DeleteObject(out);
        } else if (dib_) {
            DeleteObject(dib_);
        }
        DeleteDC(dc_);
        dc_ = nullptr;
    }
    FreeRowTable();
    // Nothing may keep drawing into a freed offscreen.
    if (WindowOffscreen == this)
        WindowOffscreen = nullptr;
    if (PictureOffscreen == this)
        PictureOffscreen = nullptr;
    if (CurrentPort == this) {
        CurrentPort = nullptr;
        CurrentPortCache = PortCache{};
    }
}

void K_Offscreen::Dispose() { delete this; }

void OffscreenDisposer::operator()(K_Offscreen* offscreen) const { offscreen->Dispose(); }

// rowTable points into the array's locked storage, so the lock comes off before Destroy. Calling
// this again is harmless: with no array left it just clears rowTable.
void K_Offscreen::FreeRowTable()
{
    if (map_.rowTableArray) {
        if (map_.rowTableArray->GetLockCount() > 0)
            map_.rowTableArray->Unlock();
        map_.rowTableArray->Destroy();
        map_.rowTableArray = nullptr;
    }
    map_.rowTable = nullptr;
}

// Needs bits, rowBytes, planes and height in the map beforehand. The array stays locked after
// success so that rowTable remains valid until FreeRowTable.
int K_Offscreen::BuildRowTable()
{
    FreeRowTable();
    map_.rowTableArray = DynArray::Create(map_.height, sizeof(uint8_t*), 1);
    if (!map_.rowTableArray)
        return -1;
    // A row spans all its planes, and a plane count of 0 is taken as 1. With 4 planes of 12 bytes
    // the step is 48, so row 2 starts at byte 96.
    const size_t step = size_t(map_.rowBytes) * (map_.planes ? map_.planes : 1);
    for (int i = 0; i < map_.height; ++i) {
        uint8_t* row = map_.bits + step * size_t(i);
        map_.rowTableArray->SetItem(i, &row);
    }
    map_.rowTable = static_cast<uint8_t* const*>(map_.rowTableArray->Lock());
    return 0;
}

// Zeroes the nesting count as well, so a caller that must respect a lock has to test it first, as
// Reinit does. The DC, the bitmap and the map are left alone.
void K_Offscreen::StartState(const RECT* bounds, int depth)
{
    fastFlag_ = 0;
    hRes_ = vRes_ = 72;
    nestCount_ = 0;
    ready_ = 0;
    userWord_ = 0;
    screenPort_ = 0;
    kind_ = kPortOffscreen;
    requestedDepth_ = depth;
    globalBounds_ = visibleRect_ = *bounds;
}

int K_Offscreen::Init(const RECT* bounds, int depth, const RGB16* fill, int32_t, int forceTrueColor)
{
    if (!bounds)
        return -1;
    StartState(bounds, forceTrueColor ? 24 : depth);
    force_ = forceTrueColor;
    // Drawing coordinates start at 0, 0: bounds from 100, 50 to 420, 290 give a 320 by 240
    // surface, while globalBounds_ keeps the place.
    bounds_ = RECT{0, 0, bounds->right - bounds->left, bounds->bottom - bounds->top};
    if (DepthBufferResizeHook)
        DepthBufferResizeHook(0, 0, GetWidth(), GetHeight());
    int r = -1;
    // The DC is made once and reused by later calls. Selecting a 32 by 32 DIB section hands back
    // the DC's own bitmap for savedBitmap_; Resize below then replaces that section with one of
    // the wanted size.
    if (!dc_) {
        HDC screen = GetScreenDC(nullptr);
        dc_ = CreateMemoryDC(screen);
        if (dc_) {
            void* bits = nullptr;
            dib_ = CreateDibSection(dc_, requestedDepth_, 32, 32, force_, &bits);
            if (dib_)
                savedBitmap_ = SelectObject(dc_, dib_);
        }
        if (screen)
            ReleaseScreenDC(nullptr, screen);
    }
    if (dc_)
        r = Resize(bounds, 0);
    if (r == 0 && fill) {
        BeginDraw();
        PortSetPattern(1);
        PortSetForeColor(*fill);
        PortPaintRect(&bounds_);
        PortSetForeColor(RGB16{0, 0, 0});
        EndDraw();
    }
    // After success a request of -1 is replaced by the depth GetDepth reports, so later resizes
    // ask for a definite number. After a failure depth_ just repeats the request.
    if (r != 0 || requestedDepth_ != -1) {
        depth_ = requestedDepth_;
    } else {
        depth_ = requestedDepth_ = GetDepth();
    }
    return r;
}

int K_Offscreen::Reinit(const RECT* bounds, int depth, int32_t ignored)
{
    if (nestCount_ > 0) {
        // Pointers into the rows stay in use while locked; re-creating would free them.
        AlertBox(kOffscreenLockedText);
        return -1;
    }
    return Init(bounds, depth, nullptr, ignored, 0);
}

// The old picture is not carried over, since Reallocate starts with a new bitmap.
int K_Offscreen::Resize(const RECT* bounds, int32_t)
{
    if (!bounds)
        return -1;
    if (nestCount_ > 0) {
        AlertBox(kOffscreenLockedText);
        return -1;
    }
    if (screenPort_)
        return -1;
    const int w = bounds->right - bounds->left, h = bounds->bottom - bounds->top;
    // Has to run before bounds_ changes, because GetWidth and GetHeight still give the old size
    // here.
    if (DepthBufferResizeHook)
        DepthBufferResizeHook(GetWidth(), GetHeight(), w, h);
    ready_ = 1;
    globalBounds_ = *bounds;
    bounds_ = RECT{0, 0, w, h};
    return Reallocate(w, h);
}

HBITMAP K_Offscreen::CreateDibSection(HDC dc, int d, int width, int height, int force, void** bits)
{
    const int D = GetScreenDepth();
    const bool palettised = d != 24 && !force;
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[256];
    } info{};
    int count = 0;
    const uint32_t* table = nullptr;
    // On a screen of 8 bits or fewer the request is capped at the screen's depth: 8 on a 4-bit
    // screen gives 4, and so does -1. On a deeper screen a request other than 24 takes the
    // screen's depth unless forced, so 8 on a 32-bit screen gives 32 bits and no colour table.
    if (D <= 8 && palettised) {
        if (d > D || d <= 0)
            d = D;
        if (d == 1) {
            table = kBlackWhite;
            count = 2;
        } else if (d == 4) {
            table = GetColorTable16();
            count = 16;
        } else if (d == 8) {
            table = GetColorTable256();
            count = 256;
        }
        info.h.biBitCount = WORD(d);
    } else {
        info.h.biBitCount = WORD(palettised ? D : 24);
    }
    for (int i = 0; i < count; ++i) {
        info.colours[i].rgbRed = BYTE(table[i] >> 16);
        info.colours[i].rgbGreen = BYTE(table[i] >> 8);
        info.colours[i].rgbBlue = BYTE(table[i]);
    }
    info.h.biSize = 40;
    info.h.biWidth = width;
    // A negative height makes the DIB top-down, so row 0 lies at the start of the bits, as
    // BuildRowTable assumes.
    info.h.biHeight = -height;
    info.h.biPlanes = 1;
    info.h.biCompression = BI_RGB;
    info.h.biClrUsed = DWORD(count);
    // The offscreen's own colour table, so every index stands for the colour the record stores.
    return CreateDIBSection(
        dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits, nullptr, 0);
}

int K_Offscreen::Reallocate(int w, int h)
{
    if (w < 1)
        w = 1;
    if (h < 1)
        h = 1;
    // Leaves at least 8 spare pixels and rounds up to a multiple of 32: 100 becomes 128, 121
    // becomes 160.
    const int dibWidth = ((w + 8) + 31) & ~31;
    void* bits = nullptr;
    // The new section is made before the old one is touched, so a failure leaves the old bitmap
    // selected in the DC.
    HBITMAP dib = CreateDibSection(dc_, requestedDepth_, dibWidth, h, force_, &bits);
    if (!dib)
        return -1;
    HGDIOBJ out = SelectObject(dc_, dib);
    if (out && out != savedBitmap_)
        DeleteObject(out);
    dib_ = dib;
    fastFlag_ = 0;
    // SelectFillRoutines takes this offscreen with its new layout, so the map must be read first.
    ReadDibLayout(dib);
    if (map_.hasPixels)
        fastFlag_ = int16_t(SelectFillRoutines(this));
    if (fastFlag_)
        SetFlashGraphicsAvailable();
    // SetCurrentPort fills in the cached base and row bytes, which would otherwise still describe
    // the bitmap just freed. No drawing starts here, so EndCurrent follows at once.
    SetCurrentPort(this);
    EndCurrent();
    return 0;
}

int K_Offscreen::ReadDibLayout(HBITMAP bitmap)
{
    DIBSECTION ds{};
    FreeRowTable();
    // GetObject fills a whole DIBSECTION only for a DIB section. For another bitmap, or none, the
    // map becomes a 1-bit layout without pixels, and the result is 0.
    if (bitmap && GetObject(bitmap, sizeof ds, &ds) == int(sizeof ds)) {
        map_.width = uint16_t(ds.dsBm.bmWidth);
        map_.height = uint16_t(std::abs(ds.dsBm.bmHeight));
        map_.rowBytes = uint16_t(ds.dsBm.bmWidthBytes);
        map_.planes = ds.dsBm.bmPlanes;
        map_.bitsPerPixel = ds.dsBm.bmBitsPixel;
    } else {
        map_.width = uint16_t(GetWidth());
        map_.height = uint16_t(GetHeight());
        map_.rowBytes = uint16_t(GetWidth() / 8);
        map_.planes = 1;
        map_.bitsPerPixel = 1;
        ds.dsBm.bmBits = nullptr;
    }
    map_.extra[0] = map_.extra[1] = map_.extra[2] = 0;
    map_.dibBits = static_cast<uint8_t*>(ds.dsBm.bmBits);
    map_.bits = map_.dibBits;
    map_.memory = 0;
    if (!map_.bits) {
        map_.hasPixels = 0;
        return 0;
    }
    map_.hasPixels = BuildRowTable() == 0 ? 1 : 0;
    return map_.hasPixels;
}

// Whatever offscreen is still registered gets freed here, so pointers to it are dead once another
// one opens. Its destructor clears WindowOffscreen, hence the assignment comes after Dispose.
int K_Offscreen::Open()
{
    if (WindowOffscreen && WindowOffscreen != this)
        WindowOffscreen->Dispose();
    WindowOffscreen = this;
    return Port::BeginDraw();
}

int K_Offscreen::Close()
{
    if (WindowOffscreen == this)
        WindowOffscreen = nullptr;
    Port::EndDraw();
    return 0;
}

int K_Offscreen::GetDepth() { return screenPort_ ? GetScreenDepthFor(&bounds_) : GetDisplayBits(); }

// Only the outermost call selects the drawing objects and makes this port current, but nested
// calls also reset the colours to black on white.
int K_Offscreen::BeginDraw()
{
    if (++nestCount_ == 1) {
        SelectDrawingObjects();
        SetCurrentDC(dc_);
        SetCurrentPort(this);
    }
    PortSetForeColor(RGB16{0, 0, 0});
    PortSetBackColor(RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    return 0;
}

void K_Offscreen::EndDraw()
{
    if (nestCount_ <= 0)
        return;
    if (--nestCount_ == 0) {
        RestoreDrawingObjects();
        EndCurrent();
    }
}

// Nothing has to be pinned, as the bits of a DIB section do not move. The count only keeps Resize
// and Reinit from freeing them.
int K_Offscreen::LockPixels()
{
    ++nestCount_;
    return 0;
}

void K_Offscreen::UnlockPixels()
{
    if (nestCount_ > 0)
        --nestCount_;
}

RGB16 K_Offscreen::GetPixel(int x, int y)
{
    const COLORREF c = dc_ ? ::GetPixel(dc_, x, y) : CLR_INVALID;
    if (c == CLR_INVALID)
        return RGB16{0, 0, 0};
    // Multiplying by 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes 32896.
    return RGB16{
        uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257)};
}

void K_Offscreen::SetPixel(int x, int y, const RGB16& c)
{
    if (dc_)
        ::SetPixel(dc_, x, y, ColorRefOf(c));
}

const uint32_t* K_Offscreen::GetColourTable(int* count) const
{
    // Goes by the layout actually in the map and not by the depth asked for: 4 planes of 1 bit and
    // 1 plane of 4 bits both get the 16 colours.
    const int depth = map_.planes * map_.bitsPerPixel;
    int n = 0;
    const uint32_t* t = nullptr;
    if (depth == 1) {
        t = kBlackWhite;
        n = 2;
    } else if (depth == 4) {
        t = GetColorTable16();
        n = 16;
    } else if (depth == 8) {
        t = GetColorTable256();
        n = 256;
    }
    if (count)
        *count = n;
    return t;
}

PixelFormat K_Offscreen::GetPixelFormat() const
{
    PixelFormat f;
    f.bitsPerPixel = map_.bitsPerPixel;
    f.planes = map_.planes ? map_.planes : 1;
    f.planeBytes = map_.rowBytes;
    f.colours = GetColourTable(&f.colourCount);
    const int depth = f.planes * f.bitsPerPixel;
    if (depth == 4 || depth == 8)
        f.environment = ::GetColorEnvironment(depth);
    return f;
}

// The bounds are the whole screen's, yet the bitmap behind the DC stays 32 by 32, so the map
// describes the format and not a screenful of pixels.
int K_Offscreen::InitScreenPort(HDC screenDC)
{
    hRes_ = vRes_ = 72;
    nestCount_ = 0;
    ready_ = 0;
    kind_ = kPortOffscreen;
    dc_ = CreateMemoryDC(screenDC);
    if (!dc_)
        return -1;
    const int planes = GetDeviceCaps(screenDC, PLANES);
    const int bits = GetDeviceCaps(screenDC, BITSPIXEL);
    void* dibBits = nullptr;
    requestedDepth_ = planes * bits;
    dib_ = CreateDibSection(dc_, requestedDepth_, 32, 32, 0, &dibBits);
    if (dib_)
        savedBitmap_ = SelectObject(dc_, dib_);
    bounds_ = RECT{0, 0, GetDeviceCaps(screenDC, HORZRES), GetDeviceCaps(screenDC, VERTRES)};
    globalBounds_ = visibleRect_ = bounds_;
    ready_ = 1;
    depth_ = planes * bits;
    ReadDibLayout(dib_);
    // The DIB section reports one plane, so the screen's count goes in after ReadDibLayout, which
    // would overwrite it.
    map_.planes = uint16_t(planes);
    // From here on GetDepth asks for the screen's depth and Resize refuses.
    screenPort_ = 1;
    AttachColorEnvironment();
    return 0;
}

// The picture is loaded first because its bounds decide the size of this offscreen; a depth of 0
// means 1 bit. The picture is released on success and failure alike, and the first failing result
// is returned.
int K_Offscreen::LoadBitmapResource(int number, int depth, HINSTANCE module)
{
    Picture* picture = new Picture;
    picture->Init(0);
    SetCursorKind(kCursorBusy);
    int r = picture->LoadBitmap(number, module);
    if (r == 0) {
        RECT b;
        picture->GetBounds(&b);
        SetCursorKind(kCursorBusy);
        r = Init(&b, depth ? depth : 1, nullptr, 0, 0);
        if (r == 0) {
            BeginDraw();
            picture->DrawBitmap(&bounds_);
            EndDraw();
        }
    }
    SetCursorKind(kCursorBusy);
    picture->Dispose();
    return r;
}

RowTransfer* K_Offscreen::NewRowTransfer(
    int direction, const RECT* rect, int depth, const DynArray* colours, int flags)
{
    auto* t = new RowTransfer;
    // Any direction other than 0 opens for writing. A transfer that fails to open is destroyed
    // here, so the caller has nothing to free.
    const int r = direction == 0 ? t->OpenForRead(this, rect, depth, colours, flags)
                                 : t->OpenForWrite(this, rect, depth, colours, flags);
    if (r != 0) {
        t->Destroy();
        return nullptr;
    }
    return t;
}

const RowTransferOps& K_Offscreen::RowTransferKind() const { return kOffscreenTransferOps; }
