// The settings dialogs driven by input on the headless desktop: what they show, what they store,
// the fields they refuse and the keys they swallow; and a reviewed picture of each.
#include "workstation/app/SettingsDialogs.h"

#include "ListInput.h"
#include "WorkstationFixture.h"
#include "win32/testing_media.h"

// The win32 tests' golden helper, pointed at this folder's pictures.
#define KELBOR_WIN32_TEST_DIR KELBOR_WORKSTATION_TEST_DIR
#include "win32/golden_util.h"

#include <gmock/gmock.h>

#include <functional>

using ::testing::ElementsAre;

namespace {

// Taken from the range above WM_APP, which is left to applications, so no system message can set
// off the script.
constexpr UINT kRunScript = WM_APP + 9;

// A dialog that runs the test's script once its modal loop is going.
template <typename D>
class Scripted : public D {
public:
    using D::D;
    // Set this before DoModal. It runs inside the dialog's message handling, so it may read
    // controls and inject input; when it is empty the dialog simply stays open.
    std::function<void(Scripted&)> script;
    BOOL OnInitDialog() override
    {
        // The message is posted, not sent, so it waits until the modal loop fetches it. Sent from
        // here, the script would run while the dialog was still being set up. The base class's
        // result is passed on, which keeps its choice of the first focus.
        BOOL r = D::OnInitDialog();
        this->PostMessage(kRunScript);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The script's message stops here and never reaches the dialog class; everything else goes
        // on to D unchanged.
        if (message == kRunScript) {
            if (script)
                script(*this);
            return 0;
        }
        return D::WindowProc(message, wParam, lParam);
    }
};

// Clicks the middle of a control, in screen coordinates, as a mouse would. Control is held only
// around the click, and the pump before returning lets the next step of a script see the click's
// effect.
void SettingsClickItem(const CWnd& dialog, int id, bool control = false)
{
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &r);
    if (control)
        TestKeyDown(VK_CONTROL);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (control)
        TestKeyUp(VK_CONTROL);
    TestPump(300);
}

// Rows count from 0 in the order shown, which in the sorted lists differs from the stored order.
void SettingsClickRow(const CWnd& dialog, int id, int row, bool control = false)
{
    listbox::ClickRow(dialog.m_hWnd, id, row, control);
}

// Selects the whole field first, so the typed text replaces what was there. The text arrives as
// key input, so whatever the field does to typed characters, such as lowering them, takes effect;
// setting the text directly would pass that by.
void SettingsTypeInto(const CWnd& dialog, int id, const char* text)
{
    ::SetFocus(::GetDlgItem(dialog.m_hWnd, id));
    ::SendDlgItemMessageA(dialog.m_hWnd, id, EM_SETSEL, 0, -1);
    TestTypeText(text);
    TestPump(300);
}

std::string SettingsItemText(const CWnd& dialog, int id)
{
    // Starts empty, so a control without text gives an empty string; longer text is cut at 511
    // characters.
    char text[512] = "";
    ::GetDlgItemTextA(dialog.m_hWnd, id, text, sizeof text);
    return text;
}

std::vector<std::string> SettingsListRows(const CWnd& dialog, int id)
{
    return listbox::Rows(dialog.m_hWnd, id);
}

// Gives each test a visible top-level window to own its dialogs, created once the base fixture is
// set up.
class DialogsTest : public WorkstationTest {
protected:
    void SetUp() override
    {
        WorkstationTest::SetUp();
        owner = CreateWindowExA(0, "STATIC", "Pakbench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
            800, 600, nullptr, nullptr, nullptr, nullptr);
        TestPump(300);
    }
    // Asked anew for each dialog and not kept, since a CWnd obtained from a bare handle may be
    // only a temporary wrapper.
    CWnd* Owner() { return CWnd::FromHandle(owner); }
    HWND owner = nullptr;
};

