#include "model/ChangeGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UndoTestSupport.h"
#include "model/FeatureChange.h"
#include "model/ObjectChange.h"
#include "model/ValueChange.h"

namespace {

// A record that notes every call in a shared log, to follow the order the group runs them in.
std::vector<std::string> gLog;
int gDestroyed = 0;

class Probe : public ChangeRecord {
public:
    Probe(std::string n, int answer = 0) : name(std::move(n)), applyAnswer(answer) {}
    int Apply() override
    {
        gLog.push_back("apply " + name + "@" + Target());
        return applyAnswer;
    }
    int AfterApply() override
    {
        gLog.push_back("after " + name + "@" + Target());
        return afterAnswer;
    }
    int Invert() override
    {
        gLog.push_back("invert " + name + "@" + Target());
        return 0;
    }
    void Destroy() override
    {
        gDestroyed++;
        ChangeRecord::Destroy();
    }
    ChangeRecord* Clone() const override
    {
        auto* p = new Probe(name, applyAnswer);
        p->afterAnswer = afterAnswer;
        CopyBaseTo(p);
        return p;
    }
    void SetTargetFor(void* t, void*) override { target = static_cast<const char*>(t); }
    void* SelectionTarget() const override { return const_cast<char*>(target); }
    std::string Target() const { return target != nullptr ? target : "-"; }

    std::string name;
    int applyAnswer;
    int afterAnswer = 0;
    const char* target = nullptr;
};

void Reset()
{
    gLog.clear();
    gDestroyed = 0;
}

TEST(ChangeGroupTest, HolderKeepsOneGroup)
{
    Undo_Clear();
    EXPECT_EQ(Undo_CurrentGroup(), nullptr);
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
    EXPECT_EQ(gDestroyed, 2);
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
    EXPECT_EQ(gLog,
        (std::vector<std::string>{"apply 22@first", "apply 9@first", "after 22@first",
            "apply 22@second", "apply 9@second", "after 22@second"}));
    gLog.clear();
    g->Invert();
    g->Apply();
    EXPECT_EQ(gLog,
        (std::vector<std::string>{"invert 22@first", "invert 9@first", "invert 22@second",
            "invert 9@second", "apply 9@second", "apply 22@second", "after 9@second",
            "apply 9@first", "apply 22@first", "after 9@first"}));
    // Reversing the group through the array's operation inverts it too.
    gLog.clear();
    static_cast<DynArray*>(g)->Reverse();
    EXPECT_EQ(gLog.size(), 4u);
    Undo_Clear();
}

TEST(ChangeGroupTest, ApplyStopsWhereTheRecordsSay)
{
    Reset();
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    g->AddPrototype(new Probe("a", -1));
    g->AddPrototype(new Probe("b"));
    g->AddTarget(const_cast<char*>("x"), nullptr, kChangeModel);
    g->AddTarget(const_cast<char*>("y"), nullptr, kChangeModel);
    // A failing record ends its list; the follow-up still runs and the next list goes on.
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"apply a@x", "after a@x", "apply a@y", "after a@y"}));
    // A follow-up that answers non-zero ends the apply with its answer.
    static_cast<Probe*>(PtrAt<ChangeRecord>(g->GetList(0), 0))->afterAnswer = 7;
    gLog.clear();
    EXPECT_EQ(g->Apply(), 7);
    EXPECT_EQ(gLog.size(), 2u);
    // An item list without records ends the apply with -1.
    DynArray* empty = DynArray::Create(0, int32_t(sizeof(void*)), 4);
    g->InsertAt(0, &empty);
    EXPECT_EQ(g->Apply(), -1);
    // An empty group applies to nothing.
    ChangeGroup* none = Undo_NewGroup(kChangeModel);
    EXPECT_EQ(none->Apply(), 0);
    none->Invert();
    EXPECT_EQ(none->Apply(), 0);
    Undo_Clear();
}

TEST(ChangeGroupTest, MakeChangeRecordByKindAndCode)
{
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
    p->SetCode(22);
    g->AddPrototype(p);
    auto* q = new Probe("y");
    q->SetCode(39);
    g->AddPrototype(q);
    g->AddTarget(const_cast<char*>("a"), nullptr, kChangeModel);
    g->AddTarget(const_cast<char*>("b"), nullptr, kChangeModel);
    EXPECT_EQ(g->CollectTargets(2, list), kChangeModel);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(g->CollectTargets(3, list), kChangeModel);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_STREQ(PtrAt<char>(list, 0), "a");
    EXPECT_STREQ(PtrAt<char>(list, 1), "b");
    ChangeRecord* found = g->FindRecordByCode(39);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<Probe*>(found)->target, std::string("a"));
    EXPECT_EQ(g->FindRecordByCode(5), nullptr);
    list->Destroy();
    Undo_Clear();
}

void UndoCurrent()
{
    ChangeGroup* g = Undo_CurrentGroup();
    g->Invert();
    g->Apply();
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
        w.Root()->AddChild(home);
    }
    home->AddChild(a);
    home->AddChild(b);
    const Bytes before = SaveModel(w.Root());
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    dynamic_cast<ExtrusionTypeChange*>(MakeChangeRecord(g, 22))->SetValue(2);
    auto* move = dynamic_cast<VectorChange*>(MakeChangeRecord(g, 9));
    ASSERT_NE(move, nullptr);
    move->SetValues({0, 0, 0}, {F(1), F(0.5), 0});
    move->SetSubIndex(1);
    g->AddTarget(a, nullptr, kChangeModel);
    g->AddTarget(b, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    const Bytes after = SaveModel(w.Root());
    EXPECT_NE(after, before);
    EXPECT_EQ(a->parent, home);
    EXPECT_EQ(b->parent, home);
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "undo");
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), after, "redo");
    UndoCurrent();
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "undo again");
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
    add->SetOldOwner(w.Root());
    g->AddTarget(b, nullptr, kChangeModel);
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_EQ(w.Root()->CountMembers(), 1);
    EXPECT_EQ(b->GetMark(), kMarkSelected);
    UndoCurrent();
    EXPECT_EQ(w.Root()->CountMembers(), 0);
    Undo_Clear();

    // A removed slice lives only as values in the record.
    DesignObject* c = w.Box(20, 0, 0, 4, 2);
    w.Root()->AddChild(c);
    g = Undo_NewGroup(kChangeModel);
    auto* slice = dynamic_cast<SliceChange*>(MakeChangeRecord(g, 39));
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
    auto* f = dynamic_cast<DesignFeature*>(s->NewFeature());
    f->Init();
    DynArray* square = Outline({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    f->MakePolygon(square, 0, 0);
    square->Destroy();
    s->AddFeature(f, 2);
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
    auto* f = dynamic_cast<DesignFeature*>(s->NewFeature());
    f->Init();
    DynArray* square = Outline({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    f->MakePolygon(square, 0, 0);
    square->Destroy();
    s->AddFeature(f, 2);
    g = Undo_NewGroup(kChangeSurfaceEditor);
    auto* shade = dynamic_cast<FeatureShortChange*>(MakeChangeRecord(g, 50));
    shade->SetValues(1, 2);
    g->AddFeatureTarget(s, f);
    const Bytes before = SaveModel(w.Root());
    EXPECT_EQ(g->Apply(), 0);
    EXPECT_SAME_MODEL(SaveModel(w.Root()), before, "feature shading");
    auto* copy = dynamic_cast<FeatureShortChange*>(PtrAt<ChangeRecord>(g->GetList(0), 0));
    EXPECT_EQ(copy->shading, 0);
    EXPECT_EQ(copy->side, 0);
    Undo_Clear();
}

} // namespace
