// Raster operations, brush fills and bit-block transfers.
#include "win32/gdi/gdi_internal.h"
#include "win32/internal/gdi_hooks.h"
#include "win32/user.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace gdi {

// Returns all 32 bits unmasked, since cases such as ~s set bits above a pixel's depth; callers in
// this file mask the result. Operations outside the switch go through the truth table at the end.
uint32_t Rop3(uint32_t rop, uint32_t p, uint32_t s, uint32_t d)
{
    switch (rop) {
    case SRCCOPY:
        return s;
    case SRCAND:
        return s & d;
    case SRCPAINT:
        return s | d;
    case SRCINVERT:
        return s ^ d;
    case NOTSRCCOPY:
        return ~s;
    case PATCOPY:
        return p;
    case PATINVERT:
        return p ^ d;
    case DSTINVERT:
        return ~d;
    case BLACKNESS:
        return 0;
    case WHITENESS:
        return ~0u;
    default:
        break;
    }
    // Bits 16 to 23 hold one result bit for each combination of inputs, at index 4*p + 2*s + d.
    // SRCERASE has table byte 0x44, bits 2 and 6: those terms are ~p&s&~d and p&s&~d, which
    // together give s & ~d. Each term works on whole words, so all pixel bits are computed at
    // once.
    uint32_t table = (rop >> 16) & 0xFF, r = 0;
    for (int i = 0; i < 8; ++i)
        if (table & (1u << i))
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    return r;
}

// Mode minus one is a four-bit truth table over pen and destination. R2_COPYPEN is 13, so t is 12
// and the last two terms apply: (p & ~d) | (p & d), which is p. R2_XORPEN is 7, giving 6 and p ^
// d.
uint32_t Rop2(int mode, uint32_t p, uint32_t d, uint32_t mask)
{
    uint32_t t = (uint32_t)(mode - 1) & 15, r = 0;
    if (t & 1)
        r |= ~p & ~d;
    if (t & 2)
        r |= ~p & d;
    if (t & 4)
        r |= p & ~d;
    if (t & 8)
        r |= p & d;
    return r & mask;
}

