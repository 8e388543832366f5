// Dialogs from templates: building, dialog units, the dialog manager's keyboard (Tab, arrows in
// groups, Enter, Escape, mnemonics), modal loops, the item helpers and bad templates.
#include "fixtures/resource.h"
#include "ui_helpers.h"

namespace {

// Ids of the controls Sample lays out. The radio ids have to stay consecutive, because
// CheckRadioButton takes the first and last id of a range and clears what lies between them.
enum {
    kName = 100,
    kCheck = 101,
    kRadio1 = 102,
    kRadio2 = 103,
    kRadio3 = 104,
    kLabel = 105
};

// A dialog procedure is a plain function and can't reach the fixture, so what it sees goes into
// these globals. dialogLog keeps message numbers in order of arrival; dialogCommands keeps the
// control id and notification code of WM_COMMAND. SetUp empties both, and tests clear them again
// where only later events should count.
std::vector<UINT> dialogLog;
std::vector<std::pair<int, int>> dialogCommands;
// When set, the hook's result becomes the procedure's answer, WM_INITDIALOG included. Some tests
// store lambdas that capture their locals by reference, so the hook must not be called once such a
// test body has returned.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> dialogHook;

// The message is logged before the hook runs, so it is on record even when the hook ends or
// destroys the dialog. Without a hook the answer is TRUE for WM_INITDIALOG, which lets the dialog
// manager set the first focus, and FALSE otherwise, which leaves the message to default handling.
INT_PTR CALLBACK RecordingDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    dialogLog.push_back(msg);
    if (msg == WM_COMMAND)
        dialogCommands.emplace_back(LOWORD(wParam), HIWORD(wParam));
    if (dialogHook)
        return dialogHook(hwnd, msg, wParam, lParam);
    return msg == WM_INITDIALOG;
}

// The order of the items is part of what the tests check. The label stands right before the edit
// so that its mnemonic leads there. WS_GROUP on "One" and again on "OK" fences in the three radio
// buttons, and of those three only "One" is a tab stop. Adding or moving an item changes the
// expected Tab order.
TemplateBuilder Sample(DWORD extra = 0, bool ex = false)
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | extra, 10,
        10, 200, 120, "Sample", ex);
    t.Item(0x82, "&Name:", kLabel, SS_LEFT, 7, 9, 30, 8)
        .Item(0x81, "", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 7, 100, 12)
        .Item(0x80, "&Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 25, 60, 10)
        .Item(0x80, "One", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 40, 50, 10)
        .Item(0x80, "Two", kRadio2, BS_AUTORADIOBUTTON, 7, 52, 50, 10)
        .Item(0x80, "Three", kRadio3, BS_AUTORADIOBUTTON, 7, 64, 50, 10)
        .Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 140, 80, 50, 14)
        .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 98, 50, 14);
    return t;
}

class Dialogs : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        dialogLog.clear();
        dialogCommands.clear();
        dialogHook = nullptr;
        owner = Top("Owner", 0, 0, 600, 450);
        Pump();
    }
    void TearDown() override
    {
        // The hook goes first: its lambda may refer to locals of the finished test body, and a
        // message arriving during the base class's teardown would still call it.
        dialogHook = nullptr;
        UserTest::TearDown();
    }
    // Opens Sample as a visible modeless dialog and pumps it, so tests start with the first focus
    // already given. The template is kept in the fixture's tmpl, which later steps may replace.
    HWND Open(DWORD extra = 0, bool ex = false)
    {
        tmpl = Sample(WS_VISIBLE | extra, ex);
        HWND d = CreateDialogIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 77);
        PumpDialog(d);
        return d;
    }
    TemplateBuilder tmpl{0, 0, 0, 0, 0, ""};
    HWND owner = nullptr;
};

