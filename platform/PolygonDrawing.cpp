/*
 * Takes view or device points through one pipeline: gather them with their record and word
 * positions, drop repeats, convert to the form the drawing needs, then draw through a Polygon2D
 * clip. A clip in mode 0 goes to FillOrFrame, which cuts the outline and draws with GDI or tests a
 * pick; other modes go to PaintSoftware, which hands vertices and clip to the installed painter.
 * The steps pass data through file-level scratch lists, so a result must be used before the next
 * call that fills the same list, and the lists have no locking. The picking state is shared in the
 * same way. The last part clips point lists to a rectangle with four half-plane passes.
 */
#include <algorithm>
#include <cstring>

#include "platform/Polygon2D.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PortCache.h"
#include "platform/PortDrawing.h"

POINT (*PolygonOriginHook)() = nullptr;
int (*PickIsTransparentHook)(const PickRecord& record) = nullptr;

namespace {

const PickRecord kNoPick = {nullptr, nullptr, nullptr, -1, -1};

// Holds one pick at a time. PickByDrawing switches it on, the draw calls store their identity in
// current, and FillOrFrame copies current to result when the polygon lies under the point.
struct PickState {
    int on = 0;
    int32_t x = 0, y = 0;
    PickRecord current = kNoPick;
    PickRecord result = kNoPick;
};
PickState g_pick;

// One input point of a conversion with where its record and word come from.
struct Gathered {
    IntPoint p;
    // Index into the VertexRecords array. For an index list {5, 2, 7} the second entry has record
    // 2 and place 1; for a plain point list both numbers are equal.
    int32_t record;
    // Position in the input list before reversal and removal of repeats, used to find the texture
    // word or texture point that belongs to this point.
    int32_t place;
};

std::vector<Gathered> g_gathered;
std::vector<IntPoint> g_device;
std::vector<FixedPoint2> g_texturePoints;
std::vector<PolygonVertex> g_painterVertices;
std::vector<uint32_t> g_textureWords;
std::vector<uint8_t> g_shadeRecords;
// WindowOffscreen's frame as a software clip, for unbounded clips.
Polygon2D* g_frameClip = nullptr;
int32_t g_frameWidth = 0, g_frameHeight = 0;

// Asks the hook on each call, so a change of the drawing origin takes effect with the next
// conversion.
POINT Origin() { return PolygonOriginHook ? PolygonOriginHook() : POINT{0, 0}; }

// Starts a gather: the points by place.
void GatherPlaces(const std::vector<IntPoint>& points)
{
    g_gathered.clear();
    for (size_t i = 0; i < points.size(); ++i)
        g_gathered.push_back({points[i], int32_t(i), int32_t(i)});
}

// Starts a gather: the points named by the indices (unknown ones left out); records by index,
// words by place in the index list.
void GatherIndexed(const std::vector<IntPoint>& array, const std::vector<int16_t>& indices)
{
    g_gathered.clear();
    for (size_t i = 0; i < indices.size(); ++i) {
        const int16_t k = indices[i];
        // A skipped index still uses up its place: {4, -1, 6} gives places 0 and 2, so the words
        // stay matched to the index list as the caller wrote it.
        if (k >= 0 && size_t(k) < array.size())
            g_gathered.push_back({array[size_t(k)], k, int32_t(i)});
    }
}

// Orders the gathered points and leaves out repeats and a closing repeat of the first.
void Settle(int forward)
{
    // Reversal comes before the removal of repeats, so of two equal neighbours the one met first
    // in drawing order survives. With forward 0 that is the later input point, together with its
    // record and word.
    if (!forward)
        std::reverse(g_gathered.begin(), g_gathered.end());
    size_t kept = 0;
    // Compacts in place. Entry i - 1 can still be compared after a write, because kept does not
    // run ahead of i: a write lands either on the entry itself or on an earlier slot.
    for (size_t i = 0; i < g_gathered.size(); ++i)
        if (i == 0 || g_gathered[i].p.x != g_gathered[i - 1].p.x
            || g_gathered[i].p.y != g_gathered[i - 1].p.y)
            g_gathered[kept++] = g_gathered[i];
    g_gathered.resize(kept);
    // One removal is enough, since neighbours already differ and the new last point therefore
    // differs from the first. For example A A B A becomes A B A, then A B. A single point is left
    // alone.
    if (kept > 1 && g_gathered.back().p.x == g_gathered.front().p.x
        && g_gathered.back().p.y == g_gathered.front().p.y)
        g_gathered.pop_back();
}

// View y runs up and device y runs down, so y is subtracted: with origin (100, 80) the view point
// (10, 20) becomes (110, 60). The mirroring also swaps the turning sense of the outline.
void DeviceFromGathered()
{
    const POINT o = Origin();
    g_device.clear();
    for (const Gathered& g : g_gathered)
        g_device.push_back({int32_t(o.x) + g.p.x, int32_t(o.y) - g.p.y});
}

// Painter vertices built from view points, moved to device pixels as GDI mode places them.
void VerticesToDevice(std::vector<PolygonVertex>& v)
{
    // Changes the vertices in place, so it must run exactly once after a builder call; a second
    // run would move them again.
    const POINT o = Origin();
    for (PolygonVertex& p : v) {
        p.x = int32_t(o.x) + p.x;
        p.y = int32_t(o.y) - p.y;
    }
}

// Gives null for a missing array, an index outside 0 to count - 1 or a stride that is not
// positive, which lets callers fall back to a default instead of checking first.
const uint8_t* RecordAt(const VertexRecords* r, int32_t i)
{
    if (!r || !r->data || i < 0 || i >= r->count || r->stride <= 0)
        return nullptr;
    return static_cast<const uint8_t*>(r->data) + size_t(i) * size_t(r->stride);
}

uint32_t DepthOf(const VertexRecords* r, int32_t i)
{
    const uint8_t* rec = RecordAt(r, i);
    // The four depth bytes must lie wholly inside the record. Packed records pass, as 6 + 4 = 10
    // is within their 14 bytes.
    if (!rec || r->depthOffset < 0 || r->depthOffset + 4 > r->stride)
        return 0x7FFFFFFFu;
    int32_t z = 0;
    // Copied bytewise because records need not be aligned: with a stride of 14 and the depth at
    // byte 6, record 2 has its depth at byte 34, which is no multiple of 4.
    std::memcpy(&z, rec + r->depthOffset, sizeof z);
    return uint32_t(z);
}

// Painter vertices from the gathered points, each with its record's depth.
const std::vector<PolygonVertex>& VerticesFromGathered(const VertexRecords* records)
{
    g_painterVertices.clear();
    for (const Gathered& g : g_gathered)
        g_painterVertices.push_back(
            {g.p.x, g.p.y, records ? DepthOf(records, g.record) : 0x7FFFFFFFu});
    return g_painterVertices;
}

// Must run after Settle, so that the words end up in the same order and number as the vertices
// built from the same gathered list.
void WordsFromGathered(const std::vector<uint32_t>& words)
{
    g_textureWords.clear();
    for (const Gathered& g : g_gathered)
        g_textureWords.push_back(size_t(g.place) < words.size() ? words[size_t(g.place)] : 0u);
}

SmoothShadeLists SmoothShadeFromGathered(
    const VertexRecords& shades, const std::vector<FixedPoint2>& texturePoints, int32_t height)
{
    DeviceFromGathered();
    // A stride of 0 or less gives an empty record list; RecordAt then answers null for each point,
    // so nothing is copied.
    const int32_t stride = shades.stride > 0 ? shades.stride : 0;
    // Zero-filling first is what leaves a missing record as zeros, since the loop below writes
    // only the records it finds.
    g_shadeRecords.assign(g_gathered.size() * size_t(stride), 0);
    // Cleared before texturePoints is read, so the caller must not pass this scratch list itself
    // as the input.
    g_texturePoints.clear();
    for (size_t i = 0; i < g_gathered.size(); ++i) {
        if (const uint8_t* rec = RecordAt(&shades, g_gathered[i].record))
            std::memcpy(g_shadeRecords.data() + i * size_t(stride), rec, size_t(stride));
        const size_t place = size_t(g_gathered[i].place);
        const FixedPoint2 t = place < texturePoints.size() ? texturePoints[place] : FixedPoint2{};
        // Mirrors y in 16.16: with height 64 a y of 1.0 becomes 63.0 - 1.0 = 62.0. The shift is
        // done unsigned so that a height of 0, which makes the value negative, is still a defined
        // shift.
        g_texturePoints.push_back({t.x, Fixed(uint32_t(height - 1) << 16) - t.y});
    }
    return {&g_device, &g_shadeRecords, stride, &g_texturePoints};
}

// The painters' edge walk fills only outlines turning clockwise on the screen; GDI fills
// either sense, and both modes must cover the same pixels. Words follow their vertices.
void MakeClockwise(std::vector<PolygonVertex>& v, bool words)
{
    // Shoelace sum in 64 bits, so that products of large coordinates do not overflow. With y
    // running down, a positive sum means clockwise: (0,0), (10,0), (10,10) gives 100 and is kept.
    // A sum of 0 is left as it is.
    int64_t twiceArea = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const PolygonVertex& a = v[i];
        const PolygonVertex& b = v[(i + 1) % v.size()];
        twiceArea += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (twiceArea >= 0)
        return;
    std::reverse(v.begin(), v.end());
    // The painter pairs word i with vertex i, so the two lists have to be reversed together.
    // Untextured calls leave the list alone, as it may hold words of an earlier polygon.
    if (words)
        std::reverse(g_textureWords.begin(), g_textureWords.end());
}

// The points of one GDI call, in a list kept from call to call: a redraw makes thousands of
// such calls and would otherwise take a heap block for each.
std::vector<POINT> g_gdiPoints;
// The outline of a polygon drawn without a clip, closed, kept likewise.
std::vector<IntPoint> g_closedOutline;

// Copies into POINT because its members are LONG and IntPoint's are int32_t, distinct types even
// where the sizes agree. The result is overwritten by the next fill or polyline.
const std::vector<POINT>& GdiPoints(const std::vector<IntPoint>& v)
{
    g_gdiPoints.clear();
    for (const IntPoint& p : v)
        g_gdiPoints.push_back({p.x, p.y});
    return g_gdiPoints;
}

} // namespace

