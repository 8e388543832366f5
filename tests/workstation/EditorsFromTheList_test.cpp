// Each picture editor and the Pack Archive opened in the running program from its file list,
// driven by input (the open and save dialogs answered by a person at the desktop), with the
// files on disk afterwards checked byte for byte against the formats' own readers and builders.
#include "GameTree.h"
#include "ListInput.h"
#include "ProgramFixture.h"
#include "TestMaps.h"
#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "workstation/filedialogs/BspDlg.h"
#include "workstation/filedialogs/LumpDlg.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/filedialogs/ModelDlg.h"
#include "workstation/filedialogs/PcxDlg.h"
#include "workstation/filedialogs/SpriteDlg.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"

// Has to stand before the include below, since the header can only see a macro that is defined by
// then.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <cstring>

using namespace editortest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Built from the iterators, so zero bytes in a picture are kept and do not end the string.
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What a picture the helper "edited" (it appends seven bytes, so the palette the file ends with
// moves) gives back once brought into the workstation palette.
Bytes EditedPixels(const Bytes& pixels, int width, int height, const PaletteBytes& palette)
{
    // The palette is read from the last 768 bytes of the file. With seven bytes appended that
    // window starts seven bytes late, so colour 0 is now made of the old bytes 7, 8 and 9: green
    // and blue of entry 2 and red of entry 3. The indices are the same but their colours are not,
    // and matching them to the workstation palette gives other pixels.
    Bytes pcx = WritePcx(pixels.data(), width, height, palette.data());
    std::string edited = std::string(pcx.begin(), pcx.end()) + " edited";
    Bytes back;
    int w = 0, h = 0;
    EXPECT_EQ(DecodePcx((const uint8_t*)edited.data(), edited.size(), &w, &h, palette.data(), back),
        kPcxOk);
    // If the shifted palette happened to give the same pixels back, the edit tests could not tell
    // an edit that was read from one that was ignored.
    EXPECT_NE(back, pixels) << "the edit must show";
    return back;
}

// The three ways an outside edit can end.
enum class Outcome {
    Edited,
    NotStarted,
    NothingLeft
};
// One pass of an edit test; `what` names the pass in the trace of a failure.
struct EditCase {
    const char* what;
    Outcome outcome;
};
// The order matters. The good edit comes first, so the two failures run on a file that has already
// changed and must keep that change. The pass that leaves nothing is last because the PCX test
// loses its picture in it.
const EditCase kEditCases[] = {
    {"the program edits the picture", Outcome::Edited},
    {"the program cannot be started", Outcome::NotStarted},
    {"the program leaves no picture", Outcome::NothingLeft},
};

// A path inside the test's own folder at which nothing is put. The same path is expected again in
// the message about the program that could not be started.
std::string NoProgram(const std::string& folder) { return folder + "/no-such-paint-program"; }

// Shared by the editor tests: each pass sets the outside program, opens the file from the list,
// clicks Edit and waits, then compares the file, the messages and the temp folder.
class EditorsFromTheListTest : public ProgramEditorTest {
protected:
    // Points the "pcx" program at the helper (or at nothing) for the case.
    void SetPaintProgram(Outcome outcome)
    {
        // Writes the program and its command line into the ini file. The tests call this after
        // Start and once per pass, so a pass gets its own outcome only if the running program
        // reads these values when it edits.
        bool started = outcome != Outcome::NotStarted;
        ASSERT_TRUE(WritePrivateProfileStringA("Externals", "pcx",
            started ? KELBOR_EDIT_HELPER : NoProgram(folder).c_str(), ini.c_str()));
        // The mode is the first word of the command line: "edit" appends to the file, "wait"
        // leaves none. For a program that cannot start the line is never used.
        ASSERT_TRUE(WritePrivateProfileStringA("CommandLine", "pcx",
            outcome == Outcome::NothingLeft ? "wait %file" : "edit %file", ini.c_str()));
    }
    // Clicks Edit and waits until the editor has read back what the program left.
    template <class Dialog>
    void EditAndWait(HWND d, int button = 1003)
    {
        // `Dialog` is needed only for its Editing(), and the cast also proves that the window
        // found belongs to the expected editor. The pointer is used until the wait ends, so
        // `button` must not be one that closes the dialog.
        auto* dlg = dynamic_cast<Dialog*>(CWnd::FromHandle(d));
        ASSERT_NE(dlg, nullptr);
        ClickItem(d, button);
        // The click returns while the outside program may still be running. Without the wait the
        // step would end, and the dialog would be cancelled before the picture was read back.
        WaitWhile(d, [dlg] { return dlg->Editing(); });
    }
    // Gives names rather than a count, so a failed check shows which file was left behind.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Path("temp")))
            names.push_back(e.path().filename().string());
        return names;
    }
};

