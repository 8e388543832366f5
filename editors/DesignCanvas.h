// The canvas of a design view: draws the document's model in the view's projection, every
// visible object's outline in its layer's colour, the handles of the selected objects and the
// observer's icon, and draws again when the model tells of a changed object.
#pragma once
#include "editors/ViewCanvas.h"
#include "framework/Commands.h"

#include <string>
#include <vector>

class DesignObject;
class Layer;
class World;


class DesignCanvas : public ViewCanvas {
public:
    DesignCanvas();
    ~DesignCanvas() override;

    int Init(int flags) override;
    // Builds the outlines of the document's objects for this view.
    void Attach(ViewPane* owner) override;
    // Kind 10 (print) and 11 (picture) draw the model alone; the screen adds the selection's
    // handles and the observer.
    void DrawContents(int kind) override;
    // The document's model bounds as the view sees them: the scroll bars reach over the model,
    // wherever it lies.
    void GetContentRect(RECT* out) override;

    // The document's model root, or null without a document.
    DesignObject* ModelRoot() const;
    // The document's trace root (the traced pictures' groups), or null.
    DesignObject* TraceRoot() const;
    // The object dialogs on the one selected object (nothing unless exactly one is).
    void EditEntityProperties();
    void EditProperties();
    // The "Anchor URL" box over the selection (AnchorDialog.cpp): it starts from the one
    // selected object's anchor, else empty; OK sets the anchors as one undoable step.
    void EditAnchor();
    // The selection whose handles are drawn: DesignObject pointers, not owned.
    DynArray* editList = nullptr;

    // Selecting, creating and dragging (DesignCanvasTools.cpp).
    // A double click selects as a click does, then opens the entity dialog on the one selected
    // object; with a creation tool it stays the creation tool's (it closes an outline).
    void MouseDown(int x, int y, int flags) override;
    int HitTest(int x, int y, int flags) override;
    int DrawToolFeedback(int flags) override;
    void ApplyToolEdit(int flags) override;
    void CreateObject(int x, int y, int flags) override;
    void SelectInRect(const RECT& rect, int flags) override;
    void PrepareFeedback(int x, int y, int flags, FeedbackStep step) override;
    int DragSelection() override;
    int CanDragToLibrary() override;
    // Shape, opacity and placement bits of the selected objects, a group, several objects.
    int GetSelectionState() const override;
    int CopySelectionForLibrary() override;
    void GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point) override;
    int SelectionRefusesTransform() override;
    // Toggles with clear 0, replaces with 1; 1 when the object was refused (another room).
    int SelectObject(DesignObject* object, int clear);
    // Scrolls the middle of the object's bounds to the middle of what the view shows.
    void CentreOnObject(DesignObject* object);
    // Scrolls so that the middle of the box shows in the middle of the view; that pixel.
    ScrollPoint ShiftToMiddle(const FixedPoint3& lo, const FixedPoint3& hi);
    void SelectAll(int on) override;
    bool IsSelected(const DesignObject* object) const;
    int DepthAxis() const;
    // The range new objects are built in along an axis: the design pane's (its depth ruler's).
    void GetDepthRange(int axis, Fixed* upper, Fixed* lower) const;
    // The shape and part new objects take (the shape palette's choice): 1 straight, 2 cone,
    // 4 ellipsoid; part 1, 2 or 3.
    int16_t creationShape = 1;
    int16_t creationPart = 1;
    // The group a dragged or new object goes into; the model root when none.
    DesignObject* dropTarget = nullptr;
    // The object under a pixel that the dragged objects would go into (a room, else the model
    // root); it becomes dropTarget.
    DesignObject* DropTargetAt(ScrollPoint pixel);
    // The observer dragged with tool 10 (moved) or 11 (turned).
    void ApplyObserverDrag();
    // The observer moved or turned: its icon goes from its previous place to its new one on the
    // screen; a view that does not show the previous place draws again.
    void RedrawObserver();
    // The world point rotation and resize turn about, with its depth.
    FixedPoint3 referenceWorld3{0, 0, 0};
    // The document's centre point (world) as the view last took it from the preferences.
    FixedPoint3 centrePoint{0, 0, 0};
    void SetCentrePoint(Fixed x, Fixed y, Fixed z) { centrePoint = FixedPoint3{x, y, z}; }
    // Scrolls the world point to the middle of what the view shows and draws again.
    void CentreOnPoint(const FixedPoint3& lo, const FixedPoint3& hi);

