/*
 * Makes, undoes and redoes edits on one object of the model, each held as a record with a target
 * and an edit code. Apply carries out the edit; many records then keep the value they replaced, so
 * that the next Apply puts it back, while others have Invert turn their code or values round.
 * Placement edits go further and keep the whole local transform, which an inverted Apply restores.
 * Edits that can disturb surface links save them first and pass them to HoldLinks once the edit
 * has succeeded. The function at the end chooses the record class from the code.
 */
#include "model/ObjectChange.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "model/ChangeBytes.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/EditingServices.h"
#include "model/MemberIndex.h"
#include "model/PtrAt.h"
#include "model/Slice.h"
#include "model/Surface.h"
#include "platform/ChunkStream.h"
#include "platform/Geometry.h"
#include "platform/Transform.h"

namespace {

FixedPoint3 Sub(const FixedPoint3& a, const FixedPoint3& b)
{
    return {FixSub(a.x, b.x), FixSub(a.y, b.y), FixSub(a.z, b.z)};
}

FixedPoint3 Negate(const FixedPoint3& a)
{
    return {FixNegate(a.x), FixNegate(a.y), FixNegate(a.z)};
}

// A slot may be null, and each is null afterwards, so calling this twice on the same lists does no
// harm.
void FreeLinkLists(DynArray* lists[3])
{
    for (int j = 0; j < 3; j++) {
        if (lists[j] != nullptr)
            lists[j]->Destroy();
        lists[j] = nullptr;
    }
}

// The three new link lists of the target, in the saved-link record layout.
bool SaveLinks(DesignObject* object, DynArray* lists[3])
{
    for (int j = 0; j < 3; j++)
        lists[j] = DynArray::Create(0, int32_t(sizeof(SurfaceLinkRecord)), 4);
    // All or nothing: when one list cannot be made the others are given back and the three slots
    // stay null, which HoldLinks later takes as nothing saved.
    if (lists[0] == nullptr || lists[1] == nullptr || lists[2] == nullptr) {
        FreeLinkLists(lists);
        return false;
    }
    object->SaveSurfaceLinks(lists);
    return true;
}

// The member's place in its owner's list, or -1.
int32_t PlaceIn(const ModelObject* owner, const ModelObject* member)
{
    // The list holds pointers, so the search is given the address of one. The answer is -1 as well
    // when there is no owner or it has no member list.
    return owner != nullptr && owner->members != nullptr ? owner->members->FindFromEnds(&member)
                                                         : -1;
}

// Climbs to the object without a parent. Two objects are in the same tree exactly when this gives
// the same answer for both.
const ModelObject* Outermost(const ModelObject* object)
{
    while (object->parent != nullptr)
        object = object->parent;
    return object;
}

// Moves the owner's last member to `place`, where it was before it left.
void PutBack(ModelObject* owner, int32_t place)
{
    DynArray* list = owner != nullptr ? owner->members : nullptr;
    // A place of -1, or one at or past the end, leaves the member last. Otherwise, with five
    // members and place 1, the one at index 4 is taken out and inserted at 1, and the former 1 to
    // 3 move up by one.
    if (list == nullptr || place < 0 || place >= list->GetCount() - 1)
        return;
    ModelObject* last = nullptr;
    list->GetItem(list->GetCount() - 1, &last);
    list->RemoveAt(list->GetCount() - 1);
    if (list->InsertAt(place, &last) >= 0)
        MemberIndexMoved(owner, last, place);
}

} // namespace

// ---- ObjectChange ----

void ObjectChange::Init()
{
    ChangeRecord::Init();
    target = nullptr;
    owner = nullptr;
    memberList = nullptr;
    links[0] = links[1] = links[2] = nullptr;
    // By default the members go along with the edit; 0 makes a record take them off the target
    // first.
    withMembers = 1;
}

void ObjectChange::FreeLinks() { FreeLinkLists(links); }

// Gives back the saved links and the list of members, but not the members in that list, the target
// or the owner.
void ObjectChange::Destroy()
{
    FreeLinks();
    if (memberList != nullptr)
        memberList->Destroy();
    memberList = nullptr;
    ChangeRecord::Destroy();
}

int ObjectChange::AfterApply()
{
    if (target != nullptr) {
        target->AssignToRoom();
        target->RecheckSurfaceLinks();
    }
    return 0;
}

// The pointer must have been a DesignObject pointer when it became void: the cast back adjusts
// nothing, so the address of a base part would be misread.
void ObjectChange::SetTargetFor(void* value, void*)
{
    SetTarget(static_cast<DesignObject*>(value));
}