// Replaces the largest level from a picture, rebuilds the others and leaves by Exit, then compares
// the file with one the builder makes from the same picture.
TEST_F(EditorsFromTheListTest, MipReplaceOffersTheLevelsNameAndRebuildGivesTheBuildersLevels)
{
    Bytes pixels = Pattern(64, 64, 0);
    Bytes record = MakeMipTexture(pixels.data(), 64, 64, palette.data(), "water");
    WriteGame("water.mip", record);
    Bytes replacement = Pattern(64, 64, 9);
    WriteBytes("pictures/new.pcx", AsString(WritePcx(replacement.data(), 64, 64, palette.data())));
    Start();
    std::string offered;
    ASSERT_TRUE(OpenFromList("water.mip", "Multum In Parvo Texture", {[&](HWND d) {
        ClickAnswered(d, 1005, "Open", Path("pictures/new.pcx"), &offered);
        // Replace changes the level shown; the smaller ones still come from the old picture until
        // they are rebuilt.
        ClickItem(d, 1034); // Rebuild
        ClickItem(d, 1004);
    }}));
    EXPECT_FALSE(leftOpen);
    // The offered name is the texture's file name with the number of the level shown, counted from
    // 1.
    EXPECT_EQ(offered, "water_1.pcx");
    EXPECT_THAT(MessageTexts(), IsEmpty());
    // The four levels are those the builder makes of the picture.
    Bytes copy = replacement;
    Bytes want = MakeMipTexture(copy.data(), 64, 64, palette.data(), "water");
    EXPECT_EQ(GameBytes("water.mip"), want);
    MipTexHeader header = MipTexHeader::Parse(want.data());
    // Besides the comparison of the whole file, each level is read back through the reader and has
    // to match the bytes at the offset the header gives for it. The widths run 64, 32, 16, 8, so
    // the sizes run 4096, 1024, 256 and 64 bytes.
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        Bytes got;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadMipLevel(Game("water.mip"), level, &w, &h, got));
        EXPECT_EQ(w, 64 >> level);
        size_t size = size_t(w) * h;
        EXPECT_EQ(got,
            Bytes(
                want.begin() + header.offsets[level], want.begin() + header.offsets[level] + size));
    }
}

TEST_F(EditorsFromTheListTest, MipEditIsReadBackOnlyWhenTheProgramLeftAPicture)
{
    Bytes pixels = Pattern(32, 32, 3);
    Bytes record = MakeMipTexture(pixels.data(), 32, 32, palette.data(), "lava");
    WriteGame("lava.mip", record);
    Start();
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        SetPaintProgram(c.outcome);
        // Read again in each pass, because the first one changes the file and the later ones must
        // leave that changed file alone.
        Bytes before = GameBytes("lava.mip");
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        ASSERT_TRUE(OpenFromList(
            "lava.mip", "Multum In Parvo Texture", {[&](HWND d) { EditAndWait<CMipDlg>(d); }}));
        // No step closes the dialog, so it must still be open after the last one, whether the edit
        // worked or failed.
        EXPECT_TRUE(leftOpen);
        EXPECT_THAT(TempFiles(), IsEmpty());
        if (c.outcome == Outcome::Edited) {
            EXPECT_THAT(MessageTexts(), IsEmpty());
            // Starts from the old file and overwrites just the first 32 * 32 bytes behind the
            // header. Rebuild is not clicked here, so the header and the three smaller levels have
            // to stay as they were.
            Bytes want = before;
            Bytes back = EditedPixels(Pattern(32, 32, 3), 32, 32, palette);
            std::copy(back.begin(), back.end(), want.begin() + kMipHeaderSize);
            EXPECT_EQ(GameBytes("lava.mip"), want);
        } else {
            EXPECT_THAT(MessageTexts(),
                ElementsAre(c.outcome == Outcome::NotStarted
                        ? "Couldn't start " + NoProgram(folder) + ". The file was not changed."
                        : std::string("Not a valid pcx file!")));
            EXPECT_EQ(GameBytes("lava.mip"), before);
        }
    }
}

