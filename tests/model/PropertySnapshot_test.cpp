/*
 * Checks two ways of changing model values that can be taken back: undo records acting on ruler
 * markers, and snapshots that copy the properties of an object, surface or feature for editing. A
 * record is made in a ChangeGroup, given its values and a target, and run by Apply; UndoCurrent
 * then switches between undone and redone. A snapshot is captured, perhaps backed up, edited, and
 * then reverted or applied to its source. Much of what is tested is ownership: who frees a marker,
 * and when attribute lists pass from the snapshot to the object.
 */
#include "model/PropertySnapshot.h"

#include <gtest/gtest.h>

#include "UndoTestSupport.h"
#include "model/AttributeList.h"
#include "model/ValueChange.h"
#include "platform/Transform.h"

namespace {

int32_t Count(const AttributeList* list)
{
    // Starting from -1 keeps a missing list apart from an empty one, which counts as 0.
    int32_t n = -1;
    if (list != nullptr)
        list->Count(&n);
    return n;
}

ObjectSnapshot* NewObjectSnapshot()
{
    auto* s = new ObjectSnapshot();
    s->Init();
    return s;
}

TEST(ValueChangeTest, MarkerDragUndoesAndRedoes)
{
    // The marker lives on the stack, so no group may free it, and Undo_Clear at the end runs while
    // it still exists.
    RulerMarker marker;
    marker.Init();
    marker.position = F(3);
    marker.secondPosition = F(-2);
    struct Case {
        // Bit 0 of axes moves position and bit 1 secondPosition, each by the new value 1: axes 2
        // leaves 3 alone and turns -2 into -1, and axes 0 moves neither.
        uint8_t axes;
        double x, y;
    } cases[] = {{1, 4, -2}, {2, 3, -1}, {3, 4, -1}, {0, 3, -2}};
    for (const Case& c : cases) {
        ChangeGroup* g = Undo_NewGroup(kChangeRuler);
        auto* r = dynamic_cast<ValueChange*>(MakeChangeRecord(g, 21));
        ASSERT_NE(r, nullptr);
        r->SetNewValue(F(1));
        r->SetTarget(c.axes, 1, RulerMarker::kRange);
        g->AddTarget(&marker, nullptr, kChangeRuler);
        EXPECT_EQ(g->Apply(), 0);
        EXPECT_EQ(marker.position, F(c.x));
        EXPECT_EQ(marker.secondPosition, F(c.y));
        UndoCurrent();
        EXPECT_EQ(marker.position, F(3));
        EXPECT_EQ(marker.secondPosition, F(-2));
        UndoCurrent();
        EXPECT_EQ(marker.position, F(c.x));
        EXPECT_EQ(marker.secondPosition, F(c.y));
        // This third call undoes once more, so the next case starts from 3 and -2 again.
        UndoCurrent();
        DynArray* targets = DynArray::Create(0, int32_t(sizeof(void*)), 4);
        EXPECT_EQ(g->CollectTargets(kChangeRuler, targets), kChangeRuler);
        EXPECT_EQ(PtrAt<RulerMarker>(targets, 0), &marker);
        targets->Destroy();
    }
    Undo_Clear();
}

// A guide dragged out of the ruler, then undone: the record owns the guide and frees it with
// the group (the address sanitiser sees a leak or a double free).
TEST(ValueChangeTest, GuidesAddedAndTakenOff)
{
    DynArray* guides = DynArray::Create(0, int32_t(sizeof(RulerMarker*)), 4);
    auto* guide = new RulerMarker();
    ChangeGroup* g = Undo_NewGroup(kChangeRuler);
    auto* add = dynamic_cast<ValueChange*>(MakeChangeRecord(g, 43));
    add->SetList(guides);
    g->AddTarget(guide, nullptr, kChangeRuler);
    g->Apply();
    EXPECT_EQ(guides->GetCount(), 1);
    UndoCurrent();
    EXPECT_EQ(guides->GetCount(), 0);
    // The guide is off the list now, so clearing the groups frees it; a delete here would free it
    // twice.
    Undo_Clear();

    // Taken off and given back: the list owns it again and the group leaves it alone.
    auto* kept = new RulerMarker();
    guides->Append(&kept);
    g = Undo_NewGroup(kChangeRuler);
    auto* off = dynamic_cast<ValueChange*>(MakeChangeRecord(g, 44));
    off->SetList(guides);
    g->AddTarget(kept, nullptr, kChangeRuler);
    g->Apply();
    EXPECT_EQ(guides->GetCount(), 0);
    UndoCurrent();
    ASSERT_EQ(guides->GetCount(), 1);
    EXPECT_EQ(PtrAt<RulerMarker>(guides, 0), kept);
    Undo_Clear();
    // The removal was undone, so the marker outlives Undo_Clear and the test frees it itself.
    delete kept;
    guides->Destroy();
}

// Captured, edited, reverted and applied, the object saves exactly as before.
TEST(PropertySnapshotTest, RevertedSnapshotLeavesTheObjectAsItWas)
{
    UndoWorld w;
    DesignObject* group = w.Group();
    DesignObject* a = w.Box(5, 6, 1, 4, 2);
    w.Root()->AddChild(group);
    group->AddChild(a);
    // Rotations on both levels make the box's world placement differ from its local one, so the
    // later Apply has to convert back without changing a saved byte.
    group->SetRotation(0, 0, F(0.5));
    a->SetRotation(F(0.25), 0, 0);
    a->SetColor({0x1000, 0x2000, 0x3000}, 0xFFFF, 0);
    a->SetColor({0x4000, 0x5000, 0x6000}, 0xFFFF, 2);
    a->SetShading(1, 2);
    a->GetAttributes()->Add(kAttributeText, "label", 5, "text", 4);
    const Bytes before = SaveModel(w.Root());

    ObjectSnapshot* s = NewObjectSnapshot();
    s->CaptureObject(a);
    EXPECT_EQ(s->target, a);
    EXPECT_EQ(Count(s->attributes1), 1);
    EXPECT_EQ(s->attributes2, nullptr);
    // The field is signed and holds 0xFFFF as -1, so the expected value needs the same cast.
    EXPECT_EQ(s->opacity, int16_t(0xFFFF));
    EXPECT_EQ(s->MakeBackup(), 1);
    // A second backup is refused while one exists, so Revert still returns to the state before the
    // first edit.
    EXPECT_EQ(s->MakeBackup(), 0);
    FixedPoint3 scale = {F(2), F(2), F(2)};
    s->SetScale(&scale);
    FixedPoint3 turn = {0, F(1), 0};
    s->SetRotation(&turn);
    s->insideColor = {1, 2, 3};
    s->opacity = 0;
    s->outsideShading = 0;
    // This edits the list in place, so the backup needs a copy of its own for the count to return
    // to 1 after Revert.
    s->attributes1->Add(kAttributeText, "more", 4, "x", 1);
    EXPECT_EQ(s->Revert(), 1);
    EXPECT_EQ(s->Revert(), 0);
    EXPECT_EQ(s->backup, nullptr);
    EXPECT_EQ(Count(s->attributes1), 1);
    EXPECT_EQ(s->Apply(), 1);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "apply after revert");
    s->Destroy();
}