Polygon2D* SharedClipPolygon = nullptr;

void Polygon2D::ModuleInit()
{
    // Frees what an earlier start-up left, so calling this twice does not leak the shared polygon.
    ModuleShutdown();
    SharedClipPolygon = New();
    // Room for 64 points, not a limit: longer polygons make the lists grow. Shade records are
    // given 14 bytes a point, the size of a packed record.
    constexpr size_t kRoom = 64;
    g_gathered.reserve(kRoom);
    g_device.reserve(kRoom);
    g_texturePoints.reserve(kRoom);
    g_painterVertices.reserve(kRoom);
    g_textureWords.reserve(kRoom);
    g_shadeRecords.reserve(kRoom * 14);
}

void Polygon2D::ModuleShutdown()
{
    if (SharedClipPolygon)
        SharedClipPolygon->Destroy();
    // Clearing the pointers after Destroy makes a repeated shutdown harmless; ModuleInit depends
    // on that when nothing was started yet.
    SharedClipPolygon = nullptr;
    if (g_frameClip)
        g_frameClip->Destroy();
    g_frameClip = nullptr;
    g_frameWidth = g_frameHeight = 0;
    // Swapping with an empty temporary releases the storage, where clear() would keep the
    // capacity.
    std::vector<IntPoint>().swap(g_device);
    std::vector<Gathered>().swap(g_gathered);
    std::vector<FixedPoint2>().swap(g_texturePoints);
    std::vector<PolygonVertex>().swap(g_painterVertices);
    std::vector<uint32_t>().swap(g_textureWords);
    std::vector<uint8_t>().swap(g_shadeRecords);
}

