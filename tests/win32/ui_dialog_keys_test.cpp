// Enter and Escape in a dialog go first to a control that is in the middle of using them (an open
// combo list, a label being edited, a field that breaks lines) and reach the dialog's buttons
// only when no control wants them.
#include "ui_helpers.h"

#include <algorithm>

namespace {

// These ids stay clear of IDOK (1) and IDCANCEL (2), because From and Ended tell the dialog's
// buttons from the control under test by id alone.
enum {
    kCombo = 100,
    kEdit = 101,
    kView = 102
};

// Pairs of control id and notification code, in order of arrival. The dialog procedure is a free
// function with no access to the fixture, so what it hears is kept at file level and has to be
// cleared before each test or case.
std::vector<std::pair<int, int>> commands;
std::vector<UINT> endEdits; // the end-of-label notifications the dialog heard

INT_PTR CALLBACK KeysDialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        // TRUE lets the system put the focus on the first tab stop, which is the control under
        // test; the tests assert or rely on that focus.
        return TRUE;
    case WM_COMMAND:
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // On a dialog made with CreateDialogIndirectParamA, EndDialog only hides the window
            // and does not destroy it. That is why Ended looks at visibility and why the looping
            // tests call DestroyWindow themselves.
            EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        auto* hdr = (NMHDR*)lParam;
        if (hdr->code == LVN_ENDLABELEDITA || hdr->code == TVN_ENDLABELEDITA) {
            endEdits.push_back(hdr->code);
            // A dialog procedure's return value only says that the message was handled; the answer
            // to the notification itself is read from DWLP_MSGRESULT. Without this the control
            // would see 0 and drop the typed label.
            SetWindowLongA(hwnd, DWLP_MSGRESULT, TRUE); // take the new label
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

TemplateBuilder Frame()
{
    return TemplateBuilder(
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE, 10, 10, 200,
        120, "Keys");
}

// One control (first in the tab order), then OK (the default button) and Cancel.
TemplateBuilder WithButtons(TemplateBuilder t)
{
    t.Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 80, 50, 14)
        .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 98, 50, 14);
    return t;
}

const char* const kFruit[] = {"apple", "banana", "cherry", "damson"};

// Opens modeless dialogs, so that the test body stays in control: it presses one key at a time and
// looks at the window between presses. Only the modal test bypasses Open and runs a dialog's own
// loop.
class DialogKeys : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        // Registers the list view and tree view classes. A template that names an unregistered
        // class makes the creation of the dialog fail.
        InitCommonControls();
        commands.clear();
        endEdits.clear();
        owner = Top("Owner", 0, 0, 600, 450);
        Pump();
    }
    HWND Open(const TemplateBuilder& t)
    {
        tmpl = t;
        HWND d = CreateDialogIndirectParamA(nullptr, tmpl.Get(), owner, KeysDialog, 0);
        EXPECT_NE(d, nullptr);
        PumpDialog(d);
        return d;
    }
    // Leaves "apple" (index 0) selected in a list of four. CB_SETCURSEL sends no CBN_SELCHANGE, so
    // any such code recorded later comes from a key and not from this setup.
    HWND OpenCombo(DWORD kind)
    {
        auto t = Frame();
        t.Item(0x85, "", kCombo, kind | WS_VSCROLL | WS_TABSTOP, 7, 7, 100, 70);
        HWND d = Open(WithButtons(t));
        HWND cb = GetDlgItem(d, kCombo);
        for (const char* s : kFruit)
            SendMessageA(cb, CB_ADDSTRING, 0, (LPARAM)s);
        SendMessageA(cb, CB_SETCURSEL, 0, 0);
        return d;
    }
    // The notification codes one control sent, and whether a button has ended the dialog.
    static std::vector<int> From(int id)
    {
        std::vector<int> out;
        for (auto& c : commands)
            if (c.first == id)
                out.push_back(c.second);
        return out;
    }
    // Either sign is enough: the window has been hidden, or a command from OK or Cancel was
    // recorded since commands was last cleared.
    static bool Ended(HWND d)
    {
        return !IsWindowVisible(d) || std::any_of(commands.begin(), commands.end(), [](auto& c) {
            return c.first == IDOK || c.first == IDCANCEL;
        });
    }
    TemplateBuilder tmpl{0, 0, 0, 0, 0, ""};
    HWND owner = nullptr;
};

