// The picture exports and printing of the running editor: File > Export BMP/PNG through the
// picture options panel (size and depth) against the view's own pixels, the movie panel's
// derived values, File > Print through the print dialog to a PNG page carrying the view's
// drawing, a cancelled print that prints nothing, and one picture and one movie panel against
// their reviewed pictures.
#include "OptionsPanelControls.h"
#include "ViewExportFixture.h"

#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/SurfaceWindowChild.h"
#include "framework/DocumentFrames.h"
#include "game/ExportDispatch.h"
#include "media/ViewPictureExport.h"
#include "media/panels/OptionsPanel.h"
#include "media/panels/SnapshotOptionsPanel.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "apps/gridwork/WalkViewTables.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindowChild.h"
#include "walkview/WalkWindow.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct PictureFacts {
    int width = 0, height = 0, bits = 0;
};

// Width, height and bits per pixel from a BMP's or PNG's header.
PictureFacts PictureHeader(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | uint8_t(b[at + i]);
        return v;
    };
    auto be = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16
            | uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
    };
    PictureFacts f;
    if (b.size() > 30 && b[0] == 'B' && b[1] == 'M') {
        f.width = int(le(18, 4));
        f.height = int(int32_t(le(22, 4)));
        f.bits = int(le(28, 2));
    } else if (b.size() > 26 && b.compare(1, 3, "PNG") == 0) {
        f.width = int(be(16));
        f.height = int(be(20));
        // Bits per pixel: RGB 3 samples, a palette 1.
        const int colourType = uint8_t(b[25]);
        f.bits = uint8_t(b[24]) * (colourType == 2 ? 3 : colourType == 6 ? 4 : 1);
    }
    return f;
}

size_t PictureInked(const std::vector<uint32_t>& px)
{
    size_t n = 0;
    for (uint32_t p : px)
        n += p != 0xFFFFFFu;
    return n;
}

class PictureExportTest : public ViewExportTest {
protected:
    void TearDown() override
    {
        unsetenv("KELBOR_PRINT_FOLDER");
        ViewExportTest::TearDown();
        SetDocumentWindowFactory(kSurfaceEditorKind, nullptr);
    }
    // A File menu item by its underlined letter, its panel driven by the steps.
    void FileItemWithPanel(int letter, std::vector<std::function<void()>> steps)
    {
        RunDialog([this, letter] { FileMenuItem(letter); }, std::move(steps));
    }
    static OptionsDialog* Panel() { return CurrentOptionsPanel(); }
    template <class T>
    static T* PanelControl(int nth = 0)
    {
        T* c = OptionsPanelControl<T>(nth);
        if (!c)
            ADD_FAILURE() << "no such control on the panel";
        return c;
    }
    static ButtonControl* PanelButton(const char* caption) { return OptionsPanelButton(caption); }
    // Opens a list and moves its selection by `moves` items.
    static void PanelChoose(Control* combo, int moves)
    {
        ASSERT_NE(combo, nullptr);
        ClickWindow(combo->GetWindow());
        TestKeyPress(VK_F4);
        for (int i = 0; i < std::abs(moves); ++i)
            TestKeyPress(moves > 0 ? VK_DOWN : VK_UP);
    }
    // The "Size:" fields of the open picture panel, as shown.
    static std::pair<std::string, std::string> PanelSizeFields()
    {
        char w[32] = {}, h[32] = {};
        if (OptionField* f = PanelControl<OptionField>(0))
            f->GetText(w, sizeof w);
        if (OptionField* f = PanelControl<OptionField>(1))
            f->GetText(h, sizeof h);
        return {w, h};
    }
    RECT CanvasSize() const
    {
        const RECT& r = canvas->VisibleRect();
        return RECT{0, 0, r.right - r.left, r.bottom - r.top};
    }
};

} // namespace

