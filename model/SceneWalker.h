// The visitor through which the model exports itself: one virtual operation per step of the
// walk. The walk itself (objects, faces, features) is DesignObject::Export; the map writer is
// the walker the program exports through.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/DynArray.h"
#include "platform/Fixed.h"

class ModelObject;
class Surface;
class SurfaceFeature;
class SurfaceRender;
class TextureEntry;

// Where the walker's text goes. Write answers 0 on success, negative when the bytes were not
// all written.
class MapSink {
public:
    virtual ~MapSink() = default;
    virtual int Write(const void* bytes, int32_t n) = 0;
};

// The walker's view of one face of the current object: what it reads of the face record.
struct WalkFace {
    ModelObject* object = nullptr;
    Surface* surface = nullptr;
};

// The walker's view of one surface feature: what the export reads of it besides its outline.
struct WalkFeature {
    bool hasFlatOutline = false; // its 2-D outline holds points
    TextureEntry* texture = nullptr;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t rotation = 0;
    double xScale = 1.0;
    double yScale = 1.0;
};

// Colour pair: red | green << 16, then blue | colour index << 16.
struct ColorPair {
    uint32_t a = 0;
    uint32_t b = 0;
};

class SceneWalker {
public:
    virtual ~SceneWalker() = default;

    virtual void Init();
    virtual int Begin(MapSink* stream, int32_t kind, double unit);
    virtual int End();
    virtual int SetLayers(DynArray*) { return 0; }
    virtual void SetCurrentGroup(ModelObject* object) { currentObject = object; }
    // points: FixedPoint3 elements.
    virtual int BeginGroup(DynArray* points, ColorPair front, ColorPair back, int32_t layer)
    {
        return 0;
    }
    // One more object on the progress window: -2 once the user cancelled, -3 while an error is
    // pending, else 0.
    virtual int EndGroup();
    // Keeps the face; a face's own polygons belong to no feature.
    virtual void SetCurrentSurface(const SurfaceRender* record);
    // indices: int16 elements into the current object's points.
    virtual int BeginSurface(
        DynArray* indices, ColorPair side0, ColorPair side2, Fixed nx, Fixed ny, Fixed nz)
    {
        return 0;
    }
    virtual int EndSurface() { return 0; }
    virtual int AddPolygon(
        DynArray* points, uint32_t colorA, uint32_t colorB, int32_t side, int32_t source)
    {
        return 0;
    }
    virtual int EndPolygon() { return 0; }
    virtual void CopyPoint(const FixedPoint3* from, FixedPoint3* to) {}
    virtual int WantsEntities() { return 0; }
    virtual int BeginEntityGroup(int32_t layer, int32_t, int32_t) { return 0; }
    virtual int EndEntityGroup() { return 0; }
    virtual int EndFirstPass() { return 0; }

    void SetViewpoint(Fixed x, Fixed y, Fixed z, Fixed roll, Fixed pitch, Fixed heading);
    // Keeps the feature whose outline comes next (none: the face's own polygons).
    virtual void SetCurrentFeature(const SurfaceFeature* feature);
    // out[i] = points[indices[i]]; both FixedPoint3 lists.
    static void GatherPoints(const DynArray* points, const DynArray* indices, DynArray* out);
    void CopyPoints(const DynArray* in, DynArray* out);

    MapSink* stream = nullptr;
    Fixed viewPosition[3] = {0, 0, 0};
    Fixed viewOrientation[3] = {0, 0, 0}; // roll, pitch, heading
    ModelObject* currentObject = nullptr;
    const WalkFace* currentFace = nullptr;
    const WalkFeature* currentFeature = nullptr;
    int32_t pass = 0;

private:
    // What the current face and feature pointers name: one record per face and per feature
    // met in the walk, kept (at fixed addresses) for the whole walk, so the polygons kept from
    // earlier faces and features still name their own.
    std::deque<WalkFace> faces_;
    std::deque<WalkFeature> features_;
};

// Members of an object in export order: in mode 1 objects with entity records compare as
// "after" each other, which is the order the export has always produced with the array's own
// sort.
class ObjectSortList : public DynArray {
public:
    // The array's own, with no context and mode 0.
    int Init(int32_t count, int32_t elementSize, int32_t growthStep) override;
    int Compare(const void* a, const void* b) override;
    SceneWalker* context = nullptr;
    int32_t mode = 0;
};

// Both objects' attribute lists hold a '!hx2' attribute.
bool HaveBothEntityRecords(const ModelObject* a, const ModelObject* b);

void NormaliseVector3(double* x, double* y, double* z);
