// Edit > Preferences on the running editor: every page's fields typed, ticked and chosen by input,
// OK applying them to the document and its design view, Cancel leaving everything, &Revert
// reading the preferences file, &Default writing it, and the file read by the next document and
// the next session (a damaged one refused, the defaults used, the file left as it was).
#include "tests/framework/DesignShellFixture.h"
#include "tests/support/FieldFit.h"
#include "apps/gridwork/ProgramWiring.h"
#include "win32/golden_util.h"

#include "editors/DesignWindow.h"
#include "framework/Ruler.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "editors/dialogs/PreferencesDialog.h"
#include "editors/dialogs/PreferencesPages.h"
#include "tests/editors/dialogs/PreferencesDriver.h"
#include "platform/File.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

std::string PrefsFilePath()
{
    char windows[1024] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows) + "/KELBOR/GridWork.DAT";
}

std::string PrefsSlurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::string PrefsText(int id)
{
    Control* c = PrefsControl(id);
    char text[256] = {};
    if (c && c->GetWindow())
        GetWindowTextA(c->GetWindow(), text, sizeof text);
    return text;
}

void PrefsType(int id, const char* text)
{
    PrefsClick(id);
    TypeOverField(text);
    // Leaving the field re-reads the page.
    TestKeyPress(VK_TAB);
}

// Opens a drop-down list and walks `downs` items from its selection (negative: up); the
// choice is made as the selection moves.
void PrefsChoose(int id, int downs)
{
    PrefsClick(id);
    TestKeyPress(VK_F4);
    for (int i = 0; i < std::abs(downs); ++i)
        TestKeyPress(downs > 0 ? VK_DOWN : VK_UP);
}

// A click drops the list down, the arrows walk it and Enter takes the item, which the list
// reports at once.
void PrefsPick(int id, int downs)
{
    PrefsClick(id);
    for (int i = 0; i < std::abs(downs); ++i)
        TestKeyPress(downs > 0 ? VK_DOWN : VK_UP);
    TestKeyPress(VK_RETURN);
}

// A click on tab `index` of the strip.
void PrefsClickTab(int index)
{
    PreferencesDialog* d = PrefsShown();
    ASSERT_NE(d, nullptr);
    RECT t = d->GetTabs()->TabRect(index);
    ASSERT_LT(t.left, t.right) << "tab " << index << " not drawn";
    POINT p{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
    ClientToScreen(d->GetHWND(), &p);
    TestClick(p.x, p.y);
}

// Steps run one after another inside the dialog's own loop, each once the input the one before
// queued has been handled (a timer is due only when the queue is empty).
std::vector<std::function<void()>>& PrefsSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}
size_t& PrefsNext()
{
    static size_t next = 0;
    return next;
}
void CALLBACK PrefsRunNext(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (PrefsNext() >= PrefsSteps().size())
        return;
    if (!PrefsShown()) {
        // A step's input is still on its way to the dialog; or the dialog has gone.
        // The dialog has gone: the steps left are not run (the test sees how far they got).
        return;
    }
    auto step = PrefsSteps()[PrefsNext()++];
    step();
    if (PrefsNext() < PrefsSteps().size())
        SetTimer(nullptr, 0, 0, PrefsRunNext);
}

class PrefsDialogTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallGridworkWindows();
        InstallPreferencesDialog();
        // The pixel-level fills are there (once made available they stay so for the program).
        SetFlashGraphicsAvailable();
        file = PrefsFilePath();
        std::filesystem::remove(file);
        PrefsSteps().clear();
        PrefsNext() = 0;
    }
    void TearDown() override
    {
        RemovePreferencesDialog();
        PrefsSteps().clear();
        DesignShellTest::TearDown();
        RemoveGridworkWindows();
        std::filesystem::remove(file);
    }
    Preferences* Prefs() { return Model()->GetPreferences(); }
    ViewPane* View()
    {
        auto* child = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        return child ? child->GetViewPane() : nullptr;
    }
    // Opens the dialog by `open`, the steps run inside; the last one ends the dialog should it
    // still be open.
    void RunSteps(std::vector<std::function<void()>> steps, const std::function<void()>& open)
    {
        steps.push_back([] {
            ADD_FAILURE() << "the dialog was still open after the last step";
            if (PreferencesDialog* d = PrefsShown())
                d->EndWith(0);
        });
        PrefsSteps() = std::move(steps);
        PrefsNext() = 0;
        OnNextBox([](ModalDialog*) { SetTimer(nullptr, 0, 0, PrefsRunNext); });
        open();
        EXPECT_EQ(PrefsNext(), PrefsSteps().size() - 1) << "the dialog ended before every step";
    }
    // Edit > Preferences by its keys (Ctrl+;).
    void OpenByKeys(std::vector<std::function<void()>> steps)
    {
        RunSteps(std::move(steps), [this] {
            TestKeyDown(VK_CONTROL);
            TestKeyPress(0xBA);
            TestKeyUp(VK_CONTROL);
            Pump();
            Pump();
        });
        EXPECT_EQ(PrefsShown(), nullptr);
    }
    // The same on a page the views ask for.
    void OpenOnPage(int page, std::vector<std::function<void()>> steps)
    {
        RunSteps(std::move(steps), [this, page] { PreferencesDialog::Run(Model(), page); });
    }
    std::string file;
};

bool PrefsSameColour(const RGB16& a, const RGB16& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
// The colour as the stored groups keep it, 8 bits a channel.
RGB16 PrefsStored(const RGB16& c)
{
    return RGB16{uint16_t(c.red & 0xFF00), uint16_t(c.green & 0xFF00), uint16_t(c.blue & 0xFF00)};
}

} // namespace

// Page 1 shows the document's aids and colours; what is ticked and picked reaches the document
// and its design view at OK, and the page shown is remembered.
TEST_F(PrefsDialogTest, EditorPageOkAppliesToTheDocumentAndItsView)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(View(), nullptr);
    EditorPreferences* e = Prefs()->Editor();
    e->flags = kShowRuler | kShowGrid | kShowOrigin;
    // The red picked, as the stored groups keep it (8 bits a channel).
    static const RGB16 kPicked{0xFF00, 0, 0};
    static RGB16 gridColour;
    gridColour = PrefsStored(e->grid);
    static int32_t shownPage, shownTab;
    static int32_t boxes[7];
    static bool swatchesShown, paletteOffered;
    OpenByKeys({
        [] {
            shownPage = PrefsShown()->GetShownPage();
            shownTab = PrefsShown()->GetTabs()->Current();
            const int ids[7] = {kPrefsRulerBox, kPrefsGridBox, kPrefsDepthBox, kPrefsGuidesBox,
                kPrefsOriginBox, kPrefsSnapBox, kPrefsClassBox};
            for (int i = 0; i < 7; ++i)
                boxes[i] = PrefsValue(ids[i]);
            auto* background
                = dynamic_cast<ColorSwatchButton*>(PrefsControl(kPrefsBackgroundColour));
            auto* grid = dynamic_cast<ColorSwatchButton*>(PrefsControl(kPrefsGridColour));
            swatchesShown = background && grid
                && PrefsSameColour(grid->GetColor(), gridColour);
            paletteOffered = background
                && background->GetPalette()
                    == DocumentColorPalette(PrefsShown()->GetWorkingCopy());
            // Pressed on the background swatch, dragged to the palette's red and released.
            if (background) {
                POINT at{background->SwatchRect().left + 10, background->SwatchRect().top + 5};
                POINT red{background->SwatchRect().right + 1 + 8 + 5 * 8 + 3,
                    background->SwatchRect().top - 1 + 48 + 3};
                ClientToScreen(PrefsShown()->GetHWND(), &at);
                ClientToScreen(PrefsShown()->GetHWND(), &red);
                TestMouseDown(at.x, at.y);
                TestMouseMove(red.x, red.y);
                TestMouseUp(red.x, red.y);
            }
        },
        [] {
            auto* background
                = dynamic_cast<ColorSwatchButton*>(PrefsControl(kPrefsBackgroundColour));
            ASSERT_NE(background, nullptr);
            EXPECT_TRUE(PrefsSameColour(background->GetColor(), RGB16{0xFFFF, 0, 0}));
            EXPECT_EQ(GetActiveWindow(), PrefsShown()->GetWindow()->GetHWND());
            PrefsClick(kPrefsGridBox);
            PrefsClick(kPrefsSnapBox);
        },
        [] { TestKeyPress(VK_RETURN); },
    });
    EXPECT_EQ(shownPage, 1);
    EXPECT_EQ(shownTab, 0);
    EXPECT_EQ(std::vector<int32_t>(boxes, boxes + 7), (std::vector<int32_t>{1, 1, 0, 0, 1, 0, 0}));
    EXPECT_TRUE(swatchesShown);
    EXPECT_TRUE(paletteOffered);
    EXPECT_EQ(e->flags, kShowRuler | kShowOrigin | kSnapToGrid);
    EXPECT_EQ(e->mode, 2);
    EXPECT_TRUE(PrefsSameColour(e->background, kPicked));
    EXPECT_TRUE(PrefsSameColour(View()->GetCanvas()->fillColour, kPicked))
        << "the view did not take the new background";
    EXPECT_EQ(Prefs()->word, 1);
}

