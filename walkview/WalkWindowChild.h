// The document's side of the walk window: its events, preferences and placement.
#pragma once

#include <cstdint>

#include "framework/WindowEntry.h"
#include "model/Document.h"
#include "walkview/WalkWindow.h"

class Window;

class WalkWindowChild : public WindowEntry {
public:
    explicit WalkWindowChild(Document* document);
    ~WalkWindowChild() override;

    void HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value) override;
    void ApplyPreferences(Preferences* preferences, int32_t force) override;
    // Activated, the window takes over from the design views (state 7).
    void WindowActivated(int active) override;
    void PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation) override;
    void SetTitle(const char* title) override;
    // The document's picture and movie exports reach the window's own when it is in front.
    int Export(File* file, int32_t format) override
    {
        return controller_ != nullptr ? controller_->Export(file, format) : -1;
    }

    // The size of the view that the exports draw, for the "Window" size preset.
    int GetViewSize(int32_t* size) const override;

    bool PutsAway(const void* windoid) const override;

    WalkWindow* Controller() const { return controller_; }
    Window* GetWalkWindow() const { return window_; }

private:
    // Shown, asked for by the user: it comes in front of the design window.
    void WindowShown() override;
    // The controller goes with the window.
    void ReleaseWindow() override { DestroyController(); }
    void DestroyController();
    WalkWindow* controller_ = nullptr;
};

// The walk window ('P') of a design document; null for other kinds, without a frame or without
// the walk view's observer.
ViewEntry* NewWalkWindowChild(Document* document, int32_t kind);
// The program's design documents open their walk windows from the Window menu, which draw their
// faces textured.
void InstallWalkWindows();
void RemoveWalkWindows();
