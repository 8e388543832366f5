/*
 * Keeps one face of a model object: its colours, textures, shading, features and attributes, its
 * links to faces of related objects, and its frame and outline. A flag bit marks a value as the
 * face's own; with the bit clear the getters ask the owner. Links feed an inner and an outer stack
 * of faces, and a change to a stack spreads to linked faces and renews content counts, facing and
 * coverage. Frame and outline are made from a render record, at once or, through pendingOn_,
 * later; code that changes the place settles a waiting one first. Transfer writes the face as
 * tagged chunks, and Read takes them back.
 */
#include "model/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "model/AttributeList.h"
#include "model/ChunkRead.h"
#include "model/Coverage.h"
#include "model/DocumentEvents.h"
#include "model/PtrAt.h"
#include "model/ModelObject.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Services.h"
#include "platform/Stream.h"
#include "platform/Transform.h"

namespace {

// Opacity words from here up count as solid and lower ones as see-through: 0xEFFF is see-through,
// 0xF000 is not.
constexpr uint16_t kOpaque = 0xF000;

// The pointer comes by reference so that the caller's field is cleared with the list; a second
// call on the same field then does nothing.
void DestroySurfaceList(DynArray*& list)
{
    if (list != nullptr)
        list->Destroy();
    list = nullptr;
}

// Clamps to 0..2, so -1 gives 0 and 7 gives 2; the flag bit in GetTexture is thereby shifted by
// two places at most.
int SideIndex(int side) { return side < 0 ? 0 : (side > 2 ? 2 : side); }

// Colour record 111: three channels and the opacity word, high bytes only.
int TransferColor(ChunkStream* s, ModelColor* color, uint16_t* word)
{
    uint16_t v[4] = {color->red, color->green, color->blue, *word};
    int r = Stream::TransferByCode(s, v, kRecordColour32);
    // Values are stored only after a read that succeeded, so a failed one leaves the caller's
    // colour and word as they were.
    if (s->IsWriting() != 1 && r == 0) {
        *color = {v[0], v[1], v[2]};
        *word = v[3];
    }
    return r;
}

// Without a texture, or with no hook installed, the answer is kNoTextureIndex, and that is what
// Transfer writes for the side.
int32_t TextureIndex(TextureEntry* texture)
{
    if (texture == nullptr || TextureIndexForEntryHook == nullptr)
        return kNoTextureIndex;
    return TextureIndexForEntryHook(texture);
}

// The list holds pointers, so Find is handed the address of one. A negative answer makes
// WriteLinks pass over the link.
int32_t SurfaceIndexIn(const ModelObject* object, const Surface* surface)
{
    if (object == nullptr || object->surfaces == nullptr)
        return -1;
    return object->surfaces->Find(&surface);
}

// Count must answer 1 as well as give a number above zero; a list that could not be counted is
// treated as empty and is not written.
bool ListHasRecords(const AttributeList* list)
{
    int32_t count = 0;
    return list != nullptr && list->Count(&count) == 1 && count > 0;
}

// The chunk's remaining bytes as text; answers the stream's result.
int ReadChunkText(ChunkStream* s, std::string* out)
{
    // An empty chunk is no error: the text stays as the caller had it.
    int32_t left = s->ChunkBytesLeft();
    if (left <= 0)
        return 0;
    out->assign(size_t(left), '\0');
    int r = s->TransferBytes(out->data(), left);
    // A positive result becomes -1, so that the caller sees either 0 or a negative failure.
    return r > 0 ? -1 : r;
}

} // namespace

// ---- Lifetime ----

void Surface::Init(ModelObject* owner)
{
    // Pointers are overwritten here without freeing what they named, and linked faces are not
    // told, so a surface must have given up its links, lists and textures before it is initialised
    // again.
    owner_ = owner;
    placedOn_ = nullptr;
    pendingOn_ = nullptr;
    if (linkLists_ != nullptr)
        for (auto& l : linkLists_->links)
            l.clear();
    ownFrame_.SetIdentity();
    frame_ = &ownFrame_;
    flags = 0;
    insideColor = outsideColor = ModelColor();
    opacity = 0;
    outline_ = nullptr;
    // Both attribute lists start as members of the surface. Read and ReplaceAttributes may put
    // heap lists in their place, and FreeList tells the two kinds apart by address.
    attributes = &ownAttributes_[0];
    attributes2 = &ownAttributes_[1];
    insideTexture = outsideTexture = nullptr;
    insideMapping = outsideMapping = nullptr;
    insideShading = outsideShading = 0;
    for (DynArray*& f : features)
        f = nullptr;
    outerSplit = 0;
    facingSpace = facingObject = nullptr;
    std::memset(contentCounts, 0, sizeof contentCounts);
    // A stack with nothing in it hides nothing, so both start open, which is also what
    // UpdateCoverage sets for an empty stack.
    stackOpen[0] = stackOpen[1] = 1;
    textureOffsetX = textureOffsetY = textureRotation = 0;
    textureScaleX = textureScaleY = 1.0;
    SyncColors();
}

// The two built-in lists are part of the surface and must not be deleted; a list from the heap is.
// The pointer is cleared in both cases, so Read and ReplaceAttributes store a new list straight
// after.
void Surface::FreeList(AttributeList*& list)
{
    if (list != &ownAttributes_[0] && list != &ownAttributes_[1])
        delete list;
    list = nullptr;
}

// Takes over the lists it is given, which must come from new because FreeList deletes them later.
// A null argument leaves the list of that place alone.
void Surface::ReplaceAttributes(AttributeList* first, AttributeList* second)
{
    if (first != nullptr) {
        FreeList(attributes);
        attributes = first;
    }
    if (second != nullptr) {
        FreeList(attributes2);
        attributes2 = second;
    }
}

// Ends with delete this, so the surface must come from new and nothing may touch it afterwards.
// Unlinking comes first, because taking this face out of its neighbours' stacks still reads its
// own stacks, features and owner.
void Surface::Destroy()
{
    Unlink(nullptr, nullptr, -1);
    // The waiting placing is forgotten before ClearRenderRecords settles the surface below, so no
    // frame or outline is worked out for a face that is going away.
    pendingOn_ = nullptr;
    frame_ = nullptr;
    // ownOutline_ is a member and goes with the surface; a list from elsewhere has to be destroyed
    // here.
    if (outline_ != &ownOutline_)
        DestroySurfaceList(outline_);
    outline_ = nullptr;
    FreeList(attributes);
    FreeList(attributes2);
    DestroySurfaceList(insideMapping);
    DestroySurfaceList(outsideMapping);
    ReleaseTextures();
    // The lists hold bare pointers, so the features are destroyed one by one before the list that
    // names them.
    for (DynArray*& list : features) {
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++)
            if (SurfaceFeature* f = PtrAt<SurfaceFeature>(list, i))
                f->Destroy();
        DestroySurfaceList(list);
    }
    ClearRenderRecords();
    delete this;
}

// A texture on both sides was handed this surface twice by AssignTexture, once for each slot, so
// it is also told twice that the surface lets go.
void Surface::ReleaseTextures()
{
    if (insideTexture != nullptr)
        insideTexture->RemoveSurfaceUser(this);
    if (outsideTexture != nullptr)
        outsideTexture->RemoveSurfaceUser(this);
    insideTexture = outsideTexture = nullptr;
}

// Answers null when memory runs out, which Read turns into kResultFailed.
SurfaceFeature* Surface::NewFeature() { return new (std::nothrow) SurfaceFeature(); }

// ---- Colour and opacity ----

ModelColor Surface::GetColor(int side) const
{
    // Any side but 0 means the outside here, so side 1 answers the outside colour. A surface with
    // neither an own colour nor an owner answers the default colour.
    uint16_t bit = side != 0 ? kSurfaceOwnOutsideColor : kSurfaceOwnInsideColor;
    if (flags & bit)
        return side != 0 ? outsideColor : insideColor;
    return owner_ != nullptr ? owner_->GetColor(side) : ModelColor();
}

