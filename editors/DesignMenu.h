// The "Design" menu a design view shows in the menu bar while its window is active: snapping,
// zoom, the layers, and grouping of the view's selection.
#pragma once
#include "framework/Framework.h"

class DesignCanvas;
class DesignWindowChild;
class ViewPane;

class DesignMenu : public Menu {
public:
    enum Position {
        kSnapToGrid = 1,
        kZoomIn = 2,
        kZoomOut = 3,
        kNewLayer = 5,
        kDeleteLayer = 6,
        kGroup = 8,
        kUngroup = 9,
    };
    // The design window it belongs to; its view is asked anew at every use, as it may be gone.
    DesignMenu(FrameWindow* frame, DesignWindowChild* window);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;

private:
    ViewPane* View() const;
    DesignCanvas* Canvas() const;
    DesignWindowChild* window_;
};

// Bits of a design view's selection state: 0x20000 two or more objects, 0x10000 a group among
// them.
int32_t DesignSelectionState(DesignCanvas* canvas);