const std::vector<IntPoint>& CopyPolygonToScratch(const std::vector<IntPoint>& points, int reverse)
{
    g_device = points;
    if (reverse)
        std::reverse(g_device.begin(), g_device.end());
    return g_device;
}

const std::vector<IntPoint>& PolygonToDevice(const std::vector<IntPoint>& points, int forward)
{
    // The points are copied into the gathered list before g_device is cleared, so a list returned
    // by CopyPolygonToScratch can be passed in here.
    GatherPlaces(points);
    Settle(forward);
    DeviceFromGathered();
    return g_device;
}

const std::vector<IntPoint>& PolygonFromDevice(const std::vector<IntPoint>& device)
{
    // A list of its own: callers hand the result to the conversions above.
    static std::vector<IntPoint> view;
    const POINT o = Origin();
    view.clear();
    // Undoes the move to device pixels: with origin (100, 80), device (110, 60) gives (10, 20),
    // and PolygonToDevice turns that back into (110, 60).
    for (const IntPoint& p : device)
        view.push_back({p.x - int32_t(o.x), int32_t(o.y) - p.y});
    return view;
}

const std::vector<IntPoint>& IndexedPolygonToDevice(
    const std::vector<IntPoint>& array, const std::vector<int16_t>& indices, int forward)
{
    GatherIndexed(array, indices);
    Settle(forward);
    DeviceFromGathered();
    return g_device;
}

const std::vector<PolygonVertex>& BuildPainterVertices(
    const std::vector<IntPoint>& points, const VertexRecords* records, int forward)
{
    GatherPlaces(points);
    Settle(forward);
    return VerticesFromGathered(records);
}

const std::vector<PolygonVertex>& BuildPainterVertices(
    const std::vector<IntPoint>& points, int forward)
{
    return BuildPainterVertices(points, nullptr, forward);
}

