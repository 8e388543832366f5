// The lighting window in the running editor, driven by the mouse, the keys and its "Light"
// menu: opened on an object it edits a copy of the object's lights (new, switched, turned,
// recoloured, deleted) that the preview shows; "Apply Changes" gives the object the copy as one
// step that Undo takes back, "Revert" drops the edits, closing with edits asks; lights travel
// through the editor's clipboard and a record that is not one of lights pastes nothing.
#include "apps/gridwork/TextureReaders.h"
#include "tests/editors/EditorWindowsFixture.h"
#include "tests/support/StreamBytes.h"
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "framework/LayersWindoid.h"
#include "editors/DesignViewPane.h"
#include "editors/DocumentWindows.h"
#include "editors/LightListPane.h"
#include "editors/LightPreviewCanvas.h"
#include "editors/LightingWindow.h"
#include "editors/ViewPane.h"
#include "editors/LightSubjectButton.h"
#include "editors/WindowBorrowing.h"
#include "framework/ClipboardStream.h"
#include "framework/ColorPalette.h"
#include "framework/DocumentFrames.h"
#include "framework/Menu.h"
#include "framework/WindowMenu.h"
#include "media/panels/TexturePanes.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/ModelObject.h"
#include "platform/ChunkStream.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "win32/golden_util.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

struct LightingSeen {
    int16_t direction[3];
    uint16_t color[3];
    int16_t enabled;
    bool operator==(const LightingSeen&) const = default;
};

std::vector<LightingSeen> LightingSnapshot(const LightList* list)
{
    std::vector<LightingSeen> seen;
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++) {
        const Light* l = list->GetLight(i);
        seen.push_back({{l->direction[0], l->direction[1], l->direction[2]},
            {l->color[0], l->color[1], l->color[2]}, l->enabled});
    }
    return seen;
}

class LightingWindowTest : public EditorWindowsShellTest {
protected:
    // A level with one object that carries one grey ambient light of its own, and the lighting
    // window open on it.
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        AddTetrahedron(0, 64);
        object = Model()->world->root->GetMember(0);
        ASSERT_NE(object, nullptr);
        LightList* own = LightList::Create();
        auto* ambient = new Light();
        ambient->ClearDirection();
        ambient->SetGray(0x6000);
        own->Append(ambient);
        object->SetLights(own);
        Model()->SetDirty(0);
        Undo_Clear();
        pane = OpenLightingWindow(Model(), object);
        ASSERT_NE(pane, nullptr);
        Pump();
        ASSERT_NE(pane->GetLightingWindow(), nullptr);
        ASSERT_TRUE(pane->GetLightingWindow()->IsVisible());
    }
    LightListPane* List() { return pane->GetList(); }
    LightPreviewCanvas* Canvas() { return pane->GetCanvas(); }
    LightList* Working() { return Canvas()->WorkingLights(); }
    std::vector<LightingSeen> Target() { return LightingSnapshot(object->lights); }
    // Alt+L, then the item's letter.
    void LightMenu(int letter)
    {
        MenuItemByKeys('L', letter);
    }
    // A click at (x, y) of row `row`'s own coordinates.
    void ClickRow(int row, int x)
    {
        RECT w;
        GetWindowRect(List()->GetHWND(), &w);
        const int y = (row + 1) * LightRow::kRowHeight - 6 - 6;
        TestMouseMove(w.left + x, w.top + y);
        TestMouseDown(w.left + x, w.top + y);
        Pump();
        TestMouseUp(w.left + x, w.top + y);
        Pump();
    }
    POINT CanvasAt(int dx, int dy)
    {
        RECT r;
        GetWindowRect(Canvas()->GetHWND(), &r);
        return POINT{(r.left + r.right) / 2 + dx, (r.top + r.bottom) / 2 + dy};
    }
    TestImage CanvasPicture() { return golden::WindowPicture(Canvas()->GetHWND()); }
    // The lighting window gives the design view its window back, and the view is active again.
    void BackToTheDesignView()
    {
        auto* designChild
            = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
        ASSERT_NE(designChild, nullptr);
        ReturnBorrowedWindow(Model(), nullptr);
        Pump();
        pane = nullptr;
        ASSERT_EQ(GetActiveWindowObject(Frame()), designChild->GetDesignWindow());
    }

    ModelObject* object = nullptr;
    LightingPane* pane = nullptr;
};

