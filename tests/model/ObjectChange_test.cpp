/*
 * Edits are made through change records and then undone and redone, with the saved bytes of the
 * model compared before and after. A test makes a change group, asks MakeChangeRecord for a record
 * by its code, fills in the values, adds the target and applies the group. The filling comes
 * before AddTarget, because what the tests inspect afterwards is the copy FirstCopy returns. The
 * undo history is shared by the whole process and its records refer to objects of the scene, so
 * the tests clear it while their world still exists.
 */
#include "model/ObjectChange.h"

#include <gtest/gtest.h>

#include <functional>

#include "UndoTestSupport.h"
#include "model/EditingServices.h"
#include "model/Slice.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "platform/Transform.h"

namespace {

// The case lambdas capture nothing, so they reach the texture entries through this pointer into
// the static table.
TextureEntry* const g_textures = UndoTextures::entries;

// Box a at the origin, box b far off, and a group holding box c; nothing touches. With
// `aGrouped`, a sits in a group of its own with a second box e beside it.
struct Scene {
    // Declared first, so the world is built before the boxes the constructor makes in it and is
    // destroyed after the textures.
    UndoWorld w;
    UndoTextures textures;
    DesignObject* a;
    DesignObject* b;
    DesignObject* group;
    DesignObject* c;
    DesignObject* d;
    explicit Scene(bool aGrouped = false)
    {
        a = w.Box(0, 0, 0, 4, 2);
        b = w.Box(40, 0, 0, 4, 2);
        c = w.Box(80, 0, 0, 4, 2);
        group = w.Group();
        // Either way the root's first member is a or the group around it, so the positions of the
        // members that follow do not depend on the flag.
        if (aGrouped) {
            DesignObject* around = w.Group();
            w.Root()->AddChild(around);
            around->AddChild(a);
            around->AddChild(w.Box(0, 20, 0, 4, 2));
        } else {
            w.Root()->AddChild(a);
        }
        // b is the root's member 1. RecordsKeepWhatUndoNeeds relies on that number when it checks
        // where an undone delete puts b back.
        w.Root()->AddChild(b);
        w.Root()->AddChild(group);
        group->AddChild(c);
        // d stands on b: b's top face and d's bottom face touch.
        d = w.Box(40, 0, 2, 4, 2);
        w.Root()->AddChild(d);
    }
    // Finds the first face whose normal has this z part, or -1 when there is none. A full unit is
    // 256 here, so 256 asks for a face looking straight up and -256 for one looking straight down.
    static int32_t Face(DesignObject* o, int16_t nz)
    {
        for (int32_t f = 0; f < o->CountSurfaces(); f++)
            if (o->GetSurfacePolygon(f)->normal[2] == nz)
                return f;
        return -1;
    }
    // A slice of a, cutting off x < 1.
    Slice* CutA()
    {
        auto* slice = static_cast<Slice*>(a->NewSlice());
        // The four numbers are a plane, 1x + 0y + 0z - 1 = 0, so x = 1. The point set next lies on
        // it, since 1 * 1 - 1 = 0.
        slice->Init(F(1), 0, 0, F(-1));
        slice->SetPoint(F(1), F(2), F(1));
        slice->SetCorners(0, 0, F(4), F(2));
        a->ApplySlice(slice);
        // The slice now sits on a. The cases that change, reverse or remove a slice hand this
        // pointer to their record to say which one they mean.
        return slice;
    }
    Bytes Save() { return SaveModel(w.Root()); }
};

// One row of the table below. The target function picks the object to edit and may build one that
// has no owner yet, as the add cases do. The fill function sets the record's values and may also
// prepare the scene, for instance hide a so that showing it is a change.
struct ObjectChangeCase {
    const char* what;
    // The code decides which class of record MakeChangeRecord returns, so the class named in fill
    // has to match it: 1 goes with VectorChange, 3 with PairChange.
    int code;
    std::function<DesignObject*(Scene&)> target;
    std::function<void(Scene&, ChangeRecord*)> fill;
};

// Takes whole units and gives 16.16 fixed point, so P(1.5, -2, 0.25) holds 98304, -131072 and
// 16384.
FixedPoint3 P(double x, double y, double z) { return {F(x), F(y), F(z)}; }

DesignObject* A(Scene& s) { return s.a; }
DesignObject* C(Scene& s) { return s.c; }

// The cast checks the pairing of code and class. A record of another class fails the test and
// gives null, so a call that goes straight on to a method counts on the right class.
template <typename T>
T* As(ChangeRecord* r)
{
    auto* t = dynamic_cast<T*>(r);
    EXPECT_NE(t, nullptr);
    return t;
}

// A row must change the saved bytes, as the test below rejects an edit that leaves them equal.
// Rows whose edit would find nothing to do on a fresh box therefore set up the opposite state
// first, as show, unlock and the cleared hidden word do.
const ObjectChangeCase kCases[] = {
    {"move", 1, A,
        [](Scene&, ChangeRecord* r) {
            As<VectorChange>(r)->SetValues(P(0, 0, 0), P(1.5, -2, 0.25));
        }},
    {"rotate", 2, A,
        [](Scene&, ChangeRecord* r) {
            As<TransformChange>(r)->SetValues(P(2, 2, 0), P(0, 0, 0));
            As<TransformChange>(r)->SetSecondValues(P(0, 0, 0), P(0, 0, 0.5));
        }},
    {"colour", 3, A,
        [](Scene&, ChangeRecord* r) {
            // Side 2 is the outside alone, while the next row uses 1 for both sides. The opacity
            // of 0x8000 is about half.
            As<PairChange>(r)->SetValues({0x1200, 0x3400, 0x5600}, 0x8000, 2);
        }},
    {"colour both sides", 3, A,
        [](Scene&, ChangeRecord* r) {
            As<PairChange>(r)->SetValues({0xFF00, 0, 0}, 0xFFFF, 1);
        }},
    {"add", 4, [](Scene& s) { return s.w.Box(20, 20, 0, 2, 2); },
        [](Scene& s, ChangeRecord* r) { As<AddDeleteChange>(r)->SetOldOwner(s.w.Root()); }},
    {"add into a group", 4, [](Scene& s) { return s.w.Box(90, 0, 0, 2, 2); },
        [](Scene& s, ChangeRecord* r) { As<AddDeleteChange>(r)->SetOldOwner(s.group); }},
    {"connect", 12, [](Scene& s) { return s.b; },
        [](Scene& s, ChangeRecord* r) {
            // Linking makes the two faces' surface records; they stay after the undo, default
            // as they are, so the comparison starts with them made.
            s.b->GetSurface(Scene::Face(s.b, 256));
            s.d->GetSurface(Scene::Face(s.d, -256));
            // The sub-index names the face on the target b, and SetOther names d with the face on
            // its side, so together they give both ends of the link.
            r->SetSubIndex(int16_t(Scene::Face(s.b, 256)));
            As<ConnectionChange>(r)->SetOther(s.d, Scene::Face(s.d, -256));
        }},
    {"delete", 5, A, [](Scene&, ChangeRecord*) {}},
    {"delete a member", 5, C, [](Scene&, ChangeRecord*) {}},
    {"insert point", 6, A,
        [](Scene&, ChangeRecord* r) {
            As<VectorChange>(r)->SetValues(P(0, 0, 0), P(-1, 2, 0));
            // The new point goes in after this index, so 0 makes it point 1, and the undo has to
            // take out point 1.
            r->SetSubIndex(0);
        }},
    {"remove point", 7, A, [](Scene&, ChangeRecord* r) { r->SetSubIndex(2); }},
    {"move edge", 8, A,
        [](Scene&, ChangeRecord* r) {
            As<VectorChange>(r)->SetValues(P(0, 0, 0), P(-1, 0, 0));
            r->SetSubIndex(0);
        }},
    {"move point", 9, A,
        [](Scene&, ChangeRecord* r) {
            As<VectorChange>(r)->SetValues(P(0, 0, 0), P(0.5, 0.5, 0));
            r->SetSubIndex(2);
        }},
    {"move bottom", 11, A,
        [](Scene&, ChangeRecord* r) { As<VectorChange>(r)->SetValues(P(0, 0, 0), P(0, 0, -1)); }},
    {"sweep", 13, A, [](Scene&, ChangeRecord* r) { As<SweepChange>(r)->SetValues(4, 3, -1); }},
    {"sweep style and pairing given", 13, A,
        [](Scene& s, ChangeRecord* r) {
            // Starting from style 4 with 2 segments gives the undo a sweep of the object's own to
            // bring back, not just that of a plain box.
            s.a->SetSweepStyle(4, 2);
            As<SweepChange>(r)->SetValues(2, 1, 3);
        }},
    {"hide", 15, A, [](Scene&, ChangeRecord*) {}},
    {"move origin", 17, A,
        [](Scene&, ChangeRecord* r) { As<VectorChange>(r)->SetValues(P(0, 0, 0), P(1, 1, 0)); }},
    {"move top", 18, A,
        [](Scene&, ChangeRecord* r) { As<VectorChange>(r)->SetValues(P(0, 0, 0), P(0, 0, 2)); }},
    {"set rotation", 20, A,
        [](Scene&, ChangeRecord* r) {
            As<TransformChange>(r)->SetSecondValues(P(0, 0, 0), P(0.5, 0, 1));
        }},
    {"extrusion type", 22, A,
        [](Scene&, ChangeRecord* r) { As<ExtrusionTypeChange>(r)->SetValue(3); }},
    {"owner", 23, A, [](Scene& s, ChangeRecord* r) { As<OwnerChange>(r)->SetOldOwner(s.group); }},
    {"end heights", 25, A,
        [](Scene&, ChangeRecord* r) { As<VectorChange>(r)->SetValues(P(0, 0, -1), P(0, 0, 5)); }},
    {"show", 26, A, [](Scene& s, ChangeRecord*) { s.a->SetFlags(kDesignHidden); }},
    {"flip", 27, A, [](Scene&, ChangeRecord*) {}},
    {"skew", 29, A,
        [](Scene&, ChangeRecord* r) { As<SkewChange>(r)->SetOffsets(F(1), 0, 0, F(-1)); }},
    {"resize", 30, A,
        [](Scene&, ChangeRecord* r) {
            As<ScaleChange>(r)->SetSecondValues(P(2, 2, 1), P(0, 0, 0));
        }},
    {"set scale of a sheared object", 31, A,
        [](Scene& s, ChangeRecord* r) {
            // The shear is put on the transform itself, so Update follows to bring the object into
            // line before the state to compare with is saved.
            s.a->localTransform->SetShear(P(0.5, 0, 0));
            s.a->Update();
            As<ScaleChange>(r)->SetSecondValues(P(2, 1, 0.5), P(0, 0, 0));
        }},
    {"name", 35, A, [](Scene&, ChangeRecord* r) { As<BytesChange>(r)->SetBytes("door", 4); }},
    {"data", 36, A,
        [](Scene& s, ChangeRecord* r) {
            // The old data is 3 bytes and the new 8, so the undo has to restore the length as well
            // as the contents. The lengths leave out the closing zero of the literals.
            s.a->SetData("old", 3);
            As<BytesChange>(r)->SetBytes("new data", 8);
        }},
    {"add slice", 39, A,
        [](Scene&, ChangeRecord* r) {
            auto* sc = As<SliceChange>(r);
            // The same plane as in CutA, x - 1 = 0, but carried by the record: here the slice does
            // not exist until the edit is applied.
            sc->SetSecondRect(F(1), 0, 0, F(-1));
            sc->SetPoint(P(1, 0, 0));
            sc->SetFirstRect({F(0), F(0)}, {F(4), F(2)});
        }},
    {"change slice", 37, A,
        [](Scene& s, ChangeRecord* r) {
            auto* sc = As<SliceChange>(r);
            // CutA runs before the first save, so the state to return to already has the slice in
            // it.
            sc->SetSlice(s.CutA());
            // The new plane is x + y - 2 = 0, and the point (1, 1, 1) set next lies on it, since 1
            // + 1 - 2 = 0.
            sc->SetSecondRect(F(1), F(1), 0, F(-2));
            sc->SetPoint(P(1, 1, 1));
            sc->SetFirstRect({F(1), F(1)}, {F(3), F(3)});
        }},
    {"reverse slice", 38, A,
        [](Scene& s, ChangeRecord* r) {
            auto* sc = As<SliceChange>(r);
            sc->SetSlice(s.CutA());
            // These are the numbers the slice already has from CutA, so the reversal comes from
            // the code 38 and not from the values.
            sc->SetSecondRect(F(1), 0, 0, F(-1));
        }},
    {"remove slice", 40, A,
        [](Scene& s, ChangeRecord* r) { As<SliceChange>(r)->SetSlice(s.CutA()); }},
    {"lock", 41, A, [](Scene&, ChangeRecord*) {}},
    {"unlock", 42, A, [](Scene& s, ChangeRecord*) { s.a->SetFlags(kDesignLocked); }},
    {"hidden word", 45, A, [](Scene&, ChangeRecord*) {}},
    {"hidden word cleared", 46, A, [](Scene& s, ChangeRecord*) { s.a->SetHidden(1); }},
    {"sides", 47, A,
        [](Scene& s, ChangeRecord* r) {
            // A regular outline of four points takes the place of the box's own, and the edit asks
            // for six sides. The list stays the caller's, which is why it is destroyed here.
            DynArray* square = RegularOutline(4, 2);
            s.a->MakeExtrusion(3, 1, square, 0, F(2));
            square->Destroy();
            As<CountChange>(r)->SetCount(6);
        }},
    {"segments", 48, A,
        [](Scene& s, ChangeRecord* r) {
            // Two segments to start with, so that going to five and back can be told from a sweep
            // that was never divided.
            s.a->SetSweepStyle(4, 2);
            As<CountChange>(r)->SetCount(5);
        }},
    {"texture", 49, A,
        [](Scene&, ChangeRecord* r) { As<WordPairChange>(r)->SetValues(&g_textures[0], 2); }},
    {"texture replaced on both sides", 49, A,
        [](Scene& s, ChangeRecord* r) {
            // Only the inside, side 0, is textured beforehand. The edit covers both sides, so the
            // undo has to bring back a different state for either one: the first texture inside
            // and none outside.
            s.a->SetTexture(&g_textures[0], 0);
            As<WordPairChange>(r)->SetValues(&g_textures[1], 1);
        }},
    {"shading of both sides", 50, A,
        [](Scene& s, ChangeRecord* r) {
            // Smooth inside, flat outside; both made smooth.
            s.a->SetShading(1, 0);
            As<ShortChange>(r)->SetValues(1, 1);
        }},
    {"shading", 50, A, [](Scene&, ChangeRecord* r) { As<ShortChange>(r)->SetValues(1, 2); }},
};

// Apply, undo, redo, undo: the saved model must match the state before or after each time. Every
// case runs twice, the second time with box a inside a group, which the edit must leave it in.
TEST(ObjectChangeTest, EveryCodeUndoesAndRedoes)
{
    for (bool grouped : {false, true}) {
        for (const ObjectChangeCase& c : kCases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(grouped ? "a in a group" : "a at the root");
            // A new scene for each row, so no edit can lean on what an earlier one left behind.
            Scene s(grouped);
            // The target is chosen first because choosing it may build the object, while its owner
            // is named later by fill.
            DesignObject* target = c.target(s);
            ChangeGroup* g = Undo_NewGroup(kChangeModel);
            ASSERT_NE(g, nullptr);
            ChangeRecord* r = MakeChangeRecord(g, c.code);
            ASSERT_NE(r, nullptr);
            c.fill(s, r);
            // Saved after fill, since fill may change the scene itself. Saved earlier, the undo
            // would be compared with a state that the edit did not start from.
            const Bytes before = s.Save();
            ASSERT_NE(g->AddTarget(target, nullptr, kChangeModel), nullptr);
            EXPECT_EQ(g->Apply(), 0);
            const Bytes after = s.Save();
            // Without this check an edit that did nothing would pass the undo comparisons below as
            // well.
            EXPECT_NE(after, before) << "the edit changed nothing";
            // Deleting a leaves it with no parent, so there is no group to look at in that row.
            if (grouped && s.a->parent != nullptr) {
                EXPECT_TRUE(s.a->parent->IsGroup()) << "a left its group";
            }
            ExpectUndoRedoUndo([&] { return s.Save(); }, before, after);
            // Cleared before the scene goes at the end of this pass, because the records name
            // objects in it.
            Undo_Clear();
        }
    }
}

} // namespace

