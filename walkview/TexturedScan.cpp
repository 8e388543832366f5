/*
 * Draws a convex textured polygon into an offscreen, one horizontal span per scan line.
 * DrawTexturedPolygon turns whole-pixel lists into fixed-point vertices and hands them to
 * ScanConvertTexturedPolygon, which clips them, prepares a SpanSetup and then walks the result
 * directly or splits it where depth varies. The walker follows a left and a right edge down from
 * the top, interpolating depth and texture position, and passes a SpanRecord to the chosen filler.
 * Fillers also depend on the globals SpanDestKind and SpanStartBit, so these must be set before
 * the call. Texture coordinates are rewritten during set-up, which therefore runs once per clipped
 * list.
 */
#include "walkview/TexturedScan.h"

#include <cstdlib>

#include "platform/FixedDivide.h"
#include "platform/K_Offscreen.h"
#include "raster/PainterDepth.h"
#include "raster/PainterEdge.h"
#include "raster/PainterShade.h"
#include "raster/SpanFormatChoice.h"
#include "walkview/DepthBuffer.h"
#include "walkview/RenderTables.h"

int64_t g_texturedSpanPixels = 0;

namespace {

bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// One side of the polygon during the walk: current values at this scan line, the amount Step adds
// for the next one, and in lines the number of scan lines left before the edge must be replaced.
struct Edge {
    Fixed x, dx, z, dz, u, du, v, dv;
    int lines;
};

// Loads the plain differences first, which SetupEdge4 then works on together with the start
// values. An edge with no height skips that call and keeps its undivided differences; they do no
// harm because the walker takes no step on such an edge. For example, y 2.2 to 5.7 rounds to 2 and
// 6, giving 4 lines.
void StartEdge(
    Edge& e, const ClipVertex& a, const TexCoord& ta, const ClipVertex& b, const TexCoord& tb)
{
    e.x = a.x;
    e.z = a.z;
    e.u = ta.u;
    e.v = ta.v;
    e.dx = WrapSub(b.x, a.x);
    e.dz = WrapSub(b.z, a.z);
    e.du = WrapSub(tb.u, ta.u);
    e.dv = WrapSub(tb.v, ta.v);
    e.lines = FixRound(b.y) - FixRound(a.y);
    if (e.lines > 0)
        SetupEdge4(e.lines, a.y, b.y, e.x, e.dx, e.z, e.dz, e.u, e.du, e.v, e.dv);
    // Adding a half here lets the later shift by 16 round to the nearest pixel instead of down.
    // Depth is not cut to whole units in the walk, so it gets no half.
    e.x = WrapAdd(e.x, 0x8000);
    e.u = WrapAdd(e.u, 0x8000);
    e.v = WrapAdd(e.v, 0x8000);
}

void Step(Edge& e)
{
    e.x = WrapAdd(e.x, e.dx);
    e.z = WrapAdd(e.z, e.dz);
    e.u = WrapAdd(e.u, e.du);
    e.v = WrapAdd(e.v, e.dv);
}

// Works in 64 bits because the magnitude of the most negative Fixed does not fit in 32; that case
// is clamped to INT32_MAX.
Fixed MaxAbs(Fixed a, Fixed b)
{
    const int64_t x = std::llabs(int64_t(a)), y = std::llabs(int64_t(b));
    return Fixed(x > y ? (x > INT32_MAX ? INT32_MAX : x) : (y > INT32_MAX ? INT32_MAX : y));
}

} // namespace