TEST_F(LightingWindowTest, EditsOfTheCopyChangeThePreviewAndApplyIsOneUndoableStep)
{
    Open();
    const std::vector<LightingSeen> original = Target();
    ASSERT_EQ(original.size(), 1u);
    EXPECT_EQ(List()->GetRowCount(), 1);
    EXPECT_EQ(List()->GetSelectedIndex(), -1);
    EXPECT_FALSE(pane->IsChanged());
    EXPECT_EQ(LightingSnapshot(Working()), original);
    const TestImage before = CanvasPicture();

    // New Light: a directional light with the defaults, its row selected, the arrow shown.
    LightMenu('N');
    ASSERT_EQ(List()->GetRowCount(), 2);
    EXPECT_EQ(List()->GetSelectedIndex(), 1);
    ASSERT_NE(Canvas()->SelectedLight(), nullptr);
    EXPECT_EQ(Canvas()->SelectedLight(), Working()->GetLight(1));
    EXPECT_EQ(Canvas()->InArrowMode(), 1);
    EXPECT_TRUE(pane->IsChanged());
    EXPECT_EQ(Target(), original) << "the object keeps its lights until they are applied";
    const TestImage lit = CanvasPicture();
    EXPECT_NE(lit.pixels, before.pixels) << "the new light lights the cube";

    // Dragging turns the arrow and so the light, which stays about unit length.
    Drag({CanvasAt(0, -30), CanvasAt(0, -15), CanvasAt(0, 0), CanvasAt(0, 15)});
    const Light* turned = Working()->GetLight(1);
    EXPECT_NE(turned->direction[1], 0);
    const double length = std::sqrt(double(turned->direction[0]) * turned->direction[0]
        + double(turned->direction[1]) * turned->direction[1]
        + double(turned->direction[2]) * turned->direction[2]);
    EXPECT_NEAR(length, 256, 6);
    EXPECT_NE(CanvasPicture().pixels, lit.pixels);

    // The first row's kind box makes the ambient light point along the view; its on/off box
    // switches it off.
    ClickRow(0, 20);
    EXPECT_EQ(List()->GetSelectedIndex(), 0);
    EXPECT_EQ(Working()->GetLight(0)->direction[2], 255);
    ClickRow(0, 6);
    EXPECT_EQ(Working()->GetLight(0)->enabled, 0);

    // Recoloured: the row's light takes the colour the palette gave.
    EXPECT_EQ(List()->SetSelectedColor(RGB16{0xFFFF, 0, 0}), 1);
    EXPECT_EQ(List()->SetSelectedColor(RGB16{0xFFFF, 0, 0}), 0) << "the same colour is no change";
    EXPECT_EQ(Working()->GetLight(0)->color[0], 0xFFFF);
    EXPECT_EQ(Working()->GetLight(0)->color[1], 0);

    // Delete Light takes the selected one.
    LightMenu('D');
    ASSERT_EQ(List()->GetRowCount(), 1);
    const std::vector<LightingSeen> edited = LightingSnapshot(Working());
    EXPECT_EQ(Target(), original);

    // Apply Changes: the object gets the copy, the document is changed, one step to undo.
    LightMenu('A');
    EXPECT_EQ(Target(), edited);
    EXPECT_NE(Target(), original);
    EXPECT_FALSE(pane->IsChanged());
    EXPECT_TRUE(Model()->IsDirty());
    ChangeGroup* step = Undo_CurrentGroup();
    ASSERT_NE(step, nullptr);
    EXPECT_STREQ(step->GetName(), "Lighting");
    EXPECT_NE(object->lights, Working()) << "the object's list is its own, not the copy";

    // Edit > Undo (Ctrl+Z) in the design view gives the object its old lights; a second one
    // redoes.
    ASSERT_NO_FATAL_FAILURE(BackToTheDesignView());
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Target(), original);
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Target(), edited);
}

