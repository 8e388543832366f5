// The Help ("About") and Edit menus of the start-up and document frames: captions, keys, the
// enable rules and what the items do.
#include "DesignShellFixture.h"

#include "framework/EditMenus.h"
#include "model/ChangeGroup.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class EditMenusTest : public DesignShellTest {
protected:
    void TearDown() override
    {
        ShowAboutHook = nullptr;
        ShowPreferencesHook = nullptr;
        Undo_Clear();
        DesignShellTest::TearDown();
    }
    template <typename T>
    T* Find(FrameWindow* frame)
    {
        for (Menu* m : *frame->OwnMenus())
            if (auto* found = dynamic_cast<T*>(m))
                return found;
        return nullptr;
    }
    static std::vector<std::string> Captions(Menu* m)
    {
        std::vector<std::string> out;
        for (int n = 1; n <= m->ItemCount(); ++n) {
            char text[160];
            m->ItemText(text, n);
            out.push_back(m->Item(n)->separator ? "-" : text);
        }
        return out;
    }
    static std::string Enabled(Menu* m)
    {
        std::string out;
        for (int n = 1; n <= m->ItemCount(); ++n)
            out += m->Item(n)->separator ? '-' : (m->Item(n)->flags & 1) ? '1' : '0';
        return out;
    }
    // The command a frame was sent, or 0.
    int32_t PostedCommand()
    {
        MSG msg;
        int32_t code = 0;
        while (PeekMessageA(&msg, GetFrameHWND(), kCommandMessage, kCommandMessage, PM_REMOVE))
            code = (int32_t)msg.lParam;
        return code;
    }
};

TEST_F(EditMenusTest, CaptionsKeysAndLettersOfBothVariants)
{
    ASSERT_EQ(Start(""), 0);
    auto* frame = dynamic_cast<DocumentFrame*>(Front());
    ASSERT_NE(frame, nullptr);
    EditMenu* edit = Find<EditMenu>(frame);
    ASSERT_NE(dynamic_cast<DocumentEditMenu*>(edit), nullptr);
    EXPECT_STREQ(edit->GetTitle(), "Edit");
    EXPECT_EQ(edit->GetSortOrder(), 2);
    EXPECT_EQ(Captions(edit),
        (std::vector<std::string>{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
            "&Duplicate\tCtrl+D", "&Paste\tCtrl+V", "D&elete\tDel", "-", "&Select All\tCtrl+A",
            "Unselect &All", "&Hide Selected\tCtrl+H", "Unh&ide All", "I&ncrease Grid Size",
            "Decrease Grid Si&ze", "&Lock Selected\tCtrl+J", "Unloc&k All", "-",
            "Pre&ferences...\tCtrl+;"}));
    std::string letters;
    for (int n = 1; n <= edit->ItemCount(); ++n)
        letters += edit->Item(n)->letter ? char(edit->Item(n)->letter) : '.';
    EXPECT_EQ(letters, "U.TCDPE.ANHW..LK.F");

    HelpMenu* help = Find<HelpMenu>(frame);
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(help->GetTitle(), "About");
    EXPECT_EQ(help->GetSortOrder(), 7);
    EXPECT_EQ(Captions(help), (std::vector<std::string>{"&About Kelbor Gridwork...", "&Help..."}));
    EXPECT_EQ(help->Item(1)->letter, 'A');

    // The start-up frame's plain variant.
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Front(), GetStartupFrame());
    EditMenu* plain = Find<EditMenu>(GetStartupFrame());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<DocumentEditMenu*>(plain), nullptr);
    EXPECT_EQ(Captions(plain),
        (std::vector<std::string>{"&Undo\tCtrl+Z", "-", "Cu&t\tCtrl+X", "&Copy\tCtrl+C",
            "&Duplicate\tCtrl+D", "&Paste\tCtrl+V", "D&elete\tDel", "-", "&Select All\tCtrl+A",
            "&Unselect All\tCtrl+U", "&Hide Selected\tCtrl+H", "&Unhide All\tCtrl+A",
            "&Increase Grid Size", "&Decrease Grid Size", "&Lock Selected\tCtrl+J",
            "&Unlock All\tCtrl+K", "-", "&Preferences...\tCtrl+F"}));
    // Without a document nothing it would update is enabled; Hide Selected to Unlock All stay
    // enabled, and do nothing.
    plain->UpdateAll();
    EXPECT_EQ(Enabled(plain), "0-00000-00111111-0");
    PostedCommand();
    EXPECT_EQ(plain->DoCommand(EditMenu::kHideSelected, 0), 0);
    EXPECT_EQ(PostedCommand(), 0);
    // Ctrl+A passes the disabled Select All and reaches Unhide All.
    EXPECT_EQ(plain->FindCommandForKey('A', kMenuKeyCtrl), plain->CommandId(EditMenu::kUnhideAll));
}