enum class Opener {
    F4,
    AltDown,
    Click
};

TEST_F(DialogKeys, EnterAndEscapeInAnOpenComboListCloseTheListOnly)
{
    struct Case {
        DWORD kind;
        Opener opener;
        int key;
    };
    std::vector<Case> cases;
    // Two kinds, three ways to open the list and two keys make twelve cases, each run in a dialog
    // of its own.
    for (DWORD kind : {(DWORD)CBS_DROPDOWNLIST, (DWORD)CBS_DROPDOWN})
        for (Opener o : {Opener::F4, Opener::AltDown, Opener::Click})
            for (int key : {VK_RETURN, VK_ESCAPE})
                cases.push_back({kind, o, key});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "kind " << c.kind << " opener " << (int)c.opener << " key " << c.key);
        commands.clear();
        HWND d = OpenCombo(c.kind);
        HWND cb = GetDlgItem(d, kCombo);
        // A CBS_DROPDOWN box hands the focus to its edit child, while a CBS_DROPDOWNLIST box keeps
        // it, so both places count.
        ASSERT_TRUE(GetFocus() == cb || IsChild(cb, GetFocus()));
        switch (c.opener) {
        case Opener::F4:
            DialogKey(d, VK_F4);
            break;
        case Opener::AltDown:
            DialogKeyWith(d, VK_MENU, VK_DOWN);
            break;
        case Opener::Click: {
            RECT rc;
            GetClientRect(cb, &rc);
            POINT p = At(cb, rc.right - 6, rc.bottom / 2); // on the arrow button
            TestClick(p.x, p.y);
            PumpDialog(d);
            break;
        }
        }
        // Stops the test if the list is not open, since the key would then go to the dialog and
        // the checks below would say nothing about an open list.
        ASSERT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), TRUE);
        // Two steps move the highlight from 0 to 2, "cherry". Enter must then keep 2 and Escape
        // must go back to 0, so the two outcomes cannot be confused.
        DialogKey(d, VK_DOWN);
        DialogKey(d, VK_DOWN);
        // Drops the notifications from opening the list and moving in it, so the exact sequences
        // below start with the key under test.
        commands.clear();
        DialogKey(d, c.key);
        EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        EXPECT_FALSE(Ended(d));
        if (c.key == VK_RETURN) {
            EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 2);
            EXPECT_EQ(Text(cb), "cherry");
            EXPECT_EQ(From(kCombo), (std::vector<int>{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
        } else {
            EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 0);
            EXPECT_EQ(Text(cb), "apple");
            // No CBN_SELCHANGE here: cancelling restores the selection the list was opened with.
            EXPECT_EQ(From(kCombo), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
        }
        // The focus stays in the combo box, so the same key again is the dialog's.
        EXPECT_TRUE(GetFocus() == cb || IsChild(cb, GetFocus()));
        DialogKey(d, c.key);
        int button = c.key == VK_RETURN ? IDOK : IDCANCEL;
        // commands still holds the combo box's codes from the first press, but From filters by id,
        // so exactly one click must come from the button.
        EXPECT_EQ(From(button), (std::vector<int>{BN_CLICKED}));
        EXPECT_FALSE(IsWindowVisible(d));
        DestroyWindow(d);
    }
}

TEST_F(DialogKeys, ASimpleComboLeavesEnterAndEscapeToTheDialog)
{
    for (int key : {VK_RETURN, VK_ESCAPE}) {
        SCOPED_TRACE(key);
        commands.clear();
        HWND d = OpenCombo(CBS_SIMPLE);
        HWND cb = GetDlgItem(d, kCombo);
        DialogKey(d, VK_F4); // its list is always shown: nothing to open
        EXPECT_EQ(SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0), FALSE);
        DialogKey(d, VK_DOWN);
        EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(Text(cb), "banana");
        // Only the last code is compared, as commands was not cleared after opening and may hold
        // earlier notifications from the combo box.
        EXPECT_EQ(From(kCombo).back(), CBN_SELCHANGE);
        DialogKey(d, key);
        EXPECT_EQ(From(key == VK_RETURN ? IDOK : IDCANCEL), (std::vector<int>{BN_CLICKED}));
        // Even Escape leaves "banana" selected: with no dropped list to cancel, the move made by
        // Down is already final.
        EXPECT_EQ(SendMessageA(cb, CB_GETCURSEL, 0, 0), 1);
        DestroyWindow(d);
    }
}