void* ObjectChange::SelectionTarget() const { return target; }

void ObjectChange::SetTarget(DesignObject* object)
{
    target = object;
    // An object cannot be its own owner: left in place, MoveIntoHeldOwner would add the target to
    // itself.
    if (owner != nullptr && owner == static_cast<ModelObject*>(object))
        owner = nullptr;
}

int ObjectChange::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    // The four values pass through copies in stored order, and the fields are set only after all
    // four were read, so a read that fails part way leaves the record as it was. The kind goes
    // through a signed value and back with its bits unchanged.
    int16_t values[4] = {withMembers, code, subIndex, int16_t(kind)};
    int r = 0;
    for (int i = 0; i < 4 && r == 0; i++)
        r = stream->TransferValue(&values[i], kValueInt16);
    if (r == 0 && stream->IsWriting() != 1) {
        withMembers = values[0];
        code = values[1];
        subIndex = values[2];
        kind = uint16_t(values[3]);
    }
    return r;
}

// The saved links and the member list are not copied here: each is freed by the record that holds
// it, and sharing them would free them twice.
void ObjectChange::CopyObjectFieldsTo(ObjectChange* other, bool withOwner) const
{
    ChangeRecord::CopyFieldsTo(other);
    other->withMembers = withMembers;
    if (withOwner)
        other->owner = owner;
}

int ObjectChange::CopyFieldsTo(ObjectChange* clone) const
{
    CopyObjectFieldsTo(clone, false);
    return 0;
}

// Takes over the three fresh lists, saved before the edit, and first gives the target the links
// held since the previous application. Call it after the edit, when the object is back in the
// state those older links belong to. On the first application nothing is held, so nothing is
// restored.
void ObjectChange::HoldLinks(DynArray* fresh[3])
{
    if (links[0] != nullptr || links[1] != nullptr || links[2] != nullptr)
        target->RestoreSurfaceLinks(links);
    FreeLinks();
    for (int j = 0; j < 3; j++)
        links[j] = fresh[j];
}

// Exchanges owners: the target goes to the held owner and the one it left is held instead, so a
// second call brings it back. If it had no owner, null is held and the next call does nothing.
void ObjectChange::MoveIntoHeldOwner()
{
    if (owner == nullptr || target == nullptr)
        return;
    ModelObject* present = target->GetOwner();
    if (present == owner)
        return;
    if (present != nullptr)
        present->RemoveChild(target);
    owner->AddChild(target);
    owner = present;
}

// ---- VectorChange and its subclasses ----

void VectorChange::SetValues(const FixedPoint3& o, const FixedPoint3& n)
{
    oldValue = o;
    newValue = n;
}

int VectorChange::Apply()
{
    if (target == nullptr)
        return -1;
    // The members are taken off so that only the object itself is edited, and they rejoin at the
    // end. RemoveMembers gets a copy of the list because it changes the original. If the copy
    // cannot be made the members simply go along with the edit.
    if (withMembers == 0 && target->CountMembers() > 0) {
        memberList = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
        if (memberList != nullptr) {
            target->members->CopyTo(memberList);
            target->RemoveMembers(memberList);
        }
    }
    int result = 0;
    // These edits are undone from a kept copy of the local transform, since turning or scaling
    // back by the opposite amount in fixed point would not return exactly to the start.
    const bool placement
        = code == change::kMoveBy || code == change::kRotate || code == change::kResize;
    if (placement && inverted && keptPlacement != nullptr) {
        // The kept transform is relative to the space it was taken in, so the object returns there
        // before the transform is written. This is done only when that space and the object still
        // hang from the same outermost object.
        if (keptSpace != nullptr && target->parent != keptSpace
            && Outermost(keptSpace) == Outermost(target))
            target->MoveTo(keptSpace);
        keptPlacement->CopyTo(*target->localTransform);
        target->Update();
        RestoreAfterPlacement();
    } else {
        if (placement) {
            // The copy is made once and refilled at each forward application. If it cannot be
            // allocated, an inverted application falls through to ApplyByCode and works from the
            // inverted values.
            if (keptPlacement == nullptr)
                keptPlacement = new (std::nothrow) Transform();
            if (keptPlacement != nullptr)
                target->localTransform->CopyTo(*keptPlacement);
            keptSpace = target->parent;
        }
        // Must come before ApplyByCode, which for a resize overwrites the factors this call keeps.
        KeepBeforePlacement();
        result = ApplyByCode();
    }
    // The change of owner comes before the members return, so they are added to the object where
    // it finally stands.
    MoveIntoHeldOwner();
    if (memberList != nullptr) {
        target->AddMembers(memberList);
        memberList->Destroy();
        memberList = nullptr;
    }
    return result;
}

