// Textured, shaded polygons drawn into an offscreen through the span fillers: set-up, the edge
// walker, the level choice, and perspective splitting of polygons whose depth varies.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "raster/PainterTypes.h"
#include "raster/SpanFill.h"
#include "walkview/PolygonClip.h"

class DynArray;
class K_Offscreen;

constexpr int MaxTextureLevels = 10;
constexpr int MinSplitPixels = 4;
constexpr Fixed SplitTolerance = 0x10000;

struct TextureDesc {
    int32_t keyed = 0;
    int32_t flipH = 0;
    int32_t flipV = 0;
    int32_t mirrorColumns = 0;
    int32_t mirrorRows = 0;
    int32_t swapAxes = 0;
    int32_t shade = 0; // 0 full brightness; level = shade >> 3
    K_Offscreen* levels[MaxTextureLevels] = {};
    int32_t levelCount = 1;
    int32_t choosePerSpan = 0;
    Fixed levelBias = 0x10000;
};

struct SpanSetup {
    const TextureDesc* desc;
    K_Offscreen* dest;
    K_Offscreen* texture;
    int32_t destKind;
    int32_t format;
    int32_t wMask, hMask, width, height;
    int32_t shadeLevel;
    void* const* shadeRow;
    uint32_t keyColor;
    SpanFill fill;
    // The row step (SpanRowStep) of the texture level the polygon's spans last read, worked out
    // once for all of them.
    mutable const K_Offscreen* stepTexture;
    mutable int32_t stepHeight;
    mutable intptr_t rowStep;
};

// Rewrites the coordinates in place (swap, flips) and picks the filler.
void SetupTextureSpans(const TextureDesc* desc, K_Offscreen* dest, K_Offscreen* level0,
    TexCoord* coords, int count, SpanSetup* out);
// One convex polygon, clockwise on the screen (y down). 0 when it has no height.
int ScanConvertTextured(
    const SpanSetup* setup, TexCoord* coords, ClipVertex* points, int count, int32_t* levelCache);
int ChooseMipLevel(SpanRecord* span, const TextureDesc* desc, int32_t* levelCache);
// Clips, sets up and draws, split by depth where the depth varies. 0 drawn or nothing to do,
// 1 clipped away.
int ScanConvertTexturedPolygon(K_Offscreen* dest, const TexCoord* coords, const ClipVertex* points,
    int count, SoftClipPolygon* clip, const TextureDesc* desc);

// A flat textured drawing: points (DevicePoint, whole pixels) and coordinates (TexCoord) as
// lists; every vertex at one depth, so the mapping is affine. Without a clip polygon the port's
// bounds clip. The result of ScanConvertTexturedPolygon, or 0 when it was not called.
int DrawTexturedPolygon(const TextureDesc* desc, K_Offscreen* port, DynArray* coords,
    DynArray* points, SoftClipPolygon* clip);

// The splitting, reachable for tests.
bool IsConstantDepth(const ClipVertex* points, int count);
void FindConstantDepthLine(const ClipVertex* points, int count);
void SetSplitStep(const ClipVertex* points, int count);
void DrawSplitPolygon(const SpanSetup* setup, TexCoord* coords, ClipVertex* points, int count);
uint32_t SlabLimit(ClipVertex a, ClipVertex b);
struct SplitState {
    int32_t orientation; // 0 lines of constant depth mostly horizontal, 1 mostly vertical
    Fixed slope;
    uint32_t step;
};
extern SplitState g_splitState;
// Pixels handed to the span fillers so far (the benchmarks read it).
extern int64_t g_texturedSpanPixels;
// Counts of walks made by the last DrawSplitPolygon (fragments drawn).
extern int32_t g_splitFragments;
