// The Layers list: a windoid list pane whose rows are the document's own layers (it shows and
// edits the document's list, never a copy), with the layer menu, new and delete, and the check
// made before an object is created in the current layer.
#pragma once
#include "framework/ListPane.h"
#include "model/Layer.h"

class DesignDocument;

// The view (or the document) a layer list works for: it carries out the layer actions
// (4 delete, 5 move the selection, 6 visibility) and hears of changes through Notify.
class LayerOwner : public ListOwner {
public:
    virtual int OnLayerAction(Layer* layer, int action, int code) = 0;
};

class LayerListPane : public WindoidListPane {
public:
    // Shows `layers` (the document's list, not owned); null shows nothing until SetItems.
    explicit LayerListPane(DynArray* layers = nullptr, int flags = 0);
    ~LayerListPane() override;

    int SetOwner(ListOwner* owner) override;
    Layer* GetCurrentLayer() const;
    // A view of `document` is working with the list: it shows that document's layers (a
    // document read again in place brings a new list) and draws them again. Null shows none.
    void ShowLayersOf(DesignDocument* document);
    // Whether the list takes a layer command of the view's menu (kEventAdd, kEventRemove): a
    // delete needs a current layer.
    int AcceptsLayerCommand(int kind) const;
    void MouseDown(int x, int y, int flags) override;
    void RightClick(int x, int y, int flags) override { ShowLayerMenu(x, y, flags); }
    // Asks for the name; 0 when cancelled, else 1 with the new layer current.
    int NewLayer();
    // Deletes the current layer; the last one gone leaves a layer named "Unnamed". Answers 1.
    int DeleteLayer();
    void ShowLayerMenu(int x, int y, int flags);
    // Carries out item `item` of the layer menu on the current layer (what choosing it does).
    void DoLayerMenuItem(int item);
    // Whether an object may be created in the current layer (asks for a locked or hidden one).
    int CheckCreateInLayer();
    using WindoidListPane::Notify;
    void Notify(int kind, int code);
    LayerOwner* GetLayerOwner() const;

protected:
    // Shows `layers` (not owned), none selected; nothing changes for the list shown.
    void TakeLayers(DynArray* layers);
};

// What the view's layer actions work on: the document (its model root and layers) and the
// list that shows them.
struct LayerActionTarget {
    DesignDocument* document = nullptr;
    LayerListPane* list = nullptr;
};

// The layer actions of a view.
enum : int {
    kLayerActionDelete = 4,
    kLayerActionMoveSelection = 5,
    kLayerActionFlags = 6, // a layer's lock, hide or render flag changed
};

// The layer actions of a view (`ViewPane::OnLayerAction` calls this with its document and
// layer list): kLayerActionDelete asks and deletes the layer with its objects (cannot be undone:
// the undo is cleared); kLayerActionMoveSelection asks and moves the selected objects into the
// layer (0 when refused); kLayerActionFlags with kCodeApply applies the layer's render flag to
// its objects, otherwise unselects the objects of a locked or hidden layer. Other actions
// answer 1.
int OnLayerAction(const LayerActionTarget& target, Layer* layer, int action, int code);

// The views of the document hear of the layer actions that touch their selection (4 the layer is
// about to be deleted, 5 the selection was moved into it, 6 it was locked or hidden), after the
// person agreed. Installed by the design views; null tells nobody.
extern void (*LayerSelectionHook)(DesignDocument* document, Layer* layer, int action);