// Applies swap and flips to coords in place, then derives everything that stays the same for all
// spans of the polygon. A second call on the same list would turn the coordinates again.
void SetupTextureSpans(const TextureDesc* desc, K_Offscreen* dest, K_Offscreen* level0,
    TexCoord* coords, int count, SpanSetup* out)
{
    RECT b{};
    level0->GetBounds(&b);
    const int32_t w = b.right, h = b.bottom;
    // The last column and row in 16.16, so a flip maps the first texel to the last: with 64
    // columns, u of 0 becomes 63.0.
    const Fixed wTop = (w - 1) * 65536, hTop = (h - 1) * 65536;
    for (int i = 0; i < count; i++) {
        TexCoord& t = coords[i];
        // After a swap the flips change axes: flipH acts on v and flipV on u. The flipV test is
        // also inverted, since it compares with swapAxes: with swapAxes 1, flipV 0 turns u and
        // flipV 1 leaves it. The comparison is by value, so both flags must be 0 or 1.
        if (desc->swapAxes) {
            const Fixed k = t.u;
            t.u = t.v;
            t.v = k;
            if (desc->flipH)
                t.v = hTop - t.v;
            if (desc->flipV != desc->swapAxes)
                t.u = wTop - t.u;
        } else {
            if (desc->flipH)
                t.u = wTop - t.u;
            if (desc->flipV != desc->swapAxes)
                t.v = hTop - t.v;
        }
    }
    out->desc = desc;
    out->dest = dest;
    out->texture = level0;
    out->width = w;
    out->height = h;
    out->wMask = w - 1;
    out->hMask = h - 1;
    // Eight shade steps make one level, capped at 31: shade 7 gives 0, 100 gives 12, and 300 would
    // give 37 but becomes 31.
    int32_t level = desc->shade < 8 ? 0 : desc->shade >> 3;
    out->shadeLevel = level > 31 ? 31 : level;
    out->shadeRow = ShadeDeviceRows ? ShadeDeviceRows[out->shadeLevel] : nullptr;
    const PixelMap& tm = level0->GetPixelMap();
    const int format = SpanFormatFor(dest, tm.bitsPerPixel, tm.planes);
    out->format = format;
    out->destKind = SpanDestKindFor(format);
    if (format == SpanFormatDeviceContext)
        out->keyColor = 0x00FFFFFF;
    else if (tm.bitsPerPixel == 16)
        out->keyColor = 0x7FFF7FFF;
    else if (tm.bitsPerPixel >= 24)
        out->keyColor = 0x00FFFFFF;
    else
        out->keyColor = 0xFFFFFFFF;
    uint32_t flags = 0;
    if (desc->mirrorRows)
        flags |= SpanMirrorRows;
    if (desc->mirrorColumns)
        flags |= SpanMirrorColumns;
    if (desc->keyed)
        flags |= SpanKeyColor;
    // The width and height masks wrap a coordinate correctly only for powers of two, so both sizes
    // must qualify before the filler index carries this flag.
    if (IsPowerOfTwo(w) && IsPowerOfTwo(h))
        flags |= SpanPowerOfTwo;
    out->fill = SpanFillTable[size_t(SpanFillIndex(flags, format))];
    out->stepTexture = nullptr;
    out->stepHeight = 0;
    out->rowStep = 0;
}

// Picks a smaller texture image when one screen pixel steps over several texels, and rescales the
// span to it. Returns 0, leaving the span untouched, when levelCount exceeds the size of the
// levels array.
int ChooseMipLevel(SpanRecord* span, const TextureDesc* desc, int32_t* levelCache)
{
    if (desc->levelCount > MaxTextureLevels)
        return 0;
    const Fixed bias = desc->levelBias;
    const Fixed scale = 0x18000 - bias;
    int32_t level;
    // A cache of -1 means no level has been chosen yet. The first span's choice then serves the
    // later ones, which keeps one level across the polygon, unless choosePerSpan asks for a new
    // choice each time.
    if (*levelCache == -1 || desc->choosePerSpan) {
        level = 0;
        // With the default bias of 1.0 the scale is 0.5. A step of 5.0 texels starts s at 2.5,
        // which halves to 1.25 and 0.625, so level 2 is taken if there are at least three levels.
        Fixed s = FixMul(scale, MaxAbs(span->du, span->dv));
        while (s > bias && level < desc->levelCount - 1) {
            s >>= 1;
            level++;
        }
        *levelCache = level;
    } else {
        level = *levelCache;
    }
    // Each level halves the image, so position, step and size shift together; the masks are
    // rebuilt from the new size and would otherwise wrap at the old one.
    if (level > 0) {
        span->du >>= level;
        span->dv >>= level;
        span->u >>= level;
        span->v >>= level;
        span->width >>= level;
        span->height >>= level;
        span->uMask = span->width - 1;
        span->vMask = span->height - 1;
    }
    if (desc->levels[level] != nullptr)
        span->texture = desc->levels[level];
    return 1;
}

