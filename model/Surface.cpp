#include "model/Surface.h"

#include <algorithm>

#include "model/ModelObject.h"
#include "model/SurfaceRender.h"
#include "platform/DynArray.h"

void Surface::Destroy()
{
    Unlink(nullptr, nullptr, -1);
    if (renderRecord_ != nullptr && renderRecord_->surface == this)
        renderRecord_->surface = nullptr;
    delete this;
}

void Surface::PlaceOn(SurfaceRender* record, const DynArray*)
{
    renderRecord_ = record;
    if (record != nullptr)
        record->surface = this;
}

int Surface::RelationTo(const ModelObject* other) const
{
    if (other == nullptr || owner_ == nullptr)
        return -1;
    if (other == owner_->parent || other == owner_->GetOwner())
        return 1;
    if (other->parent == owner_ || other->GetOwner() == owner_)
        return 2;
    return 0;
}

void Surface::Link(ModelObject* other, Surface* otherSurface)
{
    if (otherSurface == nullptr || otherSurface == this || IsLinked(other, otherSurface, -1))
        return;
    links_.push_back({other, otherSurface});
    otherSurface->links_.push_back({owner_, this});
}

void Surface::DropLinkTo(const Surface* other)
{
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                     [other](const Link_& l) { return l.surface == other; }),
        links_.end());
}

void Surface::Unlink(const ModelObject* other, const Surface* otherSurface, int relation)
{
    std::vector<Link_> kept;
    for (const Link_& l : links_) {
        bool match = (other == nullptr || l.object == other)
            && (otherSurface == nullptr || l.surface == otherSurface)
            && (relation < 0 || RelationTo(l.object) == relation);
        if (match)
            l.surface->DropLinkTo(this);
        else
            kept.push_back(l);
    }
    links_.swap(kept);
}

void Surface::UnlinkAllExcept(const DynArray* objects, int relation)
{
    std::vector<Link_> kept;
    for (const Link_& l : links_) {
        bool listed = objects != nullptr && objects->Find(&l.object) >= 0;
        if (!listed && (relation < 0 || RelationTo(l.object) == relation))
            l.surface->DropLinkTo(this);
        else
            kept.push_back(l);
    }
    links_.swap(kept);
}

bool Surface::IsLinked(const ModelObject* other, const Surface* otherSurface, int relation) const
{
    for (const Link_& l : links_)
        if ((other == nullptr || l.object == other)
            && (otherSurface == nullptr || l.surface == otherSurface)
            && (relation < 0 || RelationTo(l.object) == relation))
            return true;
    return false;
}
