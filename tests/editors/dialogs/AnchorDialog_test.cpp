// The running editor's "Anchor URL" box from the Design menu: it starts from the one selected
// object's anchor, sets the typed anchor on the selection (a group's members that followed the
// group's anchor follow it again), and is one step that Edit > Undo takes back to the very bytes
// saved before it.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/dialogs/AnchorDialog.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignMenu.h"
#include "framework/EditMenus.h"
#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/World.h"
#include "tests/model/ModelTestSupport.h"

#include <fstream>
#include <strings.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using AnchorBytes = std::vector<char>;

std::string AnchorOf(DesignObject* o)
{
    const char* url = o->HasAttributes() ? UrlOf(o->GetAttributes()) : nullptr;
    return url != nullptr ? url : "";
}

class AnchorDialogTest : public DesignWindowShellTest {
protected:
    DesignObject* AnchorBox(double x)
    {
        return AddBox(x, 0, 30, 20, 10);
    }
    AnchorBytes AnchorSaved(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return AnchorBytes(std::istreambuf_iterator<char>(in), {});
    }
    DesignMenu* AnchorMenu()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* designMenu = dynamic_cast<DesignMenu*>(m))
                return designMenu;
        return nullptr;
    }
    std::string AnchorUndoText()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* edit = dynamic_cast<DocumentEditMenu*>(m)) {
                edit->UpdateItems();
                return edit->Item(EditMenu::kUndo)->text;
            }
        return "";
    }
    // Design > Anchor URL... by the keys; the box shows, is typed into and closed with the key.
    // Answers the text the box started with, or "(no box)".
    std::string AnchorThroughMenu(const char* typed, int key)
    {
        static std::string shown;
        static std::string title;
        static const char* text;
        static int close;
        shown = "(no box)";
        text = typed;
        close = key;
        OnNextBox([](ModalDialog* box) {
            title = box->GetTitle();
            for (HWND h : box->Controls()) {
                char className[32] = {};
                GetClassNameA(h, className, sizeof className);
                if (strcasecmp(className, "Edit") == 0) {
                    char buffer[300] = {};
                    GetWindowTextA(h, buffer, sizeof buffer);
                    shown = buffer;
                }
            }
            if (text != nullptr)
                TestTypeText(text);
            TestKeyPress(close);
        });
        DesignMenu* menu = AnchorMenu();
        EXPECT_NE(menu, nullptr);
        if (menu == nullptr)
            return shown;
        menu->UpdateItems();
        EXPECT_TRUE(menu->Item(DesignMenu::kAnchorUrl)->flags & 1);
        // Alt+D opens the Design menu; A is the item's letter.
        MenuItemByKeys('D', 'A');
        if (shown != "(no box)") {
            EXPECT_EQ(title, "Anchor URL");
        }
        return shown;
    }
};

TEST_F(AnchorDialogTest, TheBoxStartsFromTheSelectedAnchorAndUndoRestoresTheBytes)
{
    StartUntitled();
    DesignObject* first = AnchorBox(0);
    DesignObject* second = AnchorBox(100);
    first->SetAnchorUrl("http://example.invalid/old");
    SelectObjects(canvas, {first});
    Pump();
    const AnchorBytes before = AnchorSaved("before.GWX");
    EXPECT_EQ(AnchorThroughMenu("http://example.invalid/new", VK_RETURN),
        "http://example.invalid/old");
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/new");
    EXPECT_EQ(AnchorOf(second), "");
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_EQ(AnchorUndoText(), "Undo Anchor URL");
    const AnchorBytes after = AnchorSaved("after.GWX");
    EXPECT_NE(after, before);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/old");
    EXPECT_EQ(AnchorSaved("undone.GWX"), before);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/new");
    EXPECT_EQ(AnchorSaved("redone.GWX"), after);
}

TEST_F(AnchorDialogTest, TwoSelectedObjectsStartEmptyAndBothTakeTheAnchorCancelChangesNothing)
{
    StartUntitled();
    DesignObject* first = AnchorBox(0);
    DesignObject* second = AnchorBox(100);
    first->SetAnchorUrl("http://example.invalid/a");
    SelectObjects(canvas, {first, second});
    Pump();
    Model()->SetDirty(0);
    // Cancel leaves the anchors and the document as they were.
    EXPECT_EQ(AnchorThroughMenu("http://example.invalid/x", VK_ESCAPE), "");
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/a");
    EXPECT_EQ(AnchorOf(second), "");
    EXPECT_FALSE(Model()->IsDirty());
    EXPECT_EQ(AnchorThroughMenu("http://example.invalid/both", VK_RETURN), "");
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/both");
    EXPECT_EQ(AnchorOf(second), "http://example.invalid/both");
    // Without a selection the item is off and the box does not come.
    SelectObjects(canvas, {});
    DesignMenu* menu = AnchorMenu();
    ASSERT_NE(menu, nullptr);
    menu->UpdateItems();
    EXPECT_FALSE(menu->Item(DesignMenu::kAnchorUrl)->flags & 1);
    canvas->EditAnchor();
    EXPECT_EQ(AnchorOf(first), "http://example.invalid/both");
}

TEST_F(AnchorDialogTest, AGroupsMembersFollowItsAnchorUnlessTheyHaveTheirOwn)
{
    StartUntitled();
    DesignObject* none = AnchorBox(0);
    DesignObject* old = AnchorBox(50);
    DesignObject* own = AnchorBox(100);
    DesignObject* prefix = AnchorBox(150);
    old->SetAnchorUrl("http://example.invalid/group");
    own->SetAnchorUrl("http://example.invalid/own");
    // An anchor that is only the start of the group's is an anchor of its own.
    prefix->SetAnchorUrl("http://example.invalid/gr");
    SelectObjects(canvas, {none, old, own, prefix});
    GroupSelection(canvas, 1);
    std::vector<DesignObject*> selected = SelectedObjects(canvas);
    ASSERT_EQ(selected.size(), 1u);
    DesignObject* group = selected.front();
    ASSERT_TRUE(group->IsGroup());
    group->SetAnchorUrl("http://example.invalid/group");
    Pump();
    const AnchorBytes before = AnchorSaved("group-before.GWX");
    EXPECT_EQ(AnchorThroughMenu("http://example.invalid/new", VK_RETURN),
        "http://example.invalid/group");
    EXPECT_EQ(AnchorOf(group), "http://example.invalid/new");
    EXPECT_EQ(AnchorOf(none), "http://example.invalid/new");
    EXPECT_EQ(AnchorOf(old), "http://example.invalid/new");
    EXPECT_EQ(AnchorOf(own), "http://example.invalid/own");
    EXPECT_EQ(AnchorOf(prefix), "http://example.invalid/gr");
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(AnchorOf(none), "");
    EXPECT_EQ(AnchorOf(old), "http://example.invalid/group");
    EXPECT_EQ(AnchorSaved("group-undone.GWX"), before);
    // An empty anchor takes them off again.
    Chord(VK_CONTROL, 'Z');
    ASSERT_EQ(SetSelectionAnchor(canvas, ""), 0);
    EXPECT_EQ(AnchorOf(group), "");
    EXPECT_EQ(AnchorOf(none), "");
    EXPECT_EQ(AnchorOf(own), "http://example.invalid/own");
}

} // namespace