TEST(PropertySnapshotTest, AppliedObjectSnapshotSetsTheObject)
{
    UndoWorld w;
    DesignObject* group = w.Group();
    DesignObject* a = w.Box(5, 6, 1, 4, 2);
    w.Root()->AddChild(group);
    group->AddChild(a);
    group->SetTranslation(F(10), 0, 0);
    ObjectSnapshot* s = NewObjectSnapshot();
    s->CaptureObject(a);
    FixedPoint3 t = {};
    ASSERT_EQ(s->GetTranslation(&t), 1);
    // The snapshot shows the world placement.
    const FixedPoint3 world = a->worldTransform->GetTranslation();
    EXPECT_EQ(t.x, world.x);
    FixedPoint3 scale = {F(2), F(1), F(1)};
    s->SetScale(&scale);
    s->outsideColor = {0xFF00, 0, 0};
    // The box has no attributes yet, so the capture must have supplied an empty list to add to.
    s->attributes1->Add(kAttributeText, "name", 4, "x", 1);
    s->attributes2 = new AttributeList("second");
    EXPECT_EQ(s->Apply(), 1);
    // The list has passed to the object; clearing the pointer keeps s->Destroy from freeing it as
    // well.
    EXPECT_EQ(s->attributes1, nullptr);
    EXPECT_EQ(s->attributes2, nullptr);
    EXPECT_EQ(Count(a->GetAttributes()), 1);
    EXPECT_EQ(a->GetColor(2), (ModelColor{0xFF00, 0, 0}));
    // The local placement holds the edit, so it survives the next update.
    a->Update();
    EXPECT_EQ(a->worldTransform->GetScale().x, F(2));
    EXPECT_EQ(a->worldTransform->GetTranslation().x, world.x);
    s->Destroy();

    // Without a capture there is no placement to read or write and no backup to return to, so
    // these calls answer 0 instead of touching anything.
    PropertySnapshot* bare = new PropertySnapshot();
    bare->Init();
    FixedPoint3 out = {};
    EXPECT_EQ(bare->GetScale(&out), 0);
    EXPECT_EQ(bare->SetScale(&out), 0);
    EXPECT_EQ(bare->Revert(), 0);
    EXPECT_EQ(bare->HasSides(), 0);
    EXPECT_EQ(bare->GetSide(), 2);
    bare->Destroy();
}

TEST(PropertySnapshotTest, SurfaceAndFeatureAttributeEditsTakeEffect)
{
    UndoWorld w;
    DesignObject* a = w.Box(0, 0, 0, 4, 2);
    w.Root()->AddChild(a);
    Surface* surface = a->GetSurface(0);
    ASSERT_NE(surface, nullptr);
    auto* ss = new SurfaceSnapshot();
    ss->Init();
    ss->CaptureSurface(surface);
    // A surface has two attribute lists, read back through GetAttributes and GetAttributes2, and
    // the edits to both must arrive.
    EXPECT_EQ(ss->HasSides(), 1);
    ASSERT_NE(ss->attributes1, nullptr);
    ASSERT_NE(ss->attributes2, nullptr);
    ss->attributes1->Add(kAttributeText, "s", 1, "t", 1);
    ss->attributes2->Add(kAttributeText, "u", 1, "v", 1);
    EXPECT_EQ(ss->Apply(), 1);
    EXPECT_EQ(Count(surface->GetAttributes()), 1);
    EXPECT_EQ(Count(surface->GetAttributes2()), 1);
    ss->Destroy();

    SurfaceFeature* f = AddSquareFeature(surface, 2, 0, 0, 1);
    auto* fs = new FeatureSnapshot();
    fs->Init();
    fs->CaptureAttributes(f);
    ASSERT_NE(fs->attributes1, nullptr);
    fs->attributes1->Add(kAttributeText, "f", 1, "g", 1);
    // The backup is still held when Apply and Destroy run; it must not keep the edit from reaching
    // the feature.
    EXPECT_EQ(fs->MakeBackup(), 1);
    EXPECT_EQ(fs->Apply(), 1);
    EXPECT_EQ(Count(f->attributes), 1);
    fs->Destroy();
}

} // namespace
