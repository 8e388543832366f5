#include "model/ModelObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ModelTestSupport.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double D(Fixed f) { return f / 65536.0; }

// A 16-unit square prism, 16 high, standing at (x, 0, 0).
ModelObject* PrismAt(const TestWorld& w, double x)
{
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{-8, -8}, {8, -8}, {8, 8}, {-8, 8}}), 3, 1, 0, 16);
    o->SetTranslation(F(x), 0, 0);
    return o;
}

ModelObject* Group(const TestWorld& w)
{
    ModelObject* g = w.NewObject();
    g->MakeGroup();
    return g;
}

ModelUnit* Unit(double scale)
{
    ModelUnit* u = new ModelUnit();
    u->SetScale(scale);
    return u;
}

// What a box of PrismAt() looks like after being scaled by `factor` (1 when untouched).
void ExpectBoxScaled(const ModelObject* box, double x, double factor, const char* what)
{
    const double tol = 1.0 / 256;
    EXPECT_NEAR(D(box->topHeight), 16 * factor, tol) << what;
    EXPECT_NEAR(D(box->bottomHeight), 0, tol) << what;
    FixedPoint2 corner;
    box->outline->GetItem(0, &corner);
    EXPECT_NEAR(std::abs(D(corner.x)), 8 * factor, tol) << what;
    EXPECT_NEAR(std::abs(D(corner.y)), 8 * factor, tol) << what;
    // Placement is checked where the box ends up in the model.
    FixedPoint3 v = VertexAt(box->worldVertices, 0);
    FixedPoint3 local = VertexAt(box->localVertices, 0);
    EXPECT_NEAR(D(v.x), x * factor + D(local.x), tol) << what;
}

TEST(UnitsTest, AddChildRescalesIntoTheParentsUnit)
{
    constexpr double kNone = -1;
    struct Case {
        const char* what;
        double parentUnit;
        double childUnit;
        bool unitOnRoot; // the parent's unit sits on the root above it
        double factor;
    } cases[] = {
        {"feet into inches", 0.0254, 0.3048, false, 12},
        {"half into double", 2.0, 0.5, false, 0.25},
        {"double into single", 1.0, 2.0, false, 2},
        {"the ancestor's unit counts", 1.0, 3.0, true, 3},
        {"ratio exactly 1.0001 is not scaled", 1.0, 1.0001, false, 1},
        {"ratio exactly 0.9999 is not scaled", 1.0, 0.9999, false, 1},
        {"ratio just above 1.0001 is scaled", 1.0, 1.0002, false, 1.0002},
        {"child without a unit", 0.0254, kNone, false, 1},
        {"parent without a unit", kNone, 2.0, false, 1},
        {"a unit of size zero scales nothing", 0.0, 2.0, false, 1},
        {"a unit that is not a number scales nothing", kNaN, 2.0, false, 1},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* g = Group(w);
        // Given after the group joins the root, which would drop a unit of its own.
        w.Root()->AddChild(g);
        if (c.parentUnit != kNone)
            (c.unitOnRoot ? w.Root() : g)->unit = Unit(c.parentUnit);
        ModelObject* box = PrismAt(w, 10);
        if (c.childUnit != kNone)
            box->unit = Unit(c.childUnit);
        g->AddChild(box);
        // A member keeps no unit of its own; it is in the parent's.
        EXPECT_EQ(box->unit, nullptr) << c.what;
        EXPECT_EQ(box->GetUnit(), g->GetUnit()) << c.what;
        box->Update();
        ExpectBoxScaled(box, 10, c.factor, c.what);
        // At the edges of the tolerance the heights tell exactly whether it was scaled.
        const Fixed top
            = c.factor == 1 ? F(16) : FixMul(F(16), DoubleToFixed(c.childUnit / c.parentUnit));
        EXPECT_EQ(box->topHeight, top) << c.what;
    }
}

TEST(UnitsTest, RescalingNestedGroups)
{
    struct Case {
        const char* what;
        double from; // 0: no unit anywhere
        double to;
        bool unitOnRoot;
        double factor;
    } cases[] = {
        {"inches to feet", 0.0254, 0.3048, false, 1.0 / 12},
        {"metres to centimetres", 1.0, 0.01, false, 100},
        {"from the root's unit", 0.5, 1.0, true, 0.5},
        {"same unit", 0.3048, 0.3048, false, 1},
        {"no unit before", 0, 0.01, false, 1},
    };
    for (const Case& c : cases) {
        TestWorld w;
        if (c.unitOnRoot)
            w.Root()->unit = Unit(c.from);
        // root > outer (at 4, 0, 0) > inner (at 6 in the model) > box (at 10 in the model)
        ModelObject* outer = Group(w);
        outer->SetTranslation(F(4), 0, 0);
        ModelObject* inner = Group(w);
        inner->SetTranslation(F(6), 0, 0);
        ModelObject* box = PrismAt(w, 10);
        outer->AddChild(inner);
        inner->AddChild(box);
        w.Root()->AddChild(outer);
        if (c.from != 0 && !c.unitOnRoot)
            outer->unit = Unit(c.from);
        FixedPoint3 before = VertexAt(box->worldVertices, 0);

        ModelUnit to;
        to.SetScale(c.to);
        outer->RescaleToUnit(&to);
        box->Update();

        ASSERT_NE(outer->unit, nullptr) << c.what;
        EXPECT_NE(outer->unit, &to) << c.what; // a copy, owned by the object
        EXPECT_EQ(outer->unit->GetScale(), c.to) << c.what;
        EXPECT_EQ(inner->unit, nullptr) << c.what;
        EXPECT_EQ(box->unit, nullptr) << c.what;
        EXPECT_EQ(box->GetUnit(), outer->unit) << c.what;
        if (c.unitOnRoot) {
            EXPECT_EQ(w.Root()->unit->GetScale(), c.from) << c.what; // the root is not touched
        }

        // A uniform scaling of the subtree about the model origin.
        const double tol = 1.0 / 128;
        EXPECT_NEAR(D(outer->localTransform->GetTranslation().x), 4 * c.factor, tol) << c.what;
        EXPECT_NEAR(D(inner->localTransform->GetTranslation().x), 2 * c.factor, tol) << c.what;
        EXPECT_NEAR(D(box->localTransform->GetTranslation().x), 4 * c.factor, tol) << c.what;
        ExpectBoxScaled(box, 10, c.factor, c.what);
        FixedPoint3 after = VertexAt(box->worldVertices, 0);
        EXPECT_NEAR(D(after.x), D(before.x) * c.factor, tol) << c.what;
        EXPECT_NEAR(D(after.y), D(before.y) * c.factor, tol) << c.what;
        EXPECT_NEAR(D(after.z), D(before.z) * c.factor, tol) << c.what;
    }
}

