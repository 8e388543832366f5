// The editor's own controls made from a dialog layout in a pane of the running editor: one per
// item that has one, at the item's place moved by the page origin, with its text, identifier,
// font and state; taken out and made again alike.
#include "ShellFixture.h"
#include "framework/ColorPalette.h"
#include "framework/Controls.h"
#include "framework/DialogTemplate.h"

#include <map>
#include <string>

namespace {

// Whether a control is of the named class.
bool Is(const std::string& type, Control* c)
{
    // Every cast is tried on each call. A cast also succeeds for a derived class, so one control
    // can answer to several names: a DialogButton passes as a PushButton too, and an EditControl
    // as a TextControl.
    const std::map<std::string, bool> kinds = {
        {"PushButton", dynamic_cast<PushButton*>(c) != nullptr},
        {"CheckBox", dynamic_cast<CheckBox*>(c) != nullptr},
        {"RadioButton", dynamic_cast<RadioButton*>(c) != nullptr},
        {"GroupBox", dynamic_cast<GroupBox*>(c) != nullptr},
        {"EditControl", dynamic_cast<EditControl*>(c) != nullptr},
        {"TextControl", dynamic_cast<TextControl*>(c) != nullptr},
        {"ListBoxControl", dynamic_cast<ListBoxControl*>(c) != nullptr},
        {"ComboControl", dynamic_cast<ComboControl*>(c) != nullptr},
        {"RealField", dynamic_cast<RealField*>(c) != nullptr},
        {"IntegerField", dynamic_cast<IntegerField*>(c) != nullptr},
        {"GroupFrame", dynamic_cast<GroupFrame*>(c) != nullptr},
        {"DialogButton", dynamic_cast<DialogButton*>(c) != nullptr},
        {"ColorSwatchButton", dynamic_cast<ColorSwatchButton*>(c) != nullptr},
    };
    auto it = kinds.find(type);
    // A name that is not in the map gives false, so a misspelt type in a test's table fails
    // instead of passing unnoticed.
    return it != kinds.end() && it->second;
}

// Holds one template and the pane its controls are put in. A test calls Open first, then loads the
// template, then creates the controls.
class DialogControlsTest : public ShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(10, 10, 610, 410, "Layout");
        ASSERT_NE(window, nullptr);
        pane = new Pane(0);
        window->AddPane(pane);
        window->Show();
        Pump();
        before = pane->GetControls()->GetCount();
    }
    void TearDown() override
    {
        // Comes before the base class's TearDown, and also serves a test that ends with its
        // controls still in the pane.
        t.Free();
        ShellTest::TearDown();
    }
    // Files the template's controls by identifier. If two share one, the later in the list
    // replaces the earlier, so lookups need distinct identifiers.
    std::map<int, Control*> ById()
    {
        std::map<int, Control*> out;
        for (Control* c : t.controls)
            out[c->GetId()] = c;
        return out;
    }

    DialogTemplate t;
    Window* window = nullptr;
    Pane* pane = nullptr;
    // The pane's control count at the end of Open. Later counts are measured from it, not from
    // zero.
    int before = 0;
};

