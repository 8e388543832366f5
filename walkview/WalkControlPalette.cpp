/*
 * Turns clicks on the walk window's button strip into mode changes, observer moves and posted
 * commands. A button's index decides everything: 0 to 3 are exclusive modes, 5 to 10 move the
 * observer, 12 and 13 post commands, and 4 and 11 do nothing. Press acts at once and notes the
 * button and time, Track uses these to repeat a held move, and Release clears the highlights and
 * reports the end of the click. The chosen mode is kept in the WalkControls pane, not here.
 */
#include "walkview/WalkControlPalette.h"

#include "framework/Routing.h"
#include "platform/ChunkStream.h"
#include "walkview/PathObserver.h"
#include "walkview/WalkControls.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"
#include "model/DocumentEvents.h"

namespace {

struct WalkButton {
    int icon;
    const char* help;
};

// The position in this table is the index that Press, Track and Release test, so inserting or
// reordering entries means changing those ranges and kWalkButtonMoves too.
const WalkButton kWalkButtons[14] = {
    {150, "Press the Walk Mode button, click on the Walk window to move through space."},
    {154, "Press the Select Surface button, click on an object's surface to edit it."},
    {152, "Press the Select Object button, click on an object above to select it to be edited."},
    {216,
        "Press the Texture button then select a surface and the currently selected texture will "
        "be applied to that surface."},
    {1, ""},
    {162, "Press this button to move forward."},
    {196, "Press this button to move backward."},
    {160, "Press this button to turn left."},
    {164, "Press this button to turn right."},
    {166, "Press this button to move up."},
    {168, "Press this button to move down."},
    {1, ""},
    {215, "Press the Level Observer button to level the observer viewpoint."},
    {170, "Press the Home button to move back to the center of the world."},
};

// forward, up, dHeading of buttons 5 to 10.
const int kWalkButtonMoves[6][3] = {
    {20, 0, 0}, {-20, 0, 0}, {0, 0, 4}, {0, 0, -4}, {0, 10, 0}, {0, -10, 0}};

} // namespace

void WalkControlPalette::Build()
{
    // Emptying from the end first lets Build run again without doubling the buttons.
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
    ButtonPalette::Init(-14);
    for (int i = 0; i < 14; i++) {
        AddButton(kWalkButtons[i].icon);
        SetHelpText(i, kWalkButtons[i].help);
    }
    SetSelected(0, 1);
}

// Gives the first four buttons radio behaviour and stores the mode in the strip, where
// ShowModeOnly reads it back.
void WalkControlPalette::SelectMode(int index)
{
    for (int i = 0; i < 4; i++)
        SetSelected(i, i == index ? 1 : 0);
    if (auto* strip = dynamic_cast<WalkControls*>(GetPane()))
        strip->SetMode(index);
}

// Row index - 5 of the move table holds the step: button 7 uses row 2, a heading change of 4. With
// a view the step goes through its navigator; without one the observer is moved directly.
void WalkControlPalette::MoveStep(int index)
{
    if (!observer || index < 5 || index > 10)
        return;
    const int* m = kWalkButtonMoves[index - 5];
    WalkMove move;
    move.forward = m[0];
    move.up = m[1];
    move.dHeading = m[2];
    WalkView* view = walkWindow ? walkWindow->view : nullptr;
    if (view) {
        view->navigator.MoveObserver(observer, move);
        return;
    }
    observer->Move(move.forward, move.side, move.up, move.dHeading, move.dPitch, move.dRoll);
}

// Restores the highlights from the stored mode, clearing all other buttons; mode 0 is assumed when
// the pane is not a WalkControls.
void WalkControlPalette::ShowModeOnly()
{
    auto* strip = dynamic_cast<WalkControls*>(GetPane());
    const int mode = strip ? strip->GetMode() : 0;
    for (int i = 0; i < GetCount(); i++)
        SetSelected(i, i == mode ? 1 : 0);
}

void WalkControlPalette::Press(int index, int)
{
    Pane* strip = GetPane();
    if (index >= 5 && index <= 10)
        SetSelected(index, 1);
    // The walk view draws between the steps of a held button.
    if (index >= 5 && strip)
        strip->Unfocus();
    heldIndex_ = index;
    // Taken before the step is made, so time spent on the move counts towards the hold delay.
    heldSince_ = GetTickCount();
    if (index >= 0 && index <= 3)
        SelectMode(index);
    else if (index >= 5 && index <= 10)
        MoveStep(index);
    else if (index == 12)
        PostFrameCommand(kCommandLevelObserver);
    else if (index == 13)
        PostFrameCommand(kCommandObserverHome);
    if (index >= 5 && strip)
        strip->Focus();
}

void WalkControlPalette::Track(int index, int, int)
{
    Pane* strip = GetPane();
    if (index >= 5 && strip)
        strip->Unfocus();
    if (index >= 0 && index <= 3) {
        SelectMode(index);
    } else if (index >= 5 && index <= 10) {
        // The pane layer tracks right after the press too: the button repeats only when held
        // past the delay, or at once when the pointer slides onto another move button.
        const uint32_t now = GetTickCount();
        if (index != heldIndex_) {
            heldIndex_ = index;
            heldSince_ = now;
            // Sliding onto another button moves at once and restarts the delay for that button.
            MoveStep(index);
        } else if (now - heldSince_ >= kHoldDelay) {
            MoveStep(index);
        }
    } else if (index == 12 || index < 0)
        ShowModeOnly();
    if (index >= 5 && strip)
        strip->Focus();
}

void WalkControlPalette::Release(int index, int, int)
{
    if (index >= 0 && index <= 3) {
        SelectMode(index);
        return;
    }
    // The two idle buttons and a release off the buttons end here, without the click-ended event.
    if (index == 4 || index == 11 || index < 0)
        return;
    Pane* strip = GetPane();
    if (strip)
        strip->Unfocus();
    for (int i = 5; i <= 10; i++)
        SetSelected(i, 0);
    SetSelected(13, 0);
    if (walkWindow)
        walkWindow->Notify(nullptr, kEventUpdate, kWalkClickEnded, 0);
    if (strip)
        strip->Focus();
}