// One opacity word serves both sides. Without own colours or an owner the answer is 0, which is
// below kOpaque and so counts as see-through.
uint16_t Surface::GetOpacity() const
{
    if (flags & kSurfaceOwnColors)
        return opacity;
    return owner_ != nullptr ? owner_->GetOpacity() : 0;
}

// Under a see-through owner a face has own colours on both sides or on neither: with red inside
// and nothing outside, the outside becomes red too and gets its flag. Under a solid owner the
// sides may differ, and nothing is done.
void Surface::SyncColors()
{
    if (owner_ == nullptr || owner_->GetOpacity() >= kOpaque)
        return;
    bool in = (flags & kSurfaceOwnInsideColor) != 0, out = (flags & kSurfaceOwnOutsideColor) != 0;
    if (in && !out) {
        outsideColor = insideColor;
        flags |= kSurfaceOwnOutsideColor;
    } else if (out && !in) {
        insideColor = outsideColor;
        flags |= kSurfaceOwnInsideColor;
    }
}

void Surface::SetColor(const ModelColor& color, uint16_t opacityWord, int side)
{
    // The opacity in force is taken before anything changes, because it may be the owner's and the
    // flags set below would hide it.
    const uint16_t before = GetOpacity();
    const bool becomesClear = before >= kOpaque && opacityWord < kOpaque;
    const bool becomesSolid = before < kOpaque && opacityWord >= kOpaque;
    // A see-through face counts as content on side 1 for the faces linked to it. This test runs
    // before the change and its counterpart after it, so both ask HasContent while the face is
    // solid. It is then true only for a feature list on side 1, and in that case the neighbours'
    // counts already include this face and must stay.
    if (becomesClear && !HasContent(1))
        AdjustLinkedCounts(1, +1);
    // A see-through colour goes on both sides whatever side was asked for.
    if (opacityWord < kOpaque || side == 1) {
        insideColor = outsideColor = color;
        flags |= kSurfaceOwnInsideColor | kSurfaceOwnOutsideColor;
    } else if (side == 0) {
        insideColor = color;
        flags |= kSurfaceOwnInsideColor;
    } else if (side == 2) {
        outsideColor = color;
        flags |= kSurfaceOwnOutsideColor;
    }
    opacity = opacityWord;
    SyncColors();
    if (becomesSolid && !HasContent(1))
        AdjustLinkedCounts(1, -1);
    // The record's lighting depends on the colour just set, so it is worked out again; a face not
    // yet drawn has no record and needs nothing.
    if (SurfaceRender* r = GetRenderRecord())
        r->Relight();
}

// ---- Textures ----

TextureEntry* Surface::GetTexture(int side) const
{
    // An own bit with a null texture means that the face shows none, even where its object has
    // one; only a clear bit passes the question on to the owner.
    if (flags & uint16_t(kSurfaceOwnInsideTexture << SideIndex(side)))
        return side != 0 ? outsideTexture : insideTexture;
    return owner_ != nullptr ? owner_->GetTexture(side) : nullptr;
}

void Surface::AssignTexture(TextureEntry* texture, int side)
{
    auto assign = [this, texture](TextureEntry*& slot) {
        // The texture already in the slot knows this surface as a user, so adding it again would
        // leave one use too many when the slot is emptied.
        if (slot == texture)
            return;
        if (slot != nullptr)
            slot->RemoveSurfaceUser(this);
        if (texture != nullptr)
            texture->AddSurfaceUser(this);
        slot = texture;
    };
    if (side == 0 || side == 1)
        assign(insideTexture);
    if (side == 2 || side == 1)
        assign(outsideTexture);
    if (side < 0 || side > 2)
        return;
    // An own "no texture" is kept only where the object would show one.
    TextureEntry* objects = owner_ != nullptr ? owner_->GetTexture(side) : nullptr;
    // With the bit cleared the side follows its object again. Putting null on a face whose object
    // has a texture sets the bit, to hide that texture; putting null where the object has none
    // clears it.
    uint16_t bits = uint16_t(kSurfaceOwnInsideTexture | kSurfaceOwnOutsideTexture);
    if (side == 0)
        bits = kSurfaceOwnInsideTexture;
    else if (side == 2)
        bits = kSurfaceOwnOutsideTexture;
    if (texture != nullptr || objects != nullptr)
        flags |= bits;
    else
        flags &= uint16_t(~bits);
}

void Surface::SetTexture(TextureEntry* texture, int side)
{
    // Nothing needs doing when the slots asked about hold the texture already and the object shows
    // the same one. Both are compared, since an equal slot alone does not tell whether the face or
    // its object decides what shows.
    TextureEntry* objIn = owner_ != nullptr ? owner_->GetTexture(0) : nullptr;
    TextureEntry* objOut = owner_ != nullptr ? owner_->GetTexture(2) : nullptr;
    bool inForce = false;
    if (side == 1)
        inForce = texture == insideTexture && texture == outsideTexture && texture == objIn
            && texture == objOut;
    else if (side == 0)
        inForce = texture == insideTexture && texture == objIn;
    else if (side == 2)
        inForce = texture == outsideTexture && texture == objOut;
    if (inForce)
        return;
    AssignTexture(texture, 1);
    ReprojectTextures();
}

void Surface::ReprojectTextures()
{
    SurfaceRender* record = GetRenderRecord();
    if (owner_ == nullptr || record == nullptr)
        return;
    const ModelUnit* u = owner_->GetUnit();
    const double unitScale = u != nullptr ? u->GetScale() : 0.0254;
    for (int side : {0, 2}) {
        // A side showing its object's texture is mapped by the object, into the record.
        if (!(flags & uint16_t(kSurfaceOwnInsideTexture << side)))
            continue;
        TextureEntry* texture = GetTexture(side);
        if (texture == nullptr || ComputeSurfaceTextureCoordsHook == nullptr)
            continue;
        DynArray* coords = nullptr;
        // Mode 0 maps the flat outline, two coordinates a point. Other modes map the vertices in
        // the object's space, three a point, and need the placement to relate them to the face.
        if (texture->mappingMode == 0) {
            // The face in plane coordinates: the outline is the record's polygon through the
            // inverse frame.
            DynArray* planar = GetOutline();
            if (planar == nullptr)
                continue;
            coords = ComputeSurfaceTextureCoordsHook(
                planar, 2, texture->imageRects, texture, unitScale, nullptr);
        } else {
            DynArray* points = RecordPoints(record, owner_->localVertices);
            if (points == nullptr)
                continue;
            TexturePlane placement;
            FillPlacement(&placement, record);
            coords = ComputeSurfaceTextureCoordsHook(
                points, 3, texture->imageRects, texture, unitScale, &placement);
            // These points were made for this call and are freed here; the outline used by the
            // other branch belongs to the surface and is not.
            points->Destroy();
        }
        // Without new coordinates the side keeps the mapping it had.
        if (coords == nullptr)
            continue;
        // The mapping list is made once and refilled after that. The hook's list belongs to this
        // function and is destroyed as soon as its items are copied.
        DynArray*& mapping = side != 0 ? outsideMapping : insideMapping;
        if (mapping == nullptr)
            mapping = DynArray::Create(0, 8, 8);
        if (mapping != nullptr) {
            mapping->SetCount(0);
            coords->CopyTo(mapping);
        }
        coords->Destroy();
    }
}

void Surface::FillPlacement(TexturePlane* placement, const SurfaceRender* record) const
{
    placement->surfaceFrame = GetFrame();
    placement->objectTransform = owner_ != nullptr ? owner_->worldTransform : nullptr;
    for (int a = 0; a < 3; a++)
        placement->normal[a] = record != nullptr ? record->normal[a] : 0;
    placement->offsetX = textureOffsetX;
    placement->offsetY = textureOffsetY;
    placement->rotation = textureRotation;
    placement->scaleX = textureScaleX;
    placement->scaleY = textureScaleY;
}

