// The Wad Archive dialog opened from the running program's file list and driven by input, each
// command checked on disk with the WAD2 reader, the picture readers and the texture builder.
#include "ListInput.h"
#include "ListEditorFixture.h"
#include "WadRecords.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "workstation/filedialogs/WadDlg.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/WadArchive.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>

using namespace editortest;
using namespace wadtest;
using ::testing::ElementsAre;

namespace {

// Pictures that one test must tell apart get different seeds, so a mix-up of entries shows up as
// differing pixels.
Bytes WadPixels(int width, int height, int seed) { return Ramp(width, height, seed, 3, 200); }

// The length of an archive holding just these records: header, data, directory.
size_t CompactLength(const std::vector<Entry>& entries)
{
    // An archive with no entries comes to the bare header, 12 bytes. Adding wall (64 bytes) and
    // sky (100) adds 164 bytes of data plus two directory records. No padding is counted, so a
    // single spare byte in the file on disk fails the comparison.
    size_t n = kWadHeaderSize;
    for (const Entry& e : entries)
        n += e.data.size() + kWadLumpSize;
    return n;
}

// A plain click selects the one row. With control the row joins the rows already selected, which
// is how the tests build a selection of several entries.
void WadClickRow(HWND dialog, int row, bool control = false)
{
    listbox::ClickRow(dialog, 1006, row, control);
}
std::vector<std::string> WadRows(HWND dialog) { return listbox::Rows(dialog, 1006); }

// Left, top, right and bottom in dialog units, not pixels: 215 units wide and 125 high. Code that
// looks at pixels has to pass it through MapDialogRect first.
const RECT kWadPreview{105, 25, 320, 150};

// Puts a five-entry textures.wad in place before each test and gives the steps a way to open it
// from the list. A test drives the dialog, then compares OnDisk() with an edited copy of original,
// so the file itself is judged and not just what the dialog shows.
class WadFromListTest : public ListEditorTest {
protected:
    void SetUp() override
    {
        // Runs first because the lines below already use the fixture's palette and its folder.
        ListEditorTest::SetUp();
        brickPixels = WadPixels(32, 32, 3);
        conbackPixels = WadPixels(128, 128, 11);
        facePixels = WadPixels(24, 16, 40);
        // The texture builder is handed a copy, so brickPixels stays as made whatever the builder
        // does with its buffer.
        Bytes copy = brickPixels;
        // Listed alphabetically: brick, conback, face, sky, wall.
        original = {
            {"brick", TYP_MIPTEX, MakeMipTexture(copy.data(), 32, 32, palette.data(), "brick")},
            {"face", TYP_QPIC, MakeLump(facePixels.data(), 24, 16)},
            {"wall", 0, Bytes(64, 9)},
            {"conback", TYP_QPIC, MakeLump(conbackPixels.data(), 128, 128)},
            {"sky", 0, Bytes(100, 7)},
        };
        // Written before a test calls Start(), so a test can still replace or damage the archive
        // before the program lists it.
        WriteFile("textures.wad", BuildArchive(original));
    }
    // Reads the file anew at each call. The result is in directory order, so comparing it with a
    // vector also checks that entries kept their places.
    std::vector<Entry> OnDisk() const { return Records(Id1("textures.wad")); }
    // Uses the same palette as the expected textures and lumps, which lets the tests compare pixel
    // values directly after a picture has gone through the dialog.
    void WritePicture(const std::string& name, const Bytes& pixels, int width, int height)
    {
        WriteFile(name, WritePcx(pixels.data(), width, height, palette.data()));
    }
    // Steps run in order, each with a window handle. A step that ends in ClickToOpen hands over to
    // the next one while the newly opened dialog is up, which is why the answers to name and file
    // dialogs are steps of their own.
    bool Open(std::vector<Step> steps)
    {
        return OpenFromList("textures.wad", "Wad Archive", std::move(steps));
    }

    // The bare pixels, kept beside the encoded entries for checking previews and exported
    // pictures.
    Bytes brickPixels, conbackPixels, facePixels;
    // In directory order, which is not the order of the list: rows 0 to 4 show brick, conback,
    // face, sky and wall, and these are original[0], [3], [1], [4] and [2]. Clicking row 2
    // therefore changes original[1].
    std::vector<Entry> original;
};

// The example: two entries deleted, the archive rebuilt with the rest, byte for byte.
TEST_F(WadFromListTest, DeletingTwoEntriesRebuildsTheArchiveWithTheRest)
{
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1007), "textures.wad");
        // Rows 2 and 4 are face and wall, which are neighbours in the directory but not in the
        // list.
        WadClickRow(d, 2);
        WadClickRow(d, 4, true);
        EXPECT_FALSE(ItemEnabled(d, 1017)) << "Rename takes one entry";
        EXPECT_TRUE(ItemEnabled(d, 1019));
        // The answer is queued before the click, because the click is what brings up the question.
        TestScriptMessageBox(IDOK);
        ClickItem(d, 1019);
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "sky"));
        EXPECT_EQ(ItemText(d, 1020), "3");
        // Zero wasted bytes: the data of the deleted entries left the file along with their
        // records.
        EXPECT_EQ(ItemText(d, 1078), "0");
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Sure you want to do this?"));
    // brick, conback and sky stay in the order they had in the file, not in an order made by the
    // delete.
    std::vector<Entry> want = {original[0], original[3], original[4]};
    EXPECT_EQ(OnDisk(), want);
    // Comparing records would not notice leftover bytes between them; the length does.
    EXPECT_EQ(ReadFile("textures.wad").size(), CompactLength(want));
}

