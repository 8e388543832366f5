/*
 * Tests the undo step of the model: a group that holds prototype records and, for each target
 * added, a list of copies made from them. Prototypes therefore have to be filled before a target
 * is added; Apply then runs the copies list by list, and Invert turns the group round for the next
 * Apply. A global holder keeps one current group, so a new group destroys the last, and the tests
 * that use one clear it when done. The first tests follow the calls with logging records, later
 * ones edit real objects and compare saved bytes, and the last check which fields a clone takes
 * over.
 */
#include "model/ChangeGroup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "UndoTestSupport.h"
#include "model/FeatureChange.h"
#include "model/LayerChange.h"
#include "model/ModelObject.h"
#include "model/ObjectChange.h"
#include "model/ValueChange.h"

namespace {

// A record that notes every call in a shared log, to follow the order the group runs them in.
std::vector<std::string> g_log;
int g_destroyed = 0;

// Stands in for a real edit and changes nothing but the log and the destroy count. An entry reads
// as call, name and target, such as apply 22@first, with a dash where the target is still unset.
// The two answers script what the group gets back: applyAnswer from Apply, afterAnswer from the
// follow-up.
class Probe : public ChangeRecord {
public:
    Probe(std::string n, int answer = 0) : name(std::move(n)), applyAnswer(answer) {}
    int Apply() override
    {
        g_log.push_back("apply " + name + "@" + Target());
        return applyAnswer;
    }
    int AfterApply() override
    {
        g_log.push_back("after " + name + "@" + Target());
        return afterAnswer;
    }
    int Invert() override
    {
        g_log.push_back("invert " + name + "@" + Target());
        return 0;
    }
    void Destroy() override
    {
        g_destroyed++;
        ChangeRecord::Destroy();
    }
    ChangeRecord* Clone() const override
    {
        // afterAnswer is no constructor argument and has to be carried over by hand. The target
        // stays null until SetTargetFor gives the copy its own.
        auto* p = new Probe(name, applyAnswer);
        p->afterAnswer = afterAnswer;
        // Without the base fields the copy would lose its code, and FindRecordByCode(39) further
        // down could not find it.
        CopyFieldsTo(p);
        return p;
    }
    void SetTargetFor(void* t, void*) override { target = static_cast<const char*>(t); }
    // Gives back the pointer SetTargetFor stored. The cast drops const to fit the interface; the
    // probe does not write through it.
    void* SelectionTarget() const override { return const_cast<char*>(target); }
    std::string Target() const { return target != nullptr ? target : "-"; }

    std::string name;
    int applyAnswer;
    int afterAnswer = 0;
    const char* target = nullptr;
};

// Log and counter are global, so entries from an earlier test would otherwise mix with the
// expected ones.
void Reset()
{
    g_log.clear();
    g_destroyed = 0;
}

TEST(ChangeGroupTest, HolderKeepsOneGroup)
{
    Undo_Clear();
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
    // Groups made by earlier tests are counted as well, so later checks compare with this starting
    // value.
    const uint64_t made = Undo_GroupsMade();
    ChangeGroup* first = Undo_NewGroup(kChangeModel);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Undo_GroupsMade(), made + 1);
    EXPECT_EQ(Undo_CurrentGroup(), first);
    EXPECT_EQ(first->GetKind(), kChangeModel);
    Reset();
    first->AddPrototype(new Probe("p"));
    first->AddTarget(const_cast<char*>("a"), nullptr, kChangeModel);
    // A new group destroys the old one with its prototypes and item lists.
    ChangeGroup* second = Undo_NewGroup(kChangeNone);
    // The prototype p and the one copy made for target a; no Apply was needed to make that copy.
    EXPECT_EQ(g_destroyed, 2);
    // Counted as a new step even where it takes the memory of the one it replaced.
    EXPECT_EQ(Undo_GroupsMade(), made + 2);
    EXPECT_EQ(Undo_CurrentGroup(), second);
    EXPECT_EQ(second->GetKind(), kChangeNone);
    EXPECT_EQ(second->CountLists(), 0);
    Undo_Clear();
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
    Undo_Clear();
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
}

