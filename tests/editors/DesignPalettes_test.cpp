// The design view's opacity modifier and shape palettes in the running editor's Tools windoid:
// where they stand, what a click on them gives the next new object, and what a double click
// does to the selection.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/EditMenus.h"
#include "editors/InfoPalette.h"
#include "framework/Palette.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Layer.h"
#include "model/PtrAt.h"
#include "tests/model/ModelTestSupport.h"
#include "win32/golden_util.h"

#include <string>
#include <vector>

namespace {

// Drives the running editor with simulated mouse input, then checks window rectangles, palette
// state and the objects drawn. Each test starts with PalettesOpen, which finds the design pane
// through which the tests reach both palettes. A palette click leaves its choice with the pane,
// and the rectangle dragged on the canvas afterwards shows whether that choice was used. The
// helpers turn pane or world coordinates into desktop ones, since the mouse input is given in
// those.
class DesignPalettesTest : public DesignWindowShellTest {
protected:
    void PalettesOpen()
    {
        StartUntitled();
        // A fatal assertion ends only the function it stands in, so a failed start has to be
        // caught here before `view` is used.
        if (HasFatalFailure())
            return;
        design = dynamic_cast<DesignPane*>(view);
        ASSERT_NE(design, nullptr);
        for (Ruler* r : {view->GetHorizontalRuler(), view->GetVerticalRuler()})
            if (r != nullptr)
                r->SetFlags(0, 4);
    }
    static POINT PalettesOnDesktop(Pane* pane, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    // One click (or two quick ones) on the button `id` of the palette in `pane`.
    void PalettesClickButton(ToolPalettePane* pane, int id, bool twice = false)
    {
        ASSERT_NE(pane, nullptr);
        ButtonPalette* palette = pane->GetPalette();
        ASSERT_NE(palette, nullptr);
        // Stays -1 when no button has the id. Buttons are found by id because GetButtonRect takes
        // an index, and the two need not agree.
        int index = -1;
        for (int i = 0; i < palette->GetCount() && index < 0; ++i)
            if (palette->GetId(i) == id)
                index = i;
        ASSERT_GE(index, 0) << "no button " << id;
        RECT b;
        palette->GetButtonRect(index, &b);
        const POINT at = PalettesOnDesktop(pane, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        // Moving the test clock on keeps this click from pairing with an earlier one as a double
        // click. The second click below follows with no such step, so those two do pair.
        TestAdvanceClock(1000);
        TestMouseMove(at.x, at.y);
        TestClick(at.x, at.y);
        if (twice)
            TestClick(at.x, at.y);
        Pump();
    }
    POINT PalettesScreen(double wx, double wy)
    {
        const ScrollPoint p = canvas->WorldToScreen(F(wx), F(wy), 1);
        POINT s{p.x, p.y};
        ClientToScreen(canvas->GetHWND(), &s);
        return s;
    }
    // A rectangle drawn with the Create Rectangular Object tool; the object it made.
    DesignObject* PalettesDrawRectangle(double x0, double y0, double x1, double y1)
    {
        view->DoToolCommand(kToolRectangle, 0, 1);
        // Taken before the drag, so that exactly one new member of the root can be told from none
        // or several.
        const int32_t before = Root()->CountMembers();
        TestAdvanceClock(1000);
        POINT p = PalettesScreen(x0, y0);
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y);
        Pump(24);
        // The drag goes in quarters, with messages pumped between moves: from x 100 to 160 the
        // pointer stops at 115, 130, 145 and 160.
        for (int k = 1; k <= 4; k++) {
            p = PalettesScreen(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
            TestMouseMove(p.x, p.y);
            Pump(24);
        }
        TestMouseUp(p.x, p.y);
        Pump();
        EXPECT_EQ(Root()->CountMembers(), before + 1);
        // The expectation above only records a failure and goes on. The first entry of the edit
        // list is the new object only if one member was added and it alone is selected; otherwise
        // callers get null and must check for it.
        if (Root()->CountMembers() != before + 1 || canvas->editList->GetCount() != 1)
            return nullptr;
        return PtrAt<DesignObject>(canvas->editList, 0);
    }
    DesignObject* Root() { return static_cast<DesignObject*>(Model()->world->root); }
    static RECT Frame(Pane* pane)
    {
        RECT r;
        pane->GetBounds(&r);
        return r;
    }

    // Null until PalettesOpen has run; the framework builds a new fixture for each test.
    DesignPane* design = nullptr;
};

TEST_F(DesignPalettesTest, TheModifierAndShapePalettesStandUnderTheMainToolsInTheToolsWindoid)
{
    PalettesOpen();
    Window* tools = child->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    ToolPalettePane* modifiers = design->GetModifierPane();
    ToolPalettePane* shapes = design->GetShapePane();
    ASSERT_NE(modifiers, nullptr);
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(modifiers->GetWindow(), tools);
    EXPECT_EQ(shapes->GetWindow(), tools);
    EXPECT_EQ(dynamic_cast<ModifierButtonGroup*>(modifiers->GetPalette()) != nullptr, true);
    EXPECT_EQ(dynamic_cast<DesignToolPalette*>(shapes->GetPalette()) != nullptr, true);
    // One column: main tools, modifiers, shapes, then the colour bar and the info bar.
    const RECT main = Frame(view->toolPane), mod = Frame(modifiers), shp = Frame(shapes);
    const RECT colour = view->colourBar->FrameRect(), info = view->GetInfoBar()->FrameRect();
    EXPECT_EQ(mod.left, main.left);
    EXPECT_EQ(mod.top, main.bottom);
    EXPECT_GT(mod.bottom, mod.top);
    EXPECT_EQ(shp.left, main.left);
    EXPECT_EQ(shp.top, mod.bottom);
    EXPECT_GT(shp.bottom, shp.top);
    // The palettes abut exactly, but each bar overlaps what is above it by one pixel: with the
    // shapes ending at 200, the colour bar starts at 199.
    EXPECT_EQ(colour.top, shp.bottom - 1);
    EXPECT_EQ(info.top, colour.bottom - 1);
    RECT client;
    GetClientRect(tools->GetHWND(), &client);
    EXPECT_GE(client.bottom, info.bottom - 1);
    // The palettes speak to the view: a click on a button is a tool command of the view.
    EXPECT_EQ(static_cast<PlainButtonGroup*>(modifiers->GetPalette())->GetOwner(), view);
    EXPECT_EQ(static_cast<PlainButtonGroup*>(shapes->GetPalette())->GetOwner(), view);
}

// What the two palettes' buttons, clicked once, make of the next rectangle drawn.
TEST_F(DesignPalettesTest, ANewObjectTakesTheShapeAndOpacityChosenInThePalettes)
{
    PalettesOpen();
    struct Case {
        int modifier;
        int shapeButton;
        uint16_t opacity;
        uint8_t sweepStyle;
        bool upsideDown;
    };
    // Order matters: the last row repeats the first, to show that the choices can be taken back
    // after transparent and upside-down objects. Rows two and three differ only in the shape
    // button, and only the heights tell their results apart.
    const Case cases[] = {
        {96, 110, 0xFFFF, 1, false},
        {94, 107, 0, 2, false},
        {94, 111, 0, 2, true},
        {96, 110, 0xFFFF, 1, false},
    };
    double x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shapeButton);
        PalettesClickButton(design->GetModifierPane(), c.modifier);
        PalettesClickButton(design->GetShapePane(), c.shapeButton);
        // Read after both clicks, so a shape click that reset the opacity would show up here.
        EXPECT_EQ(design->GetOpacity(), c.opacity);
        DesignObject* made = PalettesDrawRectangle(x, -100, x + 60, -40);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetOpacity(), c.opacity);
        EXPECT_EQ(made->sweepStyle, c.sweepStyle);
        EXPECT_EQ(made->bottomHeight > made->topHeight, c.upsideDown);
        // Rectangles 60 wide at steps of 100 leave gaps of 40 (100 to 160, then 200 to 260), so no
        // drag starts on an earlier object.
        x += 100;
    }
}

