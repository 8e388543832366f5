// The tumble editor: on one object of a design document ('O'), in the window it borrows from the
// design view (editors/WindowBorrowing.h), with the tumble canvas between two rulers, the
// orientation cube over the axis toggles, its palettes in the tool windoid, and the Slices
// windoid listing the object's slices. The canvas and the cube turn together; choosing a slice in
// the list shows it.
#pragma once
#include <cstdint>

#include "editors/EditorWindowEntry.h"
#include "editors/PreviewCanvas.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ListPane.h"
#include "framework/Palette.h"
#include "model/Document.h"

class ColorBar;
class DesignObject;
class FrameWindow;
class ChunkStream;
class Slice;
class SliceListPane;
class ToggleButtonGroup;
class TumbleCanvas;
class Window;

// The tumble tools: Select, Zoom, Move View (the first one down), Slice, Surface Editor.
class TumbleToolGroup : public ButtonGroup {
public:
    void Init() override;
};

// Ids of the editor's parts, as its panes ask for their places.
enum : int {
    kTumblePartAxes = 6,
    kTumblePartSlices = 26,
    kTumblePartCube = 27,
};
// The palettes' column in the tool windoid.
constexpr int kTumbleColumnWidth = 54;

class TumbleWindowChild;

// The tumble editor's view pane: the canvas between its two rulers, the orientation cube over the
// axis toggles at the window's lower right, and in the tool windoid the way back, the tumble
// tools and the opacity modifiers with the colour bar and the info bar under them. The slice
// list stands in the Slices windoid.
class TumblePane : public ViewPane, public PreviewTarget {
public:
    TumblePane(Document* document, TumbleWindowChild* child);
    ~TumblePane() override;

    void Init(void* owner) override;
    void SetState(int32_t value) override;
    Pane* GetControl(Controller* requester, int32_t id) override;
    void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
    using ViewPane::GetControlRect;
    // PreviewTarget: the cube asks for its place (27).
    void GetControlRect(RECT* rect, int flag, int id) override;
    // The tools (75 only becomes the current tool), the way back (204) and the opacity
    // modifiers (96 opaque, 95 translucent, 94 transparent), which set the picked faces' (or the
    // whole object's) opacity on a double click.
    void DoToolCommand(int32_t tool, int32_t arg, int32_t mode) override;
    // The palettes, the cube and the canvas (kind 6: 1021 the cube turned, 1038 the axis
    // toggles changed, the colour bar's colour and the chosen texture); others as the view's.
    void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;
    // The document's events: (7, 1001 / 1013 / 1028) the object changed elsewhere (a design
    // view's edit or undo): drawn again from the model, the slice list made again; (7, 1006) a
    // colour changed: drawn again; (6, 1007) the Textures windoid's current texture, double
    // clicked, goes onto the picked faces (or the whole object); (4, 1029) the document is read
    // anew: the object goes and the editor closes.
    void HandleEvent(void* sender, int32_t what, int32_t code, int32_t value) override;
    // Whatever the document calls it, the window is the "Tumble Editor".
    void SetTitle(const char* text) override;
    int HasSelection() override;
    // Only a slice record can be pasted here.
    int CanAccept(ChunkStream* stream) override;
    ViewCanvas* CreateCanvas() override;
    void ShowPalettes() override;

    // The side the face property edits set: both.
    int GetEditSide() const { return 1; }
    // The colour bar's colour to the selected faces, or to the whole object.
    void ApplyBarColor();

    // Another object: no slice, no face selected.
    void SetTarget(DesignObject* target);
    DesignObject* GetTarget() const { return target_; }
    // The slice of the list's selected row, or null.
    Slice* GetCurrentSlice() const;
    // The list selects the slice, the canvas turns to it and shows it, the cube follows.
    void SelectSlice(Slice* slice);
    // The object's slices changed: the list again; `select` the row to select (-1 none).
    void SlicesChanged(int select);
    // The canvas turned: the cube follows.
    void CanvasTurned();
    Document* GetDocument() const { return document_; }
    // Whether the object is still in the document's model (another view may have deleted it);
    // once it is not, the editor lets go of it and shows nothing.
    int TargetAlive();
    // The object is gone from the model: the editor shows nothing and closes.
    void LetGoOfTarget();
    // The object changed outside the editor: the wireframe is built again, picked faces that
    // are gone are dropped, and the slice list is made again, keeping its row while it stands.
    void FollowTarget();
    // Whether the clipboard holds a slice.
    int CanAcceptClipboard();