TEST_F(DialogKeys, AModalDialogsLoopLetsEnterCloseTheListBeforeItPressesOk)
{
    auto t = Frame();
    t.Item(0x85, "", kCombo, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 7, 100, 70);
    tmpl = WithButtons(t);
    // Static because a lambda has to be free of captures to convert to a dialog procedure, yet it
    // must still report back to the test.
    static bool droppedAtOk;
    droppedAtOk = false;
    auto proc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
        HWND cb = GetDlgItem(hwnd, kCombo);
        if (msg == WM_INITDIALOG) {
            for (const char* s : kFruit)
                SendMessageA(cb, CB_ADDSTRING, 0, (LPARAM)s);
            SendMessageA(cb, CB_SETCURSEL, 0, 0);
            // Posted, not sent, so it is handled by the modal loop after WM_INITDIALOG has
            // returned and the focus has been set.
            PostMessageA(hwnd, WM_USER + 1, 0, 0);
            return TRUE;
        }
        if (msg == WM_USER + 1) { // the focus is in the combo box by now
            // DialogBoxIndirectParamA does not return until the dialog ends, so the keys have to
            // be pressed from inside it. F4 opens the list, Down moves from 0 to 1, the first
            // Enter closes the list and the second presses OK.
            for (int vk : {VK_F4, VK_DOWN, VK_RETURN, VK_RETURN})
                TestKeyPress(vk);
            return TRUE;
        }
        if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            droppedAtOk = SendMessageA(cb, CB_GETDROPPEDSTATE, 0, 0) != 0;
            // Packs the button and the selection into one result: OK with "banana" gives 1 * 100 +
            // 1 = 101, while Cancel would give 200 or more.
            EndDialog(hwnd, LOWORD(wParam) * 100 + SendMessageA(cb, CB_GETCURSEL, 0, 0));
            return TRUE;
        }
        return FALSE;
    };
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl.Get(), owner, proc, 0), IDOK * 100 + 1);
    EXPECT_FALSE(droppedAtOk);
}

TEST_F(DialogKeys, FieldsThatBreakLinesKeepTheirEnter)
{
    struct Case {
        DWORD style;
        int modifier; // held with Enter, or 0
        const char* text; // after "a", Enter, "b"; "" when Enter went to OK
    } cases[] = {
        {ES_MULTILINE | ES_WANTRETURN, 0, "a\r\nb"},
        {ES_MULTILINE, VK_CONTROL, "a\r\nb"}, // Ctrl+Enter breaks the line where Enter would not
        {ES_MULTILINE, 0, ""},
        {ES_AUTOHSCROLL, 0, ""},
        {ES_AUTOHSCROLL, VK_CONTROL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " modifier " << c.modifier);
        commands.clear();
        auto t = Frame();
        t.Item(0x81, "", kEdit, c.style | WS_BORDER | WS_TABSTOP, 7, 7, 100, 40);
        HWND d = Open(WithButtons(t));
        HWND e = GetDlgItem(d, kEdit);
        ASSERT_EQ(GetFocus(), e);
        DialogKey(d, 'A');
        if (c.modifier)
            DialogKeyWith(d, c.modifier, VK_RETURN);
        else
            DialogKey(d, VK_RETURN);
        // An empty text marks the cases where Enter pressed OK. Otherwise "b" is typed after the
        // break, which shows that the field kept both the focus and the new line.
        if (*c.text) {
            EXPECT_FALSE(Ended(d));
            DialogKey(d, 'B');
            EXPECT_EQ(Text(e), c.text);
            DialogKey(d, VK_ESCAPE); // a field has no use for Escape: the dialog cancels
            EXPECT_EQ(From(IDCANCEL), (std::vector<int>{BN_CLICKED}));
        } else {
            EXPECT_EQ(From(IDOK), (std::vector<int>{BN_CLICKED}));
            EXPECT_EQ(Text(e), "a");
        }
        DestroyWindow(d);
    }
}

