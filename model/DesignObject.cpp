#include "model/DesignObject.h"

#include <algorithm>
#include <new>

#include "model/ChunkRead.h"
#include "model/DesignSurface.h"
#include "model/EditingServices.h"
#include "model/PtrAt.h"
#include "model/Slice.h"
#include "model/Surface.h"
#include "model/ViewOutline.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/LightList.h"


namespace {

constexpr int32_t kTagLock = MakeTag("LOCK"), kTagRigid = MakeTag("RIGD"),
                  kTagLayer = MakeTag("LNUM"), kTagLightFlags = MakeTag("ELGT"),
                  kTagSliceExtras = MakeTag("ESLC");
constexpr int32_t kSliceExtensionBytes = 40;

int WriteWord(ChunkStream* s, int32_t tag, int16_t value)
{
    int r = s->BeginChunk(tag);
    if (r != 0)
        return r;
    r = s->TransferValue(&value, kValueInt16);
    s->EndChunk();
    return r;
}

} // namespace

ModelObject* DesignWorld::NewObject() { return new (std::nothrow) DesignObject(); }

// ---- Lifetime and virtual operations ----

void DesignObject::Init(World* newWorld)
{
    ModelObject::Init(newWorld);
    // The views' outline list is made with the first outline a view builds: an object read
    // from a file takes no heap blocks for it until it is shown.
    outlines = nullptr;
    layer = nullptr;
    extrusionType = 1;
    flags = 0;
    editMark = 0;
    handleIndex = edgeIndex = -1;
}

void DesignObject::Destroy()
{
    DestroyOutlines();
    ModelObject::Destroy();
}

void DesignObject::Rebuild()
{
    ModelObject::Rebuild();
    Rebuilt();
}

void DesignObject::Rebuilt() { Editing().RefreshOutlines(this, 1); }

void DesignObject::Update()
{
    ModelObject::Update();
    Editing().RefreshOutlines(this, 0);
}

SlicePlane* DesignObject::NewSlice() { return new (std::nothrow) Slice(); }

Surface* DesignObject::NewSurface() { return new (std::nothrow) DesignSurface(); }

LayerTable* DesignObject::Layers() const
{
    DesignWorld* w = dynamic_cast<DesignWorld*>(world);
    return w != nullptr ? &w->layers : nullptr;
}

// ---- Chunks ----

int DesignObject::BeforeSave(ChunkStream* s)
{
    if (kind == kKindRoot)
        return ModelObject::BeforeSave(s);
    WriteWord(s, kTagLock, int16_t((flags & kDesignLocked) ? 1 : 0));
    WriteWord(s, kTagRigid, int16_t((flags & kDesignRigid) ? 4 : 0));
    // An object without a layer names none; reading puts it in the current layer.
    int r = WriteWord(s, kTagLayer, layer != nullptr ? int16_t(layer->number) : int16_t(-1));
    if (r == 0)
        ModelObject::BeforeSave(s);
    return r;
}

int DesignObject::AfterSave(ChunkStream* s)
{
    int r = ModelObject::AfterSave(s);
    if (r == 0 && kind != kKindGroup && lights != nullptr) {
        r = s->BeginChunk(kTagLightFlags);
        if (r == 0) {
            r = lights->TransferEnabled(s);
            s->EndChunk();
        }
    }
    if (r == 0 && kind != kKindRoot && kind != kKindGroup && slices != nullptr) {
        r = s->BeginChunk(kTagSliceExtras);
        if (r == 0) {
            r = TransferSlices(s);
            s->EndChunk();
        }
    }
    return r;
}

int DesignObject::TransferSlices(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        int16_t count = int16_t(CountSlices());
        int r = s->TransferValue(&count, kValueInt16);
        for (int32_t i = 0; r == 0 && i < count; i++)
            if (Slice* slice = dynamic_cast<Slice*>(GetSlice(i)))
                r = slice->TransferExtension(s);
        return r;
    }
    // The chunk holds its count of records, one for each slice at least (records beyond the
    // slices are passed over): fewer, or a chunk that ends elsewhere (one that ran on would take
    // the members after it along), was damaged.
    int16_t count = 0;
    int r = s->TransferValue(&count, kValueInt16);
    if (r != 0)
        return r > 0 ? kStreamBadChunk : r;
    if (count < CountSlices() || int64_t(count) * kSliceExtensionBytes != BodyBytesLeft(s))
        return kStreamBadChunk;
    for (int32_t i = 0; i < CountSlices(); i++)
        if (Slice* slice = dynamic_cast<Slice*>(GetSlice(i)))
            slice->TransferExtension(s);
    return 0;
}

