#include "model/TextureEntry.h"

#include <algorithm>

void TextureEntry::RemoveObjectUser(ModelObject* object)
{
    auto it = std::find(objectUsers_.begin(), objectUsers_.end(), object);
    if (it != objectUsers_.end()) {
        objectUsers_.erase(it);
        UncountUser();
    }
}

void TextureEntry::RemoveSurfaceUser(Surface* surface)
{
    auto it = std::find(surfaceUsers_.begin(), surfaceUsers_.end(), surface);
    if (it != surfaceUsers_.end()) {
        surfaceUsers_.erase(it);
        UncountUser();
    }
}

void TextureEntry::RemoveFeatureUser(SurfaceFeature* feature)
{
    auto it = std::find(featureUsers_.begin(), featureUsers_.end(), feature);
    if (it != featureUsers_.end()) {
        featureUsers_.erase(it);
        UncountUser();
    }
}

int32_t TextureEntry::CountUsesBy(const ModelObject* object) const
{
    return int32_t(std::count(objectUsers_.begin(), objectUsers_.end(), object));
}

int32_t (*TextureIndexForEntryHook)(TextureEntry* entry) = nullptr;
TextureEntry* (*TextureEntryForIndexHook)(int32_t index) = nullptr;
