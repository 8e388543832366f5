#include "editors/EditorHooks.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignDrops.h"
#include "editors/DesignEditing.h"
#include "editors/DesignOutline.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"

namespace {

// A rebuilt object rebuilds every outline; an updated one only where the outline's form may
// have changed (the projected box), the rest re-projected on their next use; -1: the outlines
// are rebuilt already, only the views are to draw them.
void RefreshObjectOutlines(DesignObject* object, int rebuild)
{
    if (object == nullptr)
        return;
    if (rebuild >= 0)
        object->RefreshOutlines(rebuild != 0 ? 1 : object->NeedsProjectedOutline());
    // The views of its world draw the change at their next paint, once for a whole batch.
    InvalidateDesignCanvasesOf(object->world);
}

// A feature's view outlines are projected from its world points when drawn: they are marked.
void RefreshFeatureOutlines(DesignFeature* feature)
{
    if (feature != nullptr)
        feature->viewDirty = 1;
}

} // namespace

void InstallEditorHooks()
{
    InstallDesignOutlines();
    RefreshOutlinesHook = RefreshObjectOutlines;
    RefreshFeatureOutlinesHook = RefreshFeatureOutlines;
    // The Edit menu names the undo step; removed objects leave the views' selections.
    InstallEditingHooks();
    // Layer actions reach the views' selections.
    InstallDesignDrops();
}

void RemoveEditorHooks()
{
    RemoveDesignOutlines();
    if (RefreshOutlinesHook == RefreshObjectOutlines)
        RefreshOutlinesHook = nullptr;
    if (RefreshFeatureOutlinesHook == RefreshFeatureOutlines)
        RefreshFeatureOutlinesHook = nullptr;
    UndoChangedHook = nullptr;
    ObjectRemovedHook = nullptr;
    RemoveDesignDrops();
}