const std::vector<PolygonVertex>& BuildPainterVerticesIndexed(const std::vector<IntPoint>& array,
    const VertexRecords* records, const std::vector<int16_t>& indices, int forward)
{
    GatherIndexed(array, indices);
    Settle(forward);
    return VerticesFromGathered(records);
}

const std::vector<PolygonVertex>& BuildPainterVerticesTextured(const std::vector<IntPoint>& points,
    const VertexRecords* records, int forward, const std::vector<uint32_t>& words)
{
    GatherPlaces(points);
    Settle(forward);
    WordsFromGathered(words);
    return VerticesFromGathered(records);
}

const std::vector<PolygonVertex>& BuildPainterVerticesIndexedTextured(
    const std::vector<IntPoint>& array, const VertexRecords* records,
    const std::vector<int16_t>& indices, int forward, const std::vector<uint32_t>& words)
{
    GatherIndexed(array, indices);
    Settle(forward);
    WordsFromGathered(words);
    return VerticesFromGathered(records);
}

const std::vector<PolygonVertex>& BuildPainterVerticesDepth(const std::vector<IntPoint>& array,
    const VertexRecords* records, const std::vector<int16_t>& indices, int forward)
{
    GatherIndexed(array, indices);
    Settle(forward);
    return VerticesFromGathered(records);
}

const std::vector<uint32_t>& PainterTextureWords() { return g_textureWords; }

SmoothShadeLists SmoothShadePolygonFixed(const std::vector<IntPoint>& array,
    const VertexRecords& shades, const std::vector<FixedPoint2>& texturePoints,
    const std::vector<int16_t>& indices, int32_t height, int forward)
{
    GatherIndexed(array, indices);
    Settle(forward);
    return SmoothShadeFromGathered(shades, texturePoints, height);
}

SmoothShadeLists SmoothShadeFeaturePolygon(const std::vector<IntPoint>& points,
    const VertexRecords& shades, const std::vector<FixedPoint2>& texturePoints, int32_t height,
    int forward)
{
    GatherPlaces(points);
    Settle(forward);
    return SmoothShadeFromGathered(shades, texturePoints, height);
}

const std::vector<FixedPoint2>& FlipPolygonY(
    const std::vector<FixedPoint2>& points, int32_t height, int reverse)
{
    // The input is read after this clear, so it must not be the list this function returned
    // earlier.
    g_texturePoints.clear();
    for (const FixedPoint2& p : points)
        g_texturePoints.push_back({p.x, Fixed(uint32_t(height - 1) << 16) - p.y});
    if (reverse)
        std::reverse(g_texturePoints.begin(), g_texturePoints.end());
    return g_texturePoints;
}

void GdiFillPolygon(const std::vector<IntPoint>& device)
{
    HDC dc = GetCurrentDC();
    if (!dc || device.empty())
        return;
    const LOGPEN description = PortPenDescription();
    HPEN pen = CreatePenIndirect(&description);
    // Polygon draws its border with the selected pen, so the port's pen is put into the DC for
    // this one call. If the pen cannot be made, the DC keeps the one it has.
    HGDIOBJ old = pen ? SelectObject(dc, pen) : nullptr;
    const std::vector<POINT>& pts = GdiPoints(device);
    Polygon(dc, pts.data(), int(pts.size()));
    // The old pen goes back first, because GDI does not delete a pen while it is selected into a
    // DC.
    if (old)
        SelectObject(dc, old);
    if (pen)
        DeleteObject(pen);
}

// Polyline does not join the last point to the first, so a closed frame needs the first point
// repeated at the end of the list.
void GdiPolyline(const std::vector<IntPoint>& device)
{
    HDC dc = GetCurrentDC();
    if (!dc || device.size() < 2)
        return;
    const std::vector<POINT>& pts = GdiPoints(device);
    Polyline(dc, pts.data(), int(pts.size()));
}

int IsPickMode() { return g_pick.on; }

// The point is in device pixels, as FillOrFrame compares it with device points. Calls must not be
// nested: an inner call would reset the point and result and leave pick mode off for the rest of
// the outer one. A null target gives 0 and an empty record.
int PickByDrawing(int (*target)(void*), void* context, int32_t x, int32_t y, PickRecord* out)
{
    g_pick.on = 1;
    g_pick.x = x;
    g_pick.y = y;
    g_pick.current = g_pick.result = kNoPick;
    const int r = target ? target(context) : 0;
    g_pick.on = 0;
    if (out)
        *out = g_pick.result;
    return r;
}