// A .pcx is converted to the kind of the entry chosen, texture or lump, while a .lmp goes in byte
// for byte. Entry names, types and places in the directory stay as they were.
TEST_F(WadFromListTest, ReplaceTakesAPictureIntoTheEntrysKindOrAFileWhole)
{
    Bytes newBrick = WadPixels(32, 32, 77);
    Bytes newFace = WadPixels(24, 16, 5);
    WritePicture("brick.pcx", newBrick, 32, 32);
    WritePicture("face.pcx", newFace, 24, 16);
    Bytes raw(200);
    // The values wrap at 256, so byte 19 is 247 and byte 20 is 4. At 200 bytes the data is twice
    // as long as the sky it replaces, so the rebuilt archive has to make room.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t(i * 13);
    WriteFile("sky.lmp", raw);
    // The first byte is the one a PCX file starts with, but 50 bytes are fewer than the 128 of a
    // PCX header.
    WriteFile("broken.pcx", Bytes(50, 0x0A));
    Start();
    // One answer, for the refusal of broken.pcx. The three good replacements bring up no message,
    // as the check of the message texts confirms.
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 0);
        TestScriptFileName(Id1("brick.pcx").c_str());
        ClickItem(d, 1005);
        WadClickRow(d, 2);
        TestScriptFileName(Id1("face.pcx").c_str());
        ClickItem(d, 1005);
        ExpectPreview(d, kWadPreview, newFace, 24, 16);
        WadClickRow(d, 3);
        TestScriptFileName(Id1("sky.lmp").c_str());
        ClickItem(d, 1005);
        EXPECT_EQ(ItemText(d, 1016), "Unknown");
        // A file that is no picture changes nothing.
        WadClickRow(d, 4);
        TestScriptFileName(Id1("broken.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_FALSE(Ended(d));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
    // Rows 0, 2 and 3 were replaced, which are original[0], [1] and [4]. wall, original[2], met
    // the broken picture and must be unchanged.
    std::vector<Entry> want = original;
    want[0].data = MakeMipTexture(newBrick.data(), 32, 32, palette.data(), "brick");
    want[1].data = MakeLump(newFace.data(), 24, 16);
    want[4].data = raw;
    EXPECT_EQ(OnDisk(), want);
    EXPECT_EQ(ReadFile("textures.wad").size(), CompactLength(want));
}

TEST_F(WadFromListTest, CleanDropsTheRepeatedEntryAndTheUnusedBytes)
{
    // A gap of 40 bytes before the directory and a second "Face" that the first one hides.
    std::vector<Entry> entries = original;
    // Differs from "face" in case alone, and names are compared without regard to case. Being last
    // in the directory, this one is the duplicate that goes.
    entries.push_back({"Face", TYP_QPIC, MakeLump(WadPixels(8, 8, 1).data(), 8, 8)});
    Bytes wad = BuildArchive(entries);
    // The header holds the directory's offset at byte 8, after the four-byte mark and the entry
    // count.
    uint32_t dir = GetU32(wad.data() + 8);
    // Inserted just before the directory, behind the data of the entries, so the offsets in the
    // records still point to the right places.
    wad.insert(wad.begin() + dir, 40, 0xEE);
    // The directory has moved up by the 40 inserted bytes; with the old offset the header would
    // point into the gap. The data pointer is taken again because the insertion may have moved the
    // buffer.
    SetU32(wad.data() + 8, dir + 40);
    WriteFile("textures.wad", wad);
    // Three parts count as waste: the gap, the data of the hidden "Face" and its directory record.
    // Leaving out the record would make the expected figure too small by kWadLumpSize.
    size_t wasted = 40 + entries.back().data.size() + kWadLumpSize;
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "face", "Face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1078), std::to_string(wasted));
        ASSERT_TRUE(ItemEnabled(d, 1061));
        TestScriptMessageBox(IDOK);
        ClickItem(d, 1061);
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "face", "sky", "wall"));
        EXPECT_EQ(ItemText(d, 1078), "0");
        EXPECT_FALSE(ItemEnabled(d, 1061));
    }}));
    ASSERT_EQ(TestMessageBoxLog().size(), 1u);
    EXPECT_EQ(TestMessageBoxLog()[0].text,
        "Cleaned " + std::to_string(wasted)
            + " bytes of wasted space. One duplicate entry was removed.");
    EXPECT_EQ(TestMessageBoxLog()[0].caption, "Clean Wad");
    // Equality with the original also shows which of the two was kept: the 24 x 16 face, not the 8
    // x 8 one.
    EXPECT_EQ(OnDisk(), original);
    EXPECT_EQ(ReadFile("textures.wad").size(), CompactLength(original));
}

