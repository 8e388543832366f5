// Moving the design view's selection into another layer by a double click in the Layers
// windoid of the running editor is one step: Edit > Undo puts every object (and every member of
// a moved group) back into its own layer, shown or hidden as it was, and the document saved
// then is the one saved before the move, byte for byte; a second Undo redoes the move.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignEditing.h"
#include "framework/EditMenus.h"
#include "framework/LayerListPane.h"
#include "framework/LayersWindoid.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/LayerChange.h"
#include "platform/DynArray.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using LayerMoveBytes = std::vector<char>;

class LayerMovesTest : public DesignWindowShellTest {
protected:
    DesignObject* AddCube(int x)
    {
        DesignDocument* d = Model();
        auto* o = static_cast<DesignObject*>(d->world->NewObject());
        o->Init(d->world);
        DynArray* square = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        const Fixed a = 20 << 16;
        const FixedPoint2 corners[4] = {{-a, -a}, {-a, a}, {a, a}, {a, -a}};
        for (const FixedPoint2& c : corners)
            square->Append(&c);
        o->MakeExtrusion(3, 1, square, 0, a);
        square->Destroy();
        o->SetTranslation(Fixed(x) << 16, -(100 << 16), 0);
        d->world->root->AddChild(o);
        o->SetLayer(d->LayerAt(0), 1);
        o->Update();
        return o;
    }
    LayerMoveBytes Saved(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 1), 0);
        std::ifstream in(path, std::ios::binary);
        return LayerMoveBytes(std::istreambuf_iterator<char>(in), {});
    }
    // Window > Layers by the keyboard.
    LayerListPane* OpenLayers()
    {
        MenuItemByKeys('W', 'L');
        return FindLayerList(Front());
    }
    // A double click on the layer's row, the question answered with OK.
    void DoubleClickLayer(LayerListPane* list, Layer* layer)
    {
        const int32_t row = list->Items() != nullptr ? list->Items()->Find(&layer) : -1;
        ASSERT_GE(row, 0);
        POINT p{30, row * kListRowHeight + 6};
        ClientToScreen(list->GetHWND(), &p);
        ScriptBox(IDOK);
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        TestClick(p.x, p.y);
        Pump();
    }
};

struct LayerMoveCase {
    const char* what;
    std::vector<int> selected; // the cubes selected (a group when `grouped`)
    bool grouped;
    const char* into; // "Third" (rendered) or "Dark" (not rendered)
};

TEST_F(LayerMovesTest, AMoveIntoALayerIsOneStepThatUndoTakesBackByteForByte)
{
    StartUntitled();
    DesignDocument* d = Model();
    Layer* first = d->LayerAt(0);
    Layer* second = d->AddLayer("Second");
    Layer* third = d->AddLayer("Third");
    Layer* dark = d->AddLayer("Dark");
    ASSERT_NE(dark, nullptr);
    dark->SetFlag(kLayerRendered, 0);
    std::vector<DesignObject*> cubes;
    for (int i = 0; i < 4; i++)
        cubes.push_back(AddCube(-150 + 100 * i));
    // The cubes lie in two layers; the last two form a group whose members keep their layers.
    cubes[1]->SetLayer(second, 1);
    cubes[3]->SetLayer(second, 1);
    SelectObjects(canvas, {cubes[2], cubes[3]});
    ASSERT_EQ(GroupSelection(canvas, 1), 1);
    const std::vector<DesignObject*> made = SelectedObjects(canvas);
    ASSERT_EQ(made.size(), 1u);
    DesignObject* group = made.front();
    ASSERT_TRUE(group->IsGroup());
    cubes[3]->SetLayer(second, 0);
    Pump();
    LayerListPane* list = OpenLayers();
    ASSERT_NE(list, nullptr);

    const LayerMoveCase cases[] = {
        {"cubes of two layers into a third", {0, 1}, false, "Third"},
        {"a group with its members", {2}, true, "Third"},
        {"into a layer that is not rendered: hidden", {0, 1}, false, "Dark"},
        {"a group into a layer that is not rendered", {2}, true, "Dark"},
    };
    for (const LayerMoveCase& c : cases) {
        SCOPED_TRACE(c.what);
        Layer* into = std::string(c.into) == "Dark" ? dark : third;
        std::vector<DesignObject*> picked;
        for (int i : c.selected)
            picked.push_back(c.grouped ? group : cubes[size_t(i)]);
        std::vector<DesignObject*> moved = picked;
        if (c.grouped)
            moved.insert(moved.end(), {cubes[2], cubes[3]});
        std::vector<Layer*> layersBefore;
        std::vector<int16_t> hiddenBefore;
        for (DesignObject* o : moved) {
            layersBefore.push_back(o->GetLayer());
            hiddenBefore.push_back(o->hidden);
        }
        SelectObjects(canvas, picked);
        Pump();
        const LayerMoveBytes before = Saved("before.gwx");

        DoubleClickLayer(list, into);
        for (DesignObject* o : moved) {
            EXPECT_EQ(o->GetLayer(), into);
            EXPECT_EQ(o->hidden, into == dark ? 1 : 0);
        }
        EXPECT_EQ(cubes[0]->GetLayer() == into, !c.grouped);
        EXPECT_EQ(UndoText(), "Undo Move to Layer");
        const LayerMoveBytes after = Saved("after.gwx");
        EXPECT_TRUE(after != before);

        child->BringToFront();
        Pump();
        Chord(VK_CONTROL, 'Z');
        for (size_t k = 0; k < moved.size(); k++) {
            EXPECT_EQ(moved[k]->GetLayer(), layersBefore[k]) << k;
            EXPECT_EQ(moved[k]->hidden, hiddenBefore[k]) << k;
        }
        EXPECT_TRUE(Saved("undone.gwx") == before);
        EXPECT_EQ(UndoText(), "Redo Move to Layer");
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(Saved("redone.gwx") == after);
        Chord(VK_CONTROL, 'Z');
        EXPECT_TRUE(Saved("again.gwx") == before);
    }
    EXPECT_EQ(cubes[0]->GetLayer(), first);
    EXPECT_EQ(cubes[3]->GetLayer(), second);
}

TEST_F(LayerMovesTest, AMoveThatChangesNothingLeavesTheStepBefore)
{
    StartUntitled();
    DesignDocument* d = Model();
    Layer* second = d->AddLayer("Second");
    DesignObject* cube = AddCube(0);
    cube->SetLayer(second, 1);
    SelectObjects(canvas, {cube});
    LayerListPane* list = OpenLayers();
    ASSERT_NE(list, nullptr);
    child->BringToFront();
    Pump();
    // An edit of the view to keep: a nudge.
    Chord(VK_CONTROL, VK_RIGHT);
    ASSERT_EQ(UndoText(), "Undo Move");
    const uint64_t nudge = Undo_GroupsMade();
    DoubleClickLayer(list, second);
    EXPECT_EQ(cube->GetLayer(), second);
    EXPECT_EQ(Undo_GroupsMade(), nudge);
    EXPECT_EQ(UndoText(), "Undo Move");
    // Straight through the model: nothing to move, no step.
    EXPECT_EQ(MoveObjectsToLayer({cube}, second), 0);
    EXPECT_EQ(Undo_GroupsMade(), nudge);
}

} // namespace
