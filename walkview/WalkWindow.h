// The walk window: a design document's MDI window that shows the model from the document's
// observer and lets the user walk through it. `WalkWindow` is its controller: it makes and lays
// out the walk view (WalkView.h), the strip of controls below it (WalkControls.h) and the path
// buttons (PathButtons.h). While the window is the active one its Tools windoid shows a
// trackball cube turned as the observer is. The document's side of the window is
// `WalkWindowChild` (WalkWindowChild.h).
#pragma once

#include <cstdint>
#include <vector>

#include "editors/PreviewCanvas.h"
#include "framework/Controller.h"
#include "framework/Palette.h"
#include "model/Document.h"

class ColorBar;
class File;
class FrameWindow;
class ModelObject;
class PathButtons;
class PathObserver;
class TextureEntry;
class ToolPalettePane;
class WalkControls;
class WalkView;
class Window;

// Pane kinds the walk window makes.
enum : int32_t {
    kWalkPaneToolPalette = 5,
    kWalkPaneColorBar = 8,
    kWalkPanePreview = 27,
    kWalkPanePathButtons = 29,
    kWalkPaneView = 38,
    kWalkPaneControls = 39,
};

// Path modes of the walk window.
enum : int32_t {
    kPathRecording = 1,
    kPathPlaying = 2,
    kPathStopped = 4,
};

class WalkWindow : public Controller, public PaletteOwner, public PreviewTarget {
public:
    WalkWindow(Document* document, PathObserver* observer, Window* window);
    ~WalkWindow() override;

    void Init(void* owner) override;
    void Destroy() override;
    void SetState(int32_t value) override;
    Window* GetWindow(int32_t kind) override;
    void* GetSelectedTexture() override;
    // The texture selected in the document's Textures windoid (null for its "no texture" cell);
    // false when the document has no such list, or none of its cells is selected.
    bool ChosenTexture(TextureEntry** texture);
    void Notify(void* sender, int32_t kind, int32_t code, int32_t value) override;
    // The preview's place in the Tools windoid.
    using Controller::GetControlRect;
    using PaletteOwner::GetControlRect;
    void GetControlRect(RECT* rect, int flag, int id) override { Layout(rect, flag, id); }
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    void SetTitle(const char* text) override;
    int Export(File* file, int32_t format) override { return WritePicture(file, format); }
    // Movies (4, 5, 26, 28) and pictures to the view; -1 for formats the window does not export.
    int WritePicture(File* file, int32_t format);
    // The colour bar's owner: its changes come back as notifications.
    void DoToolCommand(int32_t, int32_t, int32_t) override {}
    Preferences* OwnerPreferences() override { return DocumentPreferences(); }

    Pane* CreatePaneByKind(int32_t kind);
    void Layout(RECT* rect, int flag, int32_t paneKind);
    // The document's change broadcast.
    void Update(int32_t kind, int32_t code);
    void SetPathMode(int32_t mode);
    // Each value rounded half up to whole units and 1/256 turns.
    void PlaceObserver(Fixed x, Fixed y, Fixed z, Fixed roll, Fixed pitch, Fixed heading);
    // The view's options and aspect, the observer's lens and render flags from the preferences.
    Preferences* DocumentPreferences() const;
    Document* GetDocument() const { return document; }
    // The floating windoid that holds the preview while this window is the active one; made the
    // first time it is, null until then.
    Window* GetToolWindoid() const { return tools_; }
    // The windoid goes when another window takes over.
    void HideToolWindoid();
    // The window moved, sized, minimised or restored: the windoid keeps its place by it, out
    // of sight while the window is minimised.
    void FollowWindow();
    // The design views' windoids it put out of sight while in front, and giving them back.
    bool PutsAway(const Window* windoid) const;
    void GiveBackWindoids();

    ModelObject* targetObject = nullptr;
    WalkView* view = nullptr;
    WalkControls* controls = nullptr;
    PathObserver* observer = nullptr;
    ToolPalettePane* toolPalette = nullptr;
    ColorBar* colorBar = nullptr;
    TumblePreviewCanvas* preview = nullptr;
    PathButtons* pathButtons = nullptr;
    int32_t pathMode = kPathStopped;

private:
    void Redraw(bool reseat);
    // The preview takes the observer's roll, pitch and heading.
    void TurnPreview();
    Window* ToolWindoid();
    // The frame may have closed the windoid (and its panes) already when the window goes.
    bool ToolWindoidStands() const;
    // The windoids of the document's design views (tool palette, layers, slices) that exist.
    std::vector<Window*> DesignWindoids() const;
    std::vector<Window*> putAway_;
    Document* document = nullptr;
    Window* window = nullptr;
    // Beside the window's right edge when the screen has room and no other window's caption
    // boxes or controls lie there, else inside the window's own upper right corner.
    void PlaceToolWindoid();
    Window* tools_ = nullptr;
    FrameWindow* toolsFrame_ = nullptr;
};

// Opens the lighting window on the walk window's object; set by the layer that has one.
extern void (*WalkEditLightingHook)(Document* document, ModelObject* object);
