// The walk window's view: the pane that draws the observer's frame and turns keys, the pointer
// and clicks into moves, picks and texturing.
#pragma once

#include <cstdint>
#include <string>

#include "framework/Pane.h"
#include "walkview/WalkNavigation.h"
#include "walkview/WalkPick.h"

class File;
class K_Offscreen;
class PathObserver;
class Preferences;
struct ToolTip;
class WalkWindow;

// Turns the textured painters on or off as the preferences' "Flash Graphics" says (on without
// preferences); the old setting, for putting back after the drawing.
int UseConfiguredFlashGraphics(const Preferences* preferences);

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
    // A textured scene: shrunk by sampling, never by keeping dark pixels.
    bool PrintsAsLineArt() const override { return false; }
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

// After an object was chosen in the walk view: the front frame's galleries switch to the object
// gallery when the texture gallery is the one in front; set by the layer that has galleries.
extern void (*WalkObjectChosenHook)();
