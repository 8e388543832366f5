// The "Design" menu a design view shows in the menu bar while its window is active: snapping,
// zoom, the layers, grouping of the view's selection and the selected object's properties, the
// six views and the opposite one, and the flip, sides and levels of the selected outlines.
#pragma once
#include "editors/ViewMenu.h"

class DesignCanvas;

class DesignMenu : public ViewMenu {
public:
    enum Position {
        kSnapToGrid = 1,
        kZoomIn = 2,
        kZoomOut = 3,
        kNewLayer = 5,
        kDeleteLayer = 6,
        kGroup = 8,
        kUngroup = 9,
        // The one selected object's Object Properties ('PROP').
        kObjectProperties = 11,
        // The selection's anchor URL.
        kAnchorUrl = 12,
        // The six views ('VTOP' ... 'VLFT'), the current one checked, and the opposite one.
        kTopView = 14,
        kBottomView = 15,
        kFrontView = 16,
        kBackView = 17,
        kRightView = 18,
        kLeftView = 19,
        kOppositeView = 20,
        // 'FLIP', 'SIDS' and 'LEVL', each enabled while the selection holds what it changes.
        kFlip = 22,
        kSides = 23,
        kLevels = 24,
    };
    // The view pane that owns it: the menu goes with the pane.
    explicit DesignMenu(ViewPane* owner);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;

private:
    DesignCanvas* Canvas() const;
};

// Bits of a design view's selection state: 0x20000 two or more objects, 0x10000 a group among
// them.
int32_t DesignSelectionState(DesignCanvas* canvas);
