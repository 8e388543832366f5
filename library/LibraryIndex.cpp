/*
 * Keeps the list of a library file's items in memory and edits the file to match. Reading loads
 * the whole file into a memory stream, walks its one 'CAT ' chunk and turns each 'FORM' of the
 * library's type into an item that remembers where its data lies in the file. An edit loads the
 * file afresh, checks that the item is still at its remembered offset, changes the bytes in
 * memory, mends the enclosing lengths and replaces the file. The list and the offsets of the later
 * items change only after that replacement succeeds, so a failed edit leaves them matching the old
 * file. Icon pictures lie either in slots of the shared icon caches or in offscreens that the item
 * frees.
 */
#include "library/LibraryIndex.h"

#include "framework/Controller.h"

#include <algorithm>
#include <functional>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "formats/FileIO.h"
#include "library/IconCache.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Services.h"

// Called before each block of a save with the bytes already written and the size of the block to
// come; a result other than 0 makes the save fail there as a write error would. Null means no
// check.
int (*LibraryWriteFailHook)(int64_t written, int32_t bytes) = nullptr;
// The open, step and close calls are each tested before use, so a library can be read with none of
// them set.
LibraryProgressHooks LibraryProgress;

// Turns a result of the library or of the icon cache into a sentence for the user. Results without
// a case, such as -1 and -4, get the general sentence at the end.
const char* LibraryResultText(int result)
{
    switch (result) {
    case 0:
        return "The library was read and written as asked.";
    case kLibraryNotLibrary:
        return "The file is not an object library.";
    case kLibraryBadGroup:
        return "An item's icons or colour tables are not stored as a pair.";
    case kLibraryDamaged:
        return "The library is damaged: a part of it runs past what holds it.";
    case kLibraryOutOfStep:
        return "The library file was changed since it was opened; nothing was changed.";
    case kLibraryWriteFailed:
        return "The library could not be written; it was left as it was.";
    case kLibraryBadIndex:
        return "There is no such item in the library.";
    case kLibraryBadSource:
        return "The objects to add to the library are missing.";
    case kLibraryTooLarge:
        return "The library is too large.";
    case kIconCacheNoStrip:
        return "There is no room for the item's icon.";
    case kIconCacheNotSlot:
        return "The item's icon is not in its picture.";
    case kIconCacheWrongSize:
        return "An item's icon is not 50 by 50 pixels.";
    default:
        return "The library could not be read or written.";
    }
}

// Null leaves the item unnamed, which is kept apart from an empty name by the flag. Longer names
// are cut to 255 bytes because the file stores the length in one byte.
void LibraryItem::SetName(const char* name)
{
    named_ = name != nullptr;
    name_ = name ? std::string(name).substr(0, 255) : std::string();
}

// Icon items.

LibraryIconItem::~LibraryIconItem() { FreeOwnPictures(); }

// The pictures are freed before the icon is cleared, since clearing it first would lose the
// pointers to them.
void LibraryIconItem::Init()
{
    FreeOwnPictures();
    icon_ = LibraryIcon();
}

// Frees just the pictures the item owns outside a cache; one in a cache is part of the cache's
// shared strip and must not be disposed of here. The flags and pointers are cleared afterwards, so
// calling this again does nothing.
void LibraryIconItem::FreeOwnPictures()
{
    if (ownsColour_ && icon_.colourPicture && !icon_.colourCache)
        icon_.colourPicture->Dispose();
    if (ownsMonochrome_ && icon_.monochromePicture && !icon_.monochromeCache)
        icon_.monochromePicture->Dispose();
    ownsColour_ = ownsMonochrome_ = false;
    icon_.colourPicture = icon_.monochromePicture = nullptr;
}

// BuildIcon first gives the item its pictures as owned, then WriteIcon sets the same icon with
// `ownsPictures` false. Comparing the pointers keeps the item the owner through that second call
// and stops it from freeing pictures it is about to show again.
void LibraryIconItem::SetIcon(const LibraryIcon& icon, bool ownsPictures)
{
    // A picture of the item's own that the new icon keeps stays the item's; the others go.
    const bool keepColour = ownsColour_ && icon_.colourPicture == icon.colourPicture;
    const bool keepMonochrome = ownsMonochrome_ && icon_.monochromePicture == icon.monochromePicture;
    // A kept picture is hidden from FreeOwnPictures by clearing its pointer; the assignment of the
    // new icon puts it back.
    if (keepColour)
        icon_.colourPicture = nullptr;
    if (keepMonochrome)
        icon_.monochromePicture = nullptr;
    FreeOwnPictures();
    icon_ = icon;
    // The flag may be set for a picture in a cache too: FreeOwnPictures looks at the cache pointer
    // before it disposes of anything.
    ownsColour_ = ownsPictures || keepColour;
    ownsMonochrome_ = ownsPictures || keepMonochrome;
}

// Hands the pictures to the caller. The item keeps its pointers but no longer frees what they
// point to, so it can be deleted afterwards without touching them.
LibraryIcon LibraryIconItem::TakeIcon()
{
    ownsColour_ = ownsMonochrome_ = false;
    return icon_;
}

