// A flat polygon on one side of a surface: a decal, or (when its opacity is 4095 or less) an
// opening through which the faces linked behind the surface show. Its outline is in its own 2-D
// coordinates; its frame places them on the surface's plane, the surface frame carries them into
// the object and the object's transform into the world.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelObject.h"
#include "platform/Fixed.h"
#include "platform/Geometry.h"
#include "platform/Persistent.h"

class AttributeList;
class ChunkStream;
class DynArray;
class Polygon2D;
class RenderContext;
class Surface;
class SurfaceRender;
struct SeeThrough;
class TextureEntry;
class Transform;

enum : int32_t {
    kFeaturePolygon = 6,
    kFeatureNone = 10,
};

// Editing shapes.
enum : uint16_t {
    kShapeFree = 1,
    kShapeRectangle = 2,
    kShapeRegular = 3,
};

class SurfaceFeature : public Persistent {
public:
    SurfaceFeature() = default;
    ~SurfaceFeature() override = default;

    // The FEAT body (without its side word), both directions.
    int Transfer(ChunkStream* stream) override;
    virtual void Init();
    virtual void Destroy();
    virtual void SetShape(uint16_t value) { shape = value; }
    // Winding, object and world points, texture coordinates and the object's bounds.
    virtual void Update();

    void SetName(const void* bytes, int32_t length);
    void SetData(const void* bytes, int32_t length);
    // A free polygon of the given FixedPoint2 list, placed at (x, y) on the plane, black and
    // opaque.
    void MakePolygon(const DynArray* points, Fixed x, Fixed y);
    void SetColor(const ModelColor& value, uint16_t opacityWord);
    ModelColor GetColors() const { return color; }
    uint16_t GetOpacity() const { return opacity; }
    bool IsOpening() const { return opacity <= 0x0FFF; }
    void SetTexture(TextureEntry* value);
    TextureEntry* GetTexture() const { return texture; }
    void ReprojectTexture();
    void Relight();
    // Which entries of the surface's stacks show through the feature, and whether they leave
    // part of it open.
    void UpdateCoverage();
    const std::vector<int32_t>& GetCoverList(int stack) const { return coverLists[stack]; }

    // The 3-D view: whether the feature shows in this frame (its screen points made), then the
    // feature drawn on the record's face of the pass (1 inside, 0 outside) with what shows
    // through it.
    int IsVisible3D(RenderContext* view, int position);
    void Draw3D(RenderContext* view, Polygon2D* clip, SurfaceRender* on, int pass,
        const SeeThrough& through, uint32_t fogA, uint32_t fogB);

    void SetAnchorUrl(const char* text);
    bool HasAnchor() const;
    bool HasAttributes() const;

    bool IsPolygonShape() const;
    bool IsScaled() const;
    bool IsRotated() const;
    bool IsRegularPolygon() const { return kind == kFeaturePolygon && shape == kShapeRegular; }
    int32_t CountPoints() const;
    FixedPoint2 GetPoint(int32_t index) const;

    // Geometry edits in feature and plane coordinates; each ends with Update.
    void InsertPoint(int32_t index, const FixedPoint2& point);
    void DeletePoint(int32_t index);
    void MovePoint(int32_t index, Fixed dx, Fixed dy);
    void MoveEdge(int32_t index, Fixed dx, Fixed dy);
    void Translate(Fixed dx, Fixed dy);
    void Rotate(Fixed angle, Fixed cx, Fixed cy);
    void SetRotation(Fixed angle);
    void ScaleAbout(Fixed sx, Fixed sy, Fixed cx, Fixed cy);
    void SetScale(Fixed sx, Fixed sy);
    // For an object whose points are multiplied by the factor (no Update).
    void Scale(Fixed factor);

    // The editing rules of the surface editor: (vx, vy) is a plane vector.
    int32_t ApplyShapeRule(Fixed dx, Fixed dy, int32_t index);
    int32_t EditMovePoint(Fixed vx, Fixed vy, int32_t index);
    int32_t EditMoveEdge(Fixed vx, Fixed vy, int32_t index);
    int32_t EditInsertPoint(Fixed vx, Fixed vy, int32_t index);
    int32_t EditDeletePoint(int32_t index, FixedPoint2* deleted);

    void UpdateObjectPoints();
    void UpdateWorldPoints();
    // Smallest and largest plane x and y of the outline through the frame.
    void GetPlaneBounds(FixedPoint2* low, FixedPoint2* high) const;
    // Whole-unit floor and ceiling of the object (which 1) or world points, widening low/high.
    void GetBounds(int which, int16_t low[3], int16_t high[3]) const;

    Surface* owner = nullptr;
    int32_t kind = kFeatureNone;
    DynArray* name = nullptr;
    DynArray* data = nullptr;
    DynArray* textureCoords = nullptr;
    TextureEntry* texture = nullptr;
    int32_t insideShade = 0;
    int32_t outsideShade = 0;
    uint16_t hidden3D = 0;
    uint16_t shape = 0;
    DynArray* outline = nullptr;
    ModelColor color;
    uint16_t opacity = 0;
    ModelColor insideLit;
    ModelColor outsideLit;
    Transform* frame = nullptr;
    DynArray* objectPoints = nullptr;
    DynArray* worldPoints = nullptr;
    int32_t stackOpen[2] = {0, 0};
    std::vector<int32_t> coverLists[2];
    // The 3-D view's cache: the change stamp of the last visibility test, its answer and the
    // device points it made.
    uint16_t drawStamp = 0;
    uint8_t drawVisible = 0;
    std::vector<IntPoint> screenPoints;
    AttributeList* attributes = nullptr;
    int32_t textureOffsetX = 0;
    int32_t textureOffsetY = 0;
    int32_t textureRotation = 0;
    double textureScaleX = 1.0;
    double textureScaleY = 1.0;

private:
    FixedPoint2 PlaneToFeatureVector(Fixed vx, Fixed vy) const;
    int32_t FinishWinding(int32_t index);
};