TEST(UnitsTest, RemovedChildTakesTheUnitAlong)
{
    TestWorld w;
    w.Root()->unit = Unit(0.0254);
    ModelObject* g = Group(w);
    w.Root()->AddChild(g);
    ModelObject* a = PrismAt(w, 10);
    ModelObject* b = PrismAt(w, 30);
    ModelObject* c = PrismAt(w, 50);
    g->AddChild(a);
    g->AddChild(b);
    g->AddChild(c);

    g->RemoveChild(a);
    ASSERT_NE(a->unit, nullptr);
    EXPECT_NE(a->unit, w.Root()->unit);
    EXPECT_EQ(a->unit->GetScale(), 0.0254);
    a->Update();
    ExpectBoxScaled(a, 10, 1, "removed alone");

    DynArray* list = DynArray::Create(0, int32_t(sizeof(ModelObject*)), 4);
    list->Append(&b);
    list->Append(&c);
    g->RemoveMembers(list);
    for (ModelObject* o : {b, c}) {
        ASSERT_NE(o->unit, nullptr);
        EXPECT_EQ(o->unit->GetScale(), 0.0254);
    }
    EXPECT_EQ(g->CountMembers(), 0);

    // Back into a group of another unit: scaled by the ratio, own units dropped.
    ModelObject* feet = Group(w);
    feet->unit = Unit(0.3048);
    list->Append(&a); // b, c, a
    feet->AddMembers(list);
    for (ModelObject* o : {a, b, c}) {
        EXPECT_EQ(o->unit, nullptr);
        EXPECT_EQ(o->GetUnit(), feet->unit);
    }
    a->Update();
    ExpectBoxScaled(a, 10, 1.0 / 12, "added as a list");
    EXPECT_EQ(feet->CountMembers(), 3);
    list->Destroy();
    feet->Destroy();
}

TEST(UnitsTest, ClearUnit)
{
    TestWorld w;
    w.Root()->unit = Unit(1.0);
    ModelObject* box = PrismAt(w, 0);
    box->ClearUnit(); // nothing to clear
    EXPECT_EQ(box->GetUnit(), nullptr);
    box->unit = Unit(0.01);
    EXPECT_EQ(box->GetUnit()->GetScale(), 0.01);
    box->ClearUnit();
    EXPECT_EQ(box->unit, nullptr);
    EXPECT_EQ(box->GetUnit(), nullptr);
    // An object with a unit of its own frees it with itself.
    box->unit = Unit(0.01);
    box->Destroy();
    // Clearing a member's unit leaves the ancestor's in force.
    ModelObject* member = PrismAt(w, 0);
    w.Root()->AddChild(member);
    member->unit = Unit(0.5);
    EXPECT_EQ(member->GetUnit()->GetScale(), 0.5);
    member->ClearUnit();
    EXPECT_EQ(member->GetUnit(), w.Root()->unit);
}

struct ImageTexture : TextureEntry {
    bool HasImage() const override { return true; }
};

std::vector<double> scalesSeen;
DynArray* RecordScale(
    const DynArray*, int, const IntRect*, TextureEntry*, double unitScale, const TexturePlane*)
{
    scalesSeen.push_back(unitScale);
    return nullptr;
}

TEST(UnitsTest, ReprojectionUsesTheObjectsUnit)
{
    struct Case {
        const char* what;
        double own; // 0: none
        double root; // 0: none
        double expected;
    } cases[] = {
        {"no unit anywhere: inches", 0, 0, 0.0254},
        {"own unit", 0.3048, 0, 0.3048},
        {"the root's unit", 0, 0.001, 0.001},
    };
    for (const Case& c : cases) {
        TestWorld w;
        if (c.root != 0)
            w.Root()->unit = Unit(c.root);
        ModelObject* box = PrismAt(w, 0);
        if (c.root != 0)
            w.Root()->AddChild(box);
        if (c.own != 0)
            box->unit = Unit(c.own);
        ImageTexture t;
        scalesSeen.clear();
        ComputeSurfaceTextureCoordsHook = RecordScale;
        box->SetTexture(&t, 2);
        ComputeSurfaceTextureCoordsHook = nullptr;
        ASSERT_EQ(scalesSeen.size(), 6u) << c.what; // one per face, outside only
        for (double s : scalesSeen)
            EXPECT_EQ(s, c.expected) << c.what;
        box->AssignTexture(nullptr, 1);
        if (c.root == 0)
            box->Destroy();
    }
}

} // namespace