TEST_F(Dialogs, BuildsControlsInDialogUnitsAndFocusesTheFirstTabStop)
{
    HWND d = Open();
    ASSERT_NE(d, nullptr);
    char cls[16];
    GetClassNameA(d, cls, sizeof cls);
    EXPECT_STREQ(cls, "#32770");
    ASSERT_FALSE(dialogLog.empty());
    auto init = std::find(dialogLog.begin(), dialogLog.end(), (UINT)WM_INITDIALOG);
    ASSERT_NE(init, dialogLog.end());
    // If WM_SETFONT never came, find would return end(), which is not less than init, so this one
    // check covers both a missing and a late font message.
    EXPECT_LT(std::find(dialogLog.begin(), dialogLog.end(), (UINT)WM_SETFONT), init);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kName));
    // Each control sits where its dialog units map to.
    RECT want{40, 7, 140, 19};
    // The rectangle is the edit's entry in Sample: 40,7 with a size of 100 by 12, hence right 140
    // and bottom 19. The call replaces the dialog units with client pixels in place.
    ASSERT_TRUE(MapDialogRect(d, &want));
    RECT got;
    HWND edit = GetDlgItem(d, kName);
    GetWindowRect(edit, &got);
    // GetWindowRect answers in screen coordinates while the mapped rectangle is relative to the
    // dialog's client area. The RECT is passed as two points so that both corners are converted.
    MapWindowPoints(nullptr, d, (POINT*)&got, 2);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    // The dialog font is the template's: about 6 by 13 pixels per base unit for 8-point text.
    RECT unit{0, 0, 4, 8};
    // Four horizontal and eight vertical dialog units make one base unit, so this rectangle comes
    // back as the base width and height themselves. The ranges leave room for small differences
    // between fonts.
    MapDialogRect(d, &unit);
    EXPECT_GE(unit.right, 5);
    EXPECT_LE(unit.right, 7);
    EXPECT_GE(unit.bottom, 12);
    EXPECT_LE(unit.bottom, 15);
    EXPECT_EQ(
        (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0), (HFONT)SendMessageA(d, WM_GETFONT, 0, 0));
    // The low word is the default button's id, the high word the flag saying there is one. It
    // comes from BS_DEFPUSHBUTTON on OK in the template.
    EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    EXPECT_EQ(GetDlgCtrlID(GetWindow(d, GW_CHILD)), kLabel); // template order is the z-order
    // The owner is an ordinary window, not a dialog, so it has no base units to map with.
    EXPECT_FALSE(MapDialogRect(owner, &unit));
}

// A dialog made hidden and shown afterwards (as a class library's modal dialog is) gets its first
// focus as a visible one does: the field's text selected whole, the caret after it, never a caret
// before its first letter.
TEST_F(Dialogs, AHiddenDialogShownLaterSelectsTheFirstFieldsText)
{
    // The text is set during WM_INITDIALOG, before the dialog has been shown or focused. Returning
    // TRUE leaves the focus to the dialog manager, whose selection of the text is what gets
    // tested.
    dialogHook = [](HWND h, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            SetDlgItemTextA(h, kName, "mine.wad");
        return msg == WM_INITDIALOG;
    };
    // Open would add WS_VISIBLE; Sample without it gives the hidden dialog this test needs.
    tmpl = Sample();
    HWND d = CreateDialogIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 77);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(IsWindowVisible(d));
    ShowWindow(d, SW_SHOW);
    PumpDialog(d);
    HWND edit = GetDlgItem(d, kName);
    EXPECT_EQ(GetFocus(), edit);
    // Nine is neither expected result, so a call that left the variables alone would fail the
    // checks. "mine.wad" has eight characters, which makes the whole selection 0 to 8.
    DWORD a = 9, b = 9;
    SendMessageA(edit, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 8u);
    POINT caret{};
    ASSERT_TRUE(GetCaretPos(&caret));
    HDC dc = GetDC(edit);
    // The edit's own font has to be in the device context before measuring, otherwise the width
    // would be that of the default font and could not be compared with the caret's position.
    SelectObject(dc, (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0));
    SIZE text{};
    GetTextExtentPoint32A(dc, "mine.wad", 8, &text);
    ReleaseDC(edit, dc);
    EXPECT_GE(caret.x, text.cx) << "the caret stands after the name";
    DestroyWindow(d);
}

