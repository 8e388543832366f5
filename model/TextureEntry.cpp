#include "model/TextureEntry.h"

#include <algorithm>
#include <iterator>

// Users leave mostly in the reverse of the order they came (a model is destroyed from its last
// member back), so the search starts at the end, where the erase is cheap too.
void TextureEntry::RemoveObjectUser(ModelObject* object)
{
    auto it = std::find(objectUsers_.rbegin(), objectUsers_.rend(), object);
    if (it != objectUsers_.rend()) {
        objectUsers_.erase(std::next(it).base());
        UncountUser();
    }
}

void TextureEntry::RemoveSurfaceUser(Surface* surface)
{
    auto it = std::find(surfaceUsers_.rbegin(), surfaceUsers_.rend(), surface);
    if (it != surfaceUsers_.rend()) {
        surfaceUsers_.erase(std::next(it).base());
        UncountUser();
    }
}

void TextureEntry::RemoveFeatureUser(SurfaceFeature* feature)
{
    auto it = std::find(featureUsers_.rbegin(), featureUsers_.rend(), feature);
    if (it != featureUsers_.rend()) {
        featureUsers_.erase(std::next(it).base());
        UncountUser();
    }
}

int32_t TextureEntry::CountUsesBy(const ModelObject* object) const
{
    return int32_t(std::count(objectUsers_.begin(), objectUsers_.end(), object));
}

int32_t (*TextureIndexForEntryHook)(TextureEntry* entry) = nullptr;
TextureEntry* (*TextureEntryForIndexHook)(int32_t index) = nullptr;