int VectorChange::ApplyByCode()
{
    if (target == nullptr)
        return -1;
    // Moves work by the difference, so exchanging the two values reverses them: from 2 to 5 moves
    // by 3, and after the exchange by -3.
    const FixedPoint3 d = Sub(newValue, oldValue);
    switch (code) {
    case change::kMoveBy:
        target->MoveBy(d.x, d.y, d.z);
        return 0;
    case change::kInsertPoint:
        target->InsertVertex(newValue.x, newValue.y, newValue.z, subIndex);
        return 0;
    case change::kRemovePoint:
        target->DeleteVertex(&newValue, subIndex);
        return 0;
    case change::kMoveEdge:
        // The edge index that comes back replaces the held one, so the next application starts
        // from the edge as it is numbered after this move.
        subIndex = int16_t(target->MoveEdge(d.x, d.y, d.z, subIndex));
        return 0;
    case change::kMovePoint:
        subIndex = int16_t(target->MoveVertex(d.x, d.y, d.z, subIndex));
        return 0;
    case change::kMoveBottom:
        target->MoveEnds(d, {0, 0, 0});
        return 0;
    case change::kMoveOrigin:
        target->MoveOrigin(d.x, d.y, d.z);
        return 0;
    case change::kMoveTop:
        target->MoveEnds({0, 0, 0}, d);
        return 0;
    case change::kSetEnds:
        // Both values go by address and Invert does not exchange them for this code, so what undo
        // applies is whatever this call leaves in them.
        target->SetEndHeights(&oldValue, &newValue);
        return 0;
    default:
        // Subclasses pass the codes they do not know down to here, so an unknown code ends as -1
        // for them too.
        return -1;
    }
}

void VectorChange::Destroy()
{
    // The transform belongs to the record; the space kept beside it does not and is left alone.
    delete keptPlacement;
    keptPlacement = nullptr;
    ObjectChange::Destroy();
}

int VectorChange::Invert()
{
    inverted = !inverted;
    // Inserting and removing a point both read newValue, so when InvertPointEdit has dealt with
    // the code the values must stay where they are. The end heights are left alone too, as
    // ApplyByCode hands both of them to its call by address.
    if (!change::InvertPointEdit(&code, &subIndex) && code != change::kSetEnds)
        std::swap(oldValue, newValue);
    return 0;
}

int VectorChange::Transfer(ChunkStream* stream)
{
    // The common fields come first, then the old and the new value, each as x, y, z. The kept
    // transform is not stored, so a record just read has none and an inverted application goes by
    // the values.
    int r = ObjectChange::Transfer(stream);
    Fixed* values[6]
        = {&oldValue.x, &oldValue.y, &oldValue.z, &newValue.x, &newValue.y, &newValue.z};
    for (int i = 0; i < 6 && r == 0; i++)
        r = stream->TransferValue(values[i], kValueInt32);
    return r;
}

void TransformChange::SetSecondValues(const FixedPoint3& o, const FixedPoint3& n)
{
    secondOld = o;
    secondNew = n;
}

// The target's local transform made from its world transform changed by `edit`.
template <typename Edit>
static void EditInParentFrame(DesignObject* target, Edit edit)
{
    // The edit is given in world terms, so it is made on a copy of the world transform and the
    // parent's is then taken off. With an unturned parent at x 10 and the object at local 5, world
    // 15, a half turn about z round world x 20 gives world 25 and so local 15. The target must
    // have a parent whose world transform is up to date.
    Transform t;
    target->worldTransform->CopyTo(t);
    edit(t);
    t.Unconcat(*target->parent->worldTransform);
    t.CopyTo(*target->localTransform);
    target->Update();
}

int TransformChange::ApplyByCode()
{
    if (target == nullptr)
        return -1;
    switch (code) {
    case change::kRotate:
        // secondNew holds the angles and oldValue the centre. Without a parent there is no frame
        // to take off, and the object is turned directly.
        if (target->parent != nullptr)
            EditInParentFrame(target, [&](Transform& t) { t.RotateAbout(secondNew, oldValue); });
        else
            target->RotateAbout(
                secondNew.x, secondNew.y, secondNew.z, oldValue.x, oldValue.y, oldValue.z);
        return 0;
    case change::kSetRotation:
        // The rotation that SetRotation replaces is the local one: saving the world's would put
        // the parent's turn into the object on undo.
        secondOld = target->localTransform->GetRotation();
        target->SetRotation(secondNew.x, secondNew.y, secondNew.z);
        return 0;
    default:
        return VectorChange::ApplyByCode();
    }
}

