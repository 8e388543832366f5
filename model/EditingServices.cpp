/*
 * Supplies the do-nothing defaults, a null outline and empty bodies for the notices, and keeps the
 * services in one slot that Editing and InstallEditingServices share.
 */
#include "model/EditingServices.h"

class Outline* EditingServices::NewOutline(ViewState*) { return nullptr; }

void EditingServices::RefreshOutlines(DesignObject*, int) {}

void EditingServices::RefreshFeatureOutlines(DesignFeature*) {}

void EditingServices::UndoChanged(ChangeGroup*) {}

void EditingServices::ObjectRemoved(DesignObject*) {}

EditingServices& Editing() { return SlotOf<EditingServices>().Get(); }

EditingServices* InstallEditingServices(EditingServices* services)
{
    return SlotOf<EditingServices>().Install(services);
}
