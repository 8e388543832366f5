// What the render nodes need of the 3-D view that draws them: its options, the eye, the frame's
// clock and abort state, and the view's frustum test, transform, clipping and projection. The
// walk view provides it; the nodes call back into it while they draw.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

class DynArray;
class ModelObject;
class Polygon2D;
class RenderNode;
class SurfaceRender;
class World;
struct VertexRecords;

// Render option bits.
enum : int32_t {
    kViewInnerSeeThrough = 0x1,
    kViewSeeThrough = 0x2,
    kViewStacks = 0x4,
    kViewFrames = 0x8,
    kViewFills = 0x10,
    kViewLighting = 0x20,
    kViewFlatColour = 0x80,
    kViewPlainEdges = 0x100,
    kViewFog = 0x200,
    kViewCollectBounds = 0x800,
    kViewTextures = 0x1000,
    kViewVertexValues = 0x2000,
};

// Drawing flags derived from the options.
enum : int32_t {
    kDrawFrame = 0x4,
    kDrawFill = 0x8,
    kDrawCollectBounds = 0x20,
};

class RenderContext {
public:
    virtual ~RenderContext() = default;

    // Sphere test of a node's bounds: negative when it lies behind or outside the view, else
    // 0 or more; outcode receives the frustum bits.
    virtual int ClassifySphere(const int16_t centre[3], int16_t radius, int16_t* outcode) = 0;
    // Takes the object's world vertices into the view's camera space.
    virtual void TransformPoints(ModelObject* object) = 0;
    // Per polygon of the node: the facing side, the skip flag and the clipped index list into
    // the node's screen points (which it may extend). Non-zero when one polygon survives.
    virtual int ClipSurfaces(RenderNode* node, int16_t frustumCode) = 0;
    // The node's screen points and its projected bounds: screen x, depth, screen y, and a
    // fourth value of the view's choosing.
    virtual void ProjectPoints(RenderNode* node, int32_t minOut[4], int32_t maxOut[4]) = 0;
    // A flat polygon of world points (FixedPoint3) in device points: 0, or -1 when it cannot be
    // seen at all.
    virtual int ProjectWorldPolygon(const DynArray* worldPoints, std::vector<IntPoint>* out) = 0;

    // The packed screen records of the node's points for the depth buffer, or null when the
    // view keeps none (then nothing is written to the depth buffer).
    virtual const VertexRecords* DepthRecords(RenderNode* node) { return nullptr; }
    // The smooth side's shade levels (16.16, 0 brightest to 31 darkest) of the record's drawn
    // points, one per entry of its draw indices. This one takes each point's shade from the
    // corner it stands on and gives points the clipping made the mean of the corners.
    virtual void VertexValues(const SurfaceRender* record, int side, std::vector<uint32_t>* out);

    // Sets the options and the drawing flags that follow from them.
    void SetOptions(int32_t word);
    int32_t options = kViewFills | kViewLighting;
    int32_t drawFlags = kDrawFill;

    World* world = nullptr;
    int16_t eye[3] = {0, 0, 0};
    RenderNode* eyeNode = nullptr;
    // GetTickCount() / 16 when the frame began.
    int32_t frameStart = 0;
    int16_t testCounter = 0;
    int16_t interruptsAllowed = 0;
    int16_t aborted = 0;
    int16_t collectedBounds[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    // Further spaces drawn after the eye's own.
    std::vector<RenderNode*> furtherSpaces;
};

// One frame: the clock, the abort state and the test counter start afresh, the port is erased
// to white unless the fill option is on, the eye's node and the further spaces are drawn; an
// aborted frame raises the world's change stamp.
void RenderFrame(RenderContext* view, Polygon2D* clip, int interruptsAllowed);

// While set, features work out their visibility and screen points afresh every frame.
extern int RenderRecomputeAll;

// The global nesting count of RenderNode::Draw (draws above 25 deep are refused).
int32_t RenderNestingDepth();