TEST_F(Dialogs, TabAndShiftTabWalkTheTabStops)
{
    HWND d = Open();
    std::vector<int> order;
    // The focus starts on the name edit, so five steps make a full round: Check, One, OK, Cancel
    // and back to the edit. "Two" and "Three" carry no WS_TABSTOP and are passed by.
    for (int i = 0; i < 5; i++) {
        DialogKey(d, VK_TAB);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(order, (std::vector<int>{kCheck, kRadio1, IDOK, IDCANCEL, kName}));
    // Going backwards from the first tab stop wraps to the last one, Cancel.
    DialogKeyWith(d, VK_SHIFT, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
    // Cancel took the default look from OK while it had the focus.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    // A disabled control is passed over.
    EnableWindow(GetDlgItem(d, kName), FALSE);
    // The focus is on Cancel, the last stop. Forward from there the edit would be next after the
    // wrap, but it is disabled, so the check box gets the focus.
    DialogKey(d, VK_TAB);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kCheck);
    // A check box can't be the default push button, so the default look goes back to the dialog's
    // default id, OK.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    // Tab into an edit selects its text.
    EnableWindow(GetDlgItem(d, kName), TRUE);
    SetDlgItemTextA(d, kName, "abc");
    DialogKeyWith(d, VK_SHIFT, VK_TAB);
    DWORD a = 9, b = 9;
    SendDlgItemMessageA(d, kName, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 3u);
}

TEST_F(Dialogs, ArrowsMoveAndCheckWithinARadioGroup)
{
    HWND d = Open();
    CheckRadioButton(d, kRadio1, kRadio3, kRadio1);
    SetFocus(GetDlgItem(d, kRadio1));
    PumpDialog(d);
    // Checking and focusing the first button may report commands of their own. They are dropped
    // here so that the list below holds what the three arrow presses caused.
    dialogCommands.clear();
    DialogKey(d, VK_DOWN);
    DialogKey(d, VK_DOWN);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kRadio3);
    EXPECT_EQ(IsDlgButtonChecked(d, kRadio3), (UINT)BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, kRadio1), (UINT)BST_UNCHECKED);
    DialogKey(d, VK_DOWN); // the group wraps; it never leaves for OK
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kRadio1);
    // One click for each press, in the order the focus moved: Two, Three, then round to One.
    EXPECT_EQ(dialogCommands,
        (std::vector<std::pair<int, int>>{
            {kRadio2, BN_CLICKED}, {kRadio3, BN_CLICKED}, {kRadio1, BN_CLICKED}}));
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels)
{
    HWND d = Open();
    // With no hook set the procedure answers FALSE to WM_COMMAND and nothing ends the dialog, so
    // it stays open through the whole run of keys.
    DialogKey(d, VK_RETURN);
    DialogKey(d, VK_ESCAPE);
    SetFocus(GetDlgItem(d, IDCANCEL));
    PumpDialog(d);
    DialogKey(d, VK_RETURN); // a focused push button takes Enter itself
    // The default id now names the check box. The focus then moves to the edit, which is no push
    // button, so Enter falls back to that id and reports kCheck.
    SendMessageA(d, DM_SETDEFID, kCheck, 0);
    SetFocus(GetDlgItem(d, kName));
    PumpDialog(d);
    DialogKey(d, VK_RETURN);
    // Focus changes in the edit also arrive as WM_COMMAND with codes of their own. BN_CLICKED is
    // zero, the same code the dialog manager sends for Enter and Escape, so the filter keeps those
    // and drops the rest.
    dialogCommands.erase(std::remove_if(dialogCommands.begin(), dialogCommands.end(),
                             [](auto& c) { return c.second != BN_CLICKED; }),
        dialogCommands.end());
    EXPECT_EQ(dialogCommands,
        (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED},
            {IDCANCEL, BN_CLICKED}, {kCheck, BN_CLICKED}}));
    // The close box asks for IDCANCEL too.
    dialogCommands.clear();
    SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
    PumpDialog(d);
    EXPECT_EQ(dialogCommands, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(Dialogs, MnemonicsFocusAndClick)
{
    HWND d = Open();
    SetFocus(GetDlgItem(d, IDOK));
    PumpDialog(d);
    DialogKeyWith(d, VK_MENU, 'N'); // the label hands over to the edit after it
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
    // "Cancel" has no ampersand, so C belongs to the check box alone. The mnemonic both moves the
    // focus and clicks, which turns the box on; the plain C below clicks again and turns it off.
    DialogKeyWith(d, VK_MENU, 'C');
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kCheck);
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), (UINT)BST_CHECKED);
    // A plain letter works too where the focus takes no characters; an edit keeps its letters.
    DialogKey(d, 'C');
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), (UINT)BST_UNCHECKED);
    SetFocus(GetDlgItem(d, kName));
    SetDlgItemTextA(d, kName, "");
    PumpDialog(d);
    DialogKey(d, 'C');
    char buf[8];
    GetDlgItemTextA(d, kName, buf, sizeof buf);
    // The key is pressed without Shift, so the edit receives a small letter, and the check box is
    // not clicked in its place.
    EXPECT_STREQ(buf, "c");
}

