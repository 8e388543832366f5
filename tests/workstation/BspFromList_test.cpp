// The BSP Map dialog opened from the running program's file list and driven by input; the map,
// the archives and the texts it writes are checked on disk against a map built here, the WAD2
// reader and the texture builder.
#include "ListInput.h"
#include "ListEditorFixture.h"
#include "TestMaps.h"
#include "WadRecords.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "workstation/filedialogs/BspDlg.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/formats/BspFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/WadArchive.h"

#include <gmock/gmock.h>

using namespace editortest;
using namespace wadtest;
using ::testing::ElementsAre;

namespace {

// The index goes up by one every 7 pixels and wraps at 170, so with seed 60 pixels 0 to 6 hold 60
// and pixel 7 holds 61. Textures built with different seeds start from different indices.
Bytes ListPixels(int width, int height, int seed) { return Ramp(width, height, seed, 7, 170); }

// The builder gets a copy of the pixels, so the caller's array still holds the original picture
// when the tests compare against it, whatever the builder does with its input.
Bytes Texture(
    const Bytes& pixels, int width, int height, const uint8_t* palette, const std::string& name)
{
    Bytes copy = pixels;
    return MakeMipTexture(copy.data(), uint32_t(width), uint32_t(height), palette, name);
}

// The map's lumps as its header places them.
std::vector<Bytes> Lumps(const Bytes& map)
{
    // A map shorter than its header gives no lumps, and a single lump reaching outside the file
    // drops them all. The count check in the entity test then fails instead of bytes being read
    // past the end.
    std::vector<Bytes> lumps;
    if (map.size() < kBspHeaderSize)
        return lumps;
    BspHeader h = BspHeader::Parse(map.data());
    for (const BspLump& l : h.lumps) {
        if (!RangeInside(l.offset, l.length, map.size()))
            return {};
        lumps.emplace_back(map.begin() + l.offset, map.begin() + l.offset + l.length);
    }
    return lumps;
}

// With `control` the click toggles one row and leaves the other rows' selection as it is; without
// it the clicked row becomes the selection.
void ListClickRow(HWND dialog, int row, bool control = false)
{
    listbox::ClickRow(dialog, 1021, row, control);
}
std::vector<std::string> ListRows(HWND dialog) { return listbox::Rows(dialog, 1021); }

const char kEntities[] = "{\n\"classname\" \"worldspawn\"\n}\n";

const RECT kBspPreview{95, 25, 310, 155};

// Writes a map with three textures of different sizes and opens it from the list. The textures sit
// in the map as wall, sky, *water, but the dialog lists them sorted: row 0 is *water, row 1 sky
// and row 2 wall. The tests click by list row and build the expected map in map order.
class BspFromListTest : public ListEditorTest {
protected:
    void SetUp() override
    {
        // The base goes first because the palette the textures are built with, and the folder the
        // map is written to, belong to it.
        ListEditorTest::SetUp();
        wallPixels = ListPixels(64, 64, 0);
        skyPixels = ListPixels(32, 32, 60);
        waterPixels = ListPixels(16, 16, 90);
        wall = Texture(wallPixels, 64, 64, palette.data(), "wall");
        sky = Texture(skyPixels, 32, 32, palette.data(), "sky");
        water = Texture(waterPixels, 16, 16, palette.data(), "*water");
        map = MakeBsp(kEntities, {wall, sky, water});
        WriteFile("e1m1.bsp", map);
    }
    // Answers whether the dialog came up, so the tests assert on it; otherwise a dialog that never
    // opened would leave the steps, and the checks in them, unrun.
    bool Open(std::vector<Step> steps)
    {
        return OpenFromList("e1m1.bsp", "BSP Map", std::move(steps));
    }
    // Reads the file anew at each call, so a step can look at what has been written while the
    // dialog is still open.
    Bytes OnDisk() const { return FileData("e1m1.bsp"); }
    // Gives WaitWhile a condition it can ask again and again; the dialog object is looked up from
    // its window at each call.
    auto Editing(HWND d)
    {
        return [d] { return dynamic_cast<CBspDlg*>(CWnd::FromHandle(d))->Editing(); };
    }