int TransformChange::Invert()
{
    // InvertTurn is handed the inverted flag because the base Invert, which flips it for other
    // codes, is not reached when the turn is dealt with here.
    if (change::InvertTurn(code, &inverted, &secondOld, &secondNew, Negate))
        return 0;
    return VectorChange::Invert();
}

// A resize leaves reciprocals in place of its factors, so the factors are set aside before it
// runs.
void ScaleChange::KeepBeforePlacement()
{
    if (code == change::kResize)
        keptFactors = secondOld;
}

// Restoring the kept transform skips ApplyByCode, so the factors are put back by hand. A redo then
// scales by the exact original 3, not by the reciprocal of a rounded third.
void ScaleChange::RestoreAfterPlacement()
{
    if (code == change::kResize)
        secondOld = keptFactors;
}

int ScaleChange::ApplyByCode()
{
    if (target == nullptr)
        return -1;
    switch (code) {
    case change::kResize: {
        // secondOld holds the factors and secondNew the centre, in world terms when there is a
        // parent.
        if (target->parent != nullptr)
            EditInParentFrame(target, [&](Transform& t) { t.ScaleAbout(secondOld, secondNew); });
        else
            target->ScaleAbout(
                secondOld.x, secondOld.y, secondOld.z, secondNew.x, secondNew.y, secondNew.z);
        // Leaves the factors that reverse this scaling, 2 becoming one half, for an application
        // that has no kept transform to restore.
        secondOld = {FixDiv(kFixedOne, secondOld.x), FixDiv(kFixedOne, secondOld.y),
            FixDiv(kFixedOne, secondOld.z)};
        return 0;
    }
    case change::kSetScale: {
        // The local scale and shear are what this replaces; both are kept (the shear in the
        // second new triple) so that applying the record again puts them back.
        const FixedPoint3 wanted = secondOld;
        const FixedPoint3 shear = secondNew;
        secondOld = target->localTransform->GetScale();
        secondNew = target->localTransform->GetShear();
        target->localTransform->SetShear(shear);
        target->SetScale(wanted.x, wanted.y, wanted.z);
        return 0;
    }
    default:
        return VectorChange::ApplyByCode();
    }
}

void SkewChange::SetOffsets(Fixed bx, Fixed by, Fixed tx, Fixed ty)
{
    offsets[0] = bx;
    offsets[1] = by;
    offsets[2] = tx;
    offsets[3] = ty;
}

int SkewChange::ApplyByCode()
{
    if (target == nullptr)
        return -1;
    if (code != change::kSkew)
        return VectorChange::ApplyByCode();
    // The record holds the offsets wanted, while OffsetEnds takes differences. With 3 present and
    // 10 wanted it is given 7 and the record then keeps 3, so the next application gives -7. The
    // present offsets are copied first because the call changes them.
    Fixed present[4];
    std::memcpy(present, target->endOffsets, sizeof present);
    target->OffsetEnds(FixSub(offsets[0], present[0]), FixSub(offsets[1], present[1]),
        FixSub(offsets[2], present[2]), FixSub(offsets[3], present[3]));
    std::memcpy(offsets, present, sizeof offsets);
    return 0;
}

// ---- Exchanging records ----

void PairChange::SetValues(const ModelColor& c, uint16_t o, int16_t s)
{
    color[0] = c.red;
    color[1] = c.green;
    color[2] = c.blue;
    opacity = o;
    side = s;
}

int PairChange::Apply()
{
    if (target == nullptr)
        return -1;
    // Only sides 0 and 2 are read. Side 0 has 2 as its other; a side of 1 or 2 reads 2 as its own
    // and 0 as the other.
    const int own = side == 0 ? 0 : 2;
    const ModelColor present = target->GetColor(own);
    const ModelColor other = target->GetColor(2 - own);
    const uint16_t presentOpacity = target->GetOpacity();
    // The first application sets the side asked for. Later ones put back both sides as they were
    // kept, so a colour that reached both is undone on both even where the two differed before.
    // Opacity has no side, and one value serves both calls.
    if (keptBoth) {
        target->SetColor({otherColor[0], otherColor[1], otherColor[2]}, opacity, 2 - own);
        target->SetColor({color[0], color[1], color[2]}, opacity, own);
    } else {
        target->SetColor({color[0], color[1], color[2]}, opacity, side);
    }
    SetValues(present, presentOpacity, side);
    otherColor[0] = other.red;
    otherColor[1] = other.green;
    otherColor[2] = other.blue;
    keptBoth = true;
    return 0;
}

