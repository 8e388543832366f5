// One face of an object with what it carries of its own. This holds what the object needs of a
// surface now: its owner, the face's render record, its textures and its links to faces of other
// objects. Colours, features, the plane frame and the surface editor's outline come with the
// surfaces themselves.
#pragma once

#include <cstdint>
#include <vector>

class DynArray;
class ModelObject;
class SurfaceRender;
class TextureEntry;

class Surface {
public:
    virtual ~Surface() = default;
    virtual void Init(ModelObject* owner) { owner_ = owner; }
    // Drops the links and ends the surface.
    virtual void Destroy();

    ModelObject* GetOwner() const { return owner_; }
    SurfaceRender* GetRenderRecord() const { return renderRecord_; }
    void ClearRenderRecords() { renderRecord_ = nullptr; }
    // Binds the surface to its face's record. The plane frame that the placement also sets comes
    // with the surface placement; the binding is all there is now.
    void PlaceOn(SurfaceRender* record, const DynArray* localVertices);

    TextureEntry* GetTexture(int side) const
    {
        return side != 0 ? outsideTexture_ : insideTexture_;
    }

    // Links between coplanar faces of two objects; relation 0 siblings, 1 the owner's parent,
    // 2 members, -1 any. A null object or surface matches anything.
    void Link(ModelObject* other, Surface* otherSurface);
    void Unlink(const ModelObject* other, const Surface* otherSurface, int relation);
    void UnlinkAllExcept(const DynArray* objects, int relation);
    bool IsLinked(const ModelObject* other, const Surface* otherSurface, int relation) const;
    int32_t CountLinks() const { return int32_t(links_.size()); }

    // Facing, colour sync and scaling follow the surface's own colours and frame; a surface that
    // carries none of them yet has nothing to do here.
    void UpdateFacing() {}
    void UpdateMemberFacing() {}
    void SyncColors() {}
    void Scale(int32_t) {}

private:
    struct Link_ {
        ModelObject* object;
        Surface* surface;
    };
    int RelationTo(const ModelObject* other) const;
    void DropLinkTo(const Surface* other);

    ModelObject* owner_ = nullptr;
    SurfaceRender* renderRecord_ = nullptr;
    TextureEntry* insideTexture_ = nullptr;
    TextureEntry* outsideTexture_ = nullptr;
    std::vector<Link_> links_;
};
