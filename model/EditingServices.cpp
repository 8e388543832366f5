#include "model/EditingServices.h"

class Outline* EditingServices::NewOutline(ViewState*) { return nullptr; }

void EditingServices::RefreshOutlines(DesignObject*, int) {}

void EditingServices::RefreshFeatureOutlines(DesignFeature*) {}

void EditingServices::UndoChanged(ChangeGroup*) {}

void EditingServices::ObjectRemoved(DesignObject*) {}

namespace {

ServiceSlot<EditingServices>& Slot()
{
    static ServiceSlot<EditingServices> slot;
    return slot;
}

} // namespace

EditingServices& Editing() { return Slot().Get(); }

EditingServices* InstallEditingServices(EditingServices* services)
{
    return Slot().Install(services);
}