// Each size and depth chosen on the panel is what the written picture has; the "Window" size is
// the view's own, and its picture carries the view's pixels.
TEST_F(PictureExportTest, PictureSizesAndDepthsFollowThePanel)
{
    Open();
    AddBox(0, 0);
    Pump();
    const RECT view = CanvasSize();
    ASSERT_GT(view.right, 100);
    // Each case starts from "Window" (list position 6) at "Millions" (position 4 of the BMP
    // depths); moves along both lists, what is typed into the custom fields, what is written.
    struct PictureCase {
        int letter; // 'B' BMP, 'T' PNG
        const char* name;
        int sizeMoves, depthMoves;
        const char* width;
        const char* height;
        int preset;
        PictureFacts expected; // width 0: the view's size
    };
    static const PictureCase cases[] = {
        {'B', "window.bmp", 0, 0, nullptr, nullptr, 5, {0, 0, 24}},
        {'B', "small.bmp", -5, -1, nullptr, nullptr, 6, {320, 200, 8}},
        {'B', "custom.bmp", 1, -3, "203", "151", 0, {203, 151, 1}},
        {'B', "sixteen.bmp", -4, -2, nullptr, nullptr, 7, {640, 480, 4}},
        {'T', "large.png", -4, 0, nullptr, nullptr, 7, {640, 480, 24}},
        {'T', "typed.png", 0, 0, "641", nullptr, 0, {641, 0, 24}}, // height: the view's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings()->value10 = 5;
        Settings()->value12 = 32;
        const std::filesystem::path path = dir / c.name;
        TestScriptFileName(path.string().c_str());
        static const PictureCase* now;
        now = &c;
        std::vector<std::function<void()>> steps = {
            [] { PanelChoose(PanelControl<SizePresetCombo>(), now->sizeMoves); },
        };
        if (now->letter == 'B')
            steps.push_back([] { PanelChoose(PanelControl<BmpDepthCombo>(), now->depthMoves); });
        if (c.width)
            steps.push_back([] { TypeInto(PanelControl<OptionField>(0)->GetWindow(), now->width); });
        if (c.height)
            steps.push_back(
                [] { TypeInto(PanelControl<OptionField>(1)->GetWindow(), now->height); });
        steps.push_back([] { ClickWindow(PanelButton("OK")->GetWindow()); });
        FileItemWithPanel(c.letter, steps);
        EXPECT_EQ(TestScriptsLeft(), 0);
        ASSERT_TRUE(std::filesystem::exists(path));
        const PictureFacts f = PictureHeader(path);
        const int w = c.expected.width ? c.expected.width : view.right;
        const int h = c.expected.height ? c.expected.height : view.bottom;
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        EXPECT_EQ(f.bits, c.expected.bits);
        EXPECT_EQ(Settings()->value10, c.preset);
        if (c.preset == 0) {
            EXPECT_EQ(Settings()->value11.right, w);
            EXPECT_EQ(Settings()->value11.bottom, h);
        }
    }
    EXPECT_TRUE(Alerts().empty());
}

// The "Window" picture holds what the view shows: its pixels against the canvas on screen.
TEST_F(PictureExportTest, WindowPictureHoldsTheViewsPixels)
{
    Open();
    // The strip under the pointer is the screen's alone: the picture is the view's drawing.
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    AddBox(20, -100);
    AddBox(120, -200);
    Pump();
    Settings()->value10 = 5;
    Settings()->value12 = 32;
    const std::filesystem::path path = dir / "view.png";
    TestScriptFileName(path.string().c_str());
    FileItemWithPanel('T', {[] { ClickWindow(PanelButton("OK")->GetWindow()); }});
    Pump();
    TestImage read;
    ASSERT_TRUE(golden::ReadPng(path.string(), &read));
    const std::vector<uint32_t>& picture = read.pixels;
    const int w = read.width, h = read.height;
    TestImage shot;
    TestCaptureWindow(canvas->GetHWND(), &shot);
    ASSERT_EQ(shot.width, w);
    ASSERT_EQ(shot.height, h);
    // The scroll bars are the window's, not the view's.
    size_t differ = 0, inked = 0;
    for (int y = 0; y < h - 20; ++y)
        for (int x = 0; x < w - 20; ++x) {
            const uint32_t a = picture[size_t(y) * w + x];
            const uint32_t b = shot.pixels[size_t(y) * w + x] & 0xFFFFFFu;
            differ += a != b;
            inked += a != 0xFFFFFFu;
        }
    EXPECT_GT(inked, 100u) << "the boxes' outlines";
    EXPECT_LT(differ, size_t(w) * h / 100) << "at most one pixel in a hundred differs";
}

