// The surface editor: one surface of one object shown flat, from its outside or its inside, with
// the decals and openings on it. Its tools draw new features (rectangles and regular polygons),
// select them (a click, Shift to add or take out, a rubber band), move them, move one of their
// corners or edges; every edit is one change group of the surface editor that Edit > Undo takes
// back and a second Undo redoes. The canvas holds the surface and its edits; round it stand its
// pane (SurfacePane.h), its "Surface" menu (SurfaceMenu.h) and the document's side of its window
// (SurfaceWindowChild.h), which the document opens as its window kind 'N'.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "editors/DesignViewState.h"
#include "editors/ViewCanvas.h"
#include "framework/ToolIds.h"
#include "model/ModelObject.h"
#include "platform/Fixed.h"

class DesignFeature;
class DesignObject;
class DesignSurface;
class SurfacePane;
struct SurfaceTexturePlacement;

// The tools, by what they do to a surface's features.
enum : int32_t {
    kSurfaceToolRegular = kToolPolygon,
    kSurfaceToolRectangle = kToolRectangle,
    kSurfaceToolIrregular = kToolIrregular,
    kSurfaceToolSelect = kToolSelect,
    kSurfaceToolHide = kToolHide,
    kSurfaceToolCorner = kToolHandle,
    kSurfaceToolRotate = kToolRotate,
    kSurfaceToolLock = kToolLock,
    kSurfaceToolResize = kToolResize,
    kSurfaceToolPick = kToolEyedropper,
    kSurfaceToolTumble = kToolSlice,
    kSurfaceToolTumbleToo = kToolLighting,
    kSurfaceToolZoomOut = kToolZoomOut,
    kSurfaceToolZoomIn = kToolZoomIn,
};
// The side commands of the Surface menu: a feature on the side shown only, on both sides, on
// the other side only.
enum : int32_t {
    kSurfaceSideThis = 'a',
    kSurfaceSideBoth = 'b',
    kSurfaceSideOther = 'c',
};
// What a new feature is: a decal covers the surface, an opening lets one see (and walk) through.
constexpr uint16_t kSurfaceDecalOpacity = 0xFFFF;
constexpr uint16_t kSurfaceOpeningOpacity = 0;
// The grid step in units while the rulers have none to give: pasted features move by whole
// steps, a first Duplicate stands one step right and one down, Ctrl+arrow nudges by one.
constexpr int kSurfaceFallbackGridStep = 8;
// The corners a regular polygon may have.
constexpr int32_t kSurfaceFewestSides = 3;
constexpr int32_t kSurfaceMostSides = 32;

// The surface editor's canvas: the surface flat between the pane's rulers. The drawing tools
// (rectangle, polygon, irregular) run the view's creation track, snapped to the rulers, with the
// size on the info bar; the tools that act on features take the press themselves.
class SurfaceCanvas : public ViewCanvas {
public:
    explicit SurfaceCanvas(SurfacePane* owner);
    ~SurfaceCanvas() override;

    int Init(int flags) override;
    void DrawContents(int kind) override;
    void LayoutChanged() override;
    void ScaleChanged() override;
    // The end of a creation track: the outline in the view's points becomes a feature.
    void CreateObject(int x, int y, int flags) override;
    // The tumble editor on the object whose surface this is.
    void OpenObjectEditor() override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    int KeyDown(int key, int modifiers) override;
    int DoCommand(int32_t code, int32_t arg) override;
    // A texture dragged from the Textures windoid: dropped on a feature it textures it (the
    // whole selection when the feature is selected), dropped on the bare surface it textures
    // the side shown; one step, the selection unchanged.
    int AcceptsDrop(Pane* source) override;
    void Drop(int x, int y, Pane* source, int flags) override;

    // The surface shown (its owner the object); the outlines are made for it and the view
    // fitted to it. Null lets the shown one go.
    void SetSurface(DesignSurface* value);
    DesignSurface* GetSurface() const { return surface_; }
    DesignObject* GetObject() const { return object_; }
    // 8 the outside (side 2), 7 the inside (side 0); the selection keeps only features of both
    // sides or of the side shown.
    void ShowSide(int orientation);
    int GetOrientation() const { return viewState != nullptr ? viewState->GetOrientation() : 8; }

    const std::vector<DesignFeature*>& Selection() const { return selection_; }
    int IsSurfaceSelected() const { return surfaceSelected_; }
    // With a feature: Shift (4) toggles it, else it alone is selected; none without Shift
    // empties the selection.
    void SelectItem(DesignFeature* feature, int flags);
    // Every feature that is neither hidden nor locked; the surface itself when there are none.
    void SelectAll(int on) override;
    // Bits of the selection for the menus: 0x100 rotated, 0x200 scaled, 0x8000 an opening;
    // 0x10 opaque, 0x20 translucent, 0x40 transparent. 0 without a selection.
    int GetSelectionState() const override;