// Compares the table entries where s is 1 with those where s is 0; any difference means the source
// matters. For SRCCOPY, 0xCC ^ 0x33 is non-zero under 0x33; for PATCOPY, 0xF0 ^ 0x3C is 0xCC,
// which that mask clears.
static bool UsesSource(DWORD rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// The same test for the pattern: the high four table bits (p is 1) against the low four (p is 0).
// PATCOPY's 0xF0 differs between halves, while SRCCOPY's 0xCC does not.
static bool UsesPattern(DWORD rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

// Converts the brush once into target pixel values, so the fill loops need no colour conversion
// per pixel. A missing brush counts as a null brush, and callers must test null before painting
// with it.
BrushPainter::BrushPainter(DcObj* dc, BrushObj* brush)
{
    if (!brush || brush->style == BS_NULL) {
        null = true;
        return;
    }
    if (brush->style == BS_SOLID) {
        value = dc->PixelFor(brush->color);
        return;
    }
    solid = false;
    w = brush->pw;
    h = brush->ph;
    // The pattern is anchored to the DC's origin plus its brush origin, in target coordinates, so
    // neighbouring fills line up whatever shape each one covers.
    ox = dc->originX + dc->st.brushOrg.x;
    oy = dc->originY + dc->st.brushOrg.y;
    Target t = dc->target();
    pattern.resize((size_t)w * h);
    if (brush->patMono) {
        // Set bits in a monochrome pattern take the background colour and clear bits the text
        // colour. On a device monochrome target these become the raw values 1 and 0, whatever
        // colours the DC has selected.
        uint32_t fg = dc->PixelFor(dc->st.textColor), bg = dc->PixelFor(dc->st.bkColor);
        if (t.bpp == 1 && t.deviceMono)
            fg = 0, bg = 1;
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = brush->patBits[i] ? bg : fg;
    } else {
        for (size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = t.FromRGB(brush->patColors[i]);
    }
    // A pattern of one pixel value everywhere (the solid pattern) paints as a solid brush, and
    // takes the solid fills' row stores.
    if (!pattern.empty()
        && std::all_of(pattern.begin(), pattern.end(), [&](uint32_t p) { return p == pattern[0]; })) {
        solid = true;
        value = pattern[0];
    }
}

static void FillSpan32(uint32_t* p, int n, uint32_t v) { std::fill(p, p + n, v); }

// Shared fill for rectangles, regions and frames. The shape is in target coordinates and is
// clipped span by span. A null brush or R2_NOP returns before any pixel is read.
void FillRegionBrush(DcObj* dc, const Region& shape, BrushObj* brush, int rop2)
{
    BrushPainter bp(dc, brush);
    if (bp.null || rop2 == R2_NOP)
        return;
    Target t = dc->target();
    if (!t.bits)
        return;
    uint32_t mask = t.Mask();
    const bool solidCopy = t.bpp == 32 && bp.solid && rop2 == R2_COPYPEN;
    // Pattern backgrounds cover whole views on every redraw: a copy walks the pattern's row
    // instead of finding each pixel's place in it.
    const bool patternCopy = t.bpp == 32 && !bp.solid && rop2 == R2_COPYPEN;
    ForEachClippedSpan(dc, t, shape, [&](int y, int x1, int x2) {
        if (solidCopy) {
            FillSpan32(reinterpret_cast<uint32_t*>(t.Row(y)) + x1, x2 - x1, bp.value);
            return;
        }
        if (patternCopy) {
            // PlaceInRow gives the pattern column for x1, and px then wraps at the pattern width.
            // With a width of 8 and a start at 6, the columns run 6, 7, 0, 1, so only the first
            // pixel's place has to be worked out.
            const uint32_t* pattern = bp.PatternRow(y);
            uint32_t* row = reinterpret_cast<uint32_t*>(t.Row(y));
            for (int x = x1, px = bp.PlaceInRow(x1); x < x2; ++x) {
                row[x] = pattern[px] & mask;
                if (++px == bp.w)
                    px = 0;
            }
            return;
        }
        // Other depths and mix modes read each destination pixel, because the result may depend on
        // it.
        for (int x = x1; x < x2; ++x)
            t.Put(x, y, Rop2(rop2, bp.At(x, y), t.Get(x, y), mask));
    });
}

// Fills with the DC's own brush through a ternary operation. There is no source here, so s is
// passed as 0 and callers should use operations that ignore it.
void FillRegionRop3(DcObj* dc, const Region& shape, DWORD rop)
{
    BrushPainter bp(dc, dc->st.brush);
    bool pat = UsesPattern(rop);
    // A null brush stops only operations that use the pattern. DSTINVERT still works with one
    // selected, which InvertRect and InvertRgn rely on.
    if (pat && bp.null)
        return;
    Target t = dc->target();
    if (!t.bits)
        return;
    uint32_t mask = t.Mask();
    const bool solidCopy = t.bpp == 32 && rop == PATCOPY && bp.solid;
    ForEachClippedSpan(dc, t, shape, [&](int y, int x1, int x2) {
        if (solidCopy) {
            FillSpan32(reinterpret_cast<uint32_t*>(t.Row(y)) + x1, x2 - x1, bp.value);
            return;
        }
        for (int x = x1; x < x2; ++x) {
            uint32_t p = pat ? bp.At(x, y) : 0;
            t.Put(x, y, Rop3(rop, p, 0, t.Get(x, y)) & mask);
        }
    });
}

// Maps source pixel values to destination pixel values.
struct PixelConv {
    enum {
        Same,
        Table,
        Direct
    } mode = Same;
    std::vector<uint32_t> table;
    // Borrowed pointers: both targets must outlive the converter. StretchCore keeps them as locals
    // for the whole transfer.
    const Target* src = nullptr;
    const Target* dst = nullptr;
    std::unordered_map<COLORREF, uint32_t> cache; // direct colours to a palette

    // Same passes the raw value through, Table looks it up with 0 for values past the end, and
    // Direct goes through RGB. Direct results are cached only for destinations of 8 bits or fewer,
    // or quantized ones, where FromRGB may have to search.
    uint32_t operator()(uint32_t v)
    {
        if (mode == Same)
            return v;
        if (mode == Table)
            return v < table.size() ? table[v] : 0;
        COLORREF c = src->ToRGB(v);
        if (dst->bpp > 8 && !dst->quantize)
            return dst->FromRGB(c);
        // nearest-colour searches are dear: remember each colour's answer
        auto it = cache.find(c);
        if (it != cache.end())
            return it->second;
        uint32_t out = dst->FromRGB(c);
        // The cap bounds memory for images with very many colours. Past 65536 entries, new colours
        // are still converted correctly but searched for each time.
        if (cache.size() < 65536)
            cache.emplace(c, out);
        return out;
    }
};

// Chooses the cheapest conversion for a pair of formats. The monochrome cases come first because
// they follow the DC colours in sc and not the ordinary palette or RGB mapping.
static PixelConv MakeConv(const Target& src, const Target& dst, const SourceColors& sc)
{
    PixelConv c;
    c.src = &src;
    c.dst = &dst;
    bool srcMono = src.bpp == 1 && src.deviceMono;
    bool dstMono = dst.bpp == 1 && dst.deviceMono;
    if (srcMono && dstMono)
        return c;
    if (srcMono) {
        c.mode = PixelConv::Table;
        // Index 0 is the pixel for a clear source bit and index 1 the one for a set bit, both
        // already in destination format.
        c.table = {sc.monoZero, sc.monoOne};
        return c;
    }
    if (dstMono) {
        // the source's background colour becomes white, everything else black
        c.mode = PixelConv::Table;
        if (src.bpp <= 8) {
            for (uint32_t i = 0; i < (1u << src.bpp); ++i)
                c.table.push_back(i == sc.srcBk ? 1 : 0);
        } else {
            c.mode = PixelConv::Direct; // handled by the caller through srcBk
        }
        return c;
    }
    // A low-depth source has few possible values, so all of them are converted up front: 16
    // entries at 4 bits, 256 at 8 bits.
    if (src.bpp <= 8) {
        c.mode = PixelConv::Table;
        for (uint32_t i = 0; i < (1u << src.bpp); ++i)
            c.table.push_back(dst.FromRGB(src.ToRGB(i)));
        return c;
    }
    // Equal depths, and any mix of 24 and 32 bits, pass pixel values unchanged. A quantized
    // destination is excluded because its colours must go through FromRGB even when the depths
    // agree.
    if (!dst.quantize && (src.bpp == dst.bpp || (src.bpp >= 24 && dst.bpp >= 24))) {
        c.mode = PixelConv::Same;
        return c;
    }
    c.mode = PixelConv::Direct;
    return c;
}

// Taking the operation as a template parameter lets the compiler inline it into the loop. The mask
// keeps the unused top byte zero, which matters for operations such as ~a.
template <class F>
static void Rows32(uint32_t* d, const uint32_t* s, int n, F f)
{
    for (int i = 0; i < n; ++i)
        d[i] = f(s[i], d[i]) & 0xFFFFFF;
}

// The common source operations on 32-bit rows, with the operation chosen once per row.
static bool FastRop32(DWORD rop, uint32_t* d, const uint32_t* s, int n)
{
    switch (rop) {
    case SRCAND:
        Rows32(d, s, n, [](uint32_t a, uint32_t b) { return a & b; });
        return true;
    case SRCPAINT:
        Rows32(d, s, n, [](uint32_t a, uint32_t b) { return a | b; });
        return true;
    case SRCINVERT:
        Rows32(d, s, n, [](uint32_t a, uint32_t b) { return a ^ b; });
        return true;
    case NOTSRCCOPY:
        Rows32(d, s, n, [](uint32_t a, uint32_t) { return ~a; });
        return true;
    case SRCERASE:
        Rows32(d, s, n, [](uint32_t a, uint32_t b) { return a & ~b; });
        return true;
    // Table byte 0x22 has bits 1 and 5 set, both with s at 0 and d at 1, which gives d & ~s.
    case 0x00220326:
        Rows32(d, s, n, [](uint32_t a, uint32_t b) { return b & ~a; });
        return true;
    default:
        return false;
    }
}

// Does the work of BitBlt and StretchBlt. The destination rectangle arrives in DC coordinates and
// is mapped here, while sx and sy must already be in the source target's coordinates. Source
// positions outside the surface leave their destination pixels unchanged, and anything that cannot
// be drawn simply returns.
void StretchCore(DcObj* dc, int x, int y, int w, int h, const Target& src, const SourceColors& sc,
    int sx, int sy, int sw, int sh, DWORD rop)
{
    Target t = dc->target();
    if (!t.bits || w == 0 || h == 0)
        return;
    bool useSrc = UsesSource(rop);
    if (useSrc && (sw == 0 || sh == 0 || !src.bits))
        return;
    // mirrored rectangles flip the mapping
    bool flipX = (w < 0) != (sw < 0), flipY = (h < 0) != (sh < 0);
    // a negative extent runs leftwards (upwards) from its coordinate, which stays covered
    auto forwards = [](int& at, int& extent) {
        if (extent < 0) {
            // A start of 10 with extent -4 becomes 7 with extent 4, covering 7 to 10. The flips
            // had to be worked out first, since the signs are gone after this.
            at += extent + 1;
            extent = -extent;
        }
    };
    forwards(x, w);
    forwards(y, h);
    forwards(sx, sw);
    forwards(sy, sh);
    POINT o = dc->ToTarget(x, y);
    // Only this clipped region is walked, but the scaling below is measured from o and the full w
    // and h, so clipping never shifts or rescales the image.
    Region r = Intersect(dc->EffectiveClip(), RECT{o.x, o.y, o.x + w, o.y + h});
    if (r.Empty())
        return;
    BrushPainter bp(dc, dc->st.brush);
    bool pat = UsesPattern(rop);
    if (pat && bp.null)
        return;
    // a copy within one surface (scrolling) reads from a snapshot of the source rows
    Target srcView = src;
    std::vector<uint8_t> snapshot;
    if (useSrc && src.bits == t.bits) {
        // Only the rows that can be read are saved. With sy 100, sh 50 and a height of 120, rows
        // 100 to 119 are copied and sy becomes 0. A negative sy stays negative, so rows above the
        // surface are still skipped.
        int r0 = std::max(0, sy), r1 = std::min(src.height, sy + sh);
        if (r1 <= r0)
            return;
        snapshot.resize((size_t)(r1 - r0) * src.stride);
        for (int row = r0; row < r1; ++row)
            std::memcpy(&snapshot[(size_t)(row - r0) * src.stride], src.Row(row), src.stride);
        srcView.bits = snapshot.data();
        srcView.height = r1 - r0;
        // The rows were copied in order through Row(), so the snapshot is top-down even if the
        // surface is stored bottom-up.
        srcView.topDown = true;
        sy -= r0;
    }
    const Target& srcT = srcView;
    // Built after the snapshot is in place, because the converter keeps a pointer to the view that
    // will be read.
    PixelConv conv = MakeConv(srcT, t, sc);
    bool dstMono = t.bpp == 1 && t.deviceMono;
    // For a deep source going to device monochrome, the table would be too large, so the loops
    // compare each raw pixel with srcBk and do not call conv.
    bool monoFromDirect = dstMono && conv.mode == PixelConv::Direct;
    uint32_t mask = t.Mask();
    // source column for each destination column
    std::vector<int> colMap(w);
    for (int i = 0; i < w; ++i) {
        // Samples at the centre of each destination pixel, with 64-bit products. Shrinking 4
        // columns to 2 picks columns 1 and 3, or 2 and 0 when flipped; enlarging 2 to 4 picks 0,
        // 0, 1, 1. With equal widths k is i, which the row copies below depend on.
        int k = (int)(((int64_t)(2 * i + 1) * sw) / (2 * (int64_t)w));
        colMap[i] = sx + (flipX ? sw - 1 - k : k);
    }
    int mode = dc->st.stretchMode;
    // Applies when either axis shrinks. An axis that does not shrink still contributes one source
    // row or column per destination pixel.
    if (useSrc && (mode == BLACKONWHITE || mode == WHITEONBLACK) && (sw > w || sh > h)) {
        // shrinking keeps black (AND) or white (OR) pixels that deletion would drop
        bool andMode = mode == BLACKONWHITE;
        for (const Band& b : r.bands)
            for (int ty = b.y1; ty < b.y2; ++ty) {
                int i = ty - o.y;
                // The range of source rows behind one destination row. Shrinking 5 rows to 2 gives
                // rows 0 to 1 and then 2 to 4, without gaps or overlap. The max keeps at least one
                // row when this axis is enlarged.
                int r0 = (int)((int64_t)i * sh / h),
                    r1 = std::max(r0 + 1, (int)((int64_t)(i + 1) * sh / h));
                for (const Span& s : b.spans)
                    for (int tx = s.x1; tx < s.x2; ++tx) {
                        int j = tx - o.x;
                        int c0 = (int)((int64_t)j * sw / w),
                            c1 = std::max(c0 + 1, (int)((int64_t)(j + 1) * sw / w));
                        // Starts from the neutral value: all ones for AND, all zeros for OR.
                        // Pixels are converted before they are combined, so the result is in
                        // destination values.
                        uint32_t acc = andMode ? ~0u : 0u;
                        bool any = false;
                        for (int rr = r0; rr < r1; ++rr) {
                            int srow = sy + (flipY ? sh - 1 - rr : rr);
                            if (srow < 0 || srow >= srcT.height)
                                continue;
                            for (int cc = c0; cc < c1; ++cc) {
                                int scol = sx + (flipX ? sw - 1 - cc : cc);
                                if (scol < 0 || scol >= srcT.width)
                                    continue;
                                uint32_t raw = srcT.Get(scol, srow);
                                uint32_t v
                                    = monoFromDirect ? (raw == sc.srcBk ? 1u : 0u) : conv(raw);
                                acc = andMode ? acc & v : acc | v;
                                any = true;
                            }
                        }
                        // No source pixel lay inside the surface, so acc is still the neutral
                        // value and must not be drawn.
                        if (!any)
                            continue;
                        uint32_t p = pat ? bp.At(tx, ty) : 0;
                        t.Put(tx, ty, Rop3(rop, p, acc & mask, t.Get(tx, ty)) & mask);
                    }
            }
        return;
    }
    // Remembers the last span drawn by the stretched copy, so that a repeated row can be copied
    // instead of sampled again. INT_MIN cannot match the row above the first one.
    int prevTy = INT_MIN, prevSrow = 0, prevX1 = 0, prevX2 = 0;
    for (const Band& b : r.bands)
        for (int ty = b.y1; ty < b.y2; ++ty) {
            int i = ty - o.y;
            // The same centre sampling as colMap, done per row. Enlarging 2 rows to 4 gives source
            // rows 0, 0, 1, 1.
            int k = (int)(((int64_t)(2 * i + 1) * sh) / (2 * (int64_t)h));
            int srow = sy + (flipY ? sh - 1 - k : k);
            bool rowOk = !useSrc || (srow >= 0 && srow < srcT.height);
            if (!rowOk)
                continue;
            for (const Span& s : b.spans) {
                // fast path: 32-bit copies
                if (useSrc && rop == SRCCOPY && t.bpp == 32 && srcT.bpp == 32 && sw == w && !flipX
                    && !t.quantize) {
                    int a = s.x1, e = s.x2;
                    int ca = colMap[a - o.x], ce = colMap[e - 1 - o.x];
                    // Unflipped equal widths make colMap rise by one per column, so checking the
                    // two ends covers the whole span. If either end is outside the source, the
                    // span goes on to the loops that test each column.
                    if (ca >= 0 && ce < srcT.width) {
                        std::memmove(reinterpret_cast<uint32_t*>(t.Row(ty)) + a,
                            reinterpret_cast<const uint32_t*>(srcT.Row(srow)) + ca,
                            (size_t)(e - a) * 4);
                        continue;
                    }
                }
                if (useSrc && rop == SRCCOPY && t.bpp == 32 && srcT.bpp == 32 && !t.quantize) {
                    uint32_t* drow = reinterpret_cast<uint32_t*>(t.Row(ty));
                    // Needs the row directly above, the same source row and the same span. When a
                    // band has several spans, the remembered one is the last, so the match fails
                    // and each span is sampled.
                    if (prevTy == ty - 1 && prevSrow == srow && prevX1 == s.x1 && prevX2 == s.x2) {
                        // an enlarged row repeats the one above it
                        std::memcpy(drow + s.x1, reinterpret_cast<uint32_t*>(t.Row(prevTy)) + s.x1,
                            (size_t)(s.x2 - s.x1) * 4);
                        prevTy = ty;
                        continue;
                    }
                    prevTy = ty;
                    prevSrow = srow;
                    prevX1 = s.x1;
                    prevX2 = s.x2;
                    const uint32_t* srow32 = reinterpret_cast<const uint32_t*>(srcT.Row(srow));
                    for (int tx = s.x1; tx < s.x2; ++tx) {
                        int scol = colMap[tx - o.x];
                        if (scol >= 0 && scol < srcT.width)
                            drow[tx] = srow32[scol] & 0xFFFFFF;
                    }
                    continue;
                }
                // Requires values that need no conversion and a pattern that is absent or solid,
                // because one p serves the whole span.
                if (t.bpp == 32 && !t.quantize
                    && (!useSrc || (srcT.bpp == 32 && conv.mode == PixelConv::Same))
                    && (!pat || bp.solid)) {
                    // 32-bit rows straight through the operation
                    uint32_t* drow = reinterpret_cast<uint32_t*>(t.Row(ty));
                    const uint32_t* srow32
                        = useSrc ? reinterpret_cast<const uint32_t*>(srcT.Row(srow)) : nullptr;
                    uint32_t p = pat ? bp.value : 0;
                    // The quick row operations take no pattern and read consecutive source pixels,
                    // hence the tests for width, flip and both ends. If FastRop32 does not know
                    // the operation, it returns false and the loop below handles the span.
                    if (useSrc && !pat && sw == w && !flipX && colMap[s.x1 - o.x] >= 0
                        && colMap[s.x2 - 1 - o.x] < srcT.width
                        && FastRop32(rop, drow + s.x1, srow32 + colMap[s.x1 - o.x], s.x2 - s.x1))
                        continue;
                    for (int tx = s.x1; tx < s.x2; ++tx) {
                        uint32_t sv = 0;
                        if (useSrc) {
                            int scol = colMap[tx - o.x];
                            if (scol < 0 || scol >= srcT.width)
                                continue;
                            sv = srow32[scol];
                        }
                        drow[tx] = Rop3(rop, p, sv, drow[tx]) & 0xFFFFFF;
                    }
                    continue;
                }
                // The general path for the remaining cases: other depths, converted or quantized
                // colours, and patterned brushes. Get and Put hide the pixel layout.
                for (int tx = s.x1; tx < s.x2; ++tx) {
                    uint32_t sv = 0;
                    if (useSrc) {
                        int scol = colMap[tx - o.x];
                        if (scol < 0 || scol >= srcT.width)
                            continue;
                        uint32_t raw = srcT.Get(scol, srow);
                        sv = monoFromDirect ? (raw == sc.srcBk ? 1u : 0u) : conv(raw);
                    }
                    uint32_t p = pat ? bp.At(tx, ty) : 0;
                    t.Put(tx, ty, Rop3(rop, p, sv, t.Get(tx, ty)) & mask);
                }
            }
        }
}

// Monochrome sources take their two colours from the destination DC, while a colour source going
// to monochrome is tested against its own DC's background. Without a source DC, srcBk keeps its
// initial value.
SourceColors SourceColorsFor(DcObj* dst, DcObj* src)
{
    SourceColors sc;
    sc.monoZero = dst->PixelFor(dst->st.textColor);
    sc.monoOne = dst->PixelFor(dst->st.bkColor);
    if (src)
        sc.srcBk = src->PixelFor(src->st.bkColor);
    return sc;
}

} // namespace gdi

using namespace gdi;

BOOL StretchBlt(
    HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dst = GetDc(hdst);
    if (!dst)
        return FALSE;
    DcObj* src = nullptr;
    Target st;
    // The source DC is looked up only when the operation reads it, so BLACKNESS or PATCOPY may
    // come with a null hsrc.
    if (UsesSource(rop)) {
        src = GetDc(hsrc);
        if (!src)
            return FALSE;
        st = src->target();
        POINT so = src->ToTarget(sx, sy);
        sx = so.x;
        sy = so.y;
    }
    // Success means the handles were valid: TRUE is returned even if clipping leaves nothing to
    // draw.
    StretchCore(dst, x, y, w, h, st, SourceColorsFor(dst, src), sx, sy, sw, sh, rop);
    return TRUE;
}

// Passing the same extents for both sides gives a one-to-one copy. A negative width has the same
// sign on both, so nothing is mirrored.
BOOL BitBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, DWORD rop)
{
    return StretchBlt(hdst, x, y, w, h, hsrc, sx, sy, w, h, rop);
}

BOOL PatBlt(HDC h, int x, int y, int w, int ht, DWORD rop)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    // There is no source argument, so operations that need one are refused.
    if (!dc || UsesSource(rop))
        return FALSE;
    if (w < 0) {
        // A negative width covers the pixels just before x: 10 with -4 fills 6 to 9. StretchCore's
        // forwards keeps the starting coordinate and would cover 7 to 10.
        x += w;
        w = -w;
    }
    if (ht < 0) {
        y += ht;
        ht = -ht;
    }
    POINT o = dc->ToTarget(x, y);
    FillRegionRop3(dc, Region::FromRect(o.x, o.y, o.x + w, o.y + ht), rop);
    return TRUE;
}

