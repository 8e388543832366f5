// The tumble editor's canvas: one object as a wireframe turned by the trackball (coasting on
// when flung), its faces picked, and slices drawn across it. A slice is a straight line drawn
// over the view: the plane through that line along the viewing direction cuts the object and
// the part on one side of it goes. Each slice edit (made, moved, reversed, deleted, pasted) is
// one undoable step of the model.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/PreviewCanvas.h"
#include "editors/ViewCanvas.h"
#include "editors/WireframeModel.h"
#include "framework/Commands.h"
#include "framework/ToolIds.h"

class DesignObject;
class ModelObject;
class ChunkStream;
class ModelUnit;
class Slice;
class SliceChange;
class ChangeGroup;
class TextureEntry;
struct ModelColor;
class Surface;
class Transform;
class TumblePane;

// The tumble palette's tools.
enum : int32_t {
    kTumbleToolSelect = kToolSelect,
    kTumbleToolZoom = kToolZoomIn,
    kTumbleToolMove = kToolHand,
    kTumbleToolSlice = kToolTwoPoint,
    kTumbleToolSurface = kToolEditSurface,
};

// The clipboard record of a slice leads with this word.
constexpr int32_t kSliceClipboardWord = FourCC('S', 'L', 'I', 'C');
// Whether the editor's clipboard holds a slice record (its leading word).
int ClipboardHoldsSlice();
// The slice record on a stream: written whole (0) or left empty; read whole into `read` in the
// model's unit `own` (0), or -3 for a record that is not a sound slice, nothing taken then.
int WriteTumbleSliceRecord(ChunkStream* s, Slice* slice, const ModelUnit& unit);
int ReadTumbleSliceRecord(ChunkStream* s, const ModelUnit& own, Slice* read);

struct TumbleSlicePlane {
    Fixed a, b, c, d;
};

// The plane through the view-plane line from p to q (16.16 units, x to the right, y up) and the
// viewing direction of a view turned by m (2.14, the trackball's), in the object's own axes:
// `shape` (its scale and shear, or null) is undone. The normal points to the kept side's left
// of p -> q; the plane is halved until its offset fits 16.16 (|d| <= 32767). Coinciding ends
// give the zero plane.
TumbleSlicePlane ComputeTumbleSlicePlane(
    const int32_t m[9], const Transform* shape, FixedPoint2 p, FixedPoint2 q);

// "Tumble": the view items, then "Reverse Slice".
class TumbleMenu : public Menu {
public:
    explicit TumbleMenu(Pane* canvas);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;

    static constexpr int kReverseSlice = 2;

private:
    Pane* canvas_;
};

// The canvas between the tumble editor's rulers: the world's origin is the object's centre, the
// view plane's units are the object's, and the rulers and the info bar read them at the zoom.
class TumbleCanvas : public ViewCanvas, public TrackballDrag {
public:
    explicit TumbleCanvas(TumblePane* owner);
    ~TumbleCanvas() override;

    int Init(int flags) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void DrawContents(int kind) override;
    void LayoutChanged() override;
    void ScaleChanged() override;
    void GetContentRect(RECT* out) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    int KeyDown(int key, int modifiers) override;
    int DoCommand(int32_t code, int32_t arg) override;

    // Shows the object (null: none); no face selected, no slice shown, the object's centre in
    // the middle.
    void SetTarget(DesignObject* target);
    DesignObject* GetTarget() const { return target_; }

    // Pane pixels and view-plane points (16.16 units of the object, y up, as the rulers read
    // them) at the present turn, zoom and scroll.
    FixedPoint2 PixelToView(int32_t x, int32_t y) const;
    POINT ViewToPixel(FixedPoint2 p) const;
    // The view's world origin at the middle of the pane: the object's centre there.
    void CentreView();
    // The trackball's angles as 16.16 radians.
    FixedPoint3 ViewAngles() const;
    // Turns the view to the angles the slice was drawn at and shows its line (null hides it).
    void ShowSlice(Slice* slice);
    // The same for a slice's angles (16.16 radians), whether or not the slice is there.
    void ShowSlice(const FixedPoint3& angles);
    // The slice's line in pane pixels at the present turn.
    void SliceEnds(const Slice* slice, POINT* end1, POINT* end2) const;

