// The menu items every view's menu starts with: "Snap to Grid" (checked while the rulers snap),
// "Zoom In" (Ctrl+=, with Shift out) and "Zoom Out" (Ctrl+-). A design view shows them as its
// "Design" menu while its window is the active one.
#pragma once
#include "framework/Framework.h"

class ViewPane;

class ViewMenu : public Menu {
public:
    ViewMenu(const char* title, ViewPane* owner);

    // The three shared items, the menu's place in the bar and the zoom items' keys.
    static void AddViewItems(Menu* menu);
    // Item 1's check mark follows the preferences' snap switch.
    static void UpdateViewItems(Menu* menu, ViewPane* owner);
    // Items 1 to 3; non-zero when the item was one of them.
    static int DoViewCommand(ViewPane* owner, int item, int modifiers);

    void UpdateItems() override { UpdateViewItems(this, owner_); }
    int DoCommand(int item, int modifiers) override { return DoViewCommand(owner_, item, modifiers); }
    ViewPane* GetOwnerView() const { return owner_; }

private:
    ViewPane* owner_;
};
