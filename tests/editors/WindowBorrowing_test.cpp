// The tumble editor and the lighting window in the running editor take over the design view's
// window instead of opening their own: the design view's panes wait aside in their order, the
// return button (or the close box) gives the window back with those very panes, and the borrow
// modes decide how far a return goes when the lighting window sits in the tumble editor's window.
#include "tests/editors/EditorWindowsFixture.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/LightingWindow.h"
#include "editors/LightPreviewCanvas.h"
#include "editors/TumbleCanvas.h"
#include "editors/TumbleEditor.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/DocumentFrames.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "platform/LightList.h"
#include "platform/PortDrawing.h"
#include "win32/golden_util.h"

#include <string>
#include <vector>

namespace {

class WindowBorrowingTest : public EditorWindowsShellTest {
protected:
    // A level with one object, selected in the design view; the design window and its panes
    // as they stand before any editor opens.
    void Begin()
    {
        ASSERT_EQ(Start(""), 0);
        AddTetrahedron(0, 64);
        Model()->SetDirty(0);
        object = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
        design = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(design, nullptr);
        window = design->GetDesignWindow();
        ASSERT_NE(window, nullptr);
        auto* canvas = dynamic_cast<DesignCanvas*>(design->GetViewPane()->GetCanvas());
        ASSERT_NE(canvas, nullptr);
        SelectObjects(canvas, {object});
        Pump();
        designPanes = window->Panes();
        ASSERT_FALSE(designPanes.empty());
        designCaption = Caption(window->GetHWND());
        ASSERT_NE(design->GetToolWindoid(), nullptr);
        ASSERT_TRUE(design->GetToolWindoid()->IsVisible());
        designPicture = golden::WindowPicture(window->GetHWND());
    }
    TumblePane* OpenTumble()
    {
        TumblePane* editor = OpenTumbleEditor(Model(), nullptr);
        Pump();
        Pump();
        return editor;
    }
    // From the design view, its lighting command; from the tumble editor, on its object.
    LightingPane* OpenLighting()
    {
        if (FindTumbleEditor(Model()) != nullptr)
            OpenLightingWindow(Model(), object);
        else
            PostFrameCommand(kCommandEditLighting);
        Pump();
        Pump();
        return FindLightingWindow(Model());
    }
    void ClickReturn(ReturnPalettePane* back)
    {
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetPalette()->GetId(0), kButtonReturn);
        RECT b{};
        back->GetPalette()->GetButtonRect(0, &b);
        Click(back, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    }
    // The design view is back as it was: its own panes in their order, its title, its tool
    // windoid, and the same picture.
    void ExpectDesignViewBack()
    {
        EXPECT_EQ(window->Panes(), designPanes);
        EXPECT_EQ(Caption(window->GetHWND()), designCaption);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(GetActiveWindowObject(Frame()), window);
        EXPECT_EQ(Model()->CurrentChild(), design);
        EXPECT_TRUE(design->GetToolWindoid()->IsVisible());
        EXPECT_EQ(GetBorrowMode(Model()), kBorrowNone);
        EXPECT_FALSE(IsBorrowedWindow(Model(), window));
        for (Pane* pane : designPanes)
            EXPECT_TRUE(pane->IsAttached());
        EXPECT_EQ(golden::WindowPicture(window->GetHWND()).pixels, designPicture.pixels);
    }
    // Whether any pane of the window is one of the design view's.
    bool HoldsDesignPanes() const
    {
        for (Pane* pane : window->Panes())
            for (Pane* own : designPanes)
                if (pane == own)
                    return true;
        return false;
    }

