// Every standard box is a dialog pane of the program's own controls: its buttons are dialog
// buttons, its text a text control, its icon an icon control, its field an edit control. Each
// box kind answers the keys a person presses: Enter the default button, Esc the cancel answer,
// Tab walks the buttons (and the field) with Enter pressing the one reached, Alt+letter the
// mnemonic.
#include "ShellFixture.h"

#include "framework/Controls.h"
#include "framework/Dialogs.h"
#include "framework/Progress.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

enum BoxKeysKind { kBoxKeysAlert, kBoxKeysSave, kBoxKeysDiscard, kBoxKeysYesNo, kBoxKeysChoice3,
    kBoxKeysChoice6, kBoxKeysText };

// 'E' Enter, 'X' Esc, 'T' Tab, 'S' Shift+Tab, a lower-case letter: Alt with it, '=' types
// "Walls" into the field that has the focus.
struct BoxKeysCase {
    BoxKeysKind kind;
    const char* keys;
    int result;
    const char* buffer; // the text box's buffer afterwards; null for the other boxes
};

// What the box was made of and where the keyboard focus was when it came up.
struct BoxKeysSeen {
    bool shown = false;
    bool ownControls = true; // every window is one of the pane's controls
    int buttons = 0, labels = 0, icons = 0, edits = 0;
    std::string focused; // the focused control's caption, "edit" for the field
    std::string defaultCaption;
};

BoxKeysSeen g_boxKeysSeen;
const char* g_boxKeysInput = nullptr;

void BoxKeysLook(ModalDialog* d)
{
    BoxKeysSeen& seen = g_boxKeysSeen;
    seen.shown = true;
    ControlList* list = d->GetControls();
    std::vector<HWND> own;
    for (int i = 0; i < list->GetCount(); ++i) {
        Control* c = list->At(i);
        if (HWND h = c->GetWindow())
            own.push_back(h);
        if (auto* button = dynamic_cast<DialogButton*>(c)) {
            ++seen.buttons;
            if (button->GetWindow() && button->GetWindow() == GetFocus())
                seen.focused = button->GetCaption();
            if (button->IsDefault())
                seen.defaultCaption = button->GetCaption();
        } else if (auto* edit = dynamic_cast<EditControl*>(c)) {
            ++seen.edits;
            if (edit->GetWindow() && edit->GetWindow() == GetFocus())
                seen.focused = "edit";
        } else if (dynamic_cast<TextControl*>(c)) {
            ++seen.labels;
        } else if (dynamic_cast<IconControl*>(c)) {
            ++seen.icons;
        }
    }
    for (HWND child = GetWindow(d->GetHWND(), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT))
        if (std::find(own.begin(), own.end(), child) == own.end())
            seen.ownControls = false;
    for (const char* p = g_boxKeysInput; *p; ++p) {
        switch (*p) {
        case 'E':
            TestKeyPress(VK_RETURN);
            break;
        case 'X':
            TestKeyPress(VK_ESCAPE);
            break;
        case 'T':
            TestKeyPress(VK_TAB);
            break;
        case 'S':
            TestKeyDown(VK_SHIFT);
            TestKeyPress(VK_TAB);
            TestKeyUp(VK_SHIFT);
            break;
        case '=':
            TestTypeText("Walls");
            break;
        default:
            shelltest::AltKey(std::toupper((unsigned char)*p));
            break;
        }
    }
}

class BoxKeysTest : public ShellTest, public ::testing::WithParamInterface<BoxKeysCase> {};