// Makes all four kinds of file from one picture in a single run of the dialog, with the picture
// itself left as it was.
TEST_F(EditorsFromTheListTest, PcxConversionsOfferTheirNamesAndWriteTheFormatsFiles)
{
    Bytes pixels = Pattern(64, 48, 2);
    Bytes pcx = WritePcx(pixels.data(), 64, 48, palette.data());
    WriteGame("stone.pcx", pcx);
    Start();
    // The chosen names differ from the offered ones, so the test can tell the name a box suggests
    // from the name the file is written under.
    struct Conversion {
        int button;
        const char* offered;
        const char* chosen;
    } conversions[] = {
        {1054, "stone.lmp", "made.lmp"},
        {1074, "stone.mip", "made.mip"},
        {1070, "stone.spr", "made.spr"},
        {1087, "palette.lmp", "madepal.lmp"},
    };
    // Sized before the run, so the addresses handed to the boxes stay valid while it is filled.
    std::vector<std::string> offered(4);
    ASSERT_TRUE(OpenFromList("stone.pcx", "PCX File", {[&](HWND d) {
        for (size_t i = 0; i < 4; ++i)
            ClickAnswered(
                d, conversions[i].button, "Save As", Game(conversions[i].chosen), &offered[i]);
        ClickItem(d, 1004);
    }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(MessageTexts(), IsEmpty());
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(offered[i], conversions[i].offered);
        EXPECT_NE(ListRow(conversions[i].chosen), -1) << conversions[i].chosen << " is listed";
    }
    EXPECT_EQ(GameBytes("made.lmp"), MakeLump(pixels.data(), 64, 48));
    Bytes copy = pixels;
    // The texture inside is named after the picture, stone, and not after the file it is saved as.
    EXPECT_EQ(GameBytes("made.mip"), MakeMipTexture(copy.data(), 64, 48, palette.data(), "stone"));
    EXPECT_EQ(GameBytes("made.spr"), MakeSprite(pixels.data(), 64, 48));
    // The palette file is the picture's last 768 bytes, three for each of the 256 colours.
    EXPECT_EQ(GameBytes("madepal.lmp"), Bytes(pcx.end() - 768, pcx.end()));
    EXPECT_EQ(GameBytes("stone.pcx"), pcx);
}

// Unlike the other editors' pictures this one is not copied to the temp folder: the outside
// program works on face.pcx itself. Whatever the program does to the file therefore stays, and the
// lump and palette made afterwards show what the dialog holds.
TEST_F(EditorsFromTheListTest, PcxEditWorksOnThePictureItselfAndIsShownAgain)
{
    Bytes pixels = Pattern(32, 16, 4);
    Bytes pcx = WritePcx(pixels.data(), 32, 16, palette.data());
    WriteGame("face.pcx", pcx);
    Start();
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        // The picture's program gets the file alone; the helper's mode comes by environment.
        ASSERT_TRUE(WritePrivateProfileStringA("Externals", "pcx",
            c.outcome == Outcome::NotStarted ? NoProgram(folder).c_str() : KELBOR_EDIT_HELPER,
            ini.c_str()));
        ::setenv("KELBOR_EDIT_HELPER_MODE", c.outcome == Outcome::NothingLeft ? "wait" : "edit", 1);
        Bytes before = GameBytes("face.pcx");
        // The number of the outcome makes the names differ by pass: after-0.lmp, then after-1.lmp,
        // then after-2.lmp. A file made in an earlier pass cannot pass for one made in this one.
        std::string lump = std::string("after-") + std::to_string(int(c.outcome)) + ".lmp";
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        // The names are handed out in the order queued, so the lump's comes first, as its button
        // is clicked first.
        TestScriptFileName(Game(lump).c_str());
        TestScriptFileName(Game("pal-" + lump).c_str());
        ASSERT_TRUE(OpenFromList("face.pcx", "PCX File", {[&](HWND d) {
            EditAndWait<CPcxDlg>(d);
            ClickItem(d, 1054); // Make Lump
            ClickItem(d, 1087); // Extract Palette
        }}));
        EXPECT_TRUE(leftOpen);
        switch (c.outcome) {
        case Outcome::Edited: {
            EXPECT_THAT(MessageTexts(), IsEmpty());
            // The file on disk is the old one plus the helper's seven bytes; the dialog reads it
            // but does not write it back in a cleaner form.
            Bytes edited = before;
            for (char ch : std::string(" edited"))
                edited.push_back(uint8_t(ch));
            EXPECT_EQ(GameBytes("face.pcx"), edited);
            Bytes back;
            int w = 0, h = 0;
            ASSERT_EQ(
                DecodePcx(edited.data(), edited.size(), &w, &h, palette.data(), back), kPcxOk);
            EXPECT_EQ(GameBytes(lump), MakeLump(back.data(), 32, 16)) << "the edit is shown";
            // The seven appended bytes are the end of the extracted palette, since it too is cut
            // from the last 768 bytes.
            EXPECT_EQ(GameBytes("pal-" + lump), Bytes(edited.end() - 768, edited.end()));
            break;
        }
        case Outcome::NotStarted:
            EXPECT_THAT(MessageTexts(),
                ElementsAre("Couldn't start " + NoProgram(folder) + ". The file was not changed."));
            // `before` is the picture as edited in the first pass. Since it is still there, both
            // conversions work as usual although the program never ran.
            EXPECT_EQ(GameBytes("face.pcx"), before);
            EXPECT_TRUE(GameHas(lump));
            EXPECT_TRUE(GameHas("pal-" + lump));
            break;
        case Outcome::NothingLeft:
            // The program took the picture away: said, and nothing is made of what is not there.
            EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
            EXPECT_FALSE(GameHas("face.pcx"));
            EXPECT_FALSE(GameHas(lump));
            EXPECT_FALSE(GameHas("pal-" + lump));
            break;
        }
        // Drops the answers this pass did not use: the message answer when the edit went well, the
        // two file names when nothing could be made. Left in the queue they would be given to a
        // later box.
        TestClearScripts();
    }
}

class SpriteFromTheListTest : public EditorsFromTheListTest {
protected:
    // Opens the file anew, so it gives what is on disk and not what an editor holds. Frames count
    // from 1.
    SpriteFrame Frame(int n, Bytes* pixels) const
    {
        SpriteFrame info;
        EXPECT_TRUE(SpriteFile(Game("torch.spr")).LoadFrame(n, info, *pixels));
        return info;
    }
};

TEST_F(SpriteFromTheListTest, ReplaceOffersTheFramesNameAndRebuildsWithTheNewPicture)
{
    Bytes first = Pattern(16, 16, 1);
    WriteGame("torch.spr", MakeSprite(first.data(), 16, 16));
    // Wider but lower than the 16 x 16 frame it replaces, so width and height in the header can be
    // seen to follow different rules.
    Bytes wide = Pattern(24, 8, 40);
    WriteBytes("pictures/wide.pcx", AsString(WritePcx(wide.data(), 24, 8, palette.data())));
    Start();
    std::string offered, offeredToAdd;
    ASSERT_TRUE(OpenFromList("torch.spr", "Sprite", {[&](HWND d) {
        ClickAnswered(d, 1005, "Open", Path("pictures/wide.pcx"), &offered);
        EXPECT_EQ(ItemText(d, 1063), "24");
        // The origin is put at the middle of the new picture: -(24 / 2) across and, as checked in
        // the file below, 8 / 2 = 4 up.
        EXPECT_EQ(ItemText(d, 1016), "-12");
        // Add offers the name of the frame it would make; cancelled, nothing changes.
        ClickAnswered(d, 1021, "Open", "", &offeredToAdd);
    }}));
    EXPECT_EQ(offered, "torch_1.pcx");
    EXPECT_EQ(offeredToAdd, "torch_2.pcx");
    EXPECT_THAT(MessageTexts(), IsEmpty());
    SpriteHeader header;
    ASSERT_TRUE(SpriteFile(Game("torch.spr")).ReadHeader(header));
    // Add was cancelled, so there is still one frame although the box had already offered the name
    // of a second.
    EXPECT_EQ(header.numframes, 1);
    EXPECT_EQ(header.width, 24); // the widest frame, the header's height kept
    EXPECT_EQ(header.height, 16);
    Bytes got;
    SpriteFrame info = Frame(1, &got);
    EXPECT_EQ(info.width, 24u);
    EXPECT_EQ(info.height, 8u);
    EXPECT_EQ(info.originX, -12);
    EXPECT_EQ(info.originY, 4);
    EXPECT_EQ(got, wide);
    // 36 bytes of header, 20 for the frame (its type, two origins, width and height, four bytes
    // each) and 192 pixels make 248. Anything left over from the old 256 pixels would make the
    // file longer.
    EXPECT_EQ(GameBytes("torch.spr").size(), 36u + 20u + 24u * 8u);
}

TEST_F(SpriteFromTheListTest, EditIsReadBackOnlyWhenTheProgramLeftAPicture)
{
    Bytes first = Pattern(16, 16, 1);
    WriteGame("torch.spr", MakeSprite(first.data(), 16, 16));
    Start();
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        SetPaintProgram(c.outcome);
        Bytes before = GameBytes("torch.spr");
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        ASSERT_TRUE(
            OpenFromList("torch.spr", "Sprite", {[&](HWND d) { EditAndWait<CSpriteDlg>(d); }}));
        EXPECT_TRUE(leftOpen);
        EXPECT_THAT(TempFiles(), IsEmpty());
        if (c.outcome == Outcome::Edited) {
            EXPECT_THAT(MessageTexts(), IsEmpty());
            // The edited pass is the first, so the picture given to the program is still `first`.
            // The size does not change, and the whole file has to equal a newly made sprite.
            Bytes back = EditedPixels(first, 16, 16, palette);
            EXPECT_EQ(GameBytes("torch.spr"), MakeSprite(back.data(), 16, 16));
        } else {
            EXPECT_THAT(MessageTexts(),
                ElementsAre(c.outcome == Outcome::NotStarted
                        ? "Couldn't start " + NoProgram(folder) + ". The file was not changed."
                        : std::string("Not a valid pcx file!")));
            EXPECT_EQ(GameBytes("torch.spr"), before);
        }
    }
}