    TumbleCanvas* GetCanvas() const;
    TumbleWindowChild* GetChild() const { return child_; }
    TumblePreviewCanvas* GetCube() const { return cube_; }
    SliceListPane* GetSliceList() const { return slices_; }
    Window* GetTumbleWindow() const;
    Window* GetSlicesWindoid() const;
    // The palettes' panes in the tool windoid, top to bottom: the way back, the tools, the
    // opacity modifiers; and the axis toggles in the window.
    ReturnPalettePane* GetReturnPane() const;
    ToolPalettePane* GetToolPane() const { return subPalette; }
    ToolPalettePane* GetModifierPane() const;
    ToolPalettePane* GetAxisPane() const { return axisPane_; }
    ColorBar* GetColorBar() const { return colourBar; }
    // The palettes' column in the tool windoid.
    void GetPaletteColumn(RECT* out) const override;
    // The screen rectangle of the cube and the axis toggles, which no windoid may cover.
    RECT OwnControls() const;

private:
    // The slice list's owner: a chosen row (kind 10) selects its slice; the list's place (26).
    class SliceLink : public ListOwner {
    public:
        explicit SliceLink(TumblePane* pane) : pane_(pane) {}
        void Notify(Pane* sender, int kind, int code, int value) override;
        int GetControlRect(int id, RECT* rect) override;

    private:
        TumblePane* pane_;
    };
    SliceLink slicesLink_{this};
    Document* document_ = nullptr;
    TumbleWindowChild* child_ = nullptr;
    TumbleToolGroup* tools_ = nullptr;
    ToggleButtonGroup* axes_ = nullptr;
    ToolPalettePane* axisPane_ = nullptr;
    TumblePreviewCanvas* cube_ = nullptr;
    SliceListPane* slices_ = nullptr;
    DesignObject* target_ = nullptr;
};

// The tumble editor in the document's list of windows: the window it borrows from the design
// view (editors/WindowBorrowing.h), the Slices windoid, and the pane. The pane's supervisor keeps
// the palettes and bars the pane made for the tool windoid.
class TumbleWindowChild : public EditorWindowEntry {
public:
    TumbleWindowChild(Document* document, DesignObject* target);
    ~TumbleWindowChild() override;

    // The Slices windoid is shown while the editor is the active window, hidden otherwise.
    void WindowActivated(int active) override;
    void HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value) override;
    int CanAcceptClipboard() const override;
    void OtherWindowClosing(void* window) override;

    TumblePane* GetPane() const;
    Window* GetTumbleWindow() const { return window_; }
    Window* GetSlicesWindoid() const { return slicesWindow_; }
    // Whether the Slices windoid still stands (the frame may have closed it first).
    bool SlicesWindoidStands() const;
    int IsActive() const { return active_; }
    using PaneWindowEntry::FitToolWindoid;

private:
    int ToolWindoidWidth(const RECT& column) const override;
    RECT OwnControls() const override;
    void WindowShown() override;
    void ComingToFront() override;
    // The panes go with the window, and so does the Slices windoid.
    void ReleaseWindow() override;
    void DestroySlicesWindoid();

    Window* slicesWindow_ = nullptr;
};

// Opens the document's tumble editor on the object (the design view's selected one when null),
// or turns the open one to it; null when there is no object or no window can be shown.
TumblePane* OpenTumbleEditor(Document* document, DesignObject* target);
TumblePane* FindTumbleEditor(Document* document);
// The Slices windoid of the document's tumble editor while it stands, else null.
Window* FindSlicesWindoid(Document* document);
// An object leaving the model (deleted, cut, its creation undone): a tumble editor showing it
// lets go of it at once and closes.
void TumbleEditorObjectRemoved(DesignObject* object);
// Documents make their tumble editors ('O') here.
void InstallTumbleEditor();
