// The buttons of the walk window's controls strip.
#pragma once

#include <cstdint>

#include "framework/Palette.h"

class PathObserver;
class WalkWindow;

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
