// What the model needs from the views that show and edit it: outlines of its objects for a
// design view, kept following their objects and surface features, and word of each new undo step
// and of each object that leaves the model. The defaults make no outline and hear nothing.
#pragma once
#include "platform/ServiceSlot.h"

class ChangeGroup;
class DesignFeature;
class DesignObject;
class Outline;
class ViewState;

class EditingServices {
public:
    virtual ~EditingServices() = default;

    // A new outline for an object in the view, or null (the view shows no outlines).
    virtual class Outline* NewOutline(ViewState* view);
    // The object changed: its outlines are rebuilt (1), updated (0), or already rebuilt and only
    // to be drawn (-1).
    virtual void RefreshOutlines(DesignObject* object, int rebuild);
    // The feature changed: its outlines follow.
    virtual void RefreshFeatureOutlines(DesignFeature* feature);
    // The undo step became this group (a new edit; the document has changed).
    virtual void UndoChanged(ChangeGroup* current);
    // The object leaves the model: it leaves every view's selection.
    virtual void ObjectRemoved(DesignObject* object);
};

// The installed editing services, or the defaults.
EditingServices& Editing();
// Null puts the defaults back; answers the services installed before.
EditingServices* InstallEditingServices(EditingServices* services);
