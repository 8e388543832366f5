// The Layers windoid of the running editor: opened from the Window menu on the front document,
// its rows are the document's layers, and the layer menu, the new and delete commands and a
// double click change the model. The picture is compared with a reviewed PNG beside this file
// (KELBOR_UPDATE_GOLDEN=1 writes a new one instead).
#include "DesignShellFixture.h"
#include "framework/LayersWindoid.h"
#include "framework/WindowMenu.h"
#include "model/ChangeGroup.h"
#include "platform/DynArray.h"
#include "../support/WaitUntil.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include <string>
#include <thread>
#include <vector>

namespace {

class LayersWindoidTest : public DesignShellTest {
protected:
    // A new document showing its Layers windoid.
    void Open()
    {
        ASSERT_EQ(Start(""), 0);
        ASSERT_NE(Model(), nullptr);
        ASSERT_EQ(ShowLayersWindoid(Front(), 3), 0);
        Pump();
        list = FindLayerList(Front());
        ASSERT_NE(list, nullptr);
        windoid = FindLayersWindoid(Front());
        ASSERT_NE(windoid, nullptr);
    }
    POINT RowPoint(int shownRow, int x = 30)
    {
        POINT p{x, shownRow * kListRowHeight + 6};
        ClientToScreen(list->GetHWND(), &p);
        return p;
    }
    // A text box that the next step opens gets `text` typed and Enter (Esc when null).
    void AnswerText(const char* text)
    {
        std::string typed = text ? text : "";
        const bool cancel = text == nullptr;
        OnNextBox([typed, cancel](ModalDialog*) {
            if (cancel) {
                TestKeyPress(VK_ESCAPE);
                return;
            }
            TestTypeText(typed.c_str());
            TestKeyPress(VK_RETURN);
        });
    }
    // The next box gets a click on its button captioned `caption`.
    void PressButton(const char* caption) { PressBoxButton(caption); }
    // A right click on the row, and the layer menu's item picked by `downs` Down keys.
    void LayerMenu(int shownRow, int downs) { PopupMenuAt(RowPoint(shownRow), 1, MenuPick(downs)); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Model()->LayerCount(); i++)
            names.push_back(Model()->LayerAt(i)->name);
        return names;
    }
    TestImage WindoidPicture() { return golden::WindowPicture(windoid->GetHWND()); }

    LayerListPane* list = nullptr;
    Window* windoid = nullptr;
};

TEST_F(LayersWindoidTest, TheWindoidShowsTheDocumentsLayersAndTheMenuLeavesItToTheDesignViews)
{
    Open();
    EXPECT_TRUE(windoid->IsVisible());
    EXPECT_EQ(Caption(windoid->GetHWND()), "Layers");
    // The rows are the document's own layers.
    EXPECT_EQ(list->Items(), Model()->layers);
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(0));
    EXPECT_EQ(list->GetCurrentLayer()->selected, 1);
    // The document alone in front (no design view): Window > Layers is greyed, the layers being
    // the design views'; showing the windoid did not change what is in front.
    EXPECT_EQ(Frame()->GetFrontKind(), 'K');
    WindowMenu* menu = UpdatedWindowMenu(Front());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->Item(WindowMenu::kLayers)->flags & 1);
    EXPECT_TRUE(menu->Item(WindowMenu::kLayers)->flags & 2) << "checked while it shows";
    ASSERT_EQ(ShowLayersWindoid(Front(), 4), 0);
    EXPECT_FALSE(windoid->IsVisible());
    EXPECT_EQ(FindLayersWindoid(Front()), windoid);
}