namespace {

// A picture the pane draws itself into, as the picture exports have it drawn.
struct PictureExportPort : K_Offscreen {
    int Open() override { return BeginDraw(); }
    int Close() override
    {
        EndDraw();
        return 0;
    }
};

// The pane drawn for a picture of w x h on white, one 0xRRGGBB entry per pixel.
std::vector<uint32_t> PictureOfPane(Pane* pane, int w, int h)
{
    RECT bounds{0, 0, w, h};
    const RGB16 white{0xFFFF, 0xFFFF, 0xFFFF};
    auto* port = new PictureExportPort();
    std::vector<uint32_t> pixels;
    if (port->Init(&bounds, 32, &white, 0, 1) != 0) {
        ADD_FAILURE() << "no picture port";
        port->Dispose();
        return pixels;
    }
    port->SetKind(kPortPicture);
    EXPECT_EQ(pane->DrawIntoPort(port), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const RGB16 c = port->GetPixel(x, y);
            pixels.push_back(
                uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8));
        }
    port->Dispose();
    return pixels;
}

} // namespace

// File > Export PNG with the surface editor in front writes the editor's pane as drawn for a
// picture (the surface without its selection's handles), in the window's size and in a size
// typed in; the panel offers the size of the window in front, the design view's or the
// editor's. A picture that cannot be written is reported and leaves no file.
TEST_F(PictureExportTest, SurfaceEditorWritesItsPaneAsAPicture)
{
    Open();
    DesignObject* box = AddBox(0, 0);
    Pump();
    Settings()->value10 = 5;
    Settings()->value12 = 32;
    static std::pair<std::string, std::string> shown;
    const RECT view = CanvasSize();
    ASSERT_GT(view.right, 100);
    FileItemWithPanel('T', {[] {
        shown = PanelSizeFields();
        ClickWindow(PanelButton("Cancel")->GetWindow());
    }});
    EXPECT_EQ(shown, std::make_pair(std::to_string(view.right), std::to_string(view.bottom)))
        << "the design view's size";
    TestClearScripts();

    const int32_t face = FacingSurface(box, 0, -1, 0);
    ASSERT_GE(face, 0);
    SurfacePane* editor = OpenSurfaceEditor(Model(), box, face);
    ASSERT_NE(editor, nullptr);
    Pump();
    SurfaceCanvas* wall = editor->GetCanvas();
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(Model()->CurrentChild(), static_cast<ViewEntry*>(editor->GetChild()));
    // The surface selected: its handles are on the screen, not in its picture.
    wall->SelectAll(1);
    ASSERT_TRUE(wall->IsSurfaceSelected());
    Pump();
    const RECT& pane = wall->VisibleRect();
    const int paneW = pane.right - pane.left, paneH = pane.bottom - pane.top;
    ASSERT_GT(paneW, 100);

    struct SurfacePictureCase {
        const char* name;
        int sizeMoves; // from "Window"
        const char* width;
        const char* height;
        int expectW, expectH; // 0: the editor's pane
    };
    static const SurfacePictureCase cases[] = {
        {"window.png", 0, nullptr, nullptr, 0, 0},
        {"custom.png", 1, "400", "300", 400, 300},
    };
    std::vector<std::vector<uint32_t>> written;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings()->value10 = 5;
        const std::filesystem::path path = dir / c.name;
        TestScriptFileName(path.string().c_str());
        static const SurfacePictureCase* now;
        now = &c;
        std::vector<std::function<void()>> steps = {
            [] {
                shown = PanelSizeFields();
                PanelChoose(PanelControl<SizePresetCombo>(), now->sizeMoves);
            },
        };
        if (c.width)
            steps.push_back([] {
                TypeInto(PanelControl<OptionField>(0)->GetWindow(), now->width);
                TypeInto(PanelControl<OptionField>(1)->GetWindow(), now->height);
            });
        steps.push_back([] { ClickWindow(PanelButton("OK")->GetWindow()); });
        FileItemWithPanel('T', steps);
        EXPECT_EQ(TestScriptsLeft(), 0);
        EXPECT_EQ(shown, std::make_pair(std::to_string(paneW), std::to_string(paneH)))
            << "the editor's size offered as the window's";
        EXPECT_TRUE(Alerts().empty());
        TestImage picture;
        ASSERT_TRUE(golden::ReadPng(path.string(), &picture));
        EXPECT_EQ(picture.width, c.expectW ? c.expectW : paneW);
        EXPECT_EQ(picture.height, c.expectH ? c.expectH : paneH);
        EXPECT_GT(PictureInked(picture.pixels), 100u) << "the surface's outline";
        written.push_back(std::move(picture.pixels));
    }

    // Against the pane's own picture drawing with nothing selected: the same pixels.
    wall->SelectAll(0);
    ASSERT_FALSE(wall->IsSurfaceSelected());
    for (size_t i = 0; i < written.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        const int w = cases[i].expectW ? cases[i].expectW : paneW;
        const int h = cases[i].expectH ? cases[i].expectH : paneH;
        const std::vector<uint32_t> drawn = PictureOfPane(wall, w, h);
        ASSERT_EQ(drawn.size(), written[i].size());
        size_t differ = 0;
        for (size_t p = 0; p < drawn.size(); p++)
            differ += drawn[p] != written[i][p];
        EXPECT_EQ(differ, 0u) << "pixels not the pane's picture drawing";
    }

    // Failures: no folder to write into, a size past what the settings hold (refused by its
    // field, so the panel stays until Cancel).
    struct SurfaceFailCase {
        const char* what;
        std::filesystem::path path;
        const char* width;
    };
    const SurfaceFailCase failures[] = {
        {"no such folder", dir / "missing" / "x.png", nullptr},
        {"too large", dir / "huge.png", "100000"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.what);
        Settings()->value10 = 5;
        ClearBoxLog();
        TestScriptFileName(c.path.string().c_str());
        static const char* width;
        width = c.width;
        std::vector<std::function<void()>> steps;
        if (c.width)
            steps.push_back([] {
                PanelChoose(PanelControl<SizePresetCombo>(), 1);
                TypeInto(PanelControl<OptionField>(0)->GetWindow(), width);
            });
        steps.push_back([] { ClickWindow(PanelButton("OK")->GetWindow()); });
        if (c.width)
            steps.push_back([] { ClickWindow(PanelButton("Cancel")->GetWindow()); });
        FileItemWithPanel('T', steps);
        ASSERT_TRUE(testwait::WaitUntil([this] { return !Alerts().empty(); }, [this] { Pump(); }));
        EXPECT_EQ(Alerts(),
            std::vector<std::string>{c.width ? "Width out of range. (0 to 32767)"
                                             : "The picture could not be written."});
        EXPECT_EQ(TestScriptsLeft(), c.width ? 1 : 0) << "the save box is asked only after OK";
        TestClearScripts();
        EXPECT_FALSE(std::filesystem::exists(c.path));
        EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    }
}

