// Dialogs: the modal loop's results, data exchange both ways, validation that keeps the dialog
// open with the bad field focused, control wrappers tied by DDX_Control, and modeless dialogs.
#include "mfc/CControls.h"
#include "mfc/CDialog.h"
#include "mfc/CWinApp.h"
#include "win32/ui_helpers.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

enum {
    kCount = 100,
    kName = 101,
    kGrid = 102,
    kFirst = 103,
    kSecond = 104,
    kThird = 105,
    kList = 106,
    kScale = 107
};

TemplateBuilder Settings()
{
    TemplateBuilder t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
        10, 10, 220, 150, "Settings");
    t.Item(0x81, "", kCount, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 7, 60, 12)
        .Item(0x81, "", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 22, 100, 12)
        .Item(0x81, "", kScale, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 37, 60, 12)
        .Item(0x80, "&Grid", kGrid, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 52, 60, 10)
        .Item(0x80, "One", kFirst, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 65, 50, 10)
        .Item(0x80, "Two", kSecond, BS_AUTORADIOBUTTON, 7, 77, 50, 10)
        .Item(0x80, "Three", kThird, BS_AUTORADIOBUTTON, 7, 89, 50, 10)
        .Item(0x83, "", kList, WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 110, 40, 60, 50)
        .Item(0x80, "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 160, 110, 50, 14)
        .Item(0x80, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 160, 128, 50, 14);
    return t;
}

class SettingsDlg : public CDialog {
public:
    int m_count = 5;
    CString m_name = "box";
    double m_scale = 1.5;
    int m_grid = 1;
    int m_mode = 2;
    int m_pick = 1;
    CListBox m_list;
    // Runs once the dialog's loop is going (the focus is in place then).
    std::function<void(SettingsDlg&)> script;
    // Runs after each OK press that the validation refused.
    std::function<void(SettingsDlg&)> refused;
    // Runs when WM_USER + 2 arrives.
    std::function<void(SettingsDlg&)> done;
    int okPresses = 0;