void WordPairChange::SetValues(TextureEntry* t, int16_t s)
{
    texture = t;
    side = s;
}

namespace {
// A surface that only the placing of a texture made: nothing of its own to keep, and not the
// one the surface editor shows.
bool IsBlankSurface(const Surface* s)
{
    if (s == nullptr || s->flags != 0 || s->HasAttributes() || s->HasAttributes2()
        || s->HasAnchor() || s->IsLinked(nullptr, nullptr, -1))
        return false;
    // A surface that is not a DesignSurface cannot be open in the editor and passes this test.
    if (const auto* design = dynamic_cast<const DesignSurface*>(s))
        if (design->IsOpenInEditor())
            return false;
    for (int side = 0; side < 3; side++)
        if (s->CountFeatures(side) != 0)
            return false;
    // The scales are compared exactly: only an untouched placement, with no offset or turn and
    // scales of 1.0, counts as blank.
    return s->textureOffsetX == 0 && s->textureOffsetY == 0 && s->textureRotation == 0
        && s->textureScaleX == 1.0 && s->textureScaleY == 1.0;
}
} // namespace

int WordPairChange::Apply()
{
    if (target == nullptr)
        return -1;
    const int own = side == 0 ? 0 : 2;
    TextureEntry* present = target->GetTexture(own);
    TextureEntry* other = target->GetTexture(2 - own);
    // Placing a texture makes the surfaces of the faces that had none.
    std::vector<int32_t> empty;
    // Listed before the texture is set, so that comparing afterwards shows which surfaces this
    // application made. If of three faces only face 1 has a surface, the list is 0 and 2.
    for (int32_t face = 0; face < target->CountSurfaces(); face++)
        if (target->FindSurface(face) == nullptr)
            empty.push_back(face);
    if (keptBoth) {
        target->SetTexture(otherTexture, 2 - own);
        target->SetTexture(texture, own);
    } else {
        target->SetTexture(texture, side);
    }
    // Surfaces made by the previous application go again once the textures are back, except those
    // that have since been given something of their own.
    for (int32_t face : madeSurfaces) {
        Surface* s = target->FindSurface(face);
        if (s == nullptr || !IsBlankSurface(s) || target->surfaces == nullptr)
            continue;
        // The slot is emptied before the surface is destroyed, so the list never points at a dead
        // one. It is not removed, because the index is the face number and later faces would
        // shift.
        Surface* none = nullptr;
        target->surfaces->SetItem(face, &none);
        s->Destroy();
    }
    madeSurfaces.clear();
    // A face counts only if it had no surface before and has one now. On undo the faces filled
    // earlier were not empty at the start, so they are not listed again.
    for (int32_t face : empty)
        if (target->FindSurface(face) != nullptr)
            madeSurfaces.push_back(face);
    texture = present;
    otherTexture = other;
    keptBoth = true;
    return 0;
}

void ShortChange::SetValues(uint8_t value, int16_t s)
{
    shading = value;
    side = s;
}

int ShortChange::Apply()
{
    if (target == nullptr)
        return -1;
    const int own = side == 0 ? 0 : 2;
    const uint8_t present = target->GetShading(own);
    const uint8_t other = target->GetShading(2 - own);
    if (keptBoth) {
        target->SetShading(otherShading, 2 - own);
        target->SetShading(shading, own);
    } else {
        target->SetShading(shading, side);
    }
    shading = present;
    otherShading = other;
    keptBoth = true;
    // A change of shading is followed by a rebuild of the object, which the colour and texture
    // records do not ask for.
    target->Rebuild();
    return 0;
}

int ExtrusionTypeChange::Apply()
{
    if (target == nullptr)
        return -1;
    const uint16_t present = target->GetExtrusionType();
    target->SetExtrusionType(uint16_t(type));
    // The word is held signed and cast back when applied, which keeps all sixteen bits: 0xFFFF is
    // held as -1 and returns as 0xFFFF.
    type = int16_t(present);
    return 0;
}

int OwnerChange::Apply()
{
    if (target == nullptr)
        return -1;
    if (owner != nullptr) {
        // The parent, not the room: a member of a group goes back into its group.
        ModelObject* present = target->parent;
        // The place must be read before the move, while the target is still in its old list. Owner
        // and place are then exchanged together, since a place means something only in the list it
        // was taken from.
        const int32_t was = PlaceIn(present, target);
        target->MoveTo(owner);
        PutBack(owner, place);
        owner = present;
        place = was;
    }
    return 0;
}

