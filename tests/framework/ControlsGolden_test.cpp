// A dialog pane with one of every control kind, as a person sees it, compared pixel for pixel with
// a reviewed PNG beside this file. KELBOR_UPDATE_GOLDEN=1 writes a new picture instead.
#include "ControlsFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

namespace {

TEST_F(ControlsTest, PaneWithEveryControlKind)
{
    OpenDialog(1, 460, 330); // with its own vertical scroll bar
    auto* heading = Add(new TextControl(), RECT{12, 10, 300, 26}, 1);
    heading->SetText("Every control of the editor's own kind");
    auto* dimmed = Add(new TextControl(), RECT{310, 10, 420, 26}, 2);
    dimmed->SetText("Dimmed label");
    dimmed->SetEnabled(0);
    auto* name = Add(new StaticText(), RECT{12, 36, 80, 52}, 3);
    name->SetCaption("Name:");
    auto* edit = Add(new EditControl(), RECT{84, 32, 250, 54}, 4);
    edit->SetText("Cellar door");
    auto* width = Add(new IntegerField(), RECT{260, 32, 320, 54}, 5);
    width->SetNumber(12);
    auto* scale = Add(new RealField(), RECT{330, 32, 420, 54}, 6);
    scale->SetNumber(1.5f);
    auto* box = Add(new GroupBox(), RECT{12, 62, 200, 150}, 7);
    box->SetCaption("Facing");
    auto* group = new RadioButtonGroup();
    const char* facings[] = {"North", "East", "South"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = Add(new RadioButton(), RECT{24, 80 + 22 * i, 190, 100 + 22 * i}, 8 + i);
        radio->SetCaption(facings[i]);
        radio->SetGroup(group);
        radio->SetValue(i == 1);
    }
    auto* snap = Add(new CheckBox(), RECT{210, 66, 330, 86}, 11);
    snap->SetCaption("&Snap to grid");
    snap->SetValue(1);
    auto* list = Add(new ListBoxControl(), RECT{210, 92, 330, 170}, 12);
    auto* combo = Add(new ComboControl(), RECT{340, 66, 430, 160}, 13);
    auto* units = Add(new PopupMenuControl(), RECT{40, 170, 200, 186}, 14);
    units->AppendItem("Feet and inches");
    units->AppendItem("Metres");
    units->SetValue(1);
    auto* icon = Add(new IconControl(), RECT{350, 190, 382, 222}, 15);
    icon->SetIcon(32515); // the exclamation mark
    auto* apply = Add(new PushButton(), RECT{12, 250, 100, 274}, 16);
    apply->SetCaption("&Apply");
    auto* ok = Add(new DialogButton(), RECT{220, 250, 310, 274}, 17);
    ok->SetCaption("OK");
    ok->SetRefValue(ButtonControl::CaptionResult("OK"));
    ok->SetDefault(1);
    auto* cancel = Add(new DialogButton(), RECT{320, 250, 410, 274}, 18);
    cancel->SetCaption("Cancel");
    cancel->SetRefValue(ButtonControl::CaptionResult("Cancel"));
    ShowDialog();
    for (const char* s : {"Brick", "Wood", "Stone", "Slate"})
        list->AddString(s);
    SendMessageA(list->GetWindow(), LB_SETCURSEL, 1, 0);
    combo->SetValue(3);
    pane->Refresh(kDrawWhole);
    Pump();
    // The caret blinks in the focused field: the focus goes to the default button.
    ok->SetFocus();
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureWindow(dialog->GetHWND(), &shot));
    golden::Compare(shot, "pane_every_control.png");
}

} // namespace