// Three targets in turn: a file that does not exist is created, an archive is merged into, and a
// file of another kind is refused untouched. The archive the entries come from stays the same
// throughout.
TEST_F(WadFromListTest, AddToMakesANewArchiveOrMergesIntoAnExistingOne)
{
    // The other archive holds a FACE of its own and an entry of another name.
    Entry oldFace{"FACE", TYP_QPIC, MakeLump(WadPixels(4, 4, 2).data(), 4, 4)};
    Entry zz{"zz", 0, Bytes(10, 1)};
    WriteFile("other.wad", BuildArchive({oldFace, zz}));
    WriteFile("notes.txt", Bytes(30, 'n'));
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 0);
        WadClickRow(d, 2, true);
        TestScriptFileName(Id1("new.wad").c_str());
        ClickItem(d, 1037);
        // sky is clicked before face, the reverse of the list, yet face is expected first in
        // other.wad: the order of the list counts, not that of the clicks.
        WadClickRow(d, 3);
        WadClickRow(d, 2, true);
        TestScriptFileName(Id1("other.wad").c_str());
        ClickItem(d, 1037);
        // Tried with sky and face still selected, so the refusal is due to the target file and not
        // to an empty selection.
        TestScriptFileName(Id1("notes.txt").c_str());
        ClickItem(d, 1037);
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "face", "sky", "wall"));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid Wad Archive."));
    std::vector<Entry> fresh = {original[0], original[1]};
    EXPECT_EQ(Records(Id1("new.wad")), fresh);
    EXPECT_EQ(ReadFile("new.wad").size(), CompactLength(fresh));
    EXPECT_NE(ListRow("new.wad"), -1) << "the list shows the new archive";
    // The added entries first, in the list's order; the old FACE gives way to face.
    EXPECT_EQ(Records(Id1("other.wad")), (std::vector<Entry>{original[1], original[4], zz}));
    EXPECT_EQ(FileData("notes.txt"), Bytes(30, 'n'));
    EXPECT_EQ(OnDisk(), original);
}

// Takes conback round a circle: lump, mip texture, console characters and back to lump. The
// archive is read from disk after each conversion, so each one must have been saved at once and
// not when the dialog closes.
TEST_F(WadFromListTest, MakeMipConcharsAndLumpConvertTheEntryInPlace)
{
    Start();
    std::vector<std::vector<Entry>> steps;
    std::vector<std::string> kinds;
    // Collects the kind shown and the records on disk right after the click. They are compared
    // once the dialog has closed, when the intermediate states are gone from the file.
    auto convert = [&](HWND d, int id) {
        ClickItem(d, id);
        kinds.push_back(ItemText(d, 1016));
        steps.push_back(OnDisk());
    };
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 2); // face, 24 x 16: no conversion fits
        for (int id : {1098, 1074, 1100})
            EXPECT_FALSE(ItemEnabled(d, id)) << id;
        // The lump can become a texture or console characters but not a lump again; the button for
        // the kind an entry already has is off.
        WadClickRow(d, 1); // conback, a 128 x 128 lump
        EXPECT_FALSE(ItemEnabled(d, 1098));
        EXPECT_TRUE(ItemEnabled(d, 1074));
        EXPECT_TRUE(ItemEnabled(d, 1100));
        convert(d, 1074);
        EXPECT_TRUE(ItemEnabled(d, 1098));
        convert(d, 1100);
        EXPECT_TRUE(ItemEnabled(d, 1074));
        convert(d, 1098);
    }}));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_THAT(kinds, ElementsAre("MIP Texture", "Console Characters", "Graphical Lump"));
    ASSERT_EQ(steps.size(), 3u);
    Bytes copy = conbackPixels;
    std::vector<Entry> want = original;
    want[3]
        = {"conback", TYP_MIPTEX, MakeMipTexture(copy.data(), 128, 128, palette.data(), "conback")};
    EXPECT_EQ(steps[0], want);
    // Console characters carry the same type as a mip texture, but their data is the bare 128 x
    // 128 = 16384 pixels without a texture header. The type alone does not tell the two kinds
    // apart.
    want[3] = {"conback", TYP_MIPTEX, conbackPixels};
    EXPECT_EQ(steps[1], want);
    // The last step gives back the original bytes, so no pixel was altered on the way round.
    EXPECT_EQ(steps[2], original);
}

TEST_F(WadFromListTest, EditOutsideReadsTheEditedFileBack)
{
    Bytes edited = WadPixels(24, 16, 123);
    WritePicture("edited.pcx", edited, 24, 16);
    // The program and its command line are looked up by file extension, and %file stands for the
    // temporary file holding the entry. For pcx the helper copies edited.pcx over that file; for
    // lmp it adds text to the end of it.
    SetProfile("Externals", "pcx", KELBOR_EDIT_HELPER);
    SetProfile("CommandLine", "pcx", "copy " + Id1("edited.pcx") + " %file");
    SetProfile("Externals", "lmp", KELBOR_EDIT_HELPER);
    SetProfile("CommandLine", "lmp", "edit %file");
    Start();
    // Makes the condition that WaitWhile waits on. The window handle is turned back into the
    // dialog object, because Editing() is a method of the class and not something a window message
    // could ask.
    auto editing = [](HWND d) {
        return [d] { return dynamic_cast<CWadDlg*>(CWnd::FromHandle(d))->Editing(); };
    };
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 2); // face, edited as a picture
        ClickItem(d, 1003);
        // The outside program runs while the dialog goes on. Looking at the preview before
        // Editing() turns false could still find the old picture.
        WaitWhile(d, editing(d));
        ExpectPreview(d, kWadPreview, edited, 24, 16);
        // The temporary file is gone once its contents have been taken back.
        EXPECT_EQ(GetFileAttributesA(Path("temp/face.pcx").c_str()), INVALID_FILE_ATTRIBUTES);
        WadClickRow(d, 3); // sky, edited as raw data
        ClickItem(d, 1003);
        WaitWhile(d, editing(d));
        EXPECT_EQ(GetFileAttributesA(Path("temp/sky.lmp").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(Ended(d));
    }}));
    EXPECT_TRUE(MessageTexts().empty());
    std::vector<Entry> want = original;
    want[1].data = MakeLump(edited.data(), 24, 16);
    std::string text(" edited");
    // sky grows from 100 to 107 bytes, so an entry edited outside may change its length.
    want[4].data.insert(want[4].data.end(), text.begin(), text.end());
    EXPECT_EQ(OnDisk(), want);
}

