// The lighting window's own controls in the running editor: the "Subject" button (pressed while
// no light is selected; a click deselects the light so that drags turn the cube again), the axis
// toggles (the turns the preview's drags may make) and the way back to the design view.
#include "tests/editors/EditorWindowsFixture.h"
#include "editors/DesignWindow.h"
#include "editors/LightListPane.h"
#include "editors/LightPreviewCanvas.h"
#include "editors/LightSubjectButton.h"
#include "editors/LightingWindow.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "win32/golden_util.h"
#include "win32/testing_media.h"

#include <vector>

namespace {

class LightingControlsTest : public EditorWindowsShellTest {
protected:
    // The lighting window on an object with one directional light of its own.
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        AddTetrahedron(0, 64);
        object = Model()->world->root->GetMember(0);
        LightList* own = LightList::Create();
        auto* light = new Light();
        light->SetDirection(0, 0, 256);
        own->Append(light);
        object->SetLights(own);
        Undo_Clear();
        pane = OpenLightingWindow(Model(), object);
        ASSERT_NE(pane, nullptr);
        Pump();
    }
    void ClickButton(ToolPalettePane* palette, int index)
    {
        RECT b{};
        palette->GetPalette()->GetButtonRect(index, &b);
        Click(palette, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    void ClickRow(int row, int x)
    {
        Click(pane->GetList(), x, (row + 1) * LightRow::kRowHeight - 12);
    }
    POINT CanvasAt(int dx, int dy)
    {
        const RECT& r = pane->GetCanvas()->VisibleRect();
        return OnDesktop(pane->GetCanvas(), (r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy);
    }
    std::vector<int32_t> CubeMatrix()
    {
        int32_t m[9];
        pane->GetCanvas()->GetMatrix(m);
        return std::vector<int32_t>(m, m + 9);
    }
    std::vector<int16_t> Direction()
    {
        const Light* l = pane->GetCanvas()->WorkingLights()->GetLight(0);
        return {l->direction[0], l->direction[1], l->direction[2]};
    }

    ModelObject* object = nullptr;
    LightingPane* pane = nullptr;
};

TEST_F(LightingControlsTest, TheSubjectButtonDeselectsTheLightSoThatDragsTurnTheCube)
{
    Open();
    SubjectButtonPane* subject = pane->GetSubjectButton();
    ASSERT_NE(subject, nullptr);
    ASSERT_TRUE(subject->IsAttached());
    EXPECT_EQ(subject->IsPressed(), 1) << "no light is selected when the window opens";

    // A light's row selected: the button comes up, drags turn the light.
    ClickRow(0, 50);
    ASSERT_EQ(pane->GetList()->GetSelectedIndex(), 0);
    EXPECT_EQ(subject->IsPressed(), 0);
    ASSERT_NE(pane->GetCanvas()->SelectedLight(), nullptr);
    const TestImage up = golden::WindowPicture(subject->GetHWND());

    // The button: the subject is selected again, the list shows no selection, the light stays.
    TestClearSoundLog();
    const RECT& b = subject->VisibleRect();
    Click(subject, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    EXPECT_EQ(subject->IsPressed(), 1);
    EXPECT_EQ(pane->GetList()->GetSelectedIndex(), -1);
    EXPECT_EQ(pane->GetCanvas()->SelectedLight(), nullptr);
    EXPECT_EQ(pane->GetCanvas()->InArrowMode(), 0);
    const std::vector<TestSoundInfo> heard = TestSoundLog();
    ASSERT_FALSE(heard.empty()) << "the press is heard";
    EXPECT_EQ(heard.back().source.rfind("MessageBeep", 0), 0u);
    EXPECT_NE(golden::WindowPicture(subject->GetHWND()).pixels, up.pixels)
        << "pressed, the button looks pressed";

    // A drag now turns the cube and leaves the light's direction alone.
    const std::vector<int16_t> direction = Direction();
    const std::vector<int32_t> before = CubeMatrix();
    Drag({CanvasAt(-20, 0), CanvasAt(-10, 0), CanvasAt(0, 0), CanvasAt(10, 0)});
    EXPECT_NE(CubeMatrix(), before);
    EXPECT_EQ(Direction(), direction);
    EXPECT_FALSE(pane->IsChanged());
}

TEST_F(LightingControlsTest, TheAxisTogglesLimitTheTurnsOfTheCubeAndOfTheLight)
{
    Open();
    ToolPalettePane* axes = pane->GetAxisPane();
    ASSERT_NE(axes, nullptr);
    // The first two toggles off: only the turn about the vertical axis is left, for both balls.
    ClickButton(axes, 0);
    ClickButton(axes, 1);
    EXPECT_EQ(pane->GetCanvas()->trackball.GetAxes(), kTrackballTurn);
    EXPECT_EQ(pane->GetCanvas()->arrow.GetAxes(), kTrackballTurn);
    // The last one cannot go off too: one turn always stays.
    ClickButton(axes, 2);
    EXPECT_EQ(pane->GetCanvas()->trackball.GetAxes(), kTrackballTurn);

    // An up-and-down drag (a tilt) does nothing now; a sideways one still turns.
    const std::vector<int32_t> before = CubeMatrix();
    Drag({CanvasAt(0, -30), CanvasAt(0, -15), CanvasAt(0, 0), CanvasAt(0, 15)});
    EXPECT_EQ(CubeMatrix(), before);
    Drag({CanvasAt(-30, 0), CanvasAt(-15, 0), CanvasAt(0, 0), CanvasAt(15, 0)});
    EXPECT_NE(CubeMatrix(), before);

    // Back on: every turn is allowed again.
    ClickButton(axes, 0);
    ClickButton(axes, 1);
    EXPECT_EQ(pane->GetCanvas()->trackball.GetAxes(), 7);
    EXPECT_EQ(pane->GetCanvas()->arrow.GetAxes(), 7);
}

TEST_F(LightingControlsTest, TheReturnButtonBringsTheDesignViewBack)
{
    Open();
    ToolPalettePane* back = pane->GetReturnPane();
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetPalette()->GetId(0), kButtonReturn);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    ASSERT_EQ(GetActiveWindowObject(nullptr), pane->GetLightingWindow());
    // The lighting window holds the design view's own window; the button gives it back.
    ASSERT_EQ(pane->GetLightingWindow(), designChild->GetDesignWindow());
    ClickButton(back, 0);
    Pump();
    EXPECT_EQ(GetActiveWindowObject(nullptr), designChild->GetDesignWindow());
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    pane = nullptr;
    EXPECT_EQ(Model()->CurrentChild(), designChild);
    ASSERT_NE(designChild->GetViewPane()->GetCanvas(), nullptr);
    EXPECT_TRUE(designChild->GetViewPane()->GetCanvas()->IsAttached());
}

} // namespace