TEST_F(LightingWindowTest, RevertDropsTheEditsAndClosingAsksAboutEditsNotApplied)
{
    Open();
    const std::vector<LightingSeen> original = Target();
    LightMenu('N');
    ClickRow(0, 6);
    EXPECT_NE(LightingSnapshot(Working()), original);
    LightMenu('R');
    EXPECT_EQ(LightingSnapshot(Working()), original);
    EXPECT_EQ(List()->GetRowCount(), 1);
    EXPECT_FALSE(pane->IsChanged());
    EXPECT_EQ(Target(), original);

    // Closing without edits asks nothing.
    ClearBoxLog();
    pane->GetLightingWindow()->Close();
    Pump();
    EXPECT_EQ(Model()->FindChildWindow(kLightingWindowKind), nullptr);
    EXPECT_TRUE(BoxLog().empty());

    struct Case {
        int answer;
        size_t lights;
    };
    for (const Case c : {Case{IDCANCEL, 1}, Case{IDOK, 2}}) {
        SCOPED_TRACE(c.answer);
        pane = OpenLightingWindow(Model(), object);
        ASSERT_NE(pane, nullptr);
        Pump();
        LightMenu('N');
        ClearBoxLog();
        ScriptBox(c.answer);
        pane->GetLightingWindow()->Close();
        Pump();
        ASSERT_EQ(BoxLog().size(), 1u);
        EXPECT_EQ(BoxLog()[0].text, "Apply changes to Lighting Model?");
        EXPECT_EQ(Model()->FindChildWindow(kLightingWindowKind), nullptr);
        ASSERT_EQ(Target().size(), c.lights);
        if (c.lights == 2) {
            EXPECT_EQ(Target()[1], (LightingSeen{{0, 0, 256}, {0x8000, 0x8000, 0x8000}, 1}));
        }
    }
}

// Ctrl+W with a light added and not yet applied: the lighting question comes before the save
// question, so Apply then Yes writes the new light, and the reopened level has it.
TEST_F(LightingWindowTest, ClosingTheLevelAsksToApplyBeforeAskingToSave)
{
    Open();
    const std::filesystem::path file = dir / "lvl.GWX";
    // Save As: the level has a file of its own.
    TestScriptFileName(file.string().c_str());
    FileMenuItem('A');
    ASSERT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(Frame()->IsDirty(), 0);
    const size_t before = Target().size();

    // Lights drawn from the working copy; the window is in front.
    LightMenu('N');
    ASSERT_TRUE(pane->IsChanged());
    ASSERT_EQ(LightingSnapshot(Working()).size(), before + 1);
    const LightingSeen added = LightingSnapshot(Working()).back();
    ClearBoxLog();
    ScriptBox(IDOK);
    ScriptBox(IDYES);
    Chord(VK_CONTROL, 'W');
    Pump();
    EXPECT_EQ(Alerts(),
        (std::vector<std::string>{
            "Apply changes to Lighting Model?", "Save changes to \"lvl.GWX\"?"}));
    ASSERT_EQ(Frame(), nullptr);

    TestScriptFileName(file.string().c_str());
    Chord(VK_CONTROL, 'O');
    ASSERT_NE(Model(), nullptr);
    object = Model()->world->root->GetMember(0);
    ASSERT_NE(object, nullptr);
    const std::vector<LightingSeen> reopened = Target();
    ASSERT_EQ(reopened.size(), before + 1);
    EXPECT_EQ(reopened.back(), added);
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

TEST_F(LightingWindowTest, CopiedLightsPasteAtOnceEachWithItsRow)
{
    Open();
    // Copy the one light, paste it twice: each paste applies at once and selects the new row.
    ClickRow(0, 50);
    Chord(VK_CONTROL, 'C');
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(List()->GetRowCount(), 2);
    EXPECT_EQ(List()->GetSelectedIndex(), 1);
    ASSERT_EQ(Target().size(), 2u);
    EXPECT_EQ(Target()[1], Target()[0]);

    // A record of two lights (the second switched off) gives both their rows.
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    ASSERT_EQ(TransferCheckWord(clip, kLightClipboardWord), 0);
    Light red, blue;
    red.SetColor(0xFF000000u, 0);
    blue.SetColor(0, 0xFF00);
    blue.SetDirection(256, 0, 0);
    int16_t off = 0;
    for (Light* l : {&red, &blue}) {
        clip->BeginChunk(kLightChunk);
        l->Transfer(clip);
        clip->EndChunk();
    }
    clip->BeginChunk(kLightEnabledChunk);
    clip->TransferValue(&off, kValueInt16);
    clip->EndChunk();
    Chord(VK_CONTROL, 'V');
    ASSERT_EQ(List()->GetRowCount(), 4);
    EXPECT_EQ(List()->GetSelectedIndex(), 3);
    const std::vector<LightingSeen> now = Target();
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[2], (LightingSeen{{0, 0, 256}, {0xFF00, 0, 0}, 1}));
    EXPECT_EQ(now[3], (LightingSeen{{256, 0, 0}, {0, 0, 0xFF00}, 0}));
    for (int i = 0; i < 4; i++) {
        auto* row = dynamic_cast<LightRow*>(List()->ItemAt(i));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->light, Working()->GetLight(i));
    }

    // Duplicate (Ctrl+D) copies the selected light in as one step, which Undo in the design
    // view takes back whole.
    const std::vector<LightingSeen> four = Target();
    Chord(VK_CONTROL, 'D');
    ASSERT_EQ(Target().size(), 5u);
    EXPECT_EQ(Target()[4], four[3]);
    ASSERT_NO_FATAL_FAILURE(BackToTheDesignView());
    Chord(VK_CONTROL, 'Z');
    EXPECT_EQ(Target(), four);
}