namespace {

// A read cut short inside a chunk is damage, not the end of the library.
int ReadFailure(int r) { return r > 0 ? kLibraryDamaged : (r == 0 ? 0 : r); }

// Chunks start at even positions, so a length of 5 takes 6 bytes and one of 6 stays 6.
int32_t EvenUp(int64_t n) { return int32_t((n + 1) & ~int64_t(1)); }

// The size on disk of an item chunk whose data after the type word is `length` bytes.
int64_t ItemChunkSize(int64_t length) { return (length + 13) & ~int64_t(1); }

// The next chunk of an item's body: 0 with the tag, or 0 with no tag at the body's end. Fewer
// bytes than a chunk header at the end are no chunk; anything else that is no chunk is damage.
int NextItemChunk(ChunkStream* stream, int32_t* tag)
{
    *tag = 0;
    // At the end of the body the tag stays 0 and the result is 0, which callers take as the end of
    // their loop.
    if (stream->ChunkBytesLeft() <= 0)
        return 0;
    // Taken before NextChunk moves the stream, to tell a short tail from a broken header: 7 bytes
    // left can't hold a tag and a length, 8 can.
    const int32_t left = stream->ChunkBytesLeft();
    *tag = stream->NextChunk();
    if (*tag == 0 && (stream->GetChunkError() != 0 || left >= 8))
        return kLibraryDamaged;
    return 0;
}

// A colour table of a 'CMAP' chunk: 0x00RRGGBB words, of which an image needs 256 at most.
int ReadColourTable(ChunkStream* stream, DynArray** out)
{
    // Built in a list of its own and handed over only when complete, so a failed read leaves the
    // caller's pointer untouched.
    DynArray* list = DynArray::Create(0, sizeof(RGB16), 16);
    if (!list)
        return -4;
    const int32_t entries = stream->ChunkBytesLeft() / 4;
    // Entries past the 256th are still read, to move the stream on, but are not kept.
    for (int32_t i = 0; i < entries; ++i) {
        int32_t v = 0;
        if (int r = stream->TransferValue(&v, kValueInt32); r != 0) {
            list->Destroy();
            return ReadFailure(r);
        }
        // Each 8-bit part goes to the high byte of a 16-bit one: 0x00FF8040 becomes red 0xFF00,
        // green 0x8000 and blue 0x4000.
        if (i < 256) {
            const RGB16 c{uint16_t((v >> 16 & 0xFF) << 8), uint16_t((v >> 8 & 0xFF) << 8),
                uint16_t((v & 0xFF) << 8)};
            list->Append(&c);
        }
    }
    *out = list;
    return 0;
}

// Holds an item's colour and monochrome tables, in that order, while its chunks are read, and
// frees them on whichever path the reading returns.
struct ItemTables {
    DynArray* colours[2] = {nullptr, nullptr};
    ~ItemTables()
    {
        for (DynArray* t : colours)
            if (t)
                t->Destroy();
    }
};

// An item 'CGRP': two colour tables for the icons read after it.
int ReadItemColourGroup(ChunkStream* stream, ItemTables* tables)
{
    int32_t count = 0;
    if (int r = stream->TransferValue(&count, kValueInt32); r != 0)
        return ReadFailure(r);
    // A group of another size is passed over without an error; the caller's EndChunk skips its
    // contents.
    if (count != 2)
        return 0;
    for (DynArray*& table : tables->colours) {
        const int32_t tag = stream->NextChunk();
        // The wrong chunk is closed before returning, so that the caller's EndChunk closes the
        // group and not this one. A stream error is reported as damage, a sound chunk of another
        // kind as a bad group.
        if (tag != kTagLibraryColours) {
            if (tag != 0)
                stream->EndChunk();
            return stream->GetChunkError() != 0 ? kLibraryDamaged : kLibraryBadGroup;
        }
        DynArray* list = nullptr;
        const int r = ReadColourTable(stream, &list);
        // Closed before the result is looked at, so the chunk nesting stays right after a failure
        // too.
        stream->EndChunk();
        if (r != 0)
            return r;
        // A second colour group in the same item replaces the tables of the first.
        if (table)
            table->Destroy();
        table = list;
    }
    return 0;
}

// One 'BMAP' icon: into the next slot of the cache, or into a 50 x 50 offscreen of its own.
int ReadIconPicture(ChunkStream* stream, IconCache* cache, DynArray* colours, int ownDepth,
    K_Offscreen** picture, RECT* rect, IconCache** usedCache)
{
    // With a cache, the picture handed back is the cache's whole strip and the rectangle says
    // which part of it is this icon.
    if (cache) {
        RECT slot = {0, 0, 0, 0};
        const int r = cache->TransferIcon(stream, &slot, colours);
        if (r != 0)
            return r;
        *picture = cache->GetStrip();
        *rect = slot;
        *usedCache = cache;
        return 0;
    }
    const RECT frame = {0, 0, kIconSize, kIconSize};
    // The record is checked against the icon's frame before an offscreen is made for it.
    if (int r = CheckIconRecord(stream, frame); r != 0)
        return r;
    auto* o = new K_Offscreen;
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    int r = o->Init(&frame, ownDepth, &white, 0, 0);
    if (r == 0)
        r = o->StreamImageBody(stream, colours, 0, kIconSize, 0, kImagePlain);
    // The offscreen goes to the caller only after a full read. A positive result becomes -1, so
    // callers see a failure as negative.
    if (r != 0) {
        o->Dispose();
        return r > 0 ? -1 : r;
    }
    *picture = o;
    *rect = frame;
    *usedCache = nullptr;
    return 0;
}

// Gives back the cache slots and frees the pictures of an icon that was not kept.
void DropIcon(const LibraryIcon& icon)
{
    // The cache pointer decides how a picture is given back: a slot through RemoveLast, which
    // suits only an icon that was the last one added, and an offscreen through Dispose. An icon
    // without pictures needs nothing.
    if (icon.colourCache)
        icon.colourCache->RemoveLast();
    else if (icon.colourPicture)
        icon.colourPicture->Dispose();
    if (icon.monochromeCache)
        icon.monochromeCache->RemoveLast();
    else if (icon.monochromePicture)
        icon.monochromePicture->Dispose();
}

// A 'KRIF' chunk: the five triples and the pair of icons.
int ReadIconChunk(ChunkStream* stream, const ItemTables& tables, LibraryIcon* icon, bool* hasIcon)
{
    // Fifteen 16-bit values in a row make five triples: triple 1, the camera position, is values
    // 3, 4 and 5. BuildIconChunk writes them in the same order.
    int16_t v[15] = {};
    for (int16_t& value : v)
        if (int r = stream->TransferValue(&value, kValueInt16); r != 0)
            return ReadFailure(r);
    const auto triple = [&v](int i) { return LibraryTriple{v[3 * i], v[3 * i + 1], v[3 * i + 2]}; };
    // Filled apart from the caller's icon, which changes only when the whole chunk has been read
    // without a failure.
    LibraryIcon read;
    read.centre = triple(0);
    read.cameraPosition = triple(1);
    read.cameraOrientation = triple(2);
    read.spare1 = triple(3);
    read.spare2 = triple(4);
    const int32_t tag = stream->NextChunk();
    if (tag != kTagLibraryGroup) {
        // No icons: the rest of 'KRIF' is passed over.
        if (tag != 0)
            stream->EndChunk();
        return stream->GetChunkError() != 0 ? kLibraryDamaged : 0;
    }
    int32_t count = 0;
    int r = stream->TransferValue(&count, kValueInt32);
    r = ReadFailure(r);
    // Unlike the colour group, an icon group whose count is not 2 is an error.
    if (r == 0 && count != 2)
        r = kLibraryBadGroup;
    IconCache* caches[2] = {CurrentColourIconCache(), CurrentMonochromeIconCache()};
    // Both pictures go to caches or neither does: with just one cache present, both get offscreens
    // of their own.
    if (!caches[0] || !caches[1])
        caches[0] = caches[1] = nullptr;
    // The depths in bits of the colour and the monochrome offscreen, used when there are no
    // caches.
    const int depths[2] = {8, 1};
    // The place in the group decides which picture is read: first colour, then monochrome. A chunk
    // that is not a 'BMAP' still uses up its place, and that picture stays unset.
    for (int k = 0; k < 2 && r == 0; ++k) {
        const int32_t t = stream->NextChunk();
        if (t == 0) {
            if (stream->GetChunkError() != 0)
                r = kLibraryDamaged;
            // A group that ends early without a stream error is accepted with the pictures it had.
            break;
        }
        if (t == kTagLibraryBitmap) {
            K_Offscreen** picture = k == 0 ? &read.colourPicture : &read.monochromePicture;
            RECT* rect = k == 0 ? &read.colourRect : &read.monochromeRect;
            IconCache** used = k == 0 ? &read.colourCache : &read.monochromeCache;
            r = ReadIconPicture(stream, caches[k], tables.colours[k], depths[k], picture, rect, used);
        }
        stream->EndChunk();
    }
    // Closes the picture group; the 'KRIF' chunk itself is closed by ReadOneItem.
    stream->EndChunk();
    if (r == 0 && stream->GetChunkError() != 0)
        r = kLibraryDamaged;
    if (r != 0) {
        // If the second picture fails, the first has already taken a slot or an offscreen, which
        // is given back here.
        DropIcon(read);
        return r;
    }
    DropIcon(*icon);
    *icon = read;
    *hasIcon = true;
    return 0;
}

int ReadNameChunk(ChunkStream* stream, LibraryItem* item)
{
    uint8_t length = 0;
    if (int r = stream->TransferBytes(&length, 1); r != 0)
        return ReadFailure(r);
    // Checked before the characters are read, so a wrong length byte can't carry the read into the
    // next chunk.
    if (length > stream->ChunkBytesLeft())
        return kLibraryDamaged;
    // A length of at most 255 leaves at least one of the 256 zeroed bytes after the characters,
    // which ends the string.
    char name[256] = {};
    if (int r = stream->TransferBytes(name, length); r != 0)
        return ReadFailure(r);
    item->SetName(name);
    return 0;
}

// The library file's bytes, read straight into the memory stream, which is left reading from
// the start. kLibraryTooLarge past what one stream holds.
int LoadLibraryBytes(const char* path, ChunkStream* into)
{
    char native[kPathCapacity * 2] = {};
    ResolveNativePath(path, native, int(sizeof native));
    FILE* f = std::fopen(native, "rb");
    if (!f)
        return -1;
    struct stat st {};
    // Only a regular file is accepted, so that its reported size is the number of bytes to read.
    int r = ::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? 0 : -1;
    // Limits the size to about 1 GB, which keeps it well inside the 32-bit positions and lengths
    // used from here on.
    if (r == 0 && st.st_size > INT32_MAX / 2)
        r = kLibraryTooLarge;
    const int32_t size = r == 0 ? int32_t(st.st_size) : 0;
    // The stream must be in writing mode while its size is set; it is put back to reading from the
    // start below, also after a failure.
    into->SetMode(1);
    into->Seek(0);
    if (r == 0)
        r = into->SetSize(size);
    if (r == 0 && size > 0
        && std::fread(into->GetBuffer()->ItemPtr(0), 1, size_t(size), f) != size_t(size))
        r = -1;
    std::fclose(f);
    into->SetMode(0);
    into->Seek(0);
    return r;
}

// The library file's bytes for one edit: changed in memory, then written beside the file and
// renamed over it.
class LibraryImage {
public:
    // One image serves one edit: Load, change the bytes through Stream, mend the lengths with
    // AddToLength, then Commit. Until Commit the file on disk is untouched, so returning early
    // simply drops the edit.
    LibraryImage() : stream_(1) {}
    ChunkStream* Stream() { return &stream_; }

