// The editing surface of an orthographic editor: a scroll pane inside its view pane that owns
// the view's projection, draws the guides and ruler lines over what a subclass draws, and turns
// presses, drags and releases into the tools' tracks. A drag that leaves the canvas scrolls it.
#pragma once
#include "editors/ScrollPane.h"
#include "framework/Ruler.h"
#include "framework/ToolIds.h"

class ChunkStream;
#include <memory>
#include <vector>

class DesignObject;
class DesignViewState;
class DynArray;
class File;
class K_Offscreen;
class Layer;
class ViewPane;
class CreationTrack;
class SelectionTrack;
class TransformTrack;

// What HitTest answers when the press may not select: no drag starts.
constexpr int kHitRefused = 128;

// The tracker a tool has (ViewCanvas::TrackerOf).
enum class TrackerKind : int {
    kNone = 0,
    kCreate = 1, // draws the outline a new object gets
    kSelect = 2, // picks, rubber-bands and drags
    kTransform = 3, // rotates and resizes the selection
};

// What a tracker is given.
enum class TrackStep : int {
    kPress = 1,
    kMove = 2, // the pointer moved inside the canvas
    kRelease = 3,
    kOutside = 4, // a held move outside the canvas: the view scrolls
};

// Where a track stands (ViewCanvas::GetTrackState).
enum class TrackState : int16_t {
    kIdle = 0,
    kPressed = 1, // the button is down and the pointer has not moved yet
    kRubberBand = 2, // a selection rectangle follows the pointer
    kDragging = 3, // an outline is being drawn, or the selection moved or transformed
};

// What DrawEditFeedback draws of the selection's dragged outline.
enum class FeedbackStep : int {
    kFollow = 1, // drawn again where the pointer is
    kStart = 2, // drawn for the first time
    kShow = 3, // drawn where it was, when it is not on screen
    kFinish = 4, // taken off for good: the drag ended
    kTakeOff = 5, // taken off, to be drawn again by the next move
};

// How ResetTrack resets.
enum class TrackReset : int {
    // The track is over: paths, drag list and feedback cleared; the read-outs follow the pointer.
    kEnd = 1,
    // A drag starts from the press: its angles and read-outs start there.
    kPrepare = 2,
};

// What DrawRubberShape does with the inverted rubber shape.
enum class RubberStep : int {
    kMove = 0, // taken off where it was and drawn where the pointer is
    kErase = 1, // taken off
    kDraw = 2, // drawn where the pointer is, unless it is shown
};

// Which read-outs the info bar shows (ViewCanvas::UpdateInfoFields).
enum class InfoPhase : int {
    kPointer = 1, // the pointer moving
    kDrag = 2, // a drag under way, by its tool
};

// What RecordPoint does with the drag's paths.
enum class PathStep : int {
    kClear = 0, // both emptied
    kAppend = 1, // the point added to both
};

// The bits of the canvas's track flags.
enum TrackFlag : uint8_t {
    kTrackFlagMoved = 2, // the pointer left the press's pixel
};

// Where a Select drag stands (ViewCanvas::GetDropState).
enum class DropState : int32_t {
    kNone = -1, // no drag yet
    kOutside = 0, // off the view and its rulers: the objects would fall nowhere
    kCanvas = 1, // over the canvas
    kLibrary = 3, // over the Textures panel, whose library would take the objects
    kDropping = 4, // released over that panel
};

// What the trackers ask of the canvas's subclass: what a press picks up, the outline a drag
// shows and the edit it ends in. Here nothing is picked and nothing changes.
class TrackEdits {
public:
    // What the press at the pixel hit (the drag list filled); 0 nothing, kHitRefused no drag.
    virtual int HitTest(int, int, int) { return 0; }
    virtual int DrawToolFeedback(int) { return 0; }
    virtual void PrepareFeedback(int, int, int, FeedbackStep) {}
    // The drag's edit, at its release.
    virtual void ApplyToolEdit(int) {}
    // A creation tool's outline (the drag's view points) becomes an object.
    virtual void CreateObject(int, int, int) {}
    virtual void SelectInRect(const RECT&, int) {}
    // Copies the selection into the drag list; answers its size.
    virtual int DragSelection() { return 0; }
    // Only design views know which objects refuse: a skew or resize of rigid objects alone.
    virtual int SelectionRefusesTransform() { return 0; }
    // Whether the selection may be dragged into a library as an item: whole objects only.
    virtual int CanDragToLibrary() { return 0; }
    // The selection onto the object clipboard for a library: 0 copied.
    virtual int CopySelectionForLibrary() { return -1; }

protected:
    ~TrackEdits() = default;
};

