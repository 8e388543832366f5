// The strip of mode, move, level and home buttons below the walk view.
#pragma once

#include <cstdint>

#include "framework/Palette.h"

class PathObserver;
class WalkControlPalette;
class WalkWindow;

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

// The strip's panes are parted from the view above them by a black line along their top.
void DrawStripRule(const RECT& visible);