TEST_F(DialogKeys, EnterAndEscapeEndALabelEditInAListViewOnly)
{
    auto t = Frame();
    t.Named(
        WC_LISTVIEW, "", kView, LVS_LIST | LVS_EDITLABELS | WS_BORDER | WS_TABSTOP, 7, 7, 120, 60);
    HWND d = Open(WithButtons(t));
    HWND lv = GetDlgItem(d, kView);
    ASSERT_NE(lv, nullptr);
    for (int i = 0; i < 2; i++) {
        LVITEMA it{};
        it.mask = LVIF_TEXT;
        it.iItem = i;
        it.pszText = (LPSTR)kFruit[i];
        SendMessageA(lv, LVM_INSERTITEMA, 0, (LPARAM)&it);
    }
    auto label = [&](int i) {
        char buf[64] = "";
        LVITEMA it{};
        it.iSubItem = 0;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(lv, LVM_GETITEMTEXTA, (WPARAM)i, (LPARAM)&it);
        return std::string(buf);
    };
    ASSERT_EQ(GetFocus(), lv);
    LVITEMA focus{};
    // F2 edits the focused item, so item 0 needs the focus state first; stateMask names the bits
    // that the message may change.
    focus.stateMask = focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageA(lv, LVM_SETITEMSTATE, 0, (LPARAM)&focus);
    DialogKey(d, VK_F2);
    // Held so that the test can check after Enter that the edit window itself is gone, not merely
    // that it lost the focus.
    HWND edit = GetFocus();
    ASSERT_TRUE(IsChild(lv, edit));
    // The edit opens with the whole label selected, so typing replaces "apple" instead of adding
    // to it.
    TestTypeText("fig");
    PumpDialog(d);
    DialogKey(d, VK_RETURN);
    EXPECT_FALSE(Ended(d));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(label(0), "fig");
    EXPECT_EQ(GetFocus(), lv);
    DialogKey(d, VK_F2);
    TestTypeText("pear");
    PumpDialog(d);
    DialogKey(d, VK_ESCAPE);
    EXPECT_FALSE(Ended(d));
    EXPECT_EQ(label(0), "fig");
    // Escape ends an edit with a notification too, hence two entries. The dialog answers TRUE both
    // times, but a cancelled edit carries no text, so the label stays "fig".
    EXPECT_EQ(endEdits, (std::vector<UINT>{LVN_ENDLABELEDITA, LVN_ENDLABELEDITA}));
    // With no label open, the keys are the dialog's again.
    DialogKey(d, VK_ESCAPE);
    EXPECT_EQ(From(IDCANCEL), (std::vector<int>{BN_CLICKED}));
}

TEST_F(DialogKeys, EnterAndEscapeEndALabelEditInATreeViewOnly)
{
    auto t = Frame();
    t.Named(WC_TREEVIEW, "", kView, TVS_EDITLABELS | WS_BORDER | WS_TABSTOP, 7, 7, 120, 60);
    HWND d = Open(WithButtons(t));
    HWND tv = GetDlgItem(d, kView);
    ASSERT_NE(tv, nullptr);
    TVINSERTSTRUCTA ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = (LPSTR) "apple";
    auto item = (HTREEITEM)SendMessageA(tv, TVM_INSERTITEMA, 0, (LPARAM)&ins);
    ASSERT_NE(item, nullptr);
    // Makes the item the selected one, which is the item F2 opens for editing in a tree view.
    SendMessageA(tv, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    auto label = [&] {
        char buf[64] = "";
        TVITEMA it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buf;
        it.cchTextMax = sizeof buf;
        SendMessageA(tv, TVM_GETITEMA, 0, (LPARAM)&it);
        return std::string(buf);
    };
    ASSERT_EQ(GetFocus(), tv);
    DialogKey(d, VK_F2);
    ASSERT_TRUE(IsChild(tv, GetFocus()));
    TestTypeText("fig");
    PumpDialog(d);
    DialogKey(d, VK_RETURN);
    EXPECT_FALSE(Ended(d));
    EXPECT_EQ(label(), "fig");
    DialogKey(d, VK_F2);
    TestTypeText("pear");
    PumpDialog(d);
    DialogKey(d, VK_ESCAPE);
    EXPECT_FALSE(Ended(d));
    EXPECT_EQ(label(), "fig");
    EXPECT_EQ(endEdits, (std::vector<UINT>{TVN_ENDLABELEDITA, TVN_ENDLABELEDITA}));
    // The list view test ends with Escape and this one with Enter, so between them both keys are
    // seen to return to the dialog once no label is open.
    DialogKey(d, VK_RETURN);
    EXPECT_EQ(From(IDOK), (std::vector<int>{BN_CLICKED}));
}

} // namespace