    // Failures to find or read the file count as out of step, because the index came from an
    // earlier reading of it. Only a file that is too large keeps its own result.
    int Load(File* file)
    {
        char path[kPathCapacity] = {};
        if (!file || file->GetFullPath(path) != 0)
            return kLibraryOutOfStep;
        path_ = path;
        if (int r = LoadLibraryBytes(path, &stream_); r != 0)
            return r == kLibraryTooLarge ? r : kLibraryOutOfStep;
        int32_t fileSize = 0;
        stream_.GetSize(&fileSize);
        // The whole file is one 'CAT ' chunk whose length the file holds.
        int32_t tag = 0, length = 0, type = 0;
        // The smallest library is 12 bytes: tag, length and type word. The length counts from the
        // type word, so it is at least 4, and the sum is made in 64 bits so that a huge length
        // can't wrap round and pass.
        if (fileSize < 12 || stream_.TransferValueAt(&tag, kValueInt32, 0) != 0
            || stream_.TransferValueAt(&length, kValueInt32, 4) != 0
            || stream_.TransferValueAt(&type, kValueInt32, 8) != 0 || tag != kTagLibraryCat
            || type != kTagLibraryType || length < 4 || int64_t(length) + 8 > int64_t(fileSize))
            return kLibraryOutOfStep;
        // Items are whole chunks of even size: an odd library length means a lost pad byte,
        // and the edits' arithmetic would carry the fault on.
        if (length & 1)
            return kLibraryDamaged;
        // The length leaves out the 8-byte chunk header: with a length of 100 the library ends at
        // byte 108.
        catEnd_ = 8 + length;
        return 0;
    }