// Bytes of a clipboard record: the check word, then chunks as given.
std::vector<uint8_t> LightingRecord(uint32_t word, const std::vector<std::pair<uint32_t,
    std::vector<uint8_t>>>& chunks, int32_t lengthDelta = 0)
{
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    };
    u32(word);
    for (const auto& [tag, body] : chunks) {
        u32(tag);
        u32(uint32_t(int32_t(body.size()) + lengthDelta));
        b.insert(b.end(), body.begin(), body.end());
    }
    return b;
}

TEST_F(LightingWindowTest, APasteOfARecordThatIsNotOneOfLightsIsRefusedWhole)
{
    Open();
    // A good light record body, as the light writes it.
    ChunkStream body(1);
    Light good;
    ASSERT_EQ(good.Transfer(&body), 0);
    int32_t size = 0;
    body.GetSize(&size);
    std::vector<uint8_t> light(size_t(size), 0);
    body.Seek(0);
    body.SetMode(0);
    ASSERT_EQ(body.TransferBytes(light.data(), size), 0);
    const std::vector<uint8_t> shortLight(light.begin(), light.begin() + 6);
    const uint32_t word = uint32_t(kLightClipboardWord);
    const uint32_t tag = uint32_t(kLightChunk);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"the design views' objects", LightingRecord(FourCC('P', 'R', 'S', 'M'), {{tag, light}})},
        {"no check word at all", {0x4C, 0x47}},
        {"a light cut short", LightingRecord(word, {{tag, shortLight}})},
        {"a chunk longer than the record", LightingRecord(word, {{tag, light}}, 40)},
        {"a good light, then a bad one",
            LightingRecord(word, {{tag, light}, {tag, shortLight}})},
        {"a flag of the wrong size",
            LightingRecord(word, {{tag, light}, {uint32_t(kLightEnabledChunk), {0, 1, 0, 1}}})},
        {"stray bytes after the last chunk",
            [&] {
                std::vector<uint8_t> b = LightingRecord(word, {{tag, light}});
                b.push_back(0x11);
                b.push_back(0x22);
                return b;
            }()},
        {"no light in it", LightingRecord(word, {})},
    };
    ChunkStream* clip = GetClipboardStream();
    ASSERT_NE(clip, nullptr);
    const std::vector<LightingSeen> original = Target();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t>& bytes = c.bytes;
        ASSERT_EQ(streambytes::Replace(*clip, bytes), 0);
        ClearBoxLog();
        Chord(VK_CONTROL, 'V');
        // Without the lights' word Edit > Paste stays off; the command itself refuses it too.
        const bool ours = bytes.size() >= 4 && bytes[0] == 'L' && bytes[1] == 'G';
        EXPECT_EQ(pane->CanAcceptClipboard(), ours ? 1 : 0);
        if (!ours) {
            EXPECT_TRUE(BoxLog().empty());
            List()->DoCommand(kCommandPaste, 0);
        }
        EXPECT_EQ(List()->GetRowCount(), 1);
        EXPECT_EQ(Working()->GetCount(), 1);
        EXPECT_EQ(Target(), original);
        ASSERT_EQ(BoxLog().size(), 1u);
        EXPECT_EQ(BoxLog()[0].text, "The clipboard holds no lights that can be pasted.");
    }
    // The same clipboard with a good record pastes again afterwards.
    clip->SetMode(1);
    clip->Seek(0);
    clip->SetSize(0);
    std::vector<uint8_t> fine = LightingRecord(word, {{tag, light}});
    ASSERT_EQ(clip->TransferBytes(fine.data(), int32_t(fine.size())), 0);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(List()->GetRowCount(), 2);
}