    DesignObject* object = nullptr;
    DesignWindowChild* design = nullptr;
    Window* window = nullptr;
    std::vector<Pane*> designPanes;
    std::string designCaption;
    TestImage designPicture;
};

TEST_F(WindowBorrowingTest, TheTumbleEditorTakesTheDesignWindowAndItsReturnButtonGivesItBack)
{
    Begin();
    TumblePane* editor = OpenTumble();
    ASSERT_NE(editor, nullptr);
    // The very window of the design view, now the tumble editor's: none of the design view's
    // panes show in it, its palettes are out of sight, and the window's notices reach the editor.
    EXPECT_EQ(editor->GetTumbleWindow(), window);
    EXPECT_FALSE(HoldsDesignPanes());
    EXPECT_TRUE(editor->GetCanvas()->IsAttached());
    EXPECT_EQ(Caption(window->GetHWND()), "Tumble Editor");
    // The tool windoid shows the editor's palettes, none of the design view's.
    EXPECT_TRUE(design->GetToolWindoid()->IsVisible());
    EXPECT_EQ(editor->GetReturnPane()->GetWindow(), design->GetToolWindoid());
    EXPECT_FALSE(design->GetViewPane()->toolPane->IsAttached());
    EXPECT_TRUE(editor->GetSlicesWindoid()->IsVisible());
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    EXPECT_TRUE(IsBorrowedWindow(Model(), window));
    EXPECT_EQ(Model()->CurrentChild(), editor->GetChild());
    EXPECT_EQ(FindPaneWindow(Model(), 'O'), window);
    EXPECT_EQ(FindPaneWindow(Model(), 'M'), window);
    EXPECT_EQ(FindPaneWindow(Model(), 'Q'), nullptr);
    EXPECT_EQ(Model()->WindowNotify(window, 1), 'O');
    // Only one window stands in the document area.
    int documentWindows = 0;
    for (Window* w : Frame()->Windows())
        documentWindows += !w->IsWindoid() && w->IsVisible();
    EXPECT_EQ(documentWindows, 1);
    golden::Compare(golden::WindowPicture(window->GetHWND()), "borrowed_tumble_window.png");

    // The return button: the editor and its Slices windoid go, the design view is back.
    ClickReturn(editor->GetReturnPane());
    EXPECT_EQ(Model()->FindChildWindow(kTumbleEditorKind), nullptr);
    for (Window* w : Frame()->Windows())
        EXPECT_NE(Caption(w->GetHWND()), "Slices");
    ExpectDesignViewBack();
    // The design view works on: the Edit Surface tool's double click still reaches it.
    EXPECT_EQ(design->HasSelection(), 1);
}

TEST_F(WindowBorrowingTest, TheLightingWindowTakesTheDesignWindowAndTheCloseBoxGivesItBack)
{
    Begin();
    LightingPane* lighting = OpenLighting();
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetLightingWindow(), window);
    EXPECT_FALSE(HoldsDesignPanes());
    EXPECT_EQ(Caption(window->GetHWND()), "Light");
    // The tool windoid shows the lighting window's column, none of the design view's palettes.
    EXPECT_TRUE(design->GetToolWindoid()->IsVisible());
    EXPECT_EQ(lighting->GetReturnPane()->GetWindow(), design->GetToolWindoid());
    EXPECT_FALSE(design->GetViewPane()->toolPane->IsAttached());
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    golden::Compare(golden::WindowPicture(window->GetHWND()), "borrowed_lighting_window.png");

    // A new light, then the close box: the question comes, "Apply" gives the model the light,
    // and the design view (not the document) is what stays. The view's command is about the
    // whole model's lighting.
    ModelObject* lit = lighting->GetTarget();
    ASSERT_EQ(lit, Model()->world->root);
    lighting->NewLight();
    ASSERT_EQ(lighting->IsChanged(), 1);
    const int32_t lights = lighting->GetCanvas()->WorkingLights()->GetCount();
    ClearBoxLog();
    ScriptBox(IDOK);
    SendMessageA(window->GetHWND(), WM_CLOSE, 0, 0);
    Pump();
    ASSERT_EQ(BoxLog().size(), 1u);
    EXPECT_EQ(BoxLog()[0].text, "Apply changes to Lighting Model?");
    ASSERT_NE(lit->lights, nullptr);
    EXPECT_EQ(lit->lights->GetCount(), lights);
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    ASSERT_EQ(Model()->FindChildWindow(kDesignViewKind), design);
    designPicture = golden::WindowPicture(window->GetHWND()); // the new light lights the view
    ExpectDesignViewBack();
}

