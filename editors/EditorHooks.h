// What the editor's views give the model, installed once at the program's start-up: design
// outlines for every object in every design view, refreshed when an object or a surface feature
// changes; the front document marked changed by each new undo step; an object that leaves the
// model taken out of every selection. Layer actions reach the views' selections through
// `InstallEditorHooks`.
#pragma once
#include "model/EditingServices.h"

class DesignViewEditing : public EditingServices {
public:
    class Outline* NewOutline(ViewState* view) override;
    // A rebuilt object rebuilds every outline; an updated one only where the outline's form may
    // have changed (the projected box), the rest re-projected on their next use; -1: the
    // outlines are rebuilt already, only the views are to draw them.
    void RefreshOutlines(DesignObject* object, int rebuild) override;
    // A feature's view outlines are projected from its world points when drawn: they are marked.
    void RefreshFeatureOutlines(DesignFeature* feature) override;
    void UndoChanged(ChangeGroup* current) override;
    void ObjectRemoved(DesignObject* object) override;
};

void InstallEditorHooks();
void RemoveEditorHooks();
