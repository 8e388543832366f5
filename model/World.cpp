/*
 * Makes and tears down a model's root and counts its changes in a 16-bit stamp.
 */
#include "model/World.h"

#include <new>

#include "model/DocumentEvents.h"
#include "model/ModelObject.h"

ModelObject* World::NewObject() { return new (std::nothrow) ModelObject(); }

int World::Attach(void* newOwner)
{
    owner = newOwner;
    changeStamp = 1;
    root = NewObject();
    if (root == nullptr)
        return kResultFailed;
    root->Init(this);
    root->MakeRoot();
    // A new world starts at 1 whatever making its root counted.
    changeStamp = 1;
    return 0;
}

void World::Release()
{
    if (root != nullptr)
        root->Destroy();
    root = nullptr;
    // The world must come from new, and nobody may use it after this.
    delete this;
}

void World::BumpChangeStamp()
{
    // 65535 wraps to 0 and so becomes 1.
    changeStamp = uint16_t(changeStamp + 1);
    if (changeStamp == 0)
        changeStamp = 1;
}
