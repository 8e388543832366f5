// Span fillers for 4-bit destinations: packed two pixels to a byte (format 0) and four 1-bit
// planes (formats 12 and 13). Pixels share bytes, so the span is walked a byte group at a time:
// read the group, merge its pixels, store it back whole.
#include "raster/SpanFillKernels.h"

using namespace span_detail;

namespace {

// Bits that writing the pixel at position i of a plane group leaves alone, in all four planes.
constexpr uint32_t PlaneKeep(int i) { return ~((0x80u >> i) * 0x01010101u); }
constexpr uint32_t PlaneKeepMask[8] = {PlaneKeep(0), PlaneKeep(1), PlaneKeep(2), PlaneKeep(3),
    PlaneKeep(4), PlaneKeep(5), PlaneKeep(6), PlaneKeep(7)};

// A 4-bit colour as a plane word: 0xFF in the byte of every plane whose bit is set.
constexpr uint32_t PlaneFill(uint32_t c)
{
    return ((c & 1) ? 0xFF000000u : 0) | ((c & 2) ? 0x00FF0000u : 0) | ((c & 4) ? 0x0000FF00u : 0)
        | ((c & 8) ? 0x000000FFu : 0);
}
constexpr uint32_t PlaneFillWord[16] = {PlaneFill(0), PlaneFill(1), PlaneFill(2), PlaneFill(3),
    PlaneFill(4), PlaneFill(5), PlaneFill(6), PlaneFill(7), PlaneFill(8), PlaneFill(9),
    PlaneFill(10), PlaneFill(11), PlaneFill(12), PlaneFill(13), PlaneFill(14), PlaneFill(15)};

struct Packed4From8 {
    static constexpr int32_t PixelsPerGroup = 2;
    uint8_t* dest;
    const uint8_t* mapA;
    const uint8_t* mapB;
    uint32_t key;
    uint8_t byte = 0;
    explicit Packed4From8(const SpanRecord* span)
        : dest(span->dest), mapA(static_cast<const uint8_t*>(span->colorMapA)),
          mapB(static_cast<const uint8_t*>(span->colorMapB)), key(span->keyColor & 0xFF)
    {}
    void Load() { byte = *dest; }
    static uint32_t Fetch(const uint8_t* const* rows, int32_t col, int32_t row)
    {
        return rows[row][col];
    }
    bool IsKey(uint32_t t, int32_t) const { return t == key; }
    // The even column takes the high nibble of map A, the odd column the low nibble of map B.
    void Merge(uint32_t t, int32_t, int32_t i)
    {
        if (i == 0)
            byte = uint8_t((byte & 0x0F) | (mapA[t] & 0xF0));
        else
            byte = uint8_t((byte & 0xF0) | (mapB[t] & 0x0F));
    }
    void Save() { *dest++ = byte; }
};

// Both planar formats read and store the four plane bytes of a group as one word, plane 0 in
// the top byte.
struct PlaneGroup {
    static constexpr int32_t PixelsPerGroup = 8;
    uint8_t* dest;
    int32_t stride;
    uint32_t word = 0;
    explicit PlaneGroup(const SpanRecord* span) : dest(span->planeDest), stride(span->destStride) {}
    void Load()
    {
        word = uint32_t(dest[0]) << 24 | uint32_t(dest[stride]) << 16
            | uint32_t(dest[2 * stride]) << 8 | uint32_t(dest[3 * stride]);
    }
    void Put(uint32_t w, int32_t i) { word = (word & PlaneKeepMask[i]) | (w & ~PlaneKeepMask[i]); }
    void Save()
    {
        dest[0] = uint8_t(word >> 24);
        dest[stride] = uint8_t(word >> 16);
        dest[2 * stride] = uint8_t(word >> 8);
        dest[3 * stride] = uint8_t(word);
        ++dest;
    }
};

// Format 12 takes its colours from the same 4-bit maps as format 0 (map A at even, map B at
// odd columns) and builds the plane word from the nibble, so planar destinations show shaded,
// dithered colours instead of index 0.
struct PlanarFrom8 : PlaneGroup {
    const uint8_t* mapA;
    const uint8_t* mapB;
    uint32_t key;
    explicit PlanarFrom8(const SpanRecord* span)
        : PlaneGroup(span), mapA(static_cast<const uint8_t*>(span->colorMapA)),
          mapB(static_cast<const uint8_t*>(span->colorMapB)), key(span->keyColor & 0xFF)
    {}
    static uint32_t Fetch(const uint8_t* const* rows, int32_t col, int32_t row)
    {
        return rows[row][col];
    }
    bool IsKey(uint32_t t, int32_t) const { return t == key; }
    void Merge(uint32_t t, int32_t, int32_t i)
    {
        const uint32_t c = (i & 1) ? mapB[t] & 0x0F : mapA[t] >> 4;
        Put(PlaneFillWord[c], i);
    }
};

// Format 13 copies the texel's four plane bits; the four texture bytes are read again only when
// the texel's byte changes or a new destination group begins.
struct PlanarFromPlanar : PlaneGroup {
    int32_t textureStride;
    uint32_t keyWord;
    const uint8_t* last = nullptr;
    uint32_t texWord = 0;
    explicit PlanarFromPlanar(const SpanRecord* span)
        : PlaneGroup(span), textureStride(span->textureStride),
          keyWord(PlaneFill(span->keyColor & 0x0F))
    {}
    uint32_t Fetch(const uint8_t* const* rows, int32_t col, int32_t row)
    {
        const uint8_t* a = rows[row] + (col >> 3);
        if (a != last) {
            texWord = uint32_t(a[0]) << 24 | uint32_t(a[textureStride]) << 16
                | uint32_t(a[2 * textureStride]) << 8 | uint32_t(a[3 * textureStride]);
            last = a;
        }
        return texWord;
    }
    bool IsKey(uint32_t t, int32_t col) const
    {
        return ((t ^ keyWord) & ~PlaneKeepMask[col & 7]) == 0;
    }
    void Merge(uint32_t t, int32_t col, int32_t i)
    {
        // One bit per byte at most: bring it to bit 0 and widen it to the whole byte.
        const uint32_t bits = (t & ~PlaneKeepMask[col & 7]) >> (7 - (col & 7));
        Put(bits * 0xFF, i);
    }
    void Save()
    {
        PlaneGroup::Save();
        last = nullptr;
    }
};

template <class Gp, unsigned Flags>
void Run(const SpanRecord* span)
{
    Gp gp(span);
    GroupLoop<Gp, Flags>(span, gp);
}

template <unsigned Flags>
void FillPacked4From8(const SpanRecord* span)
{
    Run<Packed4From8, Flags>(span);
}
template <unsigned Flags>
void FillPlanarFrom8(const SpanRecord* span)
{
    Run<PlanarFrom8, Flags>(span);
}
template <unsigned Flags>
void FillPlanarFromPlanar(const SpanRecord* span)
{
    Run<PlanarFromPlanar, Flags>(span);
}

} // namespace

SPAN_DEFINE_COLUMN(0, FillPacked4From8)
SPAN_DEFINE_COLUMN(12, FillPlanarFrom8)
SPAN_DEFINE_COLUMN(13, FillPlanarFromPlanar)
