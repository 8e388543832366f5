// Texture coordinates of the corners of a surface polygon or feature outline: 16.16 pixels of
// the texture's image, repeated as the texture's size or repeat count asks.
#pragma once

#include <cstdint>

#include "model/Surface.h"
#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/Geometry.h"

// The scale and placement fields of a texture the mapping reads.
struct TextureScale {
    Fixed repeatU = 0x10000;
    Fixed repeatV = 0x10000;
    Fixed sizeU = 10 * 0x10000; // image pixels per length unit
    Fixed sizeV = 10 * 0x10000;
    int32_t unitU = 2; // unit codes of the sizes (feet)
    int32_t unitV = 2;
    int32_t fitU = 1; // the repeat follows from the polygon's size
    int32_t fitV = 1;
    int32_t mode = 5; // 5 world-aligned, 0 the surface's own 2-D points, else plane projection
};

enum : int {
    kTextureMappingOwn = 0,
    kTextureMappingWorld = 5,
};

// points: FixedPoint3 with a plane record, FixedPoint2 without. *result is made when null (8-byte
// pairs). 0, or a negative array code when the list cannot be had or sized.
int ComputeSurfaceTextureCoords(const DynArray* points, DynArray** result, const IntRect& imageRect,
    const IntRect& frameRect, const TextureScale& texture, double metresPerUnit,
    const TexturePlane* plane);

// Makes the model's texture-coordinate service this one.
void InstallSurfaceTextureCoords();