    // Load, then the stream stands inside the FORM of item `item`, checked against the index.
    int LoadAtItem(File* file, LibraryIndex* index, int32_t item)
    {
        if (int r = Load(file); r != 0)
            return r;
        // On success the item's chunk is left open, so the caller must call LeaveItem before it
        // moves about in the stream or edits it.
        return index->SeekItem(&stream_, item);
    }

    // The end as it was when loaded; AddToLength does not move it.
    int32_t CatEnd() const { return catEnd_; }

    // Adds delta to the 32-bit length at `at`.
    int AddToLength(int32_t at, int32_t delta)
    {
        // The old length is read, checked and written back at the same place, and the stream is
        // left in reading mode. The sum is made in 64 bits so that a result below 0 or past 32
        // bits is refused instead of stored.
        int32_t value = 0;
        stream_.SetMode(0);
        if (int r = stream_.TransferValueAt(&value, kValueInt32, at); r != 0)
            return ReadFailure(r);
        const int64_t changed = int64_t(value) + delta;
        if (changed < 0 || changed > INT32_MAX)
            return kLibraryOutOfStep;
        int32_t v = int32_t(changed);
        stream_.SetMode(1);
        const int r = stream_.TransferValueAt(&v, kValueInt32, at);
        stream_.SetMode(0);
        return r;
    }

    // Writes the whole image through the replacing writer, so a failure part way leaves the old
    // file in place. It shows the alert itself; callers just pass the result on.
    int Commit()
    {
        int32_t size = 0;
        stream_.GetSize(&size);
        const auto* bytes = size > 0 ? static_cast<const uint8_t*>(stream_.GetBuffer()->ItemPtr(0))
                                     : nullptr;
        ReplacingFileWriter writer;
        int r = writer.Open(path_);
        constexpr int32_t kBlock = 65536;
        // Blocks of 64 KB let the fail hook stop a save part way: 150000 bytes go as 65536, 65536
        // and 18928.
        for (int32_t done = 0; r == kFileOk && done < size; done += kBlock) {
            const int32_t n = std::min(kBlock, size - done);
            if (LibraryWriteFailHook && LibraryWriteFailHook(done, n) != 0)
                r = kFileWriteError;
            else
                r = writer.Write(bytes + done, size_t(n));
        }
        if (r == kFileOk)
            r = writer.Commit();
        else
            writer.Abort();
        if (r != kFileOk) {
            // For a path without a slash the search gives npos, and adding 1 wraps to 0, so the
            // whole path is taken as the name.
            const std::string name = path_.substr(path_.find_last_of('/') + 1);
            char text[600];
            std::snprintf(text, sizeof text,
                "Could not save the library \"%s\".  It was left as it was.", name.c_str());
            AlertBox(text);
            return kLibraryWriteFailed;
        }
        return 0;
    }

private:
    ChunkStream stream_;
    std::string path_;
    int32_t catEnd_ = 0;
};

// Writes a 'NAME' chunk: the length byte, the characters and a zero byte that keeps the data's
// length even.
int WriteNameChunk(ChunkStream* s, const std::string& name)
{
    int32_t tag = kTagLibraryName;
    // The length byte counts too: 5 characters give 6 bytes with no filler, 4 characters also give
    // 6, the last being zero. RenameItem works out its size by the same sum, so the two must
    // change together.
    int32_t length = int32_t((name.size() + 2) & ~size_t(1));
    int r = s->TransferValue(&tag, kValueInt32);
    if (r == 0)
        r = s->TransferValue(&length, kValueInt32);
    // Room for the length byte and 255 characters, the longest name that RenameItem passes.
    uint8_t data[257] = {};
    data[0] = uint8_t(name.size());
    std::memcpy(data + 1, name.data(), name.size());
    if (r == 0)
        r = s->TransferBytes(data, length);
    return r;
}

// A chunk of a picture: the cache's slot, or an offscreen of the icon's size.
int WriteIconPicture(ChunkStream* s, K_Offscreen* picture, const RECT& rect, IconCache* cache)
{
    if (cache) {
        RECT slot = rect;
        return cache->TransferIcon(s, &slot, nullptr);
    }
    if (!picture)
        return kIconCacheNoStrip;
    // An offscreen of another size is refused, since ReadIconPicture accepts only the 50 x 50
    // frame when it reads the icon back.
    if (picture->GetWidth() != kIconSize || picture->GetHeight() != kIconSize)
        return kIconCacheWrongSize;
    return picture->StreamImage(s, nullptr, kImagePlain);
}

// The 'KRIF' chunk of an icon, whole, in a memory stream.
int BuildIconChunk(ChunkStream* s, const LibraryIcon& icon)
{
    // The result is carried through the steps rather than returned at once, so that the chunks
    // already begun are still ended in the right order after a failure.
    int r = s->BeginChunk(kTagLibraryIcon);
    if (r != 0)
        return r;
    const LibraryTriple* triples[5] = {&icon.centre, &icon.cameraPosition,
        &icon.cameraOrientation, &icon.spare1, &icon.spare2};
    for (const LibraryTriple* t : triples) {
        int16_t v[3] = {t->x, t->y, t->z};
        for (int16_t& value : v)
            if (r == 0)
                r = s->TransferValue(&value, kValueInt16);
    }
    if (r == 0)
        r = s->BeginChunk(kTagLibraryGroup);
    if (r == 0) {
        // The count and the order, colour before monochrome, are what ReadIconChunk expects.
        int32_t count = 2;
        r = s->TransferValue(&count, kValueInt32);
        if (r == 0)
            r = s->BeginChunk(kTagLibraryBitmap);
        if (r == 0) {
            r = WriteIconPicture(s, icon.colourPicture, icon.colourRect, icon.colourCache);
            s->EndChunk();
        }
        if (r == 0)
            r = s->BeginChunk(kTagLibraryBitmap);
        if (r == 0) {
            r = WriteIconPicture(
                s, icon.monochromePicture, icon.monochromeRect, icon.monochromeCache);
            s->EndChunk();
        }
        s->EndChunk();
    }
    s->EndChunk();
    return r;
}

} // namespace

