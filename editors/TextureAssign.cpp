/*
 * Walks the object tree down from the world's root and sets one texture on the selected objects,
 * counting those that really changed. The count decides whether the document is marked dirty.
 */
#include "editors/TextureAssign.h"

#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/DynArray.h"

namespace {
void AssignBelow(ModelObject* object, TextureEntry* texture, int side, bool selected, int* changed)
{
    if (!object->members)
        return;
    for (int32_t i = 0; i < object->members->GetCount(); ++i) {
        auto* member = *static_cast<ModelObject**>(object->members->ItemPtr(i));
        if (!member)
            continue;
        auto* design = dynamic_cast<DesignObject*>(member);
        // Passed down as `selected`, so everything below a selected group is taken whatever its
        // own mark.
        const bool take = selected || (design && design->GetMark() == kMarkSelected);
        if (take) {
            // Side 1 compares both slots: an object with the texture in slot 0 but not in slot 2
            // still differs.
            const bool differs = (side != 2 && member->GetTexture(0) != texture)
                || (side != 0 && member->GetTexture(2) != texture);
            if (differs) {
                member->SetTexture(texture, side);
                // Counted only if the texture reads back afterwards; side 1 checks slot 0 alone.
                if (member->GetTexture(side == 2 ? 2 : 0) == texture)
                    ++*changed;
            }
        }
        AssignBelow(member, texture, side, take, changed);
    }
}
} // namespace

int ApplyTextureToSelection(DesignDocument* document, TextureEntry* texture, int side)
{
    if (!document || !document->world || !document->world->root || side < 0 || side > 2)
        return 0;
    int changed = 0;
    AssignBelow(document->world->root, texture, side, false, &changed);
    if (changed)
        document->SetDirty(1);
    return changed;
}
