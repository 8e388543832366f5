// The camera of a document: placement, orientation, render options, the space that holds it,
// and the projection of model points onto the view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"

class World;
class ObserverView;
class RenderNode;
class SurfaceRender;

// A camera-space point: X right, Y depth, Z up, 6 fraction bits; flags 0 for a transformed
// point, negative when outside a view plane, else the plane bits (1 right, 2 top, 4 left,
// 8 bottom) of a point the clipper made on a plane.
struct CameraPoint {
    int32_t x;
    int32_t y;
    int32_t z;
    int32_t flags;
};

// What the textured and shaded painters read per vertex (natural alignment: recip is read
// as a whole word).
struct ProjectedVertex {
    int16_t sx;
    int16_t sy;
    int16_t depth;
    int32_t recip;
    int16_t x;
    int16_t z;
};

// Render option bits.
enum : int {
    kRenderSeeThroughOuter = 0x1,
    kRenderSeeThroughInner = 0x2,
    kRenderSeeThroughConnected = 0x4,
    kRenderFrames = 0x8,
    kRenderFills = 0x10,
    kRenderShaded = 0x20,
    kRenderUnshaded = 0x40,
    kRenderWhite = 0x80,
    kRenderBlackFrames = 0x100,
    kRenderTransparency = 0x200,
    kRenderDither = 0x400,
    kRenderMeasureBounds = 0x800,
    kRenderTextures = 0x1000,
    kRenderSmoothShading = 0x2000,
};

// 256 entries per turn: sine as 1.15 and as signed 1.7.
extern const int16_t kObserverSine[256];
extern const int8_t kObserverStep[256];

class Observer : public Persistent {
public:
    ~Observer() override;

    int Transfer(ChunkStream*) override { return 0; }
    // -4 when a list or table cannot be had; the observer is then unusable.
    virtual int Init(World* w);
    virtual void Destroy();
    virtual void SetPosition(const int16_t p[3]);
    virtual void SetPositionFixed(Fixed px, Fixed py, Fixed pz);
    virtual void SetAngles(int16_t r, int16_t p, int16_t h);
    virtual void Level();
    virtual void Move(int forward, int side, int up, int dHeading, int dPitch, int dRoll);
    // Moves as Move, then pulls back towards the old position while the path left through a
    // blocking wall or the new position touches an object.
    virtual void MoveWithCollision(
        int forward, int side, int up, int dHeading, int dPitch, int dRoll);

    // The movement segment: origin, unit direction, length (model units).
    struct Segment {
        double origin[3];
        double direction[3];
        double length;
    };
    static void MakeSegment(const int16_t a[3], const int16_t b[3], Segment* out);
    static int SegmentHitsSpace(RenderNode* space, const Segment& s, double* t);
    static int SegmentHitsSurface(const SurfaceRender* polygon, const Segment& s, double* t);
    static int SegmentHitsPlane(const SurfaceRender* polygon, const Segment& s, double* t);
    // 2 when the point (whole units) lies in a see-through opening of the polygon's surface,
    // else 3.
    static int PointInOpenings(const SurfaceRender* polygon, const int16_t p[3]);
    // The sound attached to a space's object: its first '@wav' attribute, else its first '@snd',
    // with a name. 1 when there is one.
    struct SoundRecord {
        std::string name;
        int32_t flags[4] = {}; // loop, on entry, on collision, on activation
        uint8_t a = 0, b = 0;
        int32_t enabled = 0;
    };
    static int FindObjectSound(const RenderNode* node, SoundRecord* out);
    // The collision sound of the node's object, when its sound record asks for one.
    static void PlayCollisionSound(const RenderNode* target);

    void SetRenderFlags(int word);
    int GetRenderFlags(int mask) const;
    void SetAnglesExact(Fixed r, Fixed p, Fixed h);
    void UpdateTrig();
    void FindContainingSpace();
    void FindSpaceFromHere();

