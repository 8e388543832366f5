// The Layers list pane and the layer actions of a view.
#include "framework/LayerListPane.h"

#include "framework/Dialogs.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/LayerChange.h"
#include "model/Document.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Shows a document's layers as a list, edits them through a popup menu, and carries out the layer
// actions that reach into the model. The pane borrows the document's layer array, changes names,
// colours and flags directly on the layers, and reports to its owner through Notify and
// OnLayerAction. The free OnLayerAction does the model side: deleting a layer with its objects,
// moving the selection, or reacting to changed flags. The menu values are one-based positions in
// the order ShowLayerMenu appends the items; 4 is the separator.
enum LayerMenuItem {
    kMenuChangeName = 1,
    kMenuChangeColor = 2,
    kMenuColorByObject = 3,
    kMenuLock = 5,
    kMenuHide = 6,
    kMenuFeatures = 7,
    kMenuRender = 8,
};
} // namespace

LayerListPane::LayerListPane(DynArray* layers, int flags) : WindoidListPane(flags)
{
    // The pane shows the list it is given: the array the list pane made is not used.
    if (items_)
        items_->Destroy();
    items_ = nullptr;
    if (layers)
        SetItems(layers);
}

LayerListPane::~LayerListPane()
{
    // The layers belong to the document.
    items_ = nullptr;
}

// Null when there is no owner or the owner does not implement LayerOwner, so callers test the
// result.
LayerOwner* LayerListPane::GetLayerOwner() const { return dynamic_cast<LayerOwner*>(owner_); }

int LayerListPane::SetOwner(ListOwner* owner)
{
    WindoidListPane::SetOwner(owner);
    // Layers already in the list learn of the new owner here; NewLayer and DeleteLayer set it on
    // the layers they make later.
    for (int i = 0; i < GetRowCount(); i++)
        if (auto* layer = static_cast<Layer*>(ItemAt(i)))
            layer->SetDocument(owner);
    return 0;
}

Layer* LayerListPane::GetCurrentLayer() const { return static_cast<Layer*>(GetSelectedItem()); }

void LayerListPane::ShowLayersOf(DesignDocument* document)
{
    TakeLayers(document ? document->layers : nullptr);
    Refresh(kDrawActive);
}

void LayerListPane::TakeLayers(DynArray* layers)
{
    // Taking the same array again keeps the selection and scroll position. A different one
    // replaces the borrowed pointer without freeing the old array.
    if (layers != items_) {
        items_ = nullptr;
        selected_ = 0;
        firstRow_ = lastRow_ = 0;
        if (layers) {
            // The selected mark lives in the layer itself and may remain from an earlier showing,
            // so it is cleared before the reset selection applies.
            for (int i = 0; i < layers->GetCount(); i++)
                if (auto* item = static_cast<ListItem*>(*static_cast<Layer**>(layers->ItemPtr(i))))
                    item->selected = 0;
            SetItems(layers);
        }
    }
}

int LayerListPane::AcceptsLayerCommand(int kind) const
{
    // Removing needs a current layer, adding is possible at any time, and other kinds are refused.
    if (kind == kEventRemove)
        return GetCurrentLayer() != nullptr ? 1 : 0;
    return kind == kEventAdd ? 1 : 0;
}

void LayerListPane::Notify(int kind, int code)
{
    if (owner_)
        owner_->Notify(nullptr, kind, code, 0);
}

void LayerListPane::MouseDown(int x, int y, int flags)
{
    if (!PointerEvent(flags).doubleClick()) {
        WindoidListPane::MouseDown(x, y, flags);
        return;
    }
    // Acts on the layer that is already current, since the double click is not passed to the list
    // pane. Trace layers take no objects.
    Layer* layer = GetCurrentLayer();
    if (!layer || (layer->GetFlags() & kLayerTrace))
        return;
    if (LayerOwner* owner = GetLayerOwner())
        owner->OnLayerAction(layer, kLayerActionMoveSelection, 0);
    Notify(kEventEdit, kCodeGeometry);
}

int LayerListPane::NewLayer()
{
    char name[256] = "Unnamed";
    const int answer = AskText("New Layer", "Layer Name", name, int(sizeof name), 1);
    if (answer == 0)
        return 0;
    if (!items_)
        return 0;
    // The mark is moved by hand from the old current row to the new layer, which goes in already
    // marked.
    if (ListItem* current = GetSelectedItem())
        current->selected = 0;
    auto* layer = new Layer();
    layer->SetName(name);
    layer->SetDocument(owner_);
    layer->selected = 1;
    // The new layer takes the current row's place and pushes that row down: with row 2 current, it
    // becomes row 2 and the old one row 3. The clamp also covers an empty list.
    const int at = std::clamp(selected_, 0, GetRowCount());
    ListItem* row = layer;
    if (items_->InsertAt(at, &row) < 0) {
        layer->Destroy();
        return 0;
    }
    SelectItem(at);
    AdjustToWindow();
    return answer;
}

