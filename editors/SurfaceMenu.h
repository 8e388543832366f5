// The surface editor's menu in the bar (SurfaceCanvas.h has the editor).
#pragma once
#include "framework/Menu.h"

class SurfaceCanvas;

// The "Surface" menu: stacking order, the side a feature lies on, a polygon's corners and the
// transforms taken back, each for the canvas's selection.
class SurfaceMenu : public Menu {
public:
    enum Position {
        kBringToFront = 1,
        kBringForward = 2,
        kSendBackward = 3,
        kSendToBack = 4,
        kThisSideOnly = 6,
        kBothSides = 7,
        kOtherSideOnly = 8,
        kNumberOfSides = 10,
        kResetRotation = 11,
        kResetSize = 12,
    };
    explicit SurfaceMenu(SurfaceCanvas* canvas);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;

private:
    SurfaceCanvas* canvas_;
};
