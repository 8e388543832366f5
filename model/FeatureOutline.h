// The surface editor's drawn outline of a surface or of one of its features: the polygon in the
// editor's view units, its bounds, selection mark and last-hit handle, with hit tests against
// 3-pixel handles, rectangle selection and the rubber bands of the editor's drags.
#pragma once

#include <cstdint>

#include "platform/Geometry.h"

#include <vector>

#include "platform/Fixed.h"

class DynArray;
class Surface;
class SurfaceFeature;
class TextureEntry;
class ViewState;

// What the surface editor hands the textured drawing for one outline: its pane points and their
// texture coordinates (scaled by the image height times the texture's vertical repeat), both
// turned the other way round in the outside view, where the view's mirror reverses the winding.
struct OutlineTexturing {
    const std::vector<IntPoint>* points;
    const std::vector<FixedPoint2>* coords;
    TextureEntry* texture;
};
// The unshaded textured polygon drawing, installed by the layer that has it; while it is null,
// or answers non-zero, outlines are drawn without their textures.
extern int (*OutlineTextureHook)(const OutlineTexturing& drawing);

// Marks of an outline.
enum : int16_t {
    kOutlineNone = 0,
    kOutlinePointHeld = 1,
    kOutlineEdgeHeld = 2,
    kOutlineSelected = 8,
};

class FeatureOutline {
public:
    // An empty outline: no surface, feature or view, nothing hit, side 1, dirty. Null without
    // memory.
    static FeatureOutline* New();
    void Destroy();

    void SetSurface(Surface* value);
    void SetFeature(SurfaceFeature* value);
    void SetView(ViewState* value) { view = value; }

    // The source points (the feature's or surface's editor points) into view units.
    void Project();
    void Draw();
    void DrawHandles() const;
    void DrawHollowHandles() const;
    void DrawSmallHandles() const;
    // 1 a point (within 3 units, the point moved onto it), 2 an edge (the point moved onto it),
    // 8 inside, 0 outside; HitTest also sets the mark by the flags, Probe leaves it.
    int HitTest(IntPoint* point, int flags, int handles);
    int Probe(IntPoint* point, int flags, int handles);
    // Plane units, y up: the rectangle's top is its larger y.
    bool ContainedIn(const IntRect& rect) const;

    // Rubber bands in the current port; 1 when the change shown is allowed.
    int DrawReshapeFeedback(int32_t a, int32_t b, int32_t c, int32_t d, int flags);
    int DrawScaleFeedback(int32_t a, int32_t b, Fixed sx, Fixed sy);
    int DrawRotateFeedback(int32_t a, int32_t b, Fixed degrees);
    int DrawInsertFeedback(int32_t c, int32_t d);

    void SetMark(int16_t value) { mark = value; }
    int16_t GetMark() const { return mark; }
    void SetSide(int16_t value) { side = value; }
    int16_t GetHitIndex() const { return hitIndex; }
    int32_t CountPoints() const;
    IntPoint GetPoint(int32_t i) const;

    DynArray* points = nullptr; // IntPoint
    Surface* surface = nullptr;
    SurfaceFeature* feature = nullptr;
    ViewState* view = nullptr;
    int32_t centerX = 0, centerY = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int16_t hitIndex = -1;
    int16_t side = 1;
    int16_t mark = 0;
    int16_t dirty = 1;

private:
    int Test(IntPoint* point, int handles, bool record);
    void DrawSquares(int half, int fill) const;
    void DrawPath(const IntPoint* p, int n, bool closed) const;
    // The textured fill of the outline; false when it is drawn without its texture.
    bool DrawTextured(const std::vector<IntPoint>& device, int viewed, uint16_t opacity);
};

// The scratch lists shared by the outlines (IntPoint): points less (x, y), each coordinate below
// -32766 made -32767; and the points picked by int16 indices, offset the same way. Both answer
// the first list.
const DynArray* OffsetPoints(const DynArray* points, int32_t x, int32_t y);
const DynArray* GatherIndexed(
    const DynArray* points, const DynArray* indices, int32_t x, int32_t y);
void FreeOutlineScratch();