class ViewCanvas : public ScrollPane, public TrackEdits {
public:
    ViewCanvas();
    ~ViewCanvas() override;

    // Creates the projection; guides on, black lines, the Select tool.
    virtual int Init(int flags);
    // A canvas made again for the same view keeps the old projection's orientation and number.
    virtual void Attach(ViewPane* owner);
    virtual void DrawContents(int kind);
    virtual void SetShading(int) {}

    // Pane operations.
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void SetScale(double value) override;
    // The view commands every canvas takes (zoom, grid, origin, orientation); none while a
    // track runs. Non-zero when the code was taken.
    int DoCommand(int32_t code, int32_t flags) override;
    // The rows that act on the subclass's selection, through the operations below.
    int DoSelectionCommand(int32_t code, int32_t flags);
    // Backspace (and Delete, which reaches the canvas as Backspace) clears the selection, Tab
    // selects the next object, Space goes back to the previous tool (Ctrl: steps the tool's
    // sub-palette), the arrows nudge. None while the left button is held.
    int KeyDown(int key, int modifiers) override;

    // Draws the view into a picture file of the document's export settings (formats 14 JPEG,
    // 24 BMP and 29 PNG); the file is replaced only once the whole picture is written. 0 when
    // written, negative on failure or for a format without a writer.
    virtual int ExportPicture(File* file, int32_t format);
    // The picture's rectangle by the export settings: the preset's size, else the stored one.
    RECT PictureRect();

    // The full-height (axis 1) or full-width line at a pixel that a ruler's dragged marker shows,
    // inverted.
    void DrawRulerLine(int position, int axis, RulerLine style);
    void CancelTracking();
    // Chooses the info bar's read-outs.
    void UpdateInfoFields(InfoPhase phase);
    void SetGuideFlags(uint8_t flags) { guideFlags = flags; }
    void SetCoordinateMode(uint8_t mode) { coordinateMode = mode; }
    void SetGuideColor(const RGB16& colour) { guideColour = colour; }
    uint8_t GetGuideFlags() const { return guideFlags; }
    uint8_t GetCoordinateMode() const { return coordinateMode; }
    RGB16 GetGuideColor() const { return guideColour; }
    void SetMarkerColor(const RGB16& colour) { markerColour = colour; }

    // The trackers, each given a TrackStep and handing it to its tracker object
    // (ViewTrackers.h). Creation tools draw an outline, selection tools pick and drag, the
    // rotate and resize tools transform the selection.
    void CreationTracker(TrackStep step, int x, int y, int flags);
    void SelectionTracker(TrackStep step, int x, int y, int flags);
    void TransformTracker(TrackStep step, int x, int y, int flags);
    static TrackerKind TrackerOf(int tool);
    // The cursor kind the pointer shows over the canvas with the tool (Ctrl turns the zooms).
    static int ToolCursor(int tool, bool ctrl);
    // The rubber shape of the tool's drag, inverted.
    void DrawRubberShape(RubberStep step);
    // Draws only: the document changes where the drag ends (CommitDrag).
    void DrawEditFeedback(int x, int y, int flags, FeedbackStep step);
    // The drag's release: its outline taken off, the tool's edit applied to the selection when
    // the drag showed one (or the selection refuses a transform, so the edit says why), the
    // track reset.
    void CommitDrag(int x, int y, int flags);
    void PrepareTrack() { ResetTrack(TrackReset::kPrepare); }
    void ResetTrack(TrackReset how);
    void RecordPoint(FixedPoint2 world, ScrollPoint pixel, PathStep how);
    // Resize factors (16.16) from a drag that moved anchor to current about reference.
    static FixedPoint2 ScaleFactors(ScrollPoint current, ScrollPoint anchor, ScrollPoint reference,
        bool uniform);
    // Before an editor opens on what a click hit (the drag list): in a design view, a warning
    // unless exactly one object was hit, and 1 (refused) when a hit object is rigid; else 0.
    int CheckEditListSize();
    // Path tools: whether the point closes the outline.
    bool ClosePathCheck(int x, int y, int flags);
    // Whether a vertex at the pixel keeps the outline convex.
    bool CheckPathPoint(int x, int y);
    // The drag's angle in degrees (16.16) about the rotation centre, snapped with Shift.
    Fixed DragAngle(int x, int y, int flags) const;
    // The pixel to the rulers (lastWorldPoint), with the drag's angle (pointAngle) for the
    // info bar.
    void SnapToRulers(int x, int y, int flags);