// The texture dialog is opened twice, first cancelled and then used. The first pass proves that a
// cancelled edit leaves the archive as it was, and the second that the edited texture comes back
// into it.
TEST_F(WadFromListTest, EditOfAMipTextureGoesThroughItsDialog)
{
    Bytes newBrick = WadPixels(32, 32, 90);
    WritePicture("new.pcx", newBrick, 32, 32);
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
                          WadClickRow(d, 0);
                          // ClickToOpen and not ClickItem: the click opens another dialog, and the
                          // next step has to run while that one is up.
                          ClickToOpen(d, 1003);
                      },
        [&](HWND) {
            // Closed without a change: the texture comes back as it was.
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            EXPECT_EQ(ItemText(mip, 1053), "brick.mip");
            ::PostMessageA(mip, WM_COMMAND, IDCANCEL, 0);
            // The cancel command was only posted, so messages must be pumped for the dialog to
            // receive it and close.
            TestPump(300);
        },
        [&](HWND d) {
            EXPECT_EQ(OnDisk(), original);
            EXPECT_EQ(GetFileAttributesA(Path("temp/brick.mip").c_str()), INVALID_FILE_ATTRIBUTES);
            ClickToOpen(d, 1003);
        },
        [&](HWND) {
            HWND mip = FindWindowA(nullptr, "Multum In Parvo Texture");
            ASSERT_NE(mip, nullptr);
            TestScriptFileName(Id1("new.pcx").c_str());
            ClickItem(mip, 1005); // the picture becomes level 0
            // Without this click the three smaller levels would still show the old brick, and the
            // comparison with a texture built wholly from newBrick would fail.
            ClickItem(mip, 1034); // and the smaller levels are made from it
            ClickItem(mip, 1004);
        },
        [&](HWND d) {
            EXPECT_FALSE(Ended(d));
            EXPECT_EQ(ItemText(d, 1016), "MIP Texture");
        }}));
    EXPECT_TRUE(MessageTexts().empty());
    std::vector<Entry> want = original;
    want[0].data = MakeMipTexture(newBrick.data(), 32, 32, palette.data(), "brick");
    EXPECT_EQ(OnDisk(), want);
    EXPECT_EQ(GetFileAttributesA(Path("temp/brick.mip").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Three imports succeed and three are refused: a taken name, a blank name and a file that is no
// texture. A refused name ends that import, so the next attempt starts again with the choice of
// the file.
TEST_F(WadFromListTest, ImportTakesPicturesTexturesAndLumpsUnderANewName)
{
    Bytes gem = WadPixels(16, 16, 8);
    WritePicture("gem.pcx", gem, 16, 16);
    Bytes rockPixels = WadPixels(16, 16, 60);
    Bytes rock = MakeMipTexture(rockPixels.data(), 16, 16, palette.data(), "rock");
    WriteFile("rock.mip", rock);
    // The palette's own bytes serve as the file. They are imported with the palette type, although
    // the file has the general .lmp extension.
    Bytes colours(palette.begin(), palette.end());
    WriteFile("colours.lmp", colours);
    Start();
    std::string proposedGem, proposedRock;
    WriteFile("bad.mip", Bytes(60, 0x33));
    // One answer for each of the three refusals.
    for (int i = 0; i < 3; ++i)
        TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
                          // The file's name is queued before the click, so the next window to
                          // appear is the one asking for the entry's name.
                          TestScriptFileName(Id1("gem.pcx").c_str());
                          ClickToOpen(d, 1009);
                      },
        AnswerName(nullptr, true, &proposedGem),
        [&](HWND d) {
            EXPECT_EQ(ItemText(d, 1016), "Graphical Lump");
            TestScriptFileName(Id1("rock.mip").c_str());
            ClickToOpen(d, 1009);
        },
        AnswerName("stone", true, &proposedRock),
        [&](HWND d) {
            TestScriptFileName(Id1("colours.lmp").c_str());
            ClickToOpen(d, 1009);
        },
        AnswerName("FACE"),
        [&](HWND d) {
            TestScriptFileName(Id1("colours.lmp").c_str());
            ClickToOpen(d, 1009);
        },
        AnswerName("   "),
        [&](HWND d) {
            TestScriptFileName(Id1("colours.lmp").c_str());
            ClickToOpen(d, 1009);
        },
        AnswerName("colours"),
        [&](HWND d) {
            // A texture file that is none is refused before a name is asked for.
            TestScriptFileName(Id1("bad.mip").c_str());
            // ClickItem will do here, since a refused file leads to no name dialog that a
            // following step would have to answer.
            ClickItem(d, 1009);
            EXPECT_EQ(FindWindowA(nullptr, "Change Entry Name"), nullptr);
            EXPECT_THAT(WadRows(d),
                ElementsAre("brick", "colours", "conback", "face", "gem", "sky", "stone", "wall"));
            // Still the kind of colours, the entry imported last: the refused bad.mip did not move
            // the selection.
            EXPECT_EQ(ItemText(d, 1016), "Palette");
            EXPECT_EQ(ItemText(d, 1020), "8");
        }}));
    EXPECT_THAT(MessageTexts(),
        ElementsAre(
            "Already an entry with that name!", "No name entered.", "Not a valid mip file!"));
    EXPECT_EQ(proposedGem, "gem");
    EXPECT_EQ(proposedRock, "rock");
    // New entries go to the end of the directory in the order they were imported, while the list
    // sorts them in among the others.
    std::vector<Entry> want = original;
    want.push_back({"gem", TYP_QPIC, MakeLump(gem.data(), 16, 16)});
    Bytes stone = rock;
    // A mip texture holds its name in its own data as well as in the directory. Importing under
    // another name must change both, so the expected bytes are those of rock with the name field
    // rewritten.
    SetFixedName(stone.data(), kMipNameSize, "stone");
    want.push_back({"stone", TYP_MIPTEX, stone});
    want.push_back({"colours", TYP_PALETTE, colours});
    EXPECT_EQ(OnDisk(), want);
    EXPECT_EQ(FileData("rock.mip"), rock) << "the imported file is left as it was";
}

