/*
 * Builds the Surface menu and turns a chosen item into a call on the canvas it was given; the menu
 * itself changes no feature. UpdateItems enables items from the canvas's selection and state bits,
 * and DoCommand acts on the same item positions without testing the selection again. Both accept a
 * null canvas: the items are then disabled and the commands return 0.
 */
#include "editors/SurfaceMenu.h"

#include "editors/DesignEditing.h"
#include "editors/SurfaceCanvas.h"
#include "editors/ViewPane.h"
#include "framework/FrameWindow.h"
#include "model/DesignSurface.h"

SurfaceMenu::SurfaceMenu(SurfaceCanvas* canvas)
    : Menu("Surface", GetCurrentFrame()), canvas_(canvas)
{
    // Beside where a design view shows its Design menu.
    SetSortOrder(4);
    // Items are known by position, so the order here has to match the Position enum. A separator
    // takes a place too, 5 and 9, which is why This Side Only is 6 and Number of Sides is 10.
    Menu::Item(AppendItem("Bring to Front"))->letter = 'F';
    Menu::Item(AppendItem("Bring Forward"))->letter = 'W';
    Menu::Item(AppendItem("Send Backward"))->letter = 'B';
    Menu::Item(AppendItem("Send to Back"))->letter = 'K';
    AppendSeparator();
    Menu::Item(AppendItem("This Side Only"))->letter = 'T';
    Menu::Item(AppendItem("Both Sides"))->letter = 'O';
    Menu::Item(AppendItem("Other Side Only"))->letter = 'S';
    AppendSeparator();
    Menu::Item(AppendItem("Number of Sides..."))->letter = 'N';
    Menu::Item(AppendItem("Unrotate"))->letter = 'U';
    Menu::Item(AppendItem("Unscale"))->letter = 'C';
}

void SurfaceMenu::UpdateItems()
{
    const bool selection = canvas_ != nullptr && !canvas_->Selection().empty();
    const int state = canvas_ != nullptr ? canvas_->GetSelectionState() : 0;
    // One regular shape anywhere in the selection is enough to enable Number of Sides.
    bool regular = false;
    if (canvas_ != nullptr)
        for (const DesignFeature* f : canvas_->Selection())
            regular = regular || f->shape == kShapeRegular;
    for (int n : {kBringToFront, kBringForward, kSendBackward, kSendToBack, kThisSideOnly,
             kBothSides, kOtherSideOnly})
        EnableItem(n, selection);
    EnableItem(kNumberOfSides, regular);
    // Each bit stands alone: a state of 0x300 enables both Unrotate and Unscale.
    EnableItem(kResetRotation, (state & 0x100) != 0);
    EnableItem(kResetSize, (state & 0x200) != 0);
}

int SurfaceMenu::DoCommand(int item, int)
{
    if (canvas_ == nullptr)
        return 0;
    switch (item) {
    case kBringToFront:
        canvas_->ChangeOrder(32000);
        return 1;
    case kBringForward:
        canvas_->ChangeOrder(1);
        return 1;
    case kSendBackward:
        canvas_->ChangeOrder(-1);
        return 1;
    case kSendToBack:
        canvas_->ChangeOrder(-32000);
        return 1;
    case kThisSideOnly:
        canvas_->SetFeatureSide(kSurfaceSideThis);
        return 1;
    case kBothSides:
        canvas_->SetFeatureSide(kSurfaceSideBoth);
        return 1;
    case kOtherSideOnly:
        canvas_->SetFeatureSide(kSurfaceSideOther);
        return 1;
    case kNumberOfSides:
        // The canvas's own result goes back here, where the other commands return 1 once called.
        return canvas_->DoCommand(kCommandSides, 0);
    case kResetRotation:
        canvas_->ResetTransform(kSurfaceToolRotate);
        return 1;
    case kResetSize:
        canvas_->ResetTransform(kSurfaceToolResize);
        return 1;
    default:
        return 0;
    }
}