// Answers a new list that the caller destroys, or null.
DynArray* Surface::RecordPoints(const SurfaceRender* record, const DynArray* vertices)
{
    if (record == nullptr || vertices == nullptr)
        return nullptr;
    DynArray* points = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 8);
    if (points == nullptr)
        return nullptr;
    for (uint16_t i : record->indices) {
        // An index past the end of the vertices gives (0, 0, 0) instead of being left out, so the
        // list keeps one point for each index and the coordinates stay matched to the corners.
        FixedPoint3 p = {0, 0, 0};
        if (i < vertices->GetCount())
            vertices->GetItem(i, &p);
        points->Append(&p);
    }
    return points;
}

// ---- Shading ----

void Surface::SetShading(uint8_t value, int side)
{
    // A side outside 0 to 2 changes neither values nor flags.
    if (side < 0 || side > 2)
        return;
    if (side == 0 || side == 1)
        insideShading = value;
    if (side == 2 || side == 1)
        outsideShading = value;
    // A shading of 0 is the face's own only where its object has some shading to override: 0 over
    // an object's 3 sets the bit, 0 over 0 clears it and the face follows its object. Any other
    // value sets the bit.
    auto follow = [this, value](uint16_t bit, int objectSide) {
        uint8_t objects = owner_ != nullptr ? owner_->GetShading(objectSide) : 0;
        if (value != 0 || objects != 0)
            flags |= bit;
        else
            flags &= uint16_t(~bit);
    };
    if (side == 0)
        follow(kSurfaceOwnInsideShading, 0);
    else if (side == 2)
        follow(kSurfaceOwnOutsideShading, 2);
    else
        for (uint16_t bit :
            {uint16_t(kSurfaceOwnInsideShading), uint16_t(kSurfaceOwnOutsideShading)})
            follow(bit, 2);
}

// ---- Features ----

int32_t Surface::CountFeatures(int side) const
{
    // A bad side and a side without a list both count 0, so loops over the features need no check
    // of their own.
    if (side < 0 || side > 2 || features[side] == nullptr)
        return 0;
    return features[side]->GetCount();
}

SurfaceFeature* Surface::GetFeature(int side, int32_t index) const
{
    if (side < 0 || side > 2)
        return nullptr;
    return PtrAt<SurfaceFeature>(features[side], index);
}

// On success the surface owns the feature, and Destroy frees it. A null feature, one without a
// kind or a bad side is turned away without a sign to the caller.
void Surface::AddFeature(SurfaceFeature* feature, int side)
{
    if (feature == nullptr || feature->kind == kFeatureNone || side < 0 || side > 2)
        return;
    // A new feature has not been fitted to the surface's place yet.
    Settle();
    placedOn_ = nullptr;
    if (features[side] == nullptr) {
        // Asked before the list exists, because a list alone makes HasContent true. A side that
        // already counted, such as side 1 of a see-through face, must not be counted twice by the
        // neighbours.
        if (!HasContent(side))
            AdjustLinkedCounts(side, +1);
        features[side] = DynArray::Create(0, int32_t(sizeof(SurfaceFeature*)), 4);
        if (features[side] == nullptr)
            return;
        // The feature bits follow the sides: 0x0008 for side 0, 0x0010 for side 1 and 0x0020 for
        // side 2. RemoveFeature clears the same bit.
        flags |= uint16_t(0x0008 << side);
    }
    features[side]->Append(&feature);
    feature->owner = this;
    feature->Update();
    feature->Relight();
}

// Takes the feature out without freeing it; it is the caller's from then on, which is how
// MoveFeatureToSide can add it again.
int Surface::RemoveFeature(SurfaceFeature* feature, int side)
{
    if (side < 0 || side > 2 || features[side] == nullptr)
        return kArrayNotFound;
    int index = features[side]->Find(&feature);
    if (index < 0)
        return kArrayNotFound;
    features[side]->RemoveAt(index);
    feature->owner = nullptr;
    // HasContent goes by whether the list exists and not by its length, so an empty list must not
    // stay. Neighbours drop their count only if the side has no other content left, such as a
    // see-through face on side 1.
    if (features[side]->GetCount() == 0) {
        DestroySurfaceList(features[side]);
        flags &= uint16_t(~(0x0008 << side));
        if (!HasContent(side))
            AdjustLinkedCounts(side, -1);
    }
    if (owner_ != nullptr && owner_->CountRenderNodes() > 0)
        owner_->RecomputeBounds();
    return 0;
}

void Surface::MoveFeature(SurfaceFeature* feature, int32_t delta, int side)
{
    if (side < 0 || side > 2 || features[side] == nullptr)
        return;
    int index = features[side]->Find(&feature);
    if (index < 0)
        return;
    // The target is clamped to the list as it was before the removal: in a list of 4, index 1
    // moved by 5 gives 6, clamped to 3, which is the end of the 3 items left.
    int32_t to = std::clamp<int32_t>(index + delta, 0, features[side]->GetCount() - 1);
    features[side]->RemoveAt(index);
    features[side]->InsertAt(to, &feature);
}

int Surface::FindFeatureSide(const SurfaceFeature* feature) const
{
    for (int side = 0; side < 3; side++)
        if (features[side] != nullptr && features[side]->Find(&feature) >= 0)
            return side;
    return -1;
}

// Goes through RemoveFeature and AddFeature so that lists, flags and the neighbours' counts follow
// on both sides. Asked for the side it is on already, the feature moves to the end of that list.
void Surface::MoveFeatureToSide(SurfaceFeature* feature, int side)
{
    int from = FindFeatureSide(feature);
    if (from < 0 || side < 0 || side > 2)
        return;
    RemoveFeature(feature, from);
    AddFeature(feature, side);
}

void Surface::ShiftFeature(SurfaceFeature* feature, int32_t delta)
{
    int side = FindFeatureSide(feature);
    if (side >= 0)
        MoveFeature(feature, delta, side);
}

void Surface::ScaleFeatures(Fixed factor)
{
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            GetFeature(side, i)->Scale(factor);
}

void Surface::RelightFeatures()
{
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            GetFeature(side, i)->Relight();
}

// ---- Attributes and anchor ----

void Surface::SetAnchorUrl(const char* text)
{
    // Both lists carry the same URL, and HasAnchor and Transfer look at the first one alone.
    SetUrlIn(attributes, text);
    SetUrlIn(attributes2, text);
}

bool Surface::HasAnchor() const { return HasAttributes() && UrlOf(attributes) != nullptr; }

bool Surface::HasAttributes() const { return ListHasRecords(attributes); }

bool Surface::HasAttributes2() const { return ListHasRecords(attributes2); }

// ---- Content counts ----

bool Surface::HasContent(int side) const
{
    // A feature list is content for its side whatever the opacity. Beyond that, a see-through face
    // with colours of its own counts on side 1 alone, while one that shows a see-through owner's
    // opacity counts on all three sides.
    if (side < 0 || side > 2)
        return false;
    if (features[side] != nullptr)
        return true;
    if (flags & kSurfaceOwnColors)
        return side == 1 && opacity < kOpaque;
    return owner_ != nullptr && owner_->GetOpacity() < kOpaque;
}

// Adds the face itself, 0 or 1, to what its stack brings: a face with content of its own and a
// stored count of 2 answers 3.
int Surface::ContentCount(int side, int stack) const
{
    if (side < 0 || side > 2 || stack < 0 || stack > 1)
        return 0;
    return (HasContent(side) ? 1 : 0) + contentCounts[side][stack];
}

namespace {
// Holds at the ends of the range instead of wrapping: 0 less 1 stays 0, where a wrapped count
// would read as 65,535 pieces of content.
void AddCount(uint16_t& count, int delta)
{
    int v = int(count) + delta;
    count = uint16_t(std::clamp(v, 0, 0xFFFF));
}
} // namespace