// The extension chosen decides what Export writes: .pcx gives a picture, .lmp and .mip the entry's
// data as it is. Renaming compares names without case and drops the spaces around them.
TEST_F(WadFromListTest, RenameAndExport)
{
    Start();
    ASSERT_TRUE(Open({[&](HWND d) {
                          WadClickRow(d, 2); // face
                          TestScriptFileName(Id1("face.pcx").c_str());
                          ClickItem(d, 1008);
                          TestScriptFileName(Id1("face.lmp").c_str());
                          ClickItem(d, 1008);
                          WadClickRow(d, 0); // brick
                          TestScriptFileName(Id1("brick.mip").c_str());
                          ClickItem(d, 1008);
                          // wall first asks for "Sky", which sky already has in another case, and
                          // then for "  stone ", which is accepted without its spaces.
                          WadClickRow(d, 4); // wall
                          ClickToOpen(d, 1017);
                      },
        AnswerName("Sky"), [&](HWND d) { ClickToOpen(d, 1017); }, AnswerName("  stone "),
        [&](HWND d) {
            EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "face", "sky", "stone"));
            // face is renamed to FACE. The name matches an entry, but that entry is face itself,
            // so a change of case alone has to be allowed.
            WadClickRow(d, 2);
            ClickToOpen(d, 1017);
        },
        AnswerName("FACE"),
        [&](HWND d) {
            EXPECT_THAT(WadRows(d), ElementsAre("brick", "conback", "FACE", "sky", "stone"));
        }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Already an entry with that name."));
    // Just the names differ from the original; data, types and directory places are untouched.
    std::vector<Entry> want = original;
    want[1].name = "FACE";
    want[2].name = "stone";
    EXPECT_EQ(OnDisk(), want);
    Bytes exported;
    int w = 0, h = 0;
    ASSERT_EQ(ReadPcx(Id1("face.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(exported, facePixels);
    EXPECT_EQ(FileData("face.lmp"), original[1].data);
    EXPECT_EQ(FileData("brick.mip"), original[0].data);
    for (const char* name : {"face.pcx", "face.lmp", "brick.mip"})
        EXPECT_NE(ListRow(name), -1) << name << " is listed";
}

// The file dialog a person sees: the name typed and taken with OK, or the dialog cancelled.
void AnswerFileDialog(const char* title, const std::string& typed, std::string* offered)
{
    // A failed ASSERT leaves this function but not the test, so the steps after it still run.
    HWND box = FindWindowA(nullptr, title);
    ASSERT_NE(box, nullptr) << title;
    HWND name = FirstEdit(box);
    ASSERT_NE(name, nullptr);
    // The name on offer has to be read before anything is typed over it.
    if (offered) {
        char text[MAX_PATH] = "";
        ::GetWindowTextA(name, text, sizeof text);
        *offered = text;
    }
    if (typed.empty()) {
        ::PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        // Gives the posted cancel time to arrive and the dialog time to close.
        TestPump(300);
        return;
    }
    ::SetFocus(name);
    ::SendMessageA(name, EM_SETSEL, 0, -1);
    // The whole offered name has just been selected, so the typed text replaces it instead of
    // being added to it.
    TestTypeText(typed.c_str());
    ClickItem(box, IDOK);
}

TEST_F(WadFromListTest, AddToAnExistingArchiveIsNeverOfferedAsAReplacement)
{
    Entry zz{"zz", 0, Bytes(10, 1)};
    WriteFile("other.wad", BuildArchive({zz}));
    Start();
    // From here on the real file dialogs appear and are answered by steps, in place of the
    // scripted names. That is needed to see a question or an offered name, which a scripted answer
    // would skip.
    TestInteractiveCommonDialogs(TRUE);
    std::string offered;
    ASSERT_TRUE(Open({[&](HWND d) {
                          WadClickRow(d, 3); // sky
                          ClickToOpen(d, 1037);
                      },
        // Typed without its extension: the archive's is added.
        [&](HWND) { AnswerFileDialog("Open", Id1("other"), nullptr); },
        [&](HWND d) {
            EXPECT_FALSE(Ended(d));
            WadClickRow(d, 0); // brick
            ClickToOpen(d, 1005);
        },
        [&](HWND) { AnswerFileDialog("Open", std::string(), &offered); }}));
    // Back to scripted names, so that later tests are not left waiting at a dialog.
    TestInteractiveCommonDialogs(FALSE);
    EXPECT_TRUE(MessageTexts().empty()) << "no question whether to replace the archive";
    EXPECT_EQ(Records(Id1("other.wad")), (std::vector<Entry>{original[4], zz}));
    EXPECT_EQ(offered, "brick") << "Replace offers the entry's name";
    EXPECT_EQ(OnDisk(), original);
}

// The archive is removed while its dialog is open, and each command then finds it missing. Delete
// and Import report this and leave the dialog open; Add to and Export report it and end the
// dialog.
TEST_F(WadFromListTest, AnArchiveThatIsGoneIsReportedAndEndsTheDialogOnlyWhereItIsNeeded)
{
    WritePicture("gem.pcx", WadPixels(16, 16, 8), 16, 16);
    Start();
    // Four boxes come up in the first run: the delete question, its failure, the failed import and
    // the failed Add to.
    for (int i = 0; i < 4; ++i)
        TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
                          std::filesystem::remove(Id1("textures.wad"));
                          ClickItem(d, 1019); // Delete, confirmed
                          EXPECT_FALSE(Ended(d));
                          TestScriptFileName(Id1("gem.pcx").c_str());
                          ClickToOpen(d, 1009);
                      },
        AnswerName("gem"),
        [&](HWND d) {
            EXPECT_FALSE(Ended(d)) << "Import keeps the dialog";
            TestScriptFileName(Id1("copy.wad").c_str());
            ClickItem(d, 1037);
            EXPECT_TRUE(Ended(d)) << "Add to... ends it";
        }}));
    EXPECT_THAT(MessageTexts(),
        ElementsAre("Sure you want to do this?", "Couldn't open the wad file!",
            "Couldn't open the wad file!", "Couldn't open this wad file!"));
    EXPECT_FALSE(leftOpen);
    // Export ends it too.
    WriteFile("textures.wad", BuildArchive(original));
    // Empties the log, so the check below sees the messages of the second run alone.
    TestClearMessageBoxLog();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        std::filesystem::remove(Id1("textures.wad"));
        TestScriptFileName(Id1("face.pcx").c_str());
        ClickItem(d, 1008);
        EXPECT_TRUE(Ended(d));
    }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open the wad file!"));
    EXPECT_FALSE(leftOpen);
    // None of the failed commands may leave a file behind, neither a target nor a new
    // textures.wad.
    for (const char* name : {"textures.wad", "face.pcx", "copy.wad"})
        EXPECT_FALSE(std::filesystem::exists(Id1(name))) << name;
}

