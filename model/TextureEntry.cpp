#include "model/TextureEntry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "model/RebuildHelpers.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Services.h"

namespace {

// Moves each user off an entry: `release` lets the user go through its own setter, and one whose
// setter did not drop it from the list is taken off by `remove`, so the loop always ends.
template <typename User, typename Release, typename Remove>
void ReleaseEach(std::vector<User*>& users, Release release, Remove remove)
{
    while (!users.empty()) {
        User* u = users.back();
        const size_t before = users.size();
        release(u);
        if (users.size() >= before)
            remove(u);
    }
}

// The whole picture and the frame that is drawn, from the entry's image; false without one.
bool ImageRectsOf(const TextureEntry* e, IntRect rects[2])
{
    if (!e->image || !e->image->source)
        return false;
    const RECT r = e->image->source->GetFrameRect(0);
    rects[0] = IntRect{r.left, r.top, r.right, r.bottom};
    K_Offscreen* frame = e->image->source->GetFrame(0);
    rects[1] = frame ? IntRect{0, 0, frame->GetWidth(), frame->GetHeight()} : rects[0];
    return true;
}

// The latest use by `user` out of the list; false when it had none.
template <class User>
bool DropLatestUse(std::vector<User*>& users, const User* user)
{
    auto it = std::find(users.rbegin(), users.rend(), user);
    if (it == users.rend())
        return false;
    users.erase(std::next(it).base());
    return true;
}

} // namespace

// Users leave mostly in the reverse of the order they came (a model is destroyed from its last
// member back), so the search starts at the end, where the erase is cheap too.
void TextureEntry::RemoveObjectUser(ModelObject* object)
{
    if (DropLatestUse(objectUsers_, object))
        UncountUser();
}

void TextureEntry::RemoveSurfaceUser(Surface* surface)
{
    if (DropLatestUse(surfaceUsers_, surface))
        UncountUser();
}

void TextureEntry::RemoveFeatureUser(SurfaceFeature* feature)
{
    if (DropLatestUse(featureUsers_, feature))
        UncountUser();
}

int32_t TextureEntry::CountUsesBy(const ModelObject* object) const
{
    return int32_t(std::count(objectUsers_.begin(), objectUsers_.end(), object));
}

int32_t (*TextureIndexForEntryHook)(TextureEntry* entry) = nullptr;
TextureEntry* (*TextureEntryForIndexHook)(int32_t index) = nullptr;

TextureEntry::TextureEntry(TextureList* list) : owner(list)
{
    SetName("<UNINITIALIZED>");
    mappingMode = 5;
    if (owner)
        owner->Append(this);
}

TextureEntry::~TextureEntry()
{
    if (owner)
        owner->Remove(this);
}

void TextureEntry::Destroy()
{
    if (owner)
        owner->Remove(this);
    owner = nullptr;
    if (image) {
        TextureIO::ReleaseImage(image, loadedUsers);
        image = nullptr;
    }
    delete this;
}

void TextureEntry::SetName(const char* text)
{
    std::memset(name, 0, sizeof name);
    CopyText(name, text, sizeof name);
}

void TextureEntry::CountUser()
{
    // Users met while a table is read are counted once the entry is complete.
    if (fileIndex != -1 && !counted)
        return;
    if (!image)
        return;
    if (image->pixelUse == 0) {
        if (LoadPixels() != 0)
            return;
        // Users are mapped by the picture's rectangles, whole only once its pixels are in: they
        // are taken now, and any user mapped before them is mapped again, so that neither the
        // view nor the next save finds a user mapped by rectangles the picture does not have.
        if (ImageRectsChanged(this))
            ReloadUsers();
    }
    ++loadedUsers;
    ++image->pixelUse;
}

void TextureEntry::UncountUser()
{
    if ((fileIndex != -1 && !counted) || !image || loadedUsers <= 0)
        return;
    if (image->pixelUse == 1)
        UnloadPixels();
    --loadedUsers;
    --image->pixelUse;
}

