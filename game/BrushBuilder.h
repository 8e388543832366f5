// Turns each visited object into convex face polygons: the faces as point-id polygons, with the
// outlines of attached surfaces and surface features cut into them or added beside them.
#pragma once

#include <cstdint>

#include "model/SceneWalker.h"

struct Point3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Point ids: k >= 1 names group point k - 1, k <= -1 names added point -k - 1.
// Polygons are DynArrays of int16 ids, clockwise in the frame of their axis code.
struct PolygonRecord {
    DynArray* ids = nullptr; // none once cut
    DynArray* children = nullptr; // sub-faces of a cut
    uint32_t colorA = 0; // red | green << 16
    uint32_t colorB = 0; // blue | kind word << 16
    double normal[3] = {0.0, 0.0, 0.0};
    int32_t axis = 0;
    const WalkFace* face = nullptr;
    Surface* surface = nullptr;
    const WalkFeature* feature = nullptr;
    int32_t fromOutline = 0;
    int32_t sideTag = 0; // 3: side-0 list, 2: side-2 list

    uint16_t KindWord() const { return uint16_t(colorB >> 16); }
};

constexpr double kLevelTolerance = 0.001;
constexpr double kSideTolerance = 1e-8;
constexpr int32_t kMaxGroupPoints = 32767;
constexpr int32_t kMaxAddedPoints = 32768;

// Free predicates of the projection frames.
int CompareLevels(int32_t axis, const Point3d& p, const Point3d& q);
Point3d LevelCrossing(int32_t axis, const Point3d& a, const Point3d& b, const Point3d& level);
int32_t StepIndex(int32_t direction, int32_t i, int32_t n);
// (u, v) of a point in the frame of an axis code.
void ProjectToFrame(int32_t axis, const Point3d& p, double* u, double* v);

class BrushBuilder : public SceneWalker {
public:
    ~BrushBuilder() override;

    void Init() override;
    int Begin(MapSink* stream, int32_t kind, double unit) override;
    int End() override;
    int SetLayers(DynArray* layers) override { return 0; }
    int BeginGroup(DynArray* points, ColorPair front, ColorPair back, int32_t layer) override;
    int EndGroup() override;
    int BeginSurface(
        DynArray* indices, ColorPair side0, ColorPair side2, Fixed nx, Fixed ny, Fixed nz) override;
    int EndSurface() override;
    int AddPolygon(
        DynArray* points, uint32_t colorA, uint32_t colorB, int32_t side, int32_t source) override;
    int EndPolygon() override { return PolygonDone(); }
    void CopyPoint(const FixedPoint3* from, FixedPoint3* to) override { *to = *from; }

    virtual void Destroy() { delete this; }
    virtual int BeginFile(MapSink*, int32_t, double) { return 0; }
    virtual int FinishFile() { return 0; }
    virtual int WriteObjectEntity() { return 0; }
    virtual int SurfaceDone() { return 0; }
    virtual int PolygonDone() { return 0; }

    int32_t SetSkipOption(int32_t value);
    int SurfaceHasImage(const PolygonRecord& record) const;

    // Planar predicates in the current axis code's frame.
    int TurnDirection(const Point3d& a, const Point3d& b, const Point3d& c, double tolerance) const;
    double CrossingParameter(
        const Point3d& p, const Point3d& q, const Point3d& a, const Point3d& b) const;
    // False (and a zero point) for an id that names no point.
    bool GetPointById(int16_t id, Point3d* point) const;
    Point3d PointById(int16_t id) const;
    bool HasClockwiseCorner(const DynArray* polygon) const;
    void CleanPolygon(DynArray* polygon, double tolerance) const;

    // Cutting.
    void CutOpening(PolygonRecord* face, const DynArray* opening);
    void AddFeatures(DynArray* faceList, const PolygonRecord& feature);
    DynArray* BuildFeaturePolygon(DynArray* face, const DynArray* outline);
    void ClipByEdge(DynArray* polygon, const Point3d& a, const Point3d& b);
    void RemapSharedVertices(PolygonRecord* record, int reverse);

    // A new added point and its id; 0 when the surface has no room for it (the surface is then
    // marked overflowed and its polygons are dropped at its end).
    int16_t AddPoint(const Point3d& p);
    static void DestroyRecord(PolygonRecord* record);
    static DynArray* NewIdList() { return DynArray::Create(0, 2, 4); }

    DynArray* groupPoints = nullptr; // Point3d
    DynArray* addedPoints = nullptr; // Point3d
    DynArray* remapTable = nullptr; // int16
    DynArray* groupPolygons = nullptr; // PolygonRecord
    DynArray* side2Faces = nullptr; // PolygonRecord
    DynArray* side0Faces = nullptr; // PolygonRecord
    // The current face's own polygon as it began (ids), which a feature's own polygon is
    // clipped to; null when the face has none.
    DynArray* surfaceFace = nullptr;
    double normal[3] = {0.0, 0.0, 0.0};
    int32_t axis = 0;
    int32_t skipOption = 0;
    bool surfaceOverflow = false;
    int32_t droppedSurfaces = 0; // surfaces dropped for running out of point ids

private:
    void MakeObjectHollow();
    void DestroyFaceList(DynArray*& list);
};
