// Design > New Layer and Delete Layer in the running editor, by the keyboard: the new layer
// shows in the Layers windoid, current, and the objects drawn next go into it and take its
// colour; a click on another row sends the next ones there; hidden, its objects leave the view;
// Delete Layer asks and deletes it with its objects.
#include "tests/editors/DesignWindowFixture.h"

#include "framework/LayerListPane.h"
#include "framework/LayersWindoid.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "../support/WaitUntil.h"
#include "win32/golden_util.h"

#include <string>
#include <thread>
#include <vector>

namespace {

class DesignMenuLayersTest : public DesignWindowShellTest {
protected:
    void Open()
    {
        StartUntitled();
        if (HasFatalFailure())
            return;
        // Points where the pointer is, not on the rulers' grid.
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            if (r != nullptr)
                r->SetFlags(0, 4);
    }
    // Alt+D opens the Design menu; the item is chosen by its letter.
    void DesignMenuItem(int letter)
    {
        MenuItemByKeys('D', letter);
    }
    void AnswerText(const char* text)
    {
        std::string typed = text;
        OnNextBox([typed](ModalDialog*) {
            TestTypeText(typed.c_str());
            TestKeyPress(VK_RETURN);
        });
    }
    POINT Screen(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        return s;
    }
    // A box drawn with the box tool, dragged from corner to corner in a few steps.
    DesignObject* DrawBox(double x0, double y0, double x1, double y1)
    {
        view->DoToolCommand(kToolRectangle, 0, 1);
        const int before = Root()->CountMembers();
        POINT p = Screen(x0, y0);
        TestAdvanceClock(1000);
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y);
        Pump(24);
        for (int k = 1; k <= 4; k++) {
            p = Screen(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
            TestMouseMove(p.x, p.y);
            Pump(24);
        }
        TestMouseUp(p.x, p.y);
        Pump();
        EXPECT_EQ(Root()->CountMembers(), before + 1);
        return Root()->CountMembers() == before + 1
            ? static_cast<DesignObject*>(Root()->GetMember(before))
            : nullptr;
    }
    void ClickRow(int row)
    {
        POINT p{30, row * kListRowHeight + 6};
        ClientToScreen(FindLayerList(Front())->GetHWND(), &p);
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        Pump();
    }
    // A right click on the row, and the layer menu's item picked by `downs` Down keys.
    void LayerMenu(int row, int downs)
    {
        PopupMenuAt(OnDesktop(FindLayerList(Front()), 30, row * kListRowHeight + 6), 1,
            MenuPick(downs));
    }
    uint32_t PixelAt(double wx, double wy)
    {
        const POINT s = Screen(wx, wy);
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        return shot.At(s.x, s.y);
    }
    DesignObject* Root() { return static_cast<DesignObject*>(Model()->world->root); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Model()->LayerCount(); i++)
            names.push_back(Model()->LayerAt(i)->name);
        return names;
    }
};

TEST_F(DesignMenuLayersTest, ANewLayerTakesTheObjectsDrawnNextAndDeleteLayerRemovesIt)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(FindLayersWindoid(Front()), nullptr);
    Layer* first = Model()->LayerAt(0);
    Model()->SetDirty(0);

    // Design > New Layer: named in the box; the Layers windoid shows it, current.
    AnswerText("Walls");
    DesignMenuItem('N');
    ASSERT_EQ(Names(), (std::vector<std::string>{"Walls", "Layer 1"}));
    Layer* walls = Model()->LayerAt(0);
    EXPECT_EQ(walls->GetFlags(), kLayerNewFlags);
    EXPECT_TRUE(Model()->IsDirty());
    Window* windoid = FindLayersWindoid(Front());
    ASSERT_NE(windoid, nullptr);
    EXPECT_TRUE(windoid->IsVisible());
    LayerListPane* list = FindLayerList(Front());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurrentLayer(), walls);
    // Out of the way of the boxes drawn below.
    SetWindowPos(
        windoid->GetHWND(), nullptr, 4, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    golden::Compare(golden::WindowPicture(windoid->GetHWND()), "design_menu_new_layer.png");

    // Given a colour, and "Color by Object" unchecked, a box drawn now goes into the new layer
    // and is shown in the layer's colour.
    TestScriptColor(TRUE, RGB(0x20, 0x60, 0xC0));
    LayerMenu(0, 2);
    ASSERT_EQ(walls->color, (ModelColor{0x2000, 0x6000, 0xC000}));
    LayerMenu(0, 3);
    ASSERT_NE(walls->GetFlags() & kLayerColored, 0);
    DesignObject* wall = DrawBox(100, -100, 200, -160);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->GetLayer(), walls);
    EXPECT_EQ(PixelAt(150, -130), 0x2060C0u);

    // The first layer clicked in the list takes the next box.
    first->color = {0x9000, 0x5000, 0x2000};
    first->SetFlag(kLayerColored, 1);
    ClickRow(1);
    ASSERT_EQ(list->GetCurrentLayer(), first);
    DesignObject* crate = DrawBox(300, -100, 360, -160);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetLayer(), first);
    EXPECT_EQ(PixelAt(330, -130), 0x905020u);
    EXPECT_EQ(PixelAt(150, -130), 0x2060C0u);

    // Hidden, the new layer's box leaves the view; the other stays.
    ClickRow(0);
    LayerMenu(0, 5);
    EXPECT_NE(walls->GetFlags() & kLayerHidden, 0);
    canvas->Invalidate();
    Pump();
    EXPECT_NE(PixelAt(150, -130), 0x2060C0u);
    EXPECT_EQ(PixelAt(330, -130), 0x905020u);

    // Design > Delete Layer asks first; Cancel keeps it, OK deletes it and its box.
    ASSERT_EQ(list->GetCurrentLayer(), walls);
    ClearBoxLog();
    ScriptBox(IDCANCEL);
    DesignMenuItem('D');
    ASSERT_FALSE(BoxLog().empty());
    EXPECT_NE(BoxLog().back().text.find("This operation cannot be undone"), std::string::npos);
    EXPECT_EQ(Model()->LayerCount(), 2);
    PressBoxButton("OK");
    DesignMenuItem('D');
    EXPECT_EQ(Names(), (std::vector<std::string>{"Layer 1"}));
    ASSERT_EQ(Root()->CountMembers(), 1);
    EXPECT_EQ(Root()->GetMember(0), crate);
    EXPECT_EQ(list->GetCurrentLayer(), first);
}

} // namespace