    // Pane pixels to the surface's plain plane (16.16), and back.
    FixedPoint2 PaneToPlane(int x, int y) const;
    POINT PlaneToPane(const FixedPoint2& p) const;
    // A view point (as the rulers give it) on the plain plane.
    FixedPoint2 ViewToPlane(const FixedPoint2& v) const;
    // The rulers' grid steps in units (16.16), horizontal then vertical.
    FixedPoint2 GridSteps() const;
    // The colour and texture of what lies under the pane point go to the pane: a feature's, else
    // the side shown of the surface (Ctrl, 8: the other side). 1 when something was picked.
    int PickColor(int x, int y, int flags);
    // The colour on the selected features, or on the side shown of the selected surface, as one
    // step; nothing without a selection.
    void ApplyColor(const ModelColor& colour);
    // The opacity (0xFFFF opaque, 0x8000 translucent, 0 open) of the selected features, or of
    // the selected surface, as one step.
    void SetOpacity(uint16_t value) override;
    void SetColor(const RGB16& colour) override;
    // Smooth (1) or flat (0) shading of the side shown of the selected surface, as one step.
    // Features are always flat: with features selected nothing changes, and asked to smooth
    // them the editor says so.
    void SetShading(int smooth) override;

    // The texture on the selected features, or on the side shown of the selected surface, as
    // one step; nothing without a selection.
    void ApplyChosenTexture(class TextureEntry* texture);

    // Undoes (or redoes) the surface editor's last edit; 0 when the last edit is not one.
    int UndoSurfaceEdit();

    // The commands over the selection, each one step (nothing without a selection):
    // its stacking order moved by `delta` places within its side (±32000 to the ends), ...
    void ChangeOrder(int32_t delta);
    // ... the side it lies on (kSurfaceSideThis, Both or Other, as the side shown sees them),
    void SetFeatureSide(int32_t command);
    // ... the number of corners of its regular polygons (3..32),
    void SetSides(int32_t count, int isSides) override;
    // ... its rotation (kSurfaceToolRotate) or its scale (kSurfaceToolResize) taken back to none.
    void ResetTransform(int tool) override;
    // Hide (which 2) or lock (which 1) the selection, Ctrl hiding it from the 3-D view
    // only; or, with apply 0, show or unlock every feature (Ctrl: show in the 3-D view).
    void SetObjectFlag(int which, int modifiers, int apply) override;

private:
    void FitView();
    void SetupView();
    void ProjectOutlines();
    // The features still on the surface: a feature taken off by an undo leaves the selection.
    void KeepLiveSelection();
    void CreateFeature(int x0, int y0, int x1, int y1);
    void MoveSelection(int x0, int y0, int x1, int y1, int flags);
    void SelectInBand(int x0, int y0, int x1, int y1, int flags);
    // The features a band between two pane points encloses that pass `mode` (the surface's
    // SelectInRect); `whole`, when given, tells whether it enclosed the surface itself.
    std::vector<DesignFeature*> FeaturesInBand(
        int x0, int y0, int x1, int y1, int mode, bool* whole) const;
    // A Hide or Lock band let go at (x, y): what it encloses is hidden or locked, one step.
    void FlagBand(int x, int y, int flags);
    // The group performed as the document's one undoable step.
    void Perform(class ChangeGroup* group, const char* name);
    // The change made to the features or, with none, to the surface itself on the side shown,
    // and done under `name`.
    void PerformOnTargets(
        class ChangeGroup* group, const std::vector<DesignFeature*>& features, const char* name);
    // The side a change record names: the side shown for the whole surface, else both.
    int EditedSide(bool whole) const;
    void DrawFeedback();
    // The selection moved from a to b on the plain plane, one step.
    void Nudge(const FixedPoint2& a, const FixedPoint2& b);
    // The edit commands: the selection into the clipboard (0 written), taken off the surface
    // as one step, and the clipboard's features put on this surface as one step, selected.
    class DesignDocument* EditDocument() const;
    int CopySelection();
    void ClearSelection(const char* name);
    void Paste();
    // Copies of the selection pasted back: the first stands one grid step off its original;
    // when the copies of the last Duplicate were moved since, the next copies repeat that move.
    void Duplicate();
    // The clipboard read into new features (an alert for a damaged record): 0 with features.
    int ReadPasted(std::vector<DesignFeature*>* pasted);
    // The new features put on the surface as one step, moved by `move` (plane units), on the
    // side, and selected.
    void PlaceCopies(const std::vector<DesignFeature*>& pasted, FixedPoint2 move, int16_t side,
        const char* name);
    // The move putting the first pasted feature's middle at the last click (the pane's middle
    // when there was none in view), in whole grid steps.
    FixedPoint2 PasteMove(const DesignFeature* first) const;
    void ApplyTexture(class TextureEntry* texture, const std::vector<DesignFeature*>& features);

