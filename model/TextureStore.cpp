#include "model/TextureStore.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <strings.h>

#include "model/ChunkRead.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/TextureEntry.h"
#include "model/TextureTags.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/K_Offscreen.h"
#include "platform/MemoryOffscreen.h"
#include "platform/Port.h"
#include "platform/Services.h"

using namespace texture_tags;

namespace {

struct IoState {
    std::vector<TextureImage*> images;
    TextureList* list = nullptr;
    int32_t nextIndex = 1;
    int16_t embed = 0;
    File* referenceBase = nullptr;
    // The answers to "Where is ...?" while one table is read: a missing file is asked for once.
    MissingFileAnswers* answers = nullptr;
    int32_t (*savedIndexHook)(TextureEntry*) = nullptr;
    TextureEntry* (*savedEntryHook)(int32_t) = nullptr;
    bool gallery = false;
    TextureList* lastGallery = nullptr;
    int32_t lockDepth = 0;
    std::vector<TextureImage*> locked;
    // Entries made for indexes before their table entry came.
    std::vector<TextureEntry*> placeholders;
    // Entries of the table read that had the name of another of it, and were given their own.
    int32_t renamed = 0;
};

IoState& Io()
{
    static IoState state;
    return state;
}

// The longest texture name a WAD2 entry holds (16 bytes with its terminator).
constexpr size_t kWadNameLength = 15;

// A name for a copy of the texture `name` that no entry of the list has, one that a map's face
// line and a WAD2 entry can carry: the name with each character they cannot (a blank, a quote,
// a control or non-ASCII character) made '_', then "_2", "_3", ..., at most 15 characters, the
// name shortened to make room. The compilers look textures up whatever their case, so no entry
// may have it in another case either.
void UniqueName(const TextureList* list, const char* name, char* out)
{
    std::string base;
    for (const char* c = name; *c != 0 && base.size() < kWadNameLength; ++c)
        base += *c > ' ' && *c < 0x7F && *c != '"' ? *c : '_';
    for (int n = 2;; ++n) {
        const std::string suffix = "_" + std::to_string(n);
        const std::string candidate = base.substr(0, kWadNameLength - suffix.size()) + suffix;
        bool taken = false;
        for (int32_t i = 0; !taken && i < list->GetCount(); ++i)
            taken = strcasecmp(list->Get(i)->name, candidate.c_str()) == 0;
        if (!taken) {
            std::snprintf(out, 64, "%s", candidate.c_str());
            return;
        }
    }
}

} // namespace

// The transfer context.