// Tells the faces in both stacks that this face gained or lost content on a side. It must be
// called when HasContent changes, since the neighbours keep sums and do not ask again.
void Surface::AdjustLinkedCounts(int side, int delta)
{
    for (int L = 0; L < 2; L++) {
        const std::vector<Pair>& stack = StackOf(L);
        for (size_t j = 0; j < stack.size(); j++) {
            // k is the stack in which the other face holds this one; for the outer stack it
            // depends on which side of outerSplit the entry lies.
            int k = (L == kStackInner || int(j) < outerSplit) ? 0 : 1;
            // Where both faces hold each other in the same stack, inside and outside trade places:
            // side 0 here is counted as side 2 there. Side 1 stays side 1.
            int s2 = k == L ? 2 - side : side;
            if (Surface* s = stack[j].surface)
                AddCount(s->contentCounts[s2][k], delta);
        }
    }
}

// ---- Links ----

const std::vector<Surface::Pair>& Surface::NoPairs()
{
    // One empty list shared by the whole program; being static, a reference to it stays good.
    static const std::vector<Pair> none;
    return none;
}

// Says what the other object is to this face's owner, by their places in the tree now. Two objects
// without a parent have equal parents and so count as siblings; the same object, or one further
// off in the tree, gives -1 and cannot be linked.
int Surface::Relation(const ModelObject* other) const
{
    if (other == nullptr || owner_ == nullptr || other == owner_)
        return -1;
    if (owner_->parent == other)
        return kRelationParent;
    if (other->parent == owner_)
        return kRelationMember;
    if (other->parent == owner_->parent)
        return kRelationSibling;
    return -1;
}

// stack is the one of this face that takes the entry, and otherStack the one of the other face
// whose entries lie behind it and come along. A sibling goes in the outer stack and brings its
// inner one, a parent brings its outer one, and a member goes in the inner stack and brings its
// inner one.
void Surface::StacksFor(int relation, int* stack, int* otherStack)
{
    switch (relation) {
    case kRelationSibling:
        *stack = kStackOuter;
        *otherStack = kStackInner;
        break;
    case kRelationParent:
        *stack = kStackOuter;
        *otherStack = kStackOuter;
        break;
    default:
        *stack = kStackInner;
        *otherStack = kStackInner;
        break;
    }
}

// Makes the link on both faces. A null object stands for the other face's owner. A face is not
// linked to itself, nor twice to the same pair.
void Surface::Link(ModelObject* other, Surface* otherSurface)
{
    if (otherSurface == nullptr || otherSurface == this)
        return;
    if (other == nullptr)
        other = otherSurface->owner_;
    int r = Relation(other);
    if (r < 0 || IsLinked(other, otherSurface, r))
        return;
    // The link is stored before the other face is asked to link back: that nested call then finds
    // it and stops, where the two would otherwise call each other without end.
    OwnLinks(r).push_back({other, otherSurface});
    int stack = 0, otherStack = 0;
    StacksFor(r, &stack, &otherStack);
    StackInsert(stack, {owner_, this}, {other, otherSurface}, otherStack);
    if (!otherSurface->IsLinked(owner_, this, -1))
        otherSurface->Link(owner_, this);
}

// Puts an entry, preceded by what lies behind it, in front of the key in one stack. Link passes
// this face itself as the key, and Spread passes it on, so that linked faces insert in front of
// the face the change came from.
void Surface::StackInsert(int stack, const Pair& key, const Pair& entry, int otherStack)
{
    std::vector<Pair>& list = OwnStack(stack);
    // A key that is not in the stack leaves the place at the end.
    size_t p = list.size();
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].surface == key.surface && list[i].object == key.object) {
            p = i;
            break;
        }
    std::vector<Pair> inserted;
    if (entry.surface != nullptr)
        inserted = entry.surface->StackOf(otherStack);
    // The entry follows the faces behind it, so the nearest is last. With X and Y behind E,
    // inserting before K in [A, K] gives [A, X, Y, E, K].
    inserted.push_back(entry);
    list.insert(list.begin() + ptrdiff_t(p), inserted.begin(), inserted.end());
    const int behind = int(inserted.size()) - 1;
    if (stack == kStackOuter) {
        // Entries brought with an inner stack lengthen the part before outerSplit by their number,
        // 3 for X, Y and E. An entry that comes with its outer stack brings its own split, which
        // then lies p places further on.
        if (otherStack == kStackInner)
            outerSplit = int16_t(outerSplit + 1 + behind);
        else
            outerSplit = int16_t((entry.surface != nullptr ? entry.surface->outerSplit : 0) + p);
        UpdateFacing();
    }
    if (Surface* e = entry.surface) {
        // Sides 0 and 2 cross over when the two stacks differ. For a sibling, outer here and inner
        // there, side 0 takes the sibling's side 2 and side 2 its side 0; for a parent or member
        // they match.
        int s = stack == kStackOuter ? 0 : 2, t = otherStack == kStackOuter ? 0 : 2;
        AddCount(contentCounts[s][stack], e->ContentCount(t, otherStack));
        AddCount(contentCounts[1][stack], e->ContentCount(1, otherStack));
        AddCount(contentCounts[2 - s][stack], e->ContentCount(2 - t, otherStack));
    }
    // Linked faces take the same change in stacks of their own, and each of them spreads it
    // further.
    Spread(stack, key, entry, otherStack, true);
    CoverAfterStackChange(stack);
}

// Undoes StackInsert: takes out the entry and the run of faces in front of it that came along.
void Surface::StackRemove(int stack, const Pair& entry, int otherStack)
{
    if (StackOf(stack).empty())
        return;
    std::vector<Pair>& list = OwnStack(stack);
    // An entry that is not found is taken to be the last one.
    ptrdiff_t q = ptrdiff_t(list.size()) - 1;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].surface == entry.surface && list[i].object == entry.object) {
            q = ptrdiff_t(i);
            break;
        }
    // The length of the run is read from the other face's stack as it is now, so that stack must
    // still be as long as when it was inserted. With 2 behind E, [A, X, Y, E, K] loses places 1 to
    // 3 and [A, K] is left.
    const int behind
        = entry.surface != nullptr ? int(entry.surface->StackOf(otherStack).size()) : 0;
    ptrdiff_t p = std::max<ptrdiff_t>(0, q - behind);
    list.erase(list.begin() + p, list.begin() + q + 1);
    if (stack == kStackOuter) {
        if (otherStack == kStackInner)
            outerSplit = int16_t(std::max(0, outerSplit - 1 - behind));
        else
            outerSplit = int16_t(p);
        // The split may point just past the last entry but no further, as UpdateFacing indexes the
        // stack with it.
        outerSplit = int16_t(std::min<size_t>(size_t(outerSplit), list.size()));
        UpdateFacing();
    }
    if (Surface* e = entry.surface) {
        int s = stack == kStackOuter ? 0 : 2, t = otherStack == kStackOuter ? 0 : 2;
        // The same crossing of sides as in StackInsert, with the sign turned, so that adding and
        // removing a face cancel out as long as its counts have not changed without
        // AdjustLinkedCounts.
        AddCount(contentCounts[s][stack], -e->ContentCount(t, otherStack));
        AddCount(contentCounts[1][stack], -e->ContentCount(1, otherStack));
        AddCount(contentCounts[2 - s][stack], -e->ContentCount(2 - t, otherStack));
    }
    Spread(stack, {nullptr, nullptr}, entry, otherStack, false);
    CoverAfterStackChange(stack);
}

