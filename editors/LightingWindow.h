// The lighting window, in the design or tumble window it borrows (editors/WindowBorrowing.h):
// edits the lights of one object (the model root when none is named) on a working copy, shown in
// the light list and lighting the preview's cube. "Apply Changes" gives the object the copy as
// one undoable change; "Revert" copies the object's lights again; closing with changes not
// applied asks first.
#pragma once
#include <cstdint>

#include "editors/PaneWindowEntry.h"
#include "editors/WindowBorrowing.h"
#include "framework/ListPane.h"
#include "framework/Palette.h"
#include "model/Document.h"

class ColorBar;
class Document;
class FrameWindow;
class Light;
class LightListPane;
class LightPreviewCanvas;
class SubjectButtonPane;
class ToggleButtonGroup;
class ModelObject;
class Window;

// Codes between the lighting window's panes.
constexpr int kLightingPasted = 1002;
constexpr int kLightingApplied = 1015;
constexpr int kLightingTurnedToFace = 1021;
constexpr int kLightingCanvasId = 1022;
// The tool windoid's client while it shows the lighting window's column.
constexpr int kLightingListWidth = 66;
constexpr int kLightingToolsHeight = 260;

// Its tool windoid handling is the view windows' (PaneWindowEntry): it has no view pane, and its
// column in the windoid is the return button, the "Subject" button, the colour bar and the list.
class LightingPane : public PaneWindowEntry, public ListOwner {
public:
    LightingPane(Document* document, ModelObject* target);
    ~LightingPane() override;

    // ViewEntry.
    void SetTitle(const char*) override {}
    int HasSelection() const override;
    int CanAcceptClipboard() const override;
    // Closing the document asks the lighting question before the save question.
    void SettleEdits() override { AskToApply(); }

    // ListOwner: kind 10 a row selected (code its index, -1 none: the "Subject" button); kind 6
    // an edit of the working copy (1002 pasted lights, which apply at once; 1038 the axis
    // toggles changed).
    void Notify(Pane* sender, int kind, int code, int value) override;
    int GetControlRect(int id, RECT* rect) override;

    // Copies the target's lights into the working copy afresh; no light selected.
    void Load();
    // The working copy becomes the target's lights: one undoable change; the document changed.
    void Apply();
    // The target's lights again, written back as they were; nothing left to apply.
    void Revert();
    void NewLight();
    void DeleteLight();
    // The edit commands ('COPY', 'CUTT', 'PAST', 'DUPL', 'CLER') go to the list; 1 when handled.
    // An applied change is undone from a design view, as every model edit is.
    int EditCommand(int32_t code);
    // Another object's lights: asks about changes not applied first.
    void SetTarget(ModelObject* target);
    void SetChanged(int flag) { changed_ = flag; }
    int IsChanged() const { return changed_; }

    ModelObject* GetTarget() const { return target_; }
    LightPreviewCanvas* GetCanvas() const { return canvas_; }
    LightListPane* GetList() const { return list_; }
    Window* GetLightingWindow() const { return window_; }
    SubjectButtonPane* GetSubjectButton() const { return subject_; }
    ToolPalettePane* GetAxisPane() const { return axisPane_; }
    ColorBar* GetColorBar() const { return colorBar_; }
    ReturnPalettePane* GetReturnPane() const { return returnPane_; }
    // The palettes' presses: the way back (204) gives the window back to its lender.
    void DoToolCommand(int toolId);

private:
    // The palettes' owner: what they press reaches the pane.
    class PaletteLink : public PaletteOwner {
    public:
        explicit PaletteLink(LightingPane* pane) : pane_(pane) {}
        void DoToolCommand(int toolId, int, int) override { pane_->DoToolCommand(toolId); }
        void Notify(void*, int kind, int code, int value) override
        {
            pane_->Notify(nullptr, kind, code, value);
        }
        void GetControlRect(int id, RECT* out) override
        {
            if (pane_->GetControlRect(id, out) == 0)
                *out = RECT{0, 0, 0, 0};
        }
        Preferences* OwnerPreferences() override
        {
            return pane_->document_ != nullptr ? pane_->document_->GetPreferences() : nullptr;
        }

    private:
        LightingPane* pane_;
    };

    // The panes go with the window right after this: the question comes while they still show
    // what would be applied.
    void ReleaseWindow() override;
    // The tool windoid shows the column (another window's palettes go out), off the window's
    // own toggles; shown when `show`.
    void ShowPalettes(int show);
    ViewPane* ShownPane() const override { return nullptr; }
    bool PaletteColumn(RECT* out) const override;
    int ToolWindoidWidth(const RECT& column) const override { return column.right; }
    // The axis toggles at the window's lower right.
    RECT OwnControls() const override;
    void WindowShown() override;
    void WindowActivated(int active) override;
    // Asks "Apply changes to Lighting Model?" while there are changes; "Apply" applies.
    void AskToApply();
    void Redraw();

    LightPreviewCanvas* canvas_ = nullptr;
    LightListPane* list_ = nullptr;
    SubjectButtonPane* subject_ = nullptr;
    ReturnPalettePane* returnPane_ = nullptr;
    ToolPalettePane* axisPane_ = nullptr;
    ColorBar* colorBar_ = nullptr;
    ToggleButtonGroup* axes_ = nullptr;
    PaletteLink link_{this};
    ModelObject* target_ = nullptr;
    int changed_ = 0;
};

// Opens the document's lighting window on the object (the model root when null), or turns the
// open one to it; null when the document can show no window.
LightingPane* OpenLightingWindow(Document* document, ModelObject* target);
// The document's lighting window, or null.
LightingPane* FindLightingWindow(Document* document);
// Documents make their lighting windows ('Q') here, and the walk window's lighting command opens
// one on its object.
void InstallLightingWindow();