TEST_F(LightingWindowTest, TheDesignViewsCommandOpensItOnTheWholeModel)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 64);
    DesignWindowChild* designChild
        = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    // Even with one object selected: the command is about the model's lighting.
    auto* canvas = dynamic_cast<DesignCanvas*>(designChild->GetViewPane()->GetCanvas());
    ASSERT_NE(canvas, nullptr);
    SelectObjects(canvas, {static_cast<DesignObject*>(Model()->world->root->GetMember(0))});
    ASSERT_EQ(SelectedObjects(canvas).size(), 1u);
    PostFrameCommand(kCommandEditLighting);
    Pump();
    auto* opened = FindLightingWindow(Model());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTarget(), Model()->world->root);
    // Asked again, the one window comes back rather than a second.
    PostFrameCommand(kCommandEditLighting);
    Pump();
    EXPECT_EQ(FindLightingWindow(Model()), opened);
}

TEST_F(LightingWindowTest, TheLayersWindoidGoesWithTheDesignViewAndComesBackWithIt)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 64);
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    auto* view = dynamic_cast<DesignPane*>(designChild->GetViewPane());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(ShowLayersWindoid(Frame(), 3), 0);
    Pump();
    Window* layers = FindLayersWindoid(Frame());
    ASSERT_NE(layers, nullptr);
    LayerListPane* list = FindLayerList(Frame());
    ASSERT_NE(list, nullptr);
    auto layoutHoldsLayers = [&] {
        for (const LayoutEntry& e : CurrentWindowLayout(Model()))
            if (e.kind == kPlacementLayers)
                return true;
        return false;
    };
    EXPECT_TRUE(layers->IsVisible());
    EXPECT_TRUE(layoutHoldsLayers());

    // The lighting window takes the design view's place: the view goes inactive, its layers
    // and its depth ruler with it, but the layout still has the windoid open.
    pane = OpenLightingWindow(Model(), Model()->world->root->GetMember(0));
    ASSERT_NE(pane, nullptr);
    Pump();
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_FALSE(layers->IsVisible());
    EXPECT_FALSE(list->IsActive());
    EXPECT_TRUE(layoutHoldsLayers());

    BackToTheDesignView();
    EXPECT_NE(view->GetState(), 2);
    EXPECT_TRUE(layers->IsVisible());
    EXPECT_TRUE(list->IsActive());

    // Hidden by the person, it stays hidden when the view next comes back.
    ASSERT_EQ(ShowLayersWindoid(Frame(), 4), 0);
    pane = OpenLightingWindow(Model(), Model()->world->root->GetMember(0));
    ASSERT_NE(pane, nullptr);
    Pump();
    EXPECT_FALSE(layoutHoldsLayers());
    BackToTheDesignView();
    EXPECT_FALSE(layers->IsVisible());
    EXPECT_FALSE(layoutHoldsLayers());
}

TEST_F(LightingWindowTest, TheWindowMatchesItsReviewedPicture)
{
    Open();
    // The cube turned to show three faces, then a new light turned off the view's axis.
    Drag({CanvasAt(-40, -30), CanvasAt(-25, -18), CanvasAt(-10, -6), CanvasAt(5, 6)});
    LightMenu('N');
    Drag({CanvasAt(-10, -30), CanvasAt(-5, -15), CanvasAt(0, 0), CanvasAt(5, 10)});
    golden::Compare(golden::WindowPicture(pane->GetLightingWindow()->GetHWND()),
        "lighting_window.png");
    Window* tools = Frame()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    golden::Compare(golden::WindowPicture(tools->GetHWND()), "lighting_tools.png");
}

