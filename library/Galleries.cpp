/*
 * Keeps the process-wide set of galleries: two sorted lists of library files, 2-D and 3-D, and one
 * texture list for each texture gallery read. Loading builds folder paths from the program folder,
 * lets the folder listing fill the lists, then reads each texture gallery into memory. All of it
 * sits in one shared state object that the free functions read and change, without locking.
 * Loading must come before the lists are used, and unloading frees everything and resets the state
 * so that loading can run again.
 */
#include "library/Galleries.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/FileRef.h"
#include "platform/Path.h"

namespace {

// The state owns both gallery lists and every entry of textureLists until UnloadGalleries frees
// them. currentTextures only points at one of those entries and is never freed by itself.
struct GalleryState {
    GalleryList* list2D = nullptr;
    GalleryList* list3D = nullptr;
    int32_t current2D = 0;
    int32_t current3D = 0;
    std::vector<TextureList*> textureLists;
    TextureList* currentTextures = nullptr;
    // Where the gallery folders were looked for.
    std::string programFolder;
};

// The state is built at the first call, so it does not depend on the order in which static objects
// of other files are set up.
GalleryState& Galleries()
{
    static GalleryState state;
    return state;
}

} // namespace

void GalleryList::Init()
{
    // Calling Init on a list in use frees its files first, so nothing from the earlier contents is
    // left behind.
    Destroy();
    files_ = DynArray::Create(0, sizeof(File*), 4);
    current_ = -1;
}

void GalleryList::Destroy()
{
    if (!files_)
        return;
    for (int32_t i = 0; i < files_->GetCount(); ++i) {
        File* file = nullptr;
        files_->GetItem(i, &file);
        if (file) {
            if (file->IsOpen())
                file->Close();
            file->Destroy();
        }
    }
    files_->Destroy();
    // The null pointer marks the list as empty, so a second Destroy, such as the one in the
    // destructor, returns at once.
    files_ = nullptr;
    current_ = -1;
}

int32_t GalleryList::GetCount() const { return files_ ? files_->GetCount() : 0; }

File* GalleryList::Get(int32_t i) const
{
    File* file = nullptr;
    if (files_ && i >= 0 && i < files_->GetCount())
        files_->GetItem(i, &file);
    return file;
}

int32_t GalleryList::InsertSorted(File* file)
{
    if (!file)
        return -1;
    if (!files_)
        Init();
    if (!files_)
        return -1;
    // The default gallery the scan put first stays first; the others are in name order.
    int32_t lowest = 0;
    if (File* first = Get(0)) {
        char base[256] = {};
        first->GetBaseName(base);
        std::string upper = base;
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can hold for accented letters.
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        // With the default gallery in front the search starts at 1, so a name that sorts before it
        // still lands behind it.
        lowest = upper == kDefaultGalleryName ? 1 : 0;
    }
    const int32_t place = FindSortedInsertPos(files_, &file, lowest);
    // Keeps current_ on the same file: with current_ 2 and a new file at place 1, it becomes 3. A
    // current_ of -1 is below every valid place and stays -1.
    if (place >= 0 && current_ >= place)
        ++current_;
    return place;
}

// The caller takes over the file and must close and destroy it. current_ is not adjusted here.
File* GalleryList::Remove(int32_t i)
{
    File* file = Get(i);
    if (file)
        files_->RemoveAt(i);
    return file;
}

int32_t GalleryList::GetLabel(int32_t i, char* buffer, int32_t size) const
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    File* file = Get(i);
    if (!file)
        return 0;
    char base[256] = {};
    file->GetBaseName(base);
    std::string label = base;
    for (size_t k = 1; k < label.size(); ++k)
        label[k] = char(std::tolower(static_cast<unsigned char>(label[k])));
    label += threeD_ ? " 3-D Gallery" : " 2-D Gallery";
    // One byte is kept for the terminator. "ROOMSNHALLS" in the 3-D list gives "Roomsnhalls 3-D
    // Gallery", 23 characters; a buffer of 10 receives "Roomsnhal" and the answer is 9.
    const size_t n = std::min(label.size(), size_t(size - 1));
    std::memcpy(buffer, label.data(), n);
    buffer[n] = 0;
    return int32_t(n);
}

void ScanGalleryFolder(GalleryList* list, const char* programFolder, const char* folder,
    const char* defaultName, int32_t type)
{
    if (!list || !folder)
        return;
    if (!list->Files())
        list->Init();
    std::string path = programFolder ? programFolder : "";
    if (!path.empty() && !IsPathSeparator(path.back()))
        path += '/';
    path += folder;
    // A path that would not fit a path buffer is dropped without a report, and the list stays as
    // it was.
    if (path.size() >= size_t(kPathCapacity))
        return;
    PathRecord record;
    record.Set(path.c_str());
    ListFilesOfType(&record, defaultName, type, list->Files());
}

