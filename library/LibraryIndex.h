// The object library file: a 'CAT ' chunk of type 'KCLP' holding one 'FORM' chunk per item
// (its name, version, icon and preview camera, and the objects as the object clipboard holds
// them), the in-memory index of its items, and the edits that add, delete, rename items and
// store their icons. An edit changes a copy of the file's bytes in memory and puts the result in
// place through a temporary file beside the library, so a failed edit leaves the library whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "win32/windows.h"

class Controller;
class DynArray;
class File;
class IconCache;
class K_Offscreen;

constexpr int32_t kTagLibraryCat = MakeTag("CAT ");
constexpr int32_t kTagLibraryForm = MakeTag("FORM");
constexpr int32_t kTagLibraryType = MakeTag("KCLP");
constexpr int32_t kTagLibraryName = MakeTag("NAME");
constexpr int32_t kTagLibraryVersion = MakeTag("VERS");
constexpr int32_t kTagLibraryIcon = MakeTag("KRIF");
constexpr int32_t kTagLibraryGroup = MakeTag("CGRP");
constexpr int32_t kTagLibraryBitmap = MakeTag("BMAP");
constexpr int32_t kTagLibraryColours = MakeTag("CMAP");
constexpr int32_t kLibraryKindObject = MakeTag("PRSM");
constexpr int32_t kLibraryKindGroup = MakeTag("PGRP");
constexpr int32_t kLibraryKindFeature = MakeTag("FEAT");

// Results besides 0 and the stream's own.
enum : int {
    kLibraryNotLibrary = 5, // the first chunk is not 'CAT ', or an item chunk is not 'FORM'
    kLibraryBadGroup = -1, // an icon or colour group whose count is not 2, a missing 'CMAP'
    kLibraryDamaged = -6, // a chunk longer than what holds it, a name past its chunk
    kLibraryOutOfStep = -7, // the file no longer agrees with the index: nothing is changed
    kLibraryWriteFailed = -8, // the changed library could not be written; the old one stays
    kLibraryBadIndex = -9,
    kLibraryBadSource = -10, // an item body without its kind word
    kLibraryTooLarge = -11,
};

// A sentence for a result of reading or editing a library.
const char* LibraryResultText(int result);

// Tests: asked before each block of a changed library is written, with the bytes written so far
// and the block's size; a non-zero answer fails the write as a full disk would.
extern int (*LibraryWriteFailHook)(int64_t written, int32_t bytes);

// The progress window while a library is read: opened with the message, the line and the
// total, moved to the position read after each item, closed at the end. The editor installs
// its progress window (InstallGallerySteps); without it reading shows nothing.
struct LibraryProgressHooks {
    void (*open)(const char* message, const char* line, int32_t total) = nullptr;
    void (*step)(int32_t position) = nullptr;
    void (*close)() = nullptr;
};
extern LibraryProgressHooks LibraryProgress;

struct LibraryTriple {
    int16_t x = 0, y = 0, z = 0;
    bool operator==(const LibraryTriple&) const = default;
};

class LibraryItem {
public:
    LibraryItem() = default;
    virtual ~LibraryItem() = default;
    LibraryItem(const LibraryItem&) = delete;
    LibraryItem& operator=(const LibraryItem&) = delete;

    // Null for an unnamed item.
    const char* GetName() const { return named_ ? name_.c_str() : nullptr; }
    void SetName(const char* name);
    void SetLength(int32_t length) { length_ = length; }
    int32_t GetLength() const { return length_; }
    int32_t GetOffset() const { return offset_; }
    void SetOffset(int32_t offset) { offset_ = offset; }
    int32_t GetKind() const { return kind_; }
    void SetKind(int32_t kind) { kind_ = kind; }

private:
    std::string name_;
    bool named_ = false;
    int32_t kind_ = 0;
    // The byte after the item's type word (its FORM's start + 12), and the bytes from there to
    // the end of the FORM's data.
    int32_t offset_ = 0;
    int32_t length_ = 0;
};

