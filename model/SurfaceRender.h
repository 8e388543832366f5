// One polygon of a render node: its face number, vertex indexes into the object's local
// vertices, its normal (length 256), the surface bound to it and the texture coordinates of
// each side.
#pragma once

#include <cstdint>
#include <vector>

class DynArray;
class Surface;
class TextureEntry;

class SurfaceRender {
public:
    SurfaceRender() = default;
    ~SurfaceRender();
    SurfaceRender(const SurfaceRender&) = delete;
    SurfaceRender& operator=(const SurfaceRender&) = delete;

    int32_t face = -1;
    std::vector<uint16_t> indices;
    int16_t normal[3] = {0, 0, 0};
    Surface* surface = nullptr;
    // Set by the node: whose object textures apply where the surface has none.
    class ModelObject* object = nullptr;

    // The surface's own texture of that side when it has one, else the object's.
    TextureEntry* GetSideTexture(int side) const;
    // The texture coordinates of side 0 or 2 (8-byte elements), made on first use; null when
    // out of memory.
    DynArray* GetTextureMapping(int side);
    DynArray* FindTextureMapping(int side) const { return mapping_[side != 0 ? 1 : 0]; }

private:
    DynArray* mapping_[2] = {nullptr, nullptr};
};