    BOOL OnInitDialog() override
    {
        // The list box is filled before the data exchange selects in it.
        if (!m_list.m_hWnd)
            m_list.SubclassDlgItem(kList, this);
        for (const char* s : {"red", "green", "blue"})
            m_list.AddString(s);
        CDialog::OnInitDialog();
        PostMessage(WM_USER + 1);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Control(dx, kList, m_list);
        DDX_Text(dx, kCount, m_count);
        DDV_MinMaxInt(dx, m_count, 1, 10);
        DDX_Text(dx, kName, m_name);
        DDV_MaxChars(dx, m_name, 8);
        DDX_Text(dx, kScale, m_scale);
        DDX_Check(dx, kGrid, m_grid);
        DDX_Radio(dx, kFirst, m_mode);
        DDX_LBIndex(dx, kList, m_pick);
    }
    void OnOK() override
    {
        okPresses++;
        CDialog::OnOK();
        if (m_hWnd && IsWindow(m_hWnd) && refused)
            refused(*this);
    }

protected:
    LRESULT OnStart(WPARAM, LPARAM)
    {
        if (script)
            script(*this);
        return 0;
    }
    LRESULT OnDone(WPARAM, LPARAM)
    {
        if (done)
            done(*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SettingsDlg, CDialog)
ON_MESSAGE(WM_USER + 1, OnStart)
ON_MESSAGE(WM_USER + 2, OnDone)
END_MESSAGE_MAP()

class CDialogTest : public UserTest {
protected:
    void SetUp() override
    {
        UserTest::SetUp();
        TestClearScripts();
        TestClearMessageBoxLog();
        owner = Top("Owner", 0, 0, 600, 450);
        Pump();
        tmpl = Settings();
        dlg.InitModalIndirect(tmpl.Get(), CWnd::FromHandle(owner));
    }
    void TearDown() override
    {
        TestClearScripts();
        UserTest::TearDown();
    }
    static std::string Item(CDialog& d, int id)
    {
        CString s;
        d.GetDlgItemText(id, s);
        return s.str();
    }
    HWND owner = nullptr;
    TemplateBuilder tmpl{0, 0, 0, 0, 0, ""};
    SettingsDlg dlg;
};

TEST_F(CDialogTest, TheControlsShowTheMembersAndOkSavesWhatWasTyped)
{
    std::string count, name, scale;
    int grid = -1, first = -1, third = -1, sel = -1;
    dlg.script = [&](SettingsDlg& d) {
        count = Item(d, kCount);
        name = Item(d, kName);
        scale = Item(d, kScale);
        grid = (int)d.IsDlgButtonChecked(kGrid);
        first = (int)d.IsDlgButtonChecked(kFirst);
        third = (int)d.IsDlgButtonChecked(kThird);
        sel = d.m_list.GetCurSel();
        // The focus is in the count field with its text selected: typing replaces it.
        TestTypeText("7");
        TestKeyPress(VK_TAB);
        TestTypeText("crate");
        TestKeyPress(VK_TAB);
        TestTypeText("0.25");
        TestKeyPress(VK_TAB);
        TestKeyPress(VK_SPACE); // the check box
        POINT two = Middle(::GetDlgItem(d.m_hWnd, kSecond));
        TestClick(two.x, two.y);
        TestKeyPress(VK_RETURN);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(count, "5");
    EXPECT_EQ(name, "box");
    EXPECT_EQ(scale, "1.5");
    EXPECT_EQ(grid, BST_CHECKED);
    EXPECT_EQ(first, BST_UNCHECKED);
    EXPECT_EQ(third, BST_CHECKED);
    EXPECT_EQ(sel, 1);
    EXPECT_EQ(dlg.m_count, 7);
    EXPECT_EQ(dlg.m_name, CString("crate"));
    EXPECT_EQ(dlg.m_scale, 0.25);
    EXPECT_EQ(dlg.m_grid, 0);
    EXPECT_EQ(dlg.m_mode, 1);
    EXPECT_EQ(dlg.m_pick, 1);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.m_list.m_hWnd, nullptr);
    EXPECT_TRUE(TestMessageBoxLog().empty());
}

TEST_F(CDialogTest, CancelLeavesTheMembersAlone)
{
    dlg.script = [](SettingsDlg&) {
        TestTypeText("9");
        TestKeyPress(VK_ESCAPE);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_count, 5);
    // Closed by its caption's close box: also Cancel.
    dlg.script = [](SettingsDlg& d) { d.PostMessage(WM_CLOSE); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Each bad entry: the dialog stays open, the message says why, the field has the focus with its
// text selected and no member changed; the fixed entry then closes it.
TEST_F(CDialogTest, ValidationFailuresKeepTheDialogOpenAndFocusTheField)
{
    struct Case {
        int field;
        const char* bad;
        const char* message;
        const char* good;
    } cases[] = {
        {kCount, "42", "Please enter an integer between 1 and 10.", "3"},
        {kCount, "x1", "Please enter an integer.", "3"},
        {kCount, "99999999999", "Please enter an integer.", "3"},
        {kCount, "", "Please enter an integer.", "3"},
        {kName, "muchtoolongname", "Enter no more than 8 characters.", "short"},
        {kScale, "1.5e", "Please enter a number.", "2"},
    };
    CWinApp app("Kilnset");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        TestClearMessageBoxLog();
        TestScriptMessageBox(IDOK);
        SettingsDlg d;
        d.InitModalIndirect(tmpl.Get(), CWnd::FromHandle(owner));
        bool keptOpen = false, focused = false, selected = false, fixed = false;
        int countMeanwhile = -1;
        d.script = [&](SettingsDlg& self) {
            HWND field = ::GetDlgItem(self.m_hWnd, c.field);
            // Typed over the whole field (EM_LIMITTEXT from DDV_MaxChars is bypassed by
            // setting the text the way a paste would).
            ::SetWindowTextA(field, c.bad);
            TestKeyPress(VK_RETURN);
        };
        d.refused = [&](SettingsDlg& self) {
            if (std::exchange(fixed, true))
                return; // refused twice: the test fails on the press count
            HWND field = ::GetDlgItem(self.m_hWnd, c.field);
            keptOpen = IsWindowVisible(self.m_hWnd);
            focused = GetFocus() == field;
            DWORD s = 0, e = 0;
            ::SendMessageA(field, EM_GETSEL, (WPARAM)&s, (LPARAM)&e);
            selected = s == 0 && (int)e == GetWindowTextLengthA(field);
            countMeanwhile = self.m_count;
            ::SetWindowTextA(field, c.good);
            TestKeyPress(VK_RETURN);
        };
        EXPECT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(d.okPresses, 2);
        EXPECT_TRUE(keptOpen);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(selected);
        // A text that is no number leaves the member as it was.
        if (std::string(c.message) == "Please enter an integer.") {
            EXPECT_EQ(countMeanwhile, 5);
        }
        auto log = TestMessageBoxLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].text, c.message);
        EXPECT_EQ(log[0].caption, "Kilnset");
    }
}

TEST_F(CDialogTest, AMissingTemplateOrControlFailsCleanly)
{
    CDialog missing(4711, CWnd::FromHandle(owner));
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_FALSE(missing.Create(4711));
    EXPECT_EQ(missing.m_hWnd, nullptr);

    // Data exchange with ids the dialog lacks changes nothing and fails nothing.
    class Sparse : public CDialog {
    public:
        int value = 3;
        CString text = "t";
        CEdit edit;
        BOOL saved = FALSE;
        void DoDataExchange(CDataExchange* dx) override
        {
            DDX_Text(dx, 999, value);
            DDV_MinMaxInt(dx, value, 1, 5);
            DDX_Text(dx, 998, text);
            DDX_Control(dx, 997, edit);
        }
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            saved = UpdateData(TRUE);
            EndDialog(77);
            return TRUE;
        }
    } sparse;
    sparse.InitModalIndirect(tmpl.Get());
    EXPECT_EQ(sparse.DoModal(), 77);
    EXPECT_TRUE(sparse.saved);
    EXPECT_EQ(sparse.value, 3);
    EXPECT_EQ(sparse.edit.m_hWnd, nullptr);
}

