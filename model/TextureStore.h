// The textures of a document: the list that holds its entries, the images that give them pixels
// (shared between entries of one file), and the global context that numbers textures while a
// document's texture table is written or read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/TextureServices.h"
#include "platform/OwnedOffscreen.h"
#include "win32/windows.h"

class ChunkStream;
class File;
class K_Offscreen;
class TextureEntry;

// Entries of one document, gallery or library; entries leave the list when destroyed.
class TextureList {
public:
    TextureList() = default;
    ~TextureList() = default;
    TextureList(const TextureList&) = delete;
    TextureList& operator=(const TextureList&) = delete;

    int32_t GetCount() const { return int32_t(entries_.size()); }
    TextureEntry* Get(int32_t i) const { return entries_[size_t(i)]; }
    TextureEntry* FindByName(const char* name) const;
    void Append(TextureEntry* entry) { entries_.push_back(entry); }
    void Remove(TextureEntry* entry);
    // dropReference: each entry gives up one holder first; entries no longer held are destroyed.
    void DeleteAll(int dropReference);
    // Orders the entries by name, byte-wise.
    void Sort();
    // Empty, with no owner.
    void Init();
    // Gives back the list's storage; the entries themselves are left alone.
    void Destroy();
    size_t Room() const { return entries_.capacity(); }

    void* owner = nullptr;

private:
    std::vector<TextureEntry*> entries_;
};

// The program-wide texture list, there from start-up to shut-down; null outside.
TextureList* GlobalTextureList();
void SetGlobalTextureList(TextureList* list);

constexpr int32_t kMaxTextures = 300;

enum : int32_t {
    kImageMemory = 1,
    kImageBmp = 5,
    kImagePngFile = 7,
    kImageWad = 9,
};

// Where a texture's picture comes from, its frames (frame 0 at a power-of-two size, then up to
// nine halved levels) and its size text.
class ImageSource {
public:
    explicit ImageSource(int32_t kind);
    virtual ~ImageSource();

    int32_t Kind() const { return kind_; }
    bool IsFileBased() const
    {
        return kind_ == kImageBmp || kind_ == kImagePngFile || kind_ == kImageWad;
    }
    // The picture read from the source (frame 0 when held); the caller owns a picture that is
    // not frame 0 (TakeRead).
    int LoadPicture(K_Offscreen** picture);
    // What the caller of LoadPicture owns: the picture, or nothing when it is frame 0.
    OwnedOffscreen<> TakeRead(K_Offscreen* picture) const
    {
        return OwnedOffscreen<>(picture != frames_[0].get() ? picture : nullptr);
    }
    void ReleaseFrames(int first);
    // Every frame held locked (nesting) while a picture is made from it, then unlocked.
    void LockPixels();
    void UnlockPixels();
    // Fits the picture into the 32 x 32 thumbnail keeping its aspect; the rectangle it took.
    int MakeThumbnailFrom(K_Offscreen* picture, K_Offscreen* thumbnail, RECT* rect);
    int MakeThumbnail(K_Offscreen* thumbnail, RECT* rect);
    // Memory source: frame 0 from the picture, rounded up to powers of two.
    int SetPixelsFrom(K_Offscreen* picture);
    // Frame 0 scaled down to powers of two and up to `levels` levels; the picture is disposed of.
    int BuildFrames(int levels, K_Offscreen* picture);
    K_Offscreen* GetFrame(int n) const;
    RECT GetFrameRect(int n) const;
    int32_t GetFrameCount() const { return frameCount_; }
    const char* GetTypeText() const;
    const char* GetSizeText() const { return sizeText_; }
    const char* GetPath() const { return path_.c_str(); }
    int SetPath(const char* path);
    void SetLump(const void* lump, int32_t size);
    const std::vector<uint8_t>& GetLump() const { return lump_; }
    // 'TXRF' with the file's reference; nothing for sources without a file.
    int WriteReference(ChunkStream* stream);
    // 'TXPD' with frame 0 as an image record.
    int WritePixels(ChunkStream* stream);

private:
    int32_t kind_;
    OwnedOffscreen<> frames_[10];
    RECT frameRects_[10] = {};
    int32_t frameCount_ = 1;
    char sizeText_[64] = {};
    // Held whole: a Linux path may be longer than any fixed buffer.
    std::string path_;
    std::vector<uint8_t> lump_;
};

class TextureImage {
public:
    explicit TextureImage(int32_t kind);
    ~TextureImage();

    int Load(const char* path, const void* lump, int32_t lumpSize);
    int LoadPixels();
    int MakeThumbnailFrom(K_Offscreen* picture);