// The page's boxes rewrite only their own bits: the labels bit (0x80) and others a document
// brought, with no box on the page, come through OK as they were, ticked or not.
TEST_F(PrefsDialogTest, EditorPageOkKeepsTheBitsItHasNoBoxFor)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    EditorPreferences* e = Prefs()->Editor();
    struct Case {
        int32_t before;
        int click; // a box clicked on the page, or 0
        int32_t after;
    };
    const Case cases[] = {
        {kShowRuler | 0x80, 0, kShowRuler | 0x80},
        {kShowRuler | 0x80, kPrefsGridBox, kShowRuler | kShowGrid | 0x80},
        {kShowGrid | 0x80 | 0x100, kPrefsGridBox, 0x80 | 0x100},
        {0x80, kPrefsClassBox, kObjectClass | 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        e->flags = c.before;
        static int clicked;
        clicked = c.click;
        OpenByKeys({
            [] {
                if (clicked != 0)
                    PrefsClick(clicked);
            },
            [] { TestKeyPress(VK_RETURN); },
        });
        EXPECT_EQ(e->flags, c.after);
    }
}

// The tabs switch pages; Rendering and Navigation store their groups exactly.
TEST_F(PrefsDialogTest, TabsSwitchPagesAndRenderingAndNavigationStore)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    RenderingPreferences* r = Prefs()->Rendering();
    r->shading = 1 | 0x8; // "Fill" with a further render bit
    r->drawing = 4; // "Shaded"
    r->bytes[2] = 1;
    Prefs()->Navigation()->flags = 3;
    Prefs()->Config()->flash = 1;
    static int32_t drawingShown, shadingShown, ditherShown, flashShown, navShown[3], pages[3];
    OpenByKeys({
        [] { PrefsClickTab(1); },
        [] {
            pages[0] = PrefsShown()->GetShownPage();
            shadingShown = PrefsValue(kPrefsShadingList);
            drawingShown = PrefsValue(kPrefsDrawingList);
            ditherShown = PrefsValue(kPrefsDitheringBox);
            flashShown = PrefsValue(kPrefsFlashBox);
            PrefsChoose(kPrefsShadingList, 2); // White
        },
        [] { PrefsClick(kPrefsFlashBox); },
        [] { PrefsChoose(kPrefsDrawingList, -1); }, // Fill & Frame
        [] { PrefsClick(kPrefsDitheringBox); },
        [] { PrefsClickTab(2); },
        [] {
            pages[1] = PrefsShown()->GetShownPage();
            navShown[0] = PrefsValue(kPrefsCrossHairBox);
            navShown[1] = PrefsValue(kPrefsVelocityBox);
            navShown[2] = PrefsValue(kPrefsCollisionBox);
            PrefsClick(kPrefsCrossHairBox);
        },
        [] { PrefsClick(kPrefsCollisionBox); },
        // Back on Rendering the choices made there show again.
        [] { PrefsClickTab(1); },
        [] {
            pages[2] = PrefsShown()->GetShownPage();
            EXPECT_EQ(PrefsValue(kPrefsShadingList), 3);
            EXPECT_EQ(PrefsValue(kPrefsDrawingList), 1);
            TestKeyPress(VK_RETURN);
        },
    });
    EXPECT_EQ(std::vector<int32_t>(pages, pages + 3), (std::vector<int32_t>{2, 3, 2}));
    EXPECT_EQ(shadingShown, 1);
    EXPECT_EQ(drawingShown, 2);
    EXPECT_EQ(ditherShown, 1);
    EXPECT_EQ(flashShown, 1);
    EXPECT_EQ(Prefs()->Config()->flash, 0);
    EXPECT_EQ(std::vector<int32_t>(navShown, navShown + 3), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(r->drawing, 2) << "White";
    EXPECT_EQ(r->shading, 3 | 0x8) << "Fill & Frame, the other bit kept";
    EXPECT_EQ(r->bytes[2], 0);
    EXPECT_EQ(r->options, 7);
    EXPECT_EQ(Prefs()->Navigation()->flags, 9) << "only Collision Detect";
    EXPECT_EQ(Prefs()->word, 2);
    // Each group the dialog showed is marked changed or not, so the walk windows apply it.
    EXPECT_EQ(Prefs()->Navigation()->change, 1);

    // Shown again and left as it was: marked unchanged, no longer untouched.
    OpenByKeys({
        [] { PrefsClickTab(2); },
        [] { TestKeyPress(VK_RETURN); },
    });
    EXPECT_EQ(Prefs()->Navigation()->flags, 9);
    EXPECT_EQ(Prefs()->Navigation()->change, 0);
}