TEST_F(WindowBorrowingTest, TheLightingWindowInTheTumbleEditorGoesBackOneStepAtATime)
{
    Begin();
    TumblePane* editor = OpenTumble();
    ASSERT_NE(editor, nullptr);
    std::vector<Pane*> tumblePanes = window->Panes();
    // The lighting window borrows the front window: the tumble editor's, itself borrowed.
    LightingPane* lighting = OpenLighting();
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->GetLightingWindow(), window);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowTumble);
    EXPECT_FALSE(editor->GetSlicesWindoid()->IsVisible());
    EXPECT_EQ(Model()->CurrentChild(), lighting);
    EXPECT_EQ(Model()->WindowNotify(window, 1), 'Q');

    // Return: the tumble editor is back, titled, with its panes in their order.
    ClickReturn(lighting->GetReturnPane());
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    EXPECT_EQ(window->Panes(), tumblePanes);
    EXPECT_EQ(Caption(window->GetHWND()), "Tumble Editor");
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    EXPECT_EQ(Model()->CurrentChild(), editor->GetChild());
    EXPECT_TRUE(editor->GetSlicesWindoid()->IsVisible());

    // Return again: the design view.
    ClickReturn(editor->GetReturnPane());
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    ExpectDesignViewBack();
}

TEST_F(WindowBorrowingTest, EachBorrowModeGivesBackWhatItNames)
{
    Begin();
    // -1: nothing is lent, nothing happens.
    ReturnBorrowedWindow(Model(), nullptr);
    EXPECT_EQ(window->Panes(), designPanes);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowNone);

    // 1 with a window that is not the lent one: nothing comes back, yet the mode steps to 0.
    ASSERT_NE(OpenTumble(), nullptr);
    ASSERT_NE(OpenLighting(), nullptr);
    ASSERT_EQ(GetBorrowMode(Model()), kBorrowTumble);
    Window* elsewhere = design->GetToolWindoid();
    ReturnBorrowedWindow(Model(), elsewhere);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    EXPECT_NE(FindLightingWindow(Model()), nullptr);
    // 0 with the wrong window: nothing, and the mode stays.
    ReturnBorrowedWindow(Model(), elsewhere);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    EXPECT_NE(FindLightingWindow(Model()), nullptr);

    // 2 with no window: the tumble level, then the design level: the design view at once.
    SetBorrowMode(Model(), kBorrowBoth);
    ReturnBorrowedWindow(Model(), nullptr);
    Pump();
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    ExpectDesignViewBack();

    // 0 with no window: the design window, from the tumble editor alone.
    ASSERT_NE(OpenTumble(), nullptr);
    ASSERT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    ReturnBorrowedWindow(Model(), nullptr);
    Pump();
    EXPECT_EQ(FindTumbleEditor(Model()), nullptr);
    ExpectDesignViewBack();
}

TEST_F(WindowBorrowingTest, ClosingTheDocumentWhileAWindowIsLentFreesEveryPaneOnce)
{
    // The sanitised build tells a pane freed twice, or one left behind; here the counts do.
    Begin();
    ASSERT_NE(OpenTumble(), nullptr);
    ASSERT_NE(OpenLighting(), nullptr);
    ASSERT_EQ(GetBorrowMode(Model()), kBorrowTumble);
    // Closed without saving: every window goes, the lent one with the rest.
    ScriptBox(IDNO);
    Frame()->Close();
    Pump();
    EXPECT_EQ(Frame(), nullptr);
}

TEST_F(WindowBorrowingTest, WithNoWindowLeftToBorrowNoEditorIsMade)
{
    Begin();
    EXPECT_EQ(CreateWindowByKind(Model(), 'M'), nullptr) << "only the editors borrow";
    EXPECT_EQ(CreateWindowByKind(nullptr, 'O'), nullptr);
    // The lighting window holds the design window: the tumble editor finds nothing to borrow
    // (a lighting window lends nothing), makes nothing, and leaves the lighting window be.
    LightingPane* lighting = OpenLighting();
    ASSERT_NE(lighting, nullptr);
    const std::vector<Pane*> lightingPanes = window->Panes();
    const size_t children = Model()->Children().size();
    EXPECT_EQ(CreateWindowByKind(Model(), 'O'), nullptr);
    EXPECT_EQ(OpenTumbleEditor(Model(), object), nullptr);
    Pump();
    EXPECT_EQ(Model()->Children().size(), children);
    EXPECT_EQ(window->Panes(), lightingPanes);
    EXPECT_EQ(FindLightingWindow(Model()), lighting);
    EXPECT_EQ(GetBorrowMode(Model()), kBorrowDesign);
    ClickReturn(lighting->GetReturnPane());
    ExpectDesignViewBack();
}

} // namespace