// Maps both corners from DC to target coordinates; right and bottom stay exclusive.
static Region TargetRect(DcObj* dc, const RECT* rc)
{
    POINT a = dc->ToTarget(rc->left, rc->top), b = dc->ToTarget(rc->right, rc->bottom);
    return Region::FromRect(a.x, a.y, b.x, b.y);
}

// When null, FillRect takes system colours from GetSysColor.
static GdiSysColorProvider g_sysColors = nullptr;

void GdiSetSysColorProvider(GdiSysColorProvider provider) { g_sysColors = provider; }

int FillRect(HDC h, const RECT* rc, HBRUSH hbr)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !rc)
        return 0;
    // Lives on the stack for the small-number case, so br may point to it only until this call
    // returns.
    BrushObj sys;
    auto* br = static_cast<BrushObj*>(Lookup(hbr, Kind::Brush));
    uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
    // Real handles are tried first. A value of 6 means index 5, the usual COLOR_WINDOW + 1 form;
    // values outside 1 to 31 that are not brushes fail with 0.
    if (!br && v >= 1 && v <= 31) {
        // a system colour index plus one stands for that colour's brush
        sys.color = g_sysColors ? g_sysColors((int)v - 1) : GetSysColor((int)v - 1);
        br = &sys;
    }
    if (!br)
        return 0;
    FillRegionBrush(dc, TargetRect(dc, rc), br, R2_COPYPEN);
    return 1;
}

