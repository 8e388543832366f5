/*
 * Builds the menu items that views share, keeps their check mark current and carries them out. The
 * work sits in static functions that take the menu and the view as arguments, so a menu of another
 * class can carry the same items. Item numbers count from 1 in the order of appending, and the
 * keys, the check mark and the command switch rely on that order.
 */
#include "editors/ViewMenu.h"

#include "editors/ViewPane.h"
#include "model/DocumentEvents.h"
#include "platform/Preferences.h"

namespace {

EditorPreferences* SnapGroup(ViewPane* owner)
{
    Preferences* preferences = owner != nullptr ? owner->ForwardQuery() : nullptr;
    return preferences != nullptr ? preferences->Editor() : nullptr;
}

} // namespace

ViewMenu::ViewMenu(const char* title, ViewPane* owner)
    : Menu(title, GetCurrentFrame()), owner_(owner)
{
    AddViewItems(this);
}

void ViewMenu::AddViewItems(Menu* menu)
{
    menu->AppendItem("Snap to Grid");
    menu->AppendItem("Zoom In");
    menu->AppendItem("Zoom Out");
    menu->SetSortOrder(4);
    menu->SetItemKey(2, '=');
    menu->SetItemKey(3, '-');
    menu->SetItemMnemonic(2, 5);
    menu->SetItemMnemonic(3, 5);
}

void ViewMenu::UpdateViewItems(Menu* menu, ViewPane* owner)
{
    const EditorPreferences* e = SnapGroup(owner);
    menu->CheckItem(1, e != nullptr && (e->flags & kSnapToGrid) != 0);
}

int ViewMenu::DoViewCommand(ViewPane* owner, int item, int modifiers)
{
    if (owner == nullptr)
        return 0;
    switch (item) {
    case 1: {
        EditorPreferences* e = SnapGroup(owner);
        if (e == nullptr)
            return 1;
        // The views take the changed group while it is marked changed.
        e->flags ^= kSnapToGrid;
        // ApplyPreferences called with force 0 skips a group whose change is 0, so the mark is
        // raised for the call. Restoring the old value keeps a change that was already pending.
        const int32_t was = e->change;
        e->change = 1;
        owner->ApplyPreferences(owner->ForwardQuery(), 0);
        e->change = was;
        return 1;
    }
    case 2:
        owner->Notify(
            nullptr, kEventTool, (modifiers & kMenuKeyShift) ? kZoomOutStep : kZoomInStep, 0);
        return 1;
    case 3:
        owner->Notify(nullptr, kEventTool, kZoomOutStep, 0);
        return 1;
    default:
        return 0;
    }
}
