// The Sprite dialog opened from the file list on a two-frame sprite and driven by input; the
// file afterwards is read back with the sprite reader.
#include "EditorFixture.h"
#include "workstation/filedialogs/SpriteDlg.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"

#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

using namespace editortest;
using ::testing::ElementsAre;

namespace {

Bytes Picture(int width, int height, int seed)
{
    Bytes p(size_t(width) * height);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t((i / 3 + seed) % 200);
    return p;
}

class SpriteEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        first = Picture(16, 16, 1);
        second = Picture(24, 8, 50);
        Bytes sprite = MakeSprite(first.data(), 16, 16);
        WriteBytes("torch.spr", std::string(sprite.begin(), sprite.end()));
        ASSERT_TRUE(SpriteFile(Path("torch.spr")).AddFrame(1, second, 24, 8));
    }
    SpriteFrame Frame(int n, Bytes* pixels = nullptr) const
    {
        SpriteFrame info;
        Bytes p;
        EXPECT_TRUE(SpriteFile(Path("torch.spr")).LoadFrame(n, info, p));
        if (pixels)
            *pixels = p;
        return info;
    }
    SpriteHeader Header() const
    {
        SpriteHeader h;
        EXPECT_TRUE(SpriteFile(Path("torch.spr")).ReadHeader(h));
        return h;
    }
    Bytes first, second;
};

