// The program's own controls in a pane of the running editor, driven by mouse and keys.
#include "ControlsFixture.h"

#include <cstring>

namespace {

using Change = ControlPane::Change;

// ---------------------------------------------------------------------------------------------
// Buttons: clicks, Enter, Escape and mnemonics.

struct ButtonCase {
    const char* name;
    // 'c' click Apply, 'm' Alt+P (Preview), 'o' click OK, 'x' click Cancel, 'e' Enter in the
    // edit field, 's' Escape, 'd' Alt+D (Done, a dialog button with its own result)
    const char* input;
    int ended; // a dialog button ended the loop
    int result; // the dialog result, -999 when none
    std::vector<Change> changes;
};

class ButtonCases : public ControlsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonCases, InputReachesTheRightButton)
{
    const ButtonCase& c = GetParam();
    OpenDialog();
    auto* edit = Add(new EditControl(), RECT{20, 20, 200, 44}, 30);
    auto* apply = Add(new PushButton(), RECT{20, 60, 110, 84}, 10);
    apply->SetCaption("Apply");
    auto* preview = Add(new PushButton(), RECT{120, 60, 210, 84}, 11);
    preview->SetCaption("&Preview");
    auto* done = Add(new DialogButton(), RECT{220, 60, 310, 84}, 12);
    done->SetCaption("&Done");
    done->SetResult(77);
    auto* ok = Add(new DialogButton(), RECT{20, 240, 110, 264}, 1);
    ok->SetCaption("OK");
    ok->SetRefValue(ButtonControl::CaptionResult("OK"));
    auto* cancel = Add(new DialogButton(), RECT{120, 240, 210, 264}, 2);
    cancel->SetCaption("Cancel");
    cancel->SetRefValue(ButtonControl::CaptionResult("Cancel"));
    cancel->SetResult(0);
    ShowDialog();
    ASSERT_TRUE(edit->GetWindow() && apply->GetWindow() && ok->GetWindow());
    ClickOn(edit->GetWindow());
    for (const char* p = c.input; *p; ++p) {
        switch (*p) {
        case 'c':
            ClickOn(apply->GetWindow());
            break;
        case 'm':
            PressAlt('P');
            break;
        case 'd':
            PressAlt('D');
            break;
        case 'o':
            ClickOn(ok->GetWindow());
            break;
        case 'x':
            ClickOn(cancel->GetWindow());
            break;
        case 'e':
            TestKeyPress(VK_RETURN);
            break;
        case 's':
            TestKeyPress(VK_ESCAPE);
            break;
        }
    }
    EXPECT_EQ(RunDialog(), c.ended);
    EXPECT_EQ(pane->result, c.result);
    // The edit field's loss of focus (43) is its own notification; the buttons' are the rest.
    std::vector<Change> buttons;
    for (const Change& ch : pane->changes)
        if (ch.id != 30)
            buttons.push_back(ch);
    EXPECT_EQ(buttons, c.changes);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ButtonCases,
    ::testing::Values(ButtonCase{"ClickPushButton", "c", 0, -999, {{10, 0, 0}}},
        ButtonCase{"MnemonicPushButton", "m", 0, -999, {{11, 0, 0}}},
        ButtonCase{"TwoClicksTwoNotices", "cc", 0, -999, {{10, 0, 0}, {10, 0, 0}}},
        ButtonCase{"ClickOkEndsWithItsId", "o", 1, 1, {{1, 0, 0}}},
        ButtonCase{"EnterPressesOk", "e", 1, 1, {{1, 0, 0}}},
        ButtonCase{"EscapePressesCancel", "s", 1, 0, {{2, 0, 0}}},
        ButtonCase{"ClickCancel", "x", 1, 0, {{2, 0, 0}}},
        ButtonCase{"MnemonicDialogButtonGivesItsResult", "d", 1, 77, {{12, 0, 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(CaptionResult, StandardCaptionsOnlyAsWritten)
{
    const struct {
        const char* caption;
        int id;
    } cases[] = {{"OK", 1}, {"Cancel", 2}, {"&Yes", 6}, {"&No", 7}, {"ok", 5011}, {"Yes", 5011},
        {"&Cancel", 5011}, {"", 5011}, {nullptr, 5011}};
    for (const auto& c : cases)
        EXPECT_EQ(ButtonControl::CaptionResult(c.caption), c.id)
            << (c.caption ? c.caption : "null");
}

// ---------------------------------------------------------------------------------------------
// Check boxes and radio buttons.

struct ToggleCase {
    const char* name;
    const char* input; // '1' '2' '3' click radio n, 'g' click the check box, 'G' Alt+G
    int radio[3];
    int check;
    std::vector<int> noticeIds;
};

class ToggleCases : public ControlsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleCases, OneRadioOfTheGroupAndTheCheckBoxFollowTheClicks)
{
    const ToggleCase& c = GetParam();
    OpenDialog();
    auto* group = new RadioButtonGroup();
    RadioButton* radios[3];
    const char* names[] = {"North", "East", "South"};
    for (int i = 0; i < 3; ++i) {
        radios[i] = Add(new RadioButton(), RECT{20, 20 + 28 * i, 160, 44 + 28 * i}, 40 + i);
        radios[i]->SetCaption(names[i]);
        radios[i]->SetGroup(group);
    }
    auto* grid = Add(new CheckBox(), RECT{200, 20, 340, 44}, 50);
    grid->SetCaption("&Grid");
    ShowDialog();
    // Only the first of the group starts a group and is a tab stop.
    EXPECT_TRUE(radios[0]->GetStyle() & WS_GROUP);
    EXPECT_TRUE(radios[0]->GetStyle() & WS_TABSTOP);
    EXPECT_FALSE(radios[1]->GetStyle() & (WS_GROUP | WS_TABSTOP));
    // The keyboard focus starts on the group, as a dialog puts it on its first control.
    radios[0]->SetFocus();
    for (const char* p = c.input; *p; ++p) {
        if (*p >= '1' && *p <= '3')
            ClickOn(radios[*p - '1']->GetWindow());
        else if (*p == 'g')
            ClickOn(grid->GetWindow());
        else if (*p == 'G')
            PressAlt('G');
    }
    EXPECT_EQ(RunDialog(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(radios[i]->GetValue(), c.radio[i]) << i;
        EXPECT_EQ(SendMessageA(radios[i]->GetWindow(), BM_GETCHECK, 0, 0), c.radio[i]) << i;
    }
    EXPECT_EQ(grid->GetValue(), c.check);
    std::vector<int> ids;
    for (const Change& ch : pane->changes)
        ids.push_back(ch.id);
    EXPECT_EQ(ids, c.noticeIds);
}

INSTANTIATE_TEST_SUITE_P(Toggles, ToggleCases,
    ::testing::Values(ToggleCase{"SecondRadio", "2", {0, 1, 0}, 0, {41}},
        ToggleCase{"ThirdThenFirst", "31", {1, 0, 0}, 0, {42, 40}},
        ToggleCase{"SameRadioTwice", "22", {0, 1, 0}, 0, {41, 41}},
        ToggleCase{"CheckBoxOn", "g", {0, 0, 0}, 1, {50}},
        ToggleCase{"CheckBoxOnOff", "gg", {0, 0, 0}, 0, {50, 50}},
        ToggleCase{"CheckBoxByMnemonic", "G", {0, 0, 0}, 1, {50}},
        ToggleCase{"RadioAndCheck", "g3", {0, 0, 1}, 1, {50, 42}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ControlsTest, RadioGroupGoesWithItsLastButton)
{
    OpenDialog();
    auto* group = new RadioButtonGroup();
    auto* a = Add(new RadioButton(), RECT{20, 20, 160, 44}, 1);
    auto* b = Add(new RadioButton(), RECT{20, 50, 160, 74}, 2);
    a->SetGroup(group);
    b->SetGroup(group);
    ASSERT_EQ(group->size(), 2u);
    pane->RemoveControl(a);
    a->Destroy();
    ASSERT_EQ(group->size(), 1u);
    EXPECT_EQ(group->front(), b);
    // b is now the first of the group: it starts it.
    EXPECT_TRUE(b->GetStyle() & WS_GROUP);
    // The sanitiser reports the group's memory if the last button does not free it.
    pane->RemoveControl(b);
    b->Destroy();
}

// ---------------------------------------------------------------------------------------------
// Edit fields: typing, Tab walking the tab stops, the text as stored and read.

TEST_F(ControlsTest, TabWalksTheFieldsAndEachLossOfFocusIsNoticed)
{
    OpenDialog();
    auto* first = Add(new EditControl(), RECT{20, 20, 200, 44}, 60);
    auto* check = Add(new CheckBox(), RECT{20, 60, 200, 84}, 61);
    check->SetCaption("Snap");
    auto* second = Add(new EditControl(), RECT{20, 100, 200, 124}, 62);
    auto* multi = Add(new EditControl(kEditMultiLine), RECT{220, 20, 400, 124}, 63);
    ShowDialog();
    EXPECT_TRUE(GetWindowLongA(multi->GetWindow(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(GetWindowLongA(first->GetWindow(), GWL_STYLE) & ES_MULTILINE);

    ClickOn(first->GetWindow());
    TestTypeText("Hall");
    const struct {
        HWND focus;
        std::vector<int> noticeIds;
    } steps[] = {
        {check->GetWindow(), {60}},
        {second->GetWindow(), {60}},
        {multi->GetWindow(), {60, 62}},
        {first->GetWindow(), {60, 62, 63}},
    };
    EXPECT_EQ(RunDialog(), 0);
    EXPECT_EQ(GetFocus(), first->GetWindow());
    for (const auto& s : steps) {
        TestKeyPress(VK_TAB);
        EXPECT_EQ(RunDialog(), 0);
        EXPECT_EQ(GetFocus(), s.focus);
        std::vector<int> ids;
        for (const Change& ch : pane->changes) {
            ids.push_back(ch.id);
            EXPECT_EQ(ch.key, kEditLostFocusKey);
        }
        EXPECT_EQ(ids, s.noticeIds);
    }
    char text[64];
    first->GetText(text, sizeof text);
    EXPECT_STREQ(text, "Hall");
}

TEST_F(ControlsTest, TextSurvivesDetachingAndQuotesAreLeftOut)
{
    OpenDialog();
    auto* edit = Add(new EditControl(), RECT{20, 20, 200, 44}, 1);
    edit->SetText("before");
    ShowDialog();
    EXPECT_EQ(WindowText(edit->GetWindow()), "before");
    TypeInto(edit, "a\"b");
    EXPECT_EQ(RunDialog(), 0);
    EXPECT_EQ(WindowText(edit->GetWindow()), "a\"b");
    char text[16];
    edit->GetText(text, sizeof text);
    EXPECT_STREQ(text, "ab");
    // Detached: the window goes, the text stays.
    dialog->RemovePane(pane);
    EXPECT_EQ(edit->GetWindow(), nullptr);
    EXPECT_EQ(edit->StoredText(), "a\"b");
    EXPECT_EQ(edit->GetTextLength(), 3);
    dialog->AddPane(pane);
    ASSERT_TRUE(edit->GetWindow());
    EXPECT_EQ(WindowText(edit->GetWindow()), "a\"b");
}

// A buffer handed to GetText is never written past its size: long text is cut.
TEST_F(ControlsTest, GetTextCutsToTheBuffer)
{
    OpenDialog();
    auto* edit = Add(new EditControl(), RECT{20, 20, 300, 44}, 1);
    auto* label = Add(new TextControl(), RECT{20, 60, 300, 84}, 2);
    label->SetText("Label text longer than the buffer");
    ShowDialog();
    TypeInto(edit, "0123456789abcdefghij");
    EXPECT_EQ(RunDialog(), 0);
    const struct {
        TextControl* control;
        int size;
        const char* expected;
    } cases[] = {{edit, 8, "0123456"}, {edit, 1, ""}, {edit, 21, "0123456789abcdefghij"},
        {edit, 64, "0123456789abcdefghij"}, {label, 6, "Label"}, {label, 1, ""}};
    for (const auto& c : cases) {
        char buffer[80];
        std::memset(buffer, 'Z', sizeof buffer);
        c.control->GetText(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        for (int i = c.size; i < (int)sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 'Z') << "written past " << c.size << " at " << i;
    }
    // Text longer than the window keeps (255 characters) is cut there, not past the buffer.
    std::string longText(400, 'x');
    edit->SetText(longText.c_str());
    char big[512];
    std::memset(big, 'Z', sizeof big);
    edit->GetText(big, sizeof big);
    EXPECT_LE(std::strlen(big), 255u);
}

// ---------------------------------------------------------------------------------------------
// Number fields.

// A range-checked field beside an edit control, in a shown dialog.
class FieldCheckTest : public ControlsTest {
protected:
    // Types into the field and tabs to the next control: no dialog button ends the dialog, the
    // focus moves on and the field shows `textAfter`, with as many alerts as said.
    void TypeAndTab(EditControl* field, EditControl* next, const char* typed,
        const std::string& textAfter, int alerts)
    {
        TypeInto(field, typed);
        TestKeyPress(VK_TAB);
        EXPECT_EQ(RunDialog(), 0);
        EXPECT_EQ(GetFocus(), next->GetWindow());
        EXPECT_EQ(WindowText(field->GetWindow()), textAfter);
        EXPECT_EQ((int)Alerts().size(), alerts);
    }
};

struct IntegerCase {
    const char* name;
    const char* typed;
    int32_t min, max;
    const char* textAfter; // what the field shows after Tab
    int alerts;
    int32_t number; // GetNumber afterwards
};

class IntegerCases : public FieldCheckTest, public ::testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerCases, TabChecksTheEntry)
{
    const IntegerCase& c = GetParam();
    IntegerField* field = OpenDialogWithWidthField(c.min, c.max);
    auto* other = Add(new EditControl(), RECT{20, 60, 200, 84}, 71);
    ShowDialog();
    TypeAndTab(field, other, c.typed, c.textAfter, c.alerts);
    if (c.alerts) {
        EXPECT_EQ(Alerts().back(),
            "Width out of range. (" + std::to_string(c.min) + " to " + std::to_string(c.max) + ")");
    }
    Alerts().clear();
    EXPECT_EQ(field->GetNumber(), c.number);
    // The pane heard of the loss of focus twice: from the field and after its check.
    ASSERT_EQ(pane->changes.size(), 2u);
    EXPECT_EQ(pane->changes[0], (Change{70, kEditLostFocusKey, 0}));
    EXPECT_EQ(pane->changes[1], (Change{70, kEditLostFocusKey, 0}));
}

INSTANTIATE_TEST_SUITE_P(Integers, IntegerCases,
    ::testing::Values(IntegerCase{"InRange", "7", 1, 10, "7", 0, 7},
        IntegerCase{"AboveRangeGivesThePreviousBack", "12", 1, 10, "5", 1, 5},
        IntegerCase{"BelowRange", "-3", 1, 10, "5", 1, 5},
        IntegerCase{"SpacesAreDropped", " 1 2", 1, 100, "12", 0, 12},
        IntegerCase{"Negative", "-40", -50, 50, "-40", 0, -40},
        IntegerCase{"TwoSigns", "--3", -50, 50, "5", 1, 5},
        IntegerCase{"SignAfterDigits", "3-", -50, 50, "5", 1, 5},
        IntegerCase{"Letters", "4x", 1, 10, "5", 1, 5},
        IntegerCase{"Limits", "10", 1, 10, "10", 0, 10}),
    [](const auto& test) { return std::string(test.param.name); });

// An out-of-range value keeps the dialog open and says so; OK then ends it with the value the
// field came back to.
TEST_F(ControlsTest, OkWithAnOutOfRangeValueKeepsTheDialogOpen)
{
    const struct {
        const char* name;
        char press; // 'o' click OK, 'e' Enter
    } cases[] = {{"click", 'o'}, {"enter", 'e'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts().clear();
        IntegerField* field = OpenDialogWithWidthField();
        auto* ok = Add(new DialogButton(), RECT{20, 240, 110, 264}, 1);
        ok->SetCaption("OK");
        ok->SetRefValue(IDOK);
        ShowDialog();
        TypeInto(field, "12");
        if (c.press == 'o')
            ClickOn(ok->GetWindow());
        else
            TestKeyPress(VK_RETURN);
        EXPECT_EQ(RunDialog(), 0) << "the dialog ended";
        EXPECT_EQ(pane->result, -999);
        ASSERT_EQ(Alerts().size(), 1u);
        EXPECT_EQ(Alerts()[0], "Width out of range. (1 to 10)");
        EXPECT_EQ(WindowText(field->GetWindow()), "5");
        // Pressed again, the value shown is taken.
        ClickOn(ok->GetWindow());
        EXPECT_EQ(RunDialog(), 1);
        EXPECT_EQ(pane->result, 1);
        EXPECT_EQ(field->GetNumber(), 5);
        EXPECT_EQ(Alerts().size(), 1u);
    }
}

TEST_F(ControlsTest, CancelIgnoresAnOutOfRangeValue)
{
    IntegerField* field = OpenDialogWithWidthField();
    auto* cancel = Add(new DialogButton(), RECT{20, 240, 110, 264}, 2);
    cancel->SetCaption("Cancel");
    cancel->SetRefValue(IDCANCEL);
    cancel->SetResult(0);
    ShowDialog();
    TypeInto(field, "12");
    TestKeyPress(VK_ESCAPE);
    EXPECT_EQ(RunDialog(), 1);
    EXPECT_EQ(pane->result, 0);
    EXPECT_TRUE(Alerts().empty());
}

// The field's label is copied into its own 256 bytes, cut to fit.
TEST(IntegerFieldLabel, LongLabelIsCut)
{
    IntegerField field;
    std::string label(600, 'L');
    field.SetLimits(0, 1, label.c_str());
    EXPECT_EQ(std::strlen(field.GetLabel()), 255u);
    field.SetLimits(0, 1, "Depth");
    EXPECT_STREQ(field.GetLabel(), "Depth");
    field.SetLimits(0, 1, nullptr); // no label given: the old one stays
    EXPECT_STREQ(field.GetLabel(), "Depth");
    EXPECT_STREQ(field.AllowedChars(), " 0123456789-");
}

struct RealCase {
    const char* name;
    const char* typed;
    const char* textAfter;
    int alerts;
    double number;
};

class RealCases : public FieldCheckTest, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealCases, EntriesAreNormalisedOrRefused)
{
    const RealCase& c = GetParam();
    OpenDialog();
    auto* field = Add(new RealField(), RECT{20, 20, 200, 44}, 80);
    field->SetLimits(-100.0f, 100.0f, 6, 4, "Scale");
    field->SetNumber(1.5f);
    auto* other = Add(new EditControl(), RECT{20, 60, 200, 84}, 81);
    ShowDialog();
    EXPECT_EQ(WindowText(field->GetWindow()), "1.5");
    TypeAndTab(field, other, c.typed, c.textAfter, c.alerts);
    if (c.alerts) {
        EXPECT_EQ(Alerts().back(), "Scale out of range. (-100.0000 to 100.0000)");
    }
    EXPECT_DOUBLE_EQ(field->GetNumber(), c.number);
}

INSTANTIATE_TEST_SUITE_P(Reals, RealCases,
    ::testing::Values(RealCase{"WholeGetsPointZero", "2", "2.0", 0, 2.0},
        RealCase{"TrailingZerosGo", "2.500", "2.5", 0, 2.5},
        RealCase{"PointAloneGetsZero", "2.", "2.0", 0, 2.0},
        RealCase{"EmptyIsZero", "", "0.0", 0, 0.0},
        RealCase{"Negative", "-12.25", "-12.25", 0, -12.25},
        RealCase{"OutOfRange", "250", "1.5", 1, 1.5}, RealCase{"TwoPoints", "1.2.3", "1.5", 1, 1.5},
        RealCase{"TwoSigns", "--1", "1.5", 1, 1.5},
        RealCase{"SignAfterDigits", "1-", "1.5", 1, 1.5}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RealFieldNumbers, SetNumberShowsTheShortestOfItsDecimals)
{
    const struct {
        float value;
        int width, decimals;
        const char* text;
    } cases[] = {{1.5f, 6, 4, "1.5"}, {2.0f, 6, 4, "2.0"}, {-0.25f, 6, 4, "-0.25"},
        {10.125f, 6, 2, " 10.12"}, {3.0f, 6, 0, "     3"}};
    for (const auto& c : cases) {
        RealField field;
        field.SetLimits(-1000, 1000, c.width, c.decimals, "");
        field.SetNumber(c.value);
        EXPECT_EQ(field.StoredText(), c.text) << c.value;
    }
}

} // namespace
