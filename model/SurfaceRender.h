// One polygon of a render node: its face number, vertex indexes into the object's local
// vertices, its normals (length 256), the surface bound to it, its base and lit colours, shades
// and texture coordinates per side, and what the 3-D view's clipping left of it this frame.
#pragma once

#include <cstdint>
#include <vector>

#include "model/IndexList.h"
#include "model/ModelObject.h"
#include "model/SlabPool.h"

class DynArray;
class Polygon2D;
class RenderContext;
class RenderNode;
class Surface;
class TextureEntry;
class Transform;

// What shows through a see-through face: the node behind and the node where its drawing stops,
// and the stack of linked faces (the surface's own, `count` entries of it) and whether those
// leave part of the face open.
struct SeeThrough {
    RenderNode* behind = nullptr;
    RenderNode* stop = nullptr;
    Surface* stackOwner = nullptr;
    int stack = 0;
    int32_t count = 0;
    int open = 1;
};

class SurfaceRender final {
public:
    SurfaceRender() = default;
    ~SurfaceRender();
    SurfaceRender(const SurfaceRender&) = delete;
    SurfaceRender& operator=(const SurfaceRender&) = delete;
    SLABPOOL_ALLOCATION

    IndexList indices;
    int32_t face = -1;
    // In the object's local coordinates (the surface's plane frame is built on it).
    int16_t normal[3] = {0, 0, 0};
    // In model coordinates, pointing out of side 2; lighting, facing and the room tests read it.
    int16_t worldNormal[3] = {0, 0, 0};
    Surface* surface = nullptr;
    // Set by the node: whose object textures apply where the surface has none.
    class ModelObject* object = nullptr;
    RenderNode* node = nullptr;

    ModelColor insideBase, outsideBase;
    ModelColor insideLit, outsideLit;
    uint8_t insidePalette = 0, outsidePalette = 0;
    uint16_t opacity = 0;
    int32_t insideShade = 255, outsideShade = 255;
    // Written by the view's clipping each frame: the side facing the eye (1 inside, 2 outside),
    // whether the polygon is left out, and (below) the clipped polygon as indexes into the
    // node's screen points. (The fields are in this order so that the record packs tight.)
    uint8_t facing = 0;
    uint8_t skip = 0;
    // Per index: the 32-level shade of a smooth side; empty when the side is flat.
    std::vector<int32_t> vertexShades[2];
    std::vector<int16_t> drawIndices;

    // The surface's own texture of that side when it has one, else the object's.
    TextureEntry* GetSideTexture(int side) const;
    // The texture coordinates of side 0 or 2 (8-byte elements), made on first use; null when
    // out of memory.
    DynArray* GetTextureMapping(int side);
    DynArray* FindTextureMapping(int side) const { return mapping_[side != 0 ? 1 : 0]; }
    // Drops the coordinate lists, so they are made again for the face's new shape.
    void DropTextureMappings();

    // 1 when side 0 or 2 is smooth-shaded (the surface's own value, else the object's).
    int IsSideSmooth(int side) const;
    const std::vector<int32_t>* GetVertexShades(int side) const;
    int UsesVertex(uint16_t vertex) const;
    // Colours, lights and shades of both sides from the surface or object and the lights of the
    // object (inside) and of the space around it (outside).
    void Relight();
    // The world normal from the local one through the correction transforms of the object's
    // world placement (each null when that part of the placement is the identity's): the
    // reciprocal scale factors, the shear and the rotation.
    void TransformNormal(const Transform* scale, const Transform* shear, const Transform* rotation);

    // Draws the polygon of the pass (1 inside faces, 0 outside faces) with what shows through
    // it (mode 1), then the surface's features of that side; modes 0 and 2 draw only the
    // features (mode 2 in reverse order). Non-zero when anything was drawn.
    int Draw(
        RenderContext* view, Polygon2D* clip, int pass, int mode, uint32_t fogA, uint32_t fogB);
    int DrawFace(RenderContext* view, Polygon2D* clip, int pass, RenderNode* behind,
        RenderNode* stop, uint32_t fogA, uint32_t fogB, const SeeThrough* stack = nullptr);
    // Whether the pass's side is drawn textured in this view (which takes a software clip and
    // the walk view's texture renderer).
    int IsPassTextured(const RenderContext* view, const Polygon2D* clip, int pass) const;

private:
    DynArray* mapping_[2] = {nullptr, nullptr};
};

// A normal of length 256 from a 32-bit direction; (0, 0, 0) for a zero vector.
void PackNormal(int32_t x, int32_t y, int32_t z, int16_t out[3]);
// Cosine of the angle between two vectors; 0 when one is zero.
double CosAngle(const int16_t a[3], const int16_t b[3]);