int DesignObject::ReadUnknownChunk(ChunkStream* s, int32_t tag)
{
    if (tag == kTagLayer || tag == kTagLock || tag == kTagRigid) {
        int16_t value = 0;
        int r = WholeRecord(s, s->TransferValue(&value, kValueInt16));
        if (r != 0)
            return r;
        if (tag == kTagLock && (value & 1))
            flags |= kDesignLocked;
        else if (tag == kTagRigid && (value & 4))
            flags |= kDesignRigid;
        else if (tag == kTagLayer) {
            LayerTable* table = Layers();
            Layer* named = table != nullptr ? table->At(value) : nullptr;
            // A number that names no layer leaves the object in the current layer, not in
            // none: every object but the root must sit in a layer. -1 is written for an object
            // without one; any other number the document lacks was damaged, and the reader is
            // told.
            layer = named != nullptr ? named : (table != nullptr ? table->Current() : nullptr);
            if (named == nullptr && value != -1 && table != nullptr && world != nullptr)
                world->leftOut.layers++;
            if (layer != nullptr && !(layer->flags & kLayerRendered))
                SetHidden(1);
        }
        return 0;
    }
    if (tag == kTagSliceExtras)
        return TransferSlices(s);
    if (tag == kTagLightFlags) {
        // The chunk holds its count of flags, one for each light of the object's own list
        // (read before it) at least: flags without lights, fewer, or a chunk that ends elsewhere
        // (one that ran on would take the members after it along), was damaged.
        uint16_t count = 0;
        const int32_t at = s->GetPosition();
        if (lights == nullptr || s->TransferValue(&count, kValueInt16) != 0
            || count < lights->GetCount() || int64_t(count) * 2 != BodyBytesLeft(s)
            || s->Seek(at) != 0)
            return kStreamBadChunk;
        const int r = lights->TransferEnabled(s);
        return r > 0 ? kStreamBadChunk : r;
    }
    return ModelObject::ReadUnknownChunk(s, tag);
}

// ---- State bits and marks ----

int DesignObject::GetLockState() const
{
    int state = kind == kKindRoot ? 3 : 0;
    if (layer != nullptr) {
        if (layer->flags & kLayerHidden)
            state += 2;
        if (layer->flags & kLayerLocked)
            state += 1;
    }
    state += flags;
    if (state != 0 && (flags & kDesignRigid))
        return 0;
    return state;
}

void DesignObject::SetFlags(uint8_t value)
{
    if (kind == kKindGroup) {
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->SetFlags(value);
        flags = value;
    } else if (kind == kKindExtrusion || kind == kKindPolyhedron) {
        flags = value;
    }
}

void DesignObject::ClearFlags(uint8_t bits, int reshow)
{
    if (kind != kKindRoot) {
        if (reshow == 0)
            flags &= uint8_t(~bits);
        else if (layer != nullptr && (layer->flags & kLayerRendered))
            SetHidden(0);
    }
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
            m->ClearFlags(bits, reshow);
}

// ---- Layers ----

void DesignObject::SetLayer(Layer* value, int recursive)
{
    layer = value;
    if (recursive == 1 || kind == kKindGroup)
        for (int32_t i = 0; i < CountMembers(); i++)
            if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
                m->SetLayer(value, recursive);
}

void DesignObject::ApplyLayerVisibility(const Layer* value)
{
    if (value != nullptr && layer == value)
        SetHidden((value->flags & kLayerRendered) ? 0 : 1);
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
            m->ApplyLayerVisibility(value);
}

void DesignObject::DeleteLayerObjects(const Layer* value)
{
    if (members != nullptr) {
        DynArray* copy = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 8);
        if (copy != nullptr) {
            members->CopyTo(copy);
            for (int32_t i = 0; i < copy->GetCount(); i++)
                if (DesignObject* m = dynamic_cast<DesignObject*>(PtrAt<ModelObject>(copy, i)))
                    m->DeleteLayerObjects(value);
            copy->Destroy();
        }
    }
    if (value != nullptr && layer == value && kind != kKindRoot) {
        ReleaseMembers();
        Delete();
    }
}

// ---- Deleting and moving ----

void DesignObject::Delete()
{
    if (parent != nullptr)
        parent->RemoveChild(this);
    NotifyRemoval();
    Destroy();
}

int DesignObject::NotifyRemoval()
{
    for (int32_t i = 0; i < CountMembers(); i++)
        if (DesignObject* m = dynamic_cast<DesignObject*>(GetMember(i)))
            m->NotifyRemoval();
    Editing().ObjectRemoved(this);
    return 1;
}

int DesignObject::Detach()
{
    if (parent != nullptr)
        parent->RemoveChild(this);
    NotifyRemoval();
    editMark = 0;
    return 0;
}

void DesignObject::MoveTo(ModelObject* newParent)
{
    if (newParent == nullptr)
        return;
    if (parent != nullptr)
        parent->RemoveChild(this);
    newParent->AddChild(this);
}