TEST_F(CDialogTest, AModelessDialogTakesItsKeysThroughTheApplicationLoop)
{
    CWinApp app("Modeless");
    SettingsDlg d;
    ASSERT_TRUE(d.CreateIndirect(tmpl.Get(), CWnd::FromHandle(owner)));
    Pump();
    EXPECT_EQ(Item(d, kCount), "5");
    // Tab through the application's pre-translation: from the count field to the name field.
    TestKeyPress(VK_TAB);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!app.PreTranslateMessage(&m)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    EXPECT_EQ(GetFocus(), ::GetDlgItem(d.m_hWnd, kName));
    EXPECT_TRUE(d.DestroyWindow());
    EXPECT_EQ(d.m_hWnd, nullptr);
}

} // namespace

class KeysDlg : public SettingsDlg {
public:
    int copies = 0;
    std::vector<LONG> idleCounts;
    bool typed = false;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_CHAR && msg->wParam == 3) {
            copies++;
            return TRUE;
        }
        return SettingsDlg::PreTranslateMessage(msg);
    }
    LRESULT OnKickIdle(WPARAM, LPARAM count)
    {
        if (typed)
            idleCounts.push_back((LONG)count);
        // The typed input is all handled once the queue runs empty; the last idle call this
        // dialog asks for closes it.
        if (typed && count == 2 && done)
            std::exchange(done, nullptr)(*this);
        return count < 2;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(KeysDlg, SettingsDlg)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

// The modal loop offers every message to the dialog's PreTranslateMessage first (a handled one
// never reaches its control) and gives the dialog idle time while the queue is empty.
TEST_F(CDialogTest, AModalDialogPreTranslatesItsMessagesAndGetsIdleTime)
{
    KeysDlg d;
    d.InitModalIndirect(tmpl.Get(), CWnd::FromHandle(owner));
    std::string countText;
    bool ownerDisabled = false;
    d.script = [&](SettingsDlg& self) {
        ownerDisabled = !IsWindowEnabled(owner);
        TestKeyDown(VK_CONTROL);
        TestKeyPress('C');
        TestKeyUp(VK_CONTROL);
        TestTypeText("8"); // still reaches the focused field
        TestKeyPress(VK_TAB); // the dialog keyboard still works
        TestTypeText("x");
        static_cast<KeysDlg&>(self).typed = true;
    };
    d.done = [&](SettingsDlg& self) {
        countText = Item(self, kCount);
        TestKeyPress(VK_ESCAPE);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.copies, 1);
    EXPECT_EQ(countText, "8"); // the control never saw the Ctrl+C character
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The idle count starts at 0 on an empty queue; a zero answer ends the idle calls.
    EXPECT_EQ(d.idleCounts, (std::vector<LONG>{0, 1, 2}));
}