    int32_t kind;
    ImageSource* source = nullptr;
    OwnedOffscreen<> thumbnail;
    RECT thumbnailRect = {0, 0, 32, 32};
    int32_t shareCount = 1;
    int32_t pixelUse = 0;
};

// The global texture transfer context.
namespace TextureIO {

void Init();
void Destroy();
TextureImage* NewImage(int32_t kind);
void RemoveImage(TextureImage* image);
// An entry lets go of its image, with the users of it that had its pixels loaded: the image
// drops their pixels when none is left, and goes when no entry shares it.
void ReleaseImage(TextureImage* image, int32_t counted);
TextureImage* FindImageByFile(const char* path);
int32_t ImageCount();
// Whether the image is still in the registry (Destroy empties it at shut-down).
bool HasImage(const TextureImage* image);

void BeginTransfer(ChunkStream* stream, TextureList* list);
void EndTransfer(ChunkStream* stream);
TextureList* BoundList();
int32_t IndexForEntry(TextureEntry* entry);
TextureEntry* EntryForIndex(int32_t index);
// The entries handed out for indexes that no table entry of this transfer filled are taken from
// their users and destroyed; their number.
int32_t DropUnfilledPlaceholders();
// How many entries of the tables read since the transfer began had the name of another entry of
// their table and were given names of their own (UniqueName); the count starts again.
int32_t TakeRenamedEntries();
TextureEntry* FindTexture(const char* name);
// One 'TXTB' chunk written, or the 'TXTB' chunks of the current level read.
int TransferTableChunk(ChunkStream* stream);
int StreamTable(ChunkStream* stream);
int16_t GetEmbedFlag();
void SetEmbedFlag(int16_t value);
bool TransferRunning();
// A texture gallery's read: as BeginTransfer, and a reference whose file is gone drops its
// texture at once.
void BeginGalleryTransfer(ChunkStream* stream, TextureList* list);
bool IsGalleryTransfer();
// A library's end: as EndTransfer without announcing the textures to their document.
void EndLibraryTransfer(ChunkStream* stream);
// The textures of the last texture gallery: a document reference whose file is gone takes the
// gallery's picture of exactly that file. Null for none.
void SetLastGalleryList(TextureList* list);
// Every image in use keeps its pixels locked from the first lock to the matching last unlock.
void LockImages();
void UnlockImages();
int32_t LockDepth();
// The file that references are relative to when the table is read from a copy of it in memory.
void SetReferenceBase(File* base);

} // namespace TextureIO

// Whether the entry's picture now has other rectangles than those its users were mapped by (its
// pixels loaded for a first user, or to be embedded by a save).
bool ImageRectsChanged(const TextureEntry* entry);

// Answers to a texture whose name is taken.
enum : int32_t {
    kTextureUseNew = 1,
    kTextureUseOld = 2,
    kTextureRenameNew = 3,
    kTextureUseAllNew = 4,
    kTextureUseAllOld = 5,
    kTextureRenameAllNew = 6,
};
// Every add command starts with no sticky answer; six buttons when `six`.
void ResetTextureConflicts(bool six);

// Adds one texture of a picture file to the list, asking what to do when the name is taken.
int AddTexture(TextureList* list, const char* name, const char* path, TextureEntry** out);

constexpr int32_t kNotWad2File = 666;

// One lump of a WAD2 file as a texture named as the lump, asking on a taken name.
int AddWadTexture(
    TextureList* list, const WadLumpChoice& lump, const char* wadPath, TextureEntry** out);
// The user picks lumps of the WAD2 file; nothing is added when the list would hold more than
// 300 textures. type: the file's type code ('WAD\0' reads its lumps).
int ImportWadTextures(TextureList* list, const char* wadPath, int32_t type, TextureEntry** out);
// One picture, WAD2, document or library file by its extension, under the progress window.
int AddTextureFile(TextureList* list, const char* path);
// Each path in turn until one fails; then one alert unless the failure was already reported.
int AddTextureFiles(TextureList* list, const std::vector<const char*>& paths);
// A texture gallery: the texture table of the library file read into the list, a texture whose
// file is gone dropped. 0, or the read's failure (the textures read so far stay).
int ReadTextureGallery(TextureList* list, const char* path);
// Non-zero while texture files are being added.
int32_t TextureAddingDepth();
// The file's type code from its extension: 'BMP\0', 'PNG\0', 'WAD\0' and the others; 0 when none.
int32_t TextureTypeForPath(const char* path);
