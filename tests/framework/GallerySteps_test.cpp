// The editor's start-up makes the icon caches and finds the galleries beside the program;
// shut-down frees them again.
#include "ShellFixture.h"

#include "library/Galleries.h"
#include "library/IconCache.h"
#include "library/LibraryIndex.h"
#include "library/LibrarySteps.h"
#include "framework/GallerySteps.h"
#include "platform/Path.h"

#include <unistd.h>

namespace {

TEST_F(ShellTest, StartUpMakesTheIconCachesAndFindsTheGalleries)
{
    // A 3-D gallery beside the program, as a person would put one there.
    char program[kPathCapacity] = {};
    ProgramDirectory(program);
    const std::filesystem::path folder = std::filesystem::path(program) / "3GALLERY";
    const bool made = std::filesystem::create_directories(folder);
    const std::string name = "STARTUP" + std::to_string(getpid());
    const std::string library = (folder / (name + ".AMZ")).string();
    ASSERT_EQ(WriteNewLibraryFile(library.c_str()), 0);

    InstallGallerySteps();
    ASSERT_EQ(GetIconCache(3, false), nullptr);
    ASSERT_EQ(GalleryList3D(), nullptr);
    ASSERT_EQ(Start(""), 0);
    for (int kind : {2, 3})
        for (bool mono : {false, true}) {
            ASSERT_NE(GetIconCache(kind, mono), nullptr);
            EXPECT_EQ(GetIconCache(kind, mono)->GetCapacity(), kIconCacheCapacity);
            EXPECT_NE(GetIconCache(kind, mono)->GetStrip(), nullptr);
        }
    ASSERT_NE(GalleryList3D(), nullptr);
    ASSERT_NE(GalleryList2D(), nullptr);
    bool found = false;
    for (int32_t i = 0; i < GalleryList3D()->GetCount(); ++i) {
        char base[256];
        GalleryList3D()->Get(i)->GetBaseName(base);
        found = found || name == base;
    }
    EXPECT_TRUE(found) << "the gallery beside the program is listed";
    EXPECT_EQ(CurrentGalleryTextureList() != nullptr, true);
    // A library read in the running editor goes through its progress window.
    ASSERT_NE(LibraryProgress.open, nullptr);
    LibraryIndex index;
    EXPECT_EQ(ReadLibraryFile(library.c_str(), &index), 0);
    EXPECT_EQ(GetProgressWindow(), nullptr) << "closed again";
    Stop();
    EXPECT_EQ(GetIconCache(3, false), nullptr);
    EXPECT_EQ(GetIconCache(2, true), nullptr);
    EXPECT_EQ(GalleryList3D(), nullptr);
    EXPECT_EQ(CurrentGalleryTextureList(), nullptr);
    SetGallerySteps(GallerySteps());
    OpenLibraryFileHook = nullptr;
    LibraryProgress = LibraryProgressHooks();

    std::filesystem::remove(library);
    if (made)
        std::filesystem::remove(folder);
}

} // namespace