namespace {

// Looks into the records where the test above compares whole models. The steps share one scene, so
// a later step starts from what the earlier ones left.
TEST(ObjectChangeTest, RecordsKeepWhatUndoNeeds)
{
    Scene s;
    // An inserted point after index 3 is index 4; the inverse removes index 4.
    DynArray* hexagon = RegularOutline(6, 2);
    s.a->MakeExtrusion(3, 1, hexagon, 0, F(2));
    hexagon->Destroy();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* insert = As<VectorChange>(MakeChangeRecord(g, 6));
    insert->SetValues(P(0, 0, 0), P(-2, 0.5, 0));
    insert->SetSubIndex(3);
    g->AddTarget(s.a, nullptr, kChangeModel);
    g->Apply();
    EXPECT_EQ(s.a->outline->GetCount(), 7);
    // Invert turns the same group into its opposite in place: the insert after 3 becomes a removal
    // of 4, and applying the group once more carries that out, taking the outline from 7 points
    // back to 6.
    g->Invert();
    EXPECT_EQ(FirstCopy(g)->GetCode(), 7);
    EXPECT_EQ(FirstCopy(g)->GetSubIndex(), 4);
    g->Apply();
    EXPECT_EQ(s.a->outline->GetCount(), 6);

    // A resize by 2 keeps 0.5 after applying.
    g = Undo_NewGroup(kChangeModel);
    As<ScaleChange>(MakeChangeRecord(g, 30))->SetSecondValues(P(2, 2, 2), P(0, 0, 0));
    g->AddTarget(s.a, nullptr, kChangeModel);
    g->Apply();
    // What is kept is the reciprocal, 1 / 2, because a resize multiplies: 2 * 0.5 brings the scale
    // back to 1.
    EXPECT_EQ(As<ScaleChange>(FirstCopy(g))->secondOld.x, F(0.5));
    EXPECT_EQ(s.a->localTransform->GetScale().x, F(2));

    // Unlock on an object that is not locked locks it (the bit is toggled) and selects it.
    g = Undo_NewGroup(kChangeModel);
    MakeChangeRecord(g, 42);
    g->AddTarget(s.b, nullptr, kChangeModel);
    g->Apply();
    EXPECT_EQ(s.b->flags & kDesignLocked, kDesignLocked);
    EXPECT_EQ(s.b->GetMark(), kMarkSelected);

    // Deleted and undone: back in its owner, selected.
    g = Undo_NewGroup(kChangeModel);
    MakeChangeRecord(g, 5);
    // b still carries the lock from the step above, and the delete is expected to go through all
    // the same.
    g->AddTarget(s.b, nullptr, kChangeModel);
    g->Apply();
    // A delete takes the object out of its owner without freeing it. That is why b can still be
    // read here, and why the undo can put back the very same object.
    EXPECT_EQ(s.b->GetOwner(), nullptr);
    EXPECT_EQ(s.b->GetMark(), kMarkNone);
    g->Invert();
    g->Apply();
    EXPECT_EQ(s.b->GetOwner(), s.w.Root());
    // Being back under the root is not enough: b has to return to its old position, between a and
    // the group.
    EXPECT_EQ(PtrAt<ModelObject>(s.w.Root()->members, 1), s.b);
    EXPECT_EQ(s.b->GetMark(), kMarkSelected);
    Undo_Clear();
}

// A group moved without its members leaves them where they are in the world.
TEST(ObjectChangeTest, GroupMovedWithoutItsMembers)
{
    Scene s;
    // Kept as a value, since the transform it comes from changes with the edit.
    const FixedPoint3 before = s.c->worldTransform->GetTranslation();
    const FixedPoint3 groupBefore = s.group->worldTransform->GetTranslation();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* move = As<VectorChange>(MakeChangeRecord(g, 1));
    move->SetValues(P(0, 0, 0), P(5, 0, 0));
    // A record moves the members along unless told otherwise, as the second half of this test
    // shows by leaving this call out.
    move->SetWithMembers(0);
    g->AddTarget(s.group, nullptr, kChangeModel);
    g->Apply();
    EXPECT_EQ(s.c->worldTransform->GetTranslation().x, before.x);
    EXPECT_EQ(s.group->worldTransform->GetTranslation().x, FixAdd(groupBefore.x, F(5)));
    // With its members they go along.
    g = Undo_NewGroup(kChangeModel);
    As<VectorChange>(MakeChangeRecord(g, 1))->SetValues(P(0, 0, 0), P(5, 0, 0));
    g->AddTarget(s.group, nullptr, kChangeModel);
    g->Apply();
    // c has gone 5 and not 10, since the first move left it behind, while the group itself has now
    // moved twice.
    EXPECT_EQ(s.c->worldTransform->GetTranslation().x, FixAdd(before.x, F(5)));
    Undo_Clear();
}

// A member moved out of its room carries its group into the new room; undo brings both back.
TEST(ObjectChangeTest, GroupCarriedAcrossRoomsComesBack)
{
    UndoWorld w;
    DesignObject* hall = w.Box(0, 0, 0, 100, 40);
    // The room spans x from 10 to 50. The crate starts at 20 and is 4 wide, so a move of 45 takes
    // it to 65, past the end of the room and short of the other box at 70.
    DesignObject* room = w.Box(10, 10, 0, 40, 20);
    DesignObject* chest = w.Group();
    DesignObject* crate = w.Box(20, 20, 0, 4, 4);
    w.Root()->AddChild(hall);
    hall->AddChild(room);
    hall->AddChild(w.Box(70, 5, 0, 4, 4));
    room->AddChild(chest);
    chest->AddChild(crate);
    const Bytes before = SaveModel(w.Root());
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    As<VectorChange>(MakeChangeRecord(g, 1))->SetValues(P(0, 0, 0), P(45, 0, 0));
    // The target is the crate and not the chest around it, so the chest changes rooms purely as a
    // result of its member's move.
    g->AddTarget(crate, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(crate->parent, chest);
    EXPECT_EQ(chest->parent, hall);
    const Bytes after = SaveModel(w.Root());
    // UndoCurrent reverses whatever was done last, so the same call serves as undo, then redo,
    // then undo again.
    UndoCurrent();
    EXPECT_EQ(crate->parent, chest);
    EXPECT_EQ(chest->parent, room);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "undo");
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), after, "redo");
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "second undo");
    Undo_Clear();
}

