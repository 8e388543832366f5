// The Wad Archive dialog opened from the file list on a small archive and driven by input; the
// archive afterwards is read back with the WAD2 reader.
#include "EditorFixture.h"
#include "ListInput.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "workstation/filedialogs/WadDlg.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/WadArchive.h"

#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <fstream>
#include <map>

using namespace editortest;
using ::testing::ElementsAre;

namespace {

Bytes Pixels(int width, int height, int seed) { return Ramp(width, height, seed, 5, 180); }

void ClickRow(HWND dialog, int row, bool control = false)
{
    listbox::ClickRow(dialog, 1006, row, control);
}
std::vector<std::string> Rows(HWND dialog) { return listbox::Rows(dialog, 1006); }

class WadEditorTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Bytes brick = Pixels(32, 32, 3);
        Bytes face = Pixels(24, 16, 40);
        data["brick"] = MakeMipTexture(brick.data(), 32, 32, palette.data(), "brick");
        data["face"] = MakeLump(face.data(), 24, 16);
        data["sky"] = Bytes(100, 7);
        data["wall"] = Bytes(64, 9);
        std::vector<WadLumpInfo> lumps;
        std::vector<Bytes> datas;
        for (auto& [name, bytes] : data) {
            WadLumpInfo lump;
            lump.type = name == "brick" ? 0x44 : name == "face" ? 0x42 : 0;
            lump.SetName(name);
            lumps.push_back(lump);
            datas.push_back(bytes);
        }
        Bytes wad = BuildWad(lumps, datas);
        WriteBytes("textures.wad", std::string(wad.begin(), wad.end()));
        facePixels = face;
    }
    // Every entry of the archive on disk with its data.
    std::map<std::string, Bytes> Entries() const
    {
        std::map<std::string, Bytes> entries;
        Wad2File wad;
        EXPECT_EQ(wad.Load(Path("textures.wad")), 0);
        for (size_t i = 0; i < wad.Lumps().size(); ++i) {
            const WadLumpInfo& lump = wad.Lumps()[i];
            const uint8_t* p = wad.LumpData(i);
            entries[lump.Name()] = p ? Bytes(p, p + lump.disksize) : Bytes();
        }
        return entries;
    }
    std::map<std::string, Bytes> data;
    Bytes facePixels;
};

TEST_F(WadEditorTest, DeletingTwoEntriesKeepsTheRestByteForByte)
{
    ASSERT_TRUE(InEditor("textures.wad", "Wad Archive", [&](HWND d) {
        EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1016), "MIP Texture");
        EXPECT_EQ(ItemText(d, 1020), "4");
        EXPECT_EQ(ItemText(d, 1063), "32");
        EXPECT_TRUE(ItemEnabled(d, 1098)); // a mip texture can become a lump
        EXPECT_FALSE(ItemEnabled(d, 1061)) << "nothing wasted yet";
        ClickRow(d, 1);
        EXPECT_EQ(ItemText(d, 1016), "Graphical Lump");
        EXPECT_EQ(ItemText(d, 1063), "24");
        ClickRow(d, 3, true);
        EXPECT_FALSE(ItemEnabled(d, 1008)) << "Export takes one entry";
        TestScriptMessageBox(IDOK);
        ClickItem(d, 1019);
        EXPECT_THAT(Rows(d), ElementsAre("brick", "sky"));
        EXPECT_EQ(ItemText(d, 1020), "2");
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre("Sure you want to do this?"));
    std::map<std::string, Bytes> left = Entries();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left["brick"], data["brick"]);
    EXPECT_EQ(left["sky"], data["sky"]);
    std::vector<std::string> names;
    ASSERT_TRUE(WadArchive(Path("textures.wad")).LoadDirectory(names));
    EXPECT_THAT(names, ElementsAre("brick", "sky"));
}

// A header that counts more entries than the file holds: the editor lists those there are and
// says the rest were skipped.
TEST_F(WadEditorTest, ADamagedArchiveOpensWithWhatIsSoundAndSaysWhatWasSkipped)
{
    std::string bytes = ReadBytes("textures.wad");
    Bytes count;
    PutU32(count, 0x7fffffff);
    bytes.replace(4, 4, std::string(count.begin(), count.end()));
    WriteBytes("textures.wad", bytes);
    TestClearMessageBoxLog();
    ASSERT_TRUE(InEditor("textures.wad", "Wad Archive", [&](HWND d) {
        EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1020), "4");
    }));
    EXPECT_THAT(MessageTexts(),
        ElementsAre("The wad file is damaged: its header counts 2147483647 entries, but the file "
                    "holds only 4; the others were skipped."));
}

// Opening an archive reads its directory and the entry shown, never the whole file: one of
// 3 GB (its directory behind a hole, past what a whole read may take) lists its entries, shows
// each one chosen and counts the hole as wasted.
TEST_F(WadEditorTest, AnArchiveIsOpenedFromItsDirectoryWithoutReadingItWhole)
{
    const std::string small = ReadBytes("textures.wad");
    const uint32_t directory = GetU32(reinterpret_cast<const uint8_t*>(small.data()) + 8);
    const uint64_t far = uint64_t(3) << 30;
    std::string head = small.substr(0, directory);
    Bytes at;
    PutU32(at, uint32_t(far));
    head.replace(8, 4, std::string(at.begin(), at.end()));
    {
        std::ofstream out(Path("big.wad"), std::ios::binary);
        out.write(head.data(), std::streamsize(head.size()));
        out.seekp(std::streamoff(far)); // a hole: nothing written in between
        out.write(small.data() + directory, std::streamsize(small.size() - directory));
    }
    ASSERT_GT(FileLength(Path("big.wad")), int64_t(kMaxGameFileSize));
    TestClearMessageBoxLog();
    ASSERT_TRUE(InEditor("big.wad", "Wad Archive", [&](HWND d) {
        EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1016), "MIP Texture");
        EXPECT_EQ(ItemText(d, 1063), "32");
        EXPECT_EQ(ItemText(d, 1078), std::to_string(far - directory));
        ClickRow(d, 1);
        EXPECT_EQ(ItemText(d, 1016), "Graphical Lump");
        EXPECT_EQ(ItemText(d, 1063), "24");
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre());
}

