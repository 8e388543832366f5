// Tool palettes in a windoid of the running editor, driven by the mouse: tools switched by a
// click, help texts in the info line, a sub-palette opened by holding a button on the test clock;
// and the layout and hit testing the palettes share.
#include "ShellFixture.h"
#include "WhiteCanvas.h"
#include "framework/Palette.h"
#include "platform/PortDrawing.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

namespace {

// The view pane's side of the palettes, recorded.
struct PaletteRecordingOwner : PaletteOwner {
    struct Tool {
        int id, clicks;
    };
    std::vector<Tool> tools;
    int notices = 0;
    ReturnButtonGroup* returnGroup = nullptr;
    void DoToolCommand(int id, int, int clicks) override
    {
        tools.push_back({id, clicks});
        // As the view pane does: the return button comes back up.
        if (id == kButtonReturn && returnGroup)
            returnGroup->Reset();
    }
    void Notify(void*, int kind, int code, int) override
    {
        if (kind == 6 && code == 1038)
            ++notices;
    }
};

std::vector<int> PaletteDownStates(const ButtonPalette* p)
{
    std::vector<int> s;
    for (int i = 0; i < p->GetCount(); ++i)
        s.push_back(p->GetState(i));
    return s;
}

TEST(ToolPaletteLayout, TheDesignToolsSelectButtonSpansItsRowAndTheEmptyCellIsNeverHit)
{
    auto* g = new DesignToolGroup();
    g->Init();
    RECT r{0, 0, 0, 0};
    g->Layout(&r, nullptr);
    EXPECT_EQ(g->GetRows(), 8);
    EXPECT_EQ(r.right, 54);
    EXPECT_EQ(r.bottom, 8 * 25);
    RECT select, empty;
    g->GetButtonRect(2, &select);
    g->GetButtonRect(3, &empty);
    EXPECT_EQ(select.left, 0);
    EXPECT_EQ(select.right, 54);
    EXPECT_EQ(select.top, 25);
    EXPECT_TRUE(IsRectEmpty(&empty) && empty.left == 0 && empty.top == 0);
    // Where the empty cell would be, the Select button answers.
    EXPECT_EQ(g->HitTest(27 + 13, 25 + 12), 2);
    EXPECT_EQ(g->GetId(g->HitTest(5, 5)), 180);
    EXPECT_EQ(g->HitTest(-1, 5), -1);
    EXPECT_EQ(g->HitTest(5, 900), -1);
    EXPECT_EQ(g->GetSelectedId(0), 0) << "the empty cell beside Select is the down button";
    EXPECT_EQ(g->GetState(3), 1);
    g->Destroy();
}

TEST(ToolPaletteLayout, FlowRowsShareTheWidthAndGiveTheRestToTheFlexibleCell)
{
    // (icon ids, most buttons a row) -> the widths of the buttons, rows, bounds height
    const struct {
        const char* name;
        std::vector<int> ids;
        int most;
        std::vector<int> widths;
        int height;
    } cases[] = {
        {"ThreeOverAHundred", {40, 41, 42}, 3, {33, 33, 34}, 25},
        {"TheFlexibleCellTakesTheRest", {40, 1, 42}, 3, {33, 34, 33}, 25},
        {"RowsOfTwo", {40, 41, 42}, 2, {50, 50, 100}, 50},
        {"ASeparatorRowStartsARow", {40, 41, 2, 42}, 3, {50, 50, 100, 100}, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonPalette p;
        p.Init(-c.most);
        for (int id : c.ids)
            p.AddButton(id);
        ToolPalettePane pane;
        pane.SetPalette(&p); // a flow palette lays out only when shown
        RECT r{0, 0, 100, 10};
        p.Layout(&r, nullptr);
        std::vector<int> widths;
        for (int i = 0; i < p.GetCount(); ++i) {
            RECT b;
            p.GetButtonRect(i, &b);
            widths.push_back(b.right - b.left);
        }
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(r.bottom, c.height);
        pane.TakePalette();
    }
    // Neither shown nor a grid: the rectangles stay as they were.
    ButtonPalette loose;
    loose.Init(-3);
    loose.AddButton(40);
    RECT before{1, 2, 3, 4};
    loose.Button(0)->SetRect(&before);
    RECT r{0, 0, 100, 10};
    loose.Layout(&r, nullptr);
    RECT after;
    loose.GetButtonRect(0, &after);
    EXPECT_TRUE(EqualRect(&before, &after));
}

TEST(ToolPaletteGroups, TogglesKeepOneOnAndSwitchToolGoesBackAndCycles)
{
    PaletteRecordingOwner owner;
    auto* toggles = new ToggleButtonGroup();
    toggles->Init();
    toggles->SetOwner(&owner);
    EXPECT_EQ(toggles->GetFlags(), 7);
    toggles->Press(0, 0x20000, 32); // 70 off
    EXPECT_EQ(toggles->GetFlags(), 3);
    toggles->Press(1, 0x20000, 32); // 68 off
    EXPECT_EQ(toggles->GetFlags(), 1);
    toggles->Press(2, 0x20000, 32); // the only one on: it stays on
    EXPECT_EQ(toggles->GetFlags(), 1);
    EXPECT_EQ(PaletteDownStates(toggles), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(owner.notices, 3);
    toggles->Destroy();

    auto* tools = new DesignToolGroup();
    tools->Init();
    tools->SetOwner(&owner);
    owner.tools.clear();
    tools->SwitchTool(11, 1); // Rotate
    EXPECT_EQ(tools->GetSelectedId(0), 73);
    EXPECT_EQ(tools->GetPreviousIndex(), 3);
    tools->SwitchTool(6, 1); // Resize
    tools->SwitchTool(0, 2); // back to Rotate
    EXPECT_EQ(tools->GetSelectedId(0), 73);
    EXPECT_EQ(tools->GetPreviousIndex(), 6);
    ASSERT_EQ(owner.tools.size(), 3u);
    EXPECT_EQ(owner.tools[2].id, 73);
    tools->Destroy();

    // Mode 3 steps the down button's sub-palette: 110 -> 105 -> 102 -> 110.
    auto* shapes = new DesignToolPalette();
    shapes->Init();
    shapes->SetOwner(&owner);
    owner.tools.clear();
    // The down button is the first: its sub-palette index starts at 0 (110).
    auto* host = new ButtonGroup();
    host->Init(1);
    host->AddButton(kToolShapeStraight);
    host->SetSubPalette(0, shapes->GetSubGroup(0));
    host->SetSelected(0, 1);
    host->SetOwner(&owner);
    for (int expected : {105, 102, 110}) {
        host->SwitchTool(0, 3);
        EXPECT_EQ(host->GetId(0), expected);
        EXPECT_EQ(owner.tools.back().id, expected);
    }
    host->SetSubPalette(0, nullptr);
    host->Destroy();
    shapes->Destroy();
}

// An anchor pane that always stands at (100, 50, 160, 90).
struct PaletteAnchorPane : Pane {
    void ComputeLayout(RECT* r, POINT*, int, int) override { *r = RECT{100, 50, 160, 90}; }
};

TEST(ToolPaletteLayout, PlacementsBesideAnAnchorOrInTheProposedRectangle)
{
    // A 2 x 2 grid of large buttons: bounds (0, 0, 54, 50). The proposal is (0, 0, 300, 200).
    const struct {
        const char* name;
        bool anchored;
        int mode, popUpKind;
        RECT want;
    } cases[] = {
        {"RightOfTheAnchor", true, 1, 1, {160, 50, 214, 100}},
        {"BelowTheAnchor", true, 2, 1, {100, 90, 154, 140}},
        {"AboveTheAnchor", true, 4, 1, {100, 0, 154, 50}},
        {"BelowRightAligned", true, 8, 1, {106, 90, 160, 140}},
        {"AnchoredOtherModeKeepsTheProposal", true, 3, 1, {0, 0, 300, 200}},
        {"AtTheOffsetWithExtraHeight", false, 0, 1, {20, 30, 74, 87}},
        {"AtTheCornerWithExtraHeight", false, 5, 1, {0, 0, 54, 57}},
        {"BottomLeft", false, 6, 1, {0, 150, 54, 200}},
        {"BottomRight", false, 7, 1, {246, 150, 300, 200}},
        {"TopRight", false, 8, 1, {246, 0, 300, 57}},
        {"PopUpLayout", false, 9, 4, {0, 0, 51, 54}},
        {"NotAPopUpKeepsTheProposal", false, 9, 1, {0, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteAnchorPane anchorPane;
        auto* palette = new ButtonPalette();
        palette->Init(2);
        for (int id : {40, 41, 42, 43})
            palette->AddButton(id);
        ToolPalettePane pane;
        pane.SetPalette(palette);
        pane.SetPlacement(c.anchored ? &anchorPane : nullptr, c.mode);
        pane.SetOffset(20, 30);
        pane.SetExtraHeight(7);
        RECT r{0, 0, 300, 200};
        POINT scroll{0, 0};
        pane.ComputeLayout(&r, &scroll, c.popUpKind, 0);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

// A button drawn in the 3-D look into a white 32-bit bitmap, its pixels read back.
using PaletteButtonCanvas = WhiteCanvas;

TEST(ToolPaletteDrawing, AButtonsBevelGlyphAndTriangleFollowItsState)
{
    LoadSystemColors();
    const RECT r{10, 10, 37, 35};
    // (state) -> the colour set of its edges, and whether the glyph is the down yellow
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        const RGB16* set = state ? PressedButtonColors : RaisedButtonColors;
        PaletteButtonCanvas canvas;
        ButtonPalette sub;
        sub.Init(2);
        sub.AddButton(kToolShapeUpperEllipsoid);
        ToolButton b;
        b.Init(107);
        b.SetRect(&r);
        b.SetState(state);
        b.SetSubPalette(&sub);
        EXPECT_EQ(b.GetIcon(), 103) << "the button shows its sub-palette's first button";
        PortSetFont(125, 16, 0);
        b.Draw();
        EXPECT_FALSE(b.NeedsRedraw());
        EXPECT_EQ(canvas.At(9, 20), 0u) << "black frame";
        EXPECT_EQ(canvas.At(20, 34), 0u);
        EXPECT_EQ(canvas.At(20, 10), ColorRefOf(set[1]) & 0xFFFFFF) << "top edge";
        EXPECT_EQ(canvas.At(35, 20), ColorRefOf(set[2]) & 0xFFFFFF) << "right edge";
        EXPECT_EQ(canvas.At(20, 33), ColorRefOf(set[3]) & 0xFFFFFF) << "bottom edge";
        EXPECT_EQ(canvas.At(10, 20), ColorRefOf(set[4]) & 0xFFFFFF) << "left edge";
        EXPECT_EQ(canvas.At(12, 12), ColorRefOf(set[0]) & 0xFFFFFF) << "face";
        const COLORREF glyph = state ? RGB(0xFF, 0xFF, 0x40) : ColorRefOf(set[6]) & 0xFFFFFF;
        EXPECT_EQ(canvas.Holds(RGB(0xFF, 0xFF, 0x40)), state == 1);
        // The triangle pointing right near the bottom-right corner, in the glyph's colour.
        EXPECT_EQ(canvas.At(33, 29), glyph);
        EXPECT_EQ(canvas.At(32, 28), glyph);
        EXPECT_EQ(canvas.At(31, 31), glyph);
        EXPECT_NE(canvas.At(33, 28), glyph);
    }
}

TEST(ToolPaletteDrawing, TheFlatLookFillsADownButtonAndErasesAnUpOne)
{
    const RECT r{10, 10, 37, 35};
    for (int state : {0, 1}) {
        SCOPED_TRACE(state);
        PaletteButtonCanvas canvas;
        PatBlt(canvas.dc, 0, 0, 48, 48, BLACKNESS);
        ToolButton b;
        b.Init(50);
        b.SetRect(&r);
        b.SetState(state);
        PortSetFont(125, 16, 0);
        b.DrawFlat();
        const COLORREF face = state ? 0u : 0xFFFFFFu;
        EXPECT_EQ(canvas.At(12, 12), face);
        EXPECT_EQ(canvas.At(35, 33), face);
        EXPECT_EQ(canvas.At(9, 20), 0u) << "frame";
        EXPECT_EQ(canvas.At(36, 20), 0u);
        // The glyph stands out of the face: white on a down button, black on an up one.
        int glyph = 0;
        for (int y = 11; y < 34; ++y)
            for (int x = 10; x < 36; ++x)
                glyph += canvas.At(x, y) != face;
        EXPECT_GT(glyph, 20);
    }
}

class ToolPaletteShellTest : public ShellTest {
protected:
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        window = AddWindoid(20, 40, 200, 360, "Tools");
        ASSERT_NE(window, nullptr);
        tools = new DesignToolGroup();
        tools->Init();
        tools->SetOwner(&owner);
        main = new ToolPalettePane();
        main->SetPalette(tools);
        main->SetPlacement(nullptr, 5);
        shapes = new DesignToolPalette();
        shapes->Init();
        shapes->SetOwner(&owner);
        below = new ToolPalettePane();
        below->SetPalette(shapes);
        below->SetPlacement(main, 2);
        returns = new ReturnButtonGroup();
        returns->Init();
        returns->SetOwner(&owner);
        owner.returnGroup = returns;
        back = new ToolPalettePane();
        back->SetPalette(returns);
        back->SetOffset(60, 0);
        window->AddPane(main);
        window->AddPane(below);
        window->AddPane(back);
        window->Show();
        Pump();
    }
    // The centre of a palette's button on the desktop.
    POINT Centre(ToolPalettePane* pane, int index)
    {
        RECT b;
        pane->GetPalette()->GetButtonRect(index, &b);
        POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        ClientToScreen(pane->GetHWND(), &p);
        return p;
    }
    TestImage WindowPicture() { return golden::WindowPicture(window->GetHWND()); }

    PaletteRecordingOwner owner;
    Window* window = nullptr;
    DesignToolGroup* tools = nullptr;
    DesignToolPalette* shapes = nullptr;
    ReturnButtonGroup* returns = nullptr;
    ToolPalettePane *main = nullptr, *below = nullptr, *back = nullptr;
};

TEST_F(ToolPaletteShellTest, AClickSwitchesTheToolAndHoverShowsItsHelp)
{
    Open();
    // Placed: the main tools at the window's corner, the shapes right below them.
    EXPECT_EQ(main->FrameRect().left, 0);
    EXPECT_EQ(main->FrameRect().bottom, 8 * 25);
    EXPECT_EQ(below->FrameRect().top, 8 * 25);
    EXPECT_EQ(below->FrameRect().right - below->FrameRect().left, 27);

    const POINT rotate = Centre(main, 11);
    TestMouseMove(rotate.x, rotate.y);
    Pump();
    EXPECT_STREQ(Front()->InfoLineText(), "The Rotate tool is used to rotate an object.");
    TestClick(rotate.x, rotate.y);
    Pump();
    ASSERT_EQ(owner.tools.size(), 1u);
    EXPECT_EQ(owner.tools[0].id, 73);
    EXPECT_EQ(owner.tools[0].clicks, 1);
    EXPECT_EQ(tools->GetSelectedId(0), 73);
    EXPECT_EQ(tools->GetState(3), 0) << "radio: the former tool is up";

    // A double click reaches the owner as two clicks; the tool stays.
    const POINT slice = Centre(main, 13);
    TestClick(slice.x, slice.y);
    TestClick(slice.x, slice.y);
    Pump();
    ASSERT_EQ(owner.tools.size(), 3u);
    EXPECT_EQ(owner.tools[2].id, 106);
    EXPECT_EQ(owner.tools[2].clicks, 2);
    EXPECT_EQ(tools->GetSelectedId(0), 106);

    // The Lighting tool beside Edit Surface and Slice: its own help, and its id to the owner.
    const POINT lighting = Centre(main, 14);
    TestMouseMove(lighting.x, lighting.y);
    Pump();
    EXPECT_STREQ(Front()->InfoLineText(),
        "The Lighting tool opens the lighting window on the object you click.");
    TestClick(lighting.x, lighting.y);
    Pump();
    ASSERT_EQ(owner.tools.size(), 4u);
    EXPECT_EQ(owner.tools[3].id, 74);
    EXPECT_EQ(tools->GetSelectedId(0), 74);

    // Over the empty cell's place the Select button's help shows; over nothing an empty text.
    const POINT select = Centre(main, 2);
    TestMouseMove(select.x + 20, select.y);
    Pump();
    EXPECT_STREQ(Front()->InfoLineText(), "The Select tool selects, moves, and reshapes objects.");
    TestMouseMove(Centre(back, 0).x, Centre(back, 0).y);
    Pump();
    EXPECT_STREQ(Front()->InfoLineText(), "Return to the previous editor.");

    // The return button tells the owner and comes back up.
    TestClick(Centre(back, 0).x, Centre(back, 0).y);
    Pump();
    EXPECT_EQ(owner.tools.back().id, kButtonReturn);
    EXPECT_EQ(returns->GetState(0), 0);
}

TEST_F(ToolPaletteShellTest, HoldingAButtonOnTheTestClockOpensItsSubPalette)
{
    Open();
    TestSetTickCount(100000);
    const POINT held = Centre(below, 0);
    RECT button;
    shapes->GetButtonRect(0, &button);
    POINT corner{button.left, button.top};
    ClientToScreen(below->GetHWND(), &corner);
    // The pop-up opens right of the held button's first cell, its buttons 3 pixels in.
    auto subButton = [&](int i) {
        return POINT{corner.x + 27 + 1 + 3 + 27 * i + 13, corner.y + 1 - 3 + 3 + 12};
    };

    // A short press: the shapes' first button is pressed, nothing pops up.
    TestMouseDown(held.x, held.y);
    Pump();
    EXPECT_EQ(PaletteHoldStart(), 100000 / 16);
    TestAdvanceClock(16 * 30);
    Pump();
    TestMouseUp(held.x, held.y);
    Pump();
    ASSERT_FALSE(owner.tools.empty());
    EXPECT_EQ(owner.tools.back().id, 110);
    EXPECT_EQ(shapes->GetId(0), 110);
    const size_t pressesBefore = owner.tools.size();

    // Held past 30 units of 16 ms: the sub-palette pops up; the mouse moves to its third
    // button (102) and is released there.
    TestMouseDown(held.x, held.y);
    Pump();
    TestAdvanceClock(16 * 32);
    const POINT third = subButton(2);
    TestMouseMove(third.x, third.y);
    TestMouseUp(third.x, third.y);
    Pump();
    EXPECT_FALSE(IsPopUpActive());
    EXPECT_EQ(GetActiveWindow(), Front()->GetHWND()) << "the frame is active again, not the windoid";
    EXPECT_EQ(shapes->GetId(0), 102) << "the held button shows the chosen shape";
    EXPECT_EQ(shapes->Button(0)->GetSubIndex(), 2);
    EXPECT_EQ(PaletteDownStates(shapes->GetSubGroup(0)), (std::vector<int>{0, 0, 1}));
    ASSERT_EQ(owner.tools.size(), pressesBefore + 2);
    EXPECT_EQ(owner.tools.back().id, 102) << "the owner hears the choice";

    // Opened again and released outside it (then a click away closes it): nothing changes.
    TestMouseDown(held.x, held.y);
    Pump();
    TestAdvanceClock(16 * 32);
    TestMouseMove(held.x, held.y + 60);
    TestMouseUp(held.x, held.y + 60);
    TestClick(held.x + 300, held.y + 60);
    Pump();
    EXPECT_FALSE(IsPopUpActive());
    EXPECT_EQ(shapes->GetId(0), 102);
    EXPECT_EQ(PaletteDownStates(shapes->GetSubGroup(0)), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(owner.tools.back().id, 102);

    // Held on a button without a sub-palette, nothing ever pops up.
    const POINT zoom = Centre(main, 0);
    const size_t before = owner.tools.size();
    TestMouseDown(zoom.x, zoom.y);
    Pump();
    TestAdvanceClock(16 * 100);
    Pump();
    EXPECT_FALSE(IsPopUpActive());
    TestMouseUp(zoom.x, zoom.y);
    Pump();
    EXPECT_EQ(owner.tools.size(), before + 1);
}

// A sub-palette that takes a picture of the desktop while the mouse moves over its second
// button, that is while it is open.
struct PaletteCapturingGroup : ButtonGroup {
    TestImage shot;
    void Track(int index, int, int) override
    {
        if (index == 1 && shot.width == 0)
            TestCaptureDesktop(&shot);
    }
};

TEST_F(ToolPaletteShellTest, TheOpenSubPaletteAsAPersonSeesIt)
{
    Open();
    TestSetTickCount(200000);
    PaletteCapturingGroup sub;
    sub.Init(2);
    sub.AddButton(kToolShapeUpperCone);
    sub.AddButton(kToolShapeUpperEllipsoid);
    sub.SetOwner(&owner);
    shapes->SetSubPalette(1, &sub);
    below->Refresh(kDrawWhole);
    Pump();
    RECT button;
    shapes->GetButtonRect(1, &button);
    POINT corner{button.left, button.top};
    ClientToScreen(below->GetHWND(), &corner);
    const POINT held{corner.x + 13, corner.y + 12};
    const POINT second{corner.x + 27 + 1 + 3 + 27 + 13, corner.y + 1 - 3 + 3 + 12};
    TestMouseDown(held.x, held.y);
    Pump();
    TestAdvanceClock(16 * 32);
    TestMouseMove(second.x, second.y);
    TestMouseUp(second.x, second.y);
    Pump();
    shapes->SetSubPalette(1, shapes->GetSubGroup(1));
    EXPECT_EQ(owner.tools.back().id, 103);
    ASSERT_GT(sub.shot.width, 0) << "the pop-up was open under the mouse";
    RECT r;
    GetWindowRect(window->GetHWND(), &r);
    TestImage part;
    part.width = r.right - r.left;
    part.height = r.bottom - r.top;
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.pixels.push_back(sub.shot.At(r.left + x, r.top + y));
    golden::Compare(part, "tool_palette_sub_open.png");
    sub.SetPane(nullptr);
}

} // namespace