// What shows behind a face shows behind the faces linked to it from the other side too: the
// inner stack spreads to the enclosing faces (or the siblings'), the outer stack to the members'.
void Surface::Spread(int stack, const Pair& key, const Pair& entry, int otherStack, bool insert)
{
    std::vector<std::pair<Surface*, int>> targets;
    if (stack == kStackInner) {
        // Siblings are reached only when there is no parent link; with one, the change goes to the
        // parent's inner stack alone.
        if (!LinksOf(kRelationParent).empty()) {
            for (const Pair& l : LinksOf(kRelationParent))
                targets.push_back({l.surface, kStackInner});
        } else {
            for (const Pair& l : LinksOf(kRelationSibling))
                targets.push_back({l.surface, kStackOuter});
        }
    } else {
        for (const Pair& l : LinksOf(kRelationMember))
            targets.push_back({l.surface, kStackOuter});
    }
    for (auto [s, onStack] : targets) {
        // The face being added or removed is passed over, or it would end up in its own stack.
        if (s == nullptr || s == entry.surface)
            continue;
        if (insert)
            s->StackInsert(onStack, key, entry, otherStack);
        else
            s->StackRemove(onStack, entry, otherStack);
    }
}

void Surface::DropLink(int relation, size_t index)
{
    std::vector<Pair>& list = OwnLinks(relation);
    // Copied, since erasing the item from the list ends any reference to it.
    Pair l = list[index];
    // The link leaves this list before the other face is told. When that face drops its side and
    // looks back here, it finds nothing more to drop, and the calls end.
    list.erase(list.begin() + ptrdiff_t(index));
    int stack = 0, otherStack = 0;
    StacksFor(relation, &stack, &otherStack);
    StackRemove(stack, l, otherStack);
    if (l.surface != nullptr && l.surface->IsLinked(owner_, this, -1))
        l.surface->Unlink(owner_, this, -1);
    else if (l.surface != nullptr) {
        // The other side may sit in another relation list by now (its parent changed): drop
        // whatever still names this surface.
        for (int r = 0; r < 3; r++)
            for (size_t i = 0; i < l.surface->LinksOf(r).size(); i++)
                if (l.surface->LinksOf(r)[i].surface == this) {
                    // This drop changes the list being walked, so the search ends with it.
                    l.surface->DropLink(r, i);
                    return;
                }
    }
}

// A null object or surface matches any, and a negative relation takes in all three lists; Destroy
// passes nulls and -1 to drop every link.
void Surface::Unlink(const ModelObject* other, const Surface* otherSurface, int relation)
{
    if (other == nullptr && otherSurface != nullptr)
        other = otherSurface->owner_;
    for (int r = 0; r < 3; r++) {
        if (relation >= 0 && r != relation)
            continue;
        // The index moves on only when nothing was dropped, because a drop brings the next link to
        // the same place. The size is read anew each time, as one drop may remove more than one
        // link.
        for (size_t i = 0; i < LinksOf(r).size();) {
            const Pair& l = LinksOf(r)[i];
            if ((other == nullptr || l.object == other)
                && (otherSurface == nullptr || l.surface == otherSurface))
                DropLink(r, i);
            else
                i++;
        }
    }
}

// Keeps the links to the objects in the list and drops the rest; a null list keeps none.
void Surface::UnlinkAllExcept(const DynArray* objects, int relation)
{
    for (int r = 0; r < 3; r++) {
        if (relation >= 0 && r != relation)
            continue;
        for (size_t i = 0; i < LinksOf(r).size();) {
            ModelObject* o = LinksOf(r)[i].object;
            if (objects == nullptr || objects->Find(&o) < 0)
                DropLink(r, i);
            else
                i++;
        }
    }
}

bool Surface::IsLinked(const ModelObject* other, const Surface* otherSurface, int relation) const
{
    if (other == nullptr && otherSurface != nullptr)
        other = otherSurface->owner_;
    // With no object to look for, the question becomes whether there is any link at all in the
    // lists asked about.
    if (other == nullptr) {
        for (int r = 0; r < 3; r++)
            if ((relation < 0 || r == relation) && !LinksOf(r).empty())
                return true;
        return false;
    }
    // Links are looked up by the pair: the relation they were made under stands even when
    // the objects have moved since.
    for (int r = 0; r < 3; r++) {
        if (relation >= 0 && r != relation)
            continue;
        for (const Pair& l : LinksOf(r))
            if (l.object == other && (otherSurface == nullptr || l.surface == otherSurface))
                return true;
    }
    return false;
}

int32_t Surface::CountLinks() const
{
    return int32_t(LinksOf(0).size() + LinksOf(1).size() + LinksOf(2).size());
}

// Renews what the face looks at from its outer stack, and must run whenever that stack, its split
// or a parent above it changes.
void Surface::UpdateFacing()
{
    // The object faced is that of the entry at outerSplit: with 3 entries and a split of 2 it is
    // the third one's. With a split of 3 there is no such entry, and the owner stands in.
    const std::vector<Pair>& outer = StackOf(kStackOuter);
    facingObject = outerSplit >= 0 && size_t(outerSplit) < outer.size()
        ? outer[size_t(outerSplit)].object
        : owner_;
    ModelObject* space = facingObject != nullptr ? facingObject->parent : nullptr;
    // Groups are passed over, so the space is the nearest parent that is not a group, or null at
    // the top.
    while (space != nullptr && space->kind == kKindGroup)
        space = space->parent;
    facingSpace = space;
}

void Surface::CoverAfterStackChange(int stack)
{
    for (int32_t i = 0; i < CountFeatures(1); i++)
        GetFeature(1, i)->UpdateCoverage();
    UpdateCoverage(stack);
}

// Works out whether the faces in a stack hide this one completely. Its shape is projected along
// one axis and theirs are cut out of it; the stack is closed (0) only when nothing is left.
void Surface::UpdateCoverage(int stack)
{
    const std::vector<Pair>& list = StackOf(stack);
    SurfaceRender* own = GetRenderRecord();
    // A face of solid opacity, one with an empty stack and one without a render record are all
    // left open without any projecting.
    if (opacity >= kOpaque || list.empty() || own == nullptr) {
        stackOpen[stack] = 1;
        return;
    }
    // One axis, picked from this face's normal, serves all the shapes, as they can be cut from
    // each other only in a common plane.
    const int axis = DominantAxisOf(own->normal);
    CoverRegion region(ProjectFace(owner_, own, axis));
    // Runs from the nearest face, kept last, towards the farthest, and ends as soon as nothing is
    // left to cover.
    for (size_t j = list.size(); j-- > 0 && !region.IsEmpty();) {
        // In the outer stack the entries from outerSplit on are not counted as cover.
        if (stack == kStackOuter && int(j) >= outerSplit)
            continue;
        const Pair& e = list[j];
        if (e.surface != nullptr)
            region.Subtract(ProjectFace(e.object, e.surface->GetRenderRecord(), axis));
    }
    stackOpen[stack] = region.IsEmpty() ? 0 : 1;
}

// UpdateFacing climbs through parents, so a change above the members alters their answer without
// touching their stacks; this passes it on to the linked faces and their objects.
void Surface::UpdateMemberFacing()
{
    for (const Pair& l : LinksOf(kRelationMember)) {
        if (l.surface != nullptr)
            l.surface->UpdateFacing();
        if (l.object != nullptr)
            l.object->UpdateFacing();
    }
}