    Bytes wallPixels, skyPixels, waterPixels, wall, sky, water, map;
};

// Four renames in a row: one refused as a duplicate, one trimmed, one that changes only the case
// of the texture's own name, and one cancelled.
TEST_F(BspFromListTest, RenameMipWritesTheNewNameIntoTheMap)
{
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
                          EXPECT_THAT(ListRows(d), ElementsAre("*water", "sky", "wall"));
                          EXPECT_EQ(ItemText(d, 1105), "3");
                          ListClickRow(d, 2);
                          // The name box this click opens has its own loop, and a step never runs
                          // inside another. The step has to end here so that the next one,
                          // AnswerName, can answer the box.
                          ClickToOpen(d, 1017);
                      },
        AnswerName("SKY"), [&](HWND d) { ClickToOpen(d, 1017); }, AnswerName("  Stone "),
        [&](HWND d) {
            // The blanks around the typed name are gone, and Stone sorts after sky without regard
            // to case.
            EXPECT_THAT(ListRows(d), ElementsAre("*water", "sky", "Stone"));
            EXPECT_EQ(ItemText(d, 1063), "64") << "the renamed texture is shown";
            ListClickRow(d, 1);
            ClickToOpen(d, 1017);
        },
        AnswerName("SKY"),
        [&](HWND d) {
            EXPECT_THAT(ListRows(d), ElementsAre("*water", "SKY", "Stone"));
            ClickToOpen(d, 1017);
        },
        AnswerName(nullptr, false)}));
    // One message for two uses of SKY: for wall it clashes with sky, while for sky itself it only
    // meets its own old name and is accepted.
    EXPECT_THAT(MessageTexts(), ElementsAre("Already an entry with that name."));
    // A rename does not reorder the map: Stone stays first, where wall was, although the dialog
    // lists it last.
    EXPECT_EQ(OnDisk(),
        MakeBsp(kEntities,
            {Texture(wallPixels, 64, 64, palette.data(), "Stone"),
                Texture(skyPixels, 32, 32, palette.data(), "SKY"), water}));
}

// A good replacement is followed by a refused one, so the final map also shows that the refusal
// did not disturb what the first had written.
TEST_F(BspFromListTest, ReplaceMipTakesTheLevelsOfATextureFile)
{
    Bytes other = ListPixels(64, 64, 33);
    WriteFile("other.mip", Texture(other, 64, 64, palette.data(), "other"));
    // 60 is 7 * 8 + 4, so the width alone makes this picture unusable; the height of 64 is a
    // multiple of 8.
    Bytes odd = ListPixels(60, 64, 2);
    WriteFile("odd.pcx", WritePcx(odd.data(), 60, 64, palette.data()));
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        ListClickRow(d, 2);
        ExpectPreview(d, kBspPreview, wallPixels, 64, 64);
        // The file name is queued before the click because the open dialog asks for it while the
        // click is still being handled.
        TestScriptFileName(Id1("other.mip").c_str());
        ClickItem(d, 1005);
        ExpectPreview(d, kBspPreview, other, 64, 64);
        TestScriptFileName(Id1("odd.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_FALSE(Ended(d));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Ack! Pcx height or width is not a multiple of 8!"));
    // The pixels change, the texture keeps its name.
    EXPECT_EQ(
        OnDisk(), MakeBsp(kEntities, {Texture(other, 64, 64, palette.data(), "wall"), sky, water}));
}

// Edit Mip hands the texture over as a file in the temp folder. The dialog is gone through twice,
// once cancelled and once with new pixels and a new name.
TEST_F(BspFromListTest, EditMipGoesThroughTheMipDialogAndBringsThePixelsBack)
{
    Bytes fresh = ListPixels(16, 16, 7);
    WriteFile("fresh.pcx", WritePcx(fresh.data(), 16, 16, palette.data()));
    Start();
    std::string shownName;
    ASSERT_TRUE(Open({[&](HWND d) {
                          ListClickRow(d, 0); // *water
                          ClickToOpen(d, 1003);
                      },
        [&](HWND) {
            // The step is handed the BSP dialog's window, so the texture dialog on top of it has
            // to be found by its caption.
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            shownName = ItemText(mip, 1053);
            ::PostMessageA(mip, WM_COMMAND, IDCANCEL, 0);
            TestPump(300);
        },
        [&](HWND d) {
            EXPECT_EQ(OnDisk(), map) << "closed without a change";
            ClickToOpen(d, 1003);
        },
        [&](HWND) {
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            TestScriptFileName(Id1("fresh.pcx").c_str());
            ClickItem(mip, 1005);
            // Rebuild makes the smaller levels from the new picture. The expected texture has all
            // its levels built from `fresh`, so without this click the map would differ.
            ClickItem(mip, 1034);
            TypeInto(mip, 1075, "renamed");
            ClickItem(mip, 1004);
        },
        [&](HWND d) { EXPECT_FALSE(Ended(d)); }}));
    EXPECT_TRUE(MessageTexts().empty());
    // The leading asterisk of *water is left out of the temp file's name, while the texture in the
    // map keeps it.
    EXPECT_EQ(shownName, "water.mip");
    EXPECT_EQ(GetFileAttributesA(Path("temp/water.mip").c_str()), INVALID_FILE_ATTRIBUTES);
    // Only the pixels come back: the name given in the texture's dialog does not.
    EXPECT_EQ(OnDisk(),
        MakeBsp(kEntities, {wall, sky, Texture(fresh, 16, 16, palette.data(), "*water")}));
}