TEST_F(SpriteEditorTest, FramesAreSteppedExportedAddedAndDeleted)
{
    Bytes third = Picture(32, 40, 9);
    WriteBytes("third.pcx", [&] {
        Bytes pcx = WritePcx(third.data(), 32, 40, palette.data());
        return std::string(pcx.begin(), pcx.end());
    }());
    ASSERT_TRUE(InEditorSteps("torch.spr", "Sprite",
        {[&](HWND d) {
             EXPECT_EQ(ItemText(d, 1007), "torch.spr");
             EXPECT_EQ(ItemText(d, 1011), "Frame 1 of 2");
             EXPECT_EQ(ItemText(d, 1013), "vp parallel");
             EXPECT_FALSE(ItemEnabled(d, 1038));
             EXPECT_TRUE(ItemEnabled(d, 1039));
             TypeInto(d, 1016, "-3");
             TypeInto(d, 1017, "5");
             ClickItem(d, 1039); // "->" writes the offsets of the frame it leaves
             EXPECT_EQ(ItemText(d, 1011), "Frame 2 of 2");
             EXPECT_EQ(ItemText(d, 1063), "24");
             EXPECT_FALSE(ItemEnabled(d, 1039));
             auto* dlg = dynamic_cast<CSpriteDlg*>(CWnd::FromHandle(d));
             ASSERT_NE(dlg, nullptr);
             EXPECT_EQ(dlg->FrameName(2), "torch_2.pcx");
             TestScriptFileName(Path("frame2.pcx").c_str());
             ClickItem(d, 1008);
             TestScriptFileName(Path("third.pcx").c_str());
             ClickItem(d, 1021); // Add after frame 2
             EXPECT_EQ(ItemText(d, 1011), "Frame 3 of 3");
             EXPECT_EQ(ItemText(d, 1063), "32");
             // Delete asks first; Cancel keeps the frame.
             TestScriptMessageBox(IDCANCEL);
             ClickItem(d, 1019);
             EXPECT_EQ(ItemText(d, 1011), "Frame 3 of 3");
             ClickItem(d, 1038); // back to frame 2, then delete it
             TestScriptMessageBox(IDOK);
             ClickItem(d, 1019);
             EXPECT_EQ(ItemText(d, 1011), "Frame 1 of 2");
             ::SetFocus(::GetDlgItem(d, 1065));
             TestKeyPress(VK_RETURN);
         },
            [&](HWND d) {
                EXPECT_FALSE(Ended(d)) << "Enter in the radius edit";
                ClickItem(d, 1014); // Synchronize off
                TypeInto(d, 1015, "2.5");
                ClickItem(d, 1004);
                EXPECT_TRUE(Ended(d));
            }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(checked, ElementsAre(Path("frame2.pcx")));

    Bytes exported;
    int w = 0, h = 0;
    ASSERT_EQ(ReadPcx(Path("frame2.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    EXPECT_EQ(exported, second);

    SpriteHeader header = Header();
    EXPECT_EQ(header.numframes, 2);
    EXPECT_EQ(header.synctype, 1);
    EXPECT_EQ(header.beamlength, 2.5f);
    EXPECT_EQ(header.type, 2);
    EXPECT_EQ(header.width, 32) << "the added frame widened the sprite";
    Bytes pixels;
    SpriteFrame one = Frame(1, &pixels);
    EXPECT_EQ(one.originX, -3);
    EXPECT_EQ(one.originY, 5);
    EXPECT_EQ(pixels, first);
    SpriteFrame two = Frame(2, &pixels);
    EXPECT_EQ(two.width, 32u);
    EXPECT_EQ(two.originX, -16);
    EXPECT_EQ(two.originY, 20);
    EXPECT_EQ(pixels, third);
}

TEST_F(SpriteEditorTest, AnInvalidPictureChangesNothing)
{
    WriteBytes("junk.pcx", "not a picture");
    std::string before = ReadBytes("torch.spr");
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditor("torch.spr", "Sprite", [&](HWND d) {
        TestScriptFileName(Path("junk.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_FALSE(Ended(d));
        EXPECT_EQ(ItemText(d, 1011), "Frame 1 of 2");
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
    EXPECT_EQ(ReadBytes("torch.spr"), before);
}

// A sprite whose header counts -1 frames, or gives a largest frame no sprite file can hold, is
// refused as it opens, with what is wrong: the dialog never shows "Frame 0 of -1", so no Add can
// rewrite the sprite without its frames.
TEST_F(SpriteEditorTest, ASpriteWithAnImpossibleHeaderIsRefusedAsItOpens)
{
    const struct {
        size_t at;
        uint32_t value;
        const char* text;
    } cases[] = {
        {24, uint32_t(-1), "The sprite file is damaged: its frame count is negative."},
        {16, 0x7FFFFFFFu,
            "The sprite file is damaged: its header gives a largest frame of 2147483647 x 16, "
            "more than a sprite file can hold."},
        {20, 0x7FFFFFFFu,
            "The sprite file is damaged: its header gives a largest frame of 16 x 2147483647, "
            "more than a sprite file can hold."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes sprite = MakeSprite(first.data(), 16, 16);
        SetU32(&sprite[c.at], c.value);
        const std::string bytes(sprite.begin(), sprite.end());
        WriteBytes("bad.spr", bytes);
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        EXPECT_FALSE(InEditor("bad.spr", "Sprite",
            [&](HWND d) { ADD_FAILURE() << "the dialog showed " << ItemText(d, 1011); }));
        EXPECT_THAT(MessageTexts(), ElementsAre(c.text));
        EXPECT_EQ(ReadBytes("bad.spr"), bytes);
    }
}

// A sprite without frames, which the game refuses, opens with a note, so a frame can be added.
TEST_F(SpriteEditorTest, ASpriteWithoutFramesOpensWithANote)
{
    Bytes sprite = MakeSprite(first.data(), 16, 16);
    sprite.resize(kSpriteHeaderSize);
    SetU32(&sprite[24], 0);
    WriteBytes("empty.spr", std::string(sprite.begin(), sprite.end()));
    TestClearMessageBoxLog();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditor("empty.spr", "Sprite", [&](HWND d) {
        EXPECT_EQ(ItemText(d, 1011), "Frame 0 of 0");
        EXPECT_TRUE(ItemEnabled(d, 1021));
        EXPECT_FALSE(ItemEnabled(d, 1019));
    }));
    EXPECT_THAT(MessageTexts(),
        ElementsAre("This sprite has no frames: the game cannot show it until one is added."));
}

// Exit writes only when something changed: a radius and beam length that six digits would round
// are kept bit for bit, and the file is not touched.
TEST_F(SpriteEditorTest, ExitWithoutEditsLeavesTheFileUntouched)
{
    std::string file = ReadBytes("torch.spr");
    SpriteHeader h = SpriteHeader::Parse((const uint8_t*)file.data());
    h.radius = 1.0f / 3;
    h.beamlength = 2.7182817f;
    h.Write((uint8_t*)file.data());
    WriteBytes("torch.spr", file);
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(Path("torch.spr"), old);
    ASSERT_TRUE(InEditor("torch.spr", "Sprite", [&](HWND d) {
        ClickItem(d, 1039); // to frame 2 and back: the origins are not rewritten either
        ClickItem(d, 1038);
        ClickItem(d, 1004);
    }));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(ReadBytes("torch.spr"), file);
    EXPECT_EQ(std::filesystem::last_write_time(Path("torch.spr")), old) << "written though unchanged";

    // The beam length edited: the radius keeps its bits.
    ASSERT_TRUE(InEditor("torch.spr", "Sprite", [&](HWND d) {
        TypeInto(d, 1015, "4.5");
        ClickItem(d, 1004);
    }));
    EXPECT_EQ(Header().radius, 1.0f / 3);
    EXPECT_EQ(Header().beamlength, 4.5f);
}

// Add shows the new frame, wherever it went; a Replace that failed shows the frame again as
// stored (the offsets typed are dropped); Delete asks under "Delete Frame".
TEST_F(SpriteEditorTest, AddShowsTheNewFrameAndAFailedReplaceTheStoredOne)
{
    Bytes third = Picture(32, 40, 9);
    Bytes pcx = WritePcx(third.data(), 32, 40, palette.data());
    WriteBytes("third.pcx", std::string(pcx.begin(), pcx.end()));
    WriteBytes("junk.pcx", "not a picture");
    ASSERT_TRUE(InEditor("torch.spr", "Sprite", [&](HWND d) {
        TypeInto(d, 1016, "-7");
        TestScriptMessageBox(IDOK);
        TestScriptFileName(Path("junk.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_EQ(ItemText(d, 1016), "-8");
        TestScriptFileName(Path("third.pcx").c_str());
        ClickItem(d, 1021); // after frame 1 of 2
        EXPECT_EQ(ItemText(d, 1011), "Frame 2 of 3");
        EXPECT_EQ(ItemText(d, 1063), "32");
        TestScriptMessageBox(IDCANCEL);
        ClickItem(d, 1019);
        EXPECT_EQ(ItemText(d, 1011), "Frame 2 of 3");
    }));
    ASSERT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!", "Sure you want to do this?"));
    EXPECT_EQ(TestMessageBoxLog().back().caption, "Delete Frame");
    EXPECT_EQ(Header().numframes, 3);
    EXPECT_EQ(Frame(2).width, 32u);
}

TEST_F(SpriteEditorTest, LooksAsReviewed)
{
    TestImage shot;
    ASSERT_TRUE(InEditor("torch.spr", "Sprite", [&](HWND d) {
        ClickItem(d, 1039);
        EXPECT_TRUE(TestCaptureWindow(d, &shot));
    }));
    golden::Compare(shot, "sprite_dialog.png");
}

} // namespace