// The icon and preview camera of an item, as stored in its 'KRIF' chunk and as a grid cell
// hands them to LibraryIndex::WriteIcon.
struct LibraryIcon {
    LibraryTriple centre, spare1, spare2, cameraPosition, cameraOrientation;
    // Each picture is either a strip of an icon cache (the rectangle is its slot) or an
    // offscreen of its own (the rectangle is the whole picture).
    K_Offscreen* colourPicture = nullptr;
    K_Offscreen* monochromePicture = nullptr;
    RECT colourRect = {0, 0, 0, 0};
    RECT monochromeRect = {0, 0, 0, 0};
    IconCache* colourCache = nullptr;
    IconCache* monochromeCache = nullptr;
};

class LibraryIconItem : public LibraryItem {
public:
    LibraryIconItem() { Init(); }
    // Frees the pictures that are the item's own (not those in a cache, nor those taken over).
    ~LibraryIconItem() override;
    void Init();
    bool HasIcon() const { return icon_.colourPicture != nullptr || icon_.monochromePicture != nullptr; }
    const LibraryIcon& GetIcon() const { return icon_; }
    // The item takes the icon; pictures of its own become the item's to free.
    void SetIcon(const LibraryIcon& icon, bool ownsPictures);
    // Hands the pictures over to the caller (a grid cell), which frees them from then on.
    LibraryIcon TakeIcon();

private:
    void FreeOwnPictures();
    LibraryIcon icon_;
    bool ownsColour_ = false;
    bool ownsMonochrome_ = false;
};

class LibraryIndex {
public:
    LibraryIndex() = default;
    virtual ~LibraryIndex();
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    // Reading: the whole index from the stream. Writing: an empty library (12 bytes).
    int Transfer(ChunkStream* stream);
    // The part inside the 'CAT ' chunk.
    int TransferItems(ChunkStream* stream);
    // With the stream inside a 'FORM' chunk: reads the item and inserts it at index.
    virtual int ReadItem(ChunkStream* stream, int32_t index);

    // The stream stands at the item's offset, inside its FORM; LeaveItem ends the chunk.
    int SeekItem(ChunkStream* stream, int32_t index);
    void LeaveItem(ChunkStream* stream);

    // The edits. Each reads the library's file whole, checks it against the index, changes it
    // in memory and writes it back beside itself; on any failure the file and the index stay as
    // they were and the result says why.
    // An item whose body (kind word first) is the whole of `source`, before item index (at the
    // end when index is the count).
    int InsertItem(File* file, int32_t index, ChunkStream* source);
    int DeleteItem(File* file, int32_t index);
    // At most 255 characters of the name are stored.
    int RenameItem(File* file, int32_t index, const char* name);
    // The icon and camera of item index. The item takes the icon even when the file cannot
    // (pictures of its own stay the caller's).
    int WriteIcon(File* file, int32_t index, const LibraryIcon& icon);

    // The item's body (kind word first) as InsertItem takes it, appended to `out` (the 'COPY' of
    // an item; a copy inserted again is a duplicate).
    int ReadItemBody(File* file, int32_t index, ChunkStream* out);

    void Destroy();
    int32_t GetCount() const { return int32_t(items_.size()); }
    LibraryItem* GetItem(int32_t index) const;

protected:
    virtual bool ReadsIcons() const { return false; }

private:
    // Reads the item the stream stands in (after its FORM header); null item without error for
    // a FORM of another type.
    int ReadOneItem(ChunkStream* stream, LibraryItem** out);
    // Puts the chunk `write` writes (`size` bytes, header included, even) in place of the first
    // `tag` chunk of item index, or adds it where the item has none; then the index follows.
    int ReplaceItemChunk(File* file, int32_t index, int32_t tag, int32_t size,
        const std::function<int(ChunkStream*)>& write);
    void ShiftOffsets(int32_t from, int32_t delta);

    std::vector<LibraryItem*> items_;
};

// The index every library window uses: reading also takes each item's icons, into the current
// icon caches when they are set, else into offscreens of the item's own.
class LibraryIconList : public LibraryIndex {
public:
    int ReadItem(ChunkStream* stream, int32_t index) override;

protected:
    bool ReadsIcons() const override { return true; }
};

// Reads the library file at path into the index (which is emptied first).
// With a reader, the reader's Transfer takes the bytes (a library window fills its index and grid).
int ReadLibraryFile(const char* path, LibraryIndex* index, Controller* reader = nullptr);
// Writes a new, empty library at path, through a temporary file beside it.
int WriteNewLibraryFile(const char* path);