TEST_F(DialogControlsTest, EachItemBecomesItsControlAtItsPlace)
{
    Open();
    // Load reports success with 0, while CreateControls reports it with 1.
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7001), nullptr), 0);
    // The vertical origin comes first. The two numbers differ so that a swap would show: an item
    // at left 7, top 5 has to land at left 27, top 15.
    ASSERT_EQ(t.CreateControls(pane, 10, 20), 1);
    EXPECT_EQ(t.originY, 10);
    EXPECT_EQ(t.originX, 20);
    // Pictures, custom items of no kind, and tab strips outside a tabbed dialog make nothing.
    ASSERT_EQ(t.controls.size(), 17u);
    EXPECT_EQ(pane->GetControls()->GetCount(), before + 17);
    // There are 17 rows with distinct identifiers, as many as the controls made, so each control
    // is accounted for. The group frame is found under 0.
    const struct {
        int id;
        const char* type;
        const char* text;
    } want[] = {{101, "PushButton", "Apply"}, {102, "PushButton", "OK"},
        {103, "CheckBox", "Locked"}, {104, "RadioButton", "Inside"}, {105, "GroupBox", "Where"},
        {106, "EditControl", ""}, {107, "TextControl", "Name:"}, {108, "ListBoxControl", ""},
        {109, "ComboControl", ""}, {111, "PushButton", "Left text"}, {124, "RealField", "1.5"},
        {125, "IntegerField", "12"}, {0, "GroupFrame", ""}, {127, "DialogButton", "Done"},
        {128, "DialogButton", "Go"}, {122, "ColorSwatchButton", "Colour"},
        {123, "ColorSwatchButton", "Colour"}};
    std::map<int, Control*> made = ById();
    for (const auto& w : want) {
        SCOPED_TRACE(w.id);
        ASSERT_TRUE(made.count(w.id));
        Control* c = made[w.id];
        EXPECT_TRUE(Is(w.type, c));
        // A row with empty text leaves a button's caption unchecked.
        if (auto* b = dynamic_cast<ButtonControl*>(c); b && *w.text) {
            EXPECT_STREQ(b->GetCaption(), w.text);
        }
        if (auto* text = dynamic_cast<TextControl*>(c)) {
            // Filled beforehand so that an expected empty text, as for 106, proves GetText wrote
            // the terminator.
            char buffer[64] = "junk";
            text->GetText(buffer, sizeof buffer);
            EXPECT_STREQ(buffer, w.text);
        }
        FontSpec f;
        c->GetFont(&f);
        EXPECT_EQ(f.number, 1);
        EXPECT_EQ(f.size, 9);
        EXPECT_STREQ(f.name, "MS Sans Serif");
    }
    // Every control stands at its item's rectangle moved by the origin.
    for (int32_t i = 0; i < t.ItemCount(); i++) {
        DialogItem* item = nullptr;
        t.GetItem(i, &item);
        // An item whose nonzero identifier has no control made nothing and is passed over.
        // Identifier 0 goes on, because the group frame's control is filed under it.
        if (item->id != 0 && !made.count(item->id))
            continue;
        Control* c = item->kind == kItemGroupFrame ? made[0] : made[item->id];
        RECT r;
        c->GetRect(&r);
        EXPECT_EQ(r.left, item->rect.left + 20) << item->id;
        EXPECT_EQ(r.top, item->rect.top + 10) << item->id;
        EXPECT_EQ(r.right, item->rect.right + 20) << item->id;
        EXPECT_EQ(r.bottom, item->rect.bottom + 10) << item->id;
    }
    // The default buttons: a default push button, and a dialog button of low byte 9.
    EXPECT_FALSE(dynamic_cast<PushButton*>(made[101])->IsDefault());
    EXPECT_TRUE(dynamic_cast<PushButton*>(made[102])->IsDefault());
    EXPECT_FALSE(dynamic_cast<PushButton*>(made[127])->IsDefault());
    EXPECT_TRUE(dynamic_cast<PushButton*>(made[128])->IsDefault());
    // Low byte 4 puts the swatch at the right end.
    auto* left = dynamic_cast<ColorSwatchButton*>(made[122]);
    auto* right = dynamic_cast<ColorSwatchButton*>(made[123]);
    ASSERT_TRUE(left && right);
    // The swatch's outer edge lies 48 beyond the text: with text starting at 68, the left swatch
    // starts at 20.
    EXPECT_EQ(left->SwatchRect().left, left->TextRect().left - 48);
    EXPECT_EQ(right->SwatchRect().right, right->TextRect().right + 48);
    // A disabled item's control is disabled.
    EXPECT_EQ(made[106]->IsEnabled(), 0);
    EXPECT_NE(made[101]->IsEnabled(), 0);
}