TEST_F(WadEditorTest, ExportRenameAndCancelledDelete)
{
    ASSERT_TRUE(InEditor("textures.wad", "Wad Archive", [&](HWND d) {
        ClickRow(d, 1); // face, a graphical lump: exported as a picture
        TestScriptFileName(Path("face.pcx").c_str());
        ClickItem(d, 1008);
        TestScriptMessageBox(IDCANCEL);
        ClickItem(d, 1019);
        EXPECT_EQ(Rows(d).size(), 4u);
    }));
    Bytes exported;
    int w = 0, h = 0;
    ASSERT_EQ(ReadPcx(Path("face.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    EXPECT_EQ(exported, facePixels);
    EXPECT_THAT(checked, ElementsAre(Path("face.pcx")));
    EXPECT_EQ(Entries(), data);
}

// Clicks the button and returns at once: the dialog it opens runs the next step in its loop.
void ClickToOpen(HWND dialog, int id)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST_F(WadEditorTest, RenameRefusesATakenNameAndRenamesInPlace)
{
    auto answer = [](const char* name) {
        return [name](HWND) {
            HWND ask = FindWindowA(nullptr, "Change Entry Name");
            ASSERT_NE(ask, nullptr);
            TypeInto(ask, 1041, name);
            ClickItem(ask, IDOK);
        };
    };
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditorSteps("textures.wad", "Wad Archive",
        {[&](HWND d) {
             ClickRow(d, 3); // wall
             ClickToOpen(d, 1017);
         },
            answer("SKY"),
            [&](HWND d) {
                EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "sky", "wall"));
                ClickToOpen(d, 1017);
            },
            answer("  stone "),
            [&](HWND d) { EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "sky", "stone")); }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Already an entry with that name."));
    std::map<std::string, Bytes> want = data;
    want["stone"] = want["wall"];
    want.erase("wall");
    EXPECT_EQ(Entries(), want);
}

// Import and Make Lump do to the archive what the archive operations do to a copy of it.
TEST_F(WadEditorTest, ImportAndMakeLumpMatchTheArchiveOperations)
{
    Bytes picture = Pixels(16, 16, 5);
    Bytes pcx = WritePcx(picture.data(), 16, 16, palette.data());
    WriteBytes("gem.pcx", std::string(pcx.begin(), pcx.end()));
    WriteBytes("copy.wad", ReadBytes("textures.wad"));
    WadArchive copy(Path("copy.wad"));
    ASSERT_TRUE(copy.ConvertEntry("brick", 0, palette.data()));
    ASSERT_TRUE(copy.Import(Path("gem.pcx"), "gem", palette.data()));
    ASSERT_TRUE(InEditorSteps("textures.wad", "Wad Archive",
        {[&](HWND d) {
             ClickRow(d, 0); // brick, a mip texture
             ClickItem(d, 1098);
             EXPECT_EQ(ItemText(d, 1016), "Graphical Lump");
             TestScriptFileName(Path("gem.pcx").c_str());
             ClickToOpen(d, 1009);
         },
            [&](HWND) {
                HWND ask = FindWindowA(nullptr, "Change Entry Name");
                ASSERT_NE(ask, nullptr);
                EXPECT_EQ(ItemText(ask, 1041), "gem");
                ClickItem(ask, IDOK);
            },
            [&](HWND d) {
                EXPECT_THAT(Rows(d), ElementsAre("brick", "face", "gem", "sky", "wall"));
                EXPECT_EQ(ItemText(d, 1020), "5");
                EXPECT_EQ(ItemText(d, 1063), "16");
            }}));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(ReadBytes("textures.wad"), ReadBytes("copy.wad"));
}

TEST_F(WadEditorTest, LooksAsReviewed)
{
    TestImage shot;
    ASSERT_TRUE(InEditor("textures.wad", "Wad Archive", [&](HWND d) {
        ClickRow(d, 1);
        EXPECT_TRUE(TestCaptureWindow(d, &shot));
    }));
    golden::Compare(shot, "wad_dialog.png");
}

// Make Lump disables itself once the texture is a lump: the focus it took with the click goes,
// and with it the button's focus frame.
TEST_F(WadEditorTest, AButtonThatDisablesItselfDropsItsFocusFrame)
{
    ASSERT_TRUE(InEditor("textures.wad", "Wad Archive", [&](HWND d) {
        ClickRow(d, 0); // brick, a mip texture
        HWND makeLump = GetDlgItem(d, 1098);
        ClickItem(d, 1098);
        EXPECT_EQ(ItemText(d, 1016), "Graphical Lump");
        EXPECT_FALSE(IsWindowEnabled(makeLump));
        EXPECT_NE(GetFocus(), makeLump);
        EXPECT_EQ(SendMessageA(makeLump, BM_GETSTATE, 0, 0) & BST_FOCUS, 0);
    }));
}

} // namespace
