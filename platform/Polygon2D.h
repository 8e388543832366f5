// Convex clip regions held as horizontal slices at every vertex height, in integer device
// coordinates. A polygon that was never set is unbounded and contains everything.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"

// What a pick answers: the polygon's object, render node, feature render data (null for a
// surface), surface index and side (-1 when none).
struct PickRecord {
    void* object;
    void* node;
    void* featureData;
    int32_t surface;
    int32_t side;
};

class PainterClip;
class Polygon2D;

// Records parallel to a point array (the walk view's projected vertices, or shade records),
// read by index; depthOffset places the int32 depth the painters get.
struct VertexRecords {
    const void* data;
    int32_t count;
    int32_t stride;
    int32_t depthOffset;
};
// The projection's packed records: 14 bytes, the depth at byte 6.
inline VertexRecords PackedVertexRecords(const void* data, int32_t count)
{
    return {data, count, 14, 6};
}

// A draw call's texture information: one word per point and the flags byte, both handed to
// the textured painter.
struct TextureInfo {
    const std::vector<uint32_t>* words;
    uint8_t flags;
};

// One edge's line equation as the clip routines make it (12 bytes).
struct PolygonEdgeEquation {
    int32_t a;
    int32_t b;
    int32_t c;
};

// The clip routines of the 3-D pipeline, installed at start-up by the layer that links them.
// Without them a software-mode polygon is empty and draws nothing.
struct SoftClipRoutines {
    void (*lineEquation)(Fixed x0, Fixed y0, Fixed x1, Fixed y1, PolygonEdgeEquation* out);
    // Clips integer device points against the clip's software outline (margin 0): 0 with the
    // clipped 16.16 points in out, -1 when nothing is left.
    int (*clipPoints)(
        const Polygon2D& clip, const IntPoint* points, int count, std::vector<FixedPoint2>* out);
    // The clip as the painters read it; freed with freePainterClip.
    PainterClip* (*makePainterClip)(const Polygon2D& clip);
    void (*freePainterClip)(PainterClip* clip);
};
void SetSoftClipRoutines(const SoftClipRoutines* routines);
const SoftClipRoutines* GetSoftClipRoutines();
// Width and height a software intersection must exceed: 0, or 1/16 pixel while the walk view
// copies itself as a bitmap.
void SetSoftClipMinimumSize(Fixed size);

struct SoftClipBox {
    Fixed minY, maxY, minX, maxX;
};

// A painter vertex laid out as the rasteriser reads it (the layer that installs the painters
// checks the layout).
struct PolygonVertex {
    int32_t x;
    int32_t y;
    uint32_t z;
};

struct PolygonSlice {
    int32_t leftX, leftY, rightX, rightY;
    int32_t leftIsVertex, rightIsVertex;
};

class Polygon2D : public DynArray {
public:
    Polygon2D();

    // The module's shared state, made by the graphics start-up and freed by its shutdown: the
    // shared clip polygon (unbounded; views cut their port rectangle from it) and room in the
    // scratch lists, so that drawing allocates nothing.
    static void ModuleInit();
    static void ModuleShutdown();

    // A new, unbounded polygon; null without memory. Callers Destroy what they receive. Its
    // mode follows Init.
    static Polygon2D* New();
    // Software mode while the software painters may draw into WindowOffscreen and no pick is
    // running, else GDI mode; either way unbounded and not empty.
    void Init();
    using DynArray::Init;
    void Destroy() override;