TEST_F(WadFromListTest, AnArchiveEmptiedByDeleteTakesConsoleCharactersByImport)
{
    Bytes chars = WadPixels(128, 128, 21);
    WritePicture("chars.pcx", chars, 128, 128);
    Start();
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
                          WadClickRow(d, 0);
                          // Row 0 was clicked plainly, and rows 1 to 4 join it, so all five
                          // entries are selected.
                          for (int row = 1; row < 5; ++row)
                              WadClickRow(d, row, true);
                          ClickItem(d, 1019);
                          EXPECT_TRUE(WadRows(d).empty());
                          EXPECT_EQ(ItemText(d, 1020), "0");
                          EXPECT_EQ(ItemText(d, 1016), "");
                          // With no entries there is nothing to export, rename, replace, delete or
                          // add elsewhere. Import is not among them: it is used next to fill the
                          // archive again.
                          for (int id : {1008, 1017, 1005, 1019, 1037})
                              EXPECT_FALSE(ItemEnabled(d, id)) << id;
                          // A complete empty archive: the WAD2 mark, a count of 0 and a directory
                          // offset of 12 in little-endian order, which is just behind the header
                          // where the file ends.
                          const uint8_t empty[12] = {'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0};
                          EXPECT_EQ(FileData("textures.wad"), Bytes(empty, empty + 12));
                          TestScriptFileName(Id1("chars.pcx").c_str());
                          ClickToOpen(d, 1009);
                      },
        AnswerName("conchars"),
        [&](HWND d) {
            // The name was typed in small letters and comes back in capitals.
            EXPECT_THAT(WadRows(d), ElementsAre("CONCHARS"));
            EXPECT_EQ(ItemText(d, 1016), "Console Characters");
            EXPECT_TRUE(ItemEnabled(d, 1008));
            // Console characters are exported as a picture.
            TestScriptFileName(Id1("chars-out.pcx").c_str());
            ClickItem(d, 1008);
        }}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Sure you want to do this?"));
    // Stored as the bare pixels under the texture type, the same form that the conversion to
    // console characters produces.
    EXPECT_EQ(OnDisk(), (std::vector<Entry>{{"CONCHARS", TYP_MIPTEX, chars}}));
    Bytes exported;
    int w = 0, h = 0;
    ASSERT_EQ(ReadPcx(Id1("chars-out.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_EQ(exported, chars);
}

// A record whose data lies past the end of the file: the dialog says so when it opens and when
// an operation needs the data, writes nothing for it, and the record can still be deleted.
TEST_F(WadFromListTest, ADamagedRecordIsReportedAndCanBeDeleted)
{
    std::vector<Entry> entries = {original[0], {"lost", 0, Bytes(16, 3)}};
    Bytes wad = BuildArchive(entries);
    // The directory starts at the offset held in byte 8 of the header; one record further on is
    // the second entry, "lost".
    size_t record = GetU32(wad.data() + 8) + kWadLumpSize;
    // A record begins with the offset of its data. Moved 100 bytes past the end of the file, it
    // leaves the record itself readable while its 16 bytes are out of reach.
    SetU32(wad.data() + record, uint32_t(wad.size() + 100));
    WriteFile("textures.wad", wad);
    Start();
    // Five boxes follow: the report on opening, the failed export, the question and failure for
    // brick, and the question for lost.
    for (int i = 0; i < 5; ++i)
        TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        EXPECT_THAT(WadRows(d), ElementsAre("brick", "lost"));
        WadClickRow(d, 1);
        EXPECT_EQ(ItemText(d, 1016), "Unknown");
        TestScriptFileName(Id1("lost.lmp").c_str());
        ClickItem(d, 1008);
        EXPECT_FALSE(Ended(d));
        WadClickRow(d, 0);
        ClickItem(d, 1019); // brick cannot be taken out while lost would be copied
        EXPECT_EQ(FileData("textures.wad"), wad);
        WadClickRow(d, 1);
        // Deleting lost works where deleting brick did not, because the rebuild copies the entries
        // that stay, and the data of lost is no longer among those needed.
        ClickItem(d, 1019);
        EXPECT_THAT(WadRows(d), ElementsAre("brick"));
    }}));
    std::string damaged
        = "The wad file is damaged: the data of entry \"lost\" lies outside the file.";
    // Said once as the archive opens, then by each operation the record stops.
    EXPECT_THAT(MessageTexts(),
        ElementsAre(
            damaged, damaged, "Sure you want to do this?", damaged, "Sure you want to do this?"));
    EXPECT_FALSE(std::filesystem::exists(Id1("lost.lmp")));
    EXPECT_EQ(OnDisk(), (std::vector<Entry>{original[0]}));
}