TEST_F(BspFromListTest, AddToWadCopiesTheSelectedTexturesIntoANewOrAnExistingArchive)
{
    // Differs from the map's wall in case, type and length, so an entry that was kept or only
    // partly replaced would show in the comparison.
    Entry oldWall{"WALL", TYP_QPIC, Bytes(20, 4)};
    Entry zz{"zz", 0, Bytes(10, 1)};
    WriteFile("other.wad", BuildArchive({oldWall, zz}));
    WriteFile("notes.txt", Bytes(30, 'n'));
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        ListClickRow(d, 1);
        // Adds the second row to the selection; the same two clicks further down take both rows
        // out of it again.
        ListClickRow(d, 2, true);
        EXPECT_FALSE(ItemEnabled(d, 1008)) << "Extract Mip takes one texture";
        TestScriptFileName(Id1("new.wad").c_str());
        ClickItem(d, 1006);
        TestScriptFileName(Id1("other.wad").c_str());
        ClickItem(d, 1006);
        TestScriptFileName(Id1("notes.txt").c_str());
        ClickItem(d, 1006);
        // Nothing selected: an archive without entries.
        ListClickRow(d, 1, true);
        ListClickRow(d, 2, true);
        TestScriptFileName(Id1("empty.wad").c_str());
        ClickItem(d, 1006);
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid Wad Archive."));
    // The entries follow the dialog's order, sky before wall, and not the map's, where wall comes
    // first.
    std::vector<Entry> copied = {{"sky", TYP_MIPTEX, sky}, {"wall", TYP_MIPTEX, wall}};
    EXPECT_EQ(FileData("new.wad"), BuildArchive(copied));
    EXPECT_NE(ListRow("new.wad"), -1) << "the list shows the new archive";
    copied.push_back(zz);
    EXPECT_EQ(Records(Id1("other.wad")), copied) << "WALL gives way to wall";
    EXPECT_EQ(FileData("notes.txt"), Bytes(30, 'n'));
    // A bare WAD2 header: the magic, a count of 0 and a directory offset of 12, which is just past
    // the header and so also the end of the file.
    const uint8_t empty[12] = {'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0};
    EXPECT_EQ(FileData("empty.wad"), Bytes(empty, empty + 12));
    EXPECT_EQ(OnDisk(), map);
}

// Takes the entity text through replace, outside edit and extract in one dialog. Each stage starts
// from what the one before it left in the map.
TEST_F(BspFromListTest, EntitiesAreReplacedFromAFileEditedOutsideAndExtracted)
{
    std::string text = "{\r\n\"classname\"\t\"worldspawn\"\r\n\"message\" \"hi\"\r\n}\r\n";
    WriteBytes("quake/id1/new.ent", text);
    SetProfile("Externals", "ent", KELBOR_EDIT_HELPER);
    SetProfile("CommandLine", "ent", "edit %file");
    Start();
    std::vector<Bytes> afterReplace, afterEdit;
    ASSERT_TRUE(Open({[&](HWND d) {
        TestScriptFileName(Id1("new.ent").c_str());
        ClickItem(d, 1036);
        // Taken now, because the edit that follows rewrites the same lump.
        afterReplace = Lumps(OnDisk());
        ClickItem(d, 1037);
        // The edit runs on after the click returns. Looking at the temp file or the map before the
        // dialog has read the text back would catch a half-finished state.
        WaitWhile(d, Editing(d));
        EXPECT_EQ(GetFileAttributesA(Path("temp/e1m1.ent").c_str()), INVALID_FILE_ATTRIBUTES);
        afterEdit = Lumps(OnDisk());
        TestScriptFileName(Id1("e1m1.ent").c_str());
        ClickItem(d, 1035);
    }}));
    EXPECT_TRUE(MessageTexts().empty());
    // Carriage returns and the tab are dropped; two zero bytes end the lump; the other lumps
    // follow it directly, unchanged.
    std::string replaced = "{\n\"classname\"\"worldspawn\"\n\"message\" \"hi\"\n}\n";
    std::vector<Bytes> old = Lumps(map);
    // Compares lump 0 with the text plus its two zero bytes, and lumps 1 and up with those of the
    // map as first built.
    auto expectLumps = [&](const std::vector<Bytes>& got, const std::string& entities) {
        ASSERT_EQ(got.size(), size_t(kBspLumpCount));
        Bytes lump(entities.begin(), entities.end());
        lump.push_back(0);
        lump.push_back(0);
        EXPECT_EQ(got[0], lump);
        for (int i = 1; i < kBspLumpCount; ++i)
            EXPECT_EQ(got[size_t(i)], old[size_t(i)]) << "lump " << i;
    };
    expectLumps(afterReplace, replaced);
    // The helper appends its text after the last newline, so the edited lump ends in " edited"
    // before the zero bytes.
    expectLumps(afterEdit, replaced + " edited");
    Bytes now = OnDisk();
    BspHeader h = BspHeader::Parse(now.data());
    EXPECT_EQ(h.version, 29u);
    // Walks the header in lump order: the first lump has to start right behind the header, each
    // next one where the previous ended, and the last has to end with the file. A gap or padding
    // anywhere breaks the sum.
    uint32_t at = uint32_t(kBspHeaderSize);
    for (const BspLump& l : h.lumps) {
        EXPECT_EQ(l.offset, at);
        at += l.length;
    }
    EXPECT_EQ(now.size(), at);
    // Extracting turns each newline back into a carriage return and newline and leaves out the two
    // zero bytes. The dropped tab does not come back.
    EXPECT_EQ(ReadFile("e1m1.ent"),
        "{\r\n\"classname\"\"worldspawn\"\r\n\"message\" \"hi\"\r\n}\r\n edited");
    EXPECT_NE(ListRow("e1m1.ent"), -1);
}

// The file dialog a person sees: what it offers is read, then it is cancelled.
std::string OfferedName(const char* title)
{
    HWND box = FindWindowA(nullptr, title);
    EXPECT_NE(box, nullptr) << title;
    // The expectation above does not stop the function, so a missing box has to return here before
    // its edit field is asked for.
    if (!box)
        return std::string();
    char text[MAX_PATH] = "";
    ::GetWindowTextA(FirstEdit(box), text, sizeof text);
    ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    // Lets the cancel go through, so that the box is gone before the next step clicks in the
    // dialog.
    TestPump(300);
    return text;
}

TEST_F(BspFromListTest, FileDialogsOfferTheTexturesAndTheMapsNames)
{
    Start();
    // Makes the real file boxes appear instead of scripted answers. It is switched off again after
    // the run, since the setting reaches beyond this dialog.
    TestInteractiveCommonDialogs(TRUE);
    std::vector<std::string> offered;
    ASSERT_TRUE(Open({[&](HWND d) {
                          ListClickRow(d, 0); // *water
                          ClickToOpen(d, 1005);
                      },
        [&](HWND) { offered.push_back(OfferedName("Open")); },
        [&](HWND d) { ClickToOpen(d, 1008); },
        [&](HWND) { offered.push_back(OfferedName("Save As")); },
        [&](HWND d) { ClickToOpen(d, 1036); },
        [&](HWND) { offered.push_back(OfferedName("Open")); },
        [&](HWND d) { ClickToOpen(d, 1006); },
        [&](HWND) { offered.push_back(OfferedName("Open")); }}));
    TestInteractiveCommonDialogs(FALSE);
    // In click order: Replace and Extract offer the texture's name without its asterisk, the
    // entity box offers the map's name, and the box for the archive offers nothing.
    EXPECT_THAT(offered, ElementsAre("water.mip", "water.mip", "e1m1.ent", ""));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(OnDisk(), map);
}

TEST_F(BspFromListTest, AMapGoneDuringEditMipIsReportedOnceAndEndsTheDialog)
{
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
                          ListClickRow(d, 2);
                          ClickToOpen(d, 1003);
                      },
        [&](HWND) {
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            // The map disappears while the texture dialog is still open, so the failure comes when
            // the BSP dialog goes back to it after Exit.
            std::filesystem::remove(Id1("e1m1.bsp"));
            ClickItem(mip, 1004);
        }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open the bsp file!"));
    // The dialog ended by itself; had it still been there, the last queued step would have noted
    // it and cancelled it.
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(GetFileAttributesA(Path("temp/wall.mip").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(std::filesystem::exists(Id1("e1m1.bsp")));
}

TEST_F(BspFromListTest, FilesThatCannotBeReadLeaveTheMapAlone)
{
    // A texture file whose header promises more than it holds.
    Bytes cut = Texture(ListPixels(64, 64, 5), 64, 64, palette.data(), "cut");
    // Keeps the header and 100 bytes, while the largest level of a 64 x 64 texture alone needs
    // 4096.
    cut.resize(kMipHeaderSize + 100);
    WriteFile("cut.mip", cut);
    Start();
    for (int i = 0; i < 2; ++i)
        TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        ListClickRow(d, 2);
        TestScriptFileName(Id1("cut.mip").c_str());
        ClickItem(d, 1005);
        TestScriptFileName(Id1("missing.ent").c_str());
        ClickItem(d, 1036);
        EXPECT_FALSE(Ended(d));
    }}));
    EXPECT_THAT(
        MessageTexts(), ElementsAre("Couldn't open the mip file!", "Couldn't open entity file!"));
    EXPECT_EQ(OnDisk(), map);
}