// The device points cut by this clip: the outline of the intersection, or the points closed
// when the clip is unbounded. Null when nothing is left.
const std::vector<IntPoint>* Polygon2D::ClippedOutline(const std::vector<IntPoint>& device)
{
    if (!bounded_) {
        // Uses a list apart from g_device, which device often refers to. The closing point is
        // added for GdiPolyline, matching the outlines that EmitOutline returns.
        g_closedOutline.assign(device.begin(), device.end());
        if (!g_closedOutline.empty())
            g_closedOutline.push_back(g_closedOutline.front());
        return &g_closedOutline;
    }
    // A software clip (FillWinding draws through GDI in either mode) cuts as the whole-pixel
    // polygon of its outline.
    Polygon2D* slices = this;
    if (mode_ != 0) {
        std::vector<IntPoint> rounded;
        // Rounds 16.16 to whole pixels by adding the top fraction bit, with halves going up: 2.25
        // gives 2, 2.5 gives 3 and -0.5 gives -1 + 1 = 0. Adding the bit after the shift cannot
        // overflow near the top of the range.
        for (const FixedPoint2& p : outline_)
            rounded.push_back({(p.x >> 16) + ((p.x >> 15) & 1), (p.y >> 16) + ((p.y >> 15) & 1)});
        if (empty_ || rounded.size() < 3 || !(slices = New()))
            return nullptr;
        if (DoubledArea(rounded) < 0)
            std::reverse(rounded.begin(), rounded.end());
        // New picks the mode from the current drawing state, so it is forced to 0 here and for the
        // shape below; the cut needs slices on both sides, not software outlines.
        slices->mode_ = 0;
        slices->SetFromPoints(rounded);
    }
    Polygon2D* shape = New();
    if (!shape) {
        if (slices != this)
            slices->Destroy();
        return nullptr;
    }
    shape->mode_ = 0;
    // Slices are built from the outline that turns clockwise on the screen.
    g_closedOutline.assign(device.begin(), device.end());
    if (DoubledArea(g_closedOutline) < 0)
        std::reverse(g_closedOutline.begin(), g_closedOutline.end());
    shape->SetFromPoints(g_closedOutline);
    // Intersect consumes shape, so shape is not destroyed here, whatever the answer. The temporary
    // slices are still ours and are freed next.
    Polygon2D* cut = slices->Intersect(shape);
    if (slices != this)
        slices->Destroy();
    if (!cut)
        return nullptr;
    // The outline lives in the module's scratch list and not in cut, so it outlives the Destroy
    // below, until the next EmitOutline call.
    const std::vector<IntPoint>& outline = cut->EmitOutline();
    cut->Destroy();
    return &outline;
}

// Draws in a fixed order, fill before frame, so that the frame stays on top. Patterns and pen mode
// are put back at the end, while the foreground colour stays as last set, so a caller that needs a
// certain colour must set it.
int Polygon2D::FillOrFrame(const std::vector<IntPoint>& device, const RGB16* fill,
    const RGB16* frame, int flags, int penMode, int fillPattern, int framePattern)
{
    const std::vector<IntPoint>* outline = ClippedOutline(device);
    if (!outline)
        return 0;

    if (g_pick.on) {
        // A transparent polygon leaves result untouched, so whatever was drawn beneath it remains
        // the pick.
        if (PickIsTransparentHook && PickIsTransparentHook(g_pick.current))
            return 1;
        bool inside = !bounded_;
        if (bounded_) {
            const int32_t n = GetCount();
            int32_t k = -1;
            // Finds the band that holds the point. Slices run from large y to small: with slices
            // at y 30, 20 and 10 and a point at 15, the search from the end stops at k = 1, and
            // the band lies between 20 and 10. A point outside the range leaves k at -1 or n - 1
            // and is not inside.
            for (int32_t i = n - 1; i >= 0; --i)
                if (GetSlice(i).leftY > g_pick.y) {
                    k = i;
                    break;
                }
            if (k >= 0 && k < n - 1) {
                const PolygonSlice a = GetSlice(k), b = GetSlice(k + 1);
                // The point must not be on the outer side of the band's left or right edge. The
                // right edge is passed in the opposite direction, so that the value 1 means
                // outside for both tests.
                inside = g_pick.y >= b.leftY
                    && PointSideOfLine(g_pick.x, g_pick.y, a.leftX, a.leftY, b.leftX, b.leftY) != 1
                    && PointSideOfLine(g_pick.x, g_pick.y, b.rightX, b.rightY, a.rightX, a.rightY)
                        != 1;
            }
        }
        // The inside test reads one turning sense; view points flipped to device points have
        // the other.
        std::vector<IntPoint> ordered = device;
        if (DoubledArea(ordered) < 0)
            std::reverse(ordered.begin(), ordered.end());
        // Overwrites an earlier hit, so the polygon drawn last, the one on top, wins.
        if (inside
            && PointInConvexPolygon(g_pick.x, g_pick.y, ordered.data(), int(ordered.size())) == 1)
            g_pick.result = g_pick.current;
        return 1;
    }

    const int savedPattern = GetPatternNumber();
    int savedPen = 0;
    if (penMode) {
        PortGetPenMode(&savedPen);
        PortSetPenMode(penMode);
    }
    if (fill)
        PortSetForeColor(*fill);
    if (flags & 8) {
        if (fillPattern)
            PortSetPattern(fillPattern);
        GdiFillPolygon(*outline);
    }
    if (flags & 4) {
        // This may be the fill pattern set above and not the caller's. The frame step returns to
        // it, and the caller's pattern comes back at the end of the method.
        const int before = GetPatternNumber();
        if (framePattern)
            PortSetPattern(framePattern);
        if (frame)
            PortSetForeColor(*frame);
        const int now = GetPatternNumber();
        // Frames in patterns 2, 3 and 4 are drawn in mid grey in place of the frame colour;
        // afterwards the foreground becomes the fill colour, or black without one.
        const bool grey = now == 2 || now == 3 || now == 4;
        if (grey)
            PortSetForeColor(RGB16{0x8000, 0x8000, 0x8000});
        GdiPolyline(*outline);
        if (grey)
            PortSetForeColor(fill ? *fill : RGB16{0, 0, 0});
        if (framePattern)
            PortSetPattern(before);
    }
    if (fillPattern)
        PortSetPattern(savedPattern);
    if (penMode)
        PortRestorePenMode(savedPen);
    return 1;
}