namespace {

// Each texture library (and object library) in the folder "TEXTURES" is one texture gallery,
// its table read into a list of its own; the first is current, the last is the one a document
// looks in for a picture whose file is gone. Without any there is one empty list.
void LoadTextureGalleries(const char* programFolder)
{
    GalleryState& s = Galleries();
    // This list is only a temporary directory of files; its destructor closes and destroys them on
    // return, while the texture lists live on in the state.
    GalleryList files(false);
    files.Init();
    ScanGalleryFolder(&files, programFolder, "TEXTURES", nullptr, kTextureLibraryFileType);
    ScanGalleryFolder(&files, programFolder, "TEXTURES", nullptr, kLibraryFileType);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
        char path[kPathCapacity] = {};
        if (files.Get(i)->GetFullPath(path) != 0)
            continue;
        auto* textures = new TextureList();
        textures->Init();
        ReadTextureGallery(textures, path);
        // The list is kept whatever the read produced, so a gallery with no textures still has an
        // index.
        s.textureLists.push_back(textures);
        TextureIO::SetLastGalleryList(textures);
    }
    // The fallback guarantees at least one entry, which front() below needs, since it is undefined
    // on an empty vector.
    if (s.textureLists.empty()) {
        auto* textures = new TextureList();
        textures->Init();
        s.textureLists.push_back(textures);
    }
    s.currentTextures = s.textureLists.front();
}

} // namespace

void LoadGalleriesFrom(const char* programFolder)
{
    GalleryState& s = Galleries();
    // Both lists are created together, so finding either one means that loading has already been
    // done.
    if (s.list2D || s.list3D)
        return;
    s.programFolder = programFolder ? programFolder : "";
    // The stored folder ends in a separator, or is empty, because GalleryFolderPath appends the
    // gallery folder's name directly: "C:/App" is kept as "C:/App/" and gives "C:/App/3GALLERY".
    if (!s.programFolder.empty() && !IsPathSeparator(s.programFolder.back()))
        s.programFolder += '/';
    s.list2D = new GalleryList(false);
    s.list3D = new GalleryList(true);
    s.list2D->Init();
    s.list3D->Init();
    ScanGalleryFolder(s.list2D, programFolder, "2GALLERY", kDefaultGalleryName, kLibraryFileType);
    ScanGalleryFolder(s.list3D, programFolder, "3GALLERY", kDefaultGalleryName, kLibraryFileType);
    LoadTextureGalleries(programFolder);
}

void LoadGalleries()
{
    char folder[kPathCapacity] = {};
    ProgramDirectory(folder);
    LoadGalleriesFrom(folder);
}

void UnloadGalleries()
{
    GalleryState& s = Galleries();
    delete s.list2D;
    delete s.list3D;
    s.list2D = s.list3D = nullptr;
    // TextureIO must let go of its list before the loop below deletes it, or it would keep a
    // dangling pointer.
    TextureIO::SetLastGalleryList(nullptr);
    for (TextureList* list : s.textureLists) {
        // At shut-down the registry has destroyed every image already.
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (TextureEntry* e = list->Get(i); e->image && !TextureIO::HasImage(e->image))
                e->image = nullptr;
        list->DeleteAll(1);
        list->Destroy();
        delete list;
    }
    s.textureLists.clear();
    s.currentTextures = nullptr;
    s.current2D = s.current3D = 0;
}

GalleryList* GalleryList2D() { return Galleries().list2D; }
std::string GalleryFolderPath(int kind)
{
    return Galleries().programFolder + (kind == 3 ? "3GALLERY" : "2GALLERY");
}
GalleryList* GalleryList3D() { return Galleries().list3D; }
// Answers a reference that callers write through. No range check happens here, so a reader must
// compare the value with the list's count, as GallerySelectorShownEntry does.
int32_t& CurrentGallery2D() { return Galleries().current2D; }
int32_t& CurrentGallery3D() { return Galleries().current3D; }
int32_t GalleryTextureListCount() { return int32_t(Galleries().textureLists.size()); }
TextureList* CurrentGalleryTextureList() { return Galleries().currentTextures; }

int SelectGalleryTextureList(int32_t index)
{
    GalleryState& s = Galleries();
    // A rejected index leaves the current list as it was. Before loading there are no lists, so
    // every index is rejected.
    if (index < 0 || index >= int32_t(s.textureLists.size()))
        return -1;
    s.currentTextures = s.textureLists[size_t(index)];
    return 0;
}