// Windows turns Enter in a dialog into its default button or IDOK, which ends a dialog that does
// nothing about it. The key is tried in each of the controls given here.
TEST_F(BspFromListTest, EnterInTheListOrAnEditLeavesTheDialogOpen)
{
    // The list, the file's name, the texture count, the width and the height.
    ExpectEnterLeavesOpen("e1m1.bsp", "BSP Map", {1021, 1007, 1105, 1063, 1064});
}

TEST_F(BspFromListTest, AnEntityEditThatLeavesNoFileKeepsTheEntities)
{
    SetProfile("Externals", "ent", KELBOR_EDIT_HELPER);
    // In this mode the helper leaves no file behind, so the dialog finds nothing to read when the
    // program is done.
    SetProfile("CommandLine", "ent", "wait %file");
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        ClickItem(d, 1037);
        WaitWhile(d, Editing(d));
        EXPECT_FALSE(Ended(d));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open entity file!"));
    EXPECT_EQ(OnDisk(), map);
}

// Edit Mip, and in the texture's dialog the level edited in the outside picture program: the
// edited picture becomes the texture's pixels in the map.
TEST_F(BspFromListTest, EditMipWithTheLevelEditedOutside)
{
    Bytes painted = ListPixels(32, 32, 44);
    WriteFile("painted.pcx", WritePcx(painted.data(), 32, 32, palette.data()));
    SetProfile("Externals", "pcx", KELBOR_EDIT_HELPER);
    // The helper copies the painted picture over the file it is given, so the outcome is a known
    // picture of the same 32 x 32 size as sky.
    SetProfile("CommandLine", "pcx", "copy " + Id1("painted.pcx") + " %file");
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
                          ListClickRow(d, 1); // sky
                          ClickToOpen(d, 1003);
                      },
        [&](HWND) {
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            ClickItem(mip, 1003);
            // Waits inside the texture dialog; Rebuild has to work on the picture read back, not
            // on the old one. The check for null ends the wait if the dialog is gone.
            WaitWhile(mip, [mip] {
                auto* dlg = dynamic_cast<CMipDlg*>(CWnd::FromHandle(mip));
                return dlg && dlg->Editing();
            });
            EXPECT_EQ(GetFileAttributesA(Path("temp/sky.pcx").c_str()), INVALID_FILE_ATTRIBUTES);
            ClickItem(mip, 1034);
            ClickItem(mip, 1004);
        },
        [&](HWND d) { EXPECT_FALSE(Ended(d)); }}));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(OnDisk(),
        MakeBsp(kEntities, {wall, Texture(painted, 32, 32, palette.data(), "sky"), water}));
    // Two temp files were in use, sky.mip for the texture and sky.pcx for its level, and both have
    // to be gone.
    EXPECT_EQ(GetFileAttributesA(Path("temp/sky.mip").c_str()), INVALID_FILE_ATTRIBUTES);
}

} // namespace