// Writes this face's links as records of four 16-bit numbers: member, face, member, face. Links to
// members are left out, since a member's face writes them as links to its parent.
int Surface::WriteLinks(ChunkStream* stream, int16_t member, int16_t face, const DynArray* members,
    int32_t* count) const
{
    int r = 0;
    auto record = [&](int16_t a, int16_t fa, int16_t b, int16_t fb) {
        int16_t v[4] = {a, fa, b, fb};
        // After the first error nothing more is written, and only records written whole are
        // counted.
        for (int16_t& x : v)
            if (r == 0)
                r = stream->TransferValue(&x, kValueInt16);
        if (r == 0 && count != nullptr)
            (*count)++;
    };
    for (const Pair& l : LinksOf(kRelationParent)) {
        int32_t index = SurfaceIndexIn(l.object, l.surface);
        // The parent has no number among its own members, so -1 stands for it.
        if (index >= 0)
            record(-1, int16_t(index), member, face);
    }
    for (const Pair& l : LinksOf(kRelationSibling)) {
        ModelObject* o = l.object;
        int32_t b = members != nullptr ? members->Find(&o) : -1;
        int32_t index = SurfaceIndexIn(l.object, l.surface);
        // Both faces know a sibling link, and the lower member writes it: of members 2 and 5, 2
        // writes it and 5, finding 2 not above itself, does not. An object missing from the member
        // list has -1 and is left out the same way.
        if (b > member && index >= 0)
            record(member, face, int16_t(b), int16_t(index));
    }
    return r;
}

// ---- Render records ----

void Surface::AddRenderRecord(SurfaceRender* record)
{
    // Either renderRecord_ holds the one record and the vector is empty, or the vector holds them
    // all and renderRecord_ is null. The first record needs no vector storage; the second moves
    // both into the vector, in order.
    if (record == nullptr)
        return;
    if (renderRecord_ == nullptr && renderRecords_.empty()) {
        renderRecord_ = record;
        return;
    }
    if (renderRecord_ != nullptr) {
        renderRecords_.push_back(renderRecord_);
        renderRecord_ = nullptr;
    }
    renderRecords_.push_back(record);
}

void Surface::ClearRenderRecords()
{
    // The record is still whole here: a placing left for later is made from it now.
    Settle();
    placedOn_ = nullptr;
    // Bind may have given a record to another surface since; its pointer is cleared only if it
    // still names this one.
    if (renderRecord_ != nullptr && renderRecord_->surface == this)
        renderRecord_->surface = nullptr;
    for (SurfaceRender* r : renderRecords_)
        if (r->surface == this)
            r->surface = nullptr;
    renderRecord_ = nullptr;
    renderRecords_.clear();
}

SurfaceRender* Surface::GetRenderRecord() const
{
    return renderRecord_ != nullptr ? renderRecord_
                                    : (renderRecords_.empty() ? nullptr : renderRecords_.front());
}

int32_t Surface::CountRenderRecords() const
{
    return renderRecord_ != nullptr ? 1 : int32_t(renderRecords_.size());
}

// ---- Transfer ----

int Surface::Transfer(ChunkStream* stream)
{
    // Writes or reads by the direction of the stream; a null stream answers -1.
    if (stream == nullptr)
        return -1;
    if (stream->IsWriting() == 1) {
        // The body runs and the chunk is closed only if it could be opened, so a chunk that failed
        // to open leaves nothing behind.
        auto chunk = [stream](const char(&tag)[5], auto body) {
            if (stream->BeginChunk(MakeTag(tag)) == 0) {
                body();
                stream->EndChunk();
            }
        };
        const bool in = flags & kSurfaceOwnInsideColor, out = flags & kSurfaceOwnOutsideColor;
        if (in || out) {
            chunk("COLR", [&] {
                // Selector 1 means the inside colour alone, 3 the outside alone and 2 both; Read
                // tells them apart by the same numbers.
                uint16_t selector = in && out ? 2 : (in ? 1 : 3);
                stream->TransferValue(&selector, kValueInt16);
                uint16_t zero = 0, word = opacity;
                if (selector == 2) {
                    // With two colours the opacity travels with the second, and the first carries
                    // 0, which Read throws away.
                    TransferColor(stream, &insideColor, &zero);
                    TransferColor(stream, &outsideColor, &word);
                } else {
                    TransferColor(stream, in ? &insideColor : &outsideColor, &word);
                }
            });
        }
        chunk("SUTX", [&] {
            // Indices are written only when the face has textures of its own; otherwise the chunk
            // holds just the empty TATR.
            if (flags & kSurfaceOwnTextures) {
                int32_t a = TextureIndex(insideTexture), b = TextureIndex(outsideTexture);
                chunk("TXID", [&] { stream->TransferValue(&a, kValueInt32); });
                chunk("TXOD", [&] { stream->TransferValue(&b, kValueInt32); });
            }
            chunk("TATR", [] {});
        });
        const bool sin = flags & kSurfaceOwnInsideShading, sout = flags & kSurfaceOwnOutsideShading;
        if (sin || sout) {
            chunk("SUGR", [&] {
                // The selectors are those of the colours. The bytes follow with the inside first.
                uint16_t selector = sin && sout ? 2 : (sin ? 1 : 3);
                stream->TransferValue(&selector, kValueInt16);
                if (sin)
                    stream->TransferValue(&insideShading, kValueByte);
                if (sout)
                    stream->TransferValue(&outsideShading, kValueByte);
            });
        }
        if (HasAnchor()) {
            chunk("VRAN", [&] {
                const char* url = UrlOf(attributes);
                // The closing zero is not written: the length of the chunk tells Read where the
                // text ends.
                stream->TransferBytes(const_cast<char*>(url), int32_t(std::strlen(url)));
            });
        }
        if (HasAttributes() || HasAttributes2()) {
            chunk("TDAT", [&] {
                if (HasAttributes())
                    attributes->Transfer(stream);
                if (HasAttributes2())
                    attributes2->Transfer(stream);
            });
        }
        chunk("ZLMD", [&] {
            int16_t v[3]
                = {int16_t(textureOffsetX), int16_t(textureOffsetY), int16_t(textureRotation)};
            // Offsets and rotation are narrowed to 16 bits by the record's form, while the scales
            // keep full double precision.
            for (int16_t& x : v)
                stream->TransferValue(&x, kValueInt16);
            stream->TransferValue(&textureScaleX, kValueDouble);
            stream->TransferValue(&textureScaleY, kValueDouble);
        });
        for (int side = 0; side < 3; side++) {
            // One chunk for each feature, led by its side. They are written in list order and Read
            // appends them, so the order on a side survives.
            for (int32_t i = 0; i < CountFeatures(side); i++) {
                int r = stream->BeginChunk(MakeTag("FEAT"));
                if (r != 0)
                    return r;
                uint16_t s = uint16_t(side);
                r = stream->TransferValue(&s, kValueInt16);
                if (r == 0)
                    r = GetFeature(side, i)->Transfer(stream);
                // The chunk is closed even when the feature failed, so that the stream's nesting
                // stays whole before the error is answered.
                stream->EndChunk();
                if (r != 0)
                    return r;
            }
        }
        return 0;
    }
    return Read(stream);
}

