// Clipping of polygons and segments against a convex clip polygon held as a software
// outline: 16.16 corners (clockwise on the screen), one normalised edge equation per
// corner and a bounding box. Results live in module scratch lists, valid until the next
// clip that uses the same lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Fixed.h"
#include "raster/PainterTypes.h"

// Edge value of (x, y): FixMul(A, x) + FixMul(B, y) + K; negative inside, positive outside.
struct EdgeEquation {
    int32_t A;
    int32_t B;
    Fixed K;
};

struct TexCoord {
    Fixed u;
    Fixed v;
};

// Integer point in two 32-bit fields whose low 16 bits count.
struct DevicePoint {
    int32_t x;
    int32_t y;
};

void MakeLineEquation(Fixed x0, Fixed y0, Fixed x1, Fixed y1, EdgeEquation* out);

// The clipper's scratch lists: given room at start-up so that drawing a level allocates nothing
// (they still grow for larger polygons), released at exit. The room is the corners a clipped
// polygon may have without growing them, 0 once released.
int CreateClipScratch();
void FreeClipScratch();
size_t ClipScratchRoom();

class SoftClipPolygon : public PainterClip {
public:
    // Takes the corners and builds the edge equations and the box. Fewer than three corners
    // leave a polygon that clips everything away (empty stays as the caller sets it).
    void SetOutline(const FixedPoint2* corners, int count);

    bool IsEmpty() const override { return empty != 0; }
    int ClipPolygon(const PainterVertex* points, int count, ClipVertex** outPoints,
        uint8_t** outFlags, int* outCount, int margin) override;
    int ClipPolygonWithValues(const PainterVertex* points, int count, ClipVertex** outPoints,
        int* outCount, const int32_t* values, int32_t** outValues, int margin) override;
    int ClipSegment(ClipVertex* p, ClipVertex* q) override;
    int ClipPolygonXY(const DevicePoint* points, int count, FixedPoint2** outPoints,
        uint8_t** outFlags, int* outCount, int margin);
    int ClipShadedTexturedPolygon(const ClipVertex* points, const TexCoord* texcoords, int count,
        ClipVertex** outPoints, TexCoord** outTexcoords, int* outCount, int margin);

    // The fields the clipper reads.
    std::vector<FixedPoint2> outline;
    std::vector<EdgeEquation> equations; // entry i: edge from corner i - 1 to corner i
    Fixed top = 0, bottom = 0, left = 0, right = 0;
    int32_t empty = 0;
};

// The texture coordinate at a crossing, perspective-correct when z is proportional to the
// reciprocal of the viewing distance.
TexCoord LerpTexturePerspective(const ClipVertex& s, const TexCoord& st, const ClipVertex& e,
    const TexCoord& et, Fixed t, const ClipVertex& x);