namespace TextureIO {

void ReleaseImage(TextureImage* image, int32_t counted)
{
    if (!image)
        return;
    image->pixelUse = std::max(0, image->pixelUse - counted);
    if (counted && image->pixelUse == 0 && image->source)
        image->source->ReleaseFrames(1);
    if (image->shareCount <= 1 && image->pixelUse == 0)
        delete image;
    else if (image->shareCount > 1)
        --image->shareCount;
}

void Init()
{
    IoState& io = Io();
    io.list = nullptr;
    io.nextIndex = 1;
}

void Destroy()
{
    IoState& io = Io();
    const std::vector<TextureImage*> images = io.images;
    for (TextureImage* image : images)
        delete image;
    io.images.clear();
    io.list = nullptr;
}

TextureImage* NewImage(int32_t kind)
{
    auto* image = new TextureImage(kind);
    Io().images.push_back(image);
    return image;
}

void RemoveImage(TextureImage* image)
{
    auto& v = Io().images;
    v.erase(std::remove(v.begin(), v.end(), image), v.end());
    auto& l = Io().locked;
    l.erase(std::remove(l.begin(), l.end(), image), l.end());
}

void LockImages()
{
    IoState& io = Io();
    if (io.lockDepth++ > 0)
        return;
    // Only those locked now are unlocked at the end, whatever comes and goes meanwhile.
    for (TextureImage* image : io.images)
        if (image->pixelUse > 0 && image->source) {
            image->source->LockPixels();
            io.locked.push_back(image);
        }
}

void UnlockImages()
{
    IoState& io = Io();
    if (io.lockDepth <= 0 || --io.lockDepth > 0)
        return;
    for (TextureImage* image : io.locked)
        if (image->source)
            image->source->UnlockPixels();
    io.locked.clear();
}

int32_t LockDepth() { return Io().lockDepth; }

void SetLastGalleryList(TextureList* list) { Io().lastGallery = list; }

bool IsGalleryTransfer() { return Io().gallery; }

void BeginGalleryTransfer(ChunkStream* stream, TextureList* list)
{
    BeginTransfer(stream, list);
    Io().gallery = true;
}

TextureImage* FindImageByFile(const char* path)
{
    for (TextureImage* image : Io().images)
        if (image->source && image->source->IsFileBased()
            && std::strcmp(image->source->GetPath(), path) == 0)
            return image;
    return nullptr;
}

int32_t ImageCount() { return int32_t(Io().images.size()); }

bool HasImage(const TextureImage* image)
{
    const auto& v = Io().images;
    return std::find(v.begin(), v.end(), image) != v.end();
}

void BeginTransfer(ChunkStream*, TextureList* list)
{
    IoState& io = Io();
    io.list = list;
    io.nextIndex = 1;
    io.placeholders.clear();
    io.renamed = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
        list->Get(i)->fileIndex = -1;
        list->Get(i)->counted = false;
    }
    io.savedIndexHook = TextureIndexForEntryHook;
    io.savedEntryHook = TextureEntryForIndexHook;
    TextureIndexForEntryHook = IndexForEntry;
    TextureEntryForIndexHook = EntryForIndex;
}

namespace {
void EndAnyTransfer(bool announce, bool writing);

bool Writing(ChunkStream* s) { return s != nullptr && s->IsWriting() == 1; }
} // namespace

void EndTransfer(ChunkStream* s) { EndAnyTransfer(true, Writing(s)); }

void EndLibraryTransfer(ChunkStream* s) { EndAnyTransfer(false, Writing(s)); }

namespace {

void EndAnyTransfer(bool announce, bool writing)
{
    IoState& io = Io();
    io.gallery = false;
    for (int32_t i = 0; io.list && i < io.list->GetCount(); ++i) {
        TextureEntry* e = io.list->Get(i);
        e->fileIndex = -1;
        e->counted = false;
    }
    if (io.list && io.list->owner && io.list->GetCount() > 0) {
        const std::vector<TextureEntry*> entries = [&] {
            std::vector<TextureEntry*> v;
            for (int32_t i = 0; i < io.list->GetCount(); ++i)
                v.push_back(io.list->Get(i));
            return v;
        }();
        TextureList* list = io.list;
        io.list = nullptr;
        std::vector<TextureEntry*> reload;
        for (TextureEntry* e : entries) {
            if (announce)
                Textures().TextureAnnounced(list->owner, e);
            // Users read before their texture's pixels were there are mapped again (each object
            // read was rebuilt, its surfaces placed, so they are not placed again); a write
            // leaves them where they are.
            if (!writing || ImageRectsChanged(e))
                reload.push_back(e);
        }
        TextureEntry::ReloadUsersOf(reload, !writing);
        io.list = list;
    }
    io.list = nullptr;
    io.placeholders.clear();
    TextureIndexForEntryHook = io.savedIndexHook;
    TextureEntryForIndexHook = io.savedEntryHook;
}

} // namespace

bool TransferRunning() { return Io().list != nullptr; }

TextureList* BoundList() { return Io().list; }

int32_t IndexForEntry(TextureEntry* entry)
{
    if (!entry)
        return kNoTextureIndex;
    if (entry->fileIndex == -1)
        entry->fileIndex = Io().nextIndex++;
    return entry->fileIndex;
}

TextureEntry* EntryForIndex(int32_t index)
{
    TextureList* list = Io().list;
    if (!list || index < 1)
        return nullptr;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (list->Get(i)->fileIndex == index)
            return list->Get(i);
    auto* placeholder = new TextureEntry(list);
    placeholder->fileIndex = index;
    Io().placeholders.push_back(placeholder);
    return placeholder;
}