// Every number field of the movie panel refuses what the settings cannot take, text that is no
// number included, with its range; the field shows its value again and OK keeps the settings.
TEST_F(PictureExportTest, TheMoviePanelsFieldsRefuseNumbersTheSettingsCannotTake)
{
    Open();
    const struct {
        int field; // width, height, first frame, last frame, rate
        const char* typed;
        const char* message;
    } cases[] = {
        {4, "0", "Rate out of range. (1 to 32767)"},
        {4, "abc", "Rate out of range. (1 to 32767)"},
        {4, "40000", "Rate out of range. (1 to 32767)"},
        {2, "0", "Frames out of range. (1 to 32767)"},
        {3, "2-", "Frames out of range. (1 to 32767)"},
        {0, "100000", "Width out of range. (0 to 32767)"},
        {1, "-120", "Height out of range. (0 to 32767)"},
    };
    ExportPreferences* s = Settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        s->value10 = 0;
        s->value11 = RECT{0, 0, 160, 120};
        s->value19 = 15;
        s->extra16[1] = 0;
        s->extra16[2] = 0;
        ClearBoxLog();
        static int field;
        static const char* typed;
        static std::string before, after;
        field = c.field;
        typed = c.typed;
        RunDialog([this] { EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 28, 0), 1); },
            {
                [] {
                    before = WindowText(PanelControl<OptionField>(field)->GetWindow());
                    TypeInto(PanelControl<OptionField>(field)->GetWindow(), typed);
                    TestKeyPress(VK_TAB);
                },
                // OK then takes the value the field shows again.
                [] {
                    after = WindowText(PanelControl<OptionField>(field)->GetWindow());
                    ClickWindow(PanelButton("OK")->GetWindow());
                },
            });
        EXPECT_EQ(Alerts(), std::vector<std::string>{c.message});
        EXPECT_EQ(after, before);
        EXPECT_EQ(s->value19, 15);
        EXPECT_EQ(s->value10, 0);
        EXPECT_EQ(s->value11.right, 160);
        EXPECT_EQ(s->value11.bottom, 120);
    }
}