TEST(ChangeGroupTest, InvertReversesTargetsAndRecords)
{
    Reset();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    g->AddPrototype(new Probe("22"));
    g->AddPrototype(new Probe("9"));
    g->AddTarget(const_cast<char*>("first"), nullptr, kChangeModel);
    g->AddTarget(const_cast<char*>("second"), nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    // Records run in prototype order within a target, and the follow-up runs once per target, from
    // the first record of its list. The first target is finished, follow-up included, before the
    // second begins.
    EXPECT_EQ(g_log,
        (std::vector<std::string>{"apply 22@first", "apply 9@first", "after 22@first",
            "apply 22@second", "apply 9@second", "after 22@second"}));
    g_log.clear();
    // Invert visits the records in their old order, and the next Apply finds both levels reversed:
    // the targets, and the records of each target. The follow-up again comes from the first record
    // of a list, which is now 9 instead of 22.
    g->Invert();
    g->Apply();
    EXPECT_EQ(g_log,
        (std::vector<std::string>{"invert 22@first", "invert 9@first", "invert 22@second",
            "invert 9@second", "apply 9@second", "apply 22@second", "after 9@second",
            "apply 9@first", "apply 22@first", "after 9@first"}));
    // Reversing the group through the array's operation inverts it too.
    g_log.clear();
    // Called through the base type, so the group's own version must be reached. Two targets with
    // two records each give the four entries.
    static_cast<DynArray*>(g)->Reverse();
    EXPECT_EQ(g_log.size(), 4u);
    Undo_Clear();
}

TEST(ChangeGroupTest, ApplyStopsWhereTheRecordsSay)
{
    Reset();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    // Answers -1 from Apply, so b, which stands behind it in the same list, must not run.
    g->AddPrototype(new Probe("a", -1));
    g->AddPrototype(new Probe("b"));
    g->AddTarget(const_cast<char*>("x"), nullptr, kChangeModel);
    g->AddTarget(const_cast<char*>("y"), nullptr, kChangeModel);
    // A failing record ends its list; the follow-up still runs and the next list goes on.
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"apply a@x", "after a@x", "apply a@y", "after a@y"}));
    // A follow-up that answers non-zero ends the apply with its answer.
    static_cast<Probe*>(PtrAt<ChangeRecord>(g->GetList(0), 0))->afterAnswer = 7;
    // The 7 was put in the copy for x, not in the prototype. The apply ends there and does not
    // reach y, which leaves just the two entries for x.
    g_log.clear();
    EXPECT_EQ(g->Apply(), 7);
    EXPECT_EQ(g_log.size(), 2u);
    // An item list without records ends the apply with -1.
    DynArray* empty = DynArray::Create(0, int32_t(sizeof(void*)), 4);
    // InsertAt takes the address of the element, here of the list pointer. Index 0 puts the empty
    // list before the one that answers 7, so the -1 must come from the empty list. The group now
    // holds the list, and the test does not destroy it.
    g->InsertAt(0, &empty);
    EXPECT_EQ(g->Apply(), -1);
    // An empty group applies to nothing.
    ChangeGroup* none = Undo_NewGroup(kChangeModel);
    // No lists at all is no error, unlike a list with no records in it.
    EXPECT_EQ(none->Apply(), 0);
    none->Invert();
    EXPECT_EQ(none->Apply(), 0);
    Undo_Clear();
}

TEST(ChangeGroupTest, MakeChangeRecordByKindAndCode)
{
    // For the model kind the table tries both ends of the range: 0 and 52 are refused, 1 and 51
    // made, with gaps in between. The kind decides as well: 1 makes a record in a model group and
    // none in a ruler group, while 21 does the opposite.
    struct Case {
        int32_t kind;
        int32_t code;
        bool made;
    } cases[] = {
        {kChangeModel, 0, false},
        {kChangeModel, 52, false},
        {kChangeModel, 10, false},
        {kChangeModel, 14, false},
        {kChangeModel, 16, false},
        {kChangeModel, 19, false},
        {kChangeModel, 21, false},
        {kChangeModel, 24, false},
        {kChangeModel, 28, false},
        {kChangeModel, 32, false},
        {kChangeModel, 1, true},
        {kChangeModel, 51, true},
        {kChangeSurfaceEditor, 11, false},
        {kChangeSurfaceEditor, 23, false},
        {kChangeSurfaceEditor, 48, false},
        {kChangeSurfaceEditor, 17, true},
        {kChangeSurfaceEditor, 34, true},
        {kChangeRuler, 21, true},
        {kChangeRuler, 43, true},
        {kChangeRuler, 44, true},
        {kChangeRuler, 1, false},
        {kChangeNone, 1, false},
        {3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        ChangeGroup* g = Undo_NewGroup(c.kind);
        ChangeRecord* r = MakeChangeRecord(g, c.code);
        EXPECT_EQ(r != nullptr, c.made);
        // MakeChangeRecord adds what it makes to the group's prototypes itself, and a refused code
        // must leave the group without one.
        EXPECT_EQ(g->GetPrototypes()->GetCount(), c.made ? 1 : 0);
        if (r != nullptr) {
            EXPECT_EQ(r->GetCode(), c.code);
            EXPECT_EQ(r->GetKind(), c.kind);
            EXPECT_EQ(r->GetSubIndex(), -1);
        }
    }
    EXPECT_EQ(MakeChangeRecord(nullptr, 1), nullptr);
    ChangeGroup* g = Undo_NewGroup(kChangeRuler);
    EXPECT_NE(dynamic_cast<ValueChange*>(MakeChangeRecord(g, 21)), nullptr);
    g = Undo_NewGroup(kChangeModel);
    // Code 31 gives a different class in a model group than in a surface editor group, so callers
    // must cast to the one that fits the group.
    EXPECT_NE(dynamic_cast<ScaleChange*>(MakeChangeRecord(g, 31)), nullptr);
    g = Undo_NewGroup(kChangeSurfaceEditor);
    EXPECT_NE(dynamic_cast<FeatureRectChange*>(MakeChangeRecord(g, 31)), nullptr);
    Undo_Clear();
}

TEST(ChangeGroupTest, CollectTargetsAndFindByCode)
{
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    DynArray* list = DynArray::Create(0, int32_t(sizeof(void*)), 4);
    EXPECT_EQ(g->CollectTargets(1, list), 0);
    auto* p = new Probe("x");
    // The code must be set before AddTarget, because the copies take it over then.
    p->SetCode(22);
    g->AddPrototype(p);
    auto* q = new Probe("y");
    q->SetCode(39);
    g->AddPrototype(q);
    g->AddTarget(const_cast<char*>("a"), nullptr, kChangeModel);
    g->AddTarget(const_cast<char*>("b"), nullptr, kChangeModel);
    // With 2 the call answers the group's kind but collects nothing; with 3 it collects. Each
    // target appears once although two records point at it, and in the order added.
    EXPECT_EQ(g->CollectTargets(2, list), kChangeModel);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(g->CollectTargets(3, list), kChangeModel);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(PtrAt<char>(list, 0), "a");
    EXPECT_STREQ(PtrAt<char>(list, 1), "b");
    // The search returns a record from the first target's list and not the prototype, whose target
    // would still be null.
    ChangeRecord* found = g->FindRecordByCode(39);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<Probe*>(found)->target, std::string("a"));
    EXPECT_EQ(g->FindRecordByCode(5), nullptr);
    // The list was made by the test and holds borrowed pointers to string literals, so the test
    // destroys the list and nothing else.
    list->Destroy();
    Undo_Clear();
}

