// Span fillers for 24- and 32-bit textures on destinations of the same depth (formats 9 and 10):
// texels are copied unchanged, at full brightness whatever the shade level.
#include "raster/SpanFillKernels.h"

using namespace span_detail;

namespace {

// A texel travels from Fetch to Put as one word, first byte in bits 0-7, with bits 24-31 zero. The
// key is compared whole, so it can match only when its own top byte is zero.
struct Dest24From24 {
    uint8_t* dest;
    uint32_t key;
    explicit Dest24From24(const SpanRecord* span) : dest(span->dest), key(span->keyColor) {}
    static uint32_t Fetch(const uint8_t* const* rows, uint32_t col, uint32_t row)
    {
        // Three single-byte reads stay inside the texel; a four-byte load would reach one byte
        // beyond it, which at the end of a row may not belong to the texture.
        const uint8_t* p = rows[row] + 3 * size_t(col);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    bool IsKey(uint32_t t) const { return t == key; }
    void Put(uint32_t t)
    {
        // Stored byte by byte because a 32-bit store would also overwrite the first byte of the
        // next pixel.
        dest[0] = uint8_t(t);
        dest[1] = uint8_t(t >> 8);
        dest[2] = uint8_t(t >> 16);
    }
    void Next() { dest += 3; }
};

struct Dest32From32 {
    uint8_t* dest;
    uint32_t key;
    explicit Dest32From32(const SpanRecord* span) : dest(span->dest), key(span->keyColor) {}
    static uint32_t Fetch(const uint8_t* const* rows, uint32_t col, uint32_t row)
    {
        return Load<uint32_t>(rows[row] + 4 * size_t(col));
    }
    // All 32 bits take part, the top byte included: texel 0xFF112233 does not match key
    // 0x00112233.
    bool IsKey(uint32_t t) const { return t == key; }
    void Put(uint32_t t) { Store<uint32_t>(dest, t); }
    void Next() { dest += 4; }
    static constexpr int TexelBytes = 4;
    struct PortableDrawer {
        uint32_t key;
        template <bool Key>
        PortableU Pixels(
            const uint8_t* base, const int32_t* offset, int lanes, PortableI& keyed) const
        {
            // No colour look-up follows, unlike the drawer for 8-bit textures: the loaded texels
            // already are the destination pixels.
            return LoadKeyedPortable<4, Key>(base, offset, lanes, key, keyed);
        }
    };
    PortableDrawer Portable() const { return {key}; }
#if SPAN_WIDE
    struct Drawer {
        uint32_t key;
        template <bool Key>
        SPAN_WIDE_TARGET __m512i Pixels16(__m512i t, __mmask16& keyed) const
        {
            KeyedLanes16<Key>(t, key, keyed);
            // The texels arrive loaded, so only the key test is left to do here.
            return t;
        }
    };
    Drawer Wide() const { return {key}; }
    struct Avx2Drawer {
        uint32_t key;
        template <bool Key>
        SPAN_AVX2_TARGET __m256i Pixels8(
            const uint8_t* base, const int32_t* offset, int lanes, __m256i& keyed) const
        {
            return LoadKeyed8<4, Key>(base, offset, lanes, key, keyed);
        }
    };
    Avx2Drawer Avx2() const { return {key}; }
#endif
};
static_assert(PortableVectorPixels<Dest32From32> && SpanWideTexelBytes(SpanFormat32From32) == 4);
#if SPAN_WIDE
static_assert(WidePixels<Dest32From32>);
#endif

template <unsigned Flags>
void Fill24From24(const SpanRecord* span)
{
    // The filler carries the running destination pointer, so each span needs a fresh one.
    Dest24From24 px(span);
    PixelLoop<Dest24From24, Flags>(span, px);
}
template <unsigned Flags>
void Fill32From32(const SpanRecord* span)
{
    Dest32From32 px(span);
    PixelLoop<Dest32From32, Flags>(span, px);
}

} // namespace

SPAN_DEFINE_COLUMN(9, Fill24From24)
SPAN_DEFINE_COLUMN(10, Fill32From32)