TEST_F(LayersWindoidTest, NewRenameAndDeleteChangeTheDocumentsLayers)
{
    Open();
    Model()->SetDirty(0);
    // New: named in the box, placed before the current layer and made current.
    AnswerText("Walls");
    EXPECT_EQ(list->DoCommand(kCommandNewLayer, 0), 1);
    Pump();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Walls", "Layer 1"}));
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(0));
    EXPECT_EQ(list->GetCurrentLayer()->GetFlags(), kLayerNewFlags);
    EXPECT_TRUE(Model()->IsDirty());
    // Cancelled: nothing made.
    AnswerText(nullptr);
    list->DoCommand(kCommandNewLayer, 0);
    Pump();
    EXPECT_EQ(Model()->LayerCount(), 2);

    // Rename through the layer menu's first item.
    TestAdvanceClock(2000);
    TestMouseMove(RowPoint(1).x, RowPoint(1).y);
    TestClick(RowPoint(1).x, RowPoint(1).y);
    Pump();
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(1));
    // Ctrl+Up and Ctrl+Down walk the layers after a click in the list.
    TestKeyDown(VK_CONTROL);
    TestKeyPress(VK_UP);
    TestKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(0));
    TestKeyDown(VK_CONTROL);
    TestKeyPress(VK_DOWN);
    TestKeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(1));
    AnswerText("Floor");
    LayerMenu(1, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Walls", "Floor"}));

    // Delete asks first; Cancel keeps the layer.
    AddTetrahedron(0, 4); // in the first layer, "Walls"
    ASSERT_EQ(Model()->world->root->CountMembers(), 1);
    ClearBoxLog();
    TestAdvanceClock(2000);
    TestMouseMove(RowPoint(0).x, RowPoint(0).y);
    TestClick(RowPoint(0).x, RowPoint(0).y);
    Pump();
    // Deleting cannot be undone: the undo, which may name the deleted objects, is cleared.
    ASSERT_NE(Undo_NewGroup(kChangeModel), nullptr);
    ScriptBox(IDCANCEL);
    EXPECT_EQ(list->DoCommand(kCommandDeleteLayer, 0), 1);
    Pump();
    EXPECT_EQ(Model()->LayerCount(), 2);
    EXPECT_NE(Undo_CurrentGroup(), nullptr);
    ASSERT_FALSE(BoxLog().empty());
    EXPECT_NE(BoxLog().back().text.find("This operation cannot be undone"), std::string::npos);
    // OK deletes the layer and its objects.
    PressButton("OK");
    list->DoCommand(kCommandDeleteLayer, 0);
    Pump();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Floor"}));
    EXPECT_EQ(Model()->world->root->CountMembers(), 0);
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
    EXPECT_EQ(list->GetCurrentLayer(), Model()->LayerAt(0));
    // The last layer deleted leaves one named "Unnamed".
    PressButton("OK");
    list->DoCommand(kCommandDeleteLayer, 0);
    Pump();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Unnamed"}));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->GetCurrentLayer()->selected, 1);
}

TEST_F(LayersWindoidTest, TheLayerMenuTogglesFlagsAndRenderHidesTheLayersObjects)
{
    Open();
    AddTetrahedron(0, 4);
    auto* object = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
    Layer* layer = Model()->LayerAt(0);
    Model()->SetDirty(0);
    // Down keys to each item (the separator is passed over), the flag it turns over.
    struct Item {
        const char* name;
        int downs;
        uint16_t bit;
    };
    const Item items[] = {
        {"Color by Object", 3, kLayerColored},
        {"Lock", 4, kLayerLocked},
        {"Hide", 5, kLayerHidden},
        {"Features", 6, kLayerFeatures},
        {"Render", 7, kLayerRendered},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        const uint16_t before = layer->GetFlags();
        LayerMenu(0, item.downs);
        EXPECT_EQ(layer->GetFlags(), uint16_t(before ^ item.bit));
    }
    EXPECT_TRUE(Model()->IsDirty());
    // Change Color...: the colour picked is kept; a cancelled dialog leaves the colour.
    TestScriptColor(TRUE, RGB(0x12, 0x34, 0x56));
    LayerMenu(0, 2);
    EXPECT_EQ(layer->color, (ModelColor{0x1200, 0x3400, 0x5600}));
    TestScriptColor(FALSE, RGB(0xFF, 0xFF, 0xFF));
    LayerMenu(0, 2);
    EXPECT_EQ(layer->color, (ModelColor{0x1200, 0x3400, 0x5600}));
    // Not rendered: the layer's objects are hidden from the 3-D views, and shown again.
    EXPECT_EQ(object->hidden, 1);
    LayerMenu(0, 7);
    EXPECT_EQ(object->hidden, 0);
    // Locked and hidden, the layer is still asked about before an object is made in it.
    ScriptBox(IDCANCEL);
    EXPECT_EQ(list->CheckCreateInLayer(), 0);
    layer->SetFlag(kLayerTrace, 1);
    ClearBoxLog();
    EXPECT_EQ(list->CheckCreateInLayer(), 0);
    ASSERT_FALSE(BoxLog().empty());
    EXPECT_EQ(BoxLog().back().text, "Can not create objects in a Trace Layer.");
    layer->SetFlag(kLayerTrace | kLayerLocked | kLayerHidden, 0);
    EXPECT_EQ(list->CheckCreateInLayer(), 1);
}