// Cancel on the panel writes nothing and asks for no file.
TEST_F(PictureExportTest, CancelledPanelWritesNothing)
{
    Open();
    AddBox(0, 0);
    const std::filesystem::path path = dir / "never.bmp";
    TestScriptFileName(path.string().c_str());
    const int16_t preset = Settings()->value10;
    FileItemWithPanel('B', {
                               [] { PanelChoose(PanelControl<SizePresetCombo>(), -5); },
                               [] { ClickWindow(PanelButton("Cancel")->GetWindow()); },
                           });
    EXPECT_EQ(TestScriptsLeft(), 1);
    TestClearScripts();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Settings()->value10, preset);
}

// The movie panel: the frames and rate typed are clamped and stored, and the duration line
// follows the rate; the TIFF panel's black and white turns into 8-bit grayscale.
TEST_F(PictureExportTest, PanelsDeriveAndClampTheirValues)
{
    Open();
    const struct {
        int32_t frames, rate;
        const char* text;
    } durations[] = {
        {300, 30, "/sec   (0:10.0 minutes)"},
        {29, 30, "/sec   (0:01.0 minutes)"},
        {1, 10, "/sec   (0:00.1 minutes)"},
        {3600, 1, "/sec   (60:00.0 minutes)"},
        {599, 10, "/sec   (0:59.9 minutes)"},
        {1, 0, "/sec   (0:01.0 minutes)"},
    };
    for (const auto& d : durations) {
        char text[128];
        FormatMovieDuration(d.frames, d.rate, text, sizeof text);
        EXPECT_STREQ(text, d.text) << d.frames << " at " << d.rate;
    }

    // Animator Pro with no recorded path: frames 5 to 3 both become 0; a rate of 0 is refused
    // by its field, which shows the rate it had again.
    ExportPreferences* s = Settings();
    s->value19 = 12;
    s->extra16[1] = 0;
    s->extra16[2] = 0;
    ClearBoxLog();
    static std::string duration, rateShown;
    RunDialog([this] { EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 26, 0), 1); },
        {
            [] {
                ControlList* list = Panel()->GetControls();
                for (int i = 0; i < list->GetCount(); ++i)
                    if (auto* t = dynamic_cast<TextControl*>(list->At(i)))
                        if (t->StoredText().rfind("/sec", 0) == 0)
                            duration = t->StoredText();
            },
            [] { TypeInto(PanelControl<OptionField>(2)->GetWindow(), "5"); },
            [] { TypeInto(PanelControl<OptionField>(3)->GetWindow(), "3"); },
            [] {
                TypeInto(PanelControl<OptionField>(4)->GetWindow(), "0");
                TestKeyPress(VK_TAB);
            },
            [] {
                rateShown = WindowText(PanelControl<OptionField>(4)->GetWindow());
                ClickWindow(PanelButton("OK")->GetWindow());
            },
        });
    EXPECT_EQ(duration, "/sec   (0:00.1 minutes)") << "one frame at 12 per second";
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Rate out of range. (1 to 32767)"});
    EXPECT_EQ(rateShown, "12");
    EXPECT_EQ(s->extra16[1], 0);
    EXPECT_EQ(s->extra16[2], 0);
    EXPECT_EQ(s->value19, 12);

    // TIFF at depth 1 shows "B && W"; choosing "Grayscale" stores depth 8 without colour.
    s->value12 = 1;
    s->value14 = 1;
    static int32_t bwShown;
    RunDialog([this] { EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 25, 0), 1); },
        {
            [] {
                bwShown = PanelButton("B && W")->GetValue();
                ClickWindow(PanelButton("Grayscale")->GetWindow());
            },
            [] { ClickWindow(PanelButton("OK")->GetWindow()); },
        });
    EXPECT_EQ(bwShown, 1);
    EXPECT_EQ(s->value12, 8);
    EXPECT_EQ(s->value14, 0);
}