// Cancel after changes leaves the document; &Revert shows the preferences file's values, or the
// defaults when the file is damaged, without touching the document until OK.
TEST_F(PrefsDialogTest, CancelLeavesEverythingAndRevertReadsTheFile)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    {
        Preferences stored;
        stored.Editor()->flags = kShowDepth | kShowGuides;
        ASSERT_EQ(stored.TransferFile(kFileSave), 0);
    }
    const std::string fileBytes = PrefsSlurp(file);
    ASSERT_FALSE(fileBytes.empty());
    EditorPreferences* e = Prefs()->Editor();
    e->flags = kShowRuler;
    static int32_t afterRevert[2];
    OpenByKeys({
        [] { PrefsClick(kPrefsGridBox); },
        [] { shelltest::AltKey('R'); },
        [] {
            afterRevert[0] = PrefsValue(kPrefsDepthBox);
            afterRevert[1] = PrefsValue(kPrefsGridBox);
            TestKeyPress(VK_ESCAPE);
        },
    });
    EXPECT_EQ(afterRevert[0], 1) << "the file's Show Depth";
    EXPECT_EQ(afterRevert[1], 0) << "the file has no Show Grid";
    EXPECT_EQ(e->flags, kShowRuler) << "Cancel changed the document";
    EXPECT_EQ(PrefsSlurp(file), fileBytes);

    // A damaged file: &Revert shows the defaults (all seven aids but Show Origin and Show
    // Guides), and the file stays as it was.
    const std::string damaged = fileBytes.substr(0, fileBytes.size() / 2);
    std::ofstream(file, std::ios::binary) << damaged;
    static int32_t defaults[2];
    OpenByKeys({
        [] { shelltest::AltKey('R'); },
        [] {
            defaults[0] = PrefsValue(kPrefsRulerBox);
            defaults[1] = PrefsValue(kPrefsOriginBox);
            TestKeyPress(VK_ESCAPE);
        },
    });
    EXPECT_EQ(defaults[0], 1);
    EXPECT_EQ(defaults[1], 0);
    EXPECT_EQ(PrefsSlurp(file), damaged);
    EXPECT_EQ(e->flags, kShowRuler);
}

