// One texture of the model as the objects see it: the users that hold it. The image, the store
// and the texture table come with the texture store; until then an entry has no image.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Geometry.h"

class ModelObject;
class Surface;
class SurfaceFeature;

class TextureEntry {
public:
    virtual ~TextureEntry() = default;

    void AddObjectUser(ModelObject* object) { objectUsers_.push_back(object); }
    // Drops one use by the object.
    void RemoveObjectUser(ModelObject* object);
    int32_t CountObjectUsers() const { return int32_t(objectUsers_.size()); }
    int32_t CountUsesBy(const ModelObject* object) const;
    void AddSurfaceUser(Surface* surface) { surfaceUsers_.push_back(surface); }
    void RemoveSurfaceUser(Surface* surface);
    int32_t CountSurfaceUsers() const { return int32_t(surfaceUsers_.size()); }
    void AddFeatureUser(SurfaceFeature* feature) { featureUsers_.push_back(feature); }
    void RemoveFeatureUser(SurfaceFeature* feature);
    int32_t CountFeatureUsers() const { return int32_t(featureUsers_.size()); }

    // Whether pixels are loaded; the image sources answer it once they exist.
    virtual bool HasImage() const { return false; }

    // 0: coordinates from the plane polygon; other modes use the placement record.
    int32_t mappingMode = 0;
    // The image's two rectangles the coordinate service maps into (the whole image and the
    // frame in use); set by the texture store.
    IntRect imageRects[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};

private:
    std::vector<ModelObject*> objectUsers_;
    std::vector<Surface*> surfaceUsers_;
    std::vector<SurfaceFeature*> featureUsers_;
};

// The file indexes by which the texture chunks name textures while a transfer runs; the texture
// table installs them. Without them nothing can be named: writing a set texture fails and
// reading gives no texture.
extern int32_t (*TextureIndexForEntryHook)(TextureEntry* entry);
extern TextureEntry* (*TextureEntryForIndexHook)(int32_t index);
