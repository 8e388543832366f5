// The Layers windoid in the running editor, as a person meets it: it opens clear of the menu
// bar, its layer menu opens above it, and a new layer colour shows at once over the whole
// design view, not only where the menu and the dialog stood.
#include "tests/editors/DesignWindowFixture.h"

#include "framework/LayerListPane.h"
#include "framework/LayersWindoid.h"
#include "model/Layer.h"
#include "tests/model/ModelTestSupport.h"
#include "../support/WaitUntil.h"

#include <thread>

namespace {

class LayerColourTest : public DesignWindowShellTest {
protected:
    DesignObject* AddBox(double x, double y, double w, double d)
    {
        return DesignWindowShellTest::AddBox(x, y, w, d, 40);
    }
    // The desktop pixel at a world point of the top view.
    uint32_t PixelAt(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        return shot.At(s.x, s.y);
    }
};

TEST_F(LayerColourTest, TheLayerMenuOpensAboveTheWindoidAndANewColourShowsEverywhere)
{
    // The layer draws its objects in its own colour.
    StartWithABrownLayer();
    ASSERT_FALSE(HasFatalFailure());
    // Boxes at both ends of the view: the dialog (answered from a script) covers neither.
    AddBox(40, -100, 60, 60);
    AddBox(300, -280, 40, 40);
    canvas->Invalidate();
    Pump();
    EXPECT_EQ(PixelAt(70, -70), 0x905020u);
    EXPECT_EQ(PixelAt(320, -260), 0x905020u);

    // Window > Layers by the keyboard.
    MenuItemByKeys('W', 'L');
    LayerListPane* list = FindLayerList(Front());
    ASSERT_NE(list, nullptr);
    Window* windoid = FindLayersWindoid(Front());
    ASSERT_NE(windoid, nullptr);
    // It opens below the frame's menu bar, whose titles it would hide.
    RECT placed;
    GetWindowRect(windoid->GetHWND(), &placed);
    POINT content{0, 0};
    ClientToScreen(GetFrameHWND(), &content);
    EXPECT_GE(placed.top, content.y);

    // A right click on the first row; while the menu is up, it is what shows at every point
    // it shares with the windoid. Down, Down, Enter picks Change Color...
    TestScriptColor(TRUE, RGB(0x20, 0x60, 0xC0));
    HWND menuSeen = nullptr;
    bool menuOnTop = true;
    POINT row{30, 6};
    ClientToScreen(list->GetHWND(), &row);
    PopupMenuAt(row, 1, {VK_DOWN, VK_DOWN, VK_RETURN}, [&](HWND menu) {
        menuSeen = menu;
        RECT m, w, both;
        GetWindowRect(menu, &m);
        GetWindowRect(windoid->GetHWND(), &w);
        if (IntersectRect(&both, &m, &w))
            for (int y = both.top; y < both.bottom; y += 2)
                for (int x = both.left; x < both.right; x += 2)
                    if (WindowFromPoint(POINT{x, y}) != menu)
                        menuOnTop = false;
    });
    ASSERT_NE(menuSeen, nullptr);
    EXPECT_TRUE(menuOnTop) << "the layer menu is partly under the Layers windoid";
    ASSERT_EQ(Model()->LayerAt(0)->color, (ModelColor{0x2000, 0x6000, 0xC000}));
    EXPECT_EQ(PixelAt(70, -70), 0x2060C0u);
    EXPECT_EQ(PixelAt(320, -260), 0x2060C0u);
}

} // namespace