// Works on a model put together by hand: a header, two skins and some bytes behind them. Replacing
// a skin must change its pixels in place and nothing else, which WithSkin turns into the expected
// file.
class ModelFromTheListTest : public EditorsFromTheListTest {
protected:
    void SetUp() override
    {
        EditorsFromTheListTest::SetUp();
        skins = {Pattern(32, 24, 0), Pattern(32, 24, 70)};
        Bytes m(kModelHeaderSize, 0);
        std::memcpy(m.data(), "IDPO", 4);
        // The header fields set here are the version at 4, the number of skins at 48, and their
        // width and height at 52 and 56. Everything else in the header stays zero.
        SetU32(&m[4], 6);
        SetU32(&m[48], 2);
        SetU32(&m[52], 32);
        SetU32(&m[56], 24);
        // Each skin is a zero word, which marks a single picture, followed by 32 * 24 = 768
        // pixels. The pixels of skin 1 so begin 4 bytes behind the header and those of skin 2 at 4
        // + 768 + 4 = 776.
        for (const Bytes& skin : skins) {
            PutU32(m, 0);
            m.insert(m.end(), skin.begin(), skin.end());
        }
        // Known bytes behind the skins. An editor that cut the file after the skins, or moved what
        // follows them, would fail the comparison.
        for (char ch : std::string("frames and triangles"))
            m.push_back(uint8_t(ch));
        model = m;
        WriteGame("ogre.mdl", model);
    }
    // The model with skin `n` (1-based) holding `pixels`, every other byte as it was.
    Bytes WithSkin(int n, const Bytes& pixels) const
    {
        // Works on a copy, so `model` stays the file as first written and can serve for several
        // comparisons.
        Bytes want = model;
        std::copy(pixels.begin(), pixels.end(), want.begin() + ModelSkinOffset(n, 32, 24));
        return want;
    }
    std::vector<Bytes> skins;
    Bytes model;
};

