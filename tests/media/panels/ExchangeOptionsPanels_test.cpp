// The drawing, DXF and publish option panels on the running editor: each shown by its export
// before anything is written, what it loads from the export settings, what is chosen by input
// stored at OK, the format list enabled and disabled at once as the texture choices change, and
// one panel of each family against its reviewed picture.
#include "tests/media/panels/OptionPanelsFixture.h"
#include "win32/golden_util.h"

#include "game/ExportDispatch.h"
#include "media/panels/ExchangeOptionsPanels.h"
#include "media/panels/OptionsPanel.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The panel's controls in the order they were made.
template <class T>
std::vector<T*> ExchangeFind(ModalDialog* d)
{
    // A null control list gives an empty result. The cast also accepts derived classes, so asking
    // for ButtonControl returns check boxes and radio buttons as well, which ExchangeButton and
    // the caption check below rely on.
    std::vector<T*> found;
    ControlList* list = d->GetControls();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (auto* c = dynamic_cast<T*>(list->At(i)))
            found.push_back(c);
    return found;
}

// The control whose caption is `caption`.
ButtonControl* ExchangeButton(ModalDialog* d, const char* caption)
{
    // The caption must match exactly, and the first control made with it wins. A caption that is
    // not found fails the test here and answers null.
    for (ButtonControl* b : ExchangeFind<ButtonControl>(d))
        if (std::string(b->GetCaption()) == caption)
            return b;
    ADD_FAILURE() << "no control \"" << caption << "\"";
    return nullptr;
}