    // Builds the slices of a convex polygon whose forward walk from its highest vertex follows
    // the side of smaller x (device rectangles listed left-top, right-top, right-bottom,
    // left-bottom do). Fewer than 3 points leave it unbounded.
    Polygon2D* SetFromPoints(const std::vector<IntPoint>& points);
    // The rectangle cut from an unbounded polygon; null from a bounded one.
    Polygon2D* IntersectRect(const IntRect& rect);
    // This polygon and the other, or null when they do not overlap; `other` is consumed unless
    // it is itself the answer (this polygon unbounded). Two software polygons give a software
    // polygon; a GDI and a software one give one of this polygon's mode.
    Polygon2D* Intersect(Polygon2D* other);
    // One band of Intersect: sa, na are this polygon's boundary at the band's top and bottom,
    // sb, nb the other's; the slices the intersection has in the band go to c. The next band
    // starts from the other polygon's own edges again, not from the cut.
    static void IntersectEdges(const PolygonSlice& sa, const PolygonSlice& na, PolygonSlice sb,
        PolygonSlice nb, Polygon2D* c);
    // This polygon and the device points (a convex outline of either turning sense), or null
    // when they do not overlap.
    Polygon2D* IntersectPoints(const std::vector<IntPoint>& points);
    // Fills the software-mode result with the points cut by this polygon's outline (or taken
    // as they are when this polygon is unbounded).
    void IntersectSoftware(Polygon2D* result, const std::vector<IntPoint>& points) const;
    // The vertices in drawing order, closed by a repeat of the first: the module's scratch list,
    // valid until the next call.
    const std::vector<IntPoint>& EmitOutline() const;

    // Drawing through the clip polygon. The points are view points (y up from the drawing
    // origin) in both modes: GDI mode draws them on the current DC, software mode hands them as
    // device pixels to the painter the current port selected, which clips against this polygon
    // (an unbounded one clips to WindowOffscreen). Both modes cover the same pixels: those whose
    // centre lies inside the polygon and the clip, or exactly on a left or top edge. Flags 8
    // fill (the inside only) and 4 frame: the polygon's own sides, clockwise on the screen, as
    // GDI draws lines, each pixel kept where the clip holds its centre. Null colours and 0
    // patterns or pen modes leave the current ones. In pick mode nothing is drawn: a polygon under the pick point becomes the
    // pick result.
    //
    // With texture information whose word list exists, software mode calls the textured
    // painter with the words (one per point) and the flags byte; GDI mode ignores it. Without
    // vertex records the depth-buffer request is off for the call. The answer is the painter's
    // (software mode) or FillOrFrame's.
    int DrawPolygon(const std::vector<IntPoint>& points, int flags, const TextureInfo* texture,
        int fillPattern, int framePattern, const RGB16* fill, const RGB16* frame, int forward,
        const PickRecord* pick, const VertexRecords* records);
    int DrawPolygon(const std::vector<IntPoint>& points, int flags, int fillPattern,
        int framePattern, const RGB16* fill, const RGB16* frame, int forward,
        const PickRecord* pick);
    // The polygon of the points named by the indices; records and words as DrawPolygon's
    // (records by index, words by place in the index list).
    int DrawIndexedPolygon(const std::vector<IntPoint>& array, const std::vector<int16_t>& indices,
        int flags, const TextureInfo* texture, int fillPattern, int framePattern, const RGB16* fill,
        const RGB16* frame, int forward, const PickRecord* pick, const VertexRecords* records);
    int DrawIndexedPolygon(const std::vector<IntPoint>& array, const std::vector<int16_t>& indices,
        int flags, int fillPattern, int framePattern, const RGB16* fill, const RGB16* frame,
        int forward, const PickRecord* pick);
    // Writes the polygon's depths (the records') into the full-frame depth buffer through the
    // depth-only fill, testing against a cleared row: software mode with records only, else 0.
    // The points are view points, as DrawPolygon's.
    int FillDepthOnly(const std::vector<IntPoint>& array, const std::vector<int16_t>& indices,
        int flags, int forward, const VertexRecords* records);
    int FillWinding(const std::vector<IntPoint>& points, int flags, int penMode, int fillPattern,
        int framePattern, const RGB16* fill, const RGB16* frame, int forward,
        const PickRecord* pick);
    // Device points: 1 drawn (or tested), 0 clipped away.
    int FillOrFrame(const std::vector<IntPoint>& device, const RGB16* fill, const RGB16* frame,
        int flags, int penMode, int fillPattern, int framePattern);

