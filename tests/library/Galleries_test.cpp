#include "LibraryFixture.h"

#include "library/Galleries.h"
#include "model/TextureStore.h"

using namespace libtest;

namespace {

class GalleriesTest : public LibraryTestBase {
protected:
    // Names as long as the file system allows, as the program measures at start-up.
    void SetUp() override
    {
        LibraryTestBase::SetUp();
        InitFileSystemInfo();
    }
    void TearDown() override
    {
        UnloadGalleries();
        LibraryTestBase::TearDown();
    }
    void MakeLibrary(const std::string& name)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        ASSERT_EQ(WriteNewLibraryFile(Path(name).c_str()), 0);
    }
    static std::vector<std::string> Labels(const GalleryList* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            char label[64];
            list->GetLabel(i, label, sizeof label);
            out.push_back(label);
        }
        return out;
    }
};

// The default gallery first, the rest in name order; other files and folders are not listed.
TEST_F(GalleriesTest, TheFoldersBesideTheProgramAreListedDefaultFirst)
{
    for (const char* name : {"3GALLERY/ZOO.AMZ", "3GALLERY/ROOMSNHALLS.AMZ", "3GALLERY/ARCH.AMZ",
             "2GALLERY/Trims.AMZ"})
        MakeLibrary(name);
    WriteFileBytes(Path("3GALLERY/NOTES.TXT"), Bytes{1});
    std::filesystem::create_directories(Path("3GALLERY/BOX.AMZ"));
    LoadGalleriesFrom(folder_.c_str());
    ASSERT_NE(GalleryList3D(), nullptr);
    EXPECT_EQ(Labels(GalleryList3D()),
        (std::vector<std::string>{"Roomsnhalls 3-D Gallery", "Arch 3-D Gallery", "Zoo 3-D Gallery"}));
    EXPECT_EQ(Labels(GalleryList2D()), std::vector<std::string>{"Trims 2-D Gallery"});
    // Each entry is the library's file, which reads as a library.
    char path[kPathCapacity];
    ASSERT_EQ(GalleryList3D()->Get(1)->GetFullPath(path), 0);
    EXPECT_EQ(std::string(path), Path("3GALLERY/ARCH.AMZ"));
    LibraryIndex index;
    EXPECT_EQ(ReadLibraryFile(path, &index), 0);
    EXPECT_EQ(GalleryList3D()->Get(3), nullptr);
    EXPECT_EQ(GalleryList3D()->Get(-1), nullptr);
    // One empty gallery texture list, current.
    EXPECT_EQ(GalleryTextureListCount(), 1);
    ASSERT_NE(CurrentGalleryTextureList(), nullptr);
    EXPECT_EQ(CurrentGalleryTextureList()->GetCount(), 0);
    EXPECT_EQ(CurrentGallery3D(), 0);

    // A second load keeps the lists as they are.
    MakeLibrary("3GALLERY/BELL.AMZ");
    GalleryList* before = GalleryList3D();
    LoadGalleriesFrom(folder_.c_str());
    EXPECT_EQ(GalleryList3D(), before);
    EXPECT_EQ(GalleryList3D()->GetCount(), 3);

    UnloadGalleries();
    EXPECT_EQ(GalleryList3D(), nullptr);
    EXPECT_EQ(GalleryList2D(), nullptr);
    EXPECT_EQ(GalleryTextureListCount(), 0);
}

TEST_F(GalleriesTest, MissingFoldersGiveEmptyLists)
{
    LoadGalleriesFrom(Path("nowhere").c_str());
    ASSERT_NE(GalleryList2D(), nullptr);
    ASSERT_NE(GalleryList3D(), nullptr);
    EXPECT_EQ(GalleryList2D()->GetCount(), 0);
    EXPECT_EQ(GalleryList3D()->GetCount(), 0);
    EXPECT_EQ(GalleryList3D()->Get(0), nullptr);
}

// Adding a gallery that sorts before the current one keeps the same gallery current; labels are
// cut to the caller's buffer.
TEST_F(GalleriesTest, SortedInsertionKeepsTheCurrentGallery)
{
    for (const char* name : {"3GALLERY/MIDDLE.AMZ", "3GALLERY/ZENITH.AMZ"})
        MakeLibrary(name);
    LoadGalleriesFrom(folder_.c_str());
    GalleryList* list = GalleryList3D();
    list->SetCurrent(1); // ZENITH
    MakeLibrary("APSE.AMZ");
    File* added = LibraryFileObject(Path("APSE.AMZ"));
    EXPECT_EQ(list->InsertSorted(added), 0);
    EXPECT_EQ(list->GetCurrent(), 2);
    char base[256];
    list->Get(list->GetCurrent())->GetBaseName(base);
    EXPECT_STREQ(base, "ZENITH");
    File* late = LibraryFileObject(Path("ZZZ.AMZ"));
    EXPECT_EQ(list->InsertSorted(late), 3);
    EXPECT_EQ(list->GetCurrent(), 2);

    char small[8];
    EXPECT_EQ(list->GetLabel(0, small, sizeof small), 7);
    EXPECT_STREQ(small, "Apse 3-");
    // Taken out, not closed: the caller frees it.
    File* taken = list->Remove(0);
    EXPECT_EQ(taken, added);
    EXPECT_EQ(list->GetCount(), 3);
    taken->Destroy();
    EXPECT_EQ(list->Remove(9), nullptr);
}

} // namespace
