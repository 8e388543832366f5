// The editor's model object: a ModelObject with its drawing layer, lock, hide and rigid bits,
// the edit mark of the handle or edge under edit, the design views' outlines, and what editing
// needs of the model: the room that holds an object, the links between touching faces, extents,
// grouping and the geometry edits that the views start and the undo replays.
#pragma once

#include <cstdint>

#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Geometry.h"

class DynArray;
class SceneWalker;
class Outline;
class ViewState;
struct OutlineDrawing;
class Slice;
class SurfaceRender;

enum : uint8_t {
    kDesignLocked = 1,
    kDesignHidden = 2,
    kDesignRigid = 4,
};

// Edit marks.
enum : int16_t {
    kMarkNone = 0,
    kMarkVertex = 1,
    kMarkResize = 2,
    kMarkEdge = 4,
    kMarkSelected = 8,
};

// Added to a pick mode: a locked object (or one of a locked layer) in front under the point
// takes the pick and refuses it, so that nothing behind it is picked.
constexpr int kPickStopAtLocked = 8;

// Answers of DesignObject::Encloses.
enum : int {
    kEnclosesOutside = 1,
    kEnclosesPartly = 2,
    kEnclosesInside = 3,
};

// One saved surface link: the linked object, its surface's index and this object's surface.
struct SurfaceLinkRecord {
    ModelObject* object;
    int16_t linkedIndex;
    int16_t ownIndex;
};

class DesignObject : public ModelObject {
public:
    void Init(World* world) override;
    void Destroy() override;
    void Rebuild() override;
    void Rebuilt() override;
    void Update() override;
    SlicePlane* NewSlice() override;
    Surface* NewSurface() override;
    int ReadUnknownChunk(ChunkStream* stream, int32_t tag) override;
    int BeforeSave(ChunkStream* stream) override;
    int AfterSave(ChunkStream* stream) override;

    // State bits and marks.
    int GetLockState() const;
    void SetFlags(uint8_t value);
    void ClearFlags(uint8_t bits, int reshow);
    void SetMark(int16_t mark) { editMark = mark; }
    int16_t GetMark() const { return editMark; }
    int16_t GetEditIndex() const { return edgeIndex; }

    // Layers.
    void SetLayer(Layer* value, int recursive);
    Layer* GetLayer() const { return layer; }
    void ApplyLayerVisibility(const Layer* value);
    void DeleteLayerObjects(const Layer* value);

    // Deleting and moving.
    void Delete();
    int NotifyRemoval();
    int Detach();
    void MoveTo(ModelObject* newParent);
    int TransferSlices(ChunkStream* stream);

    // Rooms.
    int MayTouch(const ModelObject* other) const;
    int Encloses(ModelObject* other);
    ModelObject* FindRoom();
    void GatherContained();
    void AssignToRoom();
    DynArray* GetSpaceMembers() const;
    void ReleaseMembers();

    // Surface links.
    int SaveSurfaceLinks(DynArray* lists[3]) const;
    int RestoreSurfaceLinks(DynArray* lists[3]);
    void RecheckSurfaceLinks();
    int SurfacesTouch(ModelObject* other, int32_t otherSurface, int32_t ownSurface);

    // Extents and fitting.
    void GetExtent(FixedPoint3* minimum, FixedPoint3* maximum) const;
    int EncloseChildren(FixedPoint3* minimum, FixedPoint3* maximum) const;
    int GroupObjects(const DynArray* list);
    void Recenter();

    // Probing a surface.
    FixedPoint3 GetSurfaceNormal(int32_t surface) const;
    FixedPoint3 ProjectOntoSurface(const FixedPoint3& point, int32_t surface) const;
    // Where two surfaces are put against each other: the surface's middle (the mean of its
    // corners, in world coordinates) into `out`, 1; the point itself and 0 when the object has
    // no such surface.
    int MoveSurfacePlane(FixedPoint3* out, const FixedPoint3& point, int32_t surface) const;
    // The way the surface faces: its outward world normal, 1.0 long; (0, 0, 0) and 0 when the
    // object has no such surface.
    int GetSurfaceOffset(FixedPoint3* out, int32_t surface) const;