// The index.

LibraryIndex::~LibraryIndex() { Destroy(); }

void LibraryIndex::Destroy()
{
    // The index owns its items. Pointers got from GetItem are no longer valid after this.
    for (LibraryItem* item : items_)
        delete item;
    items_.clear();
}

LibraryItem* LibraryIndex::GetItem(int32_t index) const
{
    // Gives null for a negative index or one past the end, which the editing methods turn into
    // kLibraryBadIndex.
    return index >= 0 && index < GetCount() ? items_[size_t(index)] : nullptr;
}

void LibraryIndex::ShiftOffsets(int32_t from, int32_t delta)
{
    // Called after an edit has changed the file's size, for the items behind the edited place;
    // missing it would make their next SeekItem fail as out of step.
    for (size_t i = size_t(std::max(from, 0)); i < items_.size(); ++i)
        items_[i]->SetOffset(items_[i]->GetOffset() + delta);
}

int LibraryIndex::Transfer(ChunkStream* stream)
{
    if (!stream)
        return -1;
    // Writing produces a library without items: TransferItems writes just the type word, so the
    // file is 12 bytes with a length of 4. Items enter a file through InsertItem.
    if (stream->IsWriting() == 1) {
        int r = stream->BeginChunk(kTagLibraryCat);
        if (r != 0)
            return r;
        r = TransferItems(stream);
        stream->EndChunk();
        return r;
    }
    stream->ClearChunkError();
    const int32_t tag = stream->NextChunk();
    // No first chunk at all means the file is not a library, unless the stream reports an error,
    // which means damage.
    if (tag == 0)
        return stream->GetChunkError() != 0 ? kLibraryDamaged : kLibraryNotLibrary;
    const int r = tag == kTagLibraryCat ? TransferItems(stream) : kLibraryNotLibrary;
    stream->EndChunk();
    return r;
}

int LibraryIndex::TransferItems(ChunkStream* stream)
{
    int32_t type = kTagLibraryType;
    if (stream->IsWriting() == 1)
        return stream->TransferValue(&type, kValueInt32);
    int r = ReadFailure(stream->TransferValue(&type, kValueInt32));
    // A 'CAT ' of another type adds no items and is not an error.
    if (r != 0 || type != kTagLibraryType)
        return r;
    while (r == 0) {
        // Taken before NextChunk so that leftover bytes can be told from a proper end.
        const int32_t left = stream->ChunkBytesLeft();
        const int32_t tag = stream->NextChunk();
        if (tag == 0) {
            // Bytes left over in the 'CAT ' that make no chunk are damage too.
            if (stream->GetChunkError() != 0 || left > 0)
                r = kLibraryDamaged;
            break;
        }
        // Inside the library only 'FORM' chunks are allowed, while an unknown chunk inside an item
        // is skipped. New items go to the end, which keeps the list in file order.
        r = tag == kTagLibraryForm ? ReadItem(stream, GetCount()) : kLibraryNotLibrary;
        stream->EndChunk();
        if (r == 0 && LibraryProgress.step)
            LibraryProgress.step(stream->GetPosition());
    }
    return r;
}

int LibraryIndex::ReadItem(ChunkStream* stream, int32_t index)
{
    if (stream->IsWriting() == 1)
        return 0;
    LibraryItem* item = nullptr;
    const int r = ReadOneItem(stream, &item);
    // A 'FORM' of another type gives no item and no error, and is left out of the list. The index
    // is clamped, so one out of range inserts at the nearer end.
    if (r == 0 && item)
        items_.insert(items_.begin() + std::clamp(index, 0, GetCount()), item);
    return r;
}