int TextureEntry::LoadImage(const char* path, const void* lump)
{
    const int32_t type = TextureTypeForPath(path);
    int32_t kind;
    switch (type) {
    case MakeTag("BMP"):
    case MakeTag("DIB"):
        kind = kImageBmp;
        break;
    case MakeTag("PNG"):
        kind = kImagePngFile;
        break;
    case MakeTag("WAD"):
        kind = kImageWad;
        break;
    case MakeTag("PIC"):
        kind = 0;
        break;
    case MakeTag("MOV"):
        kind = 2;
        break;
    case MakeTag("JPG"):
        kind = 6;
        break;
    default:
        return -1;
    }
    TextureImage* next = kind != kImageWad ? TextureIO::FindImageByFile(path) : nullptr;
    if (next == image && next)
        return 0;
    if (next) {
        ++next->shareCount;
    } else {
        next = TextureIO::NewImage(kind);
        if (!next)
            return kResultFailed;
        const int32_t lumpSize = lump ? 80 : 0;
        if (int r = next->Load(path, lump, lumpSize); r != 0) {
            delete next;
            return r;
        }
    }
    const int32_t users = loadedUsers;
    TextureIO::ReleaseImage(image, users);
    image = next;
    if (users > 0) {
        if (image->pixelUse == 0 && image->LoadPixels() != 0) {
            loadedUsers = 0;
            return 0;
        }
        image->pixelUse += users;
    }
    return 0;
}

int TextureEntry::LoadPixels() { return image ? image->LoadPixels() : -1; }

void TextureEntry::UnloadPixels()
{
    if (image && image->source)
        image->source->ReleaseFrames(1);
}

K_Offscreen* TextureEntry::GetFrame(int n) const
{
    return image && image->source ? image->source->GetFrame(n) : nullptr;
}

K_Offscreen* TextureEntry::GetThumbnail() const { return image ? image->thumbnail.get() : nullptr; }

int32_t TextureEntry::GetFrameCount() const
{
    return image && image->source ? image->source->GetFrameCount() : 0;
}

int TextureEntry::ReloadAll()
{
    counted = true;
    const size_t users = objectUsers_.size() + surfaceUsers_.size() + featureUsers_.size();
    for (size_t i = 0; i < users; ++i) {
        if (!image)
            return -1;
        if (image->pixelUse == 0)
            if (int r = LoadPixels(); r != 0)
                return r;
        ++loadedUsers;
        ++image->pixelUse;
    }
    return 0;
}

void TextureEntry::ReplaceWith(TextureEntry* other)
{
    ReleaseEach(
        objectUsers_,
        [&](ModelObject* o) {
            for (int side : {0, 2})
                if (o->GetTexture(side) == this)
                    o->SetTexture(other, side);
        },
        [&](ModelObject* o) { RemoveObjectUser(o); });
    ReleaseEach(
        surfaceUsers_,
        [&](Surface* s) {
            for (int side : {0, 2})
                if (s->GetOwnTexture(side) == this)
                    s->SetTexture(other, side);
        },
        [&](Surface* s) { RemoveSurfaceUser(s); });
    ReleaseEach(
        featureUsers_,
        [&](SurfaceFeature* f) {
            if (f->GetTexture() == this)
                f->SetTexture(other);
        },
        [&](SurfaceFeature* f) { RemoveFeatureUser(f); });
}

void TextureEntry::DetachUsers() { ReplaceWith(nullptr); }

bool ImageRectsChanged(const TextureEntry* e)
{
    IntRect rects[2];
    return ImageRectsOf(e, rects)
        && !(rects[0] == e->imageRects[0] && rects[1] == e->imageRects[1]);
}

void TextureEntry::ReloadUsers(bool surfacesPlaced) { ReloadUsersOf({this}, surfacesPlaced); }