// Needs the vertices clockwise on the screen: going backward through the list from the top then
// follows the left side, and going forward the right side. The two edges are advanced separately
// as each runs out of lines.
int ScanConvertTextured(
    const SpanSetup* setup, TexCoord* coords, ClipVertex* points, int count, int32_t* levelCache)
{
    if (count < 3 || setup->fill == nullptr)
        return 0;
    SpanDestKind = setup->destKind;
    int top = 0;
    for (int i = 1; i < count; i++)
        if (points[i].y < points[top].y)
            top = i;
    auto next = [count](int i) { return i + 1 == count ? 0 : i + 1; };
    auto prev = [count](int i) { return i == 0 ? count - 1 : i - 1; };
    const int topLine = FixRound(points[top].y);
    int li = top, ri = top;
    // Vertices that round to the top line are passed over on both sides, so a flat top starts with
    // its left corner in li and its right corner in ri. Coming all the way round means every
    // vertex is on one line and there is nothing to fill.
    for (int n = 0; FixRound(points[prev(li)].y) == topLine; n++) {
        if (n >= count)
            return 0;
        li = prev(li);
    }
    for (int n = 0; FixRound(points[next(ri)].y) == topLine; n++) {
        if (n >= count)
            return 0;
        ri = next(ri);
    }
    int lEnd = prev(li), rEnd = next(ri);
    Edge L{}, R{};
    StartEdge(L, points[li], coords[li], points[lEnd], coords[lEnd]);
    StartEdge(R, points[ri], coords[ri], points[rEnd], coords[rEnd]);

    // Make sure the depth rows exist before the spans point into them.
    DepthRows probe;
    SetupDepthRows(&probe, 0, 0);
    const bool fullDepth = DepthBuffer.exists && DepthBufferActive();

    const K_Offscreen* dest = setup->dest;
    const PixelMap& dm = dest->GetPixelMap();
    const int32_t destWidth = dest->GetWidth(), destHeight = dest->GetHeight();
    const int kind = setup->destKind;
    void* const* shade = setup->shadeRow;
    int k = FixRound(points[li].y);
    const void* pair[2][2] = {};
    if (shade != nullptr) {
        // Kinds 2, 3 and 10 have four tables each, two per line of a pair: kind 2 uses entries 8
        // to 11, kind 3 entries 12 to 15. The parity of the first line decides which two go in
        // pair[0], because current starts at 0 whatever line the polygon begins on.
        int t = kind == 2 ? 2 : (kind == 3 || kind == 10 ? 3 : 0);
        if (t != 0) {
            const bool odd = (k & 1) != 0;
            pair[odd ? 1 : 0][0] = shade[4 * t];
            pair[odd ? 1 : 0][1] = shade[4 * t + 1];
            pair[odd ? 0 : 1][0] = shade[4 * t + 2];
            pair[odd ? 0 : 1][1] = shade[4 * t + 3];
        } else if (kind == 4 || kind == 5 || kind == 6) {
            const int slot = kind == 4 ? 19 : (kind == 5 ? 20 : 18);
            pair[0][0] = pair[0][1] = pair[1][0] = pair[1][1] = shade[slot];
        } else if (kind == 7 || kind == 8) {
            const bool odd = (k & 1) != 0;
            pair[0][0] = pair[0][1] = shade[odd ? 16 : 17];
            pair[1][0] = pair[1][1] = shade[odd ? 17 : 16];
        }
    }
    int current = 0;

    SpanRecord span{};
    span.shadeLevel = setup->shadeLevel;
    span.keyColor = setup->keyColor;
    span.destPort = setup->dest;
    span.destStride = dest->GetStride();
    span.textureStride = setup->texture->GetStride();

    // Each pass draws the lines both edges still share, then replaces whichever edge is used up.
    // Edges without height consume no lines, so the bound on guard makes sure the walk ends.
    for (int guard = 0; guard <= 2 * count + 2; guard++) {
        const int n = L.lines < R.lines ? L.lines : R.lines;
        for (int line = 0; line < n; line++, k++) {
            const int32_t xL = L.x >> 16, xR = R.x >> 16;
            // The right end is exclusive, so neighbours sharing an edge do not both draw its
            // pixel: edges at 3 and 7 fill pixels 3 to 6.
            int32_t cnt = xR - xL;
            // The clipper keeps spans inside the port; a span that is not is not drawn.
            if (cnt > 0 && k >= 0 && k < destHeight && xL >= 0 && xR <= destWidth) {
                uint8_t* row = dm.rowTable ? dm.rowTable[k] : nullptr;
                span.planeDest = nullptr;
                // Turns xL into a byte address for the pixel size of each kind. Packed kinds also
                // record the position inside the byte: for kind 2, xL 5 gives byte 2 and start bit
                // 1; for kinds 7 and 8, xL 13 gives byte 1 and start bit 5.
                switch (kind) {
                case 2:
                    span.dest = row + xL / 2;
                    SpanStartBit = xL & 1;
                    break;
                case 3:
                case 10:
                    span.dest = row + xL;
                    break;
                case 4:
                case 11:
                    span.dest = row + 2 * xL;
                    break;
                case 5:
                case 12:
                case 14:
                    span.dest = row + 3 * xL;
                    break;
                case 6:
                case 13:
                case 15:
                    span.dest = row + 4 * xL;
                    break;
                case 7:
                case 8:
                    span.planeDest = row + xL / 8;
                    span.dest = row;
                    SpanStartBit = xL & 7;
                    break;
                default:
                    span.dest = nullptr;
                    break;
                }
                span.ditherShift = kind == 10 ? ((k & 2) ? 0u : 16u) : 0u;
                const Fixed w = WrapSub(R.x, L.x);
                span.count = cnt;
                span.y = k;
                span.x = xL;
                span.u = L.u;
                span.v = L.v;
                span.z = uint32_t(L.z);
                // Steps per pixel come from the fractional width, not from cnt. The test for a
                // positive cnt has already ruled out a zero divisor.
                span.du = FixDivInline(WrapSub(R.u, L.u), w);
                span.dv = FixDivInline(WrapSub(R.v, L.v), w);
                span.dz = FixDivInline(WrapSub(R.z, L.z), w);
                span.colorMapA = pair[current][0];
                span.colorMapB = pair[current][1];
                span.width = setup->width;
                span.height = setup->height;
                span.uMask = setup->wMask;
                span.vMask = setup->hMask;
                span.texture = setup->texture;
                uint32_t x = uint32_t(xL);
                if (!fullDepth) {
                    // A span that does not fit the depth row gets a count of 0, which keeps it
                    // from the filler below; x returns to 0 so the pointers formed next stay at
                    // the row's start.
                    if (x >= DepthBuffer.scratchCells
                        || x + uint32_t(cnt) >= DepthBuffer.scratchCells)
                        x = 0, span.count = 0;
                    span.depthTest = DepthBuffer.clearedTestRow + x;
                    span.depthWrite = DepthBuffer.scratchWriteRow + x;
                } else {
                    uint32_t ry = uint32_t(k);
                    if (ry >= DepthBuffer.rowCount)
                        ry = 0, span.count = 0;
                    if (x >= DepthBuffer.rowLength || x + uint32_t(cnt) >= DepthBuffer.rowLength)
                        x = 0, span.count = 0;
                    uint32_t* full = DepthBuffer.rowTable[ry];
                    span.depthTest
                        = (DepthBuffer.testFullBuffer ? full : DepthBuffer.clearedTestRow) + x;
                    span.depthWrite
                        = (DepthBuffer.writeFullBuffer ? full : DepthBuffer.scratchWriteRow) + x;
                }
                // This has to come before the row table is fetched, since it may change the span's
                // texture and height.
                if (setup->desc->levelCount > 1)
                    ChooseMipLevel(&span, setup->desc, levelCache);
                span.rows = span.texture->GetRowTable();
                // Spans long enough for the vector paths read the level's row step; it is worked
                // out once for the polygon, on the first of them.
                if (span.count >= 16
                    && (setup->stepTexture != span.texture || setup->stepHeight != span.height)) {
                    setup->stepTexture = span.texture;
                    setup->stepHeight = span.height;
                    setup->rowStep = SpanRowStep(span.rows, span.height);
                }
                span.rowStep
                    = setup->stepTexture == span.texture && setup->stepHeight == span.height
                    ? setup->rowStep
                    : 0;
                // Kind 9 is let through without a destination pointer because the switch above
                // gives it none.
                if (span.count > 0 && span.rows != nullptr && (span.dest != nullptr || kind == 9)) {
                    setup->fill(&span);
                    g_texturedSpanPixels += span.count;
                }
                current ^= 1;
            }
            Step(L);
            Step(R);
        }
        L.lines -= n;
        R.lines -= n;
        // Both edges end at the same vertex, the bottom of the polygon.
        if (lEnd == rEnd)
            break;
        if (L.lines <= 0) {
            li = lEnd;
            lEnd = prev(li);
            StartEdge(L, points[li], coords[li], points[lEnd], coords[lEnd]);
        }
        // When the left side has already moved onto the vertex where the right edge ends, no
        // further right edge is left to start.
        if (R.lines <= 0 && li != rEnd) {
            ri = rEnd;
            rEnd = next(ri);
            StartEdge(R, points[ri], coords[ri], points[rEnd], coords[rEnd]);
        }
        if (li == rEnd && lEnd != rEnd && L.lines <= 0)
            break;
    }
    return 1;
}