int LayerListPane::DeleteLayer()
{
    WindoidListPane::DeleteSelected();
    // Deleting the last layer puts a fresh "Unnamed" one in its place, so that the document still
    // has a layer to draw in.
    if (items_ && GetRowCount() == 0) {
        auto* layer = new Layer();
        layer->SetName("Unnamed");
        layer->SetDocument(owner_);
        ListItem* row = layer;
        if (items_->Append(&row) < 0)
            layer->Destroy();
        else
            SelectItem(0);
        AdjustToWindow();
    }
    return 1;
}

void LayerListPane::ShowLayerMenu(int x, int y, int)
{
    Layer* layer = GetCurrentLayer();
    if (!layer || !hwnd_)
        return;
    const uint16_t f = layer->GetFlags();
    auto* menu = new Menu("Layer", nullptr);
    // The order of these calls must match LayerMenuItem, separator included, because both the
    // checks below and the chosen number go by position.
    menu->AppendItem("Change Name...");
    menu->AppendItem("Change Color...");
    menu->AppendItem("Color by Object");
    menu->AppendSeparator();
    menu->AppendItem("Lock");
    menu->AppendItem("Hide");
    menu->AppendItem("Features");
    menu->AppendItem("Render");
    menu->EnableItem(kMenuChangeName, !(f & kLayerTrace));
    menu->EnableItem(kMenuChangeColor, GetDisplayBits() > 2);
    // Shown inverted: the item is checked while the layer's own colour is not in use.
    menu->CheckItem(kMenuColorByObject, !(f & kLayerColored));
    menu->CheckItem(kMenuLock, (f & kLayerLocked) != 0);
    menu->CheckItem(kMenuHide, (f & kLayerHidden) != 0);
    menu->CheckItem(kMenuFeatures, (f & kLayerFeatures) != 0);
    menu->CheckItem(kMenuRender, (f & kLayerRendered) != 0);
    const int chosen = menu->PopUpAt(this, x, y);
    delete menu;
    // The choice was saved before the menu was deleted. A number that matches no item falls
    // through to the default case and changes nothing.
    DoLayerMenuItem(chosen);
    Refresh(kDrawWhole);
}

void LayerListPane::DoLayerMenuItem(int item)
{
    Layer* layer = GetCurrentLayer();
    if (!layer)
        return;
    LayerOwner* owner = GetLayerOwner();
    switch (item) {
    case kMenuChangeName: {
        if (layer->GetFlags() & kLayerTrace)
            return;
        char name[256];
        // Edited in a copy, so a cancelled dialog leaves the layer's name as it was.
        std::snprintf(name, sizeof name, "%s", layer->name);
        if (AskText("Change Name", "Layer Name", name, int(sizeof name), 1) != 0) {
            std::snprintf(layer->name, sizeof layer->name, "%s", name);
            Notify(kEventEdit, kCodeLayers);
        }
        break;
    }
    case kMenuChangeColor: {
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, "%s %s", "Select", "layer color");
        // Starts from the layer's present colour; if the dialog leaves it alone, the same colour
        // is written back.
        RGB16 colour{layer->color.red, layer->color.green, layer->color.blue};
        ChooseColorDialog(prompt, &colour);
        layer->color = ModelColor{colour.red, colour.green, colour.blue};
        Notify(kEventEdit, kCodeLayers);
        Notify(kEventRedraw, kCodeGeometry);
        break;
    }
    case kMenuColorByObject:
        layer->SetFlag(kLayerColored, !(layer->GetFlags() & kLayerColored));
        Notify(kEventRedraw, kCodeGeometry);
        break;
    case kMenuLock:
    case kMenuHide: {
        // Both items toggle one bit and need the same follow-up, so only the bit differs.
        const uint16_t bit = item == kMenuLock ? kLayerLocked : kLayerHidden;
        layer->SetFlag(bit, !(layer->GetFlags() & bit));
        // The code matters: in OnLayerAction anything but kCodeApply leads to unselecting the
        // objects of a locked or hidden layer, while the Render item sends kCodeApply to have
        // visibility applied.
        if (owner)
            owner->OnLayerAction(layer, kLayerActionFlags, kCodeObjects);
        Notify(kEventRedraw, kCodeGeometry);
        break;
    }
    case kMenuFeatures:
        layer->SetFlag(kLayerFeatures, !(layer->GetFlags() & kLayerFeatures));
        Notify(kEventRedraw, kCodeGeometry);
        break;
    case kMenuRender:
        layer->SetFlag(kLayerRendered, !(layer->GetFlags() & kLayerRendered));
        if (owner)
            owner->OnLayerAction(layer, kLayerActionFlags, kCodeApply);
        Notify(kEventEdit, kCodeApply);
        break;
    default:
        break;
    }
}