// Sends a mouse click to the middle of the control, in screen coordinates, so the panel reacts as
// it does to a person. A null control is skipped: ExchangeButton has already recorded that
// failure.
void ExchangeClick(Control* c)
{
    if (!c || !c->GetWindow())
        return;
    RECT r{};
    GetWindowRect(c->GetWindow(), &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The arrow keys move from the item the panel has loaded, so `downs` is a distance and not an item
// number: 4 from item 2 ends on item 6. A negative count moves up, and 0 sends no arrow keys.
void ExchangeChoose(Control* combo, int downs)
{
    ExchangeClick(combo);
    TestKeyPress(VK_F4);
    for (int i = 0; i < std::abs(downs); ++i)
        TestKeyPress(downs > 0 ? VK_DOWN : VK_UP);
}

// Steps run inside the panel's loop, each once the input before it has been handled.
std::vector<std::function<void(ModalDialog*)>>& ExchangeSteps()
{
    // The list and the position are static because a timer callback is a plain function with no
    // argument for the test's own data.
    static std::vector<std::function<void(ModalDialog*)>> steps;
    return steps;
}
size_t& ExchangeNext()
{
    static size_t next = 0;
    return next;
}
void CALLBACK ExchangeRunNext(HWND, UINT, UINT_PTR id, DWORD)
{
    // Windows timers repeat until they are killed. Each one here is to run a single step, and the
    // timer for the following step is set below.
    KillTimer(nullptr, id);
    // A timer can still be pending when the last input has closed the panel. No options dialog is
    // current then, so the chain stops without running or counting another step.
    auto* d = dynamic_cast<OptionsDialog*>(ModalDialog::Current());
    if (ExchangeNext() >= ExchangeSteps().size() || !d)
        return;
    // The position moves on before the step runs, so it counts the steps started, and the check
    // below already looks at the one that follows.
    auto step = ExchangeSteps()[ExchangeNext()++];
    step(d);
    // Windows delivers a timer message only when no other input waits in the queue. The step's
    // clicks and keys are therefore handled before the next step looks at the panel.
    if (ExchangeNext() < ExchangeSteps().size())
        SetTimer(nullptr, 0, 0, ExchangeRunNext);
}

class ExchangePanelsTest : public OptionPanelsShellTest {
protected:
    void TearDown() override
    {
        // The steps are static and would outlive the test. With the list empty, a timer that fires
        // late finds nothing to run.
        ExchangeSteps().clear();
        OptionPanelsShellTest::TearDown();
    }
    // Points into the document's own preferences: what a test writes through it is what the next
    // panel loads, and what it reads afterwards is what OK stored.
    ExportPreferences* Settings() { return Model()->GetPreferences()->Export(); }
    // The export of the format, its panel driven by the steps; answers the export's result.
    int ExportWith(int32_t format, std::vector<std::function<void(ModalDialog*)>> steps)
    {
        // An extra last step ends a panel that the given steps left open, so that the test fails
        // instead of waiting in the panel's loop for ever.
        steps.push_back([](ModalDialog* d) {
            ADD_FAILURE() << "the panel was still open after the last step";
            d->EndWith(0);
        });
        ExchangeSteps() = std::move(steps);
        ExchangeNext() = 0;
        // The first timer is set once the panel comes up, so it fires inside the panel's own loop.
        // The export call below returns only after that loop has ended, which is why the steps
        // have to be in place before it.
        OnNextBox([](ModalDialog*) { SetTimer(nullptr, 0, 0, ExchangeRunNext); });
        const int r = ExportDocument(Model(), 1, format, "Level", MapExportServices());
        // The extra step must stay unused. One given step makes a list of 2, and the position has
        // to end at 1: a lower number means the panel closed too soon, and 2 means that the extra
        // step had to close it.
        EXPECT_EQ(ExchangeNext(), ExchangeSteps().size() - 1) << "the panel ended early";
        return r;
    }
};

} // namespace

// Every drawing, DXF and publish format shows its panel, with its controls, before its export;
// Cancel ends the export quietly.
TEST_F(ExchangePanelsTest, EachFormatShowsItsPanelBeforeItsExport)
{
    ASSERT_EQ(Start(""), 0);
    // Captions are compared in the order the controls were made. Format 1 brings up the import
    // panel by this route; DxfPanelsLoadAndStore reaches the 3-D export panel by asking for
    // variant 1 directly.
    const struct {
        int32_t format;
        const char* title;
        const char* header;
        std::vector<std::string> captions; // its check boxes and radio buttons
    } cases[] = {
        {1, "Import Options", "Import Options: DXF 3D...",
            {"Patch Non-planar Holes", "Discard Non-convex Objects", "Discard Degenerate Objects",
                "Discard Orphan Surfaces"}},
        {2, "Export Options", "Export Options: DXF 2D...",
            {"Macintosh", "PC", "Unix", "Object", "Layer"}},
        {6, "Export Options", "Export Options: Claris CAD", {"Black Frame"}},
        {7, "Export Options", "Export Options: MacDraw II", {"Black Frame"}},
        {11, "Publish VRML 1.0", "",
            {"Publish Textures", "Skip Opaque Surface Features", "Publish as GZIP file",
                "Optimize tabs and spaces"}},
        {12, "Publish VRML 2.0", "",
            {"Publish Textures", "Export Sounds", "Skip Opaque Surface Features",
                "Publish as GZIP file", "Optimize tabs and spaces"}},
        {13, "Publish KMDL", "",
            {"Publish Textures as", "Embed Textures", "Export Sounds", "Publish as GZIP file",
                "Compress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        static std::string title, header;
        static std::vector<std::string> captions;
        // The vector is static and the step only appends to it, so without this each case would
        // also hold the captions of the cases before it.
        captions.clear();
        EXPECT_EQ(ExportWith(c.format,
                      {[](ModalDialog* d) {
                          title = d->GetTitle();
                          auto* panel = dynamic_cast<OptionsDialog*>(d)->GetPanel();
                          header = panel->GetHeader()->StoredText();
                          // Other kinds of button are left out, so the expected lists need only
                          // the options themselves.
                          for (ButtonControl* b : ExchangeFind<ButtonControl>(d))
                              if (dynamic_cast<CheckBox*>(b) || dynamic_cast<RadioButton*>(b))
                                  captions.push_back(b->GetCaption());
                          TestKeyPress(VK_ESCAPE);
                      }}),
            0);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(captions, c.captions);
    }
}

// The drawing panel: a stored direction of 0, 0, 0 shows "Bottom"; the view, fill and frame
// chosen are stored at OK.
TEST_F(ExchangePanelsTest, DrawingPanelLoadsAndStores)
{
    ASSERT_EQ(Start(""), 0);
    ExportPreferences* s = Settings();
    s->value2 = FixedPoint3{0, 0, 0};
    s->value7 = 2;
    s->value8 = 1;
    // Static, so that the steps can write them without a capture and the test can read them after
    // the panel has gone.
    static int32_t viewShown, fillShown;
    ExportWith(6, {
                      [](ModalDialog* d) {
                          viewShown = ExchangeFind<ViewDirectionCombo>(d)[0]->GetValue();
                          fillShown = ExchangeFind<FillColorCombo>(d)[0]->GetValue();
                          // Four items down from "Bottom" (2) is item 6, which OK stores as one
                          // unit along x with y and z at 0.
                          ExchangeChoose(ExchangeFind<ViewDirectionCombo>(d)[0], 4); // Right
                      },
                      [](ModalDialog* d) {
                          // One item down from "Object" (2) gives 3, the value expected in value7.
                          // The click on "Black Frame" in the next step turns value8 from 1 to 0.
                          ExchangeChoose(ExchangeFind<FillColorCombo>(d)[0], 1); // White
                      },
                      [](ModalDialog* d) { ExchangeClick(ExchangeButton(d, "Black Frame")); },
                      [](ModalDialog*) { TestKeyPress(VK_RETURN); },
                  });
    EXPECT_EQ(viewShown, 2) << "Bottom";
    EXPECT_EQ(fillShown, 2) << "Object";
    EXPECT_EQ(s->value2.x, kFixedOne);
    EXPECT_EQ(s->value2.y, 0);
    EXPECT_EQ(s->value2.z, 0);
    EXPECT_EQ(s->value7, 3);
    EXPECT_EQ(s->value8, 0);
}

// The view list reads a stored direction by its first non-zero component.
TEST_F(ExchangePanelsTest, ViewDirectionsSelectByTheirFirstComponent)
{
    ASSERT_EQ(Start(""), 0);
    // x is looked at first, then y, then z, and only the sign counts: -3 in x gives item 5
    // although y and z are larger, and 7 in y gives item 4. The first row has a y component too,
    // but x has already decided.
    const struct {
        FixedPoint3 stored;
        int32_t item;
    } cases[] = {
        {{kFixedOne, -kFixedOne, 0}, 6},
        {{-3, kFixedOne, kFixedOne}, 5},
        {{0, 7, -kFixedOne}, 4},
        {{0, -kFixedOne, kFixedOne}, 3},
        {{0, 0, kFixedOne}, 1},
        {{0, 0, -1}, 2},
    };
    for (const auto& c : cases) {
        Settings()->value2 = c.stored;
        static int32_t shown;
        ExportWith(2, {[](ModalDialog* d) {
            shown = ExchangeFind<ViewDirectionCombo>(d)[0]->GetValue();
            TestKeyPress(VK_ESCAPE);
        }});
        EXPECT_EQ(shown, c.item) << c.stored.x << "," << c.stored.y << "," << c.stored.z;
    }
}

// DXF: a line termination of 0 chooses no button and OK keeps it; the 3-D export's surface
// type and extrusions; the import's four bits stored alone.
TEST_F(ExchangePanelsTest, DxfPanelsLoadAndStore)
{
    ASSERT_EQ(Start(""), 0);
    ExportPreferences* s = Settings();
    s->value6 = 0;
    s->value3 = 1;
    static int32_t anyTermination;
    ExportWith(2, {
                      [](ModalDialog* d) {
                          // The values of the three buttons are combined, so the result is 0 only
                          // when none of them is chosen.
                          anyTermination = 0;
                          for (const char* c : {"Macintosh", "PC", "Unix"})
                              anyTermination |= ExchangeButton(d, c)->GetValue();
                          ExchangeClick(ExchangeButton(d, "Layer"));
                      },
                      [](ModalDialog*) { TestKeyPress(VK_RETURN); },
                  });
    EXPECT_EQ(anyTermination, 0);
    // OK without a choice must leave the 0 as it was and not put one of the three terminations in
    // its place.
    EXPECT_EQ(s->value6, 0);
    EXPECT_EQ(s->value3, 0) << "colour by layer";

    // The 3-D export (format 1, variant 1).
    s->value5 = 2;
    // Extrusions start switched on, so the single click on "Use Extrusions" has to store 0.
    s->value4 = 1;
    static int32_t polylineShown;
    // These steps bypass ExportWith because the panel is opened directly with its variant. The
    // last one does the work of the extra step: if Enter has not closed the panel, it ends it with
    // 0 and the expected answer of 1 fails.
    ExchangeSteps() = {
        [](ModalDialog* d) {
            polylineShown = ExchangeButton(d, "POLYLINE")->GetValue();
            ExchangeClick(ExchangeButton(d, "3DFACE"));
        },
        [](ModalDialog* d) { ExchangeClick(ExchangeButton(d, "Unix")); },
        [](ModalDialog* d) { ExchangeClick(ExchangeButton(d, "Use Extrusions")); },
        [](ModalDialog*) { TestKeyPress(VK_RETURN); },
        [](ModalDialog* d) { d->EndWith(0); },
    };
    ExchangeNext() = 0;
    OnNextBox([](ModalDialog*) { SetTimer(nullptr, 0, 0, ExchangeRunNext); });
    EXPECT_EQ(OptionsDialog::NewOptionsPanel(Model(), 1, 1), 1);
    EXPECT_EQ(polylineShown, 1);
    EXPECT_EQ(s->value5, 1) << "3DFACE";
    // value6 was still 0 from the 2-D run, so this choice was made from a group with no button
    // chosen.
    EXPECT_EQ(s->value6, 3) << "Unix";
    EXPECT_EQ(s->value4, 0);

    // The import: flags 15 tick all four; clearing one stores exactly the other three bits.
    s->value1 = int16_t(15 | 0x100);
    static int32_t ticked;
    ExportWith(1, {
                      [](ModalDialog* d) {
                          ticked = 0;
                          // Each ticked box adds 1, so the four boxes that stand for the low four
                          // bits add up to 4.
                          for (CheckBox* b : ExchangeFind<CheckBox>(d))
                              ticked += b->GetValue();
                          ExchangeClick(ExchangeButton(d, "Discard Degenerate Objects"));
                      },
                      [](ModalDialog*) { TestKeyPress(VK_RETURN); },
                  });
    EXPECT_EQ(ticked, 4);
    // Clearing "Discard Degenerate Objects" takes 4 from 15 and leaves 11. The extra bit 0x100 set
    // beforehand is gone too: OK builds the value from the four boxes and does not merge it into
    // the old one.
    EXPECT_EQ(s->value1, 11);
}

// Publish: the format list follows "Publish Textures" (VRML) and the texture mode (KMDL) at
// once, while the panel is open; OK stores every shown setting.
TEST_F(ExchangePanelsTest, PublishPanelsEnableTheFormatListAsTheChoicesChange)
{
    ASSERT_EQ(Start(""), 0);
    int32_t* w = Settings()->extra32;
    static std::vector<int> enabled;
    enabled.clear();
    // Each step samples the list before it clicks, so a sample shows the effect of the click made
    // in the step before, while the panel is still open.
    auto formatEnabled = [](ModalDialog* d) {
        enabled.push_back(ExchangeFind<TextureFormatCombo>(d)[0]->IsEnabled());
    };
    ExportWith(12, {
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           ExchangeClick(ExchangeButton(d, "Publish Textures"));
                       },
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           ExchangeClick(ExchangeButton(d, "Publish Textures"));
                       },
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           // The format is chosen only now, after the second click on "Publish
                           // Textures" has enabled the list again.
                           ExchangeChoose(ExchangeFind<TextureFormatCombo>(d)[0], 1); // PNG
                       },
                       [](ModalDialog* d) { ExchangeClick(ExchangeButton(d, "Export Sounds")); },
                       [](ModalDialog* d) {
                           ExchangeClick(ExchangeButton(d, "Publish as GZIP file"));
                       },
                       [](ModalDialog*) { TestKeyPress(VK_RETURN); },
                   });
    // Enabled at first, disabled once textures are switched off, enabled when they are switched on
    // again.
    EXPECT_EQ(enabled, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(w[kPublishTexturesWord], 1);
    EXPECT_EQ(w[kTextureFormatWord], 2);
    EXPECT_EQ(w[kExportSoundsWord], 0);
    EXPECT_EQ(w[kGzipWord], 1);

    // The samples of the VRML run are dropped, and embedding is switched off so that the KMDL
    // panel opens with its format list enabled.
    enabled.clear();
    w[kEmbedTexturesWord] = 0;
    ExportWith(13, {
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           ExchangeClick(ExchangeButton(d, "Embed Textures"));
                       },
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           ExchangeClick(ExchangeButton(d, "Publish Textures as"));
                       },
                       [formatEnabled](ModalDialog* d) {
                           formatEnabled(d);
                           // Embedding is chosen again at the end, so that OK has a value to store
                           // that differs from the 0 set before the panel opened.
                           ExchangeClick(ExchangeButton(d, "Embed Textures"));
                       },
                       [](ModalDialog*) { TestKeyPress(VK_RETURN); },
                   });
    EXPECT_EQ(enabled, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(w[kEmbedTexturesWord], 1);
}