int FrameRect(HDC h, const RECT* rc, HBRUSH hbr)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    auto* br = static_cast<BrushObj*>(Lookup(hbr, Kind::Brush));
    if (!dc || !rc || !br)
        return 0;
    if (rc->right <= rc->left || rc->bottom <= rc->top)
        return 0;
    Region outer = TargetRect(dc, rc);
    RECT in{rc->left + 1, rc->top + 1, rc->right - 1, rc->bottom - 1};
    // If the rectangle is two pixels wide or less, or as low, there is no inside to remove and all
    // of it is painted. For a width of 2, the inner left and right are both left + 1.
    if (in.right > in.left && in.bottom > in.top)
        outer = Combine(outer, TargetRect(dc, &in), RGN_DIFF);
    FillRegionBrush(dc, outer, br, R2_COPYPEN);
    return 1;
}

BOOL InvertRect(HDC h, const RECT* rc)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    if (!dc || !rc)
        return FALSE;
    FillRegionRop3(dc, TargetRect(dc, rc), DSTINVERT);
    return TRUE;
}

static bool RegionToTarget(DcObj* dc, HRGN h, Region* out)
{
    auto* r = static_cast<RegionObj*>(Lookup(h, Kind::Region));
    if (!r)
        return false;
    *out = r->rgn;
    // Region handles hold DC coordinates, so the copy is moved by the DC's origin. The caller's
    // region object is not changed.
    POINT o = dc->ToTarget(0, 0);
    out->Offset(o.x, o.y);
    return true;
}