// Windows turns Enter in a dialog into its default command, which would normally close it. The
// test tries each of these controls so that a key pressed there does not lose the dialog.
TEST_F(WadFromListTest, EnterInTheListOrAnEditLeavesTheDialogOpen)
{
    // The list, the file's name, the kind, the entry count, the width, the height and the
    // wasted bytes.
    ExpectEnterLeavesOpen(
        "textures.wad", "Wad Archive", {1006, 1007, 1016, 1020, 1063, 1064, 1078});
}

// A program that takes the file away, and one that cannot be started: both are told, and the
// entries stay as they were.
TEST_F(WadFromListTest, AnEditThatBringsNothingBackKeepsTheEntry)
{
    // The pcx program takes the temporary file away, so there is no picture to read back and the
    // dialog reports it as not valid. The lmp program does not exist and fails earlier, when it is
    // started.
    SetProfile("Externals", "pcx", KELBOR_EDIT_HELPER);
    SetProfile("CommandLine", "pcx", "wait %file");
    SetProfile("Externals", "lmp", Path("no-such-program"));
    SetProfile("CommandLine", "lmp", "%file");
    Start();
    for (int i = 0; i < 2; ++i)
        TestScriptMessageBox(IDOK);
    auto editing = [](HWND d) {
        return [d] { return dynamic_cast<CWadDlg*>(CWnd::FromHandle(d))->Editing(); };
    };
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 2); // face
        ClickItem(d, 1003);
        WaitWhile(d, editing(d));
        WadClickRow(d, 3); // sky
        ClickItem(d, 1003);
        WaitWhile(d, editing(d));
        EXPECT_FALSE(Ended(d));
    }}));
    // Checked with ASSERT because the lines below index the first two messages.
    ASSERT_EQ(MessageTexts().size(), 2u);
    EXPECT_EQ(MessageTexts()[0], "Not a valid pcx file!");
    EXPECT_EQ(MessageTexts()[1],
        "Couldn't start " + Path("no-such-program") + ". The file was not changed.");
    EXPECT_EQ(OnDisk(), original);
    // The temporary file is removed even though no program ever ran on it.
    EXPECT_EQ(GetFileAttributesA(Path("temp/sky.lmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// The first Edit of a type with no program yet asks for one and its command line, then runs it
// at once: the program is chosen before its command line is read, and nothing is left behind.
TEST_F(WadFromListTest, TheFirstEditAfterChoosingTheProgramRunsIt)
{
    Bytes edited = WadPixels(24, 16, 77);
    WritePicture("edited.pcx", edited, 24, 16);
    Start();
    auto editing = [](HWND d) {
        return [d] { return dynamic_cast<CWadDlg*>(CWnd::FromHandle(d))->Editing(); };
    };
    std::string preset;
    ASSERT_TRUE(Open({[&](HWND d) {
                          WadClickRow(d, 2); // face, edited as a picture
                          // Two answers are queued for one click: OK to the message, then the
                          // helper as the program chosen. After them comes the command line
                          // dialog, which the next step answers.
                          TestScriptMessageBox(IDOK); // "Please specify a program ..."
                          TestScriptFileName(KELBOR_EDIT_HELPER);
                          ClickToOpen(d, 1003);
                      },
        [&](HWND) {
            HWND ask = FindWindowA(nullptr, "Command Line");
            ASSERT_NE(ask, nullptr);
            // Read before typing, to learn what the dialog suggests: just %file, the edited file
            // as the only argument.
            preset = ItemText(ask, 1000);
            TypeInto(ask, 1000, ("copy " + Id1("edited.pcx") + " %file").c_str());
            // This click closes the command line dialog and starts the program, so the next step
            // is back in the archive's dialog.
            ClickToOpen(ask, 1069);
        },
        [&](HWND d) {
            WaitWhile(d, editing(d));
            ExpectPreview(d, kWadPreview, edited, 24, 16);
        }}));
    EXPECT_EQ(preset, "%file");
    EXPECT_THAT(MessageTexts(), ElementsAre("Please specify a program for editing this type."));
    std::vector<Entry> want = original;
    want[1].data = MakeLump(edited.data(), 24, 16);
    EXPECT_EQ(OnDisk(), want);
    EXPECT_EQ(GetFileAttributesA(Path("temp/face.pcx").c_str()), INVALID_FILE_ATTRIBUTES);
}

// An entry with no picture (a palette, an empty record, raw data) clears the preview: the picture
// of the entry shown before it never stands for it.
TEST_F(WadFromListTest, AnEntryWithoutAPictureClearsThePreview)
{
    // 768 bytes are 256 colours of three bytes each.
    Bytes pal(768);
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = uint8_t(i * 7);
    // The prefixes a_ to d_ make the sorted list follow the order of the file, so rows 1, 2 and 3
    // are the palette, the empty record and the raw data.
    WriteFile("mixed.wad",
        BuildArchive({{"a_face", TYP_QPIC, MakeLump(facePixels.data(), 24, 16)},
            {"b_palette", TYP_PALETTE, pal}, {"c_empty", TYP_QPIC, {}},
            {"d_raw", 0, Bytes(100, 7)}}));
    Start();
    // Whether every pixel of the preview pane is one colour.
    auto blank = [](HWND d) {
        RECT r = kWadPreview;
        ::MapDialogRect(d, &r);
        TestImage shot;
        EXPECT_TRUE(TestCaptureWindow(d, &shot));
        // The captured image starts at the window's outer corner, frame included, while the pane
        // is given in client coordinates. Each point therefore goes to screen coordinates and then
        // has the window's corner taken off: a screen point of (310, 150) in a window at (200,
        // 100) is pixel (110, 50).
        RECT window;
        ::GetWindowRect(d, &window);
        POINT first{r.left, r.top};
        ::ClientToScreen(d, &first);
        // The top left pixel serves as the reference, so the background colour need not be known.
        uint32_t colour = shot.At(first.x - window.left, first.y - window.top);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                POINT p{x, y};
                ::ClientToScreen(d, &p);
                if (shot.At(p.x - window.left, p.y - window.top) != colour)
                    return false;
            }
        return true;
    };
    ASSERT_TRUE(OpenFromList("mixed.wad", "Wad Archive", {[&](HWND d) {
        for (int row : {1, 2, 3}) {
            SCOPED_TRACE(WadRows(d)[size_t(row)]);
            // The picture is brought back before each row. Otherwise rows 2 and 3 would follow an
            // already empty pane and could not show that they clear it.
            WadClickRow(d, 0);
            ExpectPreview(d, kWadPreview, facePixels, 24, 16);
            // Proves that the blank check can see a picture at all; without it, a check that was
            // always true would pass.
            EXPECT_FALSE(blank(d));
            WadClickRow(d, row);
            EXPECT_TRUE(blank(d)) << "the picture shown before is still there";
        }
    }}));
    EXPECT_THAT(MessageTexts(), ::testing::IsEmpty());
}

// After an edit the archive's line in the file list shows its new size and time, as a fresh
// listing does.
TEST_F(WadFromListTest, TheListLineFollowsTheEditedArchive)
{
    // Three days back, so the date shown must change after the edit however coarsely it is
    // printed.
    auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(72);
    // Set before Start(), so the first listing shows the old time.
    std::filesystem::last_write_time(Id1("textures.wad"), old);
    Start();
    int row = ListRow("textures.wad");
    ASSERT_NE(row, -1);
    // Column 1 holds the size and column 3 the date, as text.
    std::string size = list->CellText(row, 1), date = list->CellText(row, 3);
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(Open({[&](HWND d) {
        WadClickRow(d, 2);
        ClickItem(d, 1019); // face goes
    }}));
    // The row is looked up again, since the list may have changed during the edit.
    row = ListRow("textures.wad");
    ASSERT_NE(row, -1);
    std::string shownSize = list->CellText(row, 1), shownDate = list->CellText(row, 3);
    EXPECT_NE(shownSize, size);
    EXPECT_NE(shownDate, date);
    // The lines read so far came from the update after the edit. A full new listing gives the text
    // they must agree with, so a size or date formatted differently by the update is caught too.
    Keys(VK_F5); // lists the folder again
    row = ListRow("textures.wad");
    ASSERT_NE(row, -1);
    EXPECT_EQ(shownSize, list->CellText(row, 1));
    EXPECT_EQ(shownDate, list->CellText(row, 3));
}

} // namespace