TEST_F(DialogsTest, OptionsShowAndStoreTheDefaultsAndSwallowEnter)
{
    WorkstationSettings s;
    s.m_CommandLineDefault = "-game hexen";
    s.m_ConfigExecDefault = "/games/quake/quake";
    s.m_DefaultPath = "/games/quake/";
    s.m_GammaCorrect = 0.5;
    s.m_PalettePath = "/games/palette.lmp";
    s.m_TempPath = "/tmp/";
    s.m_PakLower = true;
    Scripted<COptionsDlg> dlg(Owner());
    dlg.CopyFrom(s);
    std::string gammaShown;
    bool openAfterEnter = false, openAfterBadGamma = false;
    // Answers are scripted before DoModal, because the call does not return until the script has
    // closed the dialog.
    TestScriptFolder(Path("quake").c_str());
    TestScriptMessageBox(IDOK); // the framework's number message
    dlg.script = [&](Scripted<COptionsDlg>& d) {
        gammaShown = SettingsItemText(d, 1086);
        SettingsTypeInto(d, 1086, "0.75");
        TestKeyPress(VK_RETURN);
        TestPump(300);
        openAfterEnter = ::IsWindow(d.m_hWnd) != FALSE;
        // Browse comes while the gamma field holds 0.75, a value that parses, so the folder is
        // asked for without a message.
        SettingsClickItem(d, 1081); // the default directory's Browse
        SettingsClickItem(d, 1105); // day/month/year
        SettingsTypeInto(d, 1086, "abc");
        // Ok with "abc" in the gamma field has to bring up the number message and leave the dialog
        // usable, as the script goes on to correct the field and press Ok again.
        SettingsClickItem(d, 1004);
        openAfterBadGamma = ::IsWindow(d.m_hWnd) != FALSE;
        SettingsTypeInto(d, 1086, "0.25");
        SettingsClickItem(d, 1004);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(gammaShown, "0.5");
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(openAfterBadGamma);
    auto log = TestMessageBoxLog();
    // Exactly one message: neither Enter nor the Browse with a good number may add another.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Please enter a number.");
    dlg.CopyTo(s);
    // The last value typed counts: 0.25, not the 0.75 that was in the field when Browse read it.
    EXPECT_EQ(s.m_GammaCorrect, 0.25);
    EXPECT_EQ(s.m_DefaultPath, Path("quake") + "/") << "a chosen directory ends in a separator";
    EXPECT_TRUE(s.m_DateUK);
    // Neither this setting nor the command line was touched in the dialog, so they show that
    // CopyFrom and CopyTo carry values through unchanged.
    EXPECT_TRUE(s.m_PakLower);
    EXPECT_EQ(s.m_CommandLineDefault, "-game hexen");
}

// Each Browse reads the fields first (text typed elsewhere survives; a field that does not parse
// is said and nothing is asked), then stores the choice in its own field.
TEST_F(DialogsTest, EveryBrowseReadsTheFieldsFirstAndStoresItsChoice)
{
    // Pairs each Browse button with the field it fills. The folder rows expect a separator added
    // to the answer, "/scratch" becoming "/scratch/", while file names are shown as chosen.
    const struct {
        int button, field;
        bool folder;
        const char* chosen;
        const char* shown;
    } browses[] = {
        {1083, 1078, false, "/games/quake/quake.exe", "/games/quake/quake.exe"},
        {1081, 1084, true, "/games/id1", "/games/id1/"},
        {1085, 1079, false, "/games/gfx/palette.lmp", "/games/gfx/palette.lmp"},
        {1082, 1080, true, "/scratch", "/scratch/"},
    };
    for (const auto& b : browses) {
        SCOPED_TRACE(b.button);
        // The message log outlasts a dialog, so without this the second round would also count the
        // first round's message.
        TestClearMessageBoxLog();
        Scripted<COptionsDlg> dlg(Owner());
        std::string typed, shown, shownAfterBadGamma;
        dlg.script = [&](Scripted<COptionsDlg>& d) {
            SettingsTypeInto(d, 1086, "abc");
            TestScriptMessageBox(IDOK);
            // One answer is scripted for two clicks on Browse. The first click must leave it
            // unused because the gamma field does not parse; if it asked anyway, the second click
            // would find no answer.
            b.folder ? TestScriptFolder(b.chosen) : TestScriptFileName(b.chosen);
            SettingsClickItem(d, b.button);
            shownAfterBadGamma = SettingsItemText(d, b.field);
            SettingsTypeInto(d, 1086, "0.75");
            // Typed into another field just before Browse. If Browse refreshed the controls
            // without reading them first, this text would be lost.
            SettingsTypeInto(d, 1077, "-typed");
            SettingsClickItem(d, b.button);
            typed = SettingsItemText(d, 1077);
            shown = SettingsItemText(d, b.field);
            // Cancel is enough, as the round looks only at what the fields showed while the dialog
            // was open.
            d.EndDialog(IDCANCEL);
        };
        dlg.DoModal();
        EXPECT_EQ(shownAfterBadGamma, "") << "asked though a field did not parse";
        EXPECT_THAT(MessageTexts(), ElementsAre("Please enter a number."));
        EXPECT_EQ(typed, "-typed");
        EXPECT_EQ(shown, b.shown) << "the answer scripted is still there for the second Browse";
    }

    // No row is clicked here, so the edits landing in configs[0] also show that the dialog opens
    // with its first configuration selected.
    std::vector<GameConfig> configs = {{"/g/a", "A", "-a"}};
    Scripted<CEditConfigsDlg> edit(configs, Owner());
    TestScriptFileName("/games/hexen2/h2.exe");
    edit.script = [&](Scripted<CEditConfigsDlg>& d) {
        SettingsTypeInto(d, 1001, "+map demo1");
        SettingsClickItem(d, 1003);
        SettingsClickItem(d, 1004);
    };
    EXPECT_EQ(edit.DoModal(), IDOK);
    EXPECT_EQ(configs[0].Config_Command, "+map demo1");
    EXPECT_EQ(configs[0].Config_Program, "/games/hexen2/h2.exe");
}

TEST_F(DialogsTest, EditConfigurationsEditsTheStoredOrderInPlace)
{
    // Stored as B, A, C but listed as A, B, C, so row 0 stands for index 1. Code that used the row
    // as an index would change B instead of A.
    std::vector<GameConfig> configs
        = {{"/g/b", "B", "-b"}, {"/g/a", "A", "-a"}, {"/g/c", "C", "-c"}};
    Scripted<CEditConfigsDlg> dlg(configs, Owner());
    std::vector<std::string> rows, afterRemove;
    std::string shownTitle, shownProgram, selectedAfterRemove;
    dlg.script = [&](Scripted<CEditConfigsDlg>& d) {
        rows = SettingsListRows(d, 1101);
        SettingsClickRow(d, 1101, 0); // A, the second stored
        shownTitle = SettingsItemText(d, 1000);
        shownProgram = SettingsItemText(d, 1002);
        SettingsTypeInto(d, 1000, "Alpha");
        // Leaving a row is what stores its edited fields. The title must go to the configuration
        // that was selected before the click, not to C, the one being selected.
        SettingsClickRow(d, 1101, 2); // C: the edit goes into the second configuration
        SettingsClickItem(d, 1004);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_THAT(rows, ElementsAre("A", "B", "C"));
    EXPECT_EQ(shownTitle, "A");
    EXPECT_EQ(shownProgram, "/g/a");
    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs[0].Config_Name, "B");
    EXPECT_EQ(configs[1].Config_Name, "Alpha");
    EXPECT_EQ(configs[2].Config_Name, "C");

    // Puts the old name back for the second round, since the dialog works on this very vector and
    // the first round left "Alpha" in it.
    configs[1].Config_Name = "A";
    Scripted<CEditConfigsDlg> again(configs, Owner());
    again.script = [&](Scripted<CEditConfigsDlg>& d) {
        SettingsClickRow(d, 1101, 0);
        // Row 0 is again the second stored entry, so the removal must take index 1 and keep B and
        // C in their order.
        SettingsClickItem(d, 1075); // Remove A
        afterRemove = SettingsListRows(d, 1101);
        selectedAfterRemove = SettingsItemText(d, 1000);
        SettingsClickItem(d, 1004);
    };
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_THAT(afterRemove, ElementsAre("B", "C"));
    // After a removal the fields have to show a remaining entry; left on A, they could be stored
    // over another configuration.
    EXPECT_EQ(selectedAfterRemove, "B");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].Config_Name, "B");
    EXPECT_EQ(configs[1].Config_Name, "C");
}

