// Span fillers for 5-5-5 textures on 16-, 24- and 32-bit destinations (formats 6 to 8). The
// texel is darkened on the packed pixel by a sum of shifted, masked copies of itself.
#include "raster/SpanFillKernels.h"

using namespace span_detail;

namespace {

// Terms of each shade: +1 adds, -1 subtracts. Columns: the texel (or its widened form), then
// the texel halved, quartered, divided by 8, by 16 and (widened forms only) by 32.
constexpr int8_t ShadeTerms[16][6] = {
    {1, 0, 0, 0, 0, 1},   {1, 0, 0, 0, -1, 0},  {1, 0, 0, -1, 0, 0}, {1, 0, -1, 0, 1, 0},
    {1, 0, -1, 0, 0, 0},  {0, 1, 1, 0, -1, 0},  {0, 1, 0, 1, 0, 0},  {0, 1, 0, 0, 1, 0},
    {0, 1, 0, 0, 0, 0},   {0, 1, 0, 0, -1, 0},  {0, 0, 1, 1, 0, 0},  {0, 0, 1, 0, 1, 0},
    {0, 0, 1, 0, 0, 0},   {0, 0, 0, 1, 1, 0},   {0, 0, 0, 1, 0, 0},  {0, 0, 0, 0, 1, 0},
};

// The shade of one call as add and subtract masks over the six terms, so the pixel step carries
// no branch on the level.
struct Shade {
    uint32_t add[6];
    uint32_t sub[6];
    explicit Shade(int32_t level) {
        int32_t k = level >> 1;
        if (k < 0) k = 0;
        if (k > 15) k = 15;
        for (int j = 0; j < 6; ++j) {
            add[j] = ShadeTerms[k][j] > 0 ? 0xFFFFFFFFu : 0;
            sub[j] = ShadeTerms[k][j] < 0 ? 0xFFFFFFFFu : 0;
        }
    }
    uint32_t Apply(const uint32_t (&term)[6]) const {
        uint32_t r = 0;
        for (int j = 0; j < 6; ++j) r += (term[j] & add[j]) - (term[j] & sub[j]);
        return r;
    }
};

struct WordTexel {
    uint32_t key;
    Shade shade;
    explicit WordTexel(const SpanRecord* span)
        : key(span->keyColor & 0xFFFF), shade(span->shadeLevel) {}
    static uint32_t Fetch(const uint8_t* const* rows, int32_t col, int32_t row) {
        return Load<uint16_t>(rows[row] + 2 * col);
    }
    bool IsKey(uint32_t t) const { return t == key; }
    // Five-bit channels widened to eight bits in 0x00RRGGBB, then shaded.
    uint32_t Widened(uint32_t t) const {
        const uint32_t e = ((t & 0x7C00) << 9) | ((t & 0x03E0) << 6) | ((t & 0x001F) << 3);
        const uint32_t term[6] = {e, e >> 1, e >> 2, e >> 3, (e >> 4) & 0x0F0F0F,
                                  (e >> 5) & 0x070707};
        return shade.Apply(term);
    }
};

struct Dest16From16 : WordTexel {
    uint8_t* dest;
    explicit Dest16From16(const SpanRecord* span) : WordTexel(span), dest(span->dest) {}
    void Put(uint32_t t) {
        const uint32_t term[6] = {t, (t >> 1) & 0x3DEF, (t >> 2) & 0x1CE7, (t >> 3) & 0x0C63,
                                  (t >> 4) & 0x0421, 0};
        Store<uint16_t>(dest, uint16_t(shade.Apply(term)));
    }
    void Next() { dest += 2; }
};

struct Dest24From16 : WordTexel {
    uint8_t* dest;
    explicit Dest24From16(const SpanRecord* span) : WordTexel(span), dest(span->dest) {}
    void Put(uint32_t t) {
        const uint32_t p = Widened(t);
        dest[0] = uint8_t(p);
        dest[1] = uint8_t(p >> 8);
        dest[2] = uint8_t(p >> 16);
    }
    void Next() { dest += 3; }
};

struct Dest32From16 : WordTexel {
    uint8_t* dest;
    explicit Dest32From16(const SpanRecord* span) : WordTexel(span), dest(span->dest) {}
    void Put(uint32_t t) { Store<uint32_t>(dest, Widened(t)); }
    void Next() { dest += 4; }
};

template <class Px, unsigned Flags>
void Run(const SpanRecord* span) {
    Px px(span);
    PixelLoop<Px, Flags>(span, px);
}

template <unsigned Flags>
void Fill16From16(const SpanRecord* span) { Run<Dest16From16, Flags>(span); }
template <unsigned Flags>
void Fill24From16(const SpanRecord* span) { Run<Dest24From16, Flags>(span); }
template <unsigned Flags>
void Fill32From16(const SpanRecord* span) { Run<Dest32From16, Flags>(span); }

} // namespace

SPAN_DEFINE_COLUMN(6, Fill16From16)
SPAN_DEFINE_COLUMN(7, Fill24From16)
SPAN_DEFINE_COLUMN(8, Fill32From16)