// &Default writes the preferences file even when Cancel follows; the document keeps the values;
// a new document and the next session start from the file; a damaged file gives the defaults
// and is left as it was.
TEST_F(PrefsDialogTest, DefaultWritesTheFileForNewDocumentsAndTheNextSession)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    OpenByKeys({
        [] { PrefsClick(kPrefsClassBox); },
        [] { PrefsClickTab(2); },
        [] { PrefsClick(kPrefsCollisionBox); },
        [] { shelltest::AltKey('D'); },
        [] { TestKeyPress(VK_ESCAPE); },
    });
    const int32_t editorFlags = 0x67 & ~kObjectClass;
    const int32_t navigationFlags = 3 | 8;
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Prefs()->Editor()->flags, editorFlags);
    EXPECT_EQ(Prefs()->Navigation()->flags, navigationFlags);
    EXPECT_EQ(Prefs()->word, 3);
    {
        Preferences read;
        ASSERT_EQ(read.TransferFile(kFileOpen), 0);
        EXPECT_EQ(read.Editor()->flags, editorFlags);
        EXPECT_EQ(read.Navigation()->flags, navigationFlags);
    }

    // A new document reads the file. The first one's flags are put apart from the file's, so
    // only a document made from the file shows them again.
    Prefs()->Editor()->flags = 0;
    Prefs()->Navigation()->flags = 0;
    FileMenuItem('N');
    EXPECT_EQ(Prefs()->Editor()->flags, editorFlags);
    EXPECT_EQ(Prefs()->Navigation()->flags, navigationFlags);

    // So does the next session.
    Stop();
    ASSERT_EQ(Start(""), 0);
    Pump();
    EXPECT_EQ(Prefs()->Editor()->flags, editorFlags);
    EXPECT_EQ(Prefs()->Navigation()->flags, navigationFlags);

    // A damaged file is refused: the defaults, and the file left whole for the user.
    const std::string bytes = PrefsSlurp(file);
    const std::string damaged = bytes.substr(0, 20) + std::string(9, '\xFF') + bytes.substr(29);
    std::ofstream(file, std::ios::binary) << damaged;
    Stop();
    ASSERT_EQ(Start(""), 0);
    Pump();
    EXPECT_EQ(Prefs()->Editor()->flags, 0x67);
    EXPECT_EQ(PrefsSlurp(file), damaged);
}

// Page 4: lengths read as numbers, sides and levels kept within their ranges, a field without a
// number keeping its value; no tab is highlighted, and a tab leads back to pages 1 to 3.
TEST_F(PrefsDialogTest, DefaultsPageKeepsRangesAndUnreadableNumbers)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    DefaultPreferences* d = Prefs()->Defaults();
    d->sides = 16;
    d->levels = 5;
    d->from = FixedPoint3{0, 0, 0};
    d->origin = FixedPoint3{kFixedOne, 2 * kFixedOne, 3 * kFixedOne};
    static int32_t tabShown;
    static std::string fromShown, homeShown;
    OpenOnPage(4, {
        [] {
            tabShown = PrefsShown()->GetTabs()->Current();
            fromShown = PrefsText(kPrefsFromField);
            homeShown = PrefsText(kPrefsHomeField + 2);
            PrefsType(kPrefsSidesField, "2");
        },
        [] { PrefsType(kPrefsLevelsField, "64"); },
        [] { PrefsType(kPrefsFromField, "1.5"); },
        [] { PrefsType(kPrefsHomeField + 1, "two"); },
        [] { PrefsType(kPrefsToField + 2, "-12.25"); },
        [] {
            // Re-read: the refused numbers show the stored values again.
            EXPECT_EQ(PrefsText(kPrefsSidesField), "16");
            EXPECT_EQ(PrefsText(kPrefsLevelsField), "5");
            EXPECT_EQ(PrefsText(kPrefsHomeField + 1), "2.00");
            PrefsType(kPrefsSidesField, "24");
        },
        [] { PrefsClickTab(0); },
        [] {
            EXPECT_EQ(PrefsShown()->GetShownPage(), 1);
            TestKeyPress(VK_RETURN);
        },
    });
    EXPECT_EQ(tabShown, -1);
    EXPECT_EQ(fromShown, "0.00");
    EXPECT_EQ(homeShown, "3.00");
    EXPECT_EQ(d->sides, 24);
    EXPECT_EQ(d->levels, 5);
    EXPECT_EQ(d->from.x, kFixedOne + kFixedOne / 2);
    EXPECT_EQ(d->origin.y, 2 * kFixedOne);
    EXPECT_EQ(d->to.z, -(12 * kFixedOne + kFixedOne / 4));
    EXPECT_EQ(Prefs()->word, 1);
}