int Polygon2D::DrawPolygon(const std::vector<IntPoint>& points, int flags,
    const TextureInfo* texture, int fillPattern, int framePattern, const RGB16* fill,
    const RGB16* frame, int forward, const PickRecord* pick, const VertexRecords* records)
{
    // Stored before drawing because FillOrFrame takes no pick record and reads the identity from
    // g_pick.current. A null pick keeps the identity of the previous polygon.
    if (g_pick.on && pick)
        g_pick.current = *pick;
    if (mode_ == 0)
        return FillOrFrame(
            PolygonToDevice(points, forward), fill, frame, flags, 0, fillPattern, framePattern);
    if (texture && texture->words)
        BuildPainterVerticesTextured(points, records, forward, *texture->words);
    else
        BuildPainterVertices(points, records, forward);
    // The builder returns a const reference to g_painterVertices, so the list is changed through
    // its own name.
    VerticesToDevice(g_painterVertices);
    return PaintSoftware(
        g_painterVertices, texture, flags, fillPattern, fill, frame, records != nullptr);
}

int Polygon2D::DrawPolygon(const std::vector<IntPoint>& points, int flags, int fillPattern,
    int framePattern, const RGB16* fill, const RGB16* frame, int forward, const PickRecord* pick)
{
    return DrawPolygon(
        points, flags, nullptr, fillPattern, framePattern, fill, frame, forward, pick, nullptr);
}

int Polygon2D::DrawIndexedPolygon(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, int flags, const TextureInfo* texture, int fillPattern,
    int framePattern, const RGB16* fill, const RGB16* frame, int forward, const PickRecord* pick,
    const VertexRecords* records)
{
    if (g_pick.on && pick)
        g_pick.current = *pick;
    if (mode_ == 0)
        return FillOrFrame(IndexedPolygonToDevice(array, indices, forward), fill, frame, flags, 0,
            fillPattern, framePattern);
    if (texture && texture->words)
        BuildPainterVerticesIndexedTextured(array, records, indices, forward, *texture->words);
    else
        BuildPainterVerticesIndexed(array, records, indices, forward);
    VerticesToDevice(g_painterVertices);
    return PaintSoftware(
        g_painterVertices, texture, flags, fillPattern, fill, frame, records != nullptr);
}

int Polygon2D::DrawIndexedPolygon(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, int flags, int fillPattern, int framePattern,
    const RGB16* fill, const RGB16* frame, int forward, const PickRecord* pick)
{
    return DrawIndexedPolygon(array, indices, flags, nullptr, fillPattern, framePattern, fill,
        frame, forward, pick, nullptr);
}