int32_t DropUnfilledPlaceholders()
{
    const std::vector<TextureEntry*> unfilled = std::exchange(Io().placeholders, {});
    for (TextureEntry* e : unfilled) {
        e->DetachUsers();
        e->Destroy();
    }
    return int32_t(unfilled.size());
}

int32_t TakeRenamedEntries() { return std::exchange(Io().renamed, 0); }

TextureEntry* FindTexture(const char* name)
{
    return Io().list ? Io().list->FindByName(name) : nullptr;
}

void SetReferenceBase(File* base) { Io().referenceBase = base; }

int16_t GetEmbedFlag() { return Io().embed; }
void SetEmbedFlag(int16_t value) { Io().embed = value; }

namespace {

int Settings(ChunkStream* s, TextureEntry* e)
{
    const bool writing = s->IsWriting() == 1;
    int r = 0;
    auto byte = [&](int32_t* v) {
        int8_t b = int8_t(*v);
        if (r == 0)
            r = s->TransferValue(&b, kValueByte);
        if (r == 0 && !writing)
            *v = b;
    };
    auto word = [&](int32_t* v) {
        int16_t w = int16_t(*v);
        if (r == 0)
            r = s->TransferValue(&w, kValueInt16);
        if (r == 0 && !writing)
            *v = w;
    };
    auto fixed = [&](Fixed* v) {
        if (r == 0)
            r = s->TransferValue(v, kValueInt32);
    };
    for (int32_t& f : e->flags)
        byte(&f);
    for (Fixed& v : e->values)
        fixed(&v);
    for (int32_t& o : e->options)
        byte(&o);
    fixed(&e->repeatX);
    fixed(&e->repeatY);
    fixed(&e->tileWidth);
    fixed(&e->tileHeight);
    word(&e->tileWidthUnit);
    word(&e->tileHeightUnit);
    byte(&e->tileX);
    byte(&e->tileY);
    word(&e->mappingMode);
    // Older tables end before option E.
    if (r == 0 && (writing || s->ChunkBytesLeft() > 0))
        byte(&e->optionE);
    return writing ? (r > 0 ? kResultIncomplete : r) : WholeRecord(s, r);
}

int WriteTable(ChunkStream* s)
{
    TextureList* list = Io().list;
    // In the order the model met them, so that a document read and saved again keeps its bytes.
    std::vector<TextureEntry*> order;
    // A document's texture without pixels (its WAD was not found) is kept by its name alone, so
    // that its users keep it through a save.
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        if (list->Get(i)->fileIndex != -1 && (list->Get(i)->image || !Io().gallery))
            order.push_back(list->Get(i));
    std::stable_sort(order.begin(), order.end(),
        [](TextureEntry* a, TextureEntry* b) { return a->fileIndex < b->fileIndex; });
    int r = 0;
    for (TextureEntry* e : order) {
        if ((r = s->BeginChunk(kTagEntry)) != 0)
            return r;
        if ((r = s->BeginChunk(kTagIndex)) == 0) {
            r = s->TransferValue(&e->fileIndex, kValueInt32);
            s->EndChunk();
        }
        if (r == 0 && (r = s->BeginChunk(kTagName)) == 0) {
            r = s->TransferBytes(e->name, sizeof e->name);
            s->EndChunk();
        }
        ImageSource* source = e->image ? e->image->source : nullptr;
        if (r == 0 && source) {
            // A file whose path a reference cannot hold whole is kept by its pixels instead.
            if (Io().embed || s->GetKind() != 2 || source->Kind() == kImageMemory
                || std::strlen(source->GetPath()) >= size_t(kPathCapacity))
                r = source->WritePixels(s);
            else
                r = source->WriteReference(s);
        }
        if (r == 0 && (r = s->BeginChunk(kTagSettings)) == 0) {
            r = Settings(s, e);
            s->EndChunk();
        }
        s->EndChunk();
        if (r != 0)
            return r;
    }
    return r;
}

// Gives the entry the pixels of a 'TXPD' chunk; kResultNoMemory when no offscreen can be made, 1
// when the record cannot be read.
int ReadPixels(ChunkStream* s, TextureEntry* e)
{
    const OwnedOffscreen<> picture(new K_Offscreen);
    const RECT one = {0, 0, 1, 1};
    if (picture->Init(&one, -1, nullptr, 0, 0) != 0)
        return kResultNoMemory;
    if (picture->StreamImage(s, nullptr, 0) != 0 || picture->GetWidth() <= 0
        || picture->GetHeight() <= 0)
        return 1;
    TextureImage* image = NewImage(kImageMemory);
    int r = image->source->SetPixelsFrom(picture.get());
    if (r == 0)
        r = image->MakeThumbnailFrom(picture.get());
    if (r != 0) {
        delete image;
        return r == kResultNoMemory ? kResultNoMemory : 1;
    }
    ReleaseImage(e->image, e->loadedUsers);
    e->loadedUsers = 0;
    e->image = image;
    return 0;
}

// The path a reference was written with (its stored folders and name), whether or not the file
// is there; empty when the reference cannot be read. The stream is left where it was.
std::string StoredReferencePath(ChunkStream* s, int32_t at)
{
    const int32_t back = s->GetPosition();
    std::string path;
    if (s->Seek(at) != 0)
        return path;
    int32_t tag = 0;
    while ((tag = s->NextChunk()) != 0 && tag != MakeTag("FPTH"))
        s->EndChunk();
    if (tag != 0) {
        uint8_t name[kPathCapacity] = {};
        int16_t n = 0;
        DynArray* folders = DynArray::Create(0, kPathCapacity, 4);
        int r = folders ? s->TransferValue(name, kValuePString) : kResultFailed;
        if (r == 0)
            r = s->TransferValue(&n, kValueInt16);
        for (int16_t i = 0; r == 0 && i < n && i < 64; ++i) {
            uint8_t component[kPathCapacity] = {};
            r = s->TransferValue(component, kValuePString);
            if (r == 0)
                folders->Append(component);
        }
        if (r == 0 && n >= 0 && n < 64) {
            PathRecord record;
            const std::string file(reinterpret_cast<const char*>(name + 1), name[0]);
            BuildPathFromComponents(folders, file.c_str(), &record);
            path = record.text;
        }
        if (folders)
            folders->Destroy();
        s->EndChunk();
    }
    s->Seek(back);
    return path;
}

// The root of the document owning the bound list takes a chosen WAD path as its WAD file.
void StoreChosenWad(const char* path)
{
    const TextureList* list = Io().list;
    const auto* document = list ? static_cast<const Document*>(list->owner) : nullptr;
    const ModelObject* root = document && document->world ? document->world->root : nullptr;
    AttributeList* attributes = root ? root->GetAttributes() : nullptr;
    if (!attributes)
        return;
    EntityRecord record;
    record.LoadFrom(attributes);
    // A cut path would name another file; the field keeps the old one instead.
    const size_t length = std::strlen(path);
    if (length >= sizeof record.wad)
        return;
    std::memcpy(record.wad, path, length + 1);
    record.StoreIn(attributes);
}

int ReadReference(ChunkStream* s, TextureEntry* e)
{
    const int32_t at = s->GetPosition();
    // A reference is written as one whole path chunk: anything else was damaged, and the texture
    // would be saved without its file.
    if (!HoldsOneWholeChunk(s, MakeTag("FPTH")))
        return kResultIncomplete;
    File file(kFileNamed, 0, 0, nullptr, nullptr);
    file.SetMissingFileAnswers(Io().answers);
    if (s->GetKind() == 2)
        file.SetBaseFile(static_cast<File*>(s));
    else if (Io().referenceBase)
        file.SetBaseFile(Io().referenceBase);
    int r = file.TransferReference(s);
    file.SetBaseFile(nullptr);
    if (r != 0)
        return r > 0 ? kResultIncomplete : r;
    char path[MAX_PATH] = "";
    if (file.GetFullPath(path) != 0)
        return 1;
    if (file.IsUserChosen())
        StoreChosenWad(path);
    // Exists answers 0 for a file that is there.
    if (file.Exists() == 0) {
        if (TextureTypeForPath(path) != MakeTag("WAD"))
            return e->LoadImage(path, nullptr) == 0 ? 0 : 1;
        // A WAD2 file holds many textures: the entry's is the lump of its name.
        std::vector<WadLumpChoice> lumps;
        if (Textures().ListWadTextures(path, &lumps) != 0)
            return 1;
        for (const WadLumpChoice& lump : lumps)
            if (strncasecmp(lump.name, e->GetName(), sizeof lump.name) == 0)
                return e->LoadImage(path, lump.record) == 0 ? 0 : 1;
        return 1;
    }
    // Gone: a gallery drops it; a document takes the last gallery's picture of the very file
    // the reference names, else drops it.
    TextureList* gallery = Io().lastGallery;
    if (Io().gallery || !gallery)
        return 1;
    const std::string stored = StoredReferencePath(s, at);
    if (stored.empty())
        return 1;
    for (int32_t i = 0; i < gallery->GetCount(); ++i) {
        TextureImage* image = gallery->Get(i)->image;
        if (image && image->source && image->source->IsFileBased()
            && image->source->Kind() != kImageWad && stored == image->source->GetPath())
            return e->LoadImage(stored.c_str(), nullptr) == 0 ? 0 : 1;
    }
    return 1;
}

int ReadEntry(ChunkStream* s)
{
    TextureEntry* current = nullptr;
    TextureEntry* match = nullptr;
    bool resolved = false, dropped = false, damaged = false, unloaded = false;
    bool pictured = false; // a reference or pixels came with the entry
    int r = 0;
    r = ReadChunkList(s, &damaged, [&](int32_t tag) {
        if (tag == kTagIndex) {
            int32_t index = 0;
            r = WholeRecord(s, s->TransferValue(&index, kValueInt32));
            if (r == 0) {
                current = EntryForIndex(index);
                auto& waiting = Io().placeholders;
                waiting.erase(std::remove(waiting.begin(), waiting.end(), current), waiting.end());
                if (!current)
                    dropped = true;
            }
        } else if (!current && tag != kTagDrop) {
            dropped = true; // nothing to give the chunk to
        } else if (tag == kTagName) {
            // The name block is 64 bytes: a longer chunk was damaged.
            if (s->ChunkBytesLeft() > 64)
                return r = kResultIncomplete;
            char text[64] = {};
            const int32_t n = std::min<int32_t>(s->ChunkBytesLeft(), 63);
            r = s->TransferBytes(text, n);
            TextureEntry* same = r == 0 ? FindTexture(text) : nullptr;
            if (same == current)
                same = nullptr;
            if (same && same->fileIndex != -1 && !Io().gallery) {
                // One table never names two textures alike: an entry of this table has the name
                // already, so this one's was damaged. Taken into the other, its picture would be
                // lost; it keeps it under a name of its own, and the reader is told.
                char unique[64];
                UniqueName(Io().list, text, unique);
                current->SetName(unique);
                ++Io().renamed;
            } else if (r == 0) {
                if (!resolved) {
                    match = same;
                    if (match)
                        dropped = false;
                }
                current->SetName(text);
            }
        } else if (tag == kTagReference) {
            pictured = true;
            const int got = ReadReference(s, current);
            if (got < 0)
                r = got;
            else if (got > 0 && Io().gallery)
                dropped = true;
            else if (got > 0)
                unloaded = true; // a document keeps the entry, named, for its users
            else {
                resolved = true;
                match = nullptr;
            }
        } else if (tag == kTagPixels) {
            pictured = true;
            const int got = ReadPixels(s, current);
            if (got < 0)
                r = got;
            else if (got > 0 && !Io().gallery)
                r = kResultIncomplete; // the document's pixels would be lost
            else if (got > 0)
                dropped = true;
        } else if (tag == kTagSettings) {
            r = Settings(s, current);
        } else if (tag == kTagDrop) {
            dropped = true;
        } else {
            NoteUnknownRecord(kTagEntry, tag);
        }
        return r;
    });
    if (r > 0 || (r == 0 && damaged))
        r = kResultIncomplete;
    // A document's entry names its texture by index first: one without it had that damaged,
    // and the texture its users name would be lost.
    if (!current && r == 0 && !Io().gallery)
        r = kResultIncomplete;
    if (!current)
        return r;
    if (r != 0 || (dropped && !match)) {
        current->DetachUsers();
        current->Destroy();
        return r;
    }
    if (!match) {
        // A file that could not be read leaves the entry without pixels, as the map import
        // leaves a texture its WAD lacks; it keeps its name and its users.
        if ((unloaded || (!pictured && !Io().gallery)) && !current->image)
            return 0;
        r = current->ReloadAll();
        if (r == 0)
            ++current->referenceCount;
        return r;
    }
    // The table's texture is one already loaded: its users take that one.
    if (match->fileIndex == -1) {
        match->fileIndex = current->fileIndex;
        match->counted = true;
    }
    current->ReplaceWith(match);
    current->Destroy();
    return 0;
}

} // namespace

