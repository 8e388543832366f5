// The walk window's path buttons: record, stop and play the observer's path.
#pragma once

#include <cstdint>

#include "framework/Palette.h"

class WalkWindow;

// Record (121), stop (122) and play (123).
class PathButtons : public ButtonPalette {
public:
    void Build();
    void Press(int index, int modifiers) override;
    void ShowMode(int32_t mode);
    WalkWindow* owner = nullptr;
};