TEST_F(DesignPalettesTest, ADoubleClickOnAShapeReshapesTheSelectionInOneUndoableStep)
{
    PalettesOpen();
    DesignObject* box = PalettesDrawRectangle(400, -100, 480, -40);
    ASSERT_NE(box, nullptr);
    // The double click must start from a different style, or the change to 2 would prove nothing.
    ASSERT_EQ(box->sweepStyle, 1);
    PalettesClickButton(design->GetShapePane(), 107, true);
    EXPECT_EQ(box->sweepStyle, 2);
    // A single undo has to bring the old shape back, so the two clicks together may leave only one
    // step.
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(box->sweepStyle, 1);
    // A single click changes no object.
    PalettesClickButton(design->GetShapePane(), 111);
    EXPECT_EQ(box->sweepStyle, 1);
}

TEST_F(DesignPalettesTest, ADoubleClickOnAModifierSetsTheSelectionsOpacity)
{
    PalettesOpen();
    DesignObject* box = PalettesDrawRectangle(400, -100, 480, -40);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetOpacity(), 0xFFFF);
    // The new box is still selected and opaque, so 94 goes first to make a visible change and 96
    // then reverses it.
    PalettesClickButton(design->GetModifierPane(), 94, true);
    EXPECT_EQ(box->GetOpacity(), 0);
    PalettesClickButton(design->GetModifierPane(), 96, true);
    EXPECT_EQ(box->GetOpacity(), 0xFFFF);
}

TEST_F(DesignPalettesTest, TheToolsWindoidLooksRight)
{
    PalettesOpen();
    Window* tools = child->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    // Pending paint messages are handled before the desktop is captured.
    Pump();
    TestImage shot;
    ASSERT_TRUE(TestCaptureDesktop(&shot));
    RECT r;
    // Screen coordinates, frame included, to match the capture of the whole desktop that is
    // cropped with them.
    GetWindowRect(tools->GetHWND(), &r);
    golden::Compare(golden::Crop(shot, r), "design_tools_windoid.png");
}

} // namespace
