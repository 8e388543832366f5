/*
 * Tests taking a file path apart and putting it together again. A path becomes either a record
 * with the lengths of its directory, name and extension, or a list of folder components, deepest
 * first, from which a record can be rebuilt. Both kinds of slash count as separators. Text too
 * long for a record or for the file system is refused, not shortened, and the tests that change
 * the global g_fileSystem put it back.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Services.h"

namespace {

std::vector<std::string> Components(DynArray* list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->GetCount(); i++) {
        // An item is a length byte followed by that many characters, so it cannot be read as a C
        // string.
        const uint8_t* c = static_cast<const uint8_t*>(list->ItemPtr(i));
        out.emplace_back(reinterpret_cast<const char*>(c + 1), c[0]);
    }
    return out;
}

TEST(PathTest, ExtensionOffset)
{
    // The offset is that of the first character after the dot in the last component, or the path's
    // length when no extension is found. Dots in folder names do not count, the four letters of
    // .tiff are not taken as an extension, and a dot at the very end gives 0 instead of the
    // length.
    struct Case {
        const char* path;
        int offset;
    } cases[] = {
        {"C:\\a.b\\file", 11},
        {"file.tiff", 9},
        {"file.bmp", 5},
        {"Level.", 0},
        {"a.b", 2},
        {"/x.y/name", 9},
        {"noext", 5},
        {"", 0},
        {"dir/.ab", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathExtensionOffset(c.path), c.offset) << c.path;
}

TEST(PathTest, DirectoryLengthTakesBothSeparators)
{
    // The length includes the last separator, so the folder part here, drive and Maps, comes to 8
    // characters.
    EXPECT_EQ(PathDirectoryLength("C:\\Maps\\wall.wad", 15), 8);
    EXPECT_EQ(PathDirectoryLength("/maps/wall.wad", 14), 6);
    EXPECT_EQ(PathDirectoryLength("maps\\sub/wall.wad", 17), 9);
    EXPECT_EQ(PathDirectoryLength("wall.wad", 8), 0);
}

TEST(PathTest, RecordLengths)
{
    PathRecord r;
    r.Set("/maps/textures/wall.wad");
    EXPECT_EQ(r.directoryLength, 15);
    // stemEnd is a position in the whole path, 15 + 4 = 19. extensionLength counts the dot,
    // nameLength does not.
    EXPECT_EQ(r.stemEnd, 19);
    EXPECT_EQ(r.nameLength, 4);
    EXPECT_EQ(r.extensionLength, 4);
    EXPECT_EQ(r.fileNameLength, 8);
    char buffer[kPathCapacity];
    r.GetFileName(buffer);
    EXPECT_STREQ(buffer, "wall.wad");
    r.GetDirectory(buffer);
    EXPECT_STREQ(buffer, "/maps/textures/");
    int32_t code = 7;
    r.GetTypeCode(&code);
    // The type code comes out in upper case although the path has lower case, while Equals below
    // does tell the cases apart.
    EXPECT_EQ(code, MakeTag("WAD"));
    EXPECT_EQ(r.Equals("/maps/textures/wall.wad"), 1);
    EXPECT_EQ(r.Equals("/maps/textures/wall.WAD"), 0);
    r.Set("/maps/README");
    code = 7;
    r.GetTypeCode(&code);
    EXPECT_EQ(code, 7) << "no extension stores nothing";
    EXPECT_EQ(r.extensionLength, 0);
    PathRecord copy;
    PathRecord::Copy(&copy, &r);
    EXPECT_EQ(copy.Equals("/maps/README"), 1);
    ClearPathRecord(&copy);
    EXPECT_EQ(copy.text[0], 0);
    EXPECT_EQ(copy.fileNameLength, 0);
    // A path the record cannot hold whole leaves it empty: cut, it would name another file.
    std::string tooLong(400, 'a');
    r.Set(tooLong.c_str());
    EXPECT_EQ(r.text[0], 0);
    EXPECT_EQ(r.fileNameLength, 0);
    const std::string fits(size_t(kPathCapacity - 1), 'b');
    r.Set(fits.c_str());
    EXPECT_EQ(std::string(r.text), fits);
}

TEST(PathTest, RelatedDocumentTypes)
{
    struct Case {
        const char* path;
        int related;
    } cases[] = {
        {"a.kvr", 1},
        {"a.AMK", 1},
        {"a.rcb", 1},
        {"a.amq", 1},
        {"a.gwx", 0},
        {"a", 0},
    };
    for (const Case& c : cases) {
        PathRecord r;
        r.Set(c.path);
        EXPECT_EQ(IsRelatedDocumentType(&r), c.related) << c.path;
    }
}

TEST(PathTest, SplitAndRebuildWindowsFolder)
{
    DynArray* list = SplitPathComponents("C:\\Maps\\Textures\\");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Components(list), (std::vector<std::string>{"Textures", "Maps", "C"}));
    PathRecord r;
    // The -1 only reports that the file does not exist; the record still receives the full path.
    EXPECT_EQ(BuildPathFromComponents(list, "wall.wad", &r), -1) << "no such file here";
    EXPECT_STREQ(r.text, "C:\\Maps\\Textures\\wall.wad");
    EXPECT_EQ(r.directoryLength, 17);
    list->Destroy();
}

TEST(PathTest, SplitPosixFolderEndsAtTheRoot)
{
    DynArray* list = SplitPathComponents("/home/user/maps/");
    // The empty last component stands for the root. It makes the rebuilt path start with a slash,
    // where the C in the Windows list gives a drive.
    EXPECT_EQ(Components(list), (std::vector<std::string>{"maps", "user", "home", ""}));
    PathRecord r;
    BuildPathFromComponents(list, "x.gwx", &r);
    EXPECT_STREQ(r.text, "/home/user/maps/x.gwx");
    DynArray* mixed = SplitPathComponents("/home\\user/");
    EXPECT_EQ(Components(mixed), (std::vector<std::string>{"user", "home", ""}));
    list->Destroy();
    mixed->Destroy();
}

TEST(PathTest, AppendComponentsBuildsBelowTheSharedFolder)
{
    DynArray* base = SplitPathComponents("/work/docs/");
    DynArray* relative = SplitPathComponents("/Textures/");
    // Drops the root component so that only Textures is left to append. The 1 in the call below
    // leaves out the deepest folder of base, docs, so the result is built under /work/.
    relative->RemoveAt(relative->GetCount() - 1);
    PathRecord r;
    AppendComponentsAndBuild(base, relative, 1, "wall.wad", &r);
    EXPECT_STREQ(r.text, "/work/Textures/wall.wad");
    base->Destroy();
    relative->Destroy();
}

TEST(PathTest, FileSystemInfoReadsTheVolume)
{
    FileSystemInfo saved = g_fileSystem;
    // Before the volume is read names are held whole, as Linux holds them.
    EXPECT_EQ(FileSystemInfo{}.maxNameLength, 255);
    EXPECT_EQ(FileSystemInfo{}.maxAppendLength, 255);
    InitFileSystemInfo();
    EXPECT_GT(g_fileSystem.maxNameLength, 8);
    EXPECT_LE(g_fileSystem.maxNameLength, 255);
    EXPECT_EQ(g_fileSystem.maxAppendLength, g_fileSystem.maxNameLength);
    EXPECT_EQ(g_fileSystem.newShell, 1);
    g_fileSystem = saved;
    char program[kPathCapacity];
    ProgramDirectory(program);
    std::string p = program;
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '/');
}

} // namespace

// A file name longer than the file system holds is refused with its name, never cut to one that
// names another file; a name of exactly the limit passes.
TEST(PathTest, NamesLongerThanTheFileSystemHoldsAreRefused)
{
    // Static so that the lambda can reach it without a capture, and cleared because it outlives a
    // single run of the test.
    static std::vector<std::string> alerts;
    alerts.clear();
    AlertBoxHook = [](const char* text) { alerts.push_back(text); };
    FileSystemInfo saved = g_fileSystem;
    g_fileSystem.maxNameLength = 255;
    // The leading slash is not part of the name: 251 + 4 = 255 characters just fit, 252 + 4 = 256
    // do not.
    const std::string fits = "/" + std::string(251, 'n') + ".GWX";
    const std::string over = "/" + std::string(252, 'n') + ".GWX";
    EXPECT_TRUE(PathFitsRecord(fits.c_str()));
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(PathFitsRecord(over.c_str()));
    EXPECT_EQ(alerts, std::vector<std::string>{"The name \"" + over.substr(1)
                          + "\" is too long: a file name of at most 255 characters can be used "
                            "here.  Nothing was read or written through it."});
    g_fileSystem = saved;
    AlertBoxHook = nullptr;
}