private:
    // One handler per tool: what a press picks up (HitTest) and what the drag's end changes
    // (ApplyToolEdit), each answering 0 when its edit was made.
    struct Pressed;
    struct ToolEdit;
    bool PressObserver(int x, int y, int flags);
    int PressObject(Pressed* press, int flags);
    void PressWithSelect(Pressed* press);
    void PressWithEditorTool(Pressed* press);
    void PressWithHandle(Pressed* press);
    void PressWithSkew(Pressed* press);
    void PressWithConnect(Pressed* press);
    // Whether the edit was made.
    bool EditWithSelect(ToolEdit& e);
    bool EditWithConnect(ToolEdit& e);
    bool EditWithRotate(ToolEdit& e);
    bool EditWithSkew(ToolEdit& e);
    bool EditWithResize(ToolEdit& e);

    // Where the icon on the screen shows the observer: what the last full drawing or icon
    // redraw put there.
    bool iconShown_ = false;
    FixedPoint3 iconPosition_{0, 0, 0};
    FixedPoint3 iconAngles_{0, 0, 0};

    // Outlines are kept in pixels of one zoom and one orientation: a change of either rebuilds.
    void KeepOutlinesCurrent();
    Fixed builtZoom_ = 0;
    int builtOrientation_ = 0;

    // ---- Edit commands, object commands and keys (DesignCanvasCommands.cpp) ----
public:
    // Edit menu codes ('UNDO', 'COPY', 'CUTT', 'CLER', 'PAST', 'DUPL', 'HIAL', 'SHAL', 'LOCK',
    // 'UNLK') and the view's object commands; 0 for codes it does not know.
    int DoCommand(int32_t code, int32_t arg) override;
    // What the view's command table asks of the selection, each one undoable step.
    int DoEditCommand(int32_t code, int32_t flags) override;
    void Group(int on) override;
    void SetColor(const RGB16& colour) override;
    void SetOpacity(uint16_t value) override;
    void SetSides(int32_t count, int isSides) override;
    void ResetTransform(int toolId) override;
    void SetObjectFlag(int which, int flags, int on) override;
    // Smooth (1) or flat (0) shading of the selected objects, as one step.
    void SetShading(int smooth) override;
    // The arrow keys nudge the selection.
    void NudgeSelection(int key, int modifiers) override;
    // Tab selects the object after the last selected one in its owner's members (Shift: before
    // the first), wrapping at the model's ends; groups passed are walked through on the way.
    void SelectNext(int key, int modifiers) override;
    // The source and the copy of the last Duplicate: while the copy alone is selected, the next
    // Duplicate repeats the step between them.
    DesignObject* lastDuplicateSource = nullptr;
    DesignObject* lastDuplicateCopy = nullptr;

    // ---- The strip at the bottom of the view and the entity link (DesignCanvasStrips.cpp) ----
    // Pointer moves without a button: the strips the guide flags ask for (8 anchor and entity
    // class, 16 text label).
    void MouseMoved(int x, int y, int flags) override;
    // The anchor of the object under the point; with force the last one again.
    void ShowHoverOutline(int x, int y, int force);
    // The object's '!txt' text label.
    void ShowHoverLabel(int x, int y, int force);
    // The entity class of the object under the point.
    void DrawStatusStrip(int x, int y, int force);
    // The strip with what it shows now, into the canvas being drawn.
    void RedrawStrip();
    int HasSingleSelection();
    // What the strip shows now.
    const std::string& GetStripText() const { return stripText; }
    // The objects whose strip was drawn last; cleared when they leave the model.
    DesignObject* anchorShown = nullptr;
    DesignObject* labelShown = nullptr;
    DesignObject* classShown = nullptr;
    std::string stripText;

    // ---- Drops, hover help, secondary editors and layer changes (DesignCanvasDrops.cpp) ----
    // A texture dropped on an object textures it (or the selection it belongs to); a library
    // item's objects are pasted at the drop point.
    void DragOver(int x, int y, void* value) override;
    void DragLeave() override;
    void Drop(int x, int y, Pane* source, int flags) override;
    // Draws (on 1) or takes away (0) the marks that show the object a drag would drop on.
    void HighlightDropTarget(DesignObject* object, int on);
    // Tools 61, 74 and 106: the surface editor, lighting window or tumble editor on the object.
    void OpenObjectEditor() override;
    // 5 the selection moved into the layer, 4 the layer deleted, 6 locked or hidden. Answers 1.
    int LayerChanged(Layer* layer, int action) override;
    // The tool's help text on the info line while no drag runs.
    void ShowHoverHelp(int x, int y, int flags);
    // What a Select click at the pixel hits becomes the selection, whatever the tool; nothing is
    // left to drag.
    void PickAt(int x, int y);
    // The object a drag over the view would drop on (the model root for none), and its value.
    DesignObject* dragHover = nullptr;
    void* dragValue = nullptr;
};

// The design canvases that exist now, in the order they were made.
std::vector<DesignCanvas*> LiveDesignCanvases();

// Every design canvas draws again at the next paint; the model calls it on its change notices.
void InvalidateDesignCanvases();
// Only the canvases that show that world (every one for none): a document read or imported
// outside any window does not make the open ones draw again.
void InvalidateDesignCanvasesOf(const World* world);

// While one lives, InvalidateDesignCanvases only notes that it was asked; the last one to go
// invalidates the canvases once. An edit of many objects holds it over their change notices.
class HeldCanvasInvalidation {
public:
    HeldCanvasInvalidation();
    ~HeldCanvasInvalidation();
    HeldCanvasInvalidation(const HeldCanvasInvalidation&) = delete;
    HeldCanvasInvalidation& operator=(const HeldCanvasInvalidation&) = delete;
};