TEST_F(Dialogs, ModalDialogRunsItsLoopAndReturnsTheResult)
{
    tmpl = Sample();
    bool ownerDisabled = false;
    // DialogBoxIndirectParamA doesn't return until the dialog ends, so the test can't act from
    // outside. The hook drives everything: it posts itself a message, types from there, and ends
    // the dialog when Escape arrives as IDCANCEL.
    dialogHook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Posted rather than done at once, so that it is handled by the modal loop after
            // WM_INITDIALOG has returned.
            PostMessageA(hwnd, WM_USER + 5, 0, 0);
            return TRUE;
        }
        if (msg == WM_USER + 5) { // the focus is in place by now: type and leave with Esc
            ownerDisabled = !IsWindowEnabled(owner);
            TestTypeText("42");
            TestKeyPress(VK_ESCAPE);
            return TRUE;
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            // The typed 42 becomes 43. Had the keys missed the edit, its empty text would read as
            // 0 and the result would be 1.
            EndDialog(hwnd, GetDlgItemInt(hwnd, kName, nullptr, FALSE) + 1);
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), 43);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The modal call has to destroy the dialog as well as end it, so no window of the dialog class
    // may be left.
    EXPECT_EQ(FindWindowA("#32770", nullptr), nullptr);
    // Ended while it starts: never shown, the result comes back.
    dialogHook = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            EndDialog(hwnd, 7);
        return FALSE;
    };
    // Emptied so that the count of WM_PAINT below belongs to the second dialog and not to the one
    // that was shown before.
    dialogLog.clear();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), 7);
    EXPECT_EQ(std::count(dialogLog.begin(), dialogLog.end(), (UINT)WM_PAINT), 0);
}

TEST_F(Dialogs, ProcedureMayDestroyItsOwnDialog)
{
    // The window disappears while the dialog manager is still handling the Enter key that led
    // here, so it must not rely on the handle after the procedure returns.
    dialogHook = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
            DestroyWindow(hwnd);
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    HWND d = Open();
    ASSERT_TRUE(IsWindow(d));
    DialogKey(d, VK_RETURN);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_FALSE(EndDialog(d, 1));
    // Destroyed from WM_INITDIALOG: creation answers NULL.
    dialogHook = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            DestroyWindow(hwnd);
        return FALSE;
    };
    tmpl = Sample(WS_VISIBLE);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), nullptr);
}