int ScanConvertTexturedPolygon(K_Offscreen* dest, const TexCoord* coords, const ClipVertex* points,
    int count, SoftClipPolygon* clip, const TextureDesc* desc)
{
    if (count < 3 || clip == nullptr || clip->outline.empty() || dest == nullptr
        || desc->levels[0] == nullptr)
        return 0;
    if (clip->IsEmpty())
        return 1;
    // Clipping a convex polygon adds at most one vertex per clip edge, so this bounds the result:
    // a triangle against a four-cornered clip reserves 9.
    const int32_t n = count + int32_t(clip->outline.size()) + 2;
    ReserveSplitLists(n);
    ScratchRing::Reserve(n);
    // Offscreens made before the depth module heard of them: grow the column rows now.
    if (DepthBuffer.scratchCells < uint32_t(dest->GetWidth()) + 64 && !DepthBufferInFrame())
        DepthBuffersPortResized(0, 0, dest->GetWidth(), dest->GetHeight());
    ClipVertex* cp = nullptr;
    TexCoord* ct = nullptr;
    int cn = 0;
    if (clip->ClipShadedTexturedPolygon(points, coords, count, &cp, &ct, &cn, 0) == -1)
        return 1;
    SpanSetup setup{};
    SetupTextureSpans(desc, dest, desc->levels[0], ct, cn, &setup);
    // Polygons of one depth, or any before the render tables are ready, are walked whole with an
    // affine mapping and a fresh level cache. Otherwise the constant-depth line and split step
    // must be found first: DrawSplitPolygon takes neither as an argument.
    if (IsConstantDepth(cp, cn) || !RenderTablesReady()) {
        int32_t cache = -1;
        ScanConvertTextured(&setup, ct, cp, cn, &cache);
    } else {
        FindConstantDepthLine(cp, cn);
        SetSplitStep(cp, cn);
        DrawSplitPolygon(&setup, ct, cp, cn);
    }
    return 0;
}