void TextureEntry::ReloadUsersOf(const std::vector<TextureEntry*>& entries, bool surfacesPlaced)
{
    // Every entry's rectangles first: a user wearing two of them is mapped by both.
    for (TextureEntry* e : entries)
        ImageRectsOf(e, e->imageRects);
    // Each user once, in the order first met; the lists are copied, as mapping may change them.
    auto once = [](auto member, const std::vector<TextureEntry*>& from) {
        using User = typename std::remove_reference_t<decltype(from[0]->*member)>::value_type;
        std::vector<User> users;
        std::unordered_set<User> seen;
        for (const TextureEntry* e : from)
            for (User u : e->*member)
                if (seen.insert(u).second)
                    users.push_back(u);
        return users;
    };
    // The objects are mapped on helpers, each touching only its own faces; those whose surfaces
    // bear features, whose fitting shares scratch lists, are mapped here afterwards.
    struct Mapping {
        bool surfacesPlaced;
        std::mutex lock;
        std::vector<ModelObject*> featured;
    } mapping{surfacesPlaced, {}, {}};
    rebuildhelpers::Each(
        once(&TextureEntry::objectUsers_, entries),
        [](ModelObject* o, void* context) {
            auto* m = static_cast<Mapping*>(context);
            if (o->HasSurfaceFeatures()) {
                std::lock_guard<std::mutex> l(m->lock);
                m->featured.push_back(o);
                return;
            }
            o->ReprojectObjectTextures(m->surfacesPlaced);
        },
        &mapping);
    for (ModelObject* o : mapping.featured)
        o->ReprojectObjectTextures(surfacesPlaced);
    for (Surface* s : once(&TextureEntry::surfaceUsers_, entries))
        s->ReprojectTextures();
    for (SurfaceFeature* f : once(&TextureEntry::featureUsers_, entries))
        f->ReprojectTexture();
}

void TextureEntry::CopyPropertiesFrom(const TextureEntry& o)
{
    std::copy(o.flags, o.flags + 3, flags);
    std::copy(o.values, o.values + 3, values);
    std::copy(o.options, o.options + 4, options);
    optionE = o.optionE;
    repeatX = o.repeatX;
    repeatY = o.repeatY;
    tileWidth = o.tileWidth;
    tileHeight = o.tileHeight;
    tileWidthUnit = o.tileWidthUnit;
    tileHeightUnit = o.tileHeightUnit;
    tileX = o.tileX;
    tileY = o.tileY;
    mappingMode = o.mappingMode;
}

bool TextureEntry::IsUsedIn(const void* document) const
{
    if (!document)
        return referenceCount > 0;
    auto inDocument
        = [document](const ModelObject* o) { return o && o->world && o->world->owner == document; };
    for (const ModelObject* o : objectUsers_)
        if (inDocument(o))
            return true;
    for (const Surface* s : surfaceUsers_)
        if (inDocument(s->GetOwner()))
            return true;
    for (const SurfaceFeature* f : featureUsers_)
        if (f->owner && inDocument(f->owner->GetOwner()))
            return true;
    return false;
}

int TextureEntry::ReplaceFromFile(const char* path) { return ReplaceFromFileInfo(path, nullptr); }

int TextureEntry::ReplaceFromFileInfo(const char* path, const void* lump)
{
    // The old image stays aside until the new one has its pixels.
    TextureImage* old = image;
    const int32_t users = loadedUsers;
    image = nullptr;
    loadedUsers = 0;
    int r = LoadImage(path, lump);
    if (r == 0 && image->pixelUse == 0)
        r = image->LoadPixels();
    if (r != 0) {
        TextureIO::ReleaseImage(image, 0);
        image = old;
        loadedUsers = users;
        return r;
    }
    image->pixelUse += users;
    loadedUsers = users;
    TextureIO::ReleaseImage(old, users);
    ReloadUsers();
    return 0;
}

int TextureEntry::ReloadFromSource()
{
    const ImageSource* source = image != nullptr ? image->source : nullptr;
    if (source == nullptr || !source->IsFileBased() || source->GetPath()[0] == 0)
        return 0;
    // Copies: the image they belong to may go with the replacement.
    const std::string path = source->GetPath();
    const std::vector<uint8_t> lump = source->GetLump();
    return ReplaceFromFileInfo(path.c_str(), lump.empty() ? nullptr : lump.data());
}