    // After a full redraw: what a running drag showed is drawn again over the new picture.
    void RedrawTrackFeedback();
    // The reference mark that resizing and rotating turn about, inverted; at referencePoint.
    void InvertReferenceMark();
    // A Ctrl-click puts the mark at the pixel (the old one goes).
    void MarkReference(int x, int y);

    // After a click with the Edit Surface, Lighting or Slice tool that hit an object: the
    // subclass opens its editor on it. The track ends here.
    virtual void OpenObjectEditor() { ResetTrack(TrackReset::kEnd); }
    // The view pane's layer actions that touch the canvas's selection; 0 here.
    virtual int LayerChanged(Layer*, int) { return 0; }
    // The selection summary the menus enable and check their items by: 0 without a selection.
    virtual int GetSelectionState() const { return 0; }
    // The selection dropped onto a library window: named by the user ("Save object as"), a name
    // no item has, then copied and added to the library as a new item.
    void DragObjects(class LibraryDropTarget* target);
    // The pixel and view point that resizing and rotating turn about: the view's centre here.
    virtual void GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point);
    // The keys' selection steps; nothing here.
    virtual void NudgeSelection(int, int) {}
    virtual void SelectNext(int, int) {}
    // What the command table's rows ask of the subclass's selection; nothing here. The Edit
    // menu's codes answer 0 or more when taken, negative (a beep) when refused.
    virtual int DoEditCommand(int32_t, int32_t) { return 0; }
    virtual void SelectAll(int) {}
    virtual void Group(int) {}
    virtual void SetColor(const RGB16&) {}
    virtual void SetOpacity(uint16_t) {}
    virtual void SetSides(int32_t, int) {}
    virtual void ResetTransform(int) {}
    // which: 1 lock, 2 hide; on 1 sets, 0 clears.
    virtual void SetObjectFlag(int, int, int) {}

    DesignViewState* GetViewState() const { return viewState; }
    ViewPane* GetOwnerPane() const { return ownerPane; }
    TrackState GetTrackState() const { return trackState_; }
    // The tool the next press tracks with; a track under way keeps the one it began with.
    int GetTool() const { return tool_; }
    void SetTool(int toolId) { tool_ = toolId; }
    // A track under way ends where it stands: its rubber shape is taken off and the track reset.
    void AbandonTrack();
    // A track runs and the pointer has not left the pixel it was pressed at.
    bool AtPress() const
    {
        return trackState_ != TrackState::kIdle && !(trackFlags_ & kTrackFlagMoved)
            && currentPoint.x == anchorPoint.x && currentPoint.y == anchorPoint.y;
    }
    // The view point of the last press, move or release, snapped to the rulers.
    FixedPoint2 GetLastWorldPoint() const { return lastWorldPoint_; }
    DropState GetDropState() const { return dropState_; }
    // How many objects the drag acts on.
    size_t GetDragCount() const { return dragList_.size(); }
    // The pixel the last rotate or resize turned about, and whether a Ctrl-click marked it.
    ScrollPoint GetRotationCentre() const { return rotationCentre_; }
    bool IsReferenceMarked() const { return referenceMarked_; }
    // The screen point the drag frame stands at; -256, -256 when none is shown.
    POINT GetDropFramePoint() const { return lastFeedbackScreenPoint_; }

protected:
    DesignViewState* viewState = nullptr;
    ViewPane* ownerPane = nullptr;
    RGB16 guideColour{0, 0, 0};
    RGB16 markerColour{0, 0, 0};
    uint8_t guideFlags = 1;
    uint8_t coordinateMode = 0;
    int32_t paneKind = 0;

    // What a subclass's press, hit test, feedback and edit may ask of the track under way.
    // The objects the drag acts on, in the order the press picked them.
    const std::vector<DesignObject*>& GetDragList() const { return dragList_; }
    void AddToDragList(DesignObject* object) { dragList_.push_back(object); }
    // Nothing to drag, and no selection drag marked.
    void ClearDragList();
    // The drag's view points (snapped); for resize the first is the fixed one.
    const std::vector<FixedPoint2>& GetWorldPath() const { return worldPath_; }
    // The view point a drop or a subclass's own track stands at.
    void SetLastWorldPoint(FixedPoint2 point) { lastWorldPoint_ = point; }
    // The pointer left the pixel of the press.
    bool PointerMoved() const { return (trackFlags_ & kTrackFlagMoved) != 0; }
    // The angle (degrees, 16.16) and the resize factors (16.16) the feedback shows.
    Fixed GetShownAngle() const { return angle_; }
    FixedPoint2 GetShownScale() const { return scale_; }
    // The view point resizing and rotating turn about, as the reference mark set it.
    FixedPoint2 GetReferenceWorld() const { return referenceWorld_; }
    // A press on the observer's icon drags the observer with `observerTool` (moved or turned)
    // from `start` (its view point); the pressed tool comes back when the drag ends.
    void DragObserverWith(int observerTool, FixedPoint2 start);
    // The angle goes back to where the last drag started it.
    void RestorePressAngle() { angle_ = angleAtPress_; }
    // The press starts the drag at once: the next moves follow it without a rubber band.
    void DragFromPress() { trackState_ = TrackState::kDragging; }
    // The press ends here, as its release would: the pressed tool's tracker is given the
    // release at the pixel.
    void ReleaseAtPress(int x, int y, int flags);
    // What a press with `toolId` would pick at the pixel, outside any track: the canvas keeps
    // its tool and nothing is left to drag.
    void HitTestWithTool(int toolId, int x, int y, int flags);