void MixedEdit(bool grouped);

// A real edit of two objects made of codes 22 and 9: apply, undo, redo, undo through the
// saved model; once at the root and once with both objects in a group, which they must stay in.
TEST(ChangeGroupTest, MixedEditOfTwoObjects)
{
    for (bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group" : "at the root");
        MixedEdit(grouped);
    }
}

void MixedEdit(bool grouped)
{
    UndoWorld w;
    DesignObject* a = w.Box(0, 0, 0, 4, 2);
    DesignObject* b = w.Box(40, 0, 0, 4, 2);
    ModelObject* home = w.Root();
    if (grouped) {
        home = w.Group();
        // The group has to hang under the root, or the saved bytes would not include the two
        // boxes.
        w.Root()->AddChild(home);
    }
    home->AddChild(a);
    home->AddChild(b);
    // Saved after the boxes are in place and before the edit; this is the state the undo must
    // bring back byte for byte.
    const Bytes before = SaveModel(w.Root());
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    // Values go into the prototypes before AddTarget below, which copies them; set afterwards they
    // would miss both boxes.
    dynamic_cast<ExtrusionTypeChange*>(MakeChangeRecord(g, 22))->SetValue(2);
    auto* move = dynamic_cast<VectorChange*>(MakeChangeRecord(g, 9));
    ASSERT_NE(move, nullptr);
    move->SetValues({0, 0, 0}, {F(1), F(0.5), 0});
    move->SetSubIndex(1);
    g->AddTarget(a, nullptr, kChangeModel);
    g->AddTarget(b, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    const Bytes after = SaveModel(w.Root());
    // Without a visible difference the undo comparison would pass even if nothing had been done.
    EXPECT_NE(after, before);
    EXPECT_EQ(a->parent, home);
    EXPECT_EQ(b->parent, home);
    // The lambda saves the model afresh at each call, so a comparison sees the current state
    // rather than an old copy.
    ExpectUndoRedoUndo([&] { return SaveModel(w.Root()); }, before, after);
    // Cleared while w still exists, because the records hold pointers to its objects.
    Undo_Clear();
}

TEST(ChangeGroupTest, LockFlagFourHasNoInverse)
{
    UndoWorld w;
    DesignObject* a = w.Box(0, 0, 0, 4, 2);
    w.Root()->AddChild(a);
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    MakeChangeRecord(g, 51);
    g->AddTarget(a, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(a->flags & kDesignRigid, kDesignRigid);
    const Bytes after = SaveModel(w.Root());
    UndoCurrent();
    // The undo must leave the bytes as they were after the edit, so the flag stays set.
    EXPECT_SAME_MODEL(SaveModel(w.Root()), after, "undo changes nothing");
    EXPECT_EQ(PtrAt<ChangeRecord>(g->GetList(0), 0)->GetCode(), 51);
    Undo_Clear();
}

// Records that own what they took out of the model free it when their group goes (the address
// sanitiser reports anything left behind).
TEST(ChangeGroupTest, DiscardedGroupsFreeWhatTheyOwn)
{
    UndoWorld w;
    DesignObject* a = w.Box(0, 0, 0, 4, 2);
    w.Root()->AddChild(a);
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    // Code 5 takes the target out of the model, as the member count of 0 after Apply shows. The
    // name record is a second record of the same list, and its bytes have to be freed too.
    MakeChangeRecord(g, 5);
    auto* name = dynamic_cast<BytesChange*>(MakeChangeRecord(g, 35));
    name->SetBytes("name", 4);
    g->AddTarget(a, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(w.Root()->CountMembers(), 0);
    // The deleted object goes with the group that deleted it.
    Undo_NewGroup(kChangeNone);

    // An object made and added, then undone: the record owns it and frees it.
    DesignObject* b = w.Box(10, 0, 0, 4, 2);
    g = Undo_NewGroup(kChangeModel);
    auto* add = dynamic_cast<AddDeleteChange*>(MakeChangeRecord(g, 4));
    // b has not been added anywhere yet, so the record has to be told where to put it; the copy
    // made by AddTarget takes this owner over.
    add->SetOldOwner(w.Root());
    g->AddTarget(b, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(w.Root()->CountMembers(), 1);
    EXPECT_EQ(b->GetMark(), kMarkSelected);
    // After the undo b is out of the model and belongs to the record, so clearing the group below
    // is what frees it.
    UndoCurrent();
    EXPECT_EQ(w.Root()->CountMembers(), 0);
    Undo_Clear();

    // A removed slice lives only as values in the record.
    DesignObject* c = w.Box(20, 0, 0, 4, 2);
    w.Root()->AddChild(c);
    g = Undo_NewGroup(kChangeModel);
    auto* slice = dynamic_cast<SliceChange*>(MakeChangeRecord(g, 39));
    // Despite its name the call fills the record's plane, four numbers with F(-21) as the last, as
    // the slice case of the clone tests shows.
    slice->SetSecondRect(F(1), 0, 0, F(-21));
    g->AddTarget(c, nullptr, kChangeModel);
    g->Apply();
    EXPECT_EQ(c->CountSlices(), 1);
    UndoCurrent();
    EXPECT_EQ(c->CountSlices(), 0);
    Undo_Clear();

    // A feature deleted in the surface editor goes with its group.
    int32_t face = 0;
    auto* s = dynamic_cast<DesignSurface*>(c->GetSurface(face));
    ASSERT_NE(s, nullptr);
    auto* f = dynamic_cast<DesignFeature*>(AddSquareFeature(s, 2, 0, 0, 1));
    g = Undo_NewGroup(kChangeSurfaceEditor);
    MakeChangeRecord(g, 5);
    g->AddFeatureTarget(s, f);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(s->CountFeatures(2), 0);
    Undo_Clear();
}

TEST(ChangeGroupTest, SurfaceEditorRecordsThatCannotApply)
{
    UndoWorld w;
    DesignObject* a = w.Box(0, 0, 0, 4, 2);
    w.Root()->AddChild(a);
    Surface* s = a->GetSurface(0);
    ChangeGroup* g = Undo_NewGroup(kChangeSurfaceEditor);
    MakeChangeRecord(g, 17);
    g->AddFeatureTarget(s, nullptr);
    EXPECT_EQ(g->Apply(), 0);
    // Feature-only records answer -1 without a feature; the group's follow-up answers 0.
    EXPECT_EQ(PtrAt<ChangeRecord>(g->GetList(0), 0)->Apply(), -1);
    // A shading change on a feature changes nothing and leaves 0 in the record.
    auto* f = dynamic_cast<DesignFeature*>(AddSquareFeature(s, 2, 0, 0, 1));
    g = Undo_NewGroup(kChangeSurfaceEditor);
    auto* shade = dynamic_cast<FeatureShortChange*>(MakeChangeRecord(g, 50));
    shade->SetValues(1, 2);
    g->AddFeatureTarget(s, f);
    // Saved with the feature already on the surface, so that a difference could come from nothing
    // but the shading record.
    const Bytes before = SaveModel(w.Root());
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "feature shading");
    auto* copy = dynamic_cast<FeatureShortChange*>(PtrAt<ChangeRecord>(g->GetList(0), 0));
    EXPECT_EQ(copy->shading, 0);
    EXPECT_EQ(copy->side, 0);
    Undo_Clear();
}

} // namespace

// What a change record's clone takes from its prototype: the values that perform the edit, and
// none of what an apply keeps for its undo or the target the group sets on each copy.
namespace {
namespace record_clone {

// Stand-ins for the pointers a record only holds; they are never followed.
alignas(16) char g_slots[8][64];
// Gives the address of slot i, 0 to 7, as a pointer of the wanted type. Different slots give
// different addresses, so a clone that took the wrong pointer would be noticed. Two types may
// share a slot, as the marker case does with 7.
template <class T>
T* Fake(int i)
{
    return reinterpret_cast<T*>(g_slots[i]);
}

FixedPoint3 P(int x, int y, int z) { return {x, y, z}; }

// One row of the clone test: kind and code choose the class through MakeChangeRecord, fill sets
// the prototype and check looks at its clone. The name labels failures.
struct GroupStepCase {
    const char* name;
    int32_t kind;
    int16_t code;
    // Sets the prototype's values; the clone is then checked against what the class copies.
    std::function<void(ChangeRecord*)> fill;
    std::function<void(const ChangeRecord*)> check;
};

// The held owner and member flag every object record has; `withOwner` where the class copies it.
void FillObject(ObjectChange* r)
{
    r->owner = Fake<ModelObject>(0);
    r->withMembers = 0;
}
// FillObject sets an owner on the prototype in any case, so passing false for withOwner also
// catches an owner copied by mistake. The target is expected to be null either way.
void CheckObject(const ObjectChange* c, bool withOwner)
{
    EXPECT_EQ(c->withMembers, 0);
    EXPECT_EQ(c->owner, withOwner ? Fake<ModelObject>(0) : nullptr);
    EXPECT_EQ(c->target, nullptr);
}

template <class T>
std::function<void(ChangeRecord*)> Fill(std::function<void(T*)> f)
{
    // Adapts a function for one class to the common signature. The cast doubles as a check that
    // the factory made that class. A failed ASSERT leaves just this lambda, so the test itself
    // goes on.
    return [f](ChangeRecord* r) {
        auto* t = dynamic_cast<T*>(r);
        ASSERT_NE(t, nullptr);
        f(t);
    };
}
template <class T>
std::function<void(const ChangeRecord*)> Check(std::function<void(const T*)> f)
{
    // The wrapped function is captured by value, as the result is kept in the case table after
    // this call has returned.
    return [f](const ChangeRecord* r) {
        auto* t = dynamic_cast<const T*>(r);
        ASSERT_NE(t, nullptr);
        f(t);
    };
}

void FillVector(VectorChange* r)
{
    FillObject(r);
    r->SetValues(P(1, 2, 3), P(4, 5, 6));
    // This and the next field are what an apply keeps for its undo, set so that the check can see
    // they were not copied.
    r->inverted = true;
    r->keptSpace = Fake<ModelObject>(1);
}
// Samples one coordinate of each point: 3 is z of the old value and 4 is x of the new one.
// keptPlacement is not filled and must simply stay null.
void CheckVector(const VectorChange* c)
{
    CheckObject(c, true);
    EXPECT_EQ(c->oldValue.z, 3);
    EXPECT_EQ(c->newValue.x, 4);
    EXPECT_FALSE(c->inverted);
    EXPECT_EQ(c->keptSpace, nullptr);
    EXPECT_EQ(c->keptPlacement, nullptr);
}

void FillPair(FeaturePairChange* r)
{
    r->SetValues(1, 2, 3, 4);
    r->inverted = true;
}
// The four numbers of FillPair go in as old x and y, then new x and y, so 2 is the old y and 3 the
// new x.
void CheckPair(const FeaturePairChange* c)
{
    EXPECT_EQ(c->oldPoint.y, 2);
    EXPECT_EQ(c->newPoint.x, 3);
    EXPECT_FALSE(c->inverted);
    EXPECT_EQ(c->surface, nullptr);
    EXPECT_EQ(c->feature, nullptr);
}

const uint8_t kBytes[] = {'s', 't', 'o', 'n', 'e'};

std::vector<GroupStepCase> Cases()
{
    using namespace change;
    // The same code can stand under two kinds with different classes: kMoveBy gives VectorChange
    // for a model and FeaturePairChange for the surface editor.
    const int32_t M = kChangeModel, S = kChangeSurfaceEditor, R = kChangeRuler;
    return {
        {"vector", M, kMoveBy, Fill<VectorChange>(FillVector), Check<VectorChange>(CheckVector)},
        {"transform", M, kRotate, Fill<TransformChange>([](TransformChange* r) {
             FillVector(r);
             r->SetSecondValues(P(7, 8, 9), P(10, 11, 12));
         }),
            Check<TransformChange>([](const TransformChange* c) {
                CheckVector(c);
                EXPECT_EQ(c->secondOld.y, 8);
                EXPECT_EQ(c->secondNew.z, 12);
            })},
        {"scale", M, kResize, Fill<ScaleChange>([](ScaleChange* r) {
             FillVector(r);
             r->SetSecondValues(P(7, 8, 9), P(10, 11, 12));
             // Kept from an apply, so the clone must start again at kFixedOne, not at 5 and not at
             // 0.
             r->keptFactors = P(5, 5, 5);
         }),
            Check<ScaleChange>([](const ScaleChange* c) {
                CheckVector(c);
                EXPECT_EQ(c->secondOld.x, 7);
                EXPECT_EQ(c->keptFactors.x, kFixedOne);
            })},
        {"skew", M, kSkew, Fill<SkewChange>([](SkewChange* r) {
             FillVector(r);
             r->SetOffsets(1, 2, 3, 4);
         }),
            Check<SkewChange>([](const SkewChange* c) {
                CheckVector(c);
                EXPECT_EQ(c->offsets[3], 4);
            })},
        {"colour", M, kColor, Fill<PairChange>([](PairChange* r) {
             FillObject(r);
             r->color[2] = 9;
             r->opacity = 7;
             r->side = 2;
             // This flag and the other colour belong to the undo; the clone is expected to have
             // false and 0 instead.
             r->keptBoth = true;
             r->otherColor[0] = 5;
         }),
            Check<PairChange>([](const PairChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->color[2], 9);
                EXPECT_EQ(c->opacity, 7);
                EXPECT_EQ(c->side, 2);
                EXPECT_FALSE(c->keptBoth);
                EXPECT_EQ(c->otherColor[0], 0);
            })},
        {"texture", M, kTexture, Fill<WordPairChange>([](WordPairChange* r) {
             FillObject(r);
             r->SetValues(Fake<TextureEntry>(2), 1);
             r->keptBoth = true;
             r->otherTexture = Fake<TextureEntry>(3);
             r->madeSurfaces = {4};
         }),
            Check<WordPairChange>([](const WordPairChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->texture, Fake<TextureEntry>(2));
                EXPECT_EQ(c->side, 1);
                EXPECT_FALSE(c->keptBoth);
                EXPECT_EQ(c->otherTexture, nullptr);
                EXPECT_TRUE(c->madeSurfaces.empty());
            })},
        {"shading", M, kShading, Fill<ShortChange>([](ShortChange* r) {
             FillObject(r);
             r->SetValues(1, 2);
             r->keptBoth = true;
             r->otherShading = 1;
         }),
            Check<ShortChange>([](const ShortChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->shading, 1);
                EXPECT_EQ(c->side, 2);
                EXPECT_FALSE(c->keptBoth);
                EXPECT_EQ(c->otherShading, 0);
            })},
        {"extrusion type", M, kShapeKind, Fill<ExtrusionTypeChange>([](ExtrusionTypeChange* r) {
             FillObject(r);
             r->SetValue(3);
         }),
            Check<ExtrusionTypeChange>([](const ExtrusionTypeChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->type, 3);
            })},
        {"owner", M, kOwner, Fill<OwnerChange>([](OwnerChange* r) {
             FillObject(r);
             r->place = 4;
         }),
            Check<OwnerChange>([](const OwnerChange* c) {
                CheckObject(c, true);
                // -1 stands for no place noted yet; the 4 must not come over, while the owner
                // does.
                EXPECT_EQ(c->place, -1);
            })},
        {"add", M, kAdd, Fill<AddDeleteChange>([](AddDeleteChange* r) {
             FillObject(r);
             r->place = 4;
         }),
            Check<AddDeleteChange>([](const AddDeleteChange* c) {
                CheckObject(c, true);
                EXPECT_EQ(c->place, -1);
            })},
        {"connect", M, kConnect, Fill<ConnectionChange>([](ConnectionChange* r) {
             FillObject(r);
             r->SetOther(Fake<DesignObject>(4), 5);
         }),
            Check<ConnectionChange>([](const ConnectionChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->other, Fake<DesignObject>(4));
                EXPECT_EQ(c->otherSurface, 5);
            })},
        {"sweep", M, kSweep, Fill<SweepChange>([](SweepChange* r) {
             FillObject(r);
             r->SetValues(2, 6, 1);
         }),
            Check<SweepChange>([](const SweepChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->style, 2);
                EXPECT_EQ(c->segments, 6);
                EXPECT_EQ(c->pairing, 1);
            })},
        {"hide", M, kHide, Fill<ObjectStateChange>(FillObject),
            Check<ObjectStateChange>([](const ObjectStateChange* c) { CheckObject(c, false); })},
        {"flip", M, kFlip, Fill<ValueRecordChange>([](ValueRecordChange* r) {
             FillObject(r);
             r->SetValue(2);
         }),
            Check<ValueRecordChange>([](const ValueRecordChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->condition, 2);
            })},
        {"name bytes", M, kNameBytes, Fill<BytesChange>([](BytesChange* r) {
             FillObject(r);
             ASSERT_EQ(r->SetBytes(kBytes, 5), 0);
             r->absent = true;
         }),
            Check<BytesChange>([](const BytesChange* c) {
                CheckObject(c, false);
                // The count is asserted first because the memcmp below reads that many bytes.
                ASSERT_EQ(c->count, 5);
                EXPECT_EQ(std::memcmp(c->bytes, kBytes, 5), 0);
                EXPECT_FALSE(c->absent);
            })},
        {"slice", M, kSetSlice, Fill<SliceChange>([](SliceChange* r) {
             FillObject(r);
             r->SetSlice(Fake<Slice>(5));
             r->SetPoint(P(1, 2, 3));
             r->SetFirstRect({1, 2}, {3, 4});
             r->SetSecondRect(5, 6, 7, 8);
         }),
            Check<SliceChange>([](const SliceChange* c) {
                CheckObject(c, true);
                // The clone refers to the same slice, not to a copy of it.
                EXPECT_EQ(c->GetSlice(), Fake<Slice>(5));
                EXPECT_EQ(c->point.z, 3);
                // SetFirstRect fills the two corners, so corners[1].y is its last number, 4;
                // SetSecondRect fills the plane, whose last number is 8.
                EXPECT_EQ(c->corners[1].y, 4);
                EXPECT_EQ(c->plane[3], 8);
            })},
        {"sides", M, kSides, Fill<CountChange>([](CountChange* r) {
             FillObject(r);
             r->SetCount(9);
         }),
            Check<CountChange>([](const CountChange* c) {
                CheckObject(c, false);
                EXPECT_EQ(c->count, 9);
            })},
        {"feature move", S, kMoveBy, Fill<FeaturePairChange>(FillPair),
            Check<FeaturePairChange>(CheckPair)},
        {"feature rotate", S, kRotate, Fill<FeatureQuadChange>([](FeatureQuadChange* r) {
             FillPair(r);
             r->SetExtra(5, 6);
         }),
            Check<FeatureQuadChange>([](const FeatureQuadChange* c) {
                CheckPair(c);
                EXPECT_EQ(c->firstAngle, 5);
                EXPECT_EQ(c->secondAngle, 6);
            })},
        {"feature resize", S, kResize, Fill<FeatureRectChange>([](FeatureRectChange* r) {
             FillPair(r);
             r->SetRect(5, 6, 7, 8);
             // Despite the shared prefix these two differ: keptShear goes over to the clone as 9,
             // while keptFactors returns to kFixedOne.
             r->keptShear = 9;
             r->keptFactors[1] = 3;
         }),
            Check<FeatureRectChange>([](const FeatureRectChange* c) {
                CheckPair(c);
                EXPECT_EQ(c->factorY, 6);
                EXPECT_EQ(c->centreX, 7);
                EXPECT_EQ(c->centreY, 8);
                EXPECT_EQ(c->keptShear, 9);
                EXPECT_EQ(c->keptFactors[1], kFixedOne);
            })},
        {"feature colour", S, kColor, Fill<FeatureWordChange>([](FeatureWordChange* r) {
             ModelColor colour;
             colour.red = 11;
             r->SetValues(colour, 2);
             // Undo state like keptBoth in the object records: the clone must start with it false.
             r->look.kept = true;
         }),
            Check<FeatureWordChange>([](const FeatureWordChange* c) {
                EXPECT_EQ(c->color.red, 11);
                EXPECT_EQ(c->side, 2);
                EXPECT_FALSE(c->look.kept);
            })},
        {"feature texture", S, kTexture, Fill<FeatureFlagChange>([](FeatureFlagChange* r) {
             r->SetValues(Fake<TextureEntry>(6), 1);
             r->look.kept = true;
         }),
            Check<FeatureFlagChange>([](const FeatureFlagChange* c) {
                EXPECT_EQ(c->texture, Fake<TextureEntry>(6));
                EXPECT_EQ(c->side, 1);
                EXPECT_FALSE(c->look.kept);
            })},
        {"feature shading", S, kShading, Fill<FeatureShortChange>([](FeatureShortChange* r) {
             r->SetValues(1, 2);
             r->look.kept = true;
         }),
            Check<FeatureShortChange>([](const FeatureShortChange* c) {
                EXPECT_EQ(c->shading, 1);
                EXPECT_EQ(c->side, 2);
                EXPECT_FALSE(c->look.kept);
            })},
        {"feature opacity", S, kOpacity, Fill<FeatureOpacityChange>([](FeatureOpacityChange* r) {
             // SetOffset writes to a different field from class to class: opacity here, step for
             // depth, side for order and add, count for sides.
             r->SetOffset(40);
             r->look.kept = true;
         }),
            Check<FeatureOpacityChange>([](const FeatureOpacityChange* c) {
                EXPECT_EQ(c->opacity, 40);
                EXPECT_FALSE(c->look.kept);
            })},
        {"feature depth", S, kDepth, Fill<FeatureDepthChange>([](FeatureDepthChange* r) {
             r->SetOffset(-2);
             r->place = 3;
         }),
            Check<FeatureDepthChange>([](const FeatureDepthChange* c) {
                EXPECT_EQ(c->step, -2);
                EXPECT_EQ(c->place, -1);
            })},
        {"feature order", S, kOrder, Fill<FeatureOrderChange>([](FeatureOrderChange* r) {
             r->SetOffset(1);
             r->place = 3;
         }),
            Check<FeatureOrderChange>([](const FeatureOrderChange* c) {
                EXPECT_EQ(c->side, 1);
                EXPECT_EQ(c->place, -1);
            })},
        {"feature shape", S, kShapeKind,
            Fill<FeatureShapeChange>([](FeatureShapeChange* r) { r->SetShape(4); }),
            Check<FeatureShapeChange>([](const FeatureShapeChange* c) { EXPECT_EQ(c->shape, 4); })},
        {"feature hide", S, kHide, Fill<FeatureStateChange>([](FeatureStateChange*) {}),
            Check<FeatureStateChange>(
                [](const FeatureStateChange* c) { EXPECT_EQ(c->feature, nullptr); })},
        {"feature add", S, kAdd, Fill<FeatureAddDeleteChange>([](FeatureAddDeleteChange* r) {
             r->SetOffset(1);
             r->place = 2;
         }),
            Check<FeatureAddDeleteChange>([](const FeatureAddDeleteChange* c) {
                EXPECT_EQ(c->side, 1);
                EXPECT_EQ(c->place, -1);
            })},
        {"feature data bytes", S, kDataBytes, Fill<FeatureBytesChange>([](FeatureBytesChange* r) {
             ASSERT_EQ(r->SetBytes(kBytes, 3), 0);
             r->absent = true;
         }),
            Check<FeatureBytesChange>([](const FeatureBytesChange* c) {
                ASSERT_EQ(c->count, 3);
                EXPECT_EQ(std::memcmp(c->bytes, kBytes, 3), 0);
                EXPECT_FALSE(c->absent);
            })},
        {"feature sides", S, kSides,
            Fill<FeatureSidesChange>([](FeatureSidesChange* r) { r->SetOffset(7); }),
            Check<FeatureSidesChange>([](const FeatureSidesChange* c) { EXPECT_EQ(c->count, 7); })},
        {"marker", R, kMoveMarker, Fill<ValueChange>([](ValueChange* r) {
             // List and marker are both pointers, yet the clone takes the list alone; its marker
             // must be null.
             r->SetList(Fake<DynArray>(7));
             r->SetMarker(Fake<RulerMarker>(7));
             r->SetNewValue(12);
             r->SetTarget(3, 1, RulerMarker::kRange);
         }),
            Check<ValueChange>([](const ValueChange* c) {
                EXPECT_EQ(c->list, Fake<DynArray>(7));
                EXPECT_EQ(c->GetMarker(), nullptr);
                EXPECT_EQ(c->offset, 12);
                EXPECT_EQ(c->part, 3);
                EXPECT_EQ(c->axis, 1);
                EXPECT_EQ(c->markerKind, RulerMarker::kRange);
            })},
    };
}

