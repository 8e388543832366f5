/*
 * Builds the Design menu of a view pane and keeps it in step with the canvas that pane holds. The
 * constructor appends entries in an order that must match the Position values; UpdateItems enables
 * and checks them from the current selection and orientation; DoCommand turns a chosen position
 * into a pane notification, a grouping call or a canvas command. The selection state is a word of
 * bits gathered over the selected objects, worked out again at each request rather than stored.
 */
#include "editors/DesignMenu.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "model/DesignObject.h"
#include "model/DocumentEvents.h"
#include "platform/PortDrawing.h"

#include <cstdio>

namespace {

// The bits one object gives the summary: its shape, its opacity word and its placement.
int32_t ObjectSelectionBits(const ModelObject* o)
{
    int32_t bits = 0;
    if (o->IsPrismStyle())
        bits |= 0x1;
    if (o->IsSweepStyle2or3())
        bits |= 0x2;
    if (o->IsSweepStyle4or5())
        bits |= 0x4;
    const uint16_t opacity = o->GetOpacity();
    // One of three bits is set by range: 0xF000 and up gives 0x10, 0x1000 to 0xEFFF gives 0x20,
    // anything lower 0x40. An opacity of 0x8000 therefore gives 0x20.
    bits |= opacity >= 0xF000 ? 0x10 : opacity >= 0x1000 ? 0x20 : 0x40;
    if (o->IsRotated())
        bits |= 0x100;
    if (o->IsScaled())
        bits |= 0x200;
    if (o->HasExtrusionOffsets())
        bits |= 0x400;
    // A count other than 1 or 2 leaves both end bits clear.
    const int ends = o->SweepEndCount();
    if (ends == 1)
        bits |= 0x1000;
    else if (ends == 2)
        bits |= 0x2000;
    if (o->HasStyle4or5())
        bits |= 0x4000;
    if (o->IsExtrusionType3())
        bits |= 0x8000;
    if (o->IsGroup())
        bits |= 0x10000;
    return bits;
}

} // namespace

// A set bit means that at least one selected object has the property, so bits that exclude each
// other in one object can stand together: an opaque and a transparent object give both 0x10 and
// 0x40. An empty selection answers 0.
int32_t DesignSelectionState(DesignCanvas* canvas)
{
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    int32_t state = selected.size() >= 2 ? 0x20000 : 0;
    for (const DesignObject* o : selected)
        state |= ObjectSelectionBits(o);
    return state;
}

int DesignCanvas::GetSelectionState() const
{
    // The cast is needed because SelectedObjects takes a canvas that is not const.
    return DesignSelectionState(const_cast<DesignCanvas*>(this));
}

// An entry's number is its place in the menu, separators counted. Adding or moving one here means
// changing the Position values and the table in DoCommand too.
DesignMenu::DesignMenu(ViewPane* owner) : ViewMenu("Design", owner)
{
    AppendSeparator();
    Menu::Item(AppendItem("New Layer"))->letter = 'N';
    Menu::Item(AppendItem("Delete Layer"))->letter = 'D';
    AppendSeparator();
    Menu::Item(AppendItem("Group"))->letter = 'G';
    SetItemKey(kGroup, 'G');
    Menu::Item(AppendItem("Ungroup"))->letter = 'U';
    SetItemKey(kUngroup, kMenuKeyShift | 'G');
    AppendSeparator();
    AppendItem("Object Properties");
    Menu::Item(AppendItem("Anchor URL..."))->letter = 'A';
    AppendSeparator();
    // "Top View" ... "Left View", as the views title themselves; each letter its own in the menu.
    static const int kViewMnemonics[] = {0, 0, 0, 3, 0, 0};
    // One index picks both the mnemonic and the letter. The fourth view uses index 3, the k of
    // Back, since Bottom already has the B.
    for (int o = 1; o <= 6; o++) {
        char text[32];
        snprintf(text, sizeof text, "%s %s", ViewOrientationName(o), "View");
        const int n = AppendItem(text);
        SetItemMnemonic(n, kViewMnemonics[o - 1]);
        Menu::Item(n)->letter = text[kViewMnemonics[o - 1]];
    }
    SetItemMnemonic(AppendItem("Opposite View"), 12);
    Menu::Item(kOppositeView)->letter = 'W';
    AppendSeparator();
    SetItemMnemonic(AppendItem("Flip"), 3);
    Menu::Item(kFlip)->letter = 'P';
    SetItemMnemonic(AppendItem("Sides..."), 3);
    Menu::Item(kSides)->letter = 'E';
    SetItemMnemonic(AppendItem("Levels..."), 2);
    Menu::Item(kLevels)->letter = 'V';
}