    // The trackball, as the preview canvases turn theirs.
    void SetMatrix(const int32_t m[9]) { trackball.SetMatrix(m); }
    void GetMatrix(int32_t out[9]) const { trackball.GetMatrix(out); }
    void TurnToFace(int32_t surfaceIndex);
    Surface* GetFaceSurface(int32_t surfaceIndex);
    // Every face picked (on), or none.
    void SelectAll(int on) override;
    // The Edit menu on the slices: the current one deleted, copied, cut, pasted, duplicated;
    // Undo takes the last step back.
    int DoEditCommand(int32_t code, int32_t flags) override;
    void SetShading(int smooth) override { SetFaceShading(smooth); }
    // The opacity modifiers: opaque, translucent, transparent.
    void SetOpacity(uint16_t value) override { SetFaceOpacity(value); }
    // The pointer's pixel as a drag uses it: with Move View and Shift kept to one way of
    // turning; then snapped to the rulers (the view-plane point answered).
    FixedPoint2 ConstrainPoint(ScrollPoint* point, int flags);
    // After a click with the Surface Editor tool on a face: that face's surface opens in the
    // surface editor (the Lighting tool: the object in the lighting window).
    void OpenObjectEditor() override;

    // The edits, one step each; 0 done, negative when nothing was changed.
    int MakeSlice(FixedPoint2 start, FixedPoint2 end);
    int MoveSlice(FixedPoint2 end1, FixedPoint2 end2, int reverse);
    int ReverseSlice();
    int DeleteSlice();
    // The current slice into the editor's clipboard (0; 1 when there is none to copy).
    int CopySlice();
    // A slice record from the clipboard becomes a new slice of the object, as one step; a
    // record that is not a whole slice changes nothing and answers negative.
    int PasteSlice();
    // Edit > Undo of the last step (a second one redoes it): 1 when there was one.
    int UndoStep();
    // Face properties on the editor's edit side: the selected faces, or the whole object when
    // none is selected, one step each; 0 done, negative when nothing was changed.
    int SetFaceColor(const ModelColor& color);
    int SetFaceShading(int smooth);
    int SetFaceOpacity(uint16_t opacity);
    int ApplyFaceTexture(TextureEntry* texture);
    // A texture dragged from the Textures windoid onto a face.
    int AcceptsDrop(Pane* source) override;
    void Drop(int x, int y, Pane* source, int flags) override;

    WireframeModel* model = nullptr;
    ModelObject* object = nullptr;
    // The trackball's radius in pixels, from the object's size and the pane's.
    int32_t radius = 0;
    int sliceShown = 0;
    std::vector<int32_t> selectedFaces;

private:
    // The faces a press with the surface or lighting tool picked: its release opens the editor
    // on the first.
    std::vector<int32_t> pressedFaces_;
    void SelectFace(int32_t id, int clear);
    // 1 end 1, 2 end 2, 3 the whole line of the shown slice under the pixel; 0 none.
    int HitSlicePart(int x, int y) const;
    void DrawSliceLine(POINT p, POINT q, int ends);
    // A Move View drag's step to (x, y): the trackball turns (Shift keeps to one axis).
    void TurnStep(int x, int y, int flags);
    // Flung with momentum on, the turn goes on by the last step on the window's clock.
    void CoastStep() override;
    // The model changed: the wireframe, the slice list, the document and its views follow.
    void ModelChanged();
    int Perform(class ChangeGroup* group);
    // A new model step named `name` holding one slice change of `code` (`group` the step); null,
    // and no step begun, when it cannot be made.
    SliceChange* BeginSliceStep(int32_t code, const char* name, ChangeGroup** group);
    int EditFaces(int what, const ModelColor& color, int value, TextureEntry* texture);
    // The pixel the model's projection is offset by (the scroll pane's origin).
    IntPoint ModelOrigin() const { return IntPoint{originOffset.x, originOffset.y}; }

    TumblePane* owner_;
    TumbleMenu* menu_ = nullptr;
    DesignObject* target_ = nullptr;
    // 1 turning, 2 drawing a slice, 3 moving a slice's ends, 4 a view tool (zoom).
    int drag_ = 0;
    int part_ = 0;
    POINT press_{0, 0}, now_{0, 0};
    int32_t lastX_ = 0, lastY_ = 0;
    // With Shift, the one trackball axis a turning drag keeps to; 0 free.
    uint8_t axisMode_ = 0;
    bool needsCentre_ = true;
    bool pointerInside_ = false;
};