TEST(RecordCloneTest, CloneTakesTheEditsValuesAndNoneOfTheKeptOnes)
{
    for (const GroupStepCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ChangeGroup* g = Undo_NewGroup(c.kind);
        ASSERT_NE(g, nullptr);
        // The factory puts the prototype into the group, so Undo_Clear at the end of the loop
        // destroys it; the clone belongs to no group and needs its own Destroy.
        ChangeRecord* prototype = MakeChangeRecord(g, c.code);
        ASSERT_NE(prototype, nullptr);
        prototype->SetSubIndex(5);
        c.fill(prototype);
        ChangeRecord* clone = prototype->Clone();
        ASSERT_NE(clone, nullptr);
        // Compares the exact class. The dynamic_cast inside check would also accept a derived one;
        // a TransformChange, for example, passes as a VectorChange.
        EXPECT_EQ(typeid(*clone), typeid(*prototype));
        EXPECT_EQ(clone->GetCode(), c.code);
        EXPECT_EQ(clone->GetKind(), uint16_t(c.kind));
        EXPECT_EQ(clone->GetSubIndex(), 5);
        c.check(clone);
        clone->Destroy();
        Undo_Clear();
    }
}

// The layer move's record is made by hand, not by code; its clone takes the layer and hidden
// word, and the member flag, but not the held owner.
TEST(RecordCloneTest, LayerRecordCloneTakesLayerAndHiddenWord)
{
    auto* r = new LayerChange();
    // Init and SetKind are called here by hand, because no MakeChangeRecord call sets up this
    // record.
    r->Init();
    r->SetKind(uint16_t(kChangeModel));
    FillObject(r);
    r->layer = Fake<Layer>(1);
    r->hidden = 3;
    auto* c = dynamic_cast<LayerChange*>(r->Clone());
    ASSERT_NE(c, nullptr);
    CheckObject(c, false);
    EXPECT_EQ(c->layer, Fake<Layer>(1));
    EXPECT_EQ(c->hidden, 3);
    EXPECT_EQ(c->GetKind(), uint16_t(kChangeModel));
    // Neither record is in a group, so both have to be destroyed here.
    c->Destroy();
    r->Destroy();
}

} // namespace record_clone
} // namespace