int DrawTexturedPolygon(const TextureDesc* desc, K_Offscreen* port, DynArray* coords,
    DynArray* points, SoftClipPolygon* clip)
{
    if (desc == nullptr || port == nullptr || coords == nullptr || points == nullptr)
        return 0;
    // Declared outside the block because clip may point to it until the drawing is done.
    SoftClipPolygon bounds;
    if (clip == nullptr || clip->outline.empty()) {
        RECT r{};
        port->GetBounds(&r);
        const FixedPoint2 corners[4] = {{Fixed(r.left) << 16, Fixed(r.top) << 16},
            {Fixed(r.right) << 16, Fixed(r.top) << 16},
            {Fixed(r.right) << 16, Fixed(r.bottom) << 16},
            {Fixed(r.left) << 16, Fixed(r.bottom) << 16}};
        bounds.SetOutline(corners, 4);
        clip = &bounds;
    }
    const int32_t n = points->GetCount();
    // The element sizes are checked because the locked lists are read below as plain arrays of
    // these types. Extra coordinates are allowed, missing ones are not.
    if (clip->IsEmpty() || n < 3 || coords->GetCount() < n
        || points->GetElementSize() != int32_t(sizeof(DevicePoint))
        || coords->GetElementSize() != int32_t(sizeof(TexCoord)))
        return 0;
    auto* scratch = static_cast<ClipVertex*>(GetBigScratch(n));
    if (scratch == nullptr)
        return 0;
    // Both lists are locked together and both unlocked after, whatever the drawing answers.
    const auto* pts = static_cast<const DevicePoint*>(points->Lock());
    const auto* tcs = static_cast<const TexCoord*>(coords->Lock());
    // The shift is done unsigned so negative coordinates keep their bit pattern. The same depth of
    // 1.0 everywhere keeps the mapping affine.
    for (int32_t i = 0; i < n; i++)
        scratch[i] = {Fixed(uint32_t(pts[i].x) << 16), Fixed(uint32_t(pts[i].y) << 16), 0x10000};
    const int result = ScanConvertTexturedPolygon(port, tcs, scratch, n, clip, desc);
    coords->Unlock();
    points->Unlock();
    return result;
}