TEST_P(BoxKeysTest, KeysReachTheRightButton)
{
    const BoxKeysCase& c = GetParam();
    ASSERT_EQ(Start(""), 0);
    g_boxKeysSeen = BoxKeysSeen();
    g_boxKeysInput = c.keys;
    OnNextBox(BoxKeysLook);
    char buffer[16];
    std::strcpy(buffer, "Layer 1");
    const char* message = "Texture \"w\" already exists. Use the old or new texture?";
    int got = -99;
    // What each kind is made of: buttons, labels, icons, fields, and its default button.
    struct Parts {
        int buttons, labels, icons, edits;
        const char* defaultCaption;
    } parts{};
    switch (c.kind) {
    case kBoxKeysAlert:
        got = (new AlertDialog())->Run("Disk is full.");
        parts = {1, 1, 1, 0, "OK"};
        break;
    case kBoxKeysSave:
        got = AskSaveChanges("Castle.GWX");
        parts = {3, 1, 1, 0, "&Yes"};
        break;
    case kBoxKeysDiscard:
        got = AskDiscardChanges("Castle.GWX");
        parts = {2, 1, 1, 0, "&Yes"};
        break;
    case kBoxKeysYesNo:
        got = AskYesNo("Delete the layer?", "&Keep", "&Remove", 0);
        parts = {2, 1, 1, 0, "&Remove"};
        break;
    case kBoxKeysChoice3:
        got = ChoiceBox3(message, "Use &New", "Use &Old", "&Rename New", 0);
        parts = {3, 1, 0, 0, "Use &Old"};
        break;
    case kBoxKeysChoice6:
        got = ChoiceBox6(message, "Use &New", "Use &Old", "&Rename New", "Use &All New",
            "Use All O&ld", "Rename All Ne&w", 0);
        parts = {6, 1, 0, 0, "Use &Old"};
        break;
    case kBoxKeysText:
        got = AskText("New Layer", "Layer Name", buffer, sizeof buffer, 1);
        parts = {2, 1, 0, 1, "OK"};
        break;
    }
    const BoxKeysSeen& seen = g_boxKeysSeen;
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(got, c.result);
    EXPECT_TRUE(seen.ownControls);
    EXPECT_EQ(seen.buttons, parts.buttons);
    EXPECT_EQ(seen.labels, parts.labels);
    EXPECT_EQ(seen.icons, parts.icons);
    EXPECT_EQ(seen.edits, parts.edits);
    EXPECT_EQ(seen.defaultCaption, parts.defaultCaption);
    // The focus starts on the default button, or in the field of a text box.
    EXPECT_EQ(seen.focused, c.kind == kBoxKeysText ? "edit" : parts.defaultCaption);
    if (c.buffer) {
        EXPECT_STREQ(buffer, c.buffer);
    }
    EXPECT_EQ(ModalDialog::Current(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxKeysTest,
    ::testing::Values(BoxKeysCase{kBoxKeysAlert, "E", 1, nullptr},
        BoxKeysCase{kBoxKeysAlert, "X", 1, nullptr},
        BoxKeysCase{kBoxKeysAlert, "TE", 1, nullptr},
        BoxKeysCase{kBoxKeysSave, "E", 1, nullptr}, BoxKeysCase{kBoxKeysSave, "n", 2, nullptr},
        BoxKeysCase{kBoxKeysSave, "X", 3, nullptr}, BoxKeysCase{kBoxKeysSave, "TE", 2, nullptr},
        BoxKeysCase{kBoxKeysSave, "TTTE", 1, nullptr},
        BoxKeysCase{kBoxKeysSave, "SE", 3, nullptr},
        BoxKeysCase{kBoxKeysDiscard, "E", 1, nullptr},
        BoxKeysCase{kBoxKeysDiscard, "X", 0, nullptr},
        BoxKeysCase{kBoxKeysDiscard, "TE", 0, nullptr},
        BoxKeysCase{kBoxKeysDiscard, "ny", 0, nullptr},
        BoxKeysCase{kBoxKeysYesNo, "E", 1, nullptr}, BoxKeysCase{kBoxKeysYesNo, "k", 0, nullptr},
        BoxKeysCase{kBoxKeysYesNo, "r", 1, nullptr}, BoxKeysCase{kBoxKeysYesNo, "X", 0, nullptr},
        BoxKeysCase{kBoxKeysYesNo, "TE", 0, nullptr},
        BoxKeysCase{kBoxKeysChoice3, "E", 2, nullptr},
        BoxKeysCase{kBoxKeysChoice3, "r", 3, nullptr},
        BoxKeysCase{kBoxKeysChoice3, "TE", 3, nullptr},
        // Esc has no answer in a choice box: it stays up until a button is pressed.
        BoxKeysCase{kBoxKeysChoice3, "XE", 2, nullptr},
        BoxKeysCase{kBoxKeysChoice6, "E", 2, nullptr},
        BoxKeysCase{kBoxKeysChoice6, "TTE", 4, nullptr},
        BoxKeysCase{kBoxKeysChoice6, "w", 6, nullptr},
        BoxKeysCase{kBoxKeysText, "=E", 1, "Walls"},
        BoxKeysCase{kBoxKeysText, "=X", 0, "Layer 1"},
        BoxKeysCase{kBoxKeysText, "=TE", 1, "Walls"},
        BoxKeysCase{kBoxKeysText, "=TTE", 0, "Layer 1"},
        BoxKeysCase{kBoxKeysText, "TTT=E", 1, "Walls"}));

} // namespace

namespace {

// A box answered while a long operation runs (a texture conflict during an open) ends only its
// own loop: the operation's next step goes on instead of taking a second end-of-dialog command
// for a press of its Cancel button.
TEST_F(ShellTest, ABoxAnsweredDuringAnOperationLeavesItRunning)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        const char* name;
        std::function<int()> ask;
        int result;
    };
    const std::vector<Case> cases = {
        {"a dialog button of the control classes",
            [] {
                auto* dialog = new ModalDialog();
                RECT r;
                ModalDialog::FitRect(&r, 200, 100, 0);
                dialog->Init(&r);
                auto* ok = new DialogButton();
                const RECT b{20, 40, 100, 68};
                ok->SetRect(&b);
                ok->SetCaption("OK");
                ok->SetRefValue(IDOK);
                ok->SetResult(5);
                dialog->AddControl(ok);
                dialog->SetFocusControl(ok);
                dialog->SetBuilt(1);
                dialog->Show();
                const int result = dialog->Run();
                dialog->CloseDialog();
                return result;
            },
            5},
        {"the two-button question", [] { return AskYesNo("Go on?", "Cancel", "OK", 0); }, 1},
        {"the choice box",
            [] { return ChoiceBox3("Texture \"w\" exists.", "Use New", "Use Old", "Rename", 3); },
            2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Progress_Open(), 0);
        Progress_SetMessage("Kelbor Gridwork");
        Progress_SetLine1("Reading: castle.GWX");
        Progress_SetTotal(10);
        Progress_SetValue(0);
        Progress_Show();
        OnNextBox([](ModalDialog*) { TestKeyPress(VK_RETURN); });
        EXPECT_EQ(c.ask(), c.result);
        Progress_SetValue(1);
        EXPECT_EQ(Progress_Step(0), 0);
        EXPECT_EQ(ProgressStopped(), 0);
        Progress_Close();
    }
}

// A box whose window is closed while it runs (its close box, or the program told to end) ends
// answering 0, and is closed by its caller rather than destroyed under it.
TEST_F(ShellTest, ABoxClosedByItsWindowWhileItRunsIsLeftAlone)
{
    ASSERT_EQ(Start(""), 0);
    OnNextBox([](ModalDialog* d) {
        ASSERT_NE(d->GetWindow(), nullptr);
        PostMessageA(d->GetWindow()->GetHWND(), WM_CLOSE, 0, 0);
    });
    const int answer = AskSaveChanges("Castle.GWX");
    EXPECT_EQ(answer, 0);
}

} // namespace
