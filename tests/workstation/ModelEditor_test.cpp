// The Model dialog opened from the file list on a two-skin model and driven by input; the file
// afterwards is read back with the model reader.
#include "EditorFixture.h"
#include "workstation/filedialogs/ModelDlg.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/formats/Pcx.h"

// Defined ahead of the include below, since a header sees only the macros set before it is read.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstring>
#include <filesystem>

using namespace editortest;
using ::testing::ElementsAre;

namespace {

// Stands for whatever follows the skins in the file. Its 20 bytes have to come through every skin
// edit unchanged, though their position moves.
const std::string kRest = "frames and triangles";

// Neighbouring pixels come in equal pairs and values stay below 190. With seed 70, pixel 0 is 70
// and pixel 240 is (120 + 70) % 190 = 0. Seeds 0 and 70 differ at every pixel, so a mixed-up skin
// cannot pass as the right one.
Bytes Skin(int width, int height, int seed)
{
    Bytes p(size_t(width) * height);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = uint8_t((i / 2 + seed) % 190);
    return p;
}

// Writes a fresh two-skin ogre.mdl before each test and keeps the pixels in skins for comparing
// afterwards.
class ModelEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        skins = {Skin(32, 24, 0), Skin(32, 24, 70)};
        // Fields not set below stay 0, among them the frame, vertex and triangle counts, so the
        // header claims no geometry that the short text at the end would have to hold.
        Bytes m(kModelHeaderSize, 0);
        std::memcpy(m.data(), "IDPO", 4);
        SetU32(&m[4], 6);
        SetF32(&m[8], 1.5f);
        SetU32(&m[48], 2);
        SetU32(&m[52], 32);
        SetU32(&m[56], 24);
        SetU32(&m[76], 8 | 0x100); // rotates, and a bit the dialog does not touch
        for (const Bytes& skin : skins) {
            // A skin type of 0 marks a single picture; each skin so takes 4 + 32 * 24 = 772 bytes.
            PutU32(m, 0);
            m.insert(m.end(), skin.begin(), skin.end());
        }
        m.insert(m.end(), kRest.begin(), kRest.end());
        WriteBytes("ogre.mdl", std::string(m.begin(), m.end()));
    }
    std::vector<Bytes> skins;
};