TEST_F(LayersWindoidTest, ADoubleClickMovesTheSelectedObjectsIntoTheLayer)
{
    Open();
    AddTetrahedron(0, 4);
    auto* object = static_cast<DesignObject*>(Model()->world->root->GetMember(0));
    AnswerText("Doors");
    list->DoCommand(kCommandNewLayer, 0);
    Pump();
    Layer* doors = Model()->LayerAt(0);
    ASSERT_STREQ(doors->name, "Doors");
    object->SetMark(kMarkSelected);
    struct Case {
        const char* name;
        int answer;
        Layer* layer;
    };
    const Case cases[] = {
        {"Cancel keeps it", IDCANCEL, Model()->LayerAt(1)},
        {"OK moves it", IDOK, doors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptBox(c.answer);
        const POINT p = RowPoint(0);
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        TestClick(p.x, p.y);
        Pump();
        EXPECT_EQ(object->GetLayer(), c.layer);
    }
}

TEST_F(LayersWindoidTest, ADocumentTakingTheFramesPlaceBringsItsOwnLayers)
{
    Open();
    // As a map import does: a new document in place of the frame's, the old one gone.
    auto* fresh = new DesignDocument;
    ASSERT_EQ(fresh->Init(), 0);
    ASSERT_NE(fresh->AddLayer("Imported"), nullptr);
    auto* holder = dynamic_cast<DesignFrameDocument*>(Frame()->GetDocument());
    ASSERT_NE(holder, nullptr);
    holder->Adopt(fresh);
    InvalidateRect(list->GetHWND(), nullptr, FALSE);
    Pump();
    EXPECT_EQ(list->Items(), fresh->layers);
    ASSERT_EQ(list->GetRowCount(), 2);
    const POINT p = RowPoint(1);
    TestAdvanceClock(2000);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(list->GetCurrentLayer(), fresh->LayerAt(1));
    EXPECT_STREQ(list->GetCurrentLayer()->name, "Imported");
}

TEST_F(LayersWindoidTest, TheWindoidLooksAsReviewed)
{
    Open();
    // Four layers: plain, locked, hidden and not rendered, coloured.
    const struct {
        const char* name;
        ModelColor color;
        uint16_t set, clear;
    } layers[] = {
        {"Walls", {0xFFFF, 0, 0}, kLayerLocked, 0},
        {"Floor", {0, 0x8000, 0}, kLayerHidden, 0},
        {"Lights", {0, 0, 0xFFFF}, 0, kLayerRendered},
    };
    for (const auto& l : layers) {
        Layer* layer = Model()->AddLayer(l.name);
        ASSERT_NE(layer, nullptr);
        layer->color = l.color;
        layer->SetFlag(l.set, 1);
        layer->SetFlag(l.clear, 0);
    }
    list->AdjustToWindow();
    TestAdvanceClock(2000);
    TestClick(RowPoint(2).x, RowPoint(2).y);
    Pump();
    list->Refresh(kDrawWhole);
    Pump();
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    golden::Compare(WindoidPicture(), "layers_windoid.png");
}

} // namespace
