// A document's window entry that shows itself in one window of the frame: it keeps the window
// and places it, shows it, brings it to the front and lets go of it when someone else destroys
// it. What an entry does besides (its panes, its windoids) comes in through the hooks.
#pragma once
#include <cstdint>

#include "model/Document.h"

class Window;

class WindowEntry : public ViewEntry {
public:
    void* GetWindow() const override { return window_; }
    void PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Nothing happens without a window, the hooks included.
    void ShowWindow() override;
    void BringToFront() override;
    // The hook runs while the window still stands: what lives in it goes first.
    void ForgetWindow() override;
    // Floating: a modal-less pop-up with a border (flags 544) over the old window's place;
    // else an MDI window (flags 2055). The panes go over whole.
    int ReplaceWindow(int32_t floating, int32_t* rect, int32_t* wasMaximised) override;

protected:
    WindowEntry() = default;
    WindowEntry(const WindowEntry&) = delete;
    WindowEntry& operator=(const WindowEntry&) = delete;

    // The window was shown.
    virtual void WindowShown() {}
    // The window is about to come to the front.
    virtual void ComingToFront() {}
    // The window is about to go: the entry lets go of what it put in it.
    virtual void ReleaseWindow() {}
    // For an entry that made its window: destroys it, the entry no longer holding it while its
    // owner is told (the owner may ask the document about its children).
    void DestroyWindow();

    Window* window_ = nullptr;
};

// The window a document's entry shows itself in; null for none.
inline Window* WindowOf(const ViewEntry* child)
{
    return child != nullptr ? static_cast<Window*>(child->GetWindow()) : nullptr;
}