int LibraryIconList::ReadItem(ChunkStream* stream, int32_t index)
{
    return LibraryIndex::ReadItem(stream, index);
}

// Reads one 'FORM' whose header the caller has already passed and which the caller closes. It
// serves both a full reading and InsertItem's reading back. The item reaches `out` only if the
// whole of it was read.
int LibraryIndex::ReadOneItem(ChunkStream* stream, LibraryItem** out)
{
    *out = nullptr;
    int32_t type = 0;
    if (int r = stream->TransferValue(&type, kValueInt32); r != 0 || type != kTagLibraryType)
        return ReadFailure(r);
    const bool icons = ReadsIcons();
    std::unique_ptr<LibraryItem> item(icons ? new LibraryIconItem : new LibraryItem);
    // The offset and length are taken just after the type word, so the 'FORM' header begins 12
    // bytes before the offset. The edits rely on this to find the item again.
    item->SetOffset(stream->GetPosition());
    item->SetLength(stream->ChunkBytesLeft());
    // Each item starts at version 0 until a version chunk of its own is read.
    stream->SetVersion(0);
    int32_t kind = 0;
    int r = ReadFailure(stream->TransferValue(&kind, kValueInt32));
    item->SetKind(kind);
    ItemTables tables;
    LibraryIcon icon;
    bool hasIcon = false;
    while (r == 0) {
        int32_t tag = 0;
        r = NextItemChunk(stream, &tag);
        // Covers the end of the body and damage alike; the result tells them apart after the loop.
        if (tag == 0)
            break;
        // The order in the file matters: a colour group affects only the icon chunks that come
        // after it. Chunks with other tags, and icons in an index that does not read them, are
        // skipped by EndChunk.
        if (tag == kTagLibraryVersion)
            r = ReadFailure(TransferVersion1(stream));
        else if (tag == kTagLibraryName)
            r = ReadNameChunk(stream, item.get());
        else if (tag == kTagLibraryGroup)
            r = ReadItemColourGroup(stream, &tables);
        else if (tag == kTagLibraryIcon && icons)
            r = ReadIconChunk(stream, tables, &icon, &hasIcon);
        stream->EndChunk();
    }
    if (r == 0 && stream->GetChunkError() != 0)
        r = kLibraryDamaged;
    // The icon is not the item's yet, so freeing the item would not give back its slots or
    // offscreens.
    if (r != 0) {
        if (hasIcon)
            DropIcon(icon);
        return r;
    }
    // The cast holds because an icon is read only when the item was made as a LibraryIconItem.
    if (hasIcon)
        static_cast<LibraryIconItem*>(item.get())->SetIcon(icon, true);
    *out = item.release();
    return 0;
}

// Guards the edits against a file that changed since it was read. On success the stream stands at
// the item's data inside its open chunk, and LeaveItem must follow.
int LibraryIndex::SeekItem(ChunkStream* stream, int32_t index)
{
    const LibraryItem* item = GetItem(index);
    if (!item)
        return kLibraryBadIndex;
    stream->SetMode(0);
    stream->ClearChunkError();
    // The 12 bytes are the chunk's tag, its length and the type word.
    if (stream->Seek(item->GetOffset() - 12) != 0)
        return kLibraryOutOfStep;
    const int32_t tag = stream->NextChunk();
    if (tag == 0)
        return kLibraryOutOfStep;
    int32_t type = 0;
    // For an item with offset 24 and length 30, the 'FORM' must begin at 12, its data at 20 and
    // its length must be 34, the type word included.
    const bool same = tag == kTagLibraryForm && stream->GetChunkStart() == item->GetOffset() - 4
        && int64_t(stream->GetChunkLength()) == int64_t(item->GetLength()) + 4
        && stream->TransferValue(&type, kValueInt32) == 0 && type == kTagLibraryType;
    if (!same) {
        stream->EndChunk();
        return kLibraryOutOfStep;
    }
    return 0;
}

void LibraryIndex::LeaveItem(ChunkStream* stream) { stream->EndChunk(); }