    int IsBounded() const { return bounded_; }
    int32_t GetLeft() const { return left_; }
    int32_t GetTop() const { return top_; }
    int32_t GetRight() const { return right_; }
    int32_t GetBottom() const { return bottom_; }
    PolygonSlice GetSlice(int32_t i) const;

    // Software mode.
    uint32_t GetMode() const { return mode_; }
    int IsEmpty() const { return empty_; }
    int HasOutline() const { return hasOutline_; }
    const std::vector<FixedPoint2>& GetOutline() const { return outline_; }
    // Entry i: the edge from vertex i - 1 to vertex i; entry 0 closes the outline.
    const std::vector<PolygonEdgeEquation>& GetEdgeEquations() const { return equations_; }
    SoftClipBox GetBox() const { return box_; }
    SoftClipBox GetOuterBox() const { return outerBox_; }
    // The painters' view of this polygon, made on first use; null without clip routines.
    PainterClip* GetPainterClip();

private:
    void Reset();
    void AddSlice(PolygonSlice s);
    // The first slice of a result carries both vertex flags.
    void AppendBandSlice(PolygonSlice s);

    int32_t bounded_ = 0;
    uint32_t mode_ = 0;
    int32_t left_ = 32000, top_ = 32000, right_ = -32000, bottom_ = -32000;
    int32_t hasOutline_ = 0;
    int32_t empty_ = 0;
    std::vector<FixedPoint2> outline_;
    std::vector<PolygonEdgeEquation> equations_;
    SoftClipBox box_{};
    SoftClipBox outerBox_{};
    PainterClip* painterClip_ = nullptr;

    void SetOutline(const std::vector<FixedPoint2>& points);
    int PaintSoftware(std::vector<PolygonVertex>& vertices, const TextureInfo* texture, int flags,
        int fillPattern, const RGB16* fill, const RGB16* frame, int hasRecords);
    // The painters' clip: this polygon's, or WindowOffscreen's frame for an unbounded one.
    PainterClip* DrawingClip();
    const std::vector<IntPoint>* ClippedOutline(const std::vector<IntPoint>& device);
    Polygon2D* NewSoftwareResult(const std::vector<IntPoint>& points) const;
    Polygon2D* IntersectOutlines(Polygon2D* other);
};

// Made by Polygon2D::ModuleInit and never set; null outside the graphics start-up's lifetime.
extern Polygon2D* SharedClipPolygon;

IntPoint LineIntersection(
    int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t x4, int32_t y4);
// 1 when the point is inside or on the edge of the convex polygon (n >= 3), else 0.
int PointInConvexPolygon(int32_t x, int32_t y, const IntPoint* points, int n);
// Twice the signed area of the closed outline, by the shoelace sum; its sign gives the winding.
int64_t DoubledArea(const std::vector<IntPoint>& points);

// ---- Painter vertex lists (scratch lists, valid until the next builder call) ----
// Vertices in the units of the points, forward or reversed; a point equal to the one before it
// is left out with its record and word, and so is a last point equal to the first. The depth is
// the record's (the record of the same input point; for the indexed builders the record of its
// index), 0x7FFFFFFF without records.
const std::vector<PolygonVertex>& BuildPainterVertices(
    const std::vector<IntPoint>& points, const VertexRecords* records, int forward);
const std::vector<PolygonVertex>& BuildPainterVertices(
    const std::vector<IntPoint>& points, int forward);
const std::vector<PolygonVertex>& BuildPainterVerticesIndexed(const std::vector<IntPoint>& array,
    const VertexRecords* records, const std::vector<int16_t>& indices, int forward);