TEST_F(Dialogs, ItemHelpers)
{
    HWND d = Open();
    // Blanks around a number are accepted, a trailing letter or an empty text is not, and a minus
    // sign needs isSigned. 4294967295 is the largest unsigned 32-bit value and one more is
    // refused; 2147483648 is one above the largest signed value. A refused text gives 0 with ok
    // FALSE.
    struct IntCase {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL ok;
    } cases[] = {{"123", FALSE, 123, TRUE}, {"  -45 ", TRUE, (UINT)-45, TRUE},
        {"-45", FALSE, 0, FALSE}, {"12x", FALSE, 0, FALSE}, {"", FALSE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE}, {"4294967296", FALSE, 0, FALSE},
        {"2147483648", TRUE, 0, FALSE}};
    for (auto& c : cases) {
        SetDlgItemTextA(d, kName, c.text);
        // Nine is neither TRUE nor FALSE, so the comparison below fails if the call doesn't write
        // the flag.
        BOOL ok = 9;
        EXPECT_EQ(GetDlgItemInt(d, kName, &ok, c.isSigned), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
    SetDlgItemInt(d, kName, (UINT)-7, TRUE);
    // Room for three characters and the terminator. "-7" fits and counts 2; "truncated" is cut to
    // "tru" and counts 3, since the returned length leaves out the terminator.
    char buf[4];
    EXPECT_EQ(GetDlgItemTextA(d, kName, buf, sizeof buf), 2u);
    EXPECT_STREQ(buf, "-7");
    SetDlgItemTextA(d, kName, "truncated");
    EXPECT_EQ(GetDlgItemTextA(d, kName, buf, sizeof buf), 3u);
    EXPECT_STREQ(buf, "tru");
    EXPECT_TRUE(CheckDlgButton(d, kCheck, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(d, kCheck), (UINT)BST_CHECKED);
    EXPECT_TRUE(CheckRadioButton(d, kRadio1, kRadio3, kRadio2));
    EXPECT_EQ(IsDlgButtonChecked(d, kRadio2), (UINT)BST_CHECKED);
    EXPECT_FALSE(CheckDlgButton(d, 999, BST_CHECKED));
    EXPECT_EQ(GetDlgItemTextA(d, 999, buf, sizeof buf), 0u);
    // The buffer still held "tru", so this shows that a missing control leaves an empty string
    // behind and not the old text.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(SendDlgItemMessageA(d, 999, WM_GETTEXTLENGTH, 0, 0), 0);
    // Both searches wrap: forward from the last tab stop to the edit, past the label that is no
    // tab stop, and backward from the first radio button to the last one of the same group.
    EXPECT_EQ(GetNextDlgTabItem(d, GetDlgItem(d, IDCANCEL), FALSE), GetDlgItem(d, kName));
    EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, kRadio1), TRUE), GetDlgItem(d, kRadio3));
}

TEST_F(Dialogs, ExtendedTemplatesBuildToo)
{
    HWND d = Open(0, true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, kName));
    EXPECT_EQ(Text(d), "Sample");
    // The window text keeps the ampersand; it is drawn as an underline but not removed from the
    // string.
    EXPECT_EQ(Text(GetDlgItem(d, kCheck)), "&Check");
}

TEST_F(Dialogs, BadTemplatesFailCleanly)
{
    tmpl = Sample(WS_VISIBLE);
    const auto& bytes = tmpl.Bytes();
    // Every cut of the template is refused without reading past its end.
    for (size_t n = 0; n < bytes.size(); n++) {
        std::vector<BYTE> cut(bytes.begin(), bytes.begin() + (long)n);
        // Reset on each round, so that the error checked below was set by this call and is not
        // left from the one before.
        SetLastError(0);
        HWND d = KelborCreateDialogFromBytes(
            nullptr, cut.data(), cut.size(), owner, RecordingDialog, 0);
        EXPECT_EQ(d, nullptr) << n;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << n;
    }
    HWND whole = KelborCreateDialogFromBytes(
        nullptr, bytes.data(), bytes.size(), owner, RecordingDialog, 0);
    EXPECT_NE(whole, nullptr);
    DestroyWindow(whole);
    // An unknown control class fails the dialog, unless the template says to carry on.
    TemplateBuilder odd(WS_POPUP | DS_SETFONT, 0, 0, 100, 50, "Odd");
    odd.Item(0x80, "OK", IDOK, BS_PUSHBUTTON, 5, 5, 40, 14)
        .Named("NoSuchClass", "", 9, 0, 5, 25, 40, 14);
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, odd.Get(), owner, RecordingDialog, 0), nullptr);
    // OK comes before the unknown class in the template, so the dialog was already under way when
    // it failed. No half-built window may remain.
    EXPECT_EQ(FindWindowA("#32770", "Odd"), nullptr);
    TemplateBuilder lenient(WS_POPUP | DS_SETFONT | DS_NOFAILCREATE, 0, 0, 100, 50, "Lenient");
    lenient.Item(0x80, "OK", IDOK, BS_PUSHBUTTON, 5, 5, 40, 14)
        .Named("NoSuchClass", "", 9, 0, 5, 25, 40, 14);
    HWND d = CreateDialogIndirectParamA(nullptr, lenient.Get(), owner, RecordingDialog, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(GetDlgItem(d, IDOK), nullptr);
    // The item that could not be made is left out while its neighbour exists, so code using
    // DS_NOFAILCREATE has to expect a null item.
    EXPECT_EQ(GetDlgItem(d, 9), nullptr);
    // The compiler's test dialog holds a tab control: a common-control class dialogs can make.
    HWND compile
        = CreateDialogParamA(nullptr, MAKEINTRESOURCE(IDD_COMPILE), owner, RecordingDialog, 0);
    ASSERT_NE(compile, nullptr);
    char cls[64] = "";
    GetClassNameA(GetDlgItem(compile, IDC_TAB), cls, sizeof cls);
    EXPECT_STREQ(cls, WC_TABCONTROL);
    DestroyWindow(compile);
    // No template has this id. A modal call reports failure as -1, since its other results are
    // whatever EndDialog was given.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(4711), owner, RecordingDialog, 0), -1);
}

} // namespace