// File > Print through the print dialog: one PNG page in the print folder with the view's
// drawing on it; Cancel in the print dialog prints nothing and says nothing.
TEST_F(PictureExportTest, PrintingPutsTheViewOnAPngPage)
{
    const std::filesystem::path folder = dir / "prints";
    setenv("KELBOR_PRINT_FOLDER", folder.string().c_str(), 1);
    Open();
    auto pages = [&] {
        std::vector<std::filesystem::path> found;
        if (std::filesystem::exists(folder))
            for (const auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().extension() == ".png")
                    found.push_back(e.path());
        return found;
    };
    // Cancelled: nothing printed, no message.
    ClearBoxLog();
    TestScriptPrint(FALSE);
    FileMenuItem('P');
    Pump();
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_TRUE(pages().empty());
    EXPECT_TRUE(Alerts().empty());

    // The empty level's page, then one with two boxes: the boxes' outlines are on it.
    TestScriptPrint(TRUE);
    FileMenuItem('P');
    ASSERT_TRUE(testwait::WaitUntil([&] { return pages().size() == 1; }, [this] { Pump(); }));
    const std::filesystem::path empty = pages()[0];
    TestImage before, after;
    ASSERT_TRUE(golden::ReadPng(empty.string(), &before));
    EXPECT_EQ(before.width, 850);
    EXPECT_EQ(before.height, 1100);
    std::filesystem::remove(empty);

    AddBox(20, -100);
    AddBox(120, -200);
    Pump();
    TestScriptPrint(TRUE);
    FileMenuItem('P');
    ASSERT_TRUE(testwait::WaitUntil([&] { return pages().size() == 1; }, [this] { Pump(); }));
    ASSERT_TRUE(golden::ReadPng(pages()[0].string(), &after));
    EXPECT_GT(PictureInked(after.pixels), PictureInked(before.pixels) + 200)
        << "the boxes' outlines";
    EXPECT_TRUE(Alerts().empty());
}

