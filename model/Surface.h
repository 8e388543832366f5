// One face of an object with what it carries of its own: colours, opacity, textures, shading and
// texture alignment per side, an anchor and two attribute lists, three feature lists (decals and
// openings), the plane frame that places features on the face, and the links to coplanar faces
// of neighbouring objects through which openings show what lies behind them. Whatever a surface
// does not set itself it takes from its object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/SlabPool.h"
#include "platform/DynArray.h"
#include "platform/Fixed.h"
#include "platform/Persistent.h"
#include "platform/Transform.h"

class AttributeList;
class ChunkStream;
class DynArray;
class SurfaceFeature;
class SurfaceRender;
class TextureEntry;
class Transform;

// Bits of Surface::flags.
enum : uint16_t {
    kSurfaceOwnInsideColor = 0x0001,
    kSurfaceOwnOutsideColor = 0x0004,
    kSurfaceOwnColors = 0x0007,
    kSurfaceFeatureBits = 0x0038, // 0x0008 << side
    kSurfaceOwnInsideTexture = 0x0200,
    kSurfaceOwnOutsideTexture = 0x0800,
    kSurfaceOwnTextures = 0x0E00,
    kSurfaceOwnInsideShading = 0x1000,
    kSurfaceOwnOutsideShading = 0x4000,
    kSurfaceOwnShading = 0x7000,
};

// Link relations and stacks.
enum : int {
    kRelationSibling = 0,
    kRelationParent = 1,
    kRelationMember = 2,
    kStackOuter = 0,
    kStackInner = 1,
};

// What the texture-coordinate service needs to place a texture on a face.
struct TexturePlane {
    const Transform* surfaceFrame = nullptr;
    const Transform* objectTransform = nullptr;
    int16_t normal[3] = {0, 0, 0};
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t rotation = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

class Surface : public Persistent {
public:
    // An (object, surface) pair of a link list or stack.
    struct Pair {
        ModelObject* object;
        Surface* surface;
    };

    Surface() = default;
    ~Surface() override = default;
    SLABPOOL_ALLOCATION

    virtual void Init(ModelObject* owner);
    // Drops the links and ends the surface.
    virtual void Destroy();
    // The body of a 'SURF' chunk, both directions.
    int Transfer(ChunkStream* stream) override;
    virtual void AddFeature(SurfaceFeature* feature, int side);
    virtual SurfaceFeature* NewFeature();

    ModelObject* GetOwner() const { return owner_; }

    // Colour and opacity.
    void SetColor(const ModelColor& color, uint16_t opacityWord, int side);
    ModelColor GetColor(int side) const;
    uint16_t GetOpacity() const;
    void SyncColors();

    // Textures.
    void SetTexture(TextureEntry* texture, int side);
    void AssignTexture(TextureEntry* texture, int side);
    TextureEntry* GetTexture(int side) const;
    TextureEntry* GetOwnTexture(int side) const
    {
        return side != 0 ? outsideTexture : insideTexture;
    }
    void ReprojectTextures();
    DynArray* GetMapping(int side) const { return side != 0 ? outsideMapping : insideMapping; }

    // Shading.
    void SetShading(uint8_t value, int side);
    uint8_t GetShading(int side) const { return side != 0 ? outsideShading : insideShading; }

    // Features, by side 0, 1, 2.
    int RemoveFeature(SurfaceFeature* feature, int side);
    void MoveFeature(SurfaceFeature* feature, int32_t delta, int side);
    int FindFeatureSide(const SurfaceFeature* feature) const;
    void MoveFeatureToSide(SurfaceFeature* feature, int side);
    void ShiftFeature(SurfaceFeature* feature, int32_t delta);
    void ScaleFeatures(Fixed factor);
    void RelightFeatures();
    int32_t CountFeatures(int side) const;
    SurfaceFeature* GetFeature(int side, int32_t index) const;

