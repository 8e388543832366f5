// One model object in free 3-D orientation: its vertices scaled and sheared by the object's own
// transform and scaled to pixels by a view's zoom, turned by a 2.14 matrix (a trackball's),
// faces that look away culled, the rest filled and framed in their colours. It also finds the
// face under a point, highlights faces and fits the object into a rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Fixed.h"
#include "platform/Geometry.h"

class DesignViewState;
class DynArray;
class ModelObject;
class SurfaceRender;

// Drawing flags.
enum : int16_t {
    kWireFill = 1,
    kWireFrame = 2,
    kWireContrast = 4,
};

struct WirePoint {
    int32_t x, y, z, w;
};

class WireframeModel {
public:
    WireframeModel() = default;
    virtual ~WireframeModel() = default;
    WireframeModel(const WireframeModel&) = delete;
    WireframeModel& operator=(const WireframeModel&) = delete;

    // No object or view, flags fill and frame, a build owed. Answers 1, or 0 when what it needs
    // could not be made.
    virtual int Init();
    virtual void Destroy() { delete this; }
    // Extra content drawn on a face after it is filled (the face's place in the node).
    virtual void DecorateFace(int32_t, SurfaceRender*) {}
    virtual void Build();

    // Setting the object does not mark the model for rebuilding.
    void SetObject(ModelObject* o) { object = o; }
    void SetView(DesignViewState* v) { view = v; }
    void SetDrawFlags(int16_t flags) { drawFlags = flags; }
    void MarkForBuild() { needsBuild = 1; }

    // m: nine 2.14 values, row by row.
    void Project(const int32_t m[9]);
    void Draw();
    // The face whose id is `id`, framed with a contrasting outline when highlighted.
    void DrawFace(int32_t id, int highlight);
    // Every face highlighted in turn, its id appended (as int32) to the list.
    void HighlightAllFaces(DynArray* list);
    // The id of the face under the point (pane point plus the view's origin), -1 when none; the
    // last of overlapping faces wins.
    int32_t HitFace(int32_t x, int32_t y) const;
    // The 16.16 zoom that fits the object's bounding box into the rectangle.
    Fixed FitZoom(const IntRect& rect) const;

    // The faces in render-node order.
    std::vector<SurfaceRender*> Faces() const;

    ModelObject* object = nullptr;
    DesignViewState* view = nullptr;
    std::vector<WirePoint> points;
    std::vector<IntPoint> projected;
    std::vector<int16_t> normals; // three per face
    std::vector<int16_t> facing;
    FixedPoint3 pivot = {0, 0, 0};
    int16_t drawFlags = kWireFill | kWireFrame;
    int16_t needsBuild = 1;
    int16_t radius = 0;

protected:
    void DrawFaces(int flags, int32_t onlyId);
};

// A model with a letter on each of the six faces of a cube: B, L, underlined b, R, T, F. The
// letter pictures are shared by every labelled model and live while one does.
class LabelledCubeModel : public WireframeModel {
public:
    ~LabelledCubeModel() override;
    int Init() override;
    void Destroy() override { delete this; }
    void DecorateFace(int32_t index, SurfaceRender* face) override;
    void Build() override;

    // Whether the letter picture of place i (0..5) is set (black) at (u, v) of its 64 x 64.
    static bool LetterPixel(int place, int u, int v);
    static int LabelUsers();

private:
    int loaded_ = 0;
};