// `source` holds an item's data from the kind word on, the same bytes that ReadItemBody gives, so
// the two together copy an item between libraries. An index equal to the count adds at the end.
int LibraryIndex::InsertItem(File* file, int32_t index, ChunkStream* source)
{
    if (index < 0 || index > GetCount())
        return kLibraryBadIndex;
    // The kind word alone takes 4 bytes, so anything shorter can't be an item.
    int32_t body = 0;
    if (!source || source->GetSize(&body) != 0 || body < 4 || !source->GetBuffer())
        return kLibraryBadSource;
    // The whole chunk with its header and pad byte: a body of 21 bytes makes 33, rounded up to 34.
    const int64_t size = ItemChunkSize(body);
    if (size > INT32_MAX / 4)
        return kLibraryTooLarge;
    LibraryImage image;
    if (int r = image.Load(file); r != 0)
        return r;
    ChunkStream* s = image.Stream();
    int32_t at = 0;
    if (index < GetCount()) {
        // The item that will follow must be where the index says.
        if (int r = SeekItem(s, index); r != 0)
            return r;
        LeaveItem(s);
        at = GetItem(index)->GetOffset() - 12;
        // Opens a gap of exactly the chunk's size, which the writing below then fills; otherwise
        // it would overwrite the item that follows.
        if (int r = s->InsertBytes(at, int32_t(size)); r != 0)
            return r;
    } else {
        at = EvenUp(image.CatEnd());
        int32_t fileSize = 0;
        s->GetSize(&fileSize);
        // Whatever follows the library's chunk (nothing, in a library this editor wrote) stays
        // behind the new item.
        if (at > fileSize)
            return kLibraryOutOfStep;
        // At the very end of the file no gap is needed, as the writing extends the stream.
        if (at < fileSize)
            if (int r = s->InsertBytes(at, int32_t(size)); r != 0)
                return r;
    }
    s->SetMode(1);
    int r = s->Seek(at);
    if (r == 0)
        r = s->BeginChunk(kTagLibraryForm);
    if (r == 0) {
        int32_t type = kTagLibraryType;
        r = s->TransferValue(&type, kValueInt32);
        if (r == 0) {
            void* bytes = source->GetBuffer()->Lock();
            r = s->TransferBytes(bytes, body);
            source->GetBuffer()->Unlock();
        }
        s->EndChunk();
    }
    // The chunk must end exactly where its computed size says, since the gap, the library's length
    // and the later offsets all use that size.
    if (r == 0 && s->GetPosition() != at + size)
        r = -1;
    if (r != 0)
        return r < 0 ? r : -1;
    // The new item is read back as it was stored.
    s->SetMode(0);
    // Reading it back gives the item its offset, length, name and icon by the same path as a full
    // reading.
    s->Seek(at);
    s->ClearChunkError();
    LibraryItem* item = nullptr;
    if (s->NextChunk() != kTagLibraryForm)
        return kLibraryDamaged;
    r = ReadOneItem(s, &item);
    s->EndChunk();
    if (r == 0 && !item)
        r = kLibraryDamaged;
    // Position 4 holds the length of the 'CAT ' chunk, which must cover the new item before the
    // file is saved.
    if (r == 0)
        r = image.AddToLength(4, int32_t(size));
    if (r == 0)
        r = image.Commit();
    if (r != 0) {
        // Reading back may have taken cache slots, which the item's destructor does not give back.
        // TakeIcon ends the item's ownership first, so that DropIcon and the destructor don't both
        // free the pictures.
        if (auto* iconItem = dynamic_cast<LibraryIconItem*>(item))
            DropIcon(iconItem->TakeIcon());
        delete item;
        return r;
    }
    // The list changes only now that the file is saved. The new item already has its right offset,
    // so the shift starts with the one after it.
    items_.insert(items_.begin() + index, item);
    ShiftOffsets(index + 1, int32_t(size));
    return 0;
}

int LibraryIndex::DeleteItem(File* file, int32_t index)
{
    LibraryItem* item = GetItem(index);
    if (!item)
        return kLibraryBadIndex;
    LibraryImage image;
    if (int r = image.LoadAtItem(file, this, index); r != 0)
        return r;
    ChunkStream* s = image.Stream();
    // The item was opened just to check its place; it is closed before its bytes are removed.
    LeaveItem(s);
    const int32_t at = item->GetOffset() - 12;
    // Includes the header and any pad byte, so the next item moves to exactly where this one
    // began.
    const int64_t size = ItemChunkSize(item->GetLength());
    if (at + size > image.CatEnd() + 1)
        return kLibraryOutOfStep;
    int r = s->DeleteBytes(at, int32_t(size));
    if (r == 0)
        r = image.AddToLength(4, -int32_t(size));
    if (r == 0)
        r = image.Commit();
    if (r != 0)
        return r;
    // After the erase the following item has this index, so the shift starts at `index` and not
    // one later.
    items_.erase(items_.begin() + index);
    delete item;
    ShiftOffsets(index, -int32_t(size));
    return 0;
}

// Grows or shrinks an item's bytes by `delta` at `at`, writes the new chunk there, mends the
// item's and the file's lengths and commits the whole image; 0, or the failure (never positive).
static int ReplaceItemBytes(LibraryImage& image, int32_t form, int32_t at, int32_t delta,
    const std::function<int()>& write)
{
    // The caller must have closed the item first, and `write` must write exactly the bytes the new
    // chunk takes up, because nothing here measures them.
    ChunkStream* s = image.Stream();
    int r = 0;
    if (delta > 0)
        r = s->InsertBytes(at, delta);
    else if (delta < 0)
        r = s->DeleteBytes(at, -delta);
    s->SetMode(1);
    if (r == 0)
        r = s->Seek(at);
    if (r == 0)
        r = write();
    // The 'FORM' length is 4 bytes into the item and the library's is at 4. Both lie before `at`,
    // so the inserted or deleted bytes have not moved them.
    if (r == 0)
        r = image.AddToLength(form + 4, delta);
    if (r == 0)
        r = image.AddToLength(4, delta);
    if (r == 0)
        r = image.Commit();
    return r == 0 ? 0 : (r < 0 ? r : -1);
}

// Puts one chunk of an item in place of the first with the same tag, or adds it. `size` is the
// even size of the new chunk with its header, and must match what `write` writes.
int LibraryIndex::ReplaceItemChunk(File* file, int32_t index, int32_t tag, int32_t size,
    const std::function<int(ChunkStream*)>& write)
{
    // May be null here, but LoadAtItem refuses a bad index before the pointer is used.
    LibraryItem* item = GetItem(index);
    LibraryImage image;
    if (int r = image.LoadAtItem(file, this, index); r != 0)
        return r;
    ChunkStream* s = image.Stream();
    const int32_t form = item->GetOffset() - 12;
    s->SetVersion(0);
    int32_t kind = 0;
    int r = ReadFailure(s->TransferValue(&kind, kValueInt32));
    int32_t at = s->GetPosition();
    int32_t old = -1;
    // A new chunk goes after the last 'NAME' or 'VERS' before the first of its tag, else after
    // the kind word.
    while (r == 0) {
        int32_t found = 0;
        r = NextItemChunk(s, &found);
        if (found == 0)
            break;
        if (found == tag) {
            // The stream gives the start of the chunk's data; the 8 bytes of header before it are
            // replaced as well.
            at = s->GetChunkStart() - 8;
            old = EvenUp(s->GetChunkLength()) + 8;
            s->EndChunk();
            break;
        }
        // The version chunk is read and not just skipped, as in ReadOneItem.
        if (found == kTagLibraryVersion)
            r = ReadFailure(TransferVersion1(s));
        s->EndChunk();
        if (found == kTagLibraryVersion || found == kTagLibraryName)
            at = s->GetPosition();
    }
    LeaveItem(s);
    if (r != 0)
        return r;
    // Renaming "abc" to "abcdef" replaces 12 bytes by 16, so the delta is 4; with no old chunk the
    // whole size is added.
    const int32_t delta = old < 0 ? size : size - old;
    r = ReplaceItemBytes(image, form, at, delta, [&] { return write(s); });
    if (r != 0)
        return r;
    // The item's own offset stays, as the change lies behind it; only its length and the offsets
    // of later items move.
    item->SetLength(item->GetLength() + delta);
    ShiftOffsets(index + 1, delta);
    return 0;
}