TEST_F(DialogsTest, FiltersRemoveEverySelectedName)
{
    // Sorted for display as gfx, maps, sound, so rows 0 and 2 stand for the stored entries 1 and
    // 2.
    std::vector<std::string> names = {"/q/id1/maps/", "/q/id1/gfx/", "/q/id1/sound/"};
    Scripted<CFiltersDlg> dlg(names, 0, Owner());
    std::string heading;
    bool openAfterEnter = false;
    dlg.script = [&](Scripted<CFiltersDlg>& d) {
        heading = SettingsItemText(d, 1053);
        SettingsClickRow(d, 1073, 0); // gfx (the list is sorted)
        // Control adds the row to the selection; a plain click would drop gfx and leave only sound
        // to be removed.
        SettingsClickRow(d, 1073, 2, true); // and sound
        TestKeyPress(VK_RETURN);
        TestPump(300);
        openAfterEnter = ::IsWindow(d.m_hWnd) != FALSE;
        SettingsClickItem(d, 1075);
        SettingsClickItem(d, 1004);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(heading, "Directory Filters");
    EXPECT_TRUE(openAfterEnter);
    // Two entries go in one click. Erasing the first shifts the later ones down, so a removal that
    // kept using the old positions would miss sound.
    EXPECT_THAT(names, ElementsAre("/q/id1/maps/"));
}

// Each row comes back as one string, its columns joined by a space, as in "bsp Level Map".
std::vector<std::string> ListViewRows(const CWnd& dialog, int id)
{
    return listview::Rows(dialog.m_hWnd, id);
}

void ClickListViewRow(const CWnd& dialog, int id, int row)
{
    POINT p;
    // A failed assertion returns from this helper only: the script that called it carries on
    // without the click.
    ASSERT_TRUE(listview::LabelPoint(dialog.m_hWnd, id, row, &p));
    TestClick(p.x, p.y);
    TestPump(300);
}

// Rows sorted by extension; Delete removes the stored type the row stands for, and nothing with
// no row selected; Add appends what New File Type hands back, unchecked.
TEST_F(DialogsTest, FileTypesEditTheStoredListInPlace)
{
    std::vector<ValidFileType> types
        = {{"pcx", "PCX Picture"}, {"bsp", "Level Map"}, {"wad", "WAD2 Archive"}};
    Scripted<CFileTypesDlg> dlg(types, Owner());
    std::vector<std::string> shown, afterDelete, afterAdd;
    std::vector<ValidFileType> unselected;
    dlg.script = [&](Scripted<CFileTypesDlg>& d) {
        shown = ListViewRows(d, 1088);
        SettingsClickItem(d, 1019); // nothing selected: nothing goes
        // A copy taken midway, because the list is edited in place and will have changed by the
        // time DoModal returns.
        unselected = types;
        ClickListViewRow(d, 1088, 0); // bsp, the second stored
        SettingsClickItem(d, 1019);
        afterDelete = ListViewRows(d, 1088);
        // New File Type takes the typed extension in lower case; Enter presses its Ok.
        RECT r;
        ::GetWindowRect(::GetDlgItem(d.m_hWnd, 1090), &r);
        // Click and keys are queued together and pumped once. Pumping after the click alone would
        // enter New File Type's own modal loop and not come back until it closed, with nothing
        // typed to close it. SettingsClickItem, which pumps, therefore does not fit here.
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        TestTypeText("MDL");
        TestKeyPress(VK_TAB);
        TestTypeText("Model");
        TestKeyPress(VK_RETURN);
        TestPump(300);
        afterAdd = ListViewRows(d, 1088);
        SettingsClickItem(d, IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_THAT(shown, ElementsAre("bsp Level Map", "pcx PCX Picture", "wad WAD2 Archive"));
    ASSERT_EQ(unselected.size(), 3u);
    EXPECT_THAT(afterDelete, ElementsAre("pcx PCX Picture", "wad WAD2 Archive"));
    EXPECT_THAT(afterAdd, ElementsAre("mdl Model", "pcx PCX Picture", "wad WAD2 Archive"));
    ASSERT_EQ(types.size(), 3u);
    // The stored list keeps its own order, with the new type at the end, although the dialog shows
    // mdl first.
    EXPECT_EQ(types[0].File_Extension, "pcx");
    EXPECT_EQ(types[1].File_Extension, "wad");
    EXPECT_EQ(types[2].File_Extension, "mdl");
    EXPECT_EQ(types[2].File_Type, "Model");
}

TEST_F(DialogsTest, FieldsAreValidatedByTheirLimits)
{
    // Change Entry Name: at most 16 characters.
    {
        Scripted<CChangeNameDlg> dlg(Owner());
        bool openAfterEnter = false;
        TestScriptMessageBox(IDOK);
        // The name is set directly, not typed, so a text over the limit is sure to reach the check
        // made on Ok.
        dlg.script = [&](Scripted<CChangeNameDlg>& d) {
            ::SetDlgItemTextA(d.m_hWnd, 1041, "seventeen_chars_x");
            ::SetFocus(::GetDlgItem(d.m_hWnd, 1041));
            TestKeyPress(VK_RETURN);
            TestPump(300);
            openAfterEnter = ::IsWindow(d.m_hWnd) != FALSE;
            SettingsClickItem(d, IDOK);
            ::SetDlgItemTextA(d.m_hWnd, 1041, "sixteen_chars_xx");
            SettingsClickItem(d, IDOK);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(dlg.m_Name, CString("sixteen_chars_xx"));
        // One message for two attempts with the long name: Enter is swallowed before any check,
        // and only the Ok button validates.
        EXPECT_THAT(MessageTexts(), ElementsAre("Enter no more than 16 characters."));
    }
    // Colormap Properties: a full-bright count of 0 to 255.
    for (const char* good : {"0", "255"}) {
        TestClearMessageBoxLog();
        Scripted<CColormapDlg> dlg(Owner());
        TestScriptMessageBox(IDOK);
        dlg.script = [&](Scripted<CColormapDlg>& d) {
            ::SetDlgItemTextA(d.m_hWnd, 1096, "300");
            // 300 does not fit in a byte and would wrap to 44 if it were simply cut down, so it
            // has to be refused. The second Ok then takes a value at one end of the range, 0 or
            // 255.
            SettingsClickItem(d, IDOK);
            ::SetDlgItemTextA(d.m_hWnd, 1096, good);
            SettingsTypeInto(d, 1097, "3");
            SettingsClickItem(d, IDOK);
        };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        // Converted to int so that the count is compared and printed as a number, not as a
        // character.
        EXPECT_EQ(int(dlg.m_Brights), std::atoi(good));
        EXPECT_EQ(dlg.m_Range, 3);
        // The framework's own message for a byte field out of its range.
        EXPECT_THAT(MessageTexts(), ElementsAre("Please enter a positive integer."));
    }
}

TEST_F(DialogsTest, SmallDialogsHandBackWhatWasTyped)
{
    Scripted<CNewFileTypeDlg> type(Owner());
    type.script = [](Scripted<CNewFileTypeDlg>& d) {
        SettingsTypeInto(d, 1094, "WAV");
        SettingsTypeInto(d, 1095, "Sound File");
        SettingsClickItem(d, 1051);
    };
    EXPECT_EQ(type.DoModal(), IDOK);
    EXPECT_EQ(type.m_Extension, CString("wav")) << "the field lowers what is typed";
    EXPECT_EQ(type.m_TypeName, CString("Sound File"));

    Scripted<CCommandLineDlg> line(Owner());
    line.m_CommandLine = "%file";
    // An empty selection at position 0 puts the caret in front of the preset text, so "-e " is
    // inserted before "%file" instead of replacing it.
    line.script = [](Scripted<CCommandLineDlg>& d) {
        ::SendDlgItemMessageA(d.m_hWnd, 1000, EM_SETSEL, 0, 0);
        ::SetFocus(::GetDlgItem(d.m_hWnd, 1000));
        TestTypeText("-e ");
        SettingsClickItem(d, 1069);
    };
    EXPECT_EQ(line.DoModal(), IDOK);
    EXPECT_EQ(line.GetCommandLine(), CString("-e %file"));

    Scripted<CAddConfigDlg> add(Owner());
    // Set before the dialog opens and never touched by the script: it must survive both the Browse
    // and Ok.
    add.m_Title = "New";
    TestScriptFileName("/games/hexen2/h2.exe");
    add.script = [](Scripted<CAddConfigDlg>& d) {
        SettingsTypeInto(d, 1001, "+map demo1");
        SettingsClickItem(d, 1003);
        SettingsClickItem(d, IDOK);
    };
    EXPECT_EQ(add.DoModal(), IDOK);
    EXPECT_EQ(add.m_Title, CString("New"));
    EXPECT_EQ(add.m_Command, CString("+map demo1"));
    EXPECT_EQ(add.m_Program, CString("/games/hexen2/h2.exe"));

    Scripted<CRunDlg> run(Owner());
    run.m_File = "/q/readme.txt";
    // Escape has to end the dialog as a cancel, whatever file was preset.
    run.script = [](Scripted<CRunDlg>& d) { TestKeyPress(VK_ESCAPE); };
    EXPECT_EQ(run.DoModal(), IDCANCEL);
}

// One reviewed picture per dialog, taken once its loop runs.
template <typename D>
void Capture(D& dlg, const char* golden)
{
    TestImage shot;
    BOOL taken = FALSE;
    // Replaces any script the dialog had. The new one refers to this function's local variables,
    // so the dialog must not be run again after Capture returns.
    dlg.script = [&](D& d) {
        TestPump(300);
        taken = TestCaptureWindow(d.m_hWnd, &shot);
        // Ends as a cancel, so taking the picture does not store the fields.
        d.EndDialog(IDCANCEL);
    };
    dlg.DoModal();
    // Stops before the comparison when no picture was taken, and names the golden file, since one
    // test captures many dialogs.
    ASSERT_TRUE(taken) << golden;
    golden::Compare(shot, golden);
}

TEST_F(DialogsTest, EachDialogLooksAsReviewed)
{
    // The paths and values are fixed text and not the test's own folder, because anything that
    // varied between runs would alter the pictures.
    WorkstationSettings s;
    s.m_CommandLineDefault = "-game hexen";
    s.m_ConfigExecDefault = "/games/quake/quake";
    s.m_DefaultPath = "/games/quake/";
    s.m_GammaCorrect = 0.5;
    s.m_PalettePath = "/games/quake/id1/gfx/palette.lmp";
    s.m_TempPath = "/tmp/";
    s.m_PakLower = true;
    Scripted<COptionsDlg> options(Owner());
    options.CopyFrom(s);
    Capture(options, "options_dialog.png");

    std::vector<GameConfig> configs = {
        {"/games/quake/quake", "Quake", ""}, {"/games/hexen2/glh2", "Hexen II", "-game portals"}};
    Scripted<CEditConfigsDlg> edit(configs, Owner());
    Capture(edit, "edit_configurations_dialog.png");

    Scripted<CAddConfigDlg> add(Owner());
    add.m_Title = "New";
    add.m_Command = "-game ";
    add.m_Program = "/games/quake/quake";
    Capture(add, "add_configuration_dialog.png");

    Scripted<CNewFileTypeDlg> type(Owner());
    Capture(type, "new_file_type_dialog.png");

    std::vector<std::string> names = {"/games/quake/id1/maps/", "/games/quake/id1/gfx/"};
    // Passes 1 where the removal test passes 0 and expects the heading "Directory Filters", so the
    // picture covers the dialog's other form.
    Scripted<CFiltersDlg> filters(names, 1, Owner());
    Capture(filters, "filters_dialog.png");

    Scripted<CCommandLineDlg> line(Owner());
    line.m_CommandLine = "%file";
    Capture(line, "command_line_dialog.png");

    Scripted<CRunDlg> run(Owner());
    run.m_File = "/games/quake/id1/readme.txt";
    Capture(run, "run_dialog.png");

    Scripted<CColormapDlg> colormap(Owner());
    Capture(colormap, "colormap_dialog.png");

    Scripted<CChangeNameDlg> name(Owner());
    name.m_Name = "+0button";
    Capture(name, "change_name_dialog.png");
}

TEST_F(DialogsTest, FileTypesDialogLooksAsReviewed)
{
    // Stored out of alphabetical order, so the picture also shows the sorting by extension: bsp,
    // lmp, pcx, wad.
    std::vector<ValidFileType> types = {{"wad", "WAD2 Archive"}, {"bsp", "Level Map"},
        {"pcx", "PCX Picture"}, {"lmp", "Graphical Lump"}};
    Scripted<CFileTypesDlg> dlg(types, Owner());
    Capture(dlg, "file_types_dialog.png");
}

} // namespace