    // The tools that act on the features under the pointer (SurfaceCanvasTools.cpp): what a
    // press holds, the drag's feedback and the edit at the release.
    void PressFeatureTool(int x, int y, int flags);
    void DrawFeatureToolFeedback();
    void ReleaseFeatureTool(int x, int y, int flags, int moved);
    // Hides or locks (Ctrl: hides from the 3-D view, unlocks) the features, one step.
    void FlagFeatures(const std::vector<DesignFeature*>& features, int tool, int ctrl);
    // A new corner where the pointer ends on a held edge, or the held corner removed.
    void EditCorner(int x, int y, int flags);
    void RotateSelection(int x, int y, int flags);
    void ResizeSelection(int x, int y, int flags);
    // The selection's bounds in the plain plane; false without a selection.
    bool SelectionBounds(FixedPoint2* low, FixedPoint2* high) const;
    // The turn of a rotate drag in degrees, counter-clockwise as the pane shows it (Shift: 15
    // degree steps), about the pane point (cx, cy).
    double DragDegrees(int x, int y, int flags) const;
    // A resize drag's factors about its pivot (both plain plane), Shift keeping the proportions.
    void ResizeFactors(int x, int y, int flags, FixedPoint2* pivot, Fixed* fx, Fixed* fy) const;
    // A group of one record of `code` with every selected feature, performed as `name`.
    class ChangeRecord* StartSelectionEdit(class ChangeGroup** group, int32_t code);

    SurfacePane* owner_;
    DesignObject* object_ = nullptr;
    DesignSurface* surface_ = nullptr;
    // The view fits the surface at the next layout with a size.
    bool needsFit_ = false;
    bool fitting_ = false;
    std::vector<DesignFeature*> selection_;
    int surfaceSelected_ = 0;

    // The drag in progress: pressed, where, what it holds.
    int pressed_ = 0;
    int moved_ = 0;
    int startX_ = 0, startY_ = 0, curX_ = 0, curY_ = 0;
    int heldMark_ = 0; // 1 a corner, 2 an edge, 8 the whole selection, 0 a rubber band
    DesignFeature* held_ = nullptr;
    int16_t heldIndex_ = -1;
    int dragTool_ = 0;
    // The last click (or drop) on the pane since the surface was shown, where pastes land.
    POINT lastClick_{0, 0};
    bool hasClick_ = false;
    // The feature first in the selection at the last Duplicate; none after any other selecting.
    DesignFeature* lastDuplicate_ = nullptr;
    // The rotate and resize drags' pivot, as a pane point.
    POINT pivot_{0, 0};
    // The Surface menu, shown in the bar while the editor's window is active.
    class SurfaceMenu* menu_ = nullptr;

    // Surface Properties (SurfaceCanvasProperties.cpp) and the hover help and labels
    // (SurfaceCanvasHover.cpp).
public:
    // The help text on the info line; with the preferences' labels on, the strip at the foot of
    // the pane names the label of the feature or surface under the pointer.
    void MouseMoved(int x, int y, int flags) override;
    void ShowHoverLabel(int x, int y, int force);
    const std::string& GetLabelText() const { return labelText_; }
    // A right click, or a double click with the Select tool, selects what it lands on and opens
    // Surface Properties on it (the right button once it is let go): 1 when it took the press.
    int OpensSurfaceProperties(int x, int y, int flags);
    int OpensSurfacePropertiesOnRelease();
    // The Surface Properties dialog on where the texture of the selected surface, or of the one
    // selected feature, lies; each applied change is one step.
    void EditEntityProperties();
    void ApplyTexturePlacement(DesignFeature* feature, const SurfaceTexturePlacement& placement);

private:
    bool LabelsShown() const;
    // The label strip in the drawing under way; its rectangle in `drawn`. False when not shown.
    bool DrawLabelStrip(RECT* drawn = nullptr);
    const void* labelItem_ = nullptr;
    int labelIsSurface_ = 0;
    bool labelDrawn_ = false;
    std::string labelText_;
    bool propertiesOnRelease_ = false;
};

// An object leaves the document: an editor showing one of its surfaces lets it go and closes.
void SurfaceEditorObjectRemoved(DesignObject* object);