// One panel of each family as a person sees it, against its reviewed picture.
TEST_F(ExchangePanelsTest, OnePanelOfEachFamilyAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    const struct {
        // Width and height are those of the client area, without the window's border and title
        // bar.
        int32_t format;
        const char* golden;
        int width, height;
    } cases[] = {
        {6, "options_drawing_claris.png", 217, 146},
        {2, "options_dxf_2d.png", 263, 211},
        {12, "options_publish_vrml2.png", 270, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        static TestImage shot;
        static SIZE client;
        // Emptied for each case, so that a step that never captured leaves a width of 0 and stops
        // the test below, instead of the previous panel's picture being compared.
        shot = TestImage();
        ExportWith(c.format, {[](ModalDialog* d) {
            // Painting is forced first, so that the capture does not catch controls that are still
            // waiting to be drawn.
            PaintNow();
            RECT r{};
            GetClientRect(d->GetHWND(), &r);
            client = SIZE{r.right, r.bottom};
            TestCaptureWindow(d->GetWindow()->GetHWND(), &shot);
            TestKeyPress(VK_ESCAPE);
        }});
        EXPECT_EQ(client.cx, c.width);
        EXPECT_EQ(client.cy, c.height);
        ASSERT_GT(shot.width, 0);
        golden::Compare(shot, c.golden);
    }
}
