// One texture of the model: its name, its stored properties, its image and the users that hold
// it. Entries made without a list (the objects' own tests) keep the plain defaults.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Fixed.h"
#include "platform/Geometry.h"

class ModelObject;
class TextureImage;
class TextureList;
class K_Offscreen;
class Surface;
class SurfaceFeature;

class TextureEntry {
public:
    TextureEntry() = default;
    // An entry of the list: appended to it, with the stored defaults.
    explicit TextureEntry(TextureList* owner);
    virtual ~TextureEntry();
    // Leaves the owner list and frees the entry, with its image when no one else holds it.
    void Destroy();

    void AddObjectUser(ModelObject* object)
    {
        objectUsers_.push_back(object);
        CountUser();
    }
    // Drops one use by the object.
    void RemoveObjectUser(ModelObject* object);
    int32_t CountObjectUsers() const { return int32_t(objectUsers_.size()); }
    int32_t CountUsesBy(const ModelObject* object) const;
    void AddSurfaceUser(Surface* surface)
    {
        surfaceUsers_.push_back(surface);
        CountUser();
    }
    void RemoveSurfaceUser(Surface* surface);
    int32_t CountSurfaceUsers() const { return int32_t(surfaceUsers_.size()); }
    void AddFeatureUser(SurfaceFeature* feature)
    {
        featureUsers_.push_back(feature);
        CountUser();
    }
    void RemoveFeatureUser(SurfaceFeature* feature);
    int32_t CountFeatureUsers() const { return int32_t(featureUsers_.size()); }

    // Whether pixels are loaded; the image sources answer it once they exist.
    virtual bool HasImage() const { return image != nullptr; }

    void SetName(const char* text);
    const char* GetName() const { return name; }
    // Gives the entry an image of the file (shared with an entry of the same file, except for
    // lumps); 0 or the load's failure.
    int LoadImage(const char* path, const void* lump);
    int LoadPixels();
    void UnloadPixels();
    K_Offscreen* GetFrame(int n) const;
    K_Offscreen* GetThumbnail() const;
    int32_t GetFrameCount() const;
    // Counts the users registered while a table was read, loading the pixels once.
    int ReloadAll();
    // The image rectangles from the image, then every user's texture coordinates made again.
    // Maps the users anew for the current picture; with surfacesPlaced (just after reading
    // them) surfaces already placed on their polygons are not placed again.
    void ReloadUsers(bool surfacesPlaced = false);
    // The same for several entries at once: each user is mapped once, however many of the
    // entries it wears and however many times (a box of six faces is six uses).
    static void ReloadUsersOf(const std::vector<TextureEntry*>& entries, bool surfacesPlaced);
    // Every user of this entry takes `other` in its place.
    void ReplaceWith(TextureEntry* other);
    // Every user drops the texture.
    void DetachUsers();
    bool IsInUse() const { return referenceCount > 0; }
    // With null, whether the entry is held; else whether a user belongs to the model whose world
    // is attached to `document`.
    bool IsUsedIn(const void* document) const;
    // A new image for the file, keeping the old one when the new pixels cannot be had; 0 or the
    // failure.
    int ReplaceFromFile(const char* path);
    // The same for a lump of a WAD2 file (its 80-byte directory entry); null for other files.
    int ReplaceFromFileInfo(const char* path, const void* lump);
    // The image read again from the file it came from (a picture without a file stays); 0 or
    // the failure, the old image kept.
    int ReloadFromSource();
    // Copies the stored properties (not the name, image or users).
    void CopyPropertiesFrom(const TextureEntry& other);

    char name[64] = {};
    int32_t flags[3] = {0, 1, 0};
    Fixed values[3] = {0, 0, 0};
    int32_t options[4] = {0, 0, 0, 0};
    int32_t optionE = 0;
    Fixed repeatX = 0x10000;
    Fixed repeatY = 0x10000;
    Fixed tileWidth = 10 << 16;
    Fixed tileHeight = 10 << 16;
    int32_t tileWidthUnit = 2;
    int32_t tileHeightUnit = 2;
    int32_t tileX = 1;
    int32_t tileY = 1;
    // 0: coordinates from the plane polygon; other modes use the placement record.
    int32_t mappingMode = 0;
    TextureList* owner = nullptr;
    TextureImage* image = nullptr;
    int32_t loadedUsers = 0;
    int32_t referenceCount = 0;
    int32_t fileIndex = -1;
    // Set once a table read has finished the entry, so its users count from then on.
    bool counted = false;
    // The image's two rectangles the coordinate service maps into (the whole image and the
    // frame in use); set by the texture store.
    IntRect imageRects[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};

    const std::vector<ModelObject*>& ObjectUsers() const { return objectUsers_; }
    const std::vector<Surface*>& SurfaceUsers() const { return surfaceUsers_; }
    const std::vector<SurfaceFeature*>& FeatureUsers() const { return featureUsers_; }

private:
    void CountUser();
    void UncountUser();

    std::vector<ModelObject*> objectUsers_;
    std::vector<Surface*> surfaceUsers_;
    std::vector<SurfaceFeature*> featureUsers_;
};

// The file index of no texture.
constexpr int32_t kNoTextureIndex = -2;

// The file indexes by which the texture chunks name textures while a transfer runs; the texture
// table installs them. Without them nothing can be named: writing a set texture fails and
// reading gives no texture.
extern int32_t (*TextureIndexForEntryHook)(TextureEntry* entry);
extern TextureEntry* (*TextureEntryForIndexHook)(int32_t index);
