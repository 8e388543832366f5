// One polygon of a render node: its face number, vertex indexes into the object's local
// vertices, its normal (length 256) and the surface bound to it.
#pragma once

#include <cstdint>
#include <vector>

class Surface;
class TextureEntry;

class SurfaceRender {
public:
    int32_t face = -1;
    std::vector<uint16_t> indices;
    int16_t normal[3] = {0, 0, 0};
    Surface* surface = nullptr;
    // Set by the node: whose object textures apply where the surface has none.
    class ModelObject* object = nullptr;

    // The surface's own texture of that side when it has one, else the object's.
    TextureEntry* GetSideTexture(int side) const;
};
