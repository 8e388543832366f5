// The colour bar and the colour palette in a windoid of the running editor, driven by the mouse
// on the test clock: a short click opens nothing, holding opens the palette, a release picks a
// standard, recent or system-dialog colour; the recent colours stored and read back; the swatch.
#include "ShellFixture.h"
#include "framework/ColorPalette.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "support/StreamBytes.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

namespace {

bool ColorSame(const RGB16& a, const RGB16& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The view pane's side of the colour bar: its place, its document preferences, the notices.
struct ColorRecordingOwner : PaletteOwner {
    Preferences prefs;
    int applied = 0;
    void DoToolCommand(int, int, int) override {}
    void Notify(void*, int kind, int code, int) override
    {
        if (kind == 6 && code == 1006)
            ++applied;
    }
    void GetControlRect(int id, RECT* out) override
    {
        *out = id == 8 ? RECT{10, 10, 50, 30} : RECT{0, 0, 0, 0};
    }
    Preferences* OwnerPreferences() override { return &prefs; }
};

// A palette that takes a picture of the desktop the first time the mouse is over its standard
// colours, that is while it is open.
struct ColorCapturingPalette : ColorPalette {
    TestImage shot;
    void TrackControls(int x, int y, int flags, int inside) override
    {
        ColorPalette::TrackControls(x, y, flags, inside);
        if (GetHitArea() == kColorAreaStandard && shot.width == 0)
            TestCaptureDesktop(&shot);
    }
};

TEST(ColorPaletteColours, TheStandardGridsHoldTheirTables)
{
    // (mode, column, row) -> colour
    const struct {
        int mode, column, row;
        RGB16 colour;
    } cases[] = {
        {1, 0, 0, {0, 0, 0}},
        {1, 15, 0, {0xFFFF, 0xFFFF, 0xFFFF}},
        {1, 3, 0, {0x3333, 0x3333, 0x3333}},
        {3, 9, 2, {0xC000, 0x4000, 0x8000}}, // the cube: red c mod 6, green c / 6, blue row
        {3, 35, 5, {0xFFFF, 0xFFFF, 0xFFFF}},
        {3, 10, 6, {18720, 18720, 18720}},
        {3, 4, 7, {5 * 3640, 0, 0}},
        {3, 20, 8, {3 * 3449, 0xFFFF, 3 * 3449}},
        {3, 2, 10, {0, 3 * 10922, 3 * 10922}},
        {3, 33, 10, {0xFFFF, 0xFFFF, 4 * 9362}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ": " << c.column << ", " << c.row);
        const RGB16 got = StandardPaletteColor(c.mode, c.column, c.row);
        EXPECT_EQ(got.red, c.colour.red);
        EXPECT_EQ(got.green, c.colour.green);
        EXPECT_EQ(got.blue, c.colour.blue);
    }
    EXPECT_EQ(ColorPaletteModeForDepth(2), 1);
    EXPECT_EQ(ColorPaletteModeForDepth(4), 3);
}

// A palette on a screen of a chosen depth.
struct ColorDepthPalette : ColorPalette {
    explicit ColorDepthPalette(int bits) { depth_ = bits; }
};

TEST(ColorPaletteColours, TheLayoutFollowsTheScreenDepth)
{
    // (bits per pixel, laid out as a pop-up) -> grid cells, cell size, pane size
    const struct {
        int bits, popUp;
        int columns, rows;
        RECT standard;
        int width, height;
    } cases[] = {
        {2, 0, 16, 1, {8, 48, 8 + 16 * 18 - 1, 48 + 49 - 1}, 8 + 288 - 1 + 8, 48 + 49 - 1 + 8},
        {32, 0, 36, 11, {8, 48, 8 + 36 * 8 - 1, 48 + 88 - 1}, 303, 143},
        {32, 1, 36, 11, {8, 48, 8 + 36 * 8 - 1, 48 + 88 - 1}, 298, 138},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, pop-up " << c.popUp);
        ColorDepthPalette palette(c.bits);
        RECT r{0, 0, 1000, 1000};
        POINT scroll{0, 0};
        palette.ComputeLayout(&r, &scroll, c.popUp ? 4 : 1, 0);
        EXPECT_EQ(palette.GetStandardColumns(), c.columns);
        EXPECT_EQ(palette.GetStandardRows(), c.rows);
        EXPECT_TRUE(EqualRect(&palette.StandardRect(), &c.standard));
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        const RECT well{8, 4, 48, 44}, recent{55, 8, 295, 40};
        EXPECT_TRUE(EqualRect(&palette.WellRect(), &well));
        EXPECT_TRUE(EqualRect(&palette.RecentRect(), &recent));
    }
    // Two bits: sixteen greys.
    ColorDepthPalette shallow(2);
    RECT r{0, 0, 1000, 1000};
    POINT scroll{0, 0};
    shallow.ComputeLayout(&r, &scroll, 1, 0);
    EXPECT_TRUE(ColorSame(shallow.StandardColor(4, 0), RGB16{0x4444, 0x4444, 0x4444}));
}

TEST(ColorPaletteColours, ChoosingMovesAColourToTheFrontOrDropsTheOldest)
{
    ColorPalette palette;
    for (int i = 0; i < 30; ++i) {
        const RGB16 c{uint16_t(i << 8), 0, 0};
        palette.SelectColor(&c);
    }
    EXPECT_EQ(palette.GetFirstColor().red, 29 << 8);
    EXPECT_EQ(palette.GetEntry(14, 1).red, 0);
    const RGB16 again{10 << 8, 0, 0};
    palette.SelectColor(&again);
    EXPECT_EQ(palette.GetFirstColor().red, 10 << 8);
    EXPECT_EQ(palette.GetEntry(14, 1).red, 0) << "nothing dropped";
    int tens = 0;
    for (int i = 0; i < 30; ++i)
        tens += palette.GetEntry(i % 15, i / 15).red == (10 << 8);
    EXPECT_EQ(tens, 1) << "no duplicate";
    const RGB16 fresh{0, 0xFFFF, 0};
    palette.SelectColor(&fresh);
    EXPECT_TRUE(ColorSame(palette.GetFirstColor(), fresh));
    EXPECT_EQ(palette.GetEntry(14, 1).red, 1 << 8) << "the oldest went";
}

TEST(ColorPaletteColours, RecentColoursAreStoredAndReadBackWithACraftedCountClamped)
{
    using namespace streambytes;
    ColorPalette palette;
    const RGB16 picked[5] = {{0x1200, 0x3400, 0x5600}, {0xFF00, 0, 0}, {0, 0xFF00, 0},
        {0, 0, 0xFF00}, {0xAB00, 0xCD00, 0xEF00}};
    for (const RGB16& c : picked)
        palette.SelectColor(&c);
    ChunkStream out(1);
    ASSERT_EQ(palette.TransferEntries(&out), 0);
    const Bytes stored = Contents(out);
    ASSERT_EQ(stored.size(), 2u + 5 * 4) << "a count of 5 and five colours";
    EXPECT_EQ(stored[1], 5);
    EXPECT_EQ(stored[2], 0); // 0x00RRGGBB, the most recent first
    EXPECT_EQ(stored[3], 0xAB);
    ColorPalette back;
    ChunkStream in(1);
    Load(in, stored);
    ASSERT_EQ(back.TransferEntries(&in), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(ColorSame(back.GetEntry(i, 0), picked[4 - i])) << i;
    EXPECT_TRUE(RecentColours::IsEmpty(back.GetEntry(5, 0)));

    // A crafted count of 40: thirty entries are read, the rest passed over, nothing beyond the
    // thirty written; what follows in the stream is still read where it lies.
    Bytes crafted{0, 40};
    for (int i = 0; i < 40; ++i)
        crafted.insert(crafted.end(), {0, uint8_t(i), 0x11, 0x22});
    crafted.insert(crafted.end(), {0x77, 0x66});
    ChunkStream bad(1);
    Load(bad, crafted);
    ColorPalette clamped;
    ASSERT_EQ(clamped.TransferEntries(&bad), 0);
    EXPECT_EQ(clamped.GetEntry(14, 1).red, 29 << 8);
    int16_t after = 0;
    bad.TransferValue(&after, kValueInt16);
    EXPECT_EQ(after, 0x7766);
    // A count past the stream's end is refused and leaves the colours as they were.
    Bytes shortened{0, 3, 0, 1, 2, 3};
    ChunkStream cut(1);
    Load(cut, shortened);
    EXPECT_NE(clamped.TransferEntries(&cut), 0);
    EXPECT_EQ(clamped.GetEntry(0, 0).red, 0);
    EXPECT_EQ(clamped.GetEntry(0, 0).green, 0x1100);
}

class ColorBarShellTest : public ShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(20, 40, 380, 280, "Colours");
        ASSERT_NE(window, nullptr);
        const RGB16 first{0xFF00, 0, 0}, second{0, 0x8000, 0};
        RecentColours& recent = owner.prefs.Defaults()->palette;
        recent.entries[0] = first;
        recent.entries[1] = second;
        bar = new ColorBar();
        bar->SetPane(&owner);
        window->AddPane(bar);
        window->Show();
        Pump();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        ReleaseDocumentColorPalette(&owner.prefs);
    }
    // A point of the bar, and of the pop-up palette, which opens right of the bar.
    POINT OnBar(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(bar->GetHWND(), &p);
        return p;
    }
    POINT OnPalette(int x, int y)
    {
        RECT r;
        GetWindowRect(bar->GetHWND(), &r);
        return POINT{r.right + 1 + x, r.top - 1 + y};
    }
    // Holds the mouse on the bar for `units` of 16 ms, then releases it at `release`; a click
    // at `thenClick` (when given) follows.
    void HoldAndRelease(int units, POINT release, const POINT* thenClick = nullptr)
    {
        const POINT at = OnBar(20, 10);
        // Past the double-click time: each hold is a press of its own.
        TestAdvanceClock(1000);
        TestMouseDown(at.x, at.y);
        Pump();
        TestAdvanceClock(16 * units);
        TestMouseMove(release.x, release.y);
        TestMouseUp(release.x, release.y);
        if (thenClick)
            TestClick(thenClick->x, thenClick->y);
        Pump();
        EXPECT_FALSE(IsPopUpActive());
    }

    ColorRecordingOwner owner;
    Window* window = nullptr;
    ColorBar* bar = nullptr;
};

TEST_F(ColorBarShellTest, HoldingTheBarOpensThePaletteAndAReleasePicksAColour)
{
    Open();
    TestSetTickCount(50000);
    ColorPalette* palette = bar->GetPalette();
    ASSERT_EQ(palette, DocumentColorPalette(&owner.prefs));
    EXPECT_EQ(bar->GetColor().red, 0xFF00) << "the document's most recent colour";
    EXPECT_EQ(bar->FrameRect().left, 10);
    EXPECT_EQ(bar->FrameRect().bottom, 30);

    // A short click (15 units) opens nothing.
    const POINT at = OnBar(20, 10);
    TestMouseDown(at.x, at.y);
    Pump();
    TestAdvanceClock(16 * 15);
    Pump();
    TestMouseUp(at.x, at.y);
    Pump();
    EXPECT_EQ(owner.applied, 0);
    EXPECT_EQ(bar->GetColor().red, 0xFF00);

    // Held longer, released on the standard grid's column 9, row 2.
    HoldAndRelease(17, OnPalette(8 + 9 * 8 + 3, 48 + 2 * 8 + 3));
    EXPECT_TRUE(ColorSame(bar->GetColor(), RGB16{0xC000, 0x4000, 0x8000}));
    EXPECT_EQ(owner.applied, 1);
    EXPECT_TRUE(ColorSame(palette->GetFirstColor(), RGB16{0xC000, 0x4000, 0x8000}));
    EXPECT_EQ(palette->GetEntry(1, 0).red, 0xFF00);

    // A recent colour (the green, now third) comes to the front without a duplicate.
    HoldAndRelease(17, OnPalette(55 + 2 * 16 + 8, 8 + 8));
    EXPECT_TRUE(ColorSame(bar->GetColor(), RGB16{0, 0x8000, 0}));
    EXPECT_EQ(owner.applied, 2);
    EXPECT_EQ(palette->GetEntry(1, 0).red, 0xC000);
    EXPECT_EQ(palette->GetEntry(2, 0).red, 0xFF00);
    EXPECT_TRUE(RecentColours::IsEmpty(palette->GetEntry(3, 0)));

    // Released on an empty recent cell: nothing is chosen.
    HoldAndRelease(17, OnPalette(55 + 10 * 16 + 8, 8 + 16 + 8));
    EXPECT_EQ(owner.applied, 2);
    EXPECT_TRUE(ColorSame(bar->GetColor(), RGB16{0, 0x8000, 0}));
    // Released outside the palette, then a click away: nothing.
    const POINT away = OnBar(20, 200);
    HoldAndRelease(17, OnPalette(150, 170), &away);
    EXPECT_EQ(owner.applied, 2);

    // Released on the well: the system colour dialog, cancelled and then taken.
    TestScriptColor(FALSE, 0);
    HoldAndRelease(17, OnPalette(28, 24));
    EXPECT_EQ(owner.applied, 2);
    TestScriptColor(TRUE, RGB(0x12, 0x34, 0x56));
    HoldAndRelease(17, OnPalette(28, 24));
    EXPECT_EQ(owner.applied, 3);
    EXPECT_TRUE(ColorSame(bar->GetColor(), RGB16{0x1200, 0x3400, 0x5600}));
    EXPECT_TRUE(ColorSame(owner.prefs.Defaults()->palette.entries[0], bar->GetColor()))
        << "the document's preferences hold the recent colours";

    // A double click and the 'COLR' command apply the colour; hovering shows the help.
    TestAdvanceClock(1000);
    TestClick(at.x, at.y);
    TestClick(at.x, at.y);
    Pump();
    EXPECT_EQ(owner.applied, 4);
    EXPECT_EQ(bar->DoCommand(kCommandColor, 0), 1);
    EXPECT_EQ(bar->DoCommand(FourCC('N', 'O', 'N', 'E'), 0), 0);
    EXPECT_EQ(owner.applied, 5);
    TestMouseMove(at.x + 2, at.y);
    Pump();
    EXPECT_STREQ(Front()->InfoLineText(), ColorBar::kHelpText);
}

TEST_F(ColorBarShellTest, TheOpenPaletteAsAPersonSeesIt)
{
    Open();
    TestSetTickCount(70000);
    ColorCapturingPalette capturing;
    capturing.UseRecentColours(&owner.prefs.Defaults()->palette);
    bar->SetPalette(&capturing);
    HoldAndRelease(17, OnPalette(8 + 30 * 8 + 3, 48 + 9 * 8 + 3));
    bar->SetPalette(DocumentColorPalette(&owner.prefs));
    EXPECT_EQ(owner.applied, 1);
    ASSERT_GT(capturing.shot.width, 0);
    RECT r;
    GetWindowRect(window->GetHWND(), &r);
    golden::Compare(golden::Crop(capturing.shot, r), "colour_bar_palette.png");
}

} // namespace

