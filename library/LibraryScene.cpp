#include "library/LibraryScene.h"

#include "library/LibraryWindow.h"
#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/LightList.h"
#include "platform/Preferences.h"

int LibraryScene::ResetScene()
{
    DestroyObserver();
    if (world) {
        world->Release();
        world = nullptr;
    }
    world = NewWorld();
    if (!world || world->Attach(this) != 0)
        return -4;
    observer = NewObserver();
    if (!observer || observer->Init(world) != 0)
        return -4;
    observer->notifyTarget = this;
    // The root is the space the item stands in: its colour is the lighting model's (white
    // unless changed), and the item is lit by the model's lights; without them all is black.
    Preferences* prefs = GetPreferences();
    if (ModelPreferences* model = prefs ? prefs->Model() : nullptr)
        world->root->SetColor(ModelColor{model->colour.red, model->colour.green, model->colour.blue},
            0xFFFF, 1);
    if (LightList* model = prefs && prefs->Model() ? prefs->Model()->lights : nullptr) {
        if (!world->root->lights)
            world->root->lights = LightList::Create();
        if (world->root->lights)
            model->CopyTo(world->root->lights);
    }
    return 0;
}

void LibraryScene::HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value)
{
    const bool documentStep = (kind == kEventDone || kind == kEventRemove)
        && (event == kDocumentRead || event == kDocumentNew);
    if (!documentStep)
        Document::HandleEvent(kind, event, sender, value);
    if (window)
        window->HandleDocumentEvent(kind, event);
}