// The steps share one model file, and the order matters: each click acts on the skin shown at that
// moment. The skins go from old 1, old 2 to old 1, new, old 2 and end as new, old 2. The header
// edits are checked after the dialog has exited.
TEST_F(ModelEditorTest, SkinsAreSteppedAddedDeletedAndTheHeaderWrittenAtExit)
{
    Bytes added = Skin(32, 24, 33);
    Bytes pcx = WritePcx(added.data(), 32, 24, palette.data());
    WriteBytes("new.pcx", std::string(pcx.begin(), pcx.end()));
    Bytes small = Skin(8, 8, 1);
    pcx = WritePcx(small.data(), 8, 8, palette.data());
    WriteBytes("small.pcx", std::string(pcx.begin(), pcx.end()));
    // Answers and file names are scripted before the click that asks for them, because the click
    // does not return to the test while a box waits.
    TestScriptMessageBox(IDOK); // the size message
    ASSERT_TRUE(InEditorSteps("ogre.mdl", "Model",
        {[&](HWND d) {
             EXPECT_EQ(ItemText(d, 1010), "Skin 1 of 2");
             EXPECT_EQ(ItemText(d, 1063), "32");
             EXPECT_EQ(ItemText(d, 1023), "1.5");
             ClickItem(d, 1039);
             EXPECT_EQ(ItemText(d, 1010), "Skin 2 of 2");
             TestScriptFileName(Path("skin2.pcx").c_str());
             ClickItem(d, 1008);
             TestScriptFileName(Path("small.pcx").c_str());
             ClickItem(d, 1040); // refused: another size
             TestScriptFileName(Path("new.pcx").c_str());
             // Back to skin 1 first, since a new skin goes in after the one shown.
             ClickItem(d, 1038);
             ClickItem(d, 1040); // after skin 1; the last skin is shown
             EXPECT_EQ(ItemText(d, 1010), "Skin 3 of 3");
             // Two steps back from skin 3, so that the deletion takes skin 1.
             ClickItem(d, 1038);
             ClickItem(d, 1038);
             TestScriptMessageBox(IDOK);
             ClickItem(d, 1019); // skin 1 goes
             EXPECT_EQ(ItemText(d, 1010), "Skin 1 of 2");
             // Model Flags: its own loop runs the next step.
             RECT r;
             ::GetWindowRect(::GetDlgItem(d, 1020), &r);
             // TestClick only queues the click. This step can then return, and the flags dialog
             // opens afterwards with a loop that runs the next step.
             TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
         },
            [&](HWND) {
                // Looked up by its title, as the handle passed to the step is not used here.
                HWND flags = FindWindowA(nullptr, "Model Flags");
                ASSERT_NE(flags, nullptr);
                // The stored flags are 8 | 0x100: the 8 checks the rotate box, and 1067 is the
                // button checked when no trail bit is set.
                EXPECT_EQ(::IsDlgButtonChecked(flags, 1045), BST_CHECKED);
                EXPECT_EQ(::IsDlgButtonChecked(flags, 1067), BST_CHECKED);
                ClickItem(flags, 1064); // fire trail
                ClickItem(flags, 1045); // no longer rotates
                ClickItem(flags, 1051);
            },
            [&](HWND d) {
                TypeInto(d, 1065, "40");
                ClickItem(d, 1022); // Synchronize off
                ClickItem(d, 1004);
            }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(MessageTexts(),
        ElementsAre(
            "Pcx file is not of same dimensions as model skin!", "Sure you want to do this?"));
    // Of the three file names given, only the one written to is listed; the two pictures read are
    // not.
    EXPECT_THAT(checked, ElementsAre(Path("skin2.pcx")));
    Bytes exported;
    int w = 0, h = 0;
    ASSERT_EQ(ReadPcx(Path("skin2.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    // Skin 2 was on show when the export was clicked, so its pixels are the ones expected.
    EXPECT_EQ(exported, skins[1]);

    ModelFile model(Path("ogre.mdl"));
    ModelHeader header;
    ASSERT_TRUE(model.ReadHeader(header));
    EXPECT_EQ(header.numskins, 2);
    // Fire trail adds 64, rotate takes away 8, and 0x100 is carried over although the dialog has
    // no control for it.
    EXPECT_EQ(header.flags, 64u | 0x100u);
    // Switching Synchronize off stores 1; the file started with 0.
    EXPECT_EQ(header.synctype, 1);
    EXPECT_EQ(header.radius, 40.0f);
    EXPECT_EQ(header.scale[0], 1.5f);
    Bytes pixels;
    ASSERT_TRUE(model.LoadSkin(1, pixels));
    EXPECT_EQ(pixels, added);
    ASSERT_TRUE(model.LoadSkin(2, pixels));
    EXPECT_EQ(pixels, skins[1]);
    std::string file = ReadBytes("ogre.mdl");
    EXPECT_EQ(file.substr(file.size() - kRest.size()), kRest);
    // One skin was added and one deleted, so the length is again that of two skins, with nothing
    // left over at the end.
    EXPECT_EQ(file.size(), kModelHeaderSize + 2 * (4 + 32 * 24) + kRest.size());
}

TEST_F(ModelEditorTest, EscapeDropsTheHeaderEdits)
{
    std::string before = ReadBytes("ogre.mdl");
    ASSERT_TRUE(InEditor("ogre.mdl", "Model", [&](HWND d) {
        // The radius is typed but the dialog is left without 1004, the button that writes the
        // header.
        TypeInto(d, 1065, "99");
        TestKeyPress(VK_ESCAPE);
    }));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(ReadBytes("ogre.mdl"), before);
}

// Exit writes the header only when something changed, and then each float left as shown keeps
// its stored bits: the six digits shown would round these values.
TEST_F(ModelEditorTest, ExitWritesOnlyWhatChangedAndKeepsTheStoredFloats)
{
    // At six digits 123456.79f would show as 123457 and 1.0f / 3 as 0.333333, and reading either
    // back would give other bits.
    const float awkward[10] = {0.1f, 1.0f / 3, 2.7182817f, -12.345678f, 1e-7f, 123456.79f,
        0.30000001f, 7.0000005f, -0.0f, 98.7654321f};
    std::string file = ReadBytes("ogre.mdl");
    Bytes m(file.begin(), file.end());
    // Each group is three floats in a row: scale at 8, 12 and 16, origin at 20, 24 and 28, eye at
    // 36, 40 and 44. The radius at 32 sits between the last two.
    for (int i = 0; i < 3; ++i) {
        SetF32(&m[size_t(8 + 4 * i)], awkward[i]); // scale
        SetF32(&m[size_t(20 + 4 * i)], awkward[3 + i]); // origin
        SetF32(&m[size_t(36 + 4 * i)], awkward[6 + i]); // eye
    }
    SetF32(&m[32], awkward[9]); // radius
    const std::string before(m.begin(), m.end());
    WriteBytes("ogre.mdl", before);
    // The time is set an hour back because a rewrite with the same bytes would not show in the
    // contents, only in the time.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(Path("ogre.mdl"), old);
    ASSERT_TRUE(InEditor("ogre.mdl", "Model", [&](HWND d) { ClickItem(d, 1004); }));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(ReadBytes("ogre.mdl"), before);
    EXPECT_EQ(std::filesystem::last_write_time(Path("ogre.mdl")), old) << "written though unchanged";

    // One field edited: that one value changes, every other keeps its bits.
    ASSERT_TRUE(InEditor("ogre.mdl", "Model", [&](HWND d) {
        TypeInto(d, 1027, "5.25"); // origin y
        ClickItem(d, 1004);
    }));
    std::string after = ReadBytes("ogre.mdl");
    std::string want = before;
    // Origin starts at byte 20, so its y is at 20 + 4 = 24. Comparing the whole file shows that no
    // other byte moved.
    SetF32((uint8_t*)&want[24], 5.25f);
    EXPECT_EQ(after, want);
}

// A Replace that failed leaves the dialog as it was (values typed stay); one that worked shows
// the skin again with the stored values. Delete asks under "Delete Skin".
TEST_F(ModelEditorTest, OnlyAReplaceThatWorkedShowsTheSkinAgain)
{
    Bytes small = Skin(8, 8, 1);
    Bytes pcx = WritePcx(small.data(), 8, 8, palette.data());
    WriteBytes("small.pcx", std::string(pcx.begin(), pcx.end()));
    Bytes same = Skin(32, 24, 5);
    pcx = WritePcx(same.data(), 32, 24, palette.data());
    WriteBytes("same.pcx", std::string(pcx.begin(), pcx.end()));
    ASSERT_TRUE(InEditor("ogre.mdl", "Model", [&](HWND d) {
        const std::string stored = ItemText(d, 1065);
        // Typed and not saved, this value tells whether the dialog reloads its fields: it stays
        // after the refused picture and gives way to the stored radius after the accepted one.
        TypeInto(d, 1065, "40");
        TestScriptMessageBox(IDOK);
        TestScriptFileName(Path("small.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_EQ(ItemText(d, 1065), "40");
        TestScriptFileName(Path("same.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_EQ(ItemText(d, 1065), stored);
        // Cancel has to stop the deletion, so the count below is still two.
        TestScriptMessageBox(IDCANCEL);
        ClickItem(d, 1019);
        EXPECT_EQ(ItemText(d, 1010), "Skin 1 of 2");
    }));
    ASSERT_THAT(MessageTexts(),
        ElementsAre(
            "Pcx file is not of same dimensions as model skin!", "Sure you want to do this?"));
    EXPECT_EQ(TestMessageBoxLog().back().caption, "Delete Skin");
    Bytes pixels;
    // The replacement reaches the file without a click on 1004, which only the header edits wait
    // for.
    ASSERT_TRUE(ModelFile(Path("ogre.mdl")).LoadSkin(1, pixels));
    EXPECT_EQ(pixels, same);
}

TEST_F(ModelEditorTest, LooksAsReviewed)
{
    TestImage shot;
    // The picture is taken while the dialog is open and compared once it has closed; a failed run
    // stops here, before an empty image is compared.
    ASSERT_TRUE(
        InEditor("ogre.mdl", "Model", [&](HWND d) { EXPECT_TRUE(TestCaptureWindow(d, &shot)); }));
    golden::Compare(shot, "model_dialog.png");
}

} // namespace