// Null when there is no pane or its canvas is of another kind; callers must test for it.
DesignCanvas* DesignMenu::Canvas() const
{
    ViewPane* view = GetOwnerView();
    return view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
}

void DesignMenu::UpdateItems()
{
    ViewMenu::UpdateItems();
    DesignCanvas* canvas = Canvas();
    ViewPane* view = GetOwnerView();
    const int32_t state = view != nullptr ? view->GetSelectionState() : 0;
    EnableItem(kGroup, (state & 0x20000) != 0);
    EnableItem(kUngroup, (state & 0x10000) != 0);
    EnableItem(kObjectProperties, canvas != nullptr && canvas->HasSingleSelection() != 0);
    // Several objects take one anchor together, so any selection enables it.
    EnableItem(kAnchorUrl, canvas != nullptr && !SelectedObjects(canvas).empty());
    // Orientation 0 stands for no design view: none of the six is checked and Opposite View is
    // disabled.
    const int orientation = canvas != nullptr && canvas->GetViewState() != nullptr
        ? canvas->GetViewState()->GetOrientation()
        : 0;
    for (int o = 1; o <= 6; o++)
        CheckItem(kTopView + o - 1, o == orientation);
    EnableItem(kOppositeView, orientation >= 1 && orientation <= 6);
    EnableItem(kFlip, canvas != nullptr && !FlipTargets(canvas).empty());
    EnableItem(kSides, canvas != nullptr && !SidesTargets(canvas, 1).empty());
    EnableItem(kLevels, canvas != nullptr && !SidesTargets(canvas, 0).empty());
}

int DesignMenu::DoCommand(int item, int modifiers)
{
    ViewPane* view = GetOwnerView();
    DesignCanvas* canvas = Canvas();
    if (view == nullptr || canvas == nullptr)
        return 0;
    // The base menu tries the item first, and non-zero from it ends the command.
    if (ViewMenu::DoCommand(item, modifiers) != 0)
        return 1;
    switch (item) {
    case kNewLayer:
        view->Notify(this, kEventAdd, kCodeLayers, 0);
        return 1;
    case kDeleteLayer:
        view->Notify(this, kEventRemove, kCodeLayers, 0);
        return 1;
    case kGroup:
        // Shift turns Group into Ungroup, whichever entry the key arrives under.
        GroupSelection(canvas, (modifiers & kModifierShift) ? 0 : 1);
        return 1;
    case kUngroup:
        GroupSelection(canvas, 0);
        return 1;
    case kObjectProperties:
        canvas->DoCommand(kCommandObjectProperties, modifiers);
        return 1;
    case kAnchorUrl:
        canvas->EditAnchor();
        return 1;
    case kTopView:
    case kBottomView:
    case kFrontView:
    case kBackView:
    case kRightView:
    case kLeftView:
    case kOppositeView:
    case kFlip:
    case kSides:
    case kLevels: {
        // Indexed by the item less kTopView. The 0 fills the separator's place, 21, so that kFlip,
        // 22, reads codes[8].
        static const int32_t codes[] = {kCommandViewTop, kCommandViewBottom, kCommandViewFront,
            kCommandViewBack, kCommandViewRight, kCommandViewLeft, kCommandViewOpposite, 0,
            kCommandFlip, kCommandSides, kCommandLevels};
        canvas->DoCommand(codes[item - kTopView], modifiers);
        return 1;
    }
    default:
        return 0;
    }
}