// While a modal dialog waits for input its owner hears WM_ENTERIDLE (MSGF_DIALOGBOX, the
// dialog), each time the queue falls empty; DS_NOIDLEMSG keeps it quiet.
TEST_F(Dialogs, OwnerHearsWhenTheModalDialogWaits)
{
    HWND dialog = nullptr;
    dialogHook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            dialog = hwnd;
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
            EndDialog(hwnd, GetDlgItemInt(hwnd, kName, nullptr, FALSE));
            return TRUE;
        }
        return msg == WM_INITDIALOG;
    };
    // The first wait types into the dialog; the second ends it.
    int idles = 0;
    // The modal loop would wait for ever without input, so the owner supplies it from the idle
    // message. The first call types 12 and the loop works it off; when the queue is empty again
    // the second call presses Escape. That makes two idle messages and a result of 12.
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM, bool*) {
        if (++idles == 1)
            TestTypeText("12");
        else
            TestKeyPress(VK_ESCAPE);
        return (LRESULT)0;
    });
    tmpl = Sample();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), 12);
    auto idle = Recorder::Get().Of(WM_ENTERIDLE);
    ASSERT_EQ(idle.size(), 2u);
    for (auto& r : idle) {
        EXPECT_EQ(r.hwnd, owner);
        EXPECT_EQ(r.wParam, (WPARAM)MSGF_DIALOGBOX);
        EXPECT_EQ((HWND)r.lParam, dialog);
    }
    // The owner may end the dialog from its idle message.
    Recorder::Get().Clear();
    // The handler gets the dialog's handle from lParam and ends it from outside its own procedure.
    // The loop must notice this when the message returns instead of going on to wait, hence a
    // single idle message.
    Recorder::Get().On(WM_ENTERIDLE, [&](HWND, WPARAM, LPARAM lParam, bool*) {
        EndDialog((HWND)lParam, 99);
        return (LRESULT)0;
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), 99);
    EXPECT_EQ(Recorder::Get().Of(WM_ENTERIDLE).size(), 1u);
    // DS_NOIDLEMSG: nothing, while input ends it as before.
    Recorder::Get().Clear();
    // With the idle message switched off the owner can't feed the dialog, so the dialog posts a
    // message to itself and presses Escape on receiving it.
    dialogHook = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        if (msg == WM_INITDIALOG)
            PostMessageA(hwnd, WM_USER + 5, 0, 0);
        if (msg == WM_USER + 5)
            TestKeyPress(VK_ESCAPE);
        if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL)
            EndDialog(hwnd, 5);
        return msg == WM_INITDIALOG;
    };
    tmpl = Sample(DS_NOIDLEMSG);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, RecordingDialog, 0), 5);
    EXPECT_TRUE(Recorder::Get().Of(WM_ENTERIDLE).empty());
}