// First a picture of the wrong size, then one that fits, both for the second skin, so that an
// editor which always wrote to the first would be noticed.
TEST_F(ModelFromTheListTest, ReplaceOffersTheSkinsNameAndChangesOnlyItsPixels)
{
    Bytes fresh = Pattern(32, 24, 111);
    WriteBytes("pictures/fresh.pcx", AsString(WritePcx(fresh.data(), 32, 24, palette.data())));
    Bytes small = Pattern(16, 16, 5);
    WriteBytes("pictures/small.pcx", AsString(WritePcx(small.data(), 16, 16, palette.data())));
    Start();
    std::string offered;
    // One answer for the one refusal expected; the picture that fits must not bring up a message.
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(OpenFromList("ogre.mdl", "Model", {[&](HWND d) {
        ClickItem(d, 1039); // skin 2
        EXPECT_EQ(ItemText(d, 1010), "Skin 2 of 2");
        // Another size is refused and nothing changes.
        ClickAnswered(d, 1005, "Open", Path("pictures/small.pcx"));
        // Checked between the two pictures, because the good one would hide a wrong write by the
        // refused one.
        EXPECT_EQ(GameBytes("ogre.mdl"), model);
        ClickAnswered(d, 1005, "Open", Path("pictures/fresh.pcx"), &offered);
        EXPECT_FALSE(Ended(d));
    }}));
    // The number in the offered name is that of the skin shown, here the second.
    EXPECT_EQ(offered, "ogre_2.pcx");
    EXPECT_THAT(MessageTexts(), ElementsAre("Pcx file is not of same dimensions as model skin!"));
    EXPECT_EQ(GameBytes("ogre.mdl"), WithSkin(2, fresh));
}

TEST_F(ModelFromTheListTest, EditSkinIsReadBackOnlyWhenTheProgramLeftAPicture)
{
    Start();
    // Holds what the file should contain at the start of a pass: the model as built, and after the
    // first pass the edited one.
    Bytes current = model;
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        SetPaintProgram(c.outcome);
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        ASSERT_TRUE(
            OpenFromList("ogre.mdl", "Model", {[&](HWND d) { EditAndWait<CModelDlg>(d); }}));
        EXPECT_TRUE(leftOpen);
        EXPECT_THAT(TempFiles(), IsEmpty());
        if (c.outcome == Outcome::Edited) {
            EXPECT_THAT(MessageTexts(), IsEmpty());
            // The dialog opens on the first skin, so Edit works on that one and the second must
            // stay as it was.
            EXPECT_EQ(GameBytes("ogre.mdl"), WithSkin(1, EditedPixels(skins[0], 32, 24, palette)));
            current = GameBytes("ogre.mdl");
        } else {
            EXPECT_THAT(MessageTexts(),
                ElementsAre(c.outcome == Outcome::NotStarted
                        ? "Couldn't start " + NoProgram(folder) + ". The file was not changed."
                        : std::string("Not a valid pcx file!")));
            EXPECT_EQ(GameBytes("ogre.mdl"), current);
        }
    }
}

