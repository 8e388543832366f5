// The galleries: library files the editor lists for quick use, 2-D and 3-D, found at start-up
// in the folders "2GALLERY" and "3GALLERY" beside the program.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ChunkStream.h"

class DynArray;
class File;
class TextureList;

// The file type of a library: 'AMZ' with a zero fourth byte (extension AMZ).
constexpr int32_t kLibraryFileType = MakeTag("AMZ");
// The file type of a texture library: 'TLB' with a zero fourth byte.
constexpr int32_t kTextureLibraryFileType = MakeTag("TLB");
// The gallery listed first in each folder.
constexpr const char* kDefaultGalleryName = "ROOMSNHALLS";

class GalleryList {
public:
    explicit GalleryList(bool threeD) : threeD_(threeD) {}
    ~GalleryList() { Destroy(); }
    GalleryList(const GalleryList&) = delete;
    GalleryList& operator=(const GalleryList&) = delete;

    void Init();
    // Closes and frees every file, then the list.
    void Destroy();
    int32_t GetCount() const;
    // Null when i is out of range.
    File* Get(int32_t i) const;
    int32_t GetCurrent() const { return current_; }
    void SetCurrent(int32_t i) { current_ = i; }
    // In name order; an insertion at or before the current gallery moves it along.
    int32_t InsertSorted(File* file);
    // Taken out of the list, not closed; null when i is out of range.
    File* Remove(int32_t i);
    // "Name 3-D Gallery": the base name with every letter after the first in lower case, cut to
    // the buffer. Answers the length.
    int32_t GetLabel(int32_t i, char* buffer, int32_t size) const;
    bool IsThreeD() const { return threeD_; }
    // The list's files as the folder listing made them (elements are File*).
    DynArray* Files() const { return files_; }

private:
    DynArray* files_ = nullptr;
    int32_t current_ = -1;
    bool threeD_;
};

// The folder's library files, the default name first and the rest in name order, into the
// list. `programFolder` is the folder the gallery folder lies in.
void ScanGalleryFolder(GalleryList* list, const char* programFolder, const char* folder,
    const char* defaultName, int32_t type);

// Start-up: both lists from the folders beside the program, and the gallery texture lists: one
// for each library in the folder "TEXTURES" beside it (one empty one when there is none), the
// first current. Does nothing when the lists exist already.
void LoadGalleries();
// The same with the gallery folders in `programFolder`.
void LoadGalleriesFrom(const char* programFolder);
// The folder the galleries of the kind (2 or 3) were looked for in at start-up.
std::string GalleryFolderPath(int kind);
// Shut-down: both lists (closing their files) and the gallery texture lists.
void UnloadGalleries();

// Null before LoadGalleries and after UnloadGalleries.
GalleryList* GalleryList2D();
GalleryList* GalleryList3D();
// The galleries the frame shows (initially 0).
int32_t& CurrentGallery2D();
int32_t& CurrentGallery3D();
int32_t GalleryTextureListCount();
TextureList* CurrentGalleryTextureList();
// Texture list `index` of the galleries becomes the current one; -1 when out of range.
int SelectGalleryTextureList(int32_t index);
