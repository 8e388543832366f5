// The walk window: a design document's MDI window that shows the model from the document's
// observer and lets the user walk through it. `WalkWindow` is its controller; `WalkView` the
// pane that draws the observer's frame and turns keys, the pointer and clicks into moves, picks
// and texturing; `WalkControls` the strip of mode, move, level and home buttons below it;
// `PathButtons` record, stop and play the observer's path. While the window is the active one
// its Tools windoid shows a trackball cube turned as the observer is. `WalkWindowChild` is the
// document's side of the window (its events, preferences and placement).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Controller.h"
#include "editors/PreviewCanvas.h"
#include "framework/Palette.h"
#include "model/Document.h"
#include "walkview/WalkNavigation.h"
#include "walkview/WalkPick.h"

class ChunkStream;
class ColorBar;
struct ToolTip;
class File;
class FrameWindow;
class K_Offscreen;
class ModelObject;
class PathObserver;
class WalkWindow;
class Window;

// Pane kinds the walk window makes.
enum : int32_t {
    kWalkPaneToolPalette = 5,
    kWalkPaneColorBar = 8,
    kWalkPanePreview = 27,
    kWalkPanePathButtons = 29,
    kWalkPaneView = 38,
    kWalkPaneControls = 39,
    kWalkWindowKind = 80,
};

// Path modes of the walk window.
enum : int32_t {
    kPathRecording = 1,
    kPathPlaying = 2,
    kPathStopped = 4,
};

class WalkView : public Pane {
public:
    WalkView();
    ~WalkView() override;

    void Init(int paneFlags);
    void SetTarget(WalkWindow* window, PathObserver* pathObserver);
    // 1 when the aspect changed; the layout is then run again.
    int SetAspect(int16_t width, int16_t height);
    void SetOptions(int16_t word) { navigator.options = word; }
    int HasOption(int mask) const { return navigator.options & mask; }

    void Draw(int kind, int hScroll, int vScroll) override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void LayoutChanged() override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void MouseMoved(int x, int y, int flags) override;
    int KeyDown(int key, int modifiers) override;
    int KeyUp(int key, int modifiers) override;
    int DoCommand(int32_t code, int32_t arg) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    int AcceptsDrop(Pane* source) override;
    void Drop(int x, int y, Pane* source, int modifiers) override;
    Preferences* GetPreferences() override;

    // What lies under a pane point: the observer's frame drawn in pick mode.
    int Pick(int32_t x, int32_t y, WalkPickResult* out);
    // The frame the view drew last, the size of its view rectangle.
    K_Offscreen* Frame() const { return frame_; }
    int32_t FramesDrawn() const { return framesDrawn_; }
    const std::string& HoverLabel() const { return hoverLabel; }
    // The exports of the window: a still picture (14 JPEG, 24 BMP, 29 PNG; other formats have
    // no writer and fail) and a movie along the recorded path (4, 5, 26, 28). 0, or the failure.
    int WritePicture(File* file, int32_t format);
    int WritePathMovie(File* file, int32_t format);
    // After a movie: its last frame, held by the movie's port, back into the view's offscreen.
    void SettleMovieFrame();

    WalkNavigator navigator;
    WalkWindow* controller = nullptr;
    PathObserver* observer = nullptr;
    // The feature, surface record or object whose label the pointer is over; null when none.
    const void* hoverItem = nullptr;
    std::string hoverLabel;
    // Shows the label beside the pointer; made with the view and gone with it.
    ToolTip* toolTip = nullptr;
    int toolTipShown = 0;
    int16_t writingMovie = 0;
    int16_t lastDrawKind = 0;

private:
    int Mode() const;
    // The walk window's own window, where held keys post their repeats.
    HWND WindowHandle() const;
    void Tell(int32_t kind, int32_t code, void* sender = nullptr, int32_t value = 0);
    // The observer's frame into the view's own offscreen (or `into`, of its size and depth),
    // with the aids over it.
    bool RenderFrame(int16_t interruptibleFrame, K_Offscreen* into = nullptr);
    // A movie frame straight into the movie's port when that port holds the frame before it;
    // false when the frame must go through the view's offscreen.
    bool RenderMovieFrame(Port* out);
    // The movie port as an offscreen of the view's offscreen's size and depth, which the view
    // fills whole; null for any other port, or outside a movie.
    K_Offscreen* MoviePortLikeFrame(Port* out) const;
    // Texture from the walk window onto a picked surface or its whole object.
    void ApplyTexture(const WalkPickResult& pick, int side, bool wholeObject);
    K_Offscreen* frame_ = nullptr;
    int32_t framesDrawn_ = 0;
    // While a movie is written: the movie port holding the last frame drawn, which the view's
    // offscreen then does not; null when the offscreen holds it.
    K_Offscreen* movieFrame_ = nullptr;
};