PainterClip* Polygon2D::DrawingClip()
{
    if (bounded_)
        return GetPainterClip();
    if (!WindowOffscreen)
        return nullptr;
    const int32_t w = WindowOffscreen->GetWidth(), h = WindowOffscreen->GetHeight();
    // The frame clip is kept between calls and rebuilt only when the offscreen's size or this
    // polygon's mode differs from those it was made for. If New fails, the pointer stays null and
    // the next call tries again.
    if (!g_frameClip || g_frameWidth != w || g_frameHeight != h || g_frameClip->mode_ != mode_) {
        if (g_frameClip)
            g_frameClip->Destroy();
        g_frameClip = New();
        if (!g_frameClip)
            return nullptr;
        g_frameWidth = w;
        g_frameHeight = h;
        g_frameClip->mode_ = mode_;
        // New gives an unbounded polygon; the flag has to be set by hand because IntersectSoftware
        // is used here to fill in an existing polygon, not to make one.
        g_frameClip->bounded_ = 1;
        // This polygon is unbounded, so the frame's corners are taken as they are.
        IntersectSoftware(g_frameClip, {{0, 0}, {w, 0}, {w, h}, {0, h}});
        g_frameClip->outerBox_ = g_frameClip->box_;
    }
    return g_frameClip->empty_ ? nullptr : g_frameClip->GetPainterClip();
}

// The painters clip against this polygon themselves; the points go to them unconverted.
int Polygon2D::PaintSoftware(std::vector<PolygonVertex>& v, const TextureInfo* texture, int flags,
    int fillPattern, const RGB16* fill, const RGB16* frame, int hasRecords)
{
    // Texture information without a word list counts as untextured, matching the choice of builder
    // in the callers, so g_textureWords is read only after being filled for this polygon.
    const bool textured = texture && texture->words;
    if (empty_ || !WindowOffscreen
        || (textured ? !CurrentTexturedFillRoutine : !CurrentFillRoutine))
        return 0;
    PainterClip* clip = DrawingClip();
    if (!clip)
        return 0;
    // Needed after the move to device pixels, since mirroring y changes the turning sense that the
    // painter depends on.
    MakeClockwise(v, textured);
    const PipelineServices* pipeline = GetPipelineServices();
    // Without records the vertices hold only the default depth, so the depth-buffer request is
    // switched off for this call. The value returned by the setter is put back afterwards.
    const bool requestOff = !hasRecords && pipeline && pipeline->setDepthBufferRequest;
    const int request = requestOff ? pipeline->setDepthBufferRequest(0) : 0;
    const PainterVertex* vertices = reinterpret_cast<const PainterVertex*>(v.data());
    const int painterFlags = flags;
    const int r = textured ? CurrentTexturedFillRoutine(WindowOffscreen, vertices, int(v.size()),
                      reinterpret_cast<Fixed*>(g_textureWords.data()), texture->flags, frame, clip,
                      painterFlags, fillPattern)
                           : CurrentFillRoutine(WindowOffscreen, vertices, int(v.size()), fill,
                               frame, clip, painterFlags, fillPattern);
    if (requestOff)
        pipeline->setDepthBufferRequest(request);
    return r;
}

// Sets up the vertices like an untextured DrawIndexedPolygon, but passes no colours to the
// painter. It returns 0 before touching the depth switches when mode, records, offscreen, service
// or clip is lacking.
int Polygon2D::FillDepthOnly(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, int flags, int forward, const VertexRecords* records)
{
    const PipelineServices* pipeline = GetPipelineServices();
    if (mode_ == 0 || !records || empty_ || !WindowOffscreen || !pipeline
        || !pipeline->depthOnlyPainter)
        return 0;
    PainterClip* clip = DrawingClip();
    if (!clip)
        return 0;
    BuildPainterVerticesDepth(array, records, indices, forward);
    std::vector<PolygonVertex>& v = g_painterVertices;
    VerticesToDevice(v);
    MakeClockwise(v, false);
    // Both switches are set around the one painter call, and their former values, as returned by
    // the setters, are restored in reverse order. Each setter is optional and is skipped when
    // absent.
    const int write = pipeline->setDepthWriteFullBuffer ? pipeline->setDepthWriteFullBuffer(1) : 0;
    const int test = pipeline->setDepthTestFullBuffer ? pipeline->setDepthTestFullBuffer(0) : 0;
    const int r = pipeline->depthOnlyPainter(WindowOffscreen,
        reinterpret_cast<const PainterVertex*>(v.data()), int(v.size()), nullptr, nullptr, clip,
        flags, 0);
    if (pipeline->setDepthTestFullBuffer)
        pipeline->setDepthTestFullBuffer(test);
    if (pipeline->setDepthWriteFullBuffer)
        pipeline->setDepthWriteFullBuffer(write);
    return r;
}