int StreamTable(ChunkStream* s)
{
    if (s->IsWriting() == 1)
        return WriteTable(s);
    int r = 0;
    bool damaged = false;
    MissingFileAnswers answers;
    MissingFileAnswers* outer = std::exchange(Io().answers, &answers);
    r = ReadChunkList(s, &damaged, [&](int32_t tag) {
        if (tag == kTagEntry)
            r = ReadEntry(s);
        // A table holds its entries alone: a chunk of an entry met here had the entry's length
        // damaged.
        else if (!Io().gallery)
            r = kResultIncomplete;
        return r;
    });
    Io().answers = outer;
    if (r == 0 && damaged)
        r = kResultIncomplete;
    return r;
}

int TransferTableChunk(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        int r = s->BeginChunk(kTagTable);
        if (r != 0)
            return r;
        r = StreamTable(s);
        s->EndChunk();
        return r;
    }
    int r = 0;
    bool damaged = false;
    r = ReadChunkList(s, &damaged, [&](int32_t tag) {
        if (tag == kTagTable)
            r = StreamTable(s);
        else if (tag == kTagForm || tag == MakeTag("ZLM ")) {
            // A library's form or a whole document file: its table is inside.
            int32_t type = 0;
            r = s->TransferValue(&type, kValueInt32);
            if (r == 0 && type == kTagModelForm)
                r = TransferTableChunk(s);
        }
        return r;
    });
    if (r == 0 && damaged)
        r = kResultIncomplete;
    return r > 0 ? kResultIncomplete : r;
}

} // namespace TextureIO