// A box moved into a room that has its own placement comes back to where it was on undo, and
// the redo puts it in the room again: the kept placement is the one relative to the old space.
TEST(ObjectChangeTest, MoveIntoAPlacedRoomUndoesToThePlaceItLeft)
{
    UndoWorld w;
    DesignObject* hall = w.Box(0, 0, 0, 100, 40);
    // The room's corner is at (50, 10). Moved by 50, the crate stands at (60, 10) in the world,
    // which is (10, 0) measured from the room.
    DesignObject* room = w.Box(50, 10, 0, 40, 20);
    DesignObject* crate = w.Box(10, 10, 0, 4, 4);
    w.Root()->AddChild(hall);
    hall->AddChild(room);
    hall->AddChild(crate);
    const Bytes before = SaveModel(w.Root());
    // Taken in world space, so it can be compared whatever the crate's parent is at the time.
    const FixedPoint3 start = crate->worldTransform->GetTranslation();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    As<VectorChange>(MakeChangeRecord(g, 1))->SetValues(P(0, 0, 0), P(50, 0, 0));
    g->AddTarget(crate, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    ASSERT_EQ(crate->parent, room);
    EXPECT_EQ(crate->worldTransform->GetTranslation().x, FixAdd(start.x, F(50)));
    const Bytes after = SaveModel(w.Root());
    UndoCurrent();
    EXPECT_EQ(crate->parent, hall);
    EXPECT_EQ(crate->worldTransform->GetTranslation().x, start.x);
    // Both axes are checked because x alone could mislead: a placement measured from the room,
    // (10, 0), gives the right x in the hall but the wrong y.
    EXPECT_EQ(crate->worldTransform->GetTranslation().y, start.y);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "undo");
    UndoCurrent();
    EXPECT_EQ(crate->parent, room);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), after, "redo");
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "second undo");
    Undo_Clear();
}

