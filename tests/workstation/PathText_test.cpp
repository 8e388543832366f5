// Display names, path pieces, the names a path can carry, and the folder picker.
#include "workstation/app/PathText.h"

#include "WorkstationFixture.h"
#include "win32/testing_media.h"
#include "workstation/app/Pickers.h"

TEST(PathText, DisplayFormRaisesOnlyNamesWithoutLowerCase)
{
    // A single lower-case letter anywhere leaves the name as it is, so "Progs" and "id1" pass
    // through. Otherwise the first character stays and the rest is lowered, even after a digit or
    // a dot: "3DFX" gives "3dfx", "PAK0.PAK" gives "Pak0.pak".
    struct Case {
        const char* name;
        const char* shown;
    } cases[]
        = {{"ID1", "Id1"}, {"MAPS", "Maps"}, {"id1", "id1"}, {"Progs", "Progs"}, {"3DFX", "3dfx"},
            {"C:", "C:"}, {"", ""}, {"E1M1.BSP", "E1m1.bsp"}, {"PAK0.PAK", "Pak0.pak"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatName(c.name), c.shown) << c.name;
}

TEST(PathText, PiecesOfPaths)
{
    EXPECT_EQ(LastComponent("/games/quake/id1/"), "id1");
    EXPECT_EQ(LastComponent("/games/quake/pak0.pak"), "pak0.pak");
    EXPECT_EQ(LastComponent("id1"), "id1");
    // The parent keeps its trailing separator, so parent plus last component spells the path
    // again; a bare name has an empty parent.
    EXPECT_EQ(ParentPart("/games/quake/id1"), "/games/quake/");
    EXPECT_EQ(ParentPart("id1"), "");
    EXPECT_EQ(WithSeparator("/games"), "/games/");
    EXPECT_EQ(WithSeparator("/games/"), "/games/");
    // Repeated trailing separators all go, but the root keeps its only one, since stripping it
    // would leave an empty path.
    EXPECT_EQ(WithoutSeparator("/games//"), "/games");
    EXPECT_EQ(WithoutSeparator("/"), "/");
    EXPECT_EQ(ExtensionOf("X.PAK"), "pak");
    EXPECT_EQ(ExtensionOf("archive.tar.GZ"), "gz");
    // Without a dot the whole name, lowered, counts as the extension.
    EXPECT_EQ(ExtensionOf("README"), "readme");
}

TEST(PathText, NamesThatFitAPath)
{
    for (const char* good : {"maps", "e1m1.bsp", "a:b", "x<y>|\"z", "trailing. ", "New Directory"})
        EXPECT_TRUE(NameFitsPath(good)) << good;
    // Empty names, the two dot entries, either slash and the wildcards * and ? are refused.
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "*.pak", "what?"})
        EXPECT_FALSE(NameFitsPath(bad)) << bad;
}

class PickerTest : public WorkstationTest {};

TEST_F(PickerTest, FolderPickerAnswersAPathWithoutItsSeparatorOrNothing)
{
    TestScriptFolder((Path("quake") + "/").c_str());
    EXPECT_EQ(PickDirectory(std::string()), Path("quake"));
    // A null script stands for a picker left without a choice, which comes back as an empty
    // string.
    TestScriptFolder(nullptr);
    EXPECT_EQ(PickDirectory(folder + "/"), "");
    // "" confirms the folder the picker was opened on.
    TestScriptFolder("");
    EXPECT_EQ(PickDirectory(folder + "/"), folder);
}

TEST_F(PickerTest, TheFramesQuestionStartsOnTheGameOrTheListedDirectory)
{
    // "" confirms the folder the question opened on, which shows where that was.
    TestScriptFolder("");
    // The first non-empty argument decides the starting folder, so the listed directory counts
    // only when both before it are empty.
    EXPECT_EQ(ChooseDirectory("", Path("quake") + "/", Path("listed") + "/"), Path("quake"));
    TestScriptFolder("");
    EXPECT_EQ(ChooseDirectory("", "", Path("listed") + "/"), Path("listed"));
    TestScriptFolder("");
    EXPECT_EQ(ChooseDirectory(Path("given") + "/", Path("quake"), ""), Path("given"));
}