namespace {

// The smallest rectangle holding every pixel of `image` within `area` that is not white.
RECT InkBounds(const TestImage& image, const RECT& area)
{
    RECT ink{INT32_MAX, INT32_MAX, -1, -1};
    for (int y = std::max<int>(0, area.top); y < std::min<int>(image.height, area.bottom); y++)
        for (int x = std::max<int>(0, area.left); x < std::min<int>(image.width, area.right); x++)
            if ((image.At(x, y) & 0xFFFFFFu) != 0xFFFFFFu) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                ink.right = std::max<LONG>(ink.right, x + 1);
                ink.bottom = std::max<LONG>(ink.bottom, y + 1);
            }
    return ink;
}

// Where the page layout's default puts a view of w x h on an 850 x 1100 page: scaled to fit
// whole with its proportions, centred across, from the top.
struct PagePlace {
    double scale;
    int left;
};
PagePlace FittedOnPage(int w, int h)
{
    const double scale = std::min(850.0 / w, 1100.0 / h);
    return {scale, (850 - int(w * scale + 0.5)) / 2};
}

// The picture exports' shell with the walk windows too.
class PrintedViewsTest : public PictureExportTest {
protected:
    void SetUp() override
    {
        PictureExportTest::SetUp();
        InstallWalkViewTables();
        InstallWalkWindows();
    }
    void TearDown() override
    {
        PictureExportTest::TearDown();
        RemoveWalkWindows();
        NewObserverHook = nullptr;
        SetWalkViewTables(WalkViewTables{});
        ComputeSurfaceTextureCoordsHook = nullptr;
    }
};

} // namespace