// At file scope because the methods of a class defined inside a test cannot use that test's local
// variables.
int g_hookCalls = 0;
ChangeGroup* g_hookGroup = nullptr;

TEST(ObjectChangeTest, TheEditorHearsOfEveryNewGroup)
{
    class Listener : public EditingServices {
    public:
        void UndoChanged(ChangeGroup* g) override
        {
            g_hookCalls++;
            g_hookGroup = g;
        }
    } listener;
    // The listener is installed for this scope only, and it is declared before the guard so that
    // it outlives its installation.
    ScopedService<EditingServices> installed(InstallEditingServices, &listener);
    ChangeGroup* g = Undo_NewGroup(kChangeNone);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookGroup, g);
    EXPECT_EQ(g_hookGroup->GetKind(), kChangeNone);
    Undo_Clear();
    // Clearing the history is announced too, with a null group, so a listener has to expect null.
    EXPECT_EQ(g_hookCalls, 2);
    EXPECT_EQ(g_hookGroup, nullptr);
}

} // namespace

namespace {

// Writes one record to a stream and reads it into another through the same Transfer call, with the
// stream's mode deciding the direction.
TEST(ObjectChangeTest, VectorRecordStreamsItsValues)
{
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* r = As<VectorChange>(MakeChangeRecord(g, 9));
    r->SetValues(P(1, 2, 3), P(-4, 5.5, 0));
    r->SetSubIndex(7);
    r->SetWithMembers(0);
    ChunkStream out(1);
    ASSERT_EQ(r->Transfer(&out), 0);
    int32_t size = 0;
    out.GetSize(&size);
    // Four words of 2 bytes and six coordinates of 4 bytes, 8 + 24 = 32.
    EXPECT_EQ(size, 4 * 2 + 6 * 4);
    auto* back = As<VectorChange>(r->Clone());
    // The clone starts out equal to the original, so its values are overwritten first. Otherwise a
    // read that did nothing would pass.
    back->SetValues(P(0, 0, 0), P(0, 0, 0));
    back->SetSubIndex(0);
    back->SetWithMembers(1);
    // The stream stands at its end after writing, so it needs both the switch to reading and the
    // return to the start.
    out.SetMode(0);
    out.Seek(0);
    ASSERT_EQ(back->Transfer(&out), 0);
    EXPECT_EQ(back->GetCode(), 9);
    EXPECT_EQ(back->GetSubIndex(), 7);
    EXPECT_EQ(back->withMembers, 0);
    EXPECT_EQ(back->GetKind(), kChangeModel);
    EXPECT_EQ(back->oldValue.y, F(2));
    EXPECT_EQ(back->newValue.x, F(-4));
    // Cut short, the read answers an error.
    ChunkStream shortStream(1);
    // This stream holds 2 of the 32 bytes a record takes, so the read runs out after the first
    // word.
    int16_t word = 1;
    shortStream.TransferValue(&word, 2);
    shortStream.SetMode(0);
    shortStream.Seek(0);
    EXPECT_NE(back->Transfer(&shortStream), 0);
    // The clone was not added to a group, so it is destroyed here, while the original goes with
    // the history.
    back->Destroy();
    Undo_Clear();
}

} // namespace