int LayerListPane::CheckCreateInLayer()
{
    Layer* layer = GetCurrentLayer();
    // Without a current layer no flag is set, and creating is allowed.
    const uint16_t f = layer ? layer->GetFlags() : 0;
    if (!(f & (kLayerTrace | kLayerLocked | kLayerHidden)))
        return 1;
    // Tested before the question, so a trace layer that is also locked or hidden is refused
    // outright.
    if (f & kLayerTrace) {
        AlertBox("Can not create objects in a Trace Layer.");
        return 0;
    }
    return AskYesNo("Create object in locked or hidden layer?", "Cancel", "OK", 0) ? 1 : 0;
}

// ---- The view's layer actions --------------------------------------------------------------------

namespace {
DesignObject* ModelRoot(DesignDocument* document)
{
    // Null when the document, its world or a root of the right type is absent; OnLayerAction
    // checks for that before using it.
    return document && document->world ? dynamic_cast<DesignObject*>(document->world->root)
                                        : nullptr;
}

// Every selected object below the object (a selected group takes its members along).
void CollectSelected(DesignObject* object, std::vector<DesignObject*>* out)
{
    for (int32_t i = 0; i < object->CountMembers(); i++) {
        auto* member = dynamic_cast<DesignObject*>(object->GetMember(i));
        if (!member)
            continue;
        // Only unselected members are searched further, so the list never holds an object together
        // with one of its ancestors, and nothing is moved twice.
        if (member->GetMark() == kMarkSelected)
            out->push_back(member);
        else
            CollectSelected(member, out);
    }
}

void UnselectInLayer(DesignObject* object, const Layer* layer)
{
    for (int32_t i = 0; i < object->CountMembers(); i++)
        if (auto* member = dynamic_cast<DesignObject*>(object->GetMember(i))) {
            if (member->GetLayer() == layer && member->GetMark() == kMarkSelected)
                member->SetMark(kMarkNone);
            // Goes below every member, whatever its own layer, because a group's members may lie
            // in other layers than the group.
            UnselectInLayer(member, layer);
        }
}
} // namespace

// Lets another holder of a selection follow a layer action. It is called only with a document and
// a layer: before the objects are deleted, but after a move or after unselecting.
void (*LayerSelectionHook)(DesignDocument* document, Layer* layer, int action) = nullptr;

// Answers 0 when the user declines a delete or a move; flag changes and unknown actions answer 1.
// The target's document and list may each be null, and the steps that need them are then skipped.
int OnLayerAction(const LayerActionTarget& target, Layer* layer, int action, int code)
{
    DesignObject* root = ModelRoot(target.document);
    switch (action) {
    case kLayerActionDelete: {
        const int answer = AskYesNo("Warning: This operation cannot be undone.  Are you sure you "
                                    "want to delete this layer?",
            "Cancel", "OK", 1);
        if (!answer || !layer)
            return answer;
        // The order counts: the hook runs while the objects still exist, the objects go before the
        // layer they refer to, and the undo record is emptied before the layer leaves the list.
        if (LayerSelectionHook && target.document)
            LayerSelectionHook(target.document, layer, kLayerActionDelete);
        if (root)
            root->DeleteLayerObjects(layer);
        // The undo may hold the deleted objects.
        Undo_Clear();
        if (target.list) {
            const int index
                = target.list->Items() ? target.list->Items()->Find(&layer) : -1;
            if (index >= 0) {
                // DeleteLayer removes the selected row, so the layer must be selected first; it
                // need not have been the current one.
                target.list->SelectItem(index);
                target.list->DeleteLayer();
            }
            target.list->AdjustToWindow();
        }
        if (target.document)
            target.document->SetDirty(1);
        return answer;
    }
    case kLayerActionMoveSelection: {
        if (!AskYesNo("Move selected objects to this layer?", "Cancel", "OK", 0))
            return 0;
        // One step of the model, which Edit > Undo takes back.
        int moved = 0;
        if (root && layer) {
            std::vector<DesignObject*> selected;
            CollectSelected(root, &selected);
            moved = MoveObjectsToLayer(selected, layer) > 0 ? 1 : 0;
        }
        if (LayerSelectionHook && target.document && layer)
            LayerSelectionHook(target.document, layer, kLayerActionMoveSelection);
        // Declining, or having nothing to move, leaves the document's dirty state alone.
        if (moved && target.document)
            target.document->SetDirty(1);
        return 1;
    }
    case kLayerActionFlags:
        if (!root || !layer)
            return 1;
        if (code == kCodeApply)
            root->ApplyLayerVisibility(layer);
        else if (layer->GetFlags() & (kLayerLocked | kLayerHidden)) {
            UnselectInLayer(root, layer);
            if (LayerSelectionHook && target.document)
                LayerSelectionHook(target.document, layer, kLayerActionFlags);
        }
        if (target.document)
            target.document->SetDirty(1);
        return 1;
    default:
        return 1;
    }
}
