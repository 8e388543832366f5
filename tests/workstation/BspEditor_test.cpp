// The BSP Map dialog opened from the file list on a small map and driven by input; the map
// afterwards is read back with the map reader.
#include "EditorFixture.h"
#include "ListInput.h"
#include "TestMaps.h"
#include "formats/Mip.h"
#include "workstation/filedialogs/BspDlg.h"
#include "workstation/formats/BspFile.h"
#include "workstation/formats/Pcx.h"

// Has to stand before golden_util.h is included, so that the header picks up this suite's
// directory for its reference pictures.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

using namespace editortest;
using ::testing::ElementsAre;

namespace {

Bytes Pixels(int width, int height, int seed) { return Ramp(width, height, seed, 7, 170); }

void ClickRow(HWND dialog, int row) { listbox::ClickRow(dialog, 1021, row); }

// Writes a map with two textures, wall and sky, before each test and keeps its bytes in the
// fixture, so that a test can prove the file was left alone or kept its size.
class BspEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        wall = Pixels(64, 64, 0);
        sky = Pixels(32, 32, 60);
        // Copies are handed over, so wall and sky stay as built whatever MakeMipTexture does with
        // the pointer it gets.
        Bytes a = wall, b = sky;
        map = MakeBsp("{\n\"classname\" \"worldspawn\"\n}\n",
            {MakeMipTexture(a.data(), 64, 64, palette.data(), "wall"),
                MakeMipTexture(b.data(), 32, 32, palette.data(), "sky")});
        WriteBytes("e1m1.bsp", std::string(map.begin(), map.end()));
    }
    Bytes wall, sky, map;
};

TEST_F(BspEditorTest, TexturesAreReplacedFromAPictureAndEntitiesExtracted)
{
    Bytes stone = Pixels(64, 64, 99);
    Bytes pcx = WritePcx(stone.data(), 64, 64, palette.data());
    WriteBytes("stone.pcx", std::string(pcx.begin(), pcx.end()));
    ASSERT_TRUE(InEditor("e1m1.bsp", "BSP Map", [&](HWND d) {
        EXPECT_EQ(ItemText(d, 1105), "2");
        ClickRow(d, 1); // wall, after sky
        // A size of 64 proves the right row was chosen, since sky is 32 pixels wide and high.
        EXPECT_EQ(ItemText(d, 1063), "64");
        EXPECT_TRUE(ItemEnabled(d, 1005));
        // Each file name is scripted before the click that needs it, because the click itself asks
        // for the file.
        TestScriptFileName(Path("stone.pcx").c_str());
        ClickItem(d, 1005);
        TestScriptFileName(Path("e1m1.ent").c_str());
        ClickItem(d, 1035);
        TestScriptFileName(Path("wall.mip").c_str());
        ClickItem(d, 1008);
    }));
    EXPECT_TRUE(MessageTexts().empty());
    // Just the two files written are listed, in the order of the clicks; the picture that was read
    // is not.
    EXPECT_THAT(checked, ElementsAre(Path("e1m1.ent"), Path("wall.mip")));
    // The map holds bare line feeds; the extracted text has a carriage return before each.
    EXPECT_EQ(ReadBytes("e1m1.ent"), "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");
    // The texture's four levels are the builder's for the picture; the map keeps its size.
    Bytes copy = stone;
    // Built with the name "wall", because a replaced texture keeps its name in the map.
    Bytes want = MakeMipTexture(copy.data(), 64, 64, palette.data(), "wall");
    std::string got = ReadBytes("wall.mip");
    EXPECT_EQ(Bytes(got.begin(), got.end()), want);
    EXPECT_EQ(ReadBytes("e1m1.bsp").size(), map.size());
    std::vector<std::string> names;
    ASSERT_TRUE(BspFile(Path("e1m1.bsp")).LoadMipList(names));
    // The file keeps its own order, wall before sky, although the dialog lists sky first.
    EXPECT_THAT(names, ElementsAre("wall", "sky"));
}

TEST_F(BspEditorTest, APictureOfAnotherSizeLeavesTheMap)
{
    Bytes small = Pixels(32, 32, 1);
    Bytes pcx = WritePcx(small.data(), 32, 32, palette.data());
    WriteBytes("small.pcx", std::string(pcx.begin(), pcx.end()));
    // The answer is queued beforehand, as the message box comes up inside the click.
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditor("e1m1.bsp", "BSP Map", [&](HWND d) {
        ClickRow(d, 1);
        TestScriptFileName(Path("small.pcx").c_str());
        ClickItem(d, 1005);
        // A refused picture must leave the dialog open.
        EXPECT_FALSE(Ended(d));
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre("Dimensions of mips are not the same!"));
    std::string now = ReadBytes("e1m1.bsp");
    EXPECT_EQ(Bytes(now.begin(), now.end()), map);
}

// A map of a version the game does not write opens from the file list with a note saying so,
// and lists its textures.
TEST_F(BspEditorTest, AMapOfAnotherVersionOpensWithANote)
{
    Bytes other = map;
    // The version is the first 32-bit value in the file.
    SetU32(&other[0], 99);
    WriteBytes("other.bsp", std::string(other.begin(), other.end()));
    TestClearMessageBoxLog();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditor("other.bsp", "BSP Map", [&](HWND d) {
        EXPECT_EQ(::SendDlgItemMessageA(d, 1021, LB_GETCOUNT, 0, 0), 2);
        EXPECT_FALSE(Ended(d));
    }));
    EXPECT_THAT(MessageTexts(),
        ElementsAre("The bsp file has version 99, not 29: its textures and entities may not be "
                    "what the game reads."));
    std::string now = ReadBytes("other.bsp");
    // Opening and listing must not write to the file, not even to correct the version.
    EXPECT_EQ(Bytes(now.begin(), now.end()), other);
}

TEST_F(BspEditorTest, LooksAsReviewed)
{
    TestImage shot;
    // The picture is taken inside the callback, while the dialog exists, and compared after it has
    // closed.
    ASSERT_TRUE(InEditor("e1m1.bsp", "BSP Map", [&](HWND d) {
        ClickRow(d, 1);
        EXPECT_TRUE(TestCaptureWindow(d, &shot));
    }));
    golden::Compare(shot, "bsp_dialog.png");
}

} // namespace