TEST_F(LightingWindowTest, TheToolWindoidHoldsItsColumnAndTheColourBarColoursTheSubject)
{
    Open();
    Window* window = pane->GetLightingWindow();
    Window* tools = Frame()->GetToolWindoid();
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->IsVisible());
    // In the tool windoid, one under another: the way back, "Subject", the colour bar, the list.
    int last = -1;
    for (Pane* p : {static_cast<Pane*>(pane->GetReturnPane()), static_cast<Pane*>(pane->GetSubjectButton()),
             static_cast<Pane*>(pane->GetColorBar()), static_cast<Pane*>(List())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetWindow(), tools);
        EXPECT_TRUE(p->IsAttached());
        RECT r;
        GetWindowRect(p->GetHWND(), &r);
        EXPECT_GT(r.bottom, r.top);
        EXPECT_GE(r.top, last) << "each under the one before";
        last = r.bottom;
    }
    // In the window: the preview and, at its lower left, the axis toggles, which no windoid
    // covers; the design view's palettes are nowhere.
    EXPECT_EQ(Canvas()->GetWindow(), window);
    EXPECT_EQ(pane->GetAxisPane()->GetWindow(), window);
    RECT toggles, over, both;
    GetWindowRect(pane->GetAxisPane()->GetHWND(), &toggles);
    tools->GetScreenRect(&over);
    EXPECT_FALSE(IntersectRect(&both, &toggles, &over));
    auto* designChild = dynamic_cast<DesignWindowChild*>(Model()->FindChildWindow(kDesignViewKind));
    ASSERT_NE(designChild, nullptr);
    EXPECT_FALSE(designChild->GetViewPane()->toolPane->IsAttached());

    // A light selected, then a colour double-clicked on the colour bar: the subject is selected
    // again and takes the colour.
    LightMenu('N');
    ASSERT_NE(Canvas()->SelectedLight(), nullptr);
    ASSERT_EQ(pane->GetSubjectButton()->IsPressed(), 0);
    const TestImage lit = golden::WindowPicture(Canvas()->GetHWND());
    pane->GetColorBar()->SetColor(RGB16{0xFFFF, 0x2000, 0x2000});
    RECT bar;
    GetWindowRect(pane->GetColorBar()->GetHWND(), &bar);
    const POINT at{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
    TestAdvanceClock(1000);
    for (int i = 0; i < 2; i++) {
        TestMouseMove(at.x, at.y);
        TestMouseDown(at.x, at.y);
        Pump();
        TestMouseUp(at.x, at.y);
        Pump();
    }
    EXPECT_EQ(Canvas()->SelectedLight(), nullptr);
    EXPECT_EQ(List()->GetSelectedIndex(), -1);
    EXPECT_EQ(pane->GetSubjectButton()->IsPressed(), 1);
    ASSERT_NE(Canvas()->Subject(), nullptr);
    const ModelColor c = Canvas()->Subject()->GetColor(2);
    EXPECT_EQ(c.red, 0xFFFF);
    EXPECT_EQ(c.green, 0x2000);
    EXPECT_EQ(c.blue, 0x2000);
    EXPECT_NE(golden::WindowPicture(Canvas()->GetHWND()).pixels, lit.pixels);
    EXPECT_EQ(Target().size(), 1u) << "the object's own lights are not touched";

    // Given back, the column leaves the windoid with the editor and the view's palettes return.
    ReturnBorrowedWindow(Model(), nullptr);
    Pump();
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    EXPECT_TRUE(designChild->GetViewPane()->toolPane->IsAttached());
    EXPECT_EQ(designChild->GetViewPane()->toolPane->GetWindow(), tools);
}

// The Textures windoid of the running editor, opened by Window > Textures.
class LightingTexturesTest : public LightingWindowTest {
protected:
    void SetUp() override
    {
        LightingWindowTest::SetUp();
        InstallTexturePanes();
        InstallGridworkTextures();
    }
    void TearDown() override
    {
        LightingWindowTest::TearDown();
        RemoveTexturePanes();
        RemoveGridworkTextures();
    }
};

TEST_F(LightingTexturesTest, WindowTexturesIsOfferedAndItsWindoidCoversNoneOfTheControls)
{
    Open();
    WindowMenu* menu = UpdatedWindowMenu(Front());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Item(WindowMenu::kTextures)->flags & 1) << "Window > Textures is offered";
    menu->DoCommand(WindowMenu::kTextures, 0);
    Pump();
    TextureListPane* textures = FindTextureList(Front());
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(textures->GetWindow(), nullptr);
    ASSERT_TRUE(textures->GetWindow()->IsVisible());
    RECT panel;
    textures->GetWindow()->GetScreenRect(&panel);
    // The way back, "Subject", the colour bar, the list and the axis toggles all show: none lies
    // under the Textures windoid.
    for (Pane* p : {static_cast<Pane*>(pane->GetReturnPane()), static_cast<Pane*>(pane->GetSubjectButton()),
             static_cast<Pane*>(pane->GetColorBar()), static_cast<Pane*>(List()),
             static_cast<Pane*>(pane->GetAxisPane())}) {
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->IsAttached());
        RECT r, both;
        GetWindowRect(p->GetHWND(), &r);
        EXPECT_FALSE(IntersectRect(&both, &r, &panel));
    }
    // The return button still answers: the design view is back.
    const RECT& b = pane->GetReturnPane()->VisibleRect();
    POINT at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(pane->GetReturnPane()->GetHWND(), &at);
    ClickApart(at);
    Pump();
    EXPECT_EQ(FindLightingWindow(Model()), nullptr);
    pane = nullptr;
}

} // namespace
