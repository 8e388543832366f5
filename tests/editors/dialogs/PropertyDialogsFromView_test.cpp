// The object dialogs reached from the running editor's design view as a person reaches them: a
// double click on an object opens the entity dialog on it, and the Design menu's "Object
// Properties" opens Object Properties on the one selected object.
#include "tests/editors/dialogs/PropertyDialogsFixture.h"

#include "editors/DesignMenu.h"
#include "model/PtrAt.h"
#include "editors/ViewMenu.h"
#include "framework/Framework.h"

#include <cstring>

namespace {

class GlueDialogsTest : public PropertyDialogsTest {
protected:
    // The screen point of a world point in the top view.
    POINT GlueScreen(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(Fixed(wx * 65536.0), Fixed(wy * 65536.0), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        return s;
    }
    // A click, then a second press soon after at the same place: a double click.
    void GlueDoubleClick(double wx, double wy)
    {
        const POINT p = GlueScreen(wx, wy);
        ClickApart(p);
        TestMouseDown(p.x, p.y);
        for (int i = 0; i < 5; i++)
            Pump();
        TestMouseUp(p.x, p.y);
        Pump();
    }
    std::vector<DesignObject*> GlueSelection()
    {
        std::vector<DesignObject*> out;
        for (int32_t i = 0; i < canvas->editList->GetCount(); i++)
            out.push_back(PtrAt<DesignObject>(canvas->editList, i));
        return out;
    }
    static DesignMenu* GlueDesignMenu()
    {
        for (Menu* m : MenuBar::Menus())
            if (auto* design = dynamic_cast<DesignMenu*>(m))
                return design;
        return nullptr;
    }
};

// What the box a dialog showed was and how the view stood when it came.
struct GlueSeen {
    int boxes = 0;
    bool entity = false;
    bool properties = false;
};
GlueSeen g_glueSeen;

void GlueWatchNextBox()
{
    g_glueSeen = GlueSeen{};
    OnNextBox([](ModalDialog* d) {
        g_glueSeen.boxes++;
        g_glueSeen.entity = dynamic_cast<EntityPropertiesDialog*>(d) != nullptr;
        g_glueSeen.properties = dynamic_cast<ObjectPropertiesDialog*>(d) != nullptr;
        d->EndWith(2);
    });
}

TEST_F(GlueDialogsTest, ADoubleClickOnAnObjectOpensTheEntityDialogOnIt)
{
    Open();
    DesignObject* box = AddBox(100, -150);
    DesignObject* other = AddBox(300, -150);
    struct Case {
        const char* what;
        int tool;
        double x, y;
        int boxes;
        std::vector<DesignObject*> selected;
    };
    const Case cases[] = {
        {"on the box with Select", 56, 132, -118, 1, {box}},
        {"on the other box", 56, 332, -118, 1, {other}},
        {"in empty space: nothing selected, no dialog", 56, 220, -40, 0, {}},
        {"with the Rectangle tool it is the tool's", 50, 132, -118, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(nullptr);
        canvas->GetOwnerPane()->DoToolCommand(c.tool, 0, 1);
        Pump();
        GlueWatchNextBox();
        GlueDoubleClick(c.x, c.y);
        ClearBoxScripts();
        EXPECT_EQ(g_glueSeen.boxes, c.boxes);
        EXPECT_EQ(g_glueSeen.entity, c.boxes == 1);
        if (c.tool == kToolSelect) {
            EXPECT_EQ(GlueSelection(), c.selected);
        }
    }
    // Cancel left the boxes as they were: no entity record.
    EntityRecord r;
    EXPECT_FALSE(RecordOf(box, &r));
    EXPECT_FALSE(RecordOf(other, &r));
    canvas->GetOwnerPane()->DoToolCommand(kToolSelect, 0, 1);
}

TEST_F(GlueDialogsTest, TheDesignMenuOpensObjectPropertiesOnTheOneSelectedObject)
{
    Open();
    DesignObject* a = AddBox(100, -150);
    DesignObject* b = AddBox(300, -150);
    DesignMenu* menu = GlueDesignMenu();
    ASSERT_NE(menu, nullptr);
    char text[256] = {};
    menu->GetItemText(DesignMenu::kObjectProperties, text);
    EXPECT_STREQ(text, "Object Properties");
    struct Case {
        const char* what;
        std::vector<DesignObject*> selected;
        bool enabled;
    };
    const Case cases[] = {
        {"none selected", {}, false},
        {"two selected", {a, b}, false},
        {"one selected", {b}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(nullptr);
        for (DesignObject* o : c.selected)
            canvas->editList->Append(&o);
        menu->UpdateItems();
        EXPECT_EQ((menu->Item(DesignMenu::kObjectProperties)->flags & 1) != 0, c.enabled);
        // The item's command, posted as the menu bar posts it.
        GlueWatchNextBox();
        PostFrameCommand(kCommandObjectProperties);
        for (int i = 0; i < 5; i++)
            Pump();
        ClearBoxScripts();
        EXPECT_EQ(g_glueSeen.boxes, c.enabled ? 1 : 0);
        EXPECT_EQ(g_glueSeen.properties, c.enabled);
    }
    // Chosen from the menu it opens on its Text page.
    static DesignMenu* chosen;
    chosen = menu;
    int page = 0;
    RunDialog(
        [] {
            SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) {
                KillTimer(nullptr, id);
                chosen->DoCommand(DesignMenu::kObjectProperties, 0);
            });
        },
        {[&] {
            page = PropertiesDialog()->ShownPageNumber();
            ClickWindow(PropertiesDialog()->cancelButton->GetWindow());
        }});
    EXPECT_EQ(page, kObjectTextPage);
}

} // namespace