// ---- Adding and deleting ----

void AddDeleteChange::Destroy()
{
    // While it holds an owner its target is out of the model and belongs to the record.
    if (owner != nullptr && target != nullptr && target->GetOwner() == nullptr)
        target->Destroy();
    // A target that is in the model is not destroyed with the record; only the pointer to it goes.
    target = nullptr;
    ObjectChange::Destroy();
}

int AddDeleteChange::Apply()
{
    if (target == nullptr)
        return -1;
    DynArray* fresh[3] = {nullptr, nullptr, nullptr};
    // The links must be saved while the target is still where it was, before it is added or
    // detached.
    SaveLinks(target, fresh);
    if (withMembers == 0)
        target->ReleaseMembers();
    int result = 0;
    if (code == change::kAdd) {
        // Members and features too: while it was out of the model the views may have turned.
        target->RefreshAllOutlines();
        Editing().RefreshOutlines(target, -1);
        if (owner != nullptr) {
            owner->AddChild(target);
            // A new child arrives at the end of the list, and this returns it to the place noted
            // when it was deleted.
            PutBack(owner, place);
        }
        target->SetMark(kMarkSelected);
        // The model holds the object again. Clearing the owner tells Destroy that the target is no
        // longer the record's to destroy.
        owner = nullptr;
    } else if (code == change::kDelete) {
        // The parent, not the room, so that undo puts a group's member back into its group.
        owner = target->parent;
        // Read before Detach, after which the target is no longer in the list.
        place = PlaceIn(owner, target);
        target->Detach();
        target->SetMark(kMarkNone);
    } else {
        result = -1;
    }
    if (result == 0) {
        // The older links are restored only now, with the object back among the others its
        // surfaces were linked to.
        HoldLinks(fresh);
    } else {
        FreeLinkLists(fresh);
    }
    return result;
}

int AddDeleteChange::Invert()
{
    code = change::Swapped(code, change::kAdd, change::kDelete);
    return 0;
}

// ---- Connections ----

void ConnectionChange::SetOther(DesignObject* object, int32_t surface)
{
    other = object;
    otherSurface = surface;
}

int ConnectionChange::Apply()
{
    if (target == nullptr)
        return -1;
    // subIndex is the face of the target and otherSurface the face of the other object. No state
    // is saved: undo is the opposite call on the same two faces.
    if (code == change::kConnect)
        target->ConnectSurfaces(subIndex, other, otherSurface);
    else if (code == change::kDisconnect)
        target->UnlinkSurfaces(subIndex, other, otherSurface, -1);
    else
        return -1;
    return 0;
}

int ConnectionChange::Invert()
{
    code = change::Swapped(code, change::kConnect, change::kDisconnect);
    return 0;
}

// ---- Sweep ----

void SweepChange::SetValues(int8_t s, int16_t n, int16_t p)
{
    style = s;
    segments = n;
    pairing = p;
}

int SweepChange::Apply()
{
    if (target == nullptr)
        return -1;
    const int s = target->sweepStyle;
    const int n = target->segmentCount;
    // Styles 3 and 5 are the odd partners of 2 and 4. Pairing 3 asks for the odd partner and 4 for
    // the even one, while -1 in pairing or style leaves that part as it is.
    const bool presentOdd = s == 3 || s == 5;
    int newStyle = style;
    int newPairing = pairing;
    if (pairing == -1 || style == -1) {
        // Only the pairing is given, so the style moves to its partner: 5 to 4 and 3 to 2 here,
        // the reverse below. Styles without a partner stay.
        if (pairing == 4) {
            newStyle = s == 5 ? 4 : (s == 3 ? 2 : s);
        } else if (pairing == 3) {
            newStyle = s == 4 ? 5 : (s == 2 ? 3 : s);
        } else {
            // Only the style is given, so the present pairing carries over: style 4 asked of an
            // object at 3 becomes 5. The record then keeps 3 with pairing -1, and the next
            // application returns to 3.
            newStyle = style;
            if (presentOdd && newStyle == 2)
                newStyle = 3;
            else if (presentOdd && newStyle == 4)
                newStyle = 5;
        }
        // A record that gave only a pairing keeps the present one with the present style, so the
        // next application takes the branch where both are given.
        newPairing = pairing == -1 ? -1 : (presentOdd ? 3 : 4);
    } else {
        if (pairing == 3 && newStyle == 2)
            newStyle = 3;
        else if (pairing == 3 && newStyle == 4)
            newStyle = 5;
        // Both given: what the record keeps must bring the present pairing back.
        newPairing = presentOdd ? 3 : 4;
    }
    // When nothing would change, the object is not rebuilt and the record keeps its request.
    if (newStyle != s || segments != n) {
        target->SetSweepStyle(newStyle, segments);
        style = int8_t(s);
        segments = int16_t(n);
        pairing = int16_t(newPairing);
    }
    return 0;
}

