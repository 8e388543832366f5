#include "model/ObjectChange.h"

#include <gtest/gtest.h>

#include <functional>

#include "UndoTestSupport.h"
#include "model/Slice.h"
#include "platform/Transform.h"

namespace {

// Box a at the origin, box b far off, and a group holding box c; nothing touches.
struct Scene {
    UndoWorld w;
    DesignObject* a;
    DesignObject* b;
    DesignObject* group;
    DesignObject* c;
    Scene()
    {
        a = w.Box(0, 0, 0, 4, 2);
        b = w.Box(40, 0, 0, 4, 2);
        c = w.Box(80, 0, 0, 4, 2);
        group = w.Group();
        w.Root()->AddChild(a);
        w.Root()->AddChild(b);
        w.Root()->AddChild(group);
        group->AddChild(c);
    }
    Bytes Save() { return SaveModel(w.Root()); }
};

void Undo()
{
    ChangeGroup* g = Undo_CurrentGroup();
    ASSERT_NE(g, nullptr);
    g->Invert();
    g->Apply();
}

struct Case {
    const char* what;
    int code;
    std::function<DesignObject*(Scene&)> target;
    std::function<void(Scene&, ChangeRecord*)> fill;
};

FixedPoint3 P(double x, double y, double z) { return {F(x), F(y), F(z)}; }

DesignObject* A(Scene& s) { return s.a; }
DesignObject* C(Scene& s) { return s.c; }

template <typename T>
T* As(ChangeRecord* r)
{
    auto* t = dynamic_cast<T*>(r);
    EXPECT_NE(t, nullptr);
    return t;
}

const Case kCases[] = {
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
            As<PairChange>(r)->SetValues({0x1200, 0x3400, 0x5600}, 0x8000, 2);
        }},
    {"colour both sides", 3, A,
        [](Scene&, ChangeRecord* r) {
            As<PairChange>(r)->SetValues({0xFF00, 0, 0}, 0xFFFF, 1);
        }},
    {"delete", 5, A, [](Scene&, ChangeRecord*) {}},
    {"delete a member", 5, C, [](Scene&, ChangeRecord*) {}},
    {"insert point", 6, A,
        [](Scene&, ChangeRecord* r) {
            As<VectorChange>(r)->SetValues(P(0, 0, 0), P(-1, 2, 0));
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
            s.a->localTransform->SetShear(P(0.5, 0, 0));
            s.a->Update();
            As<ScaleChange>(r)->SetSecondValues(P(2, 1, 0.5), P(0, 0, 0));
        }},
    {"name", 35, A, [](Scene&, ChangeRecord* r) { As<BytesChange>(r)->SetBytes("door", 4); }},
    {"data", 36, A,
        [](Scene& s, ChangeRecord* r) {
            s.a->SetData("old", 3);
            As<BytesChange>(r)->SetBytes("new data", 8);
        }},
    {"add slice", 39, A,
        [](Scene&, ChangeRecord* r) {
            auto* sc = As<SliceChange>(r);
            sc->SetSecondRect(F(1), 0, 0, F(-1));
            sc->SetPoint(P(1, 0, 0));
            sc->SetFirstRect({F(0), F(0)}, {F(4), F(2)});
        }},
    {"lock", 41, A, [](Scene&, ChangeRecord*) {}},
    {"unlock", 42, A, [](Scene& s, ChangeRecord*) { s.a->SetFlags(kDesignLocked); }},
    {"hidden word", 45, A, [](Scene&, ChangeRecord*) {}},
    {"hidden word cleared", 46, A, [](Scene& s, ChangeRecord*) { s.a->SetHidden(1); }},
    {"segments", 48, A,
        [](Scene& s, ChangeRecord* r) {
            s.a->SetSweepStyle(4, 2);
            As<CountChange>(r)->SetCount(5);
        }},
    {"shading", 50, A, [](Scene&, ChangeRecord* r) { As<ShortChange>(r)->SetValues(1, 2); }},
};

// Apply, undo, redo, undo: the saved model must match the state before or after each time.
TEST(ObjectChangeTest, EveryCodeUndoesAndRedoes)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene s;
        DesignObject* target = c.target(s);
        ChangeGroup* g = Undo_NewGroup(kChangeModel);
        ASSERT_NE(g, nullptr);
        ChangeRecord* r = MakeChangeRecord(g, c.code);
        ASSERT_NE(r, nullptr);
        c.fill(s, r);
        const Bytes before = s.Save();
        ASSERT_NE(g->AddTarget(target, nullptr, kChangeModel), nullptr);
        EXPECT_EQ(g->Apply(), 0);
        const Bytes after = s.Save();
        EXPECT_NE(after, before) << "the edit changed nothing";
        Undo();
        EXPECT_SAME_MODEL(s.Save(), before, "undo");
        Undo();
        EXPECT_SAME_MODEL(s.Save(), after, "redo");
        Undo();
        EXPECT_SAME_MODEL(s.Save(), before, "second undo");
        Undo_Clear();
    }
}

} // namespace
