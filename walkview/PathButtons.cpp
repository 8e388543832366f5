/*
 * Fills a three-button palette and turns each press into a path mode on the owning window;
 * ShowMode shows a mode back as the selected button.
 */
#include "walkview/PathButtons.h"

#include "walkview/WalkWindow.h"

void PathButtons::Build()
{
    while (GetCount() > 0)
        RemoveAt(GetCount() - 1);
    ButtonPalette::Init(3);
    for (int id : {121, 122, 123})
        AddButton(id);
    SetHelpText(0, "Press this button to record the observer's path.");
    SetHelpText(1, "Press this button to stop recording or playing the path.");
    SetHelpText(2, "Press this button to play the recorded path.");
}

void PathButtons::Press(int index, int)
{
    if (!owner)
        return;
    switch (GetId(index)) {
    case 121:
        owner->SetPathMode(kPathRecording);
        break;
    case 122:
        owner->SetPathMode(kPathStopped);
        break;
    case 123:
        owner->SetPathMode(kPathPlaying);
        break;
    default:
        break;
    }
}

void PathButtons::ShowMode(int32_t mode)
{
    for (int i = 0; i < GetCount(); i++)
        SetSelected(i, 0);
    // Indexes follow the order in which Build adds the ids; a mode that is neither recording nor
    // playing selects stop, at index 1.
    SetSelected(mode == kPathRecording ? 0 : mode == kPathPlaying ? 2 : 1, 1);
    if (GetPane())
        GetPane()->Refresh(kDrawWhole);
}
