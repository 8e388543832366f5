/*
 * Holds a detached set of values for a target, so that edits can be made, undone or written back.
 * A Capture call fills the snapshot with its own copies of the attribute lists and, for objects
 * and surfaces, the transform; it borrows the target when the snapshot's class matches. Apply
 * gives the edited lists away, and for an object also writes placement, colours and shape.
 * MakeBackup keeps a second snapshot of the same class, which Revert copies back and uses up. A
 * pointer is cleared when its list changes hands, which keeps Destroy from freeing that list
 * twice.
 */
#include "model/PropertySnapshot.h"

#include <new>

#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "platform/Transform.h"

namespace {

// A copy of the list, or a new empty one when there is none; null when out of memory.
AttributeList* CopyList(const AttributeList* source)
{
    // A missing source still gives an empty list, so a caller that must keep null as null tests
    // for it first, as CopyTo does.
    AttributeList* copy = source != nullptr ? new (std::nothrow) AttributeList(*source)
                                            : new (std::nothrow) AttributeList();
    // A list that was allocated but reports itself invalid is given up, so callers have only null
    // to check for.
    if (copy != nullptr && copy->IsValid() == 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Unlike CopyList, a missing source stays missing: null means either no source or no memory.
Transform* CopyTransform(const Transform* source)
{
    if (source == nullptr)
        return nullptr;
    auto* t = new (std::nothrow) Transform();
    if (t != nullptr)
        source->CopyTo(*t);
    return t;
}

// Takes the pointer by reference so that the field is cleared with the list; dropping it again
// then does nothing.
void Drop(AttributeList*& list)
{
    delete list;
    list = nullptr;
}

// A fresh, initialised snapshot of the caller's own class.
template <typename Snapshot>
PropertySnapshot* NewInitialised()
{
    // Init is virtual, so the derived version runs here and clears the target as well as the base
    // fields.
    auto* s = new (std::nothrow) Snapshot();
    if (s != nullptr)
        s->Init();
    return s;
}

// The copy edits the same target, where it is a snapshot of the same kind.
template <typename Snapshot>
void ShareTarget(const Snapshot& from, PropertySnapshot* other)
{
    // The cast gives null for a null pointer or another class, and the other snapshot is then left
    // as it was.
    if (auto* o = dynamic_cast<Snapshot*>(other))
        o->target = from.target;
}

// The dialog's edited list replaces the target's; nothing changes where it made none.
void HandOver(AttributeList*& edited, AttributeList*& owned)
{
    if (edited == nullptr)
        return;
    // The old list is freed before its pointer is overwritten, and the source pointer is cleared
    // last so that one owner remains.
    delete owned;
    owned = edited;
    edited = nullptr;
}

// Compares the four parts exactly: a difference of one fixed-point unit in one coordinate already
// counts as an edit.
bool SamePlacement(const Transform& a, const Transform& b)
{
    auto same = [](const FixedPoint3& p, const FixedPoint3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    return same(a.GetTranslation(), b.GetTranslation()) && same(a.GetRotation(), b.GetRotation())
        && same(a.GetShear(), b.GetShear()) && same(a.GetScale(), b.GetScale());
}

} // namespace

// ---- PropertySnapshot ----

void PropertySnapshot::Init()
{
    // Pointers are overwritten here without being freed, so Init belongs on a fresh snapshot,
    // before anything is captured into it.
    side = 2;
    transform = nullptr;
    for (int32_t& w : dialogWords)
        w = 0;
    outsideColor = insideColor = ModelColor();
    outsideShading = insideShading = 0;
    // Read back as uint16_t in ObjectSnapshot::Apply, -1 becomes 0xFFFF, which is full opacity.
    opacity = -1;
    textureOffsetX = textureOffsetY = textureRotation = 0;
    textureScaleX = textureScaleY = 1.0;
    rigid = 0;
    attributes1 = attributes2 = nullptr;
    // The first three values lie above the last three, so the box holds no point until a capture
    // fills it.
    const int16_t empty[6] = {9600, 9600, 9600, -9600, -9600, -9600};
    for (int i = 0; i < 6; i++)
        bounds[i] = empty[i];
    segmentCount = 1;
    sweepStyle = 0;
    extrusionAxis = 0;
    backup = nullptr;
}

// The snapshot deletes itself at the end, so it must come from new and must not be touched
// afterwards. A backup has no backup of its own, as CopyTo clears that field, so the nested
// Destroy goes one level deep.
void PropertySnapshot::Destroy()
{
    delete transform;
    transform = nullptr;
    if (backup != nullptr)
        backup->Destroy();
    backup = nullptr;
    Drop(attributes1);
    Drop(attributes2);
    delete this;
}

void PropertySnapshot::CopyTo(PropertySnapshot* other) const
{
    // Copying onto itself would free the transform and lists before they are read.
    if (other == nullptr || other == this)
        return;
    delete other->transform;
    other->transform = CopyTransform(transform);
    other->dialogWords[0] = dialogWords[0];
    other->dialogWords[1] = dialogWords[1];
    other->dialogWords[2] = 0;
    other->dialogWords[3] = 0;
    other->outsideColor = outsideColor;
    other->insideColor = insideColor;
    other->outsideShading = outsideShading;
    other->insideShading = insideShading;
    other->opacity = opacity;
    Drop(other->attributes1);
    Drop(other->attributes2);
    // Null stays null here. An empty list in its place would count as an edit, and HandOver would
    // replace the target's list with it.
    other->attributes1 = attributes1 != nullptr ? CopyList(attributes1) : nullptr;
    other->attributes2 = attributes2 != nullptr ? CopyList(attributes2) : nullptr;
    for (int i = 0; i < 6; i++)
        other->bounds[i] = bounds[i];
    other->dialogWords[4] = dialogWords[4];
    other->dialogWords[5] = dialogWords[5];
    other->segmentCount = segmentCount;
    other->sweepStyle = sweepStyle;
    other->extrusionAxis = extrusionAxis;
    // The backup is this snapshot's own; the copy gets none (a revert leaves none).
    if (other->backup != nullptr && other->backup != this)
        other->backup->Destroy();
    other->backup = nullptr;
}

// MakeBackup calls this through the virtual table, so each derived class returns its own kind and
// CopyTargetTo finds a matching one.
PropertySnapshot* PropertySnapshot::NewOfSameClass() const
{
    return NewInitialised<PropertySnapshot>();
}

int PropertySnapshot::MakeBackup()
{
    // An existing backup is kept, so Revert goes back to the first saved state and not to a later
    // one.
    if (backup != nullptr)
        return 0;
    PropertySnapshot* copy = NewOfSameClass();
    if (copy == nullptr)
        return 0;
    CopyTo(copy);
    // CopyTo carries the base fields only; the target belongs to the derived classes and has to be
    // passed on separately.
    CopyTargetTo(copy);
    backup = copy;
    return 1;
}

int PropertySnapshot::Revert()
{
    if (backup == nullptr)
        return 0;
    PropertySnapshot* from = backup;
    // Detached first, because CopyTo disposes of the receiver's backup and the source must outlive
    // the copy. A second Revert returns 0 until MakeBackup runs again.
    backup = nullptr;
    from->CopyTo(this);
    from->Destroy();
    return 1;
}

// Without a transform or a place to write, the result is 0 and the caller's value is untouched;
// the three getters below work the same way.
int PropertySnapshot::GetTranslation(FixedPoint3* out) const
{
    if (transform == nullptr || out == nullptr)
        return 0;
    *out = transform->GetTranslation();
    return 1;
}

int PropertySnapshot::GetRotation(FixedPoint3* out) const
{
    if (transform == nullptr || out == nullptr)
        return 0;
    *out = transform->GetRotation();
    return 1;
}

int PropertySnapshot::GetShear(FixedPoint3* out) const
{
    if (transform == nullptr || out == nullptr)
        return 0;
    *out = transform->GetShear();
    return 1;
}

int PropertySnapshot::GetScale(FixedPoint3* out) const
{
    if (transform == nullptr || out == nullptr)
        return 0;
    *out = transform->GetScale();
    return 1;
}

// Changes the snapshot's own transform only; ObjectSnapshot overrides this to move the target as
// well.
int PropertySnapshot::SetTranslation(const FixedPoint3* value)
{
    if (transform == nullptr || value == nullptr)
        return 0;
    transform->SetTranslation(*value);
    return 1;
}

int PropertySnapshot::SetRotation(const FixedPoint3* value)
{
    if (transform == nullptr || value == nullptr)
        return 0;
    transform->SetRotation(*value);
    return 1;
}

int PropertySnapshot::SetShear(const FixedPoint3* value)
{
    if (transform == nullptr || value == nullptr)
        return 0;
    transform->SetShear(*value);
    return 1;
}

int PropertySnapshot::SetScale(const FixedPoint3* value)
{
    if (transform == nullptr || value == nullptr)
        return 0;
    transform->SetScale(*value);
    return 1;
}

void PropertySnapshot::CaptureObject(DesignObject* object)
{
    if (object == nullptr)
        return;
    Drop(attributes1);
    Drop(attributes2);
    // An object without attributes gives an empty list here, not null, so a later Apply still
    // hands a list over.
    attributes1 = CopyList(object->GetAttributes());
    delete transform;
    // This is the world placement; Apply takes it back into the parent's frame.
    transform = CopyTransform(object->worldTransform);
    dialogWords[1] = 0;
    // Index 0 is the inside and 2 the outside, the same indices Apply writes with.
    insideColor = object->GetColor(0);
    outsideColor = object->GetColor(2);
    // The bits survive the signed field: 0xF000 is held as -4096 and the uint16_t cast in Apply
    // gives 0xF000 again.
    opacity = int16_t(object->GetOpacity());
    insideShading = object->GetShading(0);
    outsideShading = object->GetShading(2);
    for (int i = 0; i < 6; i++)
        bounds[i] = object->worldBounds[i];
    segmentCount = object->segmentCount;
    sweepStyle = object->sweepStyle;
    extrusionAxis = object->extrusionAxis;
    rigid = (object->flags & kDesignRigid) != 0 ? 1 : 0;
    // Capturing is not virtual, so the class is tested here; a snapshot of another class takes the
    // values but gets no target.
    if (auto* self = dynamic_cast<ObjectSnapshot*>(this))
        self->target = object;
}

void PropertySnapshot::CaptureSurface(Surface* surface)
{
    if (surface == nullptr)
        return;
    Drop(attributes1);
    Drop(attributes2);
    attributes1 = CopyList(surface->GetAttributes());
    // A surface carries two lists, and both are filled, since Apply hands both over together.
    attributes2 = CopyList(surface->GetAttributes2());
    delete transform;
    transform = CopyTransform(surface->GetFrame());
    if (auto* self = dynamic_cast<SurfaceSnapshot*>(this))
        self->target = surface;
}

void PropertySnapshot::CaptureAttributes(SurfaceFeature* feature)
{
    if (feature == nullptr)
        return;
    Drop(attributes1);
    Drop(attributes2);
    // The feature's own list, so that the dialog's attribute edits reach it.
    attributes1 = CopyList(feature->attributes);
    if (auto* self = dynamic_cast<FeatureSnapshot*>(this))
        self->target = feature;
}

// ---- ObjectSnapshot ----

void ObjectSnapshot::Init()
{
    PropertySnapshot::Init();
    target = nullptr;
}

// The target is borrowed, so it is only forgotten. The base call comes last because it deletes
// this snapshot.
void ObjectSnapshot::Destroy()
{
    target = nullptr;
    PropertySnapshot::Destroy();
}

PropertySnapshot* ObjectSnapshot::NewOfSameClass() const
{
    return NewInitialised<ObjectSnapshot>();
}

void ObjectSnapshot::CopyTargetTo(PropertySnapshot* other) const { ShareTarget(*this, other); }

// Moves the target at once, before Apply, and returns 1 even when there was nothing to set.
int ObjectSnapshot::SetTranslation(const FixedPoint3* value)
{
    if (transform != nullptr && value != nullptr) {
        transform->SetTranslation(*value);
        if (target != nullptr) {
            // The dialog edits world values; the object keeps them in its parent's frame.
            FixedPoint3 local = *value;
            // With an unrotated, unscaled parent at x = 100, a world x of 130 is stored as 30;
            // without a parent the world value is the local one.
            if (target->parent != nullptr && target->parent->worldTransform != nullptr)
                local = target->parent->worldTransform->ApplyInverse(local);
            target->SetTranslation(local.x, local.y, local.z);
        }
    }
    return 1;
}

int ObjectSnapshot::Apply()
{
    if (target == nullptr)
        return 0;
    // The list now belongs to the target and attributes1 is null, so a second Apply without a new
    // capture leaves the target's list alone.
    HandOver(attributes1, target->attributes);
    Drop(attributes2);
    // The placement the dialog edited is a world placement: the object keeps its own relative
    // to its parent, so it gets the edited one taken out of the parent's frame. An unchanged
    // placement is left alone, so that nothing is worn by rounding.
    if (transform != nullptr && target->worldTransform != nullptr
        && !SamePlacement(*transform, *target->worldTransform)) {
        // The conversion works on a copy, so the snapshot goes on holding the world placement.
        Transform local;
        transform->CopyTo(local);
        if (target->parent != nullptr && target->parent->worldTransform != nullptr)
            local.Unconcat(*target->parent->worldTransform);
        local.CopyTo(*target->localTransform);
    }
    dialogWords[1] = 0;
    target->SetColor(insideColor, uint16_t(opacity), 0);
    target->SetColor(outsideColor, uint16_t(opacity), 2);
    target->SetShading(insideShading, 0);
    target->SetShading(outsideShading, 2);
    // Compared before Rebuild can run, so the test is against the values the target came in with.
    const bool reshape = target->segmentCount != segmentCount || target->sweepStyle != sweepStyle;
    // Narrowed before comparing, so the test sees the same value that would be stored.
    if (target->extrusionAxis != uint8_t(extrusionAxis)) {
        target->extrusionAxis = uint8_t(extrusionAxis);
        target->Rebuild();
    }
    if (reshape)
        target->SetSweepStyle(sweepStyle, segmentCount);
    // Comes after placement, colours and shape are all in place, so that one update covers them.
    target->Update();
    return 1;
}

// ---- SurfaceSnapshot ----

void SurfaceSnapshot::Init()
{
    PropertySnapshot::Init();
    target = nullptr;
}

void SurfaceSnapshot::Destroy()
{
    target = nullptr;
    PropertySnapshot::Destroy();
}

PropertySnapshot* SurfaceSnapshot::NewOfSameClass() const
{
    return NewInitialised<SurfaceSnapshot>();
}

void SurfaceSnapshot::CopyTargetTo(PropertySnapshot* other) const { ShareTarget(*this, other); }

int SurfaceSnapshot::Apply()
{
    if (target == nullptr)
        return 0;
    // The dialog's attribute edits go to the surface: it takes both lists.
    target->ReplaceAttributes(attributes1, attributes2);
    // The surface holds both lists now; keeping the pointers would let Destroy free them a second
    // time.
    attributes1 = attributes2 = nullptr;
    return 1;
}

// ---- FeatureSnapshot ----

void FeatureSnapshot::Init()
{
    PropertySnapshot::Init();
    target = nullptr;
}

void FeatureSnapshot::Destroy()
{
    target = nullptr;
    PropertySnapshot::Destroy();
}

PropertySnapshot* FeatureSnapshot::NewOfSameClass() const
{
    return NewInitialised<FeatureSnapshot>();
}

void FeatureSnapshot::CopyTargetTo(PropertySnapshot* other) const { ShareTarget(*this, other); }

int FeatureSnapshot::Apply()
{
    if (target == nullptr)
        return 0;
    // Only the first list has a place in a feature, so the second is freed rather than handed
    // over.
    HandOver(attributes1, target->attributes);
    Drop(attributes2);
    return 1;
}
