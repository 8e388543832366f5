// The surface editor's pane (SurfaceCanvas.h has the editor and its canvas).
#pragma once
#include <cstdint>

#include "editors/SurfaceCanvas.h"
#include "editors/ViewPane.h"
#include "framework/Palette.h"
#include "model/Document.h"

class DesignSurface;
class SurfaceWindowChild;
class Window;

// The surface editor's view pane: the canvas between its rulers, and in the tool windoid the way
// back, the tools, the opacity of new features, the polygons' sides and the second tools, with
// the colour bar and the info bar under them.
class SurfacePane : public ViewPane {
public:
    SurfacePane(Document* document, SurfaceWindowChild* child);
    ~SurfacePane() override;

    void Init(void* owner) override;
    void SetState(int32_t value) override;
    Pane* GetControl(Controller* requester, int32_t id) override;
    void GetControlRect(RECT* rect, Controller* requester, int32_t id) override;
    using ViewPane::GetControlRect;
    void DoToolCommand(int32_t tool, int32_t arg, int32_t mode) override;
    void Notify(void* sender, int32_t what, int32_t code, int32_t value) override;
    // The document's events: what each one redraws, lays out again or resets.
    void HandleEvent(void* sender, int32_t what, int32_t code, int32_t value) override;
    void SetTitle(const char* text) override;
    int HasSelection() override;
    int CanAccept(ChunkStream* stream) override;
    int GetSelectionState() override;
    ViewCanvas* CreateCanvas() override;
    void ShowPalettes() override;
    // The view switch follows the side shown.
    void SetOrientation(int orientation) override;

    // Another surface: the canvas lets the shown one go first.
    void SetTarget(DesignSurface* target);
    DesignSurface* GetTarget() const;
    Document* GetDocument() const { return document_; }
    SurfaceCanvas* GetCanvas() const;
    Window* GetSurfaceWindow() const;
    SurfaceWindowChild* GetChild() const { return child_; }
    // The tool the next press uses (the Select tool for the palette's empty cell).
    int GetTool() const
    {
        return GetCurrentTool() == kButtonEmptyCell ? kSurfaceToolSelect : GetCurrentTool();
    }

    // New features' colour: the colour bar's.
    ModelColor GetFeatureColor() const;
    // The texture the pick-up tool took, for new features; none until one was picked.
    class TextureEntry* GetPickedTexture() const { return pickedTexture_; }
    void SetPickedTexture(class TextureEntry* texture) { pickedTexture_ = texture; }

    // The palettes' panes in the tool windoid, top to bottom, and their groups.
    ToolPalettePane* GetReturnPane() const { return toolPane; }
    ToolPalettePane* GetToolsPane() const { return subPalette; }
    ToolPalettePane* GetOpacityPane() const { return dynamic_cast<ToolPalettePane*>(palette100); }
    ToolPalettePane* GetSidesPane() const { return dynamic_cast<ToolPalettePane*>(palette88); }
    ToolPalettePane* GetSecondToolsPane() const { return secondPane_; }
    // Under the canvas: outside, inside and both.
    class ViewSwitchPane* GetViewSwitch() const { return viewSwitch_; }
    SurfaceToolPalette* GetToolGroup() const { return toolGroup_; }
    SurfaceModifierPalette* GetSecondToolGroup() const { return secondGroup_; }
    // The palettes' column in the tool windoid.
    void GetPaletteColumn(RECT* out) const override;

    // Changes the canvas made: the document is changed, the design views redraw.
    void EditDone();

private:
    void PassUp(int32_t what, int32_t code, int32_t value);
    // The layer pop-up (the frame's Layers list) while the frame has one.
    void RefreshLayerList(int kind);
    Document* document_ = nullptr;
    SurfaceWindowChild* child_ = nullptr;
    SurfaceToolPalette* toolGroup_ = nullptr;
    SurfaceModifierPalette* secondGroup_ = nullptr;
    ToolPalettePane* secondPane_ = nullptr;
    class ViewSwitchPane* viewSwitch_ = nullptr;
    class TextureEntry* pickedTexture_ = nullptr;
};
