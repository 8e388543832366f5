#include "editors/EditorHooks.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignDrops.h"
#include "editors/DesignEditing.h"
#include "editors/DesignOutline.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"

class Outline* DesignViewEditing::NewOutline(ViewState* view) { return new DesignOutline(view); }

void DesignViewEditing::RefreshOutlines(DesignObject* object, int rebuild)
{
    if (object == nullptr)
        return;
    if (rebuild >= 0)
        object->RefreshOutlines(rebuild != 0 ? 1 : object->NeedsProjectedOutline());
    // The views of its world draw the change at their next paint, once for a whole batch.
    InvalidateDesignCanvasesOf(object->world);
}

void DesignViewEditing::RefreshFeatureOutlines(DesignFeature* feature)
{
    if (feature != nullptr)
        feature->viewDirty = 1;
}

void DesignViewEditing::UndoChanged(ChangeGroup* current) { UndoStepChanged(current); }

void DesignViewEditing::ObjectRemoved(DesignObject* object) { ForgetRemovedObject(object); }

void InstallEditorHooks()
{
    // Layer actions reach the views' selections.
    InstallDesignDrops();
}

void RemoveEditorHooks() { RemoveDesignDrops(); }