// The strip's buttons: four modes, six moves, level and home.
class WalkControlPalette : public ButtonPalette {
public:
    void Build();
    void SetTarget(WalkWindow* window, PathObserver* pathObserver)
    {
        walkWindow = window;
        observer = pathObserver;
    }
    void Press(int index, int modifiers) override;
    void Release(int index, int downIndex, int modifiers) override;
    void Track(int index, int lastIndex, int modifiers) override;

    WalkWindow* walkWindow = nullptr;
    PathObserver* observer = nullptr;
    // A click is one step: a held move button repeats only once it has been held this long (ms).
    static constexpr uint32_t kHoldDelay = 300;

private:
    void SelectMode(int index);
    void MoveStep(int index);
    void ShowModeOnly();
    int heldIndex_ = -1;
    uint32_t heldSince_ = 0;
};

class WalkControls : public ToolPalettePane {
public:
    void Init(int paneFlags);
    void Attach(WalkWindow* window, PathObserver* pathObserver);
    int GetMode() const { return mode; }
    void SetMode(int value) { mode = value; }
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;

    WalkControlPalette* palette = nullptr;
    WalkWindow* walkWindow = nullptr;
    int32_t mode = 0;
};

// Record (121), stop (122) and play (123).
class PathButtons : public ButtonPalette {
public:
    void Build();
    void Press(int index, int modifiers) override;
    void ShowMode(int32_t mode);
    WalkWindow* owner = nullptr;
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
    void Notify(void* sender, int32_t kind, int32_t code, int32_t value) override;
    // The preview's place in the Tools windoid.
    using Controller::GetControlRect;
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
    // The object clicked in select-object mode becomes the design view's selection (added to it
    // unless `clear`); a locked object is left alone.
    void SelectInDesignView(ModelObject* object, int32_t clear);
    // The windoids of the document's design views (tool palette, layers, slices) that exist.
    std::vector<Window*> DesignWindoids() const;
    Document* document = nullptr;
    Window* window = nullptr;
    Window* tools_ = nullptr;
    FrameWindow* toolsFrame_ = nullptr;
};

class WalkWindowChild : public ViewEntry {
public:
    explicit WalkWindowChild(Document* document);
    ~WalkWindowChild() override;

    void HandleEvent(int32_t kind, int32_t event) override;
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    // Activated, the window takes over from the design views (state 7).
    void WindowActivated(int active) override;
    void PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation) override;
    void SetTitle(const char* title) override;
    void* GetWindow() const override { return window_; }
    void PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void ShowWindow() override;
    void BringToFront() override;
    void ForgetWindow() override;
    // The document's picture and movie exports reach the window's own when it is in front.
    int Export(File* file, int32_t format) override
    {
        return controller_ != nullptr ? controller_->Export(file, format) : -1;
    }

    WalkWindow* Controller() const { return controller_; }
    Window* GetWalkWindow() const { return window_; }

private:
    void DestroyController();
    Document* document_ = nullptr;
    Window* window_ = nullptr;
    WalkWindow* controller_ = nullptr;
};

// The walk window ('P') of a design document; null for other kinds, without a frame or without
// the walk view's observer.
ViewEntry* NewWalkWindowChild(Document* document, int32_t kind);
// Opens the lighting window on the walk window's object; set by the layer that has one.
extern void (*WalkEditLightingHook)(Document* document, ModelObject* object);
// After an object was chosen in the walk view: the front frame's galleries switch to the object
// gallery when the texture gallery is the one in front; set by the layer that has galleries.
extern void (*WalkObjectChosenHook)();
// The program's design documents open their walk windows from the Window menu, which draw their
// faces textured.
void InstallWalkWindows();
void RemoveWalkWindows();