BOOL FillRgn(HDC h, HRGN rgn, HBRUSH hbr)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    auto* br = static_cast<BrushObj*>(Lookup(hbr, Kind::Brush));
    Region r;
    if (!dc || !br || !RegionToTarget(dc, rgn, &r))
        return FALSE;
    FillRegionBrush(dc, r, br, R2_COPYPEN);
    return TRUE;
}

BOOL PaintRgn(HDC h, HRGN rgn)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    Region r;
    if (!dc || !RegionToTarget(dc, rgn, &r))
        return FALSE;
    // Uses the DC's selected brush and mix mode, so a null brush or R2_NOP paints nothing and the
    // call still returns TRUE.
    FillRegionBrush(dc, r, dc->st.brush, dc->st.rop2);
    return TRUE;
}

BOOL InvertRgn(HDC h, HRGN rgn)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    Region r;
    if (!dc || !RegionToTarget(dc, rgn, &r))
        return FALSE;
    FillRegionRop3(dc, r, DSTINVERT);
    return TRUE;
}

// The frame is the region minus itself eroded by the frame width and height.
BOOL FrameRgn(HDC h, HRGN rgn, HBRUSH hbr, int fw, int fh)
{
    std::lock_guard<std::recursive_mutex> g(Lock());
    DcObj* dc = GetDc(h);
    auto* br = static_cast<BrushObj*>(Lookup(hbr, Kind::Brush));
    Region r;
    // Zero sizes must be refused here: the loops below step by fw and fh and would never end.
    if (!dc || !br || fw <= 0 || fh <= 0 || !RegionToTarget(dc, rgn, &r))
        return FALSE;
    Region inner = r;
    // A point stays inside only if it is still in the region after each shift. For a 10 by 10
    // square with fw 2 and fh 1, the four diagonal shifts leave columns 2 to 7 and rows 1 to 8.
    for (int dx = -fw; dx <= fw; dx += 2 * fw)
        for (int dy = -fh; dy <= fh; dy += 2 * fh) {
            Region s = r;
            s.Offset(dx, dy);
            inner = Combine(inner, s, RGN_AND);
        }
    // Adds the straight shifts; diagonals are already done and the zero shift changes nothing.
    // They matter around holes: one pixel missing at (5, 5) puts (7, 5) in the frame when fw is 2,
    // which the diagonal shifts alone would miss.
    for (int dx = -fw; dx <= fw; dx += fw)
        for (int dy = -fh; dy <= fh; dy += fh) {
            if (dx && dy)
                continue;
            Region s = r;
            s.Offset(dx, dy);
            inner = Combine(inner, s, RGN_AND);
        }
    FillRegionBrush(dc, Combine(r, inner, RGN_DIFF), br, R2_COPYPEN);
    return TRUE;
}