// Page 5: choosing Custom brings the custom controls, choosing another unit takes them away;
// what was typed into them is kept; the world size sets the model size; OK rescales the
// document and the view's rulers follow the unit.
TEST_F(PrefsDialogTest, UnitsPageCustomControlsAndSizes)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    UnitPreferences* u = Prefs()->Units();
    ASSERT_EQ(u->rulerUnit, 1);
    static bool customAtFirst, customShown, customGone;
    OpenOnPage(5, {
        [] {
            customAtFirst = PrefsControl(kPrefsCustomNameField) != nullptr;
            // Custom is the last of the 13 items, Inch the first.
            PrefsPick(kPrefsUnitList, 12);
        },
        [] {
            customShown = PrefsControl(kPrefsCustomNameField) != nullptr
                && PrefsControl(kPrefsCustomSizeField) != nullptr;
            PrefsType(kPrefsCustomNameField, "Cubit");
        },
        [] { PrefsType(kPrefsCustomSymbolField, "cb"); },
        [] { PrefsType(kPrefsCustomSizeField, "0.5"); },
        [] { PrefsType(kPrefsWorldSizeField, "131072"); },
        [] {
            EXPECT_EQ(PrefsText(kPrefsModelSizeField), "2.000000");
            PrefsPick(kPrefsUnitList, -12);
        },
        [] {
            customGone = PrefsControl(kPrefsCustomNameField) == nullptr;
            TestKeyPress(VK_RETURN);
        },
    });
    EXPECT_FALSE(customAtFirst);
    EXPECT_TRUE(customShown);
    EXPECT_TRUE(customGone);
    EXPECT_EQ(u->rulerUnit, 1);
    EXPECT_STREQ(u->customName, "Cubit");
    EXPECT_STREQ(u->customSymbol, "cb");
    EXPECT_DOUBLE_EQ(u->customSize, 0.5);
    EXPECT_DOUBLE_EQ(u->size, 2.0);
    EXPECT_DOUBLE_EQ(u->metresPerUnit, 0.0254 * 2.0);
    ASSERT_NE(Model()->world->root->GetUnit(), nullptr);
    EXPECT_DOUBLE_EQ(Model()->world->root->GetUnit()->GetScale(), 0.0254 * 2.0)
        << "the document did not take the model unit";
    EXPECT_EQ(View()->GetHorizontalRuler()->GetUnitRecord().scale, 2 * kFixedOne);
}

// The Units page's size fields show their whole text: the world's size with its six decimals
// fits across the World field, neither end scrolled out of sight.
TEST_F(PrefsDialogTest, TheUnitsPagesSizeFieldsShowTheirWholeText)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    static std::vector<FieldFit> fields;
    fields.clear();
    OpenOnPage(5,
        {
            [] {
                for (int id : {kPrefsModelSizeField, kPrefsWorldSizeField}) {
                    Control* c = PrefsControl(id);
                    if (!c || !c->GetWindow()) {
                        ADD_FAILURE() << "no field " << id;
                        continue;
                    }
                    fields.push_back(MeasureFieldFit(c->GetWindow()));
                }
                TestKeyPress(VK_ESCAPE);
            },
        });
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[1].text, "65536.000000");
    for (const FieldFit& f : fields) {
        SCOPED_TRACE(f.text);
        // The edit control keeps a pixel of margin on each side.
        EXPECT_LE(f.textWidth, f.clientWidth - 2);
    }
}