protected:
    // The pixel box the canvas draws in: the pane, cut at the world's edge.
    RECT DrawBox() const;
    // The library a drag released at the pane point would drop the selection into: the one the
    // front frame's Textures panel shows, when the point lies over that panel, the panel is
    // shown and its library can be written; else null. Sets libraryReadOnly_.
    class LibraryDropTarget* LibraryAt(int x, int y);
    // The drag frame on the screen over the panel: drawn at the pane point (the last one is
    // taken away first), or taken away.
    void ShowDropFrame(int x, int y);
    void EraseDropFrame();
    void ShowToolCursor(bool dragging, int x, int y, int flags);
    // The canvas with its rulers above and to the left: where dragged objects can still land.
    RECT AreaWithRulers() const;

private:
    // The trackers work the track's state through the canvas's own steps.
    friend class CreationTrack;
    friend class SelectionTrack;
    friend class TransformTrack;
    std::unique_ptr<CreationTrack> creation_;
    std::unique_ptr<SelectionTrack> selection_;
    std::unique_ptr<TransformTrack> transform_;

    // Gives the step to the tracker; false for a tool without one.
    bool RunTracker(TrackerKind tracker, TrackStep step, int x, int y, int flags);
    // Draws the inverted rubber shape for the given points (pixels).
    void InvertShape(const std::vector<ScrollPoint>& points, bool closed);
    void InvertToolFeedback(int flags);
    std::vector<ScrollPoint> RubberPoints() const;
    std::vector<ScrollPoint> rubberShown_;
    bool rubberClosed_ = false;
    bool rubberOn_ = false;
    // The last place and keys a held move was tracked at: the repeats while the pointer rests
    // change nothing.
    ScrollPoint trackedPoint_;
    int trackedFlags_ = -1;
    bool liveLineShown_ = false;
    int liveLineAt_ = 0;
    bool pointerWasInside_ = false;

    int32_t tool_ = kToolSelect;
    TrackState trackState_ = TrackState::kIdle;
    int32_t pressFlags_ = 0;
    uint8_t trackFlags_ = 0;
    // The view point of the last press, move or release, snapped to the rulers, and the drag's
    // angle there (degrees, 16.16) as the info bar shows it.
    FixedPoint2 lastWorldPoint_{0, 0};
    Fixed pointAngle_ = 0;

    // The drag's points: pixels and view points (snapped); for resize the first is the fixed one.
    std::vector<ScrollPoint> pixelPath_;
    std::vector<FixedPoint2> worldPath_;
    // The objects the drag acts on, not owned.
    std::vector<DesignObject*> dragList_;
    bool dragSelection_ = false;
    // Degrees, 16.16: the drag's angle now, at the press and at the last feedback.
    Fixed angle_ = 0, angleAtPress_ = 0, anglePrevious_ = 0;
    int32_t feedbackFlags_ = 0;
    bool feedbackShown_ = false;
    FixedPoint2 scale_{0x10000, 0x10000};
    // The point the rotation turns about, in pixels.
    ScrollPoint rotationCentre_;
    FixedPoint2 referenceWorld_{0, 0};
    // A Ctrl-click marked the reference point (referencePoint, referenceWorld).
    bool referenceMarked_ = false;
    // What the next feedback shows; DrawEditFeedback takes them over as it draws.
    Fixed angleNext_ = 0;
    FixedPoint2 scaleNext_{0x10000, 0x10000};

    DropState dropState_ = DropState::kNone;
    // 1 unless the Textures panel shows a library that can be written.
    int32_t libraryReadOnly_ = 1;
    POINT lastFeedbackScreenPoint_{-256, -256};
};