// ---- State ----

int ObjectStateChange::Apply()
{
    if (target == nullptr)
        return -1;
    int s = target->GetLockState();
    bool select = false;
    // Hiding is separate from locking: it leaves the mark and the flags alone.
    if (code == change::kSetHidden || code == change::kClearHidden) {
        target->SetHidden(code == change::kSetHidden ? 1 : 0);
        return 0;
    }
    // Adds this bit and keeps the others, so a state of 1 becomes 5. Other codes work from the
    // present state through LockStateAfter, and one it does not accept ends with nothing changed.
    if (code == change::kLockFlag)
        s |= 4;
    else if (!change::LockStateAfter(code, &s, &select))
        return -1;
    target->SetMark(int16_t(select ? kMarkSelected : kMarkNone));
    target->SetFlags(uint8_t(s));
    return 0;
}

int ObjectStateChange::Invert()
{
    // The earlier state is not saved by Apply, so undo rests entirely on the opposite code.
    code = change::InverseState(code);
    return 0;
}

int ValueRecordChange::Apply()
{
    if (target == nullptr)
        return -1;
    // A condition of -1 flips always; any other value is tested anew at each application. A flip
    // needs no Invert, as a second one turns the extrusion back.
    if (condition == -1 || target->CanDragEnd(condition) == 1)
        target->FlipExtrusion();
    return 0;
}

int BytesChange::Apply() { return SwapChangeBytes(target, code, &bytes, &count, &absent); }

// ---- Slices ----

void SliceChange::Destroy() { ObjectChange::Destroy(); }

void SliceChange::SetFirstRect(const FixedPoint2& first, const FixedPoint2& second)
{
    corners[0] = first;
    corners[1] = second;
}

// The four values are the slice's plane, in the order in which SetPlane and Init take them.
void SliceChange::SetSecondRect(Fixed a, Fixed b, Fixed c, Fixed d)
{
    plane[0] = a;
    plane[1] = b;
    plane[2] = c;
    plane[3] = d;
}