// The document variant's rule, by the current view's kind, the undo group, a selection and a
// clipboard the view can take.
TEST_F(EditMenusTest, DocumentEditEnableRule)
{
    struct Case {
        int32_t kind;
        int32_t undo;
        int selection;
        int paste;
        int owner;
        const char* enabled; // positions 1 to 18
    };
    const Case cases[] = {
        // A design view with a selection and a property change: all but Paste.
        {'M', 4, 1, 0, 1, "1-11101-11111111-1"},
        {'M', 2, 0, 1, 1, "0-00010-10011101-1"},
        {'N', 2, 1, 1, 1, "1-11111-11111111-1"},
        {'N', 1, 0, 0, 1, "0-00000-10011101-1"},
        // The tumble editor edits but has no selection commands.
        {'O', 1, 1, 1, 1, "1-11111-00001100-1"},
        {'O', 8, 0, 0, 1, "0-00000-00001100-1"},
        // The walk window, the galleries and the document itself: only Preferences.
        {'P', 7, 1, 1, 1, "0-00000-00000000-1"},
        {'S', 7, 1, 1, 1, "0-00000-00000000-1"},
        {'K', 7, 1, 1, 1, "0-00000-00000000-1"},
        {'L', 7, 1, 1, 0, "0-00000-00000000-0"},
    };
    for (const Case& c : cases) {
        const uint32_t on = DocumentEditStates(c.kind, c.undo, c.selection, c.paste, c.owner);
        std::string got;
        for (int n = 1; n <= 18; ++n)
            got += n == 2 || n == 8 || n == 17 ? '-' : (on >> n) & 1 ? '1' : '0';
        EXPECT_EQ(got, c.enabled) << char(c.kind) << " undo " << c.undo;
    }
}

TEST_F(EditMenusTest, TheDocumentMenuFollowsTheFrontWindowAndPostsItsCommands)
{
    ASSERT_EQ(Start(""), 0);
    auto* frame = dynamic_cast<DocumentFrame*>(Front());
    EditMenu* edit = Find<EditMenu>(frame);
    ASSERT_NE(edit, nullptr);
    // The document alone, even with an undo group: only Preferences.
    Undo_NewGroup(4);
    edit->UpdateAll();
    EXPECT_EQ(Enabled(edit), "0-00000-00000000-1");
    // A gallery in front changes nothing.
    ASSERT_EQ(frame->OpenChildWindow(kWalkWindowKind), 0);
    EXPECT_EQ(frame->GetFrontKind(), 'P');
    edit->UpdateAll();
    EXPECT_EQ(Enabled(edit), "0-00000-00000000-1");

    // Each item posts its code to the frame.
    const std::pair<int, int32_t> posts[] = {{EditMenu::kUndo, kCommandUndo},
        {EditMenu::kCut, kCommandCut}, {EditMenu::kCopy, kCommandCopy},
        {EditMenu::kDuplicate, kCommandDuplicate}, {EditMenu::kPaste, kCommandPaste},
        {EditMenu::kDelete, kCommandDelete}, {EditMenu::kSelectAll, kCommandSelectAll},
        {EditMenu::kUnselectAll, kCommandUnselectAll},
        {EditMenu::kHideSelected, kCommandHideSelected}, {EditMenu::kUnhideAll, kCommandUnhideAll},
        {EditMenu::kIncreaseGrid, kCommandIncreaseGrid},
        {EditMenu::kDecreaseGrid, kCommandDecreaseGrid},
        {EditMenu::kLockSelected, kCommandLockSelected}, {EditMenu::kUnlockAll, kCommandUnlockAll}};
    PostedCommand();
    for (const auto& [item, code] : posts) {
        EXPECT_EQ(edit->DoCommand(item, 0), 1) << item;
        EXPECT_EQ(PostedCommand(), code) << item;
    }
    EXPECT_EQ(edit->DoCommand(2, 0), 0);
    EXPECT_EQ(PostedCommand(), 0);

    // Preferences (Ctrl+;) opens the document's preferences dialog.
    static int shown;
    shown = 0;
    ShowPreferencesHook = [](FrameWindow*) {
        ++shown;
        return 0;
    };
    TestKeyDown(VK_CONTROL);
    TestKeyPress(0xBA);
    TestKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(shown, 1);
    // Without a dialog to show, it says so.
    ShowPreferencesHook = nullptr;
    ClearBoxLog();
    EXPECT_EQ(edit->DoCommand(EditMenu::kPreferences, 0), 1);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"The preferences dialog is not available."});
}

TEST_F(EditMenusTest, AboutAndHelp)
{
    ASSERT_EQ(Start(""), 0);
    HelpMenu* help = Find<HelpMenu>(Front());
    ASSERT_NE(help, nullptr);
    // The shell's about box: the slab's window, titled with the program's name, until a key.
    static std::string shown;
    shown.clear();
    OnNextBox([](ModalDialog* box) {
        shown = box->GetTitle();
        TestKeyPress(VK_SPACE);
    });
    EXPECT_EQ(help->DoCommand(HelpMenu::kAbout, 0), 1);
    EXPECT_EQ(shown, "Kelbor Gridwork");
    EXPECT_EQ(FindWindowA(nullptr, "Kelbor Gridwork"), nullptr);
    EXPECT_TRUE(Alerts().empty());

    static std::vector<int> pictures;
    pictures.clear();
    ShowAboutHook = [](int picture) { pictures.push_back(picture); };
    help->DoCommand(HelpMenu::kAbout, 0);
    EXPECT_EQ(pictures, std::vector<int>{1});
    // Caps Lock on: the other picture first.
    TestKeyPress(VK_CAPITAL);
    Pump();
    ASSERT_TRUE(GetKeyState(VK_CAPITAL) & 1);
    pictures.clear();
    help->DoCommand(HelpMenu::kAbout, 0);
    EXPECT_EQ(pictures, (std::vector<int>{-1, 1}));
    TestKeyPress(VK_CAPITAL);
    Pump();

    // Help with no help file beside the program says so.
    ClearBoxLog();
    EXPECT_EQ(help->DoCommand(HelpMenu::kHelp, 0), 1);
    EXPECT_EQ(
        Alerts(), std::vector<std::string>{"The help file \"GRIDWORK.HLP\" is not available."});
}

} // namespace