    // Projection and frustum.
    int AllocProjectionTables();
    void FreeProjectionTables();
    void UpdateProjection();
    void SetViewRect(int32_t a, int32_t b);
    void SetViewSize(int32_t w, int32_t h);
    void SetLens(int16_t newLens, int16_t newFilm);
    void UpdateFrustum();
    int ClassifyPoint(const int16_t p[3], int16_t r, int16_t* depthOut) const;
    void TransformPoints(DynArray* points, DynArray* out) const;
    void ProjectPoints(DynArray* points, DynArray* records, int32_t* minOut, int32_t* maxOut) const;
    void FrameBounds(int aspectWidth, int aspectHeight);
    // The tabled reciprocal of a depth (6 fraction bits below 65536, whole units above).
    uint32_t Reciprocal(int32_t y) const;

    World* world = nullptr;
    uint8_t renderOption[14] = {};
    int16_t drawFlags = 0;
    int16_t x = 0, y = 0, z = 0;
    int16_t roll = 0, pitch = 0, heading = 0;
    int16_t sinRoll = 0, sinPitch = 0, sinHeading = 0;
    int16_t cosRoll = 0, cosPitch = 0, cosHeading = 0;
    RenderNode* space = nullptr;
    DynArray* touchingSpaces = nullptr;
    int16_t lens = 0;
    int16_t film = 0;
    int16_t projDistance = 0;
    int16_t nodeCounter = 0;
    int16_t interruptible = 0;
    void* recipTable[4] = {};
    int32_t halfWidth = 0, halfHeight = 0;
    DynArray* viewCorners = nullptr;
    int16_t sideShiftA = 0, sideShiftB = 0, vertShiftA = 0, vertShiftB = 0;
    int16_t sideNorm = 0, vertNorm = 0, edgeX = 0, edgeY = 0;
    int16_t guardShiftA = 0, guardShiftB = 0, guardNorm = 0;
    int32_t frameTime = 0;
    int16_t interrupted = 0;
    int16_t drawnMin[3] = {}, drawnMax[3] = {};
    DynArray* scratchIndices = nullptr;
    DynArray* scratchPoints = nullptr;
    // The space whose wall or object the last collision-aware move ran into; null when none.
    RenderNode* collision = nullptr;

    // One frame into WindowOffscreen, the view centred on it: the containing space, then each
    // touching space from a cleared depth buffer.
    void Render(int16_t interruptibleFrame);
    // Where an edge from P (plane value a >= 0) to Q (b < 0) crosses the plane.
    static CameraPoint ClipCrossing(
        const CameraPoint& p, const CameraPoint& q, int64_t a, int64_t b);
    static void InterpolateTexCoord(
        Fixed uA, Fixed vA, Fixed uB, Fixed vB, int64_t a, int64_t b, Fixed* u, Fixed* v);
    static int32_t InterpolateValue(int32_t s0, int32_t s1, int64_t a, int64_t b);
    // The value of a camera point against frustum plane pass (0 right, 1 top, 2 left, 3 bottom);
    // inside when 0 or more.
    int64_t PlaneValue(const CameraPoint& p, int pass) const;
    // The render context the model draws through; made on first use, null without memory.
    ObserverView* GetView();

private:
    void Bump();
    // The spaces in touchingSpaces now, and the objects of those spaces that hold or touch the
    // observer.
    std::vector<RenderNode*> TouchedSpaces() const;
    // A touched space with a face the observer is on now and was not on at `from`: what it came
    // up against (a face it stood on already it walks along); null when none.
    RenderNode* MeetsNewFace(const int16_t from[3]) const;
    // A space it stood on at `from` or touches here (other than the one it is in now) whose
    // wall the path from `from` to here crosses; null when none.
    RenderNode* CrossesTouchedWall(
        const std::vector<RenderNode*>& stoodOn, const int16_t from[3]) const;
    ObserverView* view_ = nullptr;
};

// The module's clipper scratch lists: four of texture pairs, four of shades, each locked once.
enum {
    kObserverListCount = 8
};
extern DynArray* g_observerLists[kObserverListCount];
int InitObserverLists();
void FreeObserverLists();

// A list of 4-byte elements with one more counter.
class CountedList : public DynArray {
public:
    int Init();
    using DynArray::Init;
    int32_t counter = 0;
};
