/*
 * Moves objects to a layer through the undo system. MoveObjectsToLayer flattens the given objects
 * and their members into one list, drops those already as wanted, opens a change group with one
 * prototype record, adds every remaining object as a target and only then applies the group.
 * LayerChange::Apply does the work for a single target by exchanging values, so the same call
 * serves to do and to undo.
 */
#include "model/LayerChange.h"

#include <new>
#include <unordered_set>

#include "model/DesignObject.h"
#include "model/DocumentEvents.h"
#include "model/Layer.h"
#include "model/World.h"

int LayerChange::Apply()
{
    if (target == nullptr)
        return -1;
    // Set on this object alone: a group's members are targets of their own, each with what it
    // had before.
    Layer* present = target->layer;
    const int16_t presentHidden = target->hidden;
    target->layer = layer;
    target->hidden = hidden;
    layer = present;
    hidden = presentHidden;
    if (target->world != nullptr)
        target->world->BumpChangeStamp();
    return 0;
}

namespace {

void LayerMoveCollect(DesignObject* object, std::vector<DesignObject*>* out,
    std::unordered_set<DesignObject*>* seen, int depth)
{
    // An object given together with its group is reached twice, and seen lets it in once. The
    // depth limit bounds the recursion. A member that is no DesignObject arrives as null from the
    // dynamic_cast and ends here.
    if (object == nullptr || depth > 256 || !seen->insert(object).second)
        return;
    out->push_back(object);
    for (int32_t i = 0; i < object->CountMembers(); i++)
        LayerMoveCollect(dynamic_cast<DesignObject*>(object->GetMember(i)), out, seen, depth + 1);
}

} // namespace

int MoveObjectsToLayer(const std::vector<DesignObject*>& objects, Layer* layer)
{
    if (layer == nullptr)
        return 0;
    // kLayerRendered decides this, not kLayerHidden.
    const int16_t hidden = (layer->GetFlags() & kLayerRendered) ? 0 : 1;
    std::vector<DesignObject*> all;
    std::unordered_set<DesignObject*> seen;
    for (DesignObject* o : objects)
        LayerMoveCollect(o, &all, &seen, 0);
    std::vector<DesignObject*> moving;
    for (DesignObject* o : all)
        if (o->layer != layer || o->hidden != hidden)
            moving.push_back(o);
    if (moving.empty())
        return 0;
    ChangeGroup* group = Undo_NewGroup(kChangeModel);
    // nothrow turns a failed allocation into null, so one test below covers both a missing group
    // and a missing record.
    auto* record = group != nullptr ? new (std::nothrow) LayerChange() : nullptr;
    if (record == nullptr) {
        Undo_NewGroup(kChangeNone);
        return kResultFailed;
    }
    record->Init();
    record->SetKind(uint16_t(kChangeModel));
    // The prototype carries the wanted values; CopyFieldsTo hands them to a clone.
    record->layer = layer;
    record->hidden = hidden;
    group->AddPrototype(record);
    group->SetName(kLayerMoveName);
    for (DesignObject* o : moving)
        if (group->AddTarget(o, nullptr, kChangeModel) == nullptr) {
            // Nothing was changed yet: no half step is left behind.
            Undo_NewGroup(kChangeNone);
            return kResultFailed;
        }
    if (group->Apply() != 0)
        return -1;
    return int(moving.size());
}