TEST_F(DialogControlsTest, RemovedAndMadeAgainTheControlsComeBackAlike)
{
    Open();
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7001), nullptr), 0);
    ASSERT_EQ(CreatePointerList(&t), 1);
    ASSERT_EQ(t.CreateControls(pane, 0, 0), 1);
    ASSERT_EQ(t.radioGroup->size(), 1u); // the radio button joined the template's group
    // Identifiers and rectangles in creation order. The second round is compared index by index,
    // so the order has to come back as well.
    std::vector<std::pair<int, RECT>> first;
    for (Control* c : t.controls) {
        RECT r;
        c->GetRect(&r);
        first.emplace_back(c->GetId(), r);
    }
    EXPECT_EQ(t.RemoveControls(pane), 1);
    EXPECT_EQ(pane->GetControls()->GetCount(), before);
    EXPECT_TRUE(t.controls.empty());
    ASSERT_NE(t.radioGroup, nullptr); // a fresh group for the controls made next
    EXPECT_TRUE(t.radioGroup->empty());
    // With the list already empty there is nothing to take out, and the answer is 0 instead of 1.
    EXPECT_EQ(t.RemoveControls(pane), 0);
    ASSERT_EQ(t.CreateControls(pane, 0, 0), 1);
    ASSERT_EQ(t.controls.size(), first.size());
    for (size_t i = 0; i < first.size(); i++) {
        RECT r;
        t.controls[i]->GetRect(&r);
        EXPECT_EQ(t.controls[i]->GetId(), first[i].first);
        EXPECT_TRUE(EqualRect(&r, &first[i].second)) << first[i].first;
    }
    // A button left over from the first round would make this 2.
    EXPECT_EQ(t.radioGroup->size(), 1u);
    EXPECT_EQ(t.RemoveControls(pane), 1);
}

TEST_F(DialogControlsTest, LongCaptionsAreCutAndEmptyLayoutsMakeNothing)
{
    Open();
    // A push button with a 300-character caption and a disabled picture.
    std::vector<BYTE> b;
    // Low byte first, as Windows resources store numbers: 0x1234 becomes 34 12.
    auto word = [&](unsigned v) {
        b.push_back(BYTE(v & 0xFF));
        b.push_back(BYTE(v >> 8));
    };
    auto dword = [&](DWORD v) {
        word(v & 0xFFFF);
        word(v >> 16);
    };
    // The dialog header: style, extended style, two items, position and size. The three zero words
    // after it mean no menu, the default window class and no title. Without DS_SETFONT in the
    // style, no font fields follow.
    dword(WS_POPUP), dword(0), word(2), word(0), word(0), word(200), word(100);
    word(0), word(0), word(0);
    auto item = [&](DWORD style, unsigned id, unsigned atom, const std::string& text) {
        // Each item must start on a multiple of four bytes. The header takes 24, so the first item
        // needs no padding; that item takes 626 and ends at 650, so two zero bytes go before the
        // second.
        while (b.size() % 4)
            b.push_back(0);
        dword(style), dword(0), word(4), word(4), word(100), word(14), word(id);
        // 0xFFFF says that a predefined class number follows in place of a class name: 0x80 is a
        // button, 0x82 a static control.
        word(0xFFFF), word(atom);
        for (char c : text)
            word(BYTE(c));
        // The first zero word ends the text, the second says that no creation data follows.
        word(0);
        word(0);
    };
    item(WS_CHILD | WS_TABSTOP, 7, 0x80, std::string(300, 'a'));
    item(WS_CHILD | WS_DISABLED | 0x0E, 8, 0x82, "");
    ASSERT_EQ(t.LoadFromBytes(b.data(), b.size(), nullptr), 0);
    ASSERT_EQ(t.CreateControls(pane, 0, 0), 1);
    ASSERT_EQ(t.controls.size(), 1u);
    auto* button = dynamic_cast<PushButton*>(t.controls[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::string(button->GetCaption()), std::string(255, 'a'));
    EXPECT_EQ(t.RemoveControls(pane), 1);

    DialogTemplate empty;
    EXPECT_EQ(empty.Load(MAKEINTRESOURCE(7999), nullptr), kTemplateMissing);
    // Creating from a template that failed to load still returns 1, so that result alone does not
    // show that a control was made.
    EXPECT_EQ(empty.CreateControls(pane, 5, 5), 1);
    EXPECT_TRUE(empty.controls.empty());
    EXPECT_EQ(pane->GetControls()->GetCount(), before);
}

} // namespace