// Also fill the texture-word list (PainterTextureWords): the word of each kept point's place
// in the point list (in the index list for the indexed builder); a missing word is 0.
const std::vector<PolygonVertex>& BuildPainterVerticesTextured(const std::vector<IntPoint>& points,
    const VertexRecords* records, int forward, const std::vector<uint32_t>& words);
const std::vector<PolygonVertex>& BuildPainterVerticesIndexedTextured(
    const std::vector<IntPoint>& array, const VertexRecords* records,
    const std::vector<int16_t>& indices, int forward, const std::vector<uint32_t>& words);
// As BuildPainterVerticesIndexed: the depth-only fill writes the records' depths.
const std::vector<PolygonVertex>& BuildPainterVerticesDepth(const std::vector<IntPoint>& array,
    const VertexRecords* records, const std::vector<int16_t>& indices, int forward);
const std::vector<uint32_t>& PainterTextureWords();

// The three lists of the smooth-shaded texture drawing: device points (as PolygonToDevice),
// their shade records (copies of the input records, recordStride bytes each; zero for a missing
// one) and texture points with y mirrored as FlipPolygonY does.
struct SmoothShadeLists {
    const std::vector<IntPoint>* points;
    const std::vector<uint8_t>* shadeRecords;
    int32_t recordStride;
    const std::vector<FixedPoint2>* texturePoints;
};
// Points and shade records by index, texture points by place in the index list.
SmoothShadeLists SmoothShadePolygonFixed(const std::vector<IntPoint>& array,
    const VertexRecords& shades, const std::vector<FixedPoint2>& texturePoints,
    const std::vector<int16_t>& indices, int32_t height, int forward);
// Everything by place.
SmoothShadeLists SmoothShadeFeaturePolygon(const std::vector<IntPoint>& points,
    const VertexRecords& shades, const std::vector<FixedPoint2>& texturePoints, int32_t height,
    int forward);

// ---- Point lists for drawing (results are scratch lists, valid until the same call again) ----

// The focused pane's drawing origin; (0, 0) without one.
extern POINT (*PolygonOriginHook)();
const std::vector<IntPoint>& CopyPolygonToScratch(const std::vector<IntPoint>& points, int reverse);
// Device points (ox + x, oy - y), repeats and the closing repeat dropped.
const std::vector<IntPoint>& PolygonToDevice(const std::vector<IntPoint>& points, int forward);
// The other way: view points (x - ox, oy - y) of device points, every one kept.
const std::vector<IntPoint>& PolygonFromDevice(const std::vector<IntPoint>& device);
const std::vector<IntPoint>& IndexedPolygonToDevice(
    const std::vector<IntPoint>& array, const std::vector<int16_t>& indices, int forward);
// 16.16 points mirrored to (x, ((height - 1) << 16) - y).
const std::vector<FixedPoint2>& FlipPolygonY(
    const std::vector<FixedPoint2>& points, int32_t height, int reverse);
void GdiFillPolygon(const std::vector<IntPoint>& device);
void GdiPolyline(const std::vector<IntPoint>& device);

// ---- Picking ----

// Transparent surfaces and openings are never picked; the render data decides (no hook: opaque).
extern int (*PickIsTransparentHook)(const PickRecord& record);
int IsPickMode();
// Has target draw itself with pick mode on; out receives the last polygon drawn under (x, y).
int PickByDrawing(
    int (*target)(void* context), void* context, int32_t x, int32_t y, PickRecord* out);

// Sutherland-Hodgman clip of integer points to a rectangle, both taken relative to the drawing
// origin (points also shifted by -dx, -dy); the result holds (x, -y), empty when nothing is left.
const std::vector<IntPoint>& ClipPolygonToRect(
    const std::vector<IntPoint>& points, const IntRect& rect, int32_t dx, int32_t dy);
const std::vector<IntPoint>& ClipIndexedPolygonToRect(const std::vector<IntPoint>& array,
    const std::vector<int16_t>& indices, const IntRect& rect, int32_t dx, int32_t dy);
