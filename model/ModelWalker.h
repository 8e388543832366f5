// The walker a model exports itself through, one operation per step of the walk; the map writer
// is one. Answers are the walker's own: the walk does not look at them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Fixed.h"

class DynArray;
class ModelObject;
class SurfaceFeature;
class SurfaceRender;

// A colour as the walker takes it: red | green << 16, then blue | opacity word << 16.
struct WalkColor {
    uint32_t redGreen = 0;
    uint32_t blueOpacity = 0;
};

class ModelWalker {
public:
    virtual ~ModelWalker() = default;
    virtual void SetCurrentGroup(ModelObject* object) {}
    // worldVertices: FixedPoint3 elements.
    virtual int BeginGroup(
        const DynArray* worldVertices, WalkColor inside, WalkColor outside, int32_t layer)
    {
        return 0;
    }
    virtual int EndGroup() { return 0; }
    virtual void SetCurrentSurface(SurfaceRender* record) {}
    virtual int BeginSurface(const std::vector<uint16_t>& indices, WalkColor inside,
        WalkColor outside, Fixed nx, Fixed ny, Fixed nz)
    {
        return 0;
    }
    virtual int EndSurface() { return 0; }
    virtual int WantsEntities() { return 0; }
    virtual int BeginEntityGroup(int32_t layer, int32_t, int32_t) { return 0; }
    virtual int EndEntityGroup() { return 0; }
    // One polygon of world points (FixedPoint3); for a connected face the code is 1000 (opaque)
    // or 1 and the kind its stack (1 outer, 2 inner); for a feature its side and kind 3 (the
    // exporting surface's own) or 1 (a connected surface's).
    virtual int AddPolygon(
        const DynArray* points, uint32_t colorA, uint32_t colorB, int32_t sideOrCode, int32_t kind)
    {
        return 0;
    }
    virtual int EndPolygon() { return 0; }
    virtual void SetCurrentFeature(SurfaceFeature* feature) {}
};