// A double click on a design view's ruler, on its scale, opens the Units page; the unit chosen
// there is the one the rulers show after OK.
TEST_F(PrefsDialogTest, ADoubleClickOnARulerOpensTheUnitsPage)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    ASSERT_NE(View(), nullptr);
    Ruler* ruler = View()->GetHorizontalRuler();
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(Prefs()->Units()->rulerUnit, 1);
    EXPECT_EQ(ruler->GetUnitRecord().code, 0) << "inches";
    char label[32] = {};
    ruler->LabelText(2, label, sizeof label);
    EXPECT_EQ(std::string(label).back(), 'q');
    static int32_t shownPage, tabShown;
    shownPage = tabShown = 0;
    PrefsSteps() = {
        [] {
            shownPage = PrefsShown()->GetShownPage();
            tabShown = PrefsShown()->GetTabs()->Current();
            // Meter is the seventh of the 13 units, Inch the first.
            PrefsPick(kPrefsUnitList, 6);
        },
        [] { TestKeyPress(VK_RETURN); },
        [] {
            ADD_FAILURE() << "the dialog was still open after the last step";
            if (PreferencesDialog* d = PrefsShown())
                d->EndWith(0);
        },
    };
    PrefsNext() = 0;
    OnNextBox([](ModalDialog*) { SetTimer(nullptr, 0, 0, PrefsRunNext); });
    // Half way along the ruler, clear of its end box and markers.
    RECT r;
    GetWindowRect(ruler->GetHWND(), &r);
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    TestAdvanceClock(1000);
    TestMouseMove(at.x, at.y);
    TestMouseDown(at.x, at.y);
    TestMouseUp(at.x, at.y);
    TestMouseDown(at.x, at.y);
    TestMouseUp(at.x, at.y);
    // The dialog's steps run on timers, which a held clock would never reach.
    TestReleaseClock();
    Pump();
    Pump();
    EXPECT_EQ(PrefsNext(), PrefsSteps().size() - 1) << "the dialog did not run every step";
    EXPECT_EQ(PrefsShown(), nullptr);
    EXPECT_EQ(shownPage, 5);
    EXPECT_EQ(tabShown, -1);
    EXPECT_EQ(Prefs()->Units()->rulerUnit, 7);
    EXPECT_EQ(ruler->GetUnitRecord().code, 7) << "metres";
    EXPECT_EQ(View()->GetVerticalRuler()->GetUnitRecord().code, 7);
    ruler->LabelText(2, label, sizeof label);
    EXPECT_EQ(std::string(label).back(), 'm');
    EXPECT_EQ(ruler->GuideCount(), 0) << "the double click made no guide";
    EXPECT_TRUE(Alerts().empty());
}

// Opened on the Units page no tab stands in front: the Rendering tab's left edge shows beside
// the Editor tab, which covers it when Editor is the page shown.
TEST_F(PrefsDialogTest, OnAPageWithoutATabNoTabCoversItsNeighbour)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    struct Case {
        int page;
        bool edgeShows;
    };
    for (const Case c : {Case{5, true}, Case{4, true}, Case{1, false}}) {
        SCOPED_TRACE(c.page);
        static int darkOnEdge;
        darkOnEdge = -1;
        OpenOnPage(c.page, {
            [] {
                PaintNow();
                PreferencesDialog* d = PrefsShown();
                TabControl* tabs = d->GetTabs();
                const RECT rendering = tabs->TabRect(1);
                const int slant = tabs->Slant();
                TestImage shot;
                ASSERT_TRUE(TestCaptureDesktop(&shot));
                // Low on the Rendering tab's left edge, where the Editor tab's face would lie
                // over it: the edge's pixel or one beside it.
                const int y = rendering.bottom - 3;
                const int x = rendering.left + slant * 2 / (rendering.bottom - rendering.top);
                darkOnEdge = 0;
                for (int dx = -1; dx <= 2; ++dx) {
                    POINT p{x + dx, y};
                    ClientToScreen(d->GetHWND(), &p);
                    const uint32_t rgb = shot.At(p.x, p.y);
                    if (((rgb >> 16) & 0xFF) < 0x40 && ((rgb >> 8) & 0xFF) < 0x40 && (rgb & 0xFF) < 0x40)
                        darkOnEdge = 1;
                }
                TestKeyPress(VK_ESCAPE);
            },
        });
        EXPECT_EQ(darkOnEdge, c.edgeShows ? 1 : 0);
    }
}

// Each page as a person sees it, against its reviewed picture.
TEST_F(PrefsDialogTest, EachPageAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        static TestImage shot;
        static SIZE client;
        shot = TestImage();
        OpenOnPage(page, {
            [] {
                PaintNow();
                RECT r{};
                GetClientRect(PrefsShown()->GetHWND(), &r);
                client = SIZE{r.right, r.bottom};
                TestCaptureWindow(PrefsShown()->GetWindow()->GetHWND(), &shot);
                TestKeyPress(VK_ESCAPE);
            },
        });
        EXPECT_EQ(client.cx, 306);
        EXPECT_EQ(client.cy, 265);
        ASSERT_GT(shot.width, 0);
        const std::string name = "preferences_page" + std::to_string(page) + ".png";
        golden::Compare(shot, name.c_str());
    }
}
