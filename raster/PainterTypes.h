// What every polygon painter shares: vertices, the clip service, flags, span targets.
#pragma once
#include <cstdint>

#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"

class Port;

// One input vertex: x and y are device pixels of which only the low 16 bits count.
struct PainterVertex {
    int32_t x;
    int32_t y;
    uint32_t z; // larger is nearer; read only by the depth-buffered painters
};

// A clipped vertex: 16.16 x and y, z interpolated along clipped edges.
struct ClipVertex {
    Fixed x;
    Fixed y;
    int32_t z;
};

// PainterFlags
constexpr int kPaintStroke = 0x04;
constexpr int kPaintFill = 0x08;
constexpr int kPaintPattern = 0x10;
// A frame also gets the pixel of each corner that both its lines leave out: without it a
// rectangle's frame lacks its bottom-right pixel.
constexpr int kPaintCloseFrames = 0x40;

// The clip polygon as the painters see it. The clip routines hand back lists in their own
// scratch storage, valid until the next clip.
class PainterClip {
public:
    virtual ~PainterClip() = default;
    virtual bool IsEmpty() const = 0;
    virtual int ClipPolygon(const PainterVertex* points, int count, ClipVertex** outPoints,
        uint8_t** outFlags, int* outCount, int margin)
        = 0;
    virtual int ClipPolygonWithValues(const PainterVertex* points, int count,
        ClipVertex** outPoints, int* outCount, const int32_t* values, int32_t** outValues,
        int margin)
        = 0;
    virtual int ClipSegment(ClipVertex* p, ClipVertex* q) = 0;
};

// Depth cells of the first pixel of a span or line.
struct DepthRows {
    uint32_t* testRow;
    uint32_t* writeRow;
    int32_t testStride;
    int32_t writeStride;
};

// Where a span starts. pointer addresses the 32-bit word holding the first pixel (4, 8 and
// 16 bits, and plane 0 of the four-plane layout; index = the pixel's place in it) or the first
// pixel itself (24 and 32 bits). rowBytes is one plane row for four planes.
struct SpanTarget {
    uint8_t* pointer;
    int32_t index;
    int32_t rowIndex;
    uint8_t* rowStart;
    int32_t rowBytes;
    DepthRows depth;
};

// The pixel values of one palette colour over the 32 shade levels, built once per polygon:
// entry -1 repeats level 0 and entry 32 level 31, for levels the threshold carries just past.
struct ShadeRamp {
    uint32_t pixel[34];
    uint32_t At(Fixed v) const
    {
        int i = v >> 16;
        if (i < -1)
            i = -1; // only a broken caller gets here
        if (i > 32)
            i = 32;
        return pixel[i + 1];
    }
};

// The two painter signatures. Vertices are read, shade levels are clamped in place.
typedef int (*PlainPainter)(Port* port, const PainterVertex* vertices, int count,
    const RGB16* fillColour, const RGB16* frameColour, PainterClip* clip, int flags, int checker);
typedef int (*ShadedPainter)(Port* port, const PainterVertex* vertices, int count,
    Fixed* shadeLevels, int colourIndex, const RGB16* frameColour, PainterClip* clip, int flags,
    int checker);
