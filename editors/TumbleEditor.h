// The tumble editor: on one object of a design document ('O'), in the window it borrows from the
// design view (editors/WindowBorrowing.h), with the tumble canvas, a column of palettes at its
// left (the way back, the tumble tools, the axis toggles) over the orientation cube, and the
// Slices windoid listing the object's slices. The canvas and the cube turn together; choosing a
// slice in the list shows it.
#pragma once
#include <cstdint>

#include "editors/PreviewCanvas.h"
#include "editors/WindowBorrowing.h"
#include "framework/ListPane.h"
#include "framework/Palette.h"
#include "framework/WindowEntry.h"
#include "model/Document.h"

class ColorBar;
class DesignObject;
class ModifierButtonGroup;
class FrameWindow;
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
    kTumblePartCanvas = 5,
    kTumblePartColorBar = 8,
    kTumblePartSlices = 26,
    kTumblePartCube = 27,
};
// The palettes' column in the tool windoid.
constexpr int kTumbleColumnWidth = 54;

class TumblePane : public WindowEntry, public ListOwner, public PreviewTarget {
public:
    TumblePane(Document* document, DesignObject* target);
    ~TumblePane() override;

    // ViewEntry.
    void SetTitle(const char*) override;
    // The Slices windoid is shown while the editor is the active window, hidden otherwise.
    void WindowActivated(int active) override;
    // The document's events: (7, 1001 / 1013 / 1028) the object changed elsewhere (a design
    // view's edit or undo): drawn again from the model, the slice list made again; (7, 1006) a
    // colour changed: drawn again; (6, 1007) the Textures windoid's current texture, double
    // clicked, goes onto the picked faces (or the whole object) while this is the active window;
    // (4, 1029) the document is read anew: the object goes and the editor closes.
    void HandleEvent(int32_t kind, int32_t event) override;
    int HasSelection() const override;
    int CanAcceptClipboard() const override;

    // The palettes' presses: the tools, the way back (204), and the opacity modifiers (96
    // opaque, 95 translucent, 94 transparent), which set the picked faces' (or the whole
    // object's) opacity on a double click.
    void DoToolCommand(int toolId, int modifiers, int clicks);
    // ListOwner (kind 10: a row of the slice list chosen), PreviewTarget and the palettes (kind
    // 6: 1021 the cube turned, 1038 the axis toggles changed).
    void Notify(Pane* sender, int kind, int code, int value) override;
    void Notify(void* sender, int kind, int code, int value) override;
    int GetControlRect(int id, RECT* rect) override;
    void GetControlRect(RECT* rect, int flag, int id) override;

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

    TumbleCanvas* GetCanvas() const { return canvas_; }
    TumblePreviewCanvas* GetCube() const { return cube_; }
    SliceListPane* GetSliceList() const { return slices_; }
    Window* GetTumbleWindow() const { return window_; }
    Window* GetSlicesWindoid() const { return slicesWindow_; }
    // Whether the Slices windoid still stands (the frame may have closed it first).
    bool SlicesWindoidStands() const;
    ToolPalettePane* GetToolPane() const { return toolPane_; }
    ToolPalettePane* GetAxisPane() const { return axisPane_; }
    ReturnPalettePane* GetReturnPane() const { return returnPane_; }
    ToolPalettePane* GetModifierPane() const { return modifierPane_; }
    ColorBar* GetColorBar() const { return colorBar_; }

private:
    // The palettes' owner: what they press reaches the editor.
    class PaletteLink : public PaletteOwner {
    public:
        explicit PaletteLink(TumblePane* editor) : editor_(editor) {}
        void DoToolCommand(int toolId, int modifiers, int clicks) override
        {
            editor_->DoToolCommand(toolId, modifiers, clicks);
        }
        void Notify(void* from, int kind, int code, int arg) override
        {
            editor_->Notify(from, kind, code, arg);
        }
        void GetControlRect(int id, RECT* out) override
        {
            if (editor_->GetControlRect(id, out) == 0)
                *out = RECT{0, 0, 0, 0};
        }
        Preferences* OwnerPreferences() override;

    private:
        TumblePane* editor_;
    };

    // The tool windoid shows the editor's palettes (another window's go out), off the cube and
    // the toggles; shown when `show`.
    void ShowPalettes(int show);
    // The tool windoid going first (the frame closing) leaves the editor's panes to it.
    void OtherWindowClosing(void* window) override;
    // The screen rectangle of the cube and the axis toggles, which no windoid may cover.
    RECT OwnControls() const;
    // The Slices windoid comes with the window, and goes with it.
    void WindowShown() override;
    void ComingToFront() override;
    void ReleaseWindow() override;
    void DestroySlicesWindoid();
    // The object changed outside the editor: the wireframe is built again, picked faces that
    // are gone are dropped, and the slice list is made again, keeping its row while it stands.
    void FollowTarget();

    PaletteLink link_{this};

    Document* document_ = nullptr;
    FrameWindow* frame_ = nullptr;
    Window* slicesWindow_ = nullptr;
    TumbleCanvas* canvas_ = nullptr;
    TumblePreviewCanvas* cube_ = nullptr;
    SliceListPane* slices_ = nullptr;
    ReturnPalettePane* returnPane_ = nullptr;
    ToolPalettePane* toolPane_ = nullptr;
    ToolPalettePane* axisPane_ = nullptr;
    ToolPalettePane* modifierPane_ = nullptr;
    ColorBar* colorBar_ = nullptr;
    TumbleToolGroup* tools_ = nullptr;
    ToggleButtonGroup* axes_ = nullptr;
    ModifierButtonGroup* modifiers_ = nullptr;
    int active_ = 0;
    DesignObject* target_ = nullptr;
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