int LibraryIndex::RenameItem(File* file, int32_t index, const char* name)
{
    LibraryItem* item = GetItem(index);
    if (!item)
        return kLibraryBadIndex;
    // Null is stored as an empty name, so after a rename the item counts as named.
    const std::string newName = std::string(name ? name : "").substr(0, 255);
    const int32_t size = int32_t((newName.size() + 2) & ~size_t(1)) + 8;
    const int r = ReplaceItemChunk(file, index, kTagLibraryName, size,
        [&](ChunkStream* s) { return WriteNameChunk(s, newName); });
    // The name in memory changes only once the file has it.
    if (r == 0)
        item->SetName(newName.c_str());
    return r;
}

int LibraryIndex::WriteIcon(File* file, int32_t index, const LibraryIcon& icon)
{
    LibraryItem* item = GetItem(index);
    if (!item)
        return kLibraryBadIndex;
    // The chunk is built in memory first because ReplaceItemChunk needs its size before any byte
    // of the library moves.
    ChunkStream chunk(1);
    const int built = BuildIconChunk(&chunk, icon);
    // The item shows the new icon whatever the file takes; the pictures stay the caller's.
    if (auto* iconItem = dynamic_cast<LibraryIconItem*>(item))
        iconItem->SetIcon(icon, false);
    // By now the item already has the new icon, so a failure here or in the file affects only what
    // is stored.
    if (built != 0)
        return built < 0 ? built : -1;
    int32_t size = 0;
    chunk.GetSize(&size);
    return ReplaceItemChunk(file, index, kTagLibraryIcon, EvenUp(size), [&](ChunkStream* s) {
        int32_t n = 0;
        chunk.GetSize(&n);
        // The finished chunk already has its own header, so its bytes are copied as they are.
        void* bytes = chunk.GetBuffer()->Lock();
        const int written = s->TransferBytes(bytes, n);
        chunk.GetBuffer()->Unlock();
        return written;
    });
}

// Copies the item's data as stored, from the kind word to its end, without the 'FORM' header, the
// type word or a pad byte.
int LibraryIndex::ReadItemBody(File* file, int32_t index, ChunkStream* out)
{
    const LibraryItem* item = GetItem(index);
    if (!item)
        return kLibraryBadIndex;
    if (!out)
        return -1;
    LibraryImage image;
    if (int r = image.LoadAtItem(file, this, index); r != 0)
        return r;
    ChunkStream* s = image.Stream();
    LeaveItem(s);
    // Points into the image's buffer, so it is good only while the image lives and is not resized;
    // the copy is made before returning.
    const void* bytes = static_cast<const uint8_t*>(s->GetBuffer()->ItemPtr(0)) + item->GetOffset();
    out->SetMode(1);
    return out->TransferBytes(const_cast<void*>(bytes), item->GetLength());
}

int ReadLibraryFile(const char* path, LibraryIndex* index, Controller* reader)
{
    if (!path || !index)
        return -1;
    // Cleared before the file is opened, so after a failure to load it the index is empty and does
    // not still show the old items.
    index->Destroy();
    ChunkStream stream(1);
    if (int r = LoadLibraryBytes(path, &stream); r != 0)
        return r;
    // "Reading NAME", a long name cut to its first 29 characters.
    std::string name = path;
    name = name.substr(name.find_last_of('/') + 1);
    if (name.size() >= 29)
        name = name.substr(0, 29) + "...";
    int32_t total = 0;
    stream.GetSize(&total);
    if (LibraryProgress.open)
        LibraryProgress.open("Kelbor Gridwork", ("Reading " + name).c_str(), total);
    // A reader, when given, runs the transfer in place of the index. The progress is closed
    // whatever the result.
    const int r = reader ? reader->Transfer(&stream) : index->Transfer(&stream);
    if (LibraryProgress.close)
        LibraryProgress.close();
    return r;
}

int WriteNewLibraryFile(const char* path)
{
    if (!path || !*path)
        return -1;
    // An index without items writes just the 'CAT ' header and the type word, the smallest file
    // that LibraryImage::Load accepts.
    ChunkStream stream(1);
    LibraryIndex empty;
    if (int r = empty.Transfer(&stream); r != 0)
        return r;
    int32_t size = 0;
    stream.GetSize(&size);
    const void* bytes = stream.GetBuffer()->Lock();
    // Goes through a replacing write, and any failure of it is reported as the one result
    // kLibraryWriteFailed.
    const int r = WriteFileReplacing(path, bytes, size_t(size));
    stream.GetBuffer()->Unlock();
    return r == kFileOk ? 0 : kLibraryWriteFailed;
}