TEST_F(ModelFromTheListTest, FlagsCancelKeepsAndOkWritesTheChosenTrailAtExit)
{
    // Two trails at once (the higher shows), rotation, and a bit the dialog does not show.
    SetU32(&model[76], 2 | 64 | 8 | 0x100);
    // Replaces the file the fixture wrote, before Start, so the list and the editor meet the model
    // with these flags.
    WriteGame("ogre.mdl", model);
    Start();
    // Pressed without waiting here: the Model Flags loop runs the next step.
    auto clickFlags = [](HWND d) {
        // Clicks the middle of the button but does not pump as ClickItem does. The step returns at
        // once, and the following one runs in the loop of the box this click opens.
        RECT r;
        ::GetWindowRect(::GetDlgItem(d, 1020), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    TestImage shot;
    ASSERT_TRUE(OpenFromList("ogre.mdl", "Model",
        {clickFlags,
            [&](HWND) {
                HWND flags = FindWindowA(nullptr, "Model Flags");
                ASSERT_NE(flags, nullptr);
                ClickItem(flags, 1066); // a trail, then Cancel
                // Button 2 is IDCANCEL, so the trail clicked just before must not reach the model.
                ClickItem(flags, 2);
            },
            clickFlags,
            [&](HWND) {
                HWND flags = FindWindowA(nullptr, "Model Flags");
                ASSERT_NE(flags, nullptr);
                // The box is opened a second time and shows the trail from the file again, which
                // proves that the one picked before Cancel was forgotten.
                EXPECT_EQ(::IsDlgButtonChecked(flags, 1064), BST_CHECKED) << "Cancel kept";
                EXPECT_EQ(::IsDlgButtonChecked(flags, 1045), BST_CHECKED);
                // Captured before anything is clicked, so the picture shows the flags as loaded.
                EXPECT_TRUE(TestCaptureWindow(flags, &shot));
                ClickItem(flags, 1045); // no longer rotates
                ClickItem(flags, 1051);
            },
            [&](HWND d) {
                EXPECT_EQ(GameBytes("ogre.mdl"), model) << "nothing is written before Exit";
                ClickItem(d, 1004);
            }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_THAT(MessageTexts(), IsEmpty());
    Bytes want = model;
    // The file began with 2 + 8 + 64 + 256 = 330. OK writes the one trail shown, 64, so the hidden
    // second trail, 2, goes; 8 goes with the rotation switched off; the bit the dialog does not
    // show, 256, is carried over. That leaves 320.
    SetU32(&want[76], 64 | 0x100);
    EXPECT_EQ(GameBytes("ogre.mdl"), want);
    golden::Compare(shot, "model_flags_dialog.png");
}

TEST_F(EditorsFromTheListTest, LumpConvertOffersItsNameAndWritesThePicture)
{
    Bytes pixels = Pattern(40, 24, 6);
    Bytes lump = MakeLump(pixels.data(), 40, 24);
    WriteGame("conback.lmp", lump);
    Start();
    std::string offered;
    ASSERT_TRUE(OpenFromList("conback.lmp", "Graphic Lump", {[&](HWND d) {
        ClickAnswered(d, 1054, "Save As", Game("converted.pcx"), &offered);
        ClickItem(d, 1004);
    }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(offered, "conback.pcx");
    EXPECT_THAT(MessageTexts(), IsEmpty());
    // A lump is made from its size and pixels alone, so the picture gets its colours from the
    // workstation palette.
    EXPECT_EQ(GameBytes("converted.pcx"), WritePcx(pixels.data(), 40, 24, palette.data()));
    EXPECT_NE(ListRow("converted.pcx"), -1);
    EXPECT_EQ(GameBytes("conback.lmp"), lump);
}

// The PCX editor's save boxes open in the folder the list shows, whatever folder a box was
// last closed in: the name typed alone puts each file beside the picture, and the list shows it.
TEST_F(EditorsFromTheListTest, PcxSaveBoxesOpenInTheListedFolder)
{
    Bytes pixels = Pattern(32, 32, 3);
    WriteGame("stone.pcx", WritePcx(pixels.data(), 32, 32, palette.data()));
    // A box last closed elsewhere.
    const std::string elsewhere = Path("elsewhere");
    // The folder has to exist, or a box could pass it over for that reason alone and the test
    // would prove nothing.
    std::filesystem::create_directories(elsewhere);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Common Dialogs", 0, nullptr,
                  0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Under each kind these boxes are: this program's, for each type they save.
    char exe[4096] = "";
    // The remembered folders are kept per program and file type, and the program goes by the file
    // name of its executable, here the test's own.
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    const std::string program = std::filesystem::path(exe).filename().string();
    for (const char* type : {"lmp", "mip", "spr", "pcx"}) {
        const std::string value = "Last Folder (" + program + ", " + type + ")";
        // The length of a REG_SZ value counts the terminating zero, hence the one added.
        RegSetValueExA(key, value.c_str(), 0, REG_SZ, (const BYTE*)elsewhere.c_str(),
            DWORD(elsewhere.size() + 1));
    }
    RegCloseKey(key);
    Start();
    const struct {
        int button;
        const char* typed;
    } cases[] = {{1054, "stone.lmp"}, {1074, "stone.mip"}, {1070, "stone.spr"},
        {1087, "stone-palette.lmp"}};
    std::vector<std::string> folders;
    ASSERT_TRUE(OpenFromList("stone.pcx", "PCX File", {[&](HWND d) {
        for (const auto& c : cases) {
            // Switched on for one box at a time and off again once it has closed, so the real box
            // is there for the person and nothing after it waits for one.
            TestInteractiveCommonDialogs(TRUE);
            std::string shown;
            // Set up before the click, because the box runs its own loop and the click does not
            // return until somebody has closed it. The folder is read first, while the box still
            // shows it.
            person::Person who("Save As", [&](HWND box, person::Person& p) {
                shown = person::Text(box, 1088);
                // Selects the offered name so that typing replaces it. The name typed carries no
                // folder, so the file goes wherever the box is.
                SendMessageA(GetDlgItem(box, kNameEdit), EM_SETSEL, 0, -1);
                p.Enter(c.typed, [] { return FindWindowA("#32770", "Save As") == nullptr; },
                    "the save box stayed");
            });
            ClickItem(d, c.button);
            // `shown` and `failure` are filled in by the person, so they are read only after this
            // has finished.
            who.Join();
            EXPECT_EQ(who.failure, "");
            TestInteractiveCommonDialogs(FALSE);
            folders.push_back(shown);
        }
        ClickItem(d, 1004);
    }}));
    EXPECT_THAT(MessageTexts(), IsEmpty());
    for (size_t i = 0; i < std::size(cases); i++) {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(folders[i], std::filesystem::path(Game("")).parent_path().string());
        EXPECT_TRUE(GameHas(cases[i].typed));
        EXPECT_NE(ListRow(cases[i].typed), -1);
    }
    EXPECT_EQ(GameBytes("stone.spr"), MakeSprite(pixels.data(), 32, 32));
    // The folder planted in the registry must not have received any of the four files.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST_F(EditorsFromTheListTest, LumpEditIsReadBackOnlyWhenTheProgramLeftAPicture)
{
    Bytes pixels = Pattern(24, 16, 8);
    WriteGame("face.lmp", MakeLump(pixels.data(), 24, 16));
    Start();
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        SetPaintProgram(c.outcome);
        Bytes before = GameBytes("face.lmp");
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        ASSERT_TRUE(
            OpenFromList("face.lmp", "Graphic Lump", {[&](HWND d) { EditAndWait<CLumpDlg>(d); }}));
        EXPECT_TRUE(leftOpen);
        EXPECT_THAT(TempFiles(), IsEmpty());
        if (c.outcome == Outcome::Edited) {
            EXPECT_THAT(MessageTexts(), IsEmpty());
            // A lump carries no palette, so the picture read back has to be brought to the
            // workstation palette before it is stored, and the expected pixels are computed in the
            // same way.
            Bytes back = EditedPixels(pixels, 24, 16, palette);
            EXPECT_EQ(GameBytes("face.lmp"), MakeLump(back.data(), 24, 16));
        } else {
            EXPECT_THAT(MessageTexts(),
                ElementsAre(c.outcome == Outcome::NotStarted
                        ? "Couldn't start " + NoProgram(folder) + ". The file was not changed."
                        : std::string("Not a valid pcx file!")));
            EXPECT_EQ(GameBytes("face.lmp"), before);
        }
    }
}

// The pack's item by its path of labels in the dialog's tree.
HTREEITEM TreeItem(HWND tree, const std::vector<std::string>& labels)
{
    // Goes down one level per label: the first is looked for among the roots, each further one
    // among the children of the item found before. For {"a", "b"} that is root a, then its child
    // b. A label that is not there gives null, and so does an empty path.
    HTREEITEM item = nullptr;
    for (const std::string& label : labels) {
        HTREEITEM c = (HTREEITEM)::SendMessageA(
            tree, TVM_GETNEXTITEM, item ? TVGN_CHILD : TVGN_ROOT, (LPARAM)item);
        // Goes through the siblings until the text matches exactly, case included; `c` is null
        // when none did.
        for (; c; c = (HTREEITEM)::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)c)) {
            char text[260] = "";
            TVITEMA it{};
            it.mask = TVIF_TEXT;
            it.hItem = c;
            it.pszText = text;
            it.cchTextMax = sizeof text;
            ::SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&it);
            if (label == text)
                break;
        }
        if (!c)
            return nullptr;
        item = c;
    }
    return item;
}

TEST_F(EditorsFromTheListTest, PackExtractAndUnpackWriteIntoTheListedFolder)
{
    // pak0.pak holds the progs folder: player.mdl and sub/s_light.spr.
    BuildGameTree(folder, 3);
    // The loose files under progs are what the pack was made from, so they give the bytes both
    // ways of extracting have to produce.
    Bytes player, light;
    ASSERT_EQ(ReadWholeFile(Game("progs/player.mdl"), player), kFileOk);
    ASSERT_EQ(ReadWholeFile(Game("progs/sub/s_light.spr"), light), kFileOk);
    Bytes pack = GameBytes("pak0.pak");
    Start();
    // Noted during the run, because once Unpack has written everything the disk no longer shows
    // what the first extract did.
    bool afterFolder = false, afterUnpack = false;
    ASSERT_TRUE(OpenFromList("pak0.pak", "Pack Archive",
        {[&](HWND d) {
             HWND treeView = ::GetDlgItem(d, 1093);
             HTREEITEM sub = TreeItem(treeView, {"sub"});
             ASSERT_NE(sub, nullptr);
             // With nothing selected there is nothing to extract, so the button only comes alive
             // after the click on the folder.
             EXPECT_FALSE(ItemEnabled(d, 1089));
             treeview::ClickItem(treeView, sub);
             EXPECT_TRUE(ItemEnabled(d, 1089));
             ClickItem(d, 1089); // Extract the folder
             // The folder keeps its own name under the listed one, and player.mdl, which lies
             // outside it, must not be there yet.
             afterFolder = GameHas("sub/s_light.spr") && !GameHas("player.mdl");
             ClickToOpen(d, 1095); // Unpack, which asks about the file the folder's extract wrote
         },
            [&](HWND) {
                HWND ask = FindWindowA(nullptr, "Confirm File Replace");
                ASSERT_NE(ask, nullptr);
                // Yes lets Unpack write over sub/s_light.spr, the one file that is already there,
                // and go on with the rest.
                ClickToOpen(ask, IDYES);
            },
            [&](HWND d) {
                afterUnpack = GameHas("player.mdl");
                ClickItem(d, 1004);
            }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(afterFolder) << "Extract on a folder writes that folder only";
    EXPECT_TRUE(afterUnpack);
    EXPECT_THAT(MessageTexts(), IsEmpty());
    EXPECT_EQ(GameBytes("sub/s_light.spr"), light);
    EXPECT_EQ(GameBytes("player.mdl"), player);
    EXPECT_EQ(GameBytes("pak0.pak"), pack);
    // The list shows what was made in the folder it lists.
    EXPECT_NE(ListRow("sub"), -1);
    EXPECT_NE(ListRow("player.mdl"), -1);
}

} // namespace

// A file whose beginning passes the list's check but whose body cannot be read opens no editor:
// its one message shows, and no empty window follows it (a PCX File of 0 x 0 did).
TEST_F(EditorsFromTheListTest, AFileThatCannotBeReadOpensNoWindowAfterItsMessage)
{
    Bytes pixels = Pattern(32, 16, 4);
    // Takes the bytes by value and shortens its own copy, which leaves a proper beginning with the
    // rest missing.
    auto cut = [](Bytes b, size_t size) {
        b.resize(size);
        return b;
    };
    Bytes model(kModelHeaderSize, 0);
    std::memcpy(model.data(), "IDPO", 4);
    SetU32(&model[4], 6);
    SetU32(&model[48], 2); // two skins of 32 x 24, none of them there
    SetU32(&model[52], 32);
    SetU32(&model[56], 24);
    Bytes wad = {'W', 'A', 'D', '2'};
    // The header promises 3 entries and a directory at 100000 in a file of 12 bytes.
    PutU32(wad, 3);
    PutU32(wad, 100000); // the directory lies past the end
    Bytes map = MakeBsp("{\n}\n", {MakeMipTexture(pixels.data(), 32, 16, palette.data(), "wall")});
    // The lump table starts behind the 4-byte version with 8 bytes per lump, offset then length.
    // Entry 14 is the last of the 15, and 4 more bytes lead to its length: 4 + 112 + 4 = 120.
    SetU32(&map[4 + 8 * 14 + 4], 100000); // the last lump runs past the end
    // The caption is the one the editor would have, so OpenFromList can look for just the window
    // that must not appear.
    struct Case {
        const char* file;
        Bytes bytes;
        const char* caption;
    } cases[] = {
        {"cut.pcx", cut(WritePcx(pixels.data(), 32, 16, palette.data()), kPcxHeaderSize + 4),
            "PCX File"},
        {"cut.mip",
            cut(MakeMipTexture(pixels.data(), 32, 16, palette.data(), "cut"), kMipHeaderSize),
            "Multum In Parvo Texture"},
        {"cut.spr", cut(MakeSprite(pixels.data(), 32, 16), kSpriteHeaderSize), "Sprite"},
        {"cut.mdl", model, "Model"},
        {"cut.wad", wad, "Wad Archive"},
        {"cut.bsp", map, "BSP Map"},
    };
    for (const Case& c : cases)
        WriteGame(c.file, c.bytes);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        // The step does nothing, since it should never run: the answer is false when no window
        // with the caption came up.
        EXPECT_FALSE(OpenFromList(c.file, c.caption, {[](HWND) {}})) << "a window opened";
        // Exactly one, so neither a silent failure nor a second message from a later stage passes;
        // the texts are printed if the count is wrong.
        EXPECT_EQ(MessageTexts().size(), 1u) << ::testing::PrintToString(MessageTexts());
        EXPECT_EQ(GameBytes(c.file), c.bytes);
        // Takes away an answer that was not used, so that it cannot close a box of the next file.
        TestClearScripts();
    }
}