int32_t TextureTypeForPath(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (!dot || (slash && dot < slash) || std::strlen(dot + 1) > 3)
        return 0;
    int32_t code = 0;
    int i = 0;
    for (; i < 3 && dot[1 + i]; ++i) {
        char c = dot[1 + i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        code = code << 8 | uint8_t(c);
    }
    for (; i < 4; ++i)
        code <<= 8;
    return code;
}

namespace {

struct ConflictState {
    bool six = false;
    bool allNew = false;
    bool allOld = false;
    bool renameAll = false;
};

ConflictState& Conflicts()
{
    static ConflictState state;
    return state;
}

} // namespace

void ResetTextureConflicts(bool six) { Conflicts() = ConflictState{six, false, false, false}; }

namespace {

int AddOne(
    TextureList* list, const char* name, const char* path, const void* lump, TextureEntry** out)
{
    *out = nullptr;
    TextureEntry* existing = list->FindByName(name);
    if (!existing) {
        auto* entry = new TextureEntry(list);
        entry->SetName(name);
        if (int r = entry->LoadImage(path, lump); r != 0) {
            entry->Destroy();
            return r;
        }
        if (list->owner) {
            ++entry->referenceCount;
            // The document's Textures windoid lists it.
            Textures().TextureAnnounced(list->owner, entry);
        }
        *out = entry;
        return 0;
    }
    ConflictState& c = Conflicts();
    int answer = 0;
    if (c.allOld)
        answer = kTextureUseOld;
    else if (c.allNew)
        answer = kTextureUseNew;
    else if (c.renameAll)
        answer = kTextureRenameNew;
    else {
        char message[160];
        std::snprintf(message, sizeof message,
            "Texture \"%s\" already exists in this model. Use the old or new texture?", name);
        answer = Textures().AskTextureConflict(message, c.six ? 6 : 3);
    }
    if (answer == kTextureUseAllNew) {
        c.allNew = true;
        answer = kTextureUseNew;
    } else if (answer == kTextureUseAllOld) {
        c.allOld = true;
        answer = kTextureUseOld;
    } else if (answer == kTextureRenameAllNew) {
        c.renameAll = true;
        answer = kTextureRenameNew;
    }
    if (answer == kTextureUseOld) {
        *out = existing;
        return 0;
    }
    if (answer == kTextureUseNew) {
        int r = existing->LoadImage(path, lump);
        if (r == 0 && existing->IsInUse() && existing->loadedUsers == 0)
            r = existing->LoadPixels();
        if (r != 0)
            return r;
        existing->ReloadUsers();
        *out = existing;
        return 0;
    }
    if (answer == kTextureRenameNew) {
        char unique[64];
        UniqueName(list, name, unique);
        auto* entry = new TextureEntry(list);
        entry->SetName(unique);
        if (int r = entry->LoadImage(path, lump); r != 0) {
            entry->Destroy();
            return r;
        }
        if (list->owner)
            Textures().TextureAnnounced(list->owner, entry);
        *out = entry;
        return 0;
    }
    return 0;
}

} // namespace

int AddTexture(TextureList* list, const char* name, const char* path, TextureEntry** out)
{
    return AddOne(list, name, path, nullptr, out);
}

int AddWadTexture(
    TextureList* list, const WadLumpChoice& lump, const char* wadPath, TextureEntry** out)
{
    char name[64];
    std::snprintf(name, sizeof name, "%.63s", lump.name);
    return AddOne(list, name, wadPath, lump.record, out);
}

// Textures of files.

namespace {

int32_t g_addingDepth = 0;
// An add command already told the user why it stopped.
bool g_alertShown = false;

bool FileExists(const char* path)
{
    if (!path || !*path)
        return false;
    File probe(kFileNamed, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    probe.SetPathRecord(&record);
    return probe.Exists() == 0;
}

// The 'TXTB' chunks of a document or library file, merged into the list; a gallery's read
// drops what its references no longer find and announces nothing.
int ReadTableOfFile(TextureList* list, const char* path, bool gallery = false)
{
    auto* file = new File(kFileOpen, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    file->SetPathRecord(&record);
    if (file->Open() != 0) {
        file->Destroy();
        return -1;
    }
    ResetTextureConflicts(true);
    TextureIO::SetReferenceBase(file);
    if (gallery)
        TextureIO::BeginGalleryTransfer(file, list);
    else
        TextureIO::BeginTransfer(file, list);
    const int r = TextureIO::TransferTableChunk(file);
    if (gallery)
        TextureIO::EndLibraryTransfer(file);
    else
        TextureIO::EndTransfer(file);
    TextureIO::SetReferenceBase(nullptr);
    ResetTextureConflicts(false);
    file->Close();
    file->Destroy();
    return r;
}

void ShowLine(const char* pattern, const char* path)
{
    const char* slash = std::strrchr(path, '/');
    char text[400];
    std::snprintf(text, sizeof text, pattern, slash ? slash + 1 : path);
    Textures().ProgressLine(text);
}

void Step() { Textures().ProgressStep(); }

} // namespace

int32_t TextureAddingDepth() { return g_addingDepth; }

int ReadTextureGallery(TextureList* list, const char* path)
{
    return ReadTableOfFile(list, path, true);
}

int ImportWadTextures(TextureList* list, const char* wadPath, int32_t type, TextureEntry** out)
{
    *out = nullptr;
    if (!FileExists(wadPath)) {
        // The path looked in, so the user knows where to put the file.
        const std::string text = "Could not find kelbor.wad in the texture directory. Unable to "
                                 "load textures.\n"
            + std::string(wadPath);
        AlertBox(text.c_str());
        g_alertShown = true;
        return kResultNotFound;
    }
    std::vector<WadLumpChoice> lumps;
    if (type == MakeTag("WAD")) {
        if (int r = Textures().ListWadTextures(wadPath, &lumps); r != 0)
            return r;
        std::sort(lumps.begin(), lumps.end(), [](const WadLumpChoice& a, const WadLumpChoice& b) {
            return std::strncmp(a.name, b.name, sizeof a.name) < 0;
        });
    }
    std::vector<int32_t> picked;
    if (Textures().SelectTextures(lumps, &picked) != 0)
        return 0;
    const int32_t count = list->GetCount();
    if (int32_t(picked.size()) + count > kMaxTextures) {
        char text[300];
        std::snprintf(text, sizeof text,
            "Cannot have more than %d textures loaded at once.\n\nYou already have %d textures "
            "loaded. Please remove some textures or select no more than %d textures.",
            int(kMaxTextures), int(count), int(kMaxTextures - count));
        AlertBox(text);
        g_alertShown = true;
        return 0;
    }
    for (int32_t index : picked) {
        if (index < 0 || size_t(index) >= lumps.size())
            continue;
        if (int r = AddWadTexture(list, lumps[size_t(index)], wadPath, out); r != 0)
            return r;
    }
    return 0;
}

int AddTextureFile(TextureList* list, const char* path)
{
    ++g_addingDepth;
    Textures().OpenProgress("Kelbor Gridwork", 101);
    Textures().ProgressValue(0);
    ResetTextureConflicts(false);
    const char* slash = std::strrchr(path, '/');
    char name[64];
    std::snprintf(name, sizeof name, "%.63s", slash ? slash + 1 : path);
    if (char* dot = std::strrchr(name, '.'))
        *dot = 0;
    TextureEntry* entry = nullptr;
    int r = 0;
    switch (TextureTypeForPath(path)) {
    case MakeTag("PIC"):
        ShowLine("Adding PICT file \"%s\"...", path);
        r = AddTexture(list, name, path, &entry);
        break;
    case MakeTag("BMP"):
        ShowLine("Adding BMP file \"%s\"...", path);
        Textures().ProgressValue(50);
        Step();
        r = AddTexture(list, name, path, &entry);
        break;
    case MakeTag("JPG"):
        ShowLine("Adding JPEG file \"%s\"...", path);
        Step();
        r = AddTexture(list, name, path, &entry);
        break;
    case MakeTag("WAD"):
        ShowLine("Adding WAD2 textures from \"%s\"...", path);
        Step();
        r = ImportWadTextures(list, path, MakeTag("WAD"), &entry);
        break;
    case MakeTag("PNG"):
        ShowLine("Adding PNG file \"%s\"...", path);
        Step();
        r = AddTexture(list, name, path, &entry);
        break;
    case MakeTag("KVR"):
    case MakeTag("AMK"):
    case MakeTag("RCB"):
    case MakeTag("AMQ"):
    case MakeTag("GWX"):
        ShowLine("Adding Gridwork model \"%s\"...", path);
        r = ReadTableOfFile(list, path);
        break;
    case MakeTag("AMZ"):
    case MakeTag("TLB"):
        ShowLine("Adding Gridwork library \"%s\"...", path);
        r = ReadTableOfFile(list, path);
        break;
    default:
        break;
    }
    Textures().CloseProgress();
    --g_addingDepth;
    return r;
}

int AddTextureFiles(TextureList* list, const std::vector<const char*>& paths)
{
    g_alertShown = false;
    int r = 0;
    for (const char* path : paths)
        if ((r = AddTextureFile(list, path)) != 0)
            break;
    if (r != 0 && !g_alertShown && r != kNotWad2File)
        AlertBox("Couldn't load all the textures.  Memory may be low.");
    return r;
}
