#include "editors/DesignMenu.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/ViewPane.h"
#include "framework/Ruler.h"
#include "model/DesignObject.h"
#include "platform/PortDrawing.h"

namespace {
constexpr int kDesignMenuShiftG = 0x2047;
constexpr double kDesignMenuZoomStep = 2.0;
} // namespace

int32_t DesignSelectionState(DesignCanvas* canvas)
{
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    int32_t state = 0;
    if (selected.size() >= 2)
        state |= 0x20000;
    for (DesignObject* o : selected)
        if (o->IsGroup())
            state |= 0x10000;
    return state;
}

DesignMenu::DesignMenu(FrameWindow* frame, DesignWindowChild* window)
    : Menu("Design", frame), window_(window)
{
    SetSortOrder(4);
    AppendItem("Snap to Grid");
    AppendItem("Zoom In");
    AppendItem("Zoom Out");
    SetItemKey(kZoomIn, '=');
    SetItemKey(kZoomOut, '-');
    SetItemMnemonic(kZoomIn, 5);
    SetItemMnemonic(kZoomOut, 5);
    AppendSeparator();
    Menu::Item(AppendItem("New Layer"))->letter = 'N';
    Menu::Item(AppendItem("Delete Layer"))->letter = 'D';
    AppendSeparator();
    Menu::Item(AppendItem("Group"))->letter = 'G';
    SetItemKey(kGroup, 'G');
    Menu::Item(AppendItem("Ungroup"))->letter = 'U';
    SetItemKey(kUngroup, kDesignMenuShiftG);
}

ViewPane* DesignMenu::View() const
{
    return window_ != nullptr ? window_->GetViewPane() : nullptr;
}

DesignCanvas* DesignMenu::Canvas() const
{
    ViewPane* view = View();
    return view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
}

void DesignMenu::UpdateItems()
{
    DesignCanvas* canvas = Canvas();
    const int32_t state = canvas != nullptr ? DesignSelectionState(canvas) : 0;
    EnableItem(kGroup, (state & 0x20000) != 0);
    EnableItem(kUngroup, (state & 0x10000) != 0);
    ViewPane* view = View();
    Ruler* ruler = view != nullptr ? view->GetHorizontalRuler() : nullptr;
    CheckItem(kSnapToGrid, ruler != nullptr && ruler->GetFlags(4) != 0);
}

int DesignMenu::DoCommand(int item, int modifiers)
{
    ViewPane* view_ = View();
    DesignCanvas* canvas = Canvas();
    if (view_ == nullptr || canvas == nullptr)
        return 0;
    switch (item) {
    case kSnapToGrid: {
        // Both rulers snap, or neither.
        Ruler* h = view_->GetHorizontalRuler();
        const int on = h != nullptr && h->GetFlags(4) != 0 ? 0 : 1;
        for (Ruler* r : {h, view_->GetVerticalRuler()})
            if (r != nullptr)
                r->SetFlags(on, 4);
        return 1;
    }
    case kZoomIn:
        view_->SetZoom(view_->GetZoom() * kDesignMenuZoomStep, 1);
        return 1;
    case kZoomOut:
        view_->SetZoom(view_->GetZoom() / kDesignMenuZoomStep, 1);
        return 1;
    case kNewLayer:
        view_->Notify(this, 3, 1003, 0);
        return 1;
    case kDeleteLayer:
        view_->Notify(this, 4, 1003, 0);
        return 1;
    case kGroup:
        GroupSelection(canvas, (modifiers & kModifierShift) ? 0 : 1);
        return 1;
    case kUngroup:
        GroupSelection(canvas, 0);
        return 1;
    default:
        return 0;
    }
}
