/*
 * Loads a bitmap resource into a device bitmap and draws it into a rectangle, or sets up an
 * offscreen that collects drawing between Open and Close. Init comes first and picks the way by
 * its record mode: with 0, Open suspends Flash Graphics and begins on the picture offscreen;
 * otherwise it replaces the global window offscreen. Close ends the drawing and puts the kept
 * suspension value back.
 */
#include "platform/Picture.h"

#include <cstdlib>
#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "win32/resources.h"

namespace {

// The suspension value kept by the last Open that suspended "Flash Graphics".
int g_keptSuspension = 0;

} // namespace

Picture::~Picture()
{
    if (bitmap_)
        DeleteObject(bitmap_);
}

void Picture::Init(int32_t recordMode)
{
    hRes_ = vRes_ = 72;
    ready_ = GetDisplayBits() != 0 ? 1 : 0;
    recordMode_ = recordMode;
    flags_ = 3;
    kind_ = kPortPicture;
}

void Picture::SetDepth(int depth)
{
    // A requested depth of 0 makes Open hand the offscreen -1 instead.
    requestedDepth_ = Display.bitBlt || GetScreenDepth() ? depth : 0;
}

// Gives 0 once the resource has become a device bitmap, or -1 with no bitmap held: the old one is
// deleted before the new one is looked for. Negative numbers name the same resource as positive
// ones.
int Picture::LoadBitmap(int number, HINSTANCE module)
{
    flags_ = 0;
    if (bitmap_) {
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
    HMODULE m = module ? reinterpret_cast<HMODULE>(module) : GetModuleHandleA(nullptr);
    const BYTE* dib = nullptr;
    DWORD size = 0;
    if (!KelborFindBitmapResource(m, MAKEINTRESOURCE(std::abs(number)), &dib, &size) || !dib
        || size < sizeof(BITMAPINFOHEADER))
        return -1;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize < sizeof h || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0
        || h.biBitCount == 0 || h.biBitCount > 32)
        return -1;
    // Up to 8 bits a colour table precedes the pixels; a zero count means the full table, so 4
    // bits give 16 entries.
    size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount)) : 0;
    if (colours > 256)
        return -1;
    const size_t header = h.biSize + colours * 4;
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, so 8 words or 32 bytes.
    const int64_t stride = ((int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (int64_t(header) + stride * rows > int64_t(size))
        return -1;
    // The info may be followed by fewer table entries than a BITMAPINFO of 256 needs.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD c[256];
    } info{};
    info.h = h;
    // Only the basic header is passed on, so its size must say so where the resource had a longer
    // one.
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.c, dib + h.biSize, colours * 4);
    HDC screen = GetScreenDC(nullptr);
    bitmap_ = CreateDIBitmap(screen, &info.h, CBM_INIT, dib + header,
        reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    if (screen)
        ReleaseScreenDC(nullptr, screen);
    return bitmap_ ? 0 : -1;
}

void Picture::GetBounds(RECT* out) const
{
    if (!out)
        return;
    BITMAP bm{};
    if (bitmap_ && GetObject(bitmap_, sizeof bm, &bm))
        *out = RECT{0, 0, bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
    else
        *out = bounds_;
}

void Picture::DrawBitmap(const RECT* rect)
{
    HDC current = GetCurrentDC();
    if (!bitmap_ || !rect || !current)
        return;
    HDC memory = CreateMemoryDC(current);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, bitmap_);
    RECT whole;
    GetBounds(&whole);
    BlitRect(memory, current, &whole, rect, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted, so the old object goes back before
    // the context ends.
    SelectObject(memory, old);
    DeleteDC(memory);
}

int Picture::Open()
{
    if (recordMode_ == 0) {
        g_keptSuspension = SuspendFlashGraphics(1);
        if (PictureOffscreen)
            PictureOffscreen->BeginDraw();
        return bitmap_ ? 0 : -1;
    }
    if (WindowOffscreen)
        WindowOffscreen->Dispose();
    WindowOffscreen = nullptr;
    auto* o = new K_Offscreen;
    RECT b;
    GetBounds(&b);
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    const int r = o->Init(&b, requestedDepth_ ? requestedDepth_ : -1, &white, 0, 0);
    WindowOffscreen = o;
    o->BeginDraw();
    return r;
}

int Picture::Close()
{
    if (WindowOffscreen && (recordMode_ & 1)) {
        HDC w = WindowOffscreen->AcquireDC(nullptr);
        if (PictureOffscreen) {
            HDC p = PictureOffscreen->AcquireDC(nullptr);
            PictureOffscreen->BeginDraw();
            PictureOffscreen->ReleaseDC(p);
            PictureOffscreen->EndDraw();
        }
        WindowOffscreen->ReleaseDC(w);
        WindowOffscreen->EndDraw();
    } else if (PictureOffscreen) {
        PictureOffscreen->EndDraw();
    }
    SuspendFlashGraphics(g_keptSuspension);
    return 0;
}

// Moves 128 zero integers, 512 bytes, and when reading drops what arrives. A failed transfer is an
// error only while writing; a short read still gives 0.
int Picture::StreamFile(ChunkStream* stream)
{
    if (!stream)
        return -1;
    for (int i = 0; i < 128; ++i) {
        int32_t v = 0;
        if (int r = stream->TransferValue(&v, kValueInt32); r != 0)
            return stream->IsWriting() == 1 ? r : 0;
    }
    return 0;
}

int Picture::SaveAsResource(int) { return bitmap_ ? 0 : -1; }