int SliceChange::Apply()
{
    if (target == nullptr)
        return -1;
    DynArray* fresh[3] = {nullptr, nullptr, nullptr};
    // Saved before the slice changes, since adding, moving or removing one can change the faces
    // the links hang on.
    SaveLinks(target, fresh);
    int result = 0;
    switch (code) {
    case change::kSetSlice: {
        if (slice == nullptr) {
            result = -1;
            break;
        }
        // An exchange: plane, point and corners are all read before any is set, and then take the
        // place of the ones applied. Applying again therefore puts the slice back.
        Fixed kept[4];
        slice->GetPlane(&kept[0], &kept[1], &kept[2], &kept[3]);
        const FixedPoint3 keptPoint = slice->GetPoint();
        FixedPoint2 keptCorners[2];
        slice->GetCorners(&keptCorners[0], &keptCorners[1]);
        slice->SetPlane(plane[0], plane[1], plane[2], plane[3]);
        slice->SetPoint(point.x, point.y, point.z);
        slice->SetCorners(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
        std::memcpy(plane, kept, sizeof plane);
        point = keptPoint;
        SetFirstRect(keptCorners[0], keptCorners[1]);
        target->Rebuild();
        break;
    }
    case change::kReverseSlice:
        if (slice == nullptr) {
            result = -1;
            break;
        }
        // The plane is set from the record, not from the slice. With (0, 0, 1, -5) held the slice
        // gets (0, 0, -1, 5); Invert negates the held values, and the next application gives the
        // slice (0, 0, 1, -5) again.
        slice->SetPlane(
            FixNegate(plane[0]), FixNegate(plane[1]), FixNegate(plane[2]), FixNegate(plane[3]));
        target->Rebuild();
        break;
    case change::kAddSlice: {
        // The cast gives null both when no slice was made and when it is of another class; either
        // way the target is not touched.
        auto* made = dynamic_cast<Slice*>(target->NewSlice());
        if (made == nullptr) {
            result = -1;
            break;
        }
        made->Init(plane[0], plane[1], plane[2], plane[3]);
        made->SetPoint(point.x, point.y, point.z);
        made->SetCorners(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
        slice = made;
        target->ApplySlice(made);
        break;
    }
    case change::kRemoveSlice:
        // The slice must still be in the target's list. The search compares pointers only and does
        // not look into the slice.
        if (slice == nullptr || target->slices == nullptr || target->slices->Find(&slice) < 0) {
            result = -1;
            break;
        }
        target->RemoveSlice(slice);
        // The shape is read back before the slice is deleted, so adding it again makes one as it
        // last stood, including changes made since it was added.
        point = slice->GetPoint();
        slice->GetCorners(&corners[0], &corners[1]);
        slice->GetPlane(&plane[0], &plane[1], &plane[2], &plane[3]);
        delete slice;
        slice = nullptr;
        // An object whose last slice went is stored as one that never had any.
        if (target->slices != nullptr && target->slices->GetCount() == 0) {
            target->slices->Destroy();
            target->slices = nullptr;
        }
        break;
    default:
        result = -1;
        break;
    }
    if (result == 0) {
        // The links held from before go back only after the faces they belong to have been made
        // again.
        HoldLinks(fresh);
        MoveIntoHeldOwner();
    } else {
        FreeLinkLists(fresh);
    }
    return result;
}

int SliceChange::Invert()
{
    switch (code) {
    case change::kReverseSlice:
        // The code stays the same and the values turn instead, because Apply sets the negative of
        // the held plane.
        for (Fixed& v : plane)
            v = FixNegate(v);
        std::swap(corners[0], corners[1]);
        break;
    default:
        code = change::Swapped(code, change::kAddSlice, change::kRemoveSlice);
        break;
    }
    return 0;
}

// ---- Counts ----

int CountChange::Apply()
{
    if (target == nullptr)
        return -1;
    if (code == change::kSides) {
        DynArray* outline = target->outline;
        const int32_t present = outline != nullptr ? outline->GetCount() : 0;
        // An outline needs three points at least. A smaller count, or the present one, leaves both
        // the object and the record as they are.
        if (outline == nullptr || count < 3 || present == count)
            return 0;
        // Points are added or dropped at the end before the polygon is laid out. Going from 4 to 6
        // adds two and leaves 4 in the record, so undo drops two.
        if (present < count)
            target->AppendOutlinePoints(count - present);
        else
            target->TrimOutlinePoints(present - count);
        // The first point fixes the size and turn of the regular polygon, which is centred on the
        // outline's origin.
        FixedPoint2 first = {0, 0};
        outline->GetItem(0, &first);
        MakeRegularPolygon(outline, 0, 0, first.x, first.y, count);
        target->Rebuild();
        count = present;
        return 0;
    }
    if (code == change::kLevels) {
        const int32_t present = target->segmentCount;
        if (present != count) {
            target->UpdateSweepEnds(count);
            count = present;
        }
        return 0;
    }
    return -1;
}

// ---- Making records ----

namespace {
constexpr bool MovesPointsOrEnds(int32_t code)
{
    return change::MovesPoints(code) || code == change::kMoveBottom || code == change::kMoveTop
        || code == change::kSetEnds;
}
constexpr bool ChangesSlices(int32_t code)
{
    // Tests a range, so the slice codes must stay one unbroken run from kSetSlice to kRemoveSlice.
    return code >= change::kSetSlice && code <= change::kRemoveSlice;
}
constexpr bool CountsSides(int32_t code)
{
    return code == change::kSides || code == change::kLevels;
}
} // namespace

// Each class is paired with a single code or with a test over codes. A new code needs a place here
// as well as a case in the Apply of its class.
ChangeRecord* MakeObjectChangeRecord(int32_t code)
{
    using namespace change;
    return NewRecordServing<Serves<VectorChange, MovesPointsOrEnds>, Serves<TransformChange, Turns>,
        Serves<ScaleChange, Scales>, Serves<SkewChange, kSkew>, Serves<PairChange, kColor>,
        Serves<WordPairChange, kTexture>, Serves<ShortChange, kShading>,
        Serves<ExtrusionTypeChange, kShapeKind>, Serves<OwnerChange, kOwner>,
        Serves<AddDeleteChange, AddsOrDeletes>, Serves<ConnectionChange, kConnect>,
        Serves<SweepChange, kSweep>, Serves<ObjectStateChange, ChangesState>,
        Serves<ValueRecordChange, kFlip>, Serves<BytesChange, SwapsBytes>,
        Serves<SliceChange, ChangesSlices>, Serves<CountChange, CountsSides>>(code);
}