    // Attributes and anchor.
    void SetAnchorUrl(const char* text);
    bool HasAnchor() const;
    bool HasAttributes() const;
    bool HasAttributes2() const;
    AttributeList* GetAttributes() const { return attributes; }
    AttributeList* GetAttributes2() const { return attributes2; }
    // Takes each list given in place of the surface's own; a null one leaves that list alone.
    void ReplaceAttributes(AttributeList* first, AttributeList* second);
    bool HasData() const { return true; }

    // What shows through a side, and how much of it the connected surfaces add.
    bool HasContent(int side) const;
    int ContentCount(int side, int stack) const;
    void AdjustLinkedCounts(int side, int delta);

    // Links between coplanar faces: relation 0 siblings, 1 the owner's parent, 2 members; -1
    // any. A null object or surface matches anything.
    int Relation(const ModelObject* other) const;
    void Link(ModelObject* other, Surface* otherSurface);
    void Unlink(const ModelObject* other, const Surface* otherSurface, int relation);
    void UnlinkAllExcept(const DynArray* objects, int relation);
    bool IsLinked(const ModelObject* other, const Surface* otherSurface, int relation) const;
    int32_t CountLinks() const;
    int32_t CountLinks(int relation) const { return int32_t(LinksOf(relation).size()); }
    const std::vector<Pair>& GetLinks(int relation) const { return LinksOf(relation); }
    const std::vector<Pair>& GetStack(int stack) const { return StackOf(stack); }
    void UpdateFacing();
    void UpdateMemberFacing();
    // Whether the faces of the stack leave part of this face uncovered (stackOpen).
    void UpdateCoverage(int stack);
    // The CONN records of this surface of member `member` (see the object's CONN chunk).
    int WriteLinks(ChunkStream* stream, int16_t member, int16_t face, const DynArray* members,
        int32_t* count) const;

    // Render records of the face.
    void AddRenderRecord(SurfaceRender* record);
    void ClearRenderRecords();
    SurfaceRender* GetRenderRecord() const;
    int32_t CountRenderRecords() const;

    // Placement in the face's plane.
    void SetFrame(const FixedPoint3& point, const int16_t normal[3]);
    void BuildOutline(std::span<const uint16_t> indices, const DynArray* points);
    void Place(
        const int16_t normal[3], std::span<const uint16_t> indices, const DynArray* points);
    // Binds the surface to its face's record and places it on the face.
    void PlaceOn(SurfaceRender* record, const DynArray* localVertices);
    // As PlaceOn, for an object being read: a surface whose placing would change nothing but its
    // frame and outline is bound now and placed when either is first asked for.
    void PlaceOnWhenUsed(SurfaceRender* record, const DynArray* localVertices);
    // The frame that places the face's plane in the object, and the face's outline in that
    // plane; null once the surface has ended (the frame) or before it is placed (the outline).
    Transform* GetFrame() const
    {
        Settle();
        return frame_;
    }
    DynArray* GetOutline() const
    {
        Settle();
        return outline_;
    }
    // Whether the frame and outline were last made by PlaceOn from this very record (nothing
    // has placed the surface otherwise or dropped its records since).
    bool PlacedOn(const SurfaceRender* record) const
    {
        return record != nullptr && placedOn_ == record;
    }
    // Whether the placing is left for the first use of the frame or outline.
    bool WaitsToBePlaced() const { return pendingOn_ != nullptr; }
    // For a surface about to end with its object: a placing left for first use is not made
    // when the records go, unless a linked face may still look at this one.
    void EndingWithObject()
    {
        if (CountLinks() == 0)
            pendingOn_ = nullptr;
    }
    // For an object whose points are multiplied by the factor.
    void Scale(Fixed factor) { ScaleFeatures(factor); }
    // Facing and member facing after the object's placement changed; kept for the object.
    void SyncAfterMove() {}