// Ctrl+P's page holds the whole view, scaled to the page with its proportions kept, from the Top
// View and from the walk window; each print takes the next free page name and an earlier job's
// page stays as it was.
TEST_F(PrintedViewsTest, APrintedViewFitsWhollyOnItsPageAndNeverReplacesAnEarlierPage)
{
    const std::filesystem::path folder = dir / "prints";
    setenv("KELBOR_PRINT_FOLDER", folder.string().c_str(), 1);
    Open();
    canvas->SetGuideFlags(uint8_t(canvas->GetGuideFlags() & ~8));
    // A view much smaller than the page: printed one screen pixel to one printer dot it would
    // fill only the page's top left corner.
    HWND child = canvas->GetWindow()->GetHWND();
    RECT outer;
    GetWindowRect(child, &outer);
    const RECT before = canvas->VisibleRect();
    SetWindowPos(child, nullptr, 0, 0, (outer.right - outer.left) - (before.right - 480),
        (outer.bottom - outer.top) - (before.bottom - 300), SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    AddBox(20, -100);
    AddBox(120, -200);
    AddBox(-60, -40);
    Pump();
    const RECT view = canvas->VisibleRect();
    const int w = view.right - view.left, h = view.bottom - view.top;
    ASSERT_LT(w, 700);
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(canvas->GetHWND(), &shot));
    // The scroll bars are the window's, not the view's.
    const RECT onScreen = InkBounds(shot, RECT{0, 0, w - 20, h - 20});
    ASSERT_GT(onScreen.right - onScreen.left, 100) << "the boxes' outlines";

    TestScriptPrint(TRUE);
    FileMenuItem('P');
    const std::filesystem::path first = folder / "Untitled 001.png";
    ASSERT_TRUE(
        testwait::WaitUntil([&] { return std::filesystem::exists(first); }, [this] { Pump(); }));
    TestImage page;
    ASSERT_TRUE(golden::ReadPng(first.string(), &page));
    ASSERT_EQ(page.width, 850);
    ASSERT_EQ(page.height, 1100);
    const PagePlace at = FittedOnPage(w, h);
    const RECT printed = InkBounds(page, RECT{0, 0, 850, 1100});
    const RECT expected{LONG(at.left + onScreen.left * at.scale), LONG(onScreen.top * at.scale),
        LONG(at.left + onScreen.right * at.scale), LONG(onScreen.bottom * at.scale)};
    EXPECT_NEAR(printed.left, expected.left, 3);
    EXPECT_NEAR(printed.top, expected.top, 3);
    EXPECT_NEAR(printed.right, expected.right, 3);
    EXPECT_NEAR(printed.bottom, expected.bottom, 3);
    std::ifstream firstFile(first, std::ios::binary);
    const std::string firstBytes((std::istreambuf_iterator<char>(firstFile)), {});

    // The walk window prints its own scene, fitted the same way, on a page of its own.
    WalkWindow* walk = OpenWalkSized(Model(), 400, 240);
    ASSERT_NE(walk, nullptr);
    Pump();
    const RECT walkView = walk->view->VisibleRect();
    // The scene with the aspect's bars beside it, both drawn dark.
    RECT scene = walk->view->navigator.viewRect;
    for (const RECT* bar : {&walk->view->navigator.barRect1, &walk->view->navigator.barRect2})
        if (bar->right > bar->left && bar->bottom > bar->top)
            UnionRect(&scene, &scene, bar);
    TestScriptPrint(TRUE);
    FileMenuItem('P');
    const std::filesystem::path second = folder / "Untitled 002.png";
    ASSERT_TRUE(
        testwait::WaitUntil([&] { return std::filesystem::exists(second); }, [this] { Pump(); }));
    TestImage walkPage;
    ASSERT_TRUE(golden::ReadPng(second.string(), &walkPage));
    const PagePlace walkAt
        = FittedOnPage(walkView.right - walkView.left, walkView.bottom - walkView.top);
    const RECT walkPrinted = InkBounds(walkPage, RECT{0, 0, 850, 1100});
    EXPECT_NEAR(walkPrinted.left, walkAt.left + scene.left * walkAt.scale, 3);
    EXPECT_NEAR(walkPrinted.right, walkAt.left + scene.right * walkAt.scale, 3);
    EXPECT_NEAR(walkPrinted.top, scene.top * walkAt.scale, 3);
    EXPECT_NEAR(walkPrinted.bottom, scene.bottom * walkAt.scale, 3);
    // The scene is dark: most of its place on the page is inked, not a design view's few lines.
    size_t inked = 0;
    for (LONG y = walkPrinted.top; y < walkPrinted.bottom; y++)
        for (LONG x = walkPrinted.left; x < walkPrinted.right; x++)
            inked += (walkPage.At(int(x), int(y)) & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_GT(inked * 2,
        size_t(walkPrinted.right - walkPrinted.left)
            * size_t(walkPrinted.bottom - walkPrinted.top));

    std::ifstream again(first, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), firstBytes)
        << "the first job's page was written over";
    EXPECT_TRUE(Alerts().empty());
}

// One picture and one movie panel as a person sees them, against their reviewed pictures.
TEST_F(PictureExportTest, PictureAndMoviePanelsAsAPersonSeesThem)
{
    Open();
    Settings()->value10 = 7;
    Settings()->value12 = 8;
    Settings()->value14 = 1;
    Settings()->value19 = 15;
    Settings()->extra16[1] = 0;
    Settings()->extra16[2] = 44;
    const struct {
        int32_t format;
        const char* golden;
    } cases[] = {{24, "options_snapshot_bmp.png"}, {26, "options_movie_animator.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        static TestImage shot;
        shot = TestImage();
        static int32_t format;
        format = c.format;
        RunDialog([this] { OptionsDialog::NewOptionsPanel(Model(), format, 0); },
            {
                [] {
                    PaintNow();
                    TestCaptureWindow(Panel()->GetWindow()->GetHWND(), &shot);
                    TestKeyPress(VK_ESCAPE);
                },
            });
        ASSERT_GT(shot.width, 0);
        golden::Compare(shot, c.golden);
    }
}