int Surface::Read(ChunkStream* stream)
{
    // A placing still waiting is made now, and placedOn_ is cleared because the features and
    // textures about to be read have not been fitted to it.
    Settle();
    placedOn_ = nullptr;
    int r = 0;
    auto value = [&](void* v, int type) { ReadRecordValue(stream, &r, v, type); };
    bool damaged = false;
    // Each record is read whole from its chunk: one cut short, running on into the chunks
    // after it or holding a selector no writer gives, was damaged (what it held would be lost).
    r = ReadChunkList(stream, &damaged, [&](int32_t tag) {
        if (tag == MakeTag("COLR")) {
            uint16_t selector = 0;
            value(&selector, kValueInt16);
            uint16_t word = 0, zero = 0;
            if (r == 0 && selector == 2) {
                // Both colours go to locals first, so a record cut short in the second leaves the
                // surface's colours and opacity untouched.
                ModelColor a, b;
                r = TransferColor(stream, &a, &zero);
                if (r == 0)
                    r = TransferColor(stream, &b, &word);
                if (r == 0) {
                    insideColor = a;
                    outsideColor = b;
                    opacity = word;
                    flags |= kSurfaceOwnInsideColor | kSurfaceOwnOutsideColor;
                }
            } else if (r == 0 && (selector == 1 || selector == 3)) {
                ModelColor c;
                r = TransferColor(stream, &c, &word);
                if (r == 0) {
                    (selector == 1 ? insideColor : outsideColor) = c;
                    opacity = word;
                    flags |= selector == 1 ? kSurfaceOwnInsideColor : kSurfaceOwnOutsideColor;
                }
            } else if (r == 0) {
                r = kStreamBadChunk;
            }
            r = WholeRecord(stream, r);
        } else if (tag == MakeTag("SUTX")) {
            // TXID goes to the inside and any other entry given here to the outside. AssignTexture
            // also sets the own bits and tells the textures of their user.
            r = ReadTextureChunks(stream, MakeTag("SUTX"), [&](int32_t inner, TextureEntry* entry) {
                AssignTexture(entry, inner == MakeTag("TXID") ? 0 : 2);
                return true;
            });
        } else if (tag == MakeTag("SUGR")) {
            uint16_t selector = 0;
            value(&selector, kValueInt16);
            if (r == 0 && (selector < 1 || selector > 3))
                r = kStreamBadChunk;
            // A selector out of range matches neither test, so no byte is read for it.
            if (selector == 1 || selector == 2) {
                value(&insideShading, kValueByte);
                if (r == 0)
                    flags |= kSurfaceOwnInsideShading;
            }
            if (selector == 3 || selector == 2) {
                value(&outsideShading, kValueByte);
                if (r == 0)
                    flags |= kSurfaceOwnOutsideShading;
            }
            r = WholeRecord(stream, r);
        } else if (tag == MakeTag("VRAN")) {
            std::string text;
            r = ReadChunkText(stream, &text);
            if (r == 0)
                SetAnchorUrl(TextUpToZero(text));
        } else if (tag == MakeTag("TDAT")) {
            // Read into new lists, so that the present ones stay in force should the record turn
            // out damaged.
            AttributeList* first = new (std::nothrow) AttributeList("");
            AttributeList* second = new (std::nothrow) AttributeList("");
            if (first == nullptr || second == nullptr) {
                delete first;
                delete second;
                r = kResultFailed;
            } else {
                // The chunk holds the first list, then the second when that was not empty.
                r = first->Transfer(stream) < 0 ? -1 : 0;
                // When the chunk ends after the first list, the second still takes the first's
                // URL, as SetAnchorUrl keeps the two alike.
                if (r == 0 && stream->ChunkBytesLeft() > 0)
                    r = second->Transfer(stream) < 0 ? -1 : 0;
                else if (r == 0)
                    SetUrlIn(second, UrlOf(first));
                r = WholeRecord(stream, r);
                // The surface takes over both lists, and with the old ones goes whatever an
                // earlier VRAN chunk put in them.
                if (r == 0) {
                    FreeList(attributes);
                    FreeList(attributes2);
                    attributes = first;
                    attributes2 = second;
                } else {
                    delete first;
                    delete second;
                }
            }
        } else if (tag == MakeTag("ZLMD")) {
            r = WholeRecord(stream, ReadTexturePlacement(stream, this));
        } else if (tag == MakeTag("FEAT")) {
            uint16_t side = 0;
            value(&side, kValueInt16);
            // Features are written on sides 0 to 2 only.
            if (r == 0 && side > 2)
                r = kStreamBadChunk;
            SurfaceFeature* f = r == 0 ? NewFeature() : nullptr;
            if (r == 0 && f == nullptr)
                r = kResultFailed;
            if (f != nullptr) {
                // Init gives the feature its starting values, for the parts its record may not
                // set.
                f->Init();
                r = f->Transfer(stream);
                if (r == 0 && f->IsPolygonShape()) {
                    AddFeature(f, side);
                } else {
                    // A feature read whole that is no polygon is left out, and the reader told.
                    if (r == 0 && owner_ != nullptr && owner_->world != nullptr)
                        owner_->world->leftOut.features++;
                    // Reached for a failed read as well as for a feature left out; one that was
                    // added belongs to the surface and is not freed here.
                    f->Destroy();
                }
            }
        } else {
            // An unknown record is noted and does not fail the read.
            NoteUnknownRecord(MakeTag("SURF"), tag);
        }
        return r;
    });
    // Damage is reported last, and only if no other error came first. What the whole records held
    // has been taken by then.
    if (r == 0 && damaged)
        r = kStreamBadChunk;
    return r;
}

// ---- Placement ----

namespace {

// The turns of a face's frame for its normal: the frame of the identity turned to face along
// the normal, as RotateAbout leaves it.
FixedPoint3 FrameRotationFor(const int16_t normal[3])
{
    Transform t;
    t.SetIdentity();
    const FixedPoint3 origin = {0, 0, 0};
    const double nx = normal[0], ny = normal[1], nz = normal[2];
    // The tilt is the angle between the normal and the z axis, and the heading the turn about z
    // after it. A normal along x gives pi/2 for both; one along -y gives pi/2 and 0. Straight up
    // or down there is no heading to work out: up needs no turn, and down is turned over.
    if (normal[0] != 0 || normal[1] != 0) {
        double r = std::sqrt(nx * nx + ny * ny);
        double tilt = std::atan2(r, nz);
        double heading = std::atan2(nx, -ny);
        t.RotateAbout({0, DoubleToFixed(tilt), 0}, origin);
        t.RotateAbout({0, 0, DoubleToFixed(heading)}, origin);
    } else if (normal[2] < 0) {
        t.RotateAbout({0x3243F, 0, 0}, origin);
    }
    return t.GetRotation();
}

// Faces share few normals (the sides of a box, of a prism), and working out the turns of each
// one's frame is most of placing it: the turns of the latest normals are kept, with the
// arithmetic they were worked out with.
struct FrameTurns {
    int16_t normal[3] = {0, 0, 0};
    // Tells a filled place from a fresh one, whose zeros would look like a kept normal of (0, 0,
    // 0).
    bool used = false;
    // Another multiply or divide routine may round differently, so turns worked out with one are
    // not used under another.
    FixMulProc mul = nullptr;
    FixDivProc div = nullptr;
    FixedPoint3 rotation = {0, 0, 0};
    // Kept beside the rotation so that SetFrame can hand them over without working them out again.
    FixedPoint3 sine = {0, 0, 0}, cosine = {0, 0, 0};

    bool Holds(const int16_t n[3]) const
    {
        return used && mul == FixMulHook && div == FixDivHook && normal[0] == n[0]
            && normal[1] == n[1] && normal[2] == n[2];
    }
};

const FrameTurns& FrameRotation(const int16_t normal[3])
{
    // Pairs of places: the latest normal of a place first, the one before it second.
    constexpr int kBits = 10;
    // 1,024 pairs, 2,048 places, for each thread, so no lock is needed. The reference answered is
    // good until the next call on the same thread, which may swap or overwrite the place.
    thread_local FrameTurns kept[2 << kBits];
    // Packs the normal into 48 bits: (1, 2, 3) becomes 0x000100020003. Going through uint16_t
    // keeps a negative part, -1 as 0xFFFF, from spilling into the others.
    uint64_t key = uint64_t(uint16_t(normal[0])) << 32 | uint64_t(uint16_t(normal[1])) << 16
        | uint16_t(normal[2]);
    // Mixes the bits, since the pair is picked by the lowest ten, which before this come from
    // normal[2] alone: normals that differ only in x or y would all crowd into one pair.
    key = (key ^ (key >> 33)) * 0xFF51AFD7ED558CCDull;
    key = (key ^ (key >> 33)) * 0xC4CEB9FE1A85EC53ull;
    key ^= key >> 33;
    FrameTurns* pair = &kept[2 * (key & ((1u << kBits) - 1))];
    if (pair[0].Holds(normal))
        return pair[0];
    if (pair[1].Holds(normal)) {
        // The place just used moves to the front, so the next miss in this pair drops the other
        // one.
        std::swap(pair[0], pair[1]);
        return pair[0];
    }
    // On a miss the older normal is lost and the newer takes second place.
    pair[1] = pair[0];
    FrameTurns& k = pair[0];
    k.rotation = FrameRotationFor(normal);
    Transform turns;
    turns.SetRotation(k.rotation);
    k.sine = turns.GetSine();
    k.cosine = turns.GetCosine();
    std::copy(normal, normal + 3, k.normal);
    k.mul = FixMulHook;
    k.div = FixDivHook;
    k.used = true;
    return k;
}

} // namespace

