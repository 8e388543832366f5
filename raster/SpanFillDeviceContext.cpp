// The device-context fallback (format 11), for pairs of depths that no other column covers:
// every texel is read with GetPixel on the texture's device context and every pixel written with
// SetPixel on the destination port's, at full brightness.
#include "raster/SpanFillKernels.h"
#include "win32/gdi.h"

using namespace span_detail;

namespace {

template <bool Keyed>
struct DeviceContextPixels {
    HDC texture;
    HDC dest;
    int x;
    int y;
    uint32_t key;
    uint32_t Fetch(const uint8_t* const*, int32_t col, int32_t row) const
    {
        return GetPixel(texture, col, row);
    }
    // A texel that cannot be read (CLR_INVALID) is treated like a keyed one: nothing is written.
    bool IsKey(uint32_t c) const { return (Keyed && c == key) || c == CLR_INVALID; }
    void Put(uint32_t c) { SetPixel(dest, x, y, c); }
    void Next() { ++x; }
};

template <unsigned Flags>
void FillDeviceContext(const SpanRecord* span)
{
    const SpanDeviceContexts* source = GetSpanDeviceContexts();
    if (!source || !source->ofPort || !source->ofTexture)
        return;
    const HDC texture = source->ofTexture(span->texture);
    const HDC dest = source->ofPort(span->destPort);
    if (!texture || !dest)
        return;
    using Pixels = DeviceContextPixels<(Flags & SpanKeyColor) != 0>;
    Pixels px{texture, dest, span->x, span->y, span->keyColor};
    // The skip test runs in every member, for the unreadable texels; only the key members also
    // compare with the key.
    PixelLoop<Pixels, Flags | SpanKeyColor>(span, px);
}

} // namespace

SPAN_DEFINE_COLUMN(11, FillDeviceContext)
