// The picture editors (mip texture, PCX) opened from the file list on real files, driven by
// input, with the files on disk checked against the formats' own readers and builders; and the
// preview pane's pixels against the palette.
#include "EditorFixture.h"
#include "support/WaitUntil.h"
#include "formats/Mip.h"
#include "workstation/filedialogs/ImagePreview.h"
#include "workstation/filedialogs/LumpDlg.h"
#include "workstation/filedialogs/MipDlg.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"
#include "workstation/formats/SpriteFile.h"

// Has to stand before golden_util.h is included, because a header can only pick up a macro that is
// set by then. It points the picture comparisons at this test folder.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace editortest;
using ::testing::ElementsAre;

namespace {

// Built from the iterators and not from a C string, so the zero bytes inside a record survive the
// trip into WriteBytes.
std::string AsText(const Bytes& b) { return std::string(b.begin(), b.end()); }

Bytes FileBytes(const std::string& path)
{
    // The result of the read is not checked here. Callers compare the returned bytes with what
    // they expect, and the comparison is what fails.
    Bytes b;
    ReadWholeFile(path, b);
    return b;
}

// The preview rectangle's pixels as the screen shows them.
TestImage Shot(HWND dialog)
{
    TestImage shot;
    // EXPECT and not ASSERT, since a googletest ASSERT returns void and cannot stand in a function
    // with a result. After a failed capture the test goes on with the image as it is.
    EXPECT_TRUE(TestCaptureWindow(dialog, &shot));
    return shot;
}

// Where the dialog's client point lies in a capture of the whole window.
POINT InShot(HWND dialog, int x, int y)
{
    // The capture starts at the window's outer corner, so caption and frame shift every client
    // point. Going through screen coordinates takes that shift in without knowing its size.
    RECT window;
    ::GetWindowRect(dialog, &window);
    POINT p{x, y};
    ::ClientToScreen(dialog, &p);
    return {p.x - window.left, p.y - window.top};
}

// Packs a palette entry as first byte << 16, second << 8, third, the form TestImage::At is
// compared with. The offset is added to each channel and clamped there: 200 with offset 127 gives
// 327, so 255, and 100 with -255 gives 0.
uint32_t Colour(const PaletteBytes& pal, uint8_t index, int offset = 0)
{
    auto c = [offset](int v) { return uint32_t(std::clamp(v + offset, 0, 255)); };
    return (c(pal[3 * index]) << 16) | (c(pal[3 * index + 1]) << 8) | c(pal[3 * index + 2]);
}

class ImageEditorTest : public EditorTest {
protected:
    // Returns the whole record as written, header and levels, so that a test can later tell
    // whether the file on disk still holds the same bytes.
    Bytes WriteMip(const char* name, const char* texture, int width, int height, int seed)
    {
        Bytes pixels = Pattern(width, height, seed);
        Bytes record = MakeMipTexture(pixels.data(), width, height, palette.data(), texture);
        WriteBytes(name, AsText(record));
        return record;
    }
    // Returns the pixels and not the file's bytes, unlike WriteMip: the conversions are checked
    // against what the builders make of the same pixels.
    Bytes WritePcxFile(const char* name, int width, int height, int seed)
    {
        Bytes pixels = Pattern(width, height, seed);
        WriteBytes(name, AsText(WritePcx(pixels.data(), width, height, palette.data())));
        return pixels;
    }
    // Checks every pixel of the picture shown at the preview's top left against the palette.
    void ExpectPreviewShows(HWND dialog, RECT units, const Bytes& pixels, int width, int height,
        int fromX = 0, int fromY = 0, int offset = 0)
    {
        // The rectangle comes in dialog units and MapDialogRect turns it into client pixels in
        // place, hence the copy. The size in pixels depends on the dialog's font.
        RECT r = units;
        MapDialogRect(dialog, &r);
        TestImage shot = Shot(dialog);
        int wrong = 0;
        // Compares only the part that is both in the picture and in the pane. fromX and fromY are
        // the scroll position: with fromX 1 the pane's left column must show the picture's column
        // 1.
        for (int y = 0; y < std::min<int>(height - fromY, r.bottom - r.top); ++y)
            for (int x = 0; x < std::min<int>(width - fromX, r.right - r.left); ++x) {
                POINT p = InShot(dialog, r.left + x, r.top + y);
                uint8_t index = pixels[size_t(y + fromY) * width + x + fromX];
                // The count goes up only on a mismatch, because && stops before it otherwise. The
                // first three wrong pixels are named and the rest just counted, so a wholly wrong
                // picture does not flood the log.
                if (shot.At(p.x, p.y) != Colour(palette, index, offset) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
};

// Left, top, right and bottom in dialog units, 215 by 125. The PCX dialog's pane is checked with
// the same rectangle.
const RECT kMipRect{5, 25, 220, 150};

// Runs export, a refused replace, a good replace and a rebuild in one dialog. The file is read
// between the steps, since each later step overwrites what the one before left.
TEST_F(ImageEditorTest, MipLevelsExportReplaceRebuildAndRename)
{
    Bytes record = WriteMip("water.mip", "water", 64, 64, 0);
    Bytes replacement = WritePcxFile("new.pcx", 64, 64, 9);
    WritePcxFile("small.pcx", 32, 32, 5);
    Bytes afterReplace;
    ASSERT_TRUE(InEditor("water.mip", "Multum In Parvo Texture", [&](HWND d) {
        EXPECT_EQ(ItemText(d, 1053), "water.mip");
        EXPECT_EQ(ItemText(d, 1075), "water");
        EXPECT_EQ(ItemText(d, 1063), "64");
        EXPECT_TRUE(ItemEnabled(d, 1034));
        ExpectPreviewShows(d, kMipRect, Pattern(64, 64, 0), 64, 64);

        // "1/2": the level at offset 1, Rebuild off, exported under its own name.
        ::SetFocus(::GetDlgItem(d, 1071));
        // The arrow key moves the focused level list from level 0 to level 1, half of 64 each way.
        // The pump lets the dialog take in the change before its fields are read.
        TestKeyPress(VK_DOWN);
        TestPump(300);
        EXPECT_EQ(ItemText(d, 1063), "32");
        EXPECT_EQ(ItemText(d, 1064), "32");
        EXPECT_FALSE(ItemEnabled(d, 1034));
        // FromHandle gives back the MFC object attached to the window, so the cast succeeds only
        // if the dialog really is a CMipDlg. A failed ASSERT leaves just this lambda, not the
        // test.
        auto* dlg = dynamic_cast<CMipDlg*>(CWnd::FromHandle(d));
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->DefaultLevelName(), "water_2.pcx");
        // The file name is scripted before the click, because it is asked for while the click is
        // being handled. The same order holds for scripted message boxes.
        TestScriptFileName(Path("level1.pcx").c_str());
        ClickItem(d, 1008);

        // A picture of another size is refused and the file stays.
        ::SetFocus(::GetDlgItem(d, 1071));
        TestKeyPress(VK_UP);
        TestPump(300);
        // Back on level 0, Rebuild is on again. The 32 x 32 picture would fit level 1, so the
        // refusal below depends on level 0 being the chosen one.
        EXPECT_TRUE(ItemEnabled(d, 1034));
        TestScriptMessageBox(IDOK);
        TestScriptFileName(Path("small.pcx").c_str());
        ClickItem(d, 1005);
        EXPECT_EQ(FileBytes(Path("water.mip")), record);

        TestScriptFileName(Path("new.pcx").c_str());
        ClickItem(d, 1005);
        // Has to be read before Rebuild: at this point level 0 is new while the smaller levels are
        // still the old ones, which is what the checks after the dialog rely on.
        afterReplace = FileBytes(Path("water.mip"));
        ExpectPreviewShows(d, kMipRect, replacement, 64, 64);
        ClickItem(d, 1034); // Rebuild
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre("Pcx file is not of same dimensions as mip entry!"));
    // Just the export is listed; the replace and the rebuild of water.mip itself add nothing.
    EXPECT_THAT(checked, ElementsAre(Path("level1.pcx")));

    // The export is level 1 exactly.
    Bytes level1, exported;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadMipLevel(Path("water.mip"), 1, &w, &h, level1));
    ASSERT_EQ(ReadPcx(Path("level1.pcx"), &w, &h, palette.data(), exported), kPcxOk);
    MipTexHeader original = MipTexHeader::Parse(record.data());
    // Compared with the record kept in memory, since water.mip has been rebuilt from another
    // picture by now. Level 1 runs from its own offset to that of level 2: 32 * 32 = 1024 bytes.
    EXPECT_EQ(exported,
        Bytes(record.begin() + original.offsets[1], record.begin() + original.offsets[2]));

    // Replace changed level 0 only; Rebuild then made the file the builder's own.
    ASSERT_EQ(afterReplace.size(), record.size());
    // Level 0 follows the 40 byte header and takes 64 * 64 = 4096 bytes. Everything from byte 4136
    // on belongs to the smaller levels and must equal the old record.
    EXPECT_EQ(Bytes(afterReplace.begin() + 40, afterReplace.begin() + 40 + 4096), replacement);
    EXPECT_EQ(Bytes(afterReplace.begin() + 40 + 4096, afterReplace.end()),
        Bytes(record.begin() + 40 + 4096, record.end()));
    Bytes pixels = replacement;
    EXPECT_EQ(FileBytes(Path("water.mip")),
        MakeMipTexture(pixels.data(), 64, 64, palette.data(), "water"));
}

// Keys sent in one step are judged at the start of the next, when the dialog's loop has handled
// them. `look` therefore records the outcome of the step before it.
TEST_F(ImageEditorTest, EnterAndEscapeInTheOpenLevelListCloseTheListOnly)
{
    WriteMip("water.mip", "water", 64, 64, 0);
    struct Seen {
        bool dropped, open;
        LRESULT level;
        std::string width;
    };
    std::vector<Seen> seen;
    auto look = [&](HWND d) {
        seen.push_back(
            {::SendDlgItemMessageA(d, 1071, CB_GETDROPPEDSTATE, 0, 0) != 0, !editortest::Ended(d),
                ::SendDlgItemMessageA(d, 1071, CB_GETCURSEL, 0, 0), ItemText(d, 1063)});
    };
    ASSERT_TRUE(InEditorSteps("water.mip", "Multum In Parvo Texture",
        {[&](HWND d) {
             ::SetFocus(::GetDlgItem(d, 1071));
             // F4 drops the list, Down moves from level 0 to level 1 and Enter takes it. The first
             // snapshot must show a closed list, level 1 and width 32.
             for (int vk : {VK_F4, VK_DOWN, VK_RETURN})
                 TestKeyPress(vk);
         },
            [&](HWND d) {
                look(d);
                // Down moves on to level 2, but Escape has to give that up: the second snapshot
                // must still show level 1, with the dialog open.
                for (int vk : {VK_F4, VK_DOWN, VK_ESCAPE})
                    TestKeyPress(vk);
            },
            [&](HWND d) {
                look(d);
                TestKeyPress(VK_RETURN); // the closed list's Enter is still the dialog's to ignore
            },
            look}));
    // Stops the test before the indexing below, which would read past the end if the dialog closed
    // early and some steps did not run.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].dropped);
    EXPECT_TRUE(seen[0].open);
    EXPECT_EQ(seen[0].level, 1);
    EXPECT_EQ(seen[0].width, "32");
    EXPECT_FALSE(seen[1].dropped);
    EXPECT_TRUE(seen[1].open);
    EXPECT_EQ(seen[1].level, 1);
    EXPECT_TRUE(seen[2].open);
    EXPECT_TRUE(leftOpen);
}

// Opens the same file twice. The first round types a name and leaves by Escape, so the second
// starts from an unchanged record and its result can be worked out from `record`.
TEST_F(ImageEditorTest, ExitWritesTheTypedNameAndEscapeDoesNot)
{
    Bytes record = WriteMip("stone.mip", "stonewall", 16, 16, 3);
    ASSERT_TRUE(InEditor("stone.mip", "Multum In Parvo Texture", {[&](HWND d) {
        // Nineteen letters are typed and the field keeps the first sixteen, a to p, as many as the
        // name field of the record has bytes.
        TypeInto(d, 1075, "abcdefghijklmnopqrs"); // the edit takes 16
        EXPECT_EQ(ItemText(d, 1075), "abcdefghijklmnop");
        TestKeyPress(VK_ESCAPE);
    }}));
    EXPECT_FALSE(leftOpen);
    EXPECT_EQ(FileBytes(Path("stone.mip")), record);

    ASSERT_TRUE(InEditorSteps("stone.mip", "Multum In Parvo Texture",
        {[&](HWND d) {
             TypeInto(d, 1075, "ice");
             TestKeyPress(VK_RETURN); // never closes the dialog
         },
            [&](HWND d) {
                // Whether Enter closed the dialog can be told only in this second step, after the
                // loop has handled the key.
                EXPECT_FALSE(Ended(d));
                ClickItem(d, 1004);
                EXPECT_TRUE(Ended(d));
            }}));
    EXPECT_FALSE(leftOpen);
    Bytes want = record;
    // The whole 16 byte field is cleared before the new name goes in. Without that the tail of
    // "stonewall" would remain and the field would read "icenewall".
    std::fill(want.begin(), want.begin() + 16, 0);
    std::copy_n("ice", 3, want.begin());
    EXPECT_EQ(FileBytes(Path("stone.mip")), want);
}

// Exit with the name the file holds writes nothing: the file keeps its bytes and its time.
TEST_F(ImageEditorTest, ExitWithoutANewNameLeavesTheFileAlone)
{
    const Bytes record = WriteMip("mine.mip", "mine", 16, 16, 5);
    const std::filesystem::path file = Path("mine.mip");
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    // Dated two days back, so that a rewrite with identical bytes still shows: the bytes alone
    // could not tell it from no write at all.
    std::filesystem::last_write_time(file, earlier);
    ASSERT_TRUE(InEditor("mine.mip", "Multum In Parvo Texture", [&](HWND d) {
        EXPECT_EQ(ItemText(d, 1075), "mine");
        ClickItem(d, 1004);
        EXPECT_TRUE(Ended(d));
    }));
    EXPECT_FALSE(leftOpen);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(FileBytes(Path("mine.mip")), record);
    EXPECT_EQ(std::filesystem::last_write_time(file), earlier);
}

TEST_F(ImageEditorTest, TruncatedMipIsReportedAndLeftAlone)
{
    Bytes record = WriteMip("cut.mip", "cut", 32, 32, 1);
    // Keeps the 40 byte header and 560 of the 1024 bytes of level 0, so the header can still be
    // read but the pixels it promises are not there.
    Bytes cut(record.begin(), record.begin() + 600);
    WriteBytes("cut.mip", AsText(cut));
    TestScriptMessageBox(IDOK);
    // False means that the dialog did not come, so the empty step is never run.
    EXPECT_FALSE(InEditor("cut.mip", "Multum In Parvo Texture", [](HWND) {}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Couldn't open the mip file!"));
    EXPECT_EQ(FileBytes(Path("cut.mip")), cut);
}

TEST_F(ImageEditorTest, PreviewFollowsTheGamma)
{
    WriteMip("g.mip", "g", 32, 16, 7);
    struct Case {
        double gamma;
        int offset;
    } cases[] = {{0.5, 0}, {0.75, 127}, {1.0, 255}, {0.0, -255}};
    // The offset is 0 at gamma 0.5 and moves by 255 towards either end; 0.75 is halfway up, 127
    // without the fraction. At 1.0 every channel clamps to 255 and at 0.0 to 0, so the pixels
    // differ from each other only in the first two cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamma);
        EXPECT_EQ(ImagePreview::ColorOffset(c.gamma), c.offset);
        // Set before the dialog opens; each case opens the file anew so that its preview is drawn
        // with this gamma.
        settings.m_GammaCorrect = c.gamma;
        ASSERT_TRUE(InEditor("g.mip", "Multum In Parvo Texture", [&](HWND d) {
            ExpectPreviewShows(d, kMipRect, Pattern(32, 16, 7), 32, 16, 0, 0, c.offset);
        }));
    }
}

TEST_F(ImageEditorTest, PcxConversionsWriteTheFormatsOwnFiles)
{
    Bytes pixels = WritePcxFile("stone.pcx", 64, 48, 2);
    Bytes pcx = FileBytes(Path("stone.pcx"));
    ASSERT_TRUE(InEditorSteps("stone.pcx", "PCX File",
        {[&](HWND d) {
             EXPECT_EQ(ItemText(d, 1015), "stone.pcx");
             EXPECT_EQ(ItemText(d, 1063), "64");
             EXPECT_EQ(ItemText(d, 1064), "48");
             // Both sides are multiples of 16, 64 = 4 * 16 and 48 = 3 * 16, so the mip button is
             // on. The picture also fits the pane, which keeps both scroll bars hidden.
             EXPECT_TRUE(ItemEnabled(d, 1074));
             EXPECT_FALSE(ItemVisible(d, 1048));
             EXPECT_FALSE(ItemVisible(d, 1049));
             ExpectPreviewShows(d, kMipRect, pixels, 64, 48);
             TestScriptFileName(Path("stone.lmp").c_str());
             ClickItem(d, 1054);
             TestScriptFileName(Path("stone.mip").c_str());
             ClickItem(d, 1074);
             TestScriptFileName(Path("stone.spr").c_str());
             ClickItem(d, 1070);
             TestScriptFileName(Path("palette.lmp").c_str());
             ClickItem(d, 1087);
             ::SetFocus(::GetDlgItem(d, 1063));
             TestKeyPress(VK_RETURN);
         },
            [&](HWND d) {
                EXPECT_FALSE(Ended(d)) << "Enter in the width edit";
                ClickItem(d, 1004);
                EXPECT_TRUE(Ended(d));
            }}));
    EXPECT_TRUE(MessageTexts().empty());
    // Lists the targets in the order of the clicks, so swapping two conversions in the step above
    // means swapping them here too.
    EXPECT_THAT(checked,
        ElementsAre(Path("stone.lmp"), Path("stone.mip"), Path("stone.spr"), Path("palette.lmp")));
    EXPECT_EQ(FileBytes(Path("stone.lmp")), MakeLump(pixels.data(), 64, 48));
    int w = 0, h = 0;
    Bytes lump;
    ASSERT_TRUE(LoadLump(Path("stone.lmp"), &w, &h, lump));
    EXPECT_EQ(lump, pixels);
    // The builder gets a copy, so whatever it does with its buffer, `pixels` is still the original
    // for the sprite comparison below.
    Bytes copy = pixels;
    EXPECT_EQ(
        FileBytes(Path("stone.mip")), MakeMipTexture(copy.data(), 64, 48, palette.data(), "stone"));
    EXPECT_EQ(FileBytes(Path("stone.spr")), MakeSprite(pixels.data(), 64, 48));
    // A 256 colour PCX file ends with its palette, 256 * 3 = 768 bytes, and the extracted lump is
    // exactly those bytes.
    EXPECT_EQ(FileBytes(Path("palette.lmp")), Bytes(pcx.end() - 768, pcx.end()));
    EXPECT_EQ(FileBytes(Path("stone.pcx")), pcx) << "the picture itself is never written";
}

// 50 is 3 * 16 + 2, so one side alone is enough to turn the mip button off. The lump conversion
// has no such condition and stays on.
TEST_F(ImageEditorTest, PcxMakeMipNeedsMultiplesOfSixteen)
{
    WritePcxFile("odd.pcx", 64, 50, 0);
    ASSERT_TRUE(InEditor("odd.pcx", "PCX File", [&](HWND d) {
        EXPECT_FALSE(ItemEnabled(d, 1074));
        EXPECT_TRUE(ItemEnabled(d, 1054));
    }));
}

TEST_F(ImageEditorTest, WidePcxScrollsByInput)
{
    Bytes pixels = WritePcxFile("wide.pcx", 512, 40, 4);
    ASSERT_TRUE(InEditor("wide.pcx", "PCX File", [&](HWND d) {
        RECT r = kMipRect;
        MapDialogRect(d, &r);
        // The last scroll position is the one that brings the picture's right edge to the pane's.
        // It is worked out from the mapped rectangle because the pane's width in pixels follows
        // the font.
        int range = 512 - (r.right - r.left);
        EXPECT_TRUE(ItemVisible(d, 1049));
        EXPECT_FALSE(ItemVisible(d, 1048));
        HWND bar = ::GetDlgItem(d, 1049);
        // Start at -1, a value no correct range has, so that a call which fills in nothing cannot
        // pass for a lower end of 0.
        int low = -1, high = -1;
        GetScrollRange(bar, SB_CTL, &low, &high);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, range);
        // The bar's right arrow: one column on.
        RECT b;
        ::GetWindowRect(bar, &b);
        // Three pixels inside the bar's right edge, which lands on the arrow and not on the track.
        // GetWindowRect already gives the screen coordinates that the click takes.
        TestClick(b.right - 3, (b.top + b.bottom) / 2);
        TestPump(300);
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1);
        ExpectPreviewShows(d, kMipRect, pixels, 512, 40, 1, 0);
    }));
}

// A picture whose header passes the opener's check but whose runs stop short is reported, and
// no window follows the message: a PCX File of 0 x 0 would offer nothing to do.
TEST_F(ImageEditorTest, DamagedPcxIsReportedAndOpensNoWindow)
{
    WritePcxFile("bad.pcx", 32, 32, 0);
    std::string bytes = ReadBytes("bad.pcx");
    // 200 bytes hold the 128 byte header and 72 bytes of runs, too few for the 32 x 32 pixels the
    // header announces.
    WriteBytes("bad.pcx", bytes.substr(0, 200));
    TestScriptMessageBox(IDOK);
    EXPECT_FALSE(InEditor("bad.pcx", "PCX File", [&](HWND) {}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
    EXPECT_EQ(ReadBytes("bad.pcx"), bytes.substr(0, 200));
}

// Extract Palette copies the picture's last 768 bytes; a picture that cannot give them leaves
// no lump behind.
TEST_F(ImageEditorTest, ExtractPaletteOfADamagedPictureWritesNoLump)
{
    WritePcxFile("good.pcx", 32, 32, 0);
    std::string bytes = ReadBytes("good.pcx");
    // The damage is done while the dialog is open, so the picture was read whole and only the
    // extraction meets the spoilt file. `stays` tells whether the dialog survives the message: yes
    // for a file cut to 300 bytes, less than the 768 needed, and no for one that is gone.
    struct Case {
        const char* what;
        std::function<void()> damage; // after the dialog has read the picture
        const char* message;
        bool stays;
    } cases[] = {
        {"cut short after opening", [&] { WriteBytes("good.pcx", bytes.substr(0, 300)); },
            "Not a valid pcx file!", true},
        {"gone after opening", [&] { std::filesystem::remove(Path("good.pcx")); },
            "Couldn't open pcx file!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round starts from the whole picture and an empty message log, since the round
        // before spoilt the file and left its own message.
        WriteBytes("good.pcx", bytes);
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        TestScriptFileName(Path("pal.lmp").c_str());
        bool open = false;
        ASSERT_TRUE(InEditor("good.pcx", "PCX File", [&](HWND d) {
            EXPECT_TRUE(ItemEnabled(d, 1087));
            // Comes between opening and the click: earlier the dialog would not open, later the
            // palette would already have been written.
            c.damage();
            ClickItem(d, 1087);
            open = !Ended(d);
        }));
        EXPECT_EQ(open, c.stays);
        EXPECT_THAT(MessageTexts(), ElementsAre(c.message));
        EXPECT_FALSE(std::filesystem::exists(Path("pal.lmp")));
        // Drops whatever answers this round did not use, so they cannot serve a dialog of the next
        // round.
        TestClearScripts();
    }

    // Damaged before opening: no window, so nothing can be made of it, the palette neither.
    WriteBytes("good.pcx", bytes.substr(0, 200));
    TestClearMessageBoxLog();
    TestScriptMessageBox(IDOK);
    // The name should not be asked for at all. It is scripted so that a dialog which did open and
    // extract would leave a pal.lmp for the check below to find.
    TestScriptFileName(Path("pal.lmp").c_str());
    EXPECT_FALSE(InEditor("good.pcx", "PCX File", [&](HWND) {}));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
    EXPECT_FALSE(std::filesystem::exists(Path("pal.lmp")));
    TestClearScripts();
}

TEST_F(ImageEditorTest, EachPictureDialogLooksAsReviewed)
{
    WriteMip("water.mip", "water", 64, 64, 0);
    WritePcxFile("wide.pcx", 512, 40, 4);
    Bytes tall = Pattern(24, 300, 8);
    WriteBytes("tall.lmp", AsText(MakeLump(tall.data(), 24, 300)));
    struct Case {
        const char* file;
        const char* caption;
        const char* golden;
    } cases[] = {
        {"water.mip", "Multum In Parvo Texture", "mip_dialog.png"},
        {"wide.pcx", "PCX File", "pcx_dialog.png"},
        {"tall.lmp", "Graphic Lump", "lump_dialog.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TestImage shot;
        // The picture is taken inside the step, while the dialog is on the screen, and compared
        // once it has closed.
        ASSERT_TRUE(InEditor(c.file, c.caption, [&](HWND d) { shot = Shot(d); }));
        golden::Compare(shot, c.golden);
    }
}

} // namespace

namespace {

// As large as the mip pane, 215 by 125 units, but five units higher in the dialog.
const RECT kLumpRect{5, 20, 220, 145};

// Pumps until the dialog has handled the end of its outside program.
void WaitForEdit(HWND dialog)
{
    auto* lump = dynamic_cast<CLumpDlg*>(CWnd::FromHandle(dialog));
    ASSERT_NE(lump, nullptr);
    // The dialog learns of the program's end through its own messages, so sleeping alone would not
    // get there. The short sleep between pumps keeps the wait from using a whole processor.
    testwait::WaitUntil([&] { return !lump->Editing(); },
        [] {
            TestPump(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
    EXPECT_FALSE(lump->Editing()) << "the outside program did not come back";
    EXPECT_TRUE(::IsWindowEnabled(dialog));
}

TEST_F(ImageEditorTest, LumpConvertsAndIsRewrittenFromTheEditedPicture)
{
    Bytes pixels = Pattern(40, 24, 6);
    Bytes lump = MakeLump(pixels.data(), 40, 24);
    WriteBytes("conback.lmp", AsText(lump));
    SetProfile("Externals", "pcx", KELBOR_EDIT_HELPER);
    // %file stands for the temporary picture handed to the program; here the helper is told to
    // edit it.
    SetProfile("CommandLine", "pcx", "edit %file");
    std::string temporary = Path("temp/conback.pcx");
    ASSERT_TRUE(InEditor("conback.lmp", "Graphic Lump", [&](HWND d) {
        EXPECT_EQ(ItemText(d, 1053), "conback.lmp");
        EXPECT_EQ(ItemText(d, 1063), "40");
        EXPECT_EQ(ItemText(d, 1064), "24");
        ExpectPreviewShows(d, kLumpRect, pixels, 40, 24);
        TestScriptFileName(Path("conback.pcx").c_str());
        ClickItem(d, 1054);
        EXPECT_EQ(FileBytes(Path("conback.lmp")), lump) << "Convert leaves the lump";
        ClickItem(d, 1003);
        // The helper runs beside the dialog. Without the wait, the check for the temporary file
        // and the click on Exit would come while it may still be at work.
        WaitForEdit(d);
        EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
        ClickItem(d, 1004);
    }));
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_THAT(checked, ElementsAre(Path("conback.pcx")));
    Bytes pcx = WritePcx(pixels.data(), 40, 24, palette.data());
    EXPECT_EQ(FileBytes(Path("conback.pcx")), pcx);
    // The helper appended " edited": the palette the picture ends with moved, so its pixels
    // come back brought into the workstation palette.
    std::string edited = AsText(pcx) + " edited";
    Bytes back;
    int w = 0, h = 0;
    // The palette is looked for 768 bytes before the end, and the seven added bytes make it start
    // seven bytes late. Decoding the same bytes here gives the pixels the dialog must have arrived
    // at.
    ASSERT_EQ(DecodePcx((const uint8_t*)edited.data(), edited.size(), &w, &h, palette.data(), back),
        kPcxOk);
    // Makes sure the edit changed something; if it had not, the last comparison could not tell a
    // rewritten lump from one left alone.
    EXPECT_NE(back, pixels);
    EXPECT_EQ(FileBytes(Path("conback.lmp")), MakeLump(back.data(), 40, 24));
}

TEST_F(ImageEditorTest, LumpEditThatLeavesNoPictureKeepsTheLump)
{
    Bytes pixels = Pattern(16, 8, 1);
    Bytes lump = MakeLump(pixels.data(), 16, 8);
    WriteBytes("face.lmp", AsText(lump));
    SetProfile("Externals", "pcx", KELBOR_EDIT_HELPER);
    // The helper removes the picture it was given: nothing comes back.
    SetProfile("CommandLine", "pcx", "wait %file");
    std::string temporary = Path("temp/face.pcx");
    TestScriptMessageBox(IDOK);
    ASSERT_TRUE(InEditor("face.lmp", "Graphic Lump", [&](HWND d) {
        ClickItem(d, 1003);
        WaitForEdit(d);
        EXPECT_EQ(GetFileAttributesA(temporary.c_str()), INVALID_FILE_ATTRIBUTES);
        // The failed edit must not close the dialog, and the width still shows the old lump, so
        // the picture in memory is kept as well as the file.
        EXPECT_FALSE(Ended(d));
        EXPECT_EQ(ItemText(d, 1063), "16");
    }));
    EXPECT_THAT(MessageTexts(), ElementsAre("Not a valid pcx file!"));
    EXPECT_EQ(FileBytes(Path("face.lmp")), lump);
}

} // namespace