void Surface::SetFrame(const FixedPoint3& point, const int16_t normal[3])
{
    // A waiting placing is made first, or it would later write over the frame set here.
    Settle();
    placedOn_ = nullptr;
    if (frame_ == nullptr)
        return;
    // Turning the identity about the origin leaves it at the origin, unsheared and unscaled:
    // the frame is the turns for the normal, moved to the point.
    frame_->SetIdentity();
    const FrameTurns& turns = FrameRotation(normal);
    frame_->SetRotationCached(turns.rotation, turns.sine, turns.cosine);
    frame_->Translate(point);
}

void Surface::BuildOutline(std::span<const uint16_t> indices, const DynArray* points)
{
    // Settled before the outline changes, as in SetFrame: a placing made afterwards would replace
    // the points built here.
    Settle();
    placedOn_ = nullptr;
    if (frame_ == nullptr)
        return;
    const bool written = !indices.empty() && points != nullptr;
    // A new outline is the surface's own list, made at its final size: one block, never grown,
    // not cleared where the points below are written.
    if (outline_ == nullptr) {
        const int32_t n = int32_t(indices.size()), size = int32_t(sizeof(FixedPoint2));
        if ((written ? ownOutline_.InitForWrite(n, size, 4) : ownOutline_.Init(n, size, 4)) != 0)
            return;
        outline_ = &ownOutline_;
    } else {
        outline_->SetCount(0);
    }
    // No indices or no points give an outline that exists but is empty.
    if (!written) {
        outline_->SetCount(0);
        return;
    }
    // The outline takes its final size at once: one block, written in place.
    if (outline_->SetCountForWrite(int32_t(indices.size())) != 0) {
        outline_->SetCount(0);
        return;
    }
    auto* out = static_cast<FixedPoint2*>(outline_->ItemPtr(0));
    // Starts at the largest Fixed, so the first point sets the minimum whatever its sign.
    Fixed minX = 0x7FFFFFFF, minY = 0x7FFFFFFF;
    // A list whose items are not the size of a FixedPoint3 is taken to hold nothing; the corners
    // then all come from (0, 0, 0) and no memory is read at a wrong stride.
    const int32_t available
        = points->GetElementSize() == int32_t(sizeof(FixedPoint3)) ? points->GetCount() : 0;
    const auto* at = available > 0 ? static_cast<const FixedPoint3*>(points->ItemPtr(0)) : nullptr;
    // Nothing reads the fixed-point status a placing leaves, so its points are taken quietly,
    // a few at a time.
    constexpr size_t kBatch = 32;
    FixedPoint3 batch[kBatch];
    // Seventy corners, for instance, go as 32, 32 and 6.
    for (size_t first = 0; first < indices.size(); first += kBatch) {
        const size_t n = std::min(kBatch, indices.size() - first);
        for (size_t k = 0; k < n; k++) {
            const uint16_t index = indices[first + k];
            batch[k] = index < available ? at[index] : FixedPoint3{0, 0, 0};
        }
        frame_->ApplyInverseQuietEach(batch, n);
        for (size_t k = 0; k < n; k++) {
            // The z is dropped: seen from its own frame the face lies flat.
            out[first + k] = {batch[k].x, batch[k].y};
            minX = std::min(minX, batch[k].x);
            minY = std::min(minY, batch[k].y);
        }
    }
    // A face 32,768 units or more across has no 16.16 outline from 0: the shift wraps as
    // the frame's own fixed-point arithmetic does, so each point still maps to its vertex.
    for (size_t k = 0; k < indices.size(); k++) {
        // Moves the outline to start at 0 on both axes: x values of -3, 1 and 5 become 0, 4 and 8.
        // The minimum is known only after the last batch, hence the second pass.
        out[k].x = FixSub(out[k].x, minX);
        out[k].y = FixSub(out[k].y, minY);
    }
    // The shift goes into the frame so every outline point still maps to its vertex.
    frame_->SetTranslation(frame_->ApplyQuiet({minX, minY, 0}));
}

void Surface::PlaceShape(
    const int16_t normal[3], std::span<const uint16_t> indices, const DynArray* points)
{
    // The first corner is the frame's origin; without one that can be read it is (0, 0, 0).
    FixedPoint3 first = {0, 0, 0};
    if (!indices.empty() && points != nullptr && indices[0] < points->GetCount())
        points->GetItem(indices[0], &first);
    // The frame has to come first: the outline is taken through its inverse and then shifts it.
    SetFrame(first, normal);
    BuildOutline(indices, points);
}

void Surface::Place(
    const int16_t normal[3], std::span<const uint16_t> indices, const DynArray* points)
{
    // Both the frame and the outline are made again whole: a placing left for later would be
    // undone at once.
    pendingOn_ = nullptr;
    PlaceShape(normal, indices, points);
    // Features and then textures are fitted last, since both follow the frame and outline just
    // made.
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < CountFeatures(side); i++)
            GetFeature(side, i)->Update();
    ReprojectTextures();
}

void Surface::Bind(SurfaceRender* record)
{
    // A surface the record leaves makes the placing it left for later from the record now, while
    // the record is sure to be whole.
    if (record->surface != nullptr && record->surface != this)
        record->surface->Settle();
    // A record already held is not added again, so placing a face repeatedly does not lengthen its
    // list. The surface that had the record before still lists it, which is why ClearRenderRecords
    // checks the owner.
    bool held = renderRecord_ == record
        || std::find(renderRecords_.begin(), renderRecords_.end(), record) != renderRecords_.end();
    if (!held)
        AddRenderRecord(record);
    record->surface = this;
}

void Surface::PlaceOn(SurfaceRender* record, const DynArray* localVertices)
{
    if (record == nullptr)
        return;
    Bind(record);
    Place(record->normal, record->indices, localVertices);
    // Set after Place, because SetFrame and BuildOutline clear it on their way.
    placedOn_ = record;
}

void Surface::PlaceOnWhenUsed(SurfaceRender* record, const DynArray* localVertices)
{
    if (record == nullptr)
        return;
    // Fitting features or mapping textures reads the place at once.
    bool fitsMore = ComputeSurfaceTextureCoordsHook != nullptr && (flags & kSurfaceOwnTextures);
    for (int side = 0; side < 3 && !fitsMore; side++)
        fitsMore = CountFeatures(side) > 0;
    if (fitsMore || frame_ == nullptr) {
        PlaceOn(record, localVertices);
        return;
    }
    // Only pointers are kept, so record and vertices must stay alive until the placing is made;
    // Bind and ClearRenderRecords settle it before the record is passed on or let go. A placing
    // already waiting is replaced by this one.
    Bind(record);
    pendingOn_ = record;
    pendingVertices_ = localVertices;
    // The surface counts as placed on the record from now on, though its frame and outline are not
    // made yet.
    placedOn_ = record;
}

void Surface::PlacePending()
{
    // To be called only while a placing waits, as the record is used without a check.
    const SurfaceRender* record = pendingOn_;
    // Cleared before the work, because SetFrame and BuildOutline settle the surface first and
    // would otherwise come back here without end.
    pendingOn_ = nullptr;
    // Features and textures are not fitted here: PlaceOnWhenUsed leaves a placing waiting only
    // when there are none to fit.
    PlaceShape(record->normal, record->indices, pendingVertices_);
    // Put back, since making the shape has cleared it.
    placedOn_ = record;
}