int Polygon2D::FillWinding(const std::vector<IntPoint>& points, int flags, int penMode,
    int fillPattern, int framePattern, const RGB16* fill, const RGB16* frame, int forward,
    const PickRecord* pick)
{
    if (g_pick.on && pick)
        g_pick.current = *pick;
    HDC dc = GetCurrentDC();
    // The winding fill mode belongs to the DC and would affect later polygons, so the former mode
    // is restored after the call. It fills the areas an outline winds around more than once, which
    // alternate mode can leave open.
    const int old = dc ? SetPolyFillMode(dc, WINDING) : 0;
    const int r = FillOrFrame(
        PolygonToDevice(points, forward), fill, frame, flags, penMode, fillPattern, framePattern);
    if (dc)
        SetPolyFillMode(dc, old);
    return r;
}

namespace {

std::vector<IntPoint> g_rectClip;
// The passes' working lists and the indexed polygon's points, kept from call to call so that
// clipping takes no heap blocks once they have grown.
std::vector<IntPoint> g_clipWork, g_clipSpare, g_clipIndexed;

// One pass: keeps the points whose coordinate (x when onX) is on the kept side of e.
void ClipPass(std::vector<IntPoint>& pts, int32_t e, bool onX, bool keepAbove)
{
    std::vector<IntPoint>& out = g_clipSpare;
    out.clear();
    auto coord = [&](const IntPoint& p) { return onX ? p.x : p.y; };
    auto inside = [&](const IntPoint& p) { return keepAbove ? coord(p) >= e : coord(p) <= e; };
    // Called only when one end is inside and the other is not, so their coordinates differ and the
    // divisor is not 0. The quotient is truncated: from (0,0) to (3,2) at x = 2, y is 2 * 2 / 3 =
    // 1.
    auto cross = [&](const IntPoint& a, const IntPoint& b) {
        if (onX)
            return IntPoint{e, a.y + (e - a.x) * (b.y - a.y) / (b.x - a.x)};
        return IntPoint{a.x + (e - a.y) * (b.x - a.x) / (b.y - a.y), e};
    };
    for (size_t i = 0; i < pts.size(); ++i) {
        const IntPoint& a = pts[i];
        // The modulo joins the last point to the first, so the list is treated as closed and needs
        // no repeated point.
        const IntPoint& b = pts[(i + 1) % pts.size()];
        if (inside(a)) {
            out.push_back(a);
            if (!inside(b))
                out.push_back(cross(a, b));
        } else if (inside(b)) {
            out.push_back(cross(a, b));
        }
    }
    // Hands over the result without copying; the old storage becomes the spare list for the next
    // pass.
    pts.swap(out);
}

} // namespace

const std::vector<IntPoint>& ClipPolygonToRect(
    const std::vector<IntPoint>& points, const IntRect& r, int32_t dx, int32_t dy)
{
    const POINT o = Origin();
    const int32_t ox = o.x, oy = o.y;
    const int32_t left = r.left - ox, top = r.top - oy, right = r.right - ox,
                  bottom = r.bottom - oy;
    std::vector<IntPoint>& pts = g_clipWork;
    pts.clear();
    // Point and rectangle are both made relative to the origin, and only the point is shifted
    // further: with origin (100, 50) and a shift of (5, 0), (120, 70) becomes (15, 20) and, if
    // kept, is returned as (15, -20).
    for (const IntPoint& p : points)
        pts.push_back({p.x - ox - dx, p.y - oy - dy});
    // Cleared only after the input has been copied, so the result of an earlier call may be passed
    // in again.
    g_rectClip.clear();
    ClipPass(pts, top, false, true);
    if (!pts.empty())
        ClipPass(pts, bottom, false, false);
    if (!pts.empty())
        ClipPass(pts, left, true, true);
    if (!pts.empty())
        ClipPass(pts, right, true, false);
    // y is negated to give view points with y up, which the drawing methods expect.
    for (const IntPoint& p : pts)
        g_rectClip.push_back({p.x, -p.y});
    return g_rectClip;
}

const std::vector<IntPoint>& ClipIndexedPolygonToRect(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, const IntRect& rect, int32_t dx, int32_t dy)
{
    // A list separate from g_clipWork is needed, because ClipPolygonToRect clears that one before
    // it reads its input.
    std::vector<IntPoint>& pts = g_clipIndexed;
    pts.clear();
    for (int16_t i : indices)
        if (i >= 0 && size_t(i) < array.size())
            pts.push_back(array[size_t(i)]);
    return ClipPolygonToRect(pts, rect, dx, dy);
}