namespace {

TEST(ColorSwatchLayout, TheSwatchSitsAtTheLeftOrRightEndBesideItsLabel)
{
    // (right aligned) -> swatch, text area, for the rectangle (10, 20, 200, 40)
    const struct {
        int right;
        RECT swatch, text;
    } cases[] = {
        {0, {10, 20, 54, 32}, {58, 20, 200, 40}},
        {1, {156, 20, 200, 32}, {10, 20, 152, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        ColorSwatchButton swatch;
        RECT r{10, 20, 200, 40};
        swatch.SetRect(&r);
        swatch.SetRightAligned(c.right);
        EXPECT_TRUE(EqualRect(&swatch.SwatchRect(), &c.swatch));
        EXPECT_TRUE(EqualRect(&swatch.TextRect(), &c.text));
        EXPECT_TRUE(ColorSame(swatch.GetColor(), RGB16{0xFFFF, 0xFFFF, 0xFFFF}));
    }
}

class ColorSwatchShellTest : public ShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(20, 40, 420, 300, "Swatch");
        ASSERT_NE(window, nullptr);
        pane = new Pane();
        swatch = new ColorSwatchButton();
        RECT r{20, 30, 200, 50};
        swatch->SetRect(&r);
        swatch->SetText("Colour:");
        swatch->SetPalette(&palette);
        pane->AddControl(swatch);
        window->AddPane(pane);
        window->Show();
        Pump();
    }
    POINT OnSwatch()
    {
        POINT p{swatch->SwatchRect().left + 10, swatch->SwatchRect().top + 5};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    // The palette opens right of the swatch.
    POINT OnPalette(int x, int y)
    {
        POINT p{swatch->SwatchRect().right + 1 + x, swatch->SwatchRect().top - 1 + y};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }

    ColorPalette palette;
    Window* window = nullptr;
    Pane* pane = nullptr;
    ColorSwatchButton* swatch = nullptr;
};

TEST_F(ColorSwatchShellTest, AClickOnTheSwatchPicksAColourAndTheDialogStaysModal)
{
    Open();
    TestSetTickCount(90000);
    // As under a modal dialog: the frame is disabled while the swatch's window is active.
    HWND frame = Front()->GetHWND();
    EnableWindow(frame, FALSE);
    SetActiveWindow(window->GetHWND());

    // Pressed on the swatch, dragged to a standard colour and released there.
    const POINT at = OnSwatch();
    const POINT cell = OnPalette(8 + 5 * 8 + 3, 48 + 3);
    TestMouseDown(at.x, at.y);
    TestMouseMove(cell.x, cell.y);
    TestMouseUp(cell.x, cell.y);
    Pump();
    EXPECT_FALSE(IsPopUpActive());
    EXPECT_TRUE(ColorSame(swatch->GetColor(), RGB16{0xFFFF, 0, 0}));
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the frame stays disabled behind the dialog";
    EXPECT_EQ(GetActiveWindow(), window->GetHWND());

    // Clicked, then a click on a standard colour; then on a recent one (the red, now second).
    TestAdvanceClock(1000);
    const POINT green = OnPalette(8 + 6 * 8 + 3, 48 + 3);
    TestClick(at.x, at.y);
    TestClick(green.x, green.y);
    Pump();
    EXPECT_TRUE(ColorSame(swatch->GetColor(), RGB16{0, 0x4000, 0}));
    TestAdvanceClock(1000);
    const POINT recentRed = OnPalette(55 + 16 + 8, 8 + 8);
    TestClick(at.x, at.y);
    TestClick(recentRed.x, recentRed.y);
    Pump();
    EXPECT_TRUE(ColorSame(swatch->GetColor(), RGB16{0xFFFF, 0, 0}));

    // Disabled, the swatch takes the click and opens nothing.
    swatch->SetEnabled(0);
    TestAdvanceClock(1000);
    TestClick(at.x, at.y);
    Pump();
    EXPECT_FALSE(IsPopUpActive());
    EXPECT_TRUE(ColorSame(swatch->GetColor(), RGB16{0xFFFF, 0, 0}));
    EnableWindow(frame, TRUE);
}

} // namespace