    // The record.
    uint16_t flags = 0;
    ModelColor insideColor;
    ModelColor outsideColor;
    uint16_t opacity = 0;
    AttributeList* attributes = nullptr;
    AttributeList* attributes2 = nullptr;
    TextureEntry* insideTexture = nullptr;
    TextureEntry* outsideTexture = nullptr;
    DynArray* insideMapping = nullptr;
    DynArray* outsideMapping = nullptr;
    uint8_t insideShading = 0;
    uint8_t outsideShading = 0;
    int16_t outerSplit = 0;
    DynArray* features[3] = {nullptr, nullptr, nullptr};
    ModelObject* facingSpace = nullptr;
    ModelObject* facingObject = nullptr;
    uint16_t contentCounts[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    int32_t stackOpen[2] = {1, 1};
    int32_t textureOffsetX = 0;
    int32_t textureOffsetY = 0;
    int32_t textureRotation = 0;
    double textureScaleX = 1.0;
    double textureScaleY = 1.0;

    void FillPlacement(TexturePlane* placement, const SurfaceRender* record) const;
    // A new list of the record's corners taken from the vertices; null when there is none.
    static DynArray* RecordPoints(const SurfaceRender* record, const DynArray* vertices);

private:
    int Read(ChunkStream* stream);
    void StackInsert(int stack, const Pair& key, const Pair& entry, int otherStack);
    void StackRemove(int stack, const Pair& entry, int otherStack);
    void Spread(int stack, const Pair& key, const Pair& entry, int otherStack, bool insert);
    void DropLink(int relation, size_t index);
    void CoverAfterStackChange(int stack);
    static void StacksFor(int relation, int* stack, int* otherStack);
    void ReleaseTextures();

    // Sets the frame and outline alone: what placing does besides is the caller's.
    void PlaceShape(
        const int16_t normal[3], std::span<const uint16_t> indices, const DynArray* points);
    // Carries out a placing left for first use. Everything that reads or changes the frame,
    // the outline or what a placing fits to them settles first, so the surface is as it would
    // be had it been placed at once.
    void Settle() const
    {
        if (pendingOn_ != nullptr)
            const_cast<Surface*>(this)->PlacePending();
    }
    void PlacePending();
    void Bind(SurfaceRender* record);

    ModelObject* owner_ = nullptr;
    Transform* frame_ = nullptr;
    DynArray* outline_ = nullptr;
    // The record and vertices of a placing left for first use.
    const SurfaceRender* pendingOn_ = nullptr;
    const DynArray* pendingVertices_ = nullptr;
    // Few faces are ever linked: the link lists and stacks are made with the first link, and
    // then kept until the surface ends, so that a list being walked never moves.
    struct LinkLists {
        std::vector<Pair> links[3];
        std::vector<Pair> stacks[2];
    };
    std::unique_ptr<LinkLists> linkLists_;
    static const std::vector<Pair>& NoPairs();
    const std::vector<Pair>& LinksOf(int relation) const
    {
        return linkLists_ != nullptr ? linkLists_->links[relation] : NoPairs();
    }
    const std::vector<Pair>& StackOf(int stack) const
    {
        return linkLists_ != nullptr ? linkLists_->stacks[stack] : NoPairs();
    }
    std::vector<Pair>& OwnLinks(int relation) { return MakeLinkLists().links[relation]; }
    std::vector<Pair>& OwnStack(int stack) { return MakeLinkLists().stacks[stack]; }
    LinkLists& MakeLinkLists()
    {
        if (linkLists_ == nullptr)
            linkLists_ = std::make_unique<LinkLists>();
        return *linkLists_;
    }
    SurfaceRender* renderRecord_ = nullptr;
    std::vector<SurfaceRender*> renderRecords_;
    const SurfaceRender* placedOn_ = nullptr;
    // Every surface has a frame and two attribute lists: they live in the surface itself, so a
    // document of many faces does not take three heap blocks per face. A list read from a
    // file replaces its own one on the heap.
    Transform ownFrame_;
    AttributeList ownAttributes_[2];
    // The outline's list (its points stay on the heap); outline points here once it is made.
    DynArray ownOutline_;
    void FreeList(AttributeList*& list);
};

// The stored opacity word keeps only its high byte.
inline uint16_t StoredOpacity(uint16_t opacity) { return uint16_t(opacity & 0xFF00); }
