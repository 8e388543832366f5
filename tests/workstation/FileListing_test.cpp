// What the file list shows apart from its window: size and date texts, the order of each sort
// key, and which entries of a directory are listed.
#include "workstation/views/FileListing.h"

#include "WorkstationFixture.h"
#include "LocalTime.h"
#include "workstation/app/PathText.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

namespace fs = std::filesystem;

TEST(FileListingTest, SizeTextRoundsUpToKilobytesGroupedInThousands)
{
    // A started kilobyte counts in full: 1024 bytes give 1KB and 1025 give 2KB. The values beyond
    // 32 bits check that nothing is cut off on the way, and a negative size shows as 0KB.
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {{0, "0KB"}, {1, "1KB"}, {1024, "1KB"}, {1025, "2KB"}, {1048576, "1,024KB"},
        {1500 * 1024, "1,500KB"}, {2147483647, "2,097,152KB"}, {4294967296LL, "4,194,304KB"},
        {(int64_t)1 << 40, "1,073,741,824KB"}, {999 * 1024, "999KB"}, {-5, "0KB"}};
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(FileListingTest, DateTextIsMonthFirstOrDayFirstWithATwelveHourClock)
{
    // Built from local clock values, so the text is the same in any time zone. 21:05 becomes 9:05
    // PM, with no leading zero on month, day or hour but two digits for minutes and year.
    time_t t = testtime::LocalTime(1997, 3, 14, 21, 5);
    EXPECT_EQ(FormatDate(t, false), "3/14/97 9:05 PM");
    EXPECT_EQ(FormatDate(t, true), "14/3/97 9:05 PM");
    EXPECT_EQ(FormatDate(testtime::LocalTime(2003, 12, 1, 11, 59), false), "12/1/03 11:59 AM");
}

namespace {

listiteminfo Item(
    int kind, const char* name, int size, int64_t modified, const char* type, const char* path)
{
    listiteminfo i;
    i.kind = kind;
    i.name = name;
    i.size = size;
    i.modified = modified;
    i.type_name = type;
    i.path = path;
    return i;
}

// Reduces the items to their names, so a whole order can be compared in one step and a failure
// prints it.
std::vector<std::string> Names(const std::vector<listiteminfo>& items)
{
    std::vector<std::string> names;
    for (const listiteminfo& i : items)
        names.push_back(i.name);
    return names;
}

} // namespace

TEST(FileListingTest, EachKeySortsDirectoriesFirstThenFilesWithNameAsTie)
{
    // Ties are built in: A.bsp and b.wad share the size 500, and A.bsp and noext share the date
    // 300. In both pairs the name has to decide.
    std::vector<listiteminfo> items = {
        Item(kFileItem, "b.wad", 500, 100, "Wad", "/q/b.wad"),
        Item(kFileItem, "A.bsp", 500, 300, "Level Map", "/q/A.bsp"),
        Item(kFileItem, "c.txt", 10, 200, "Text", "/q/c.txt"),
        Item(kDirectoryItem, "maps", 0, 0, "Directory", "/q/maps/"),
        Item(kFileItem, "noext", 20, 300, "Zed", "/q/noext"),
    };
    // Size and date run from large to small. By size that is 500, 500, 20, 10, and by date 300,
    // 300, 200, 100. The other keys ascend, and the directory stays in front for every key.
    const struct {
        int key;
        std::vector<std::string> order;
    } cases[] = {
        {kSortName, {"maps", "A.bsp", "b.wad", "c.txt", "noext"}},
        {kSortSize, {"maps", "A.bsp", "b.wad", "noext", "c.txt"}},
        {kSortType, {"maps", "A.bsp", "c.txt", "b.wad", "noext"}},
        {kSortModified, {"maps", "A.bsp", "noext", "c.txt", "b.wad"}},
        // Extension: the path after its last dot; without one, the whole path ("/q/noext").
        {kSortExtension, {"maps", "noext", "A.bsp", "c.txt", "b.wad"}},
    };
    for (const auto& c : cases) {
        // Sorts a fresh copy, so each key starts from the same unsorted order and does not profit
        // from the previous sort.
        std::vector<listiteminfo> sorted = items;
        SortItems(sorted, c.key);
        EXPECT_EQ(Names(sorted), c.order) << "key " << c.key;
    }
    // An unknown key makes two different items equal, without falling back on their names.
    EXPECT_EQ(CompareItems(items[0], items[1], 9), 0);
}

class ListDirectoryTest : public WorkstationTest {};

TEST_F(ListDirectoryTest, ListsPlainDirectoriesAndKnownFilesThatAreNotHidden)
{
    // One file has its extension in capitals, one is to be hidden by the settings and one has a
    // type the settings do not know.
    for (const char* name : {"d/A.BSP", "d/b.wad", "d/readme.txt", "d/skip.wad", "d/odd.zzz"})
        WriteBytes(name, "x");
    fs::create_directories(Path("d/maps"));
    fs::create_directories(Path("d/hidden"));
    fs::create_directories(Path("d/.dot"));
    fs::create_directories(Path("d/locked"));
    // Takes the write permission away. Of the directories made here, maps is the one expected in
    // the list: the hidden, dotted, locked and linked ones stay out.
    chmod(Path("d/locked").c_str(), 0555);
    fs::create_directory_symlink(Path("d/maps"), Path("d/link"));
    WorkstationSettings s;
    s.m_ValidFileTypes = {{"bsp", "Level Map"}, {"wad", "Wad"}, {"txt", "Text"}, {"wad", "Again"}};
    // The exception is stored in small letters although the name is given in capitals, so it has
    // to match skip.wad whatever the case.
    s.m_FileExceptions = {{LowerText(Path("d/SKIP.wad"))}};
    std::vector<listiteminfo> items;
    ASSERT_TRUE(ListDirectory(Path("d/"), s, {Path("d/HIDDEN/")}, &items));
    // Unsorted, the files come type by type in the types' order, then the directories.
    std::vector<std::string> kinds;
    for (const listiteminfo& i : items)
        kinds.push_back(i.type_name);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Level Map", "Wad", "Text", "Again", "Directory"}));
    SortItems(items, kSortName);
    // The doubled extension lists its file twice, once per type.
    EXPECT_EQ(
        Names(items), (std::vector<std::string>{"maps", "A.bsp", "b.wad", "b.wad", "readme.txt"}));
    EXPECT_EQ(items[0].path, Path("d/maps/"));
    // The path keeps the spelling on disk, A.BSP, while the name shown is A.bsp. Opening the file
    // on a case-sensitive system depends on that difference.
    EXPECT_EQ(items[1].path, Path("d/A.BSP"));
    EXPECT_EQ(items[1].size, 1);
    chmod(Path("d/locked").c_str(), 0755);

    // A directory that cannot be read answers false, so the caller can tell it from one with
    // nothing to list.
    EXPECT_FALSE(ListDirectory(Path("gone/"), s, {}, &items));
}

TEST_F(ListDirectoryTest, SizesPastTwoGigabytesAreKeptWhole)
{
    // A sparse file takes no room on disk.
    const int64_t size = (int64_t)1 << 32;
    WriteBytes("big/huge.pak", "");
    // Exactly 2^32 bytes, which would turn into 0 in a 32-bit field, so the checks below catch a
    // size narrowed anywhere on the way.
    fs::resize_file(Path("big/huge.pak"), (uintmax_t)size);
    WorkstationSettings s;
    s.m_ValidFileTypes = {{"pak", "Pack"}};
    std::vector<listiteminfo> items;
    ASSERT_TRUE(ListDirectory(Path("big/"), s, {}, &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].size, size);
    listiteminfo one;
    ASSERT_TRUE(FileRecord(Path("big/huge.pak"), s, &one));
    EXPECT_EQ(one.size, size);
    EXPECT_EQ(SizeText(one.size), "4,194,304KB");
}

TEST_F(ListDirectoryTest, FileRecordTakesTheKnownTypeOrTheExtension)
{
    WriteBytes("f/New.WAD", std::string(2000, 'w'));
    WriteBytes("f/x.abc", "");
    WorkstationSettings s;
    s.m_ValidFileTypes = {{"wad", "Wad Archive"}};
    listiteminfo i;
    ASSERT_TRUE(FileRecord(Path("f/New.WAD"), s, &i));
    EXPECT_EQ(i.type_name, "Wad Archive");
    EXPECT_EQ(i.size, 2000);
    EXPECT_EQ(i.kind, kFileItem);
    ASSERT_TRUE(FileRecord(Path("f/x.abc"), s, &i));
    // An unknown extension serves as the type itself. ListDirectory would leave such a file out,
    // but a record can still be made for it.
    EXPECT_EQ(i.type_name, "abc");
    // Without an extension there is no type, whatever dots the folders' names hold.
    WriteBytes("f.d/README", "r");
    ASSERT_TRUE(FileRecord(Path("f.d/README"), s, &i));
    EXPECT_EQ(i.type_name, "");
    // A name all in capitals is shown with just its first letter large, as A.BSP was above.
    EXPECT_EQ(i.name, "Readme");
    EXPECT_FALSE(FileRecord(Path("f/none.wad"), s, &i));
    // The folder is given in the other case and still matches. An empty folder, in the last check,
    // contains nothing.
    EXPECT_TRUE(LiesIn(Path("f/x.abc"), Path("F/")));
    EXPECT_FALSE(LiesIn(Path("f/x.abc"), Path("g/")));
    EXPECT_FALSE(LiesIn(Path("f/x.abc"), ""));
}