    // Geometry edits.
    int MoveBy(Fixed dx, Fixed dy, Fixed dz);
    int MoveOrigin(Fixed dx, Fixed dy, Fixed dz);
    int MoveEnds(const FixedPoint3& bottom, const FixedPoint3& top);
    int SetEndHeights(FixedPoint3* bottom, FixedPoint3* top);
    int32_t MoveVertex(Fixed dx, Fixed dy, Fixed dz, int32_t index);
    int32_t MoveEdge(Fixed dx, Fixed dy, Fixed dz, int32_t index);
    int32_t InsertVertex(Fixed x, Fixed y, Fixed z, int32_t index);
    int32_t DeleteVertex(FixedPoint3* point, int32_t index);
    int CanDragEnd(int which) const;
    FixedPoint2 ToExtrusionPlane(const FixedPoint3& p, Fixed* depth) const;
    int32_t ConformShape(Fixed dx, Fixed dy, int32_t index);
    bool RectangleSideAlongX(int32_t index) const;

    // Export: this object's surfaces, then its members; a group shows itself only as an entity
    // group, to a walker that wants entities. Always 0: a walk, once begun, runs to its end.
    int Export(SceneWalker* walker);
    int ExportSurface(SceneWalker* walker, SurfaceRender* record);

    // The design views: one outline per view slot, built once and refreshed on change.
    // (The class is named in full: the tests have a function of the same name.)
    class Outline* GetOutline(const ViewState* view) const;
    void BuildOutlines(ViewState* view);
    void RemoveViewOutline(ViewState* view);
    void DestroyOutlines();
    void RefreshOutlines(int all);
    void RebuildOutlines(int mode);
    int RefreshAllOutlines();
    int NeedsProjectedOutline() const;
    int GetViewOutlineKind(const ViewState* view) const;
    // Drawing into the current port.
    void DrawTree(ViewState* view);
    int DrawEditHandles(ViewState* view);
    void DrawPointMarks(ViewState* view, int arg);
    void MarkOutlineVertices(ViewState* view, int arg);
    // Picking by the lock and layer rules (mode 1 locked, 2 hidden, 4 editable, 7 any; plus
    // kPickStopAtLocked).
    DesignObject* PickAt(IntPoint point, ViewState* view, int mode);
    DesignObject* FindAt(IntPoint point, ViewState* view, int mode);
    int HitTestHandles(IntPoint* point, IntPoint* out, ViewState* view);
    // The face whose edge runs within 2 pixels of the point: the front face where a line of the
    // outline shows several; -1 none.
    int HitTestEdge(IntPoint point, ViewState* view);
    // The same, except that on a line of the outline it is the side the view sees edge-on there:
    // what Connect Surfaces joins, since a plan view shows walls only as lines.
    int HitTestSeenSide(IntPoint point, ViewState* view);
    DesignObject* FindTargetAt(
        DesignObject* dragged, ViewState* view, IntPoint point, const DynArray* exclusions);
    void CollectHitsInRect(
        DynArray* list, const IntRect& rect, ModelObject** parentInOut, ViewState* view, int mode);
    int GetHandleIndex(const ViewState* view) const;
    int ResizeDirectionInView(const ViewState* view) const;
    // Drag feedback.
    void DrawRotateFeedback(Fixed angle, int32_t cx, int32_t cy, ViewState* view);
    void DrawMoveVertexFeedback(int32_t x, int32_t y, int32_t, int32_t, ViewState* view);
    void DrawScaleFeedback(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, ViewState* view);
    int DrawReshapeFeedback(
        int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t value, int flags, ViewState* view);
    int DrawEdgeFeedback(
        int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t value, int flags, ViewState* view);

    // The record beyond ModelObject's.
    DynArray* outlines = nullptr;
    Layer* layer = nullptr;
    uint8_t flags = 0;
    int16_t editMark = 0;
    int16_t handleIndex = -1;
    int16_t edgeIndex = -1;

private:
    void FillDrawing(OutlineDrawing* d, ViewState* view) const;
    void BuildOutline(class Outline* o);
    DesignObject* PickOrFind(IntPoint point, ViewState* view, int mode, int marking, bool* stopped);
    FixedPoint3 LocalDirection(const FixedPoint3& v, const Transform* frame) const;
    LayerTable* Layers() const;
    // The outline drawn moved by the drag, and the members' edges with it unless Ctrl holds them
    // (a group's always follow).
    void DrawMovedEdges(class Outline* o, int32_t x, int32_t y, int32_t x0, int32_t y0,
        int32_t value, int flags, ViewState* view);
};

// The world of a design document: it makes design objects and knows the document's layers.
class DesignWorld : public World {
public:
    ModelObject* NewObject() override;
    LayerTable layers;
};

// The vector from the point to its foot on the plane a·x + b·y + c·z + d = 0.
FixedPoint3 PointToPlaneOffset(const FixedPoint3& point, Fixed a, Fixed b, Fixed c, Fixed d);

