/*
 * Checks that edits made in the surface editor can be applied, undone and redone without loss. An
 * edit follows one path: a new group, a record made for a numeric code, the record's values if it
 * takes some, the surface and feature it acts on, then Apply. A table runs one such edit per entry
 * on a fresh scene and compares the saved model's bytes before and after. Two further tests look
 * at single results, such as opacity, order and texture users, and at the geometry of a turn.
 */
#include "model/FeatureChange.h"

#include <gtest/gtest.h>

#include <functional>

#include "UndoTestSupport.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "platform/Transform.h"

namespace {

// The entries are static, so the lambdas in the table, which capture nothing, can name them
// without a scene at hand.
TextureEntry* const g_textures = UndoTextures::entries;

// A box whose top face carries two decals outside and one inside, the box being
// stretched so that the surface editor's frame differs from the plane's.
struct Scene {
    UndoWorld w;
    UndoTextures textures;
    DesignObject* box;
    DesignSurface* top = nullptr;
    DesignFeature* f[4] = {nullptr, nullptr, nullptr, nullptr};
    Scene()
    {
        box = w.Box(0, 0, 0, 16, 8);
        w.Root()->AddChild(box);
        box->SetScale(2 * kFixedOne, kFixedOne, kFixedOne);
        // The top is the face whose normal has 256 as its third component. The cast gives null for
        // another kind of surface, which the check after the loop reports.
        for (int32_t k = 0; k < box->CountSurfaces(); k++)
            if (box->GetSurfacePolygon(k)->normal[2] == 256)
                top = dynamic_cast<DesignSurface*>(box->GetSurface(k));
        EXPECT_NE(top, nullptr);
        for (int i = 0; i < 3; i++) {
            f[i] = dynamic_cast<DesignFeature*>(top->NewFeature());
            f[i]->Init();
            DynArray* square = OutlineList({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
            // The squares start at x = 2, 6 and 10 and are 2 units wide, which leaves a gap of 2
            // between neighbours.
            f[i]->MakePolygon(square, F(2 + 4 * i), F(3));
            // The outline list stays the caller's to free, so the feature must not depend on it
            // after MakePolygon.
            square->Destroy();
            f[i]->SetColor({0x4000, 0x4000, 0x4000}, 0xFFFF);
            // Side 2 is the outside and side 0 the inside. Features 0 and 1 therefore take places
            // 0 and 1 on side 2, which the test of moving to the back relies on, and feature 2 is
            // alone on side 0.
            top->AddFeature(f[i], i == 2 ? 0 : 2);
        }
        // Made but not yet on the surface: the one that code 4 adds.
        f[3] = dynamic_cast<DesignFeature*>(top->NewFeature());
        f[3]->Init();
        DynArray* triangle = OutlineList({{0, 0}, {0, 2}, {2, 0}});
        f[3]->MakePolygon(triangle, F(5), F(8));
        triangle->Destroy();
    }
    // Feature 3 belongs to the scene until a group takes it. Freeing it after that would free it
    // twice, and leaving it in the other cases would leak it.
    ~Scene()
    {
        if (!handedOver)
            f[3]->Destroy();
    }
    Bytes Save() { return SaveModel(w.Root()); }
    // Set once a change group owns the new feature.
    bool handedOver = false;
};

// Also checks which record type a code produces: the cast fails if MakeChangeRecord returns a type
// other than the one the case expects.
template <typename T>
T* As(ChangeRecord* r)
{
    auto* t = dynamic_cast<T*>(r);
    EXPECT_NE(t, nullptr);
    return t;
}

// One edit to try. The fill function sets the record's values and may also prepare the scene,
// since it runs before the first save.
struct FeatureChangeCase {
    const char* what;
    int code;
    int feature; // -1: the surface itself, 3: a new feature
    std::function<void(Scene&, ChangeRecord*)> fill;
};

// SetOffset carries a different quantity from code to code: the side for 4 and 34, the opacity for
// 32, the number of places for 33 and the number of corners for 47.
const FeatureChangeCase kCases[] = {
    {"move", 1, 0,
        [](Scene&, ChangeRecord* r) {
            As<FeaturePairChange>(r)->SetValues(0, 0, F(1.25), F(-0.5));
        }},
    {"turn", 2, 0,
        [](Scene&, ChangeRecord* r) {
            // The first two values are the point turned about, here the middle of the 2-unit
            // square placed at (2, 3). The turn itself goes in the extra value.
            As<FeatureQuadChange>(r)->SetValues(F(3), F(4), 0, 0);
            As<FeatureQuadChange>(r)->SetExtra(0, F(0.5));
        }},
    {"colour", 3, 0,
        [](Scene&, ChangeRecord* r) {
            As<FeatureWordChange>(r)->SetValues({0xFF00, 0, 0}, 2);
        }},
    {"surface colour", 3, -1,
        [](Scene&, ChangeRecord* r) {
            As<FeatureWordChange>(r)->SetValues({0, 0xFF00, 0}, 2);
        }},
    {"add", 4, 3, [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(2); }},
    {"add inside", 4, 3, [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(0); }},
    {"delete", 5, 0, [](Scene&, ChangeRecord*) {}},
    {"delete the inside one", 5, 2, [](Scene&, ChangeRecord*) {}},
    {"insert point", 6, 1,
        [](Scene&, ChangeRecord* r) {
            As<FeaturePairChange>(r)->SetValues(0, 0, F(7), F(6));
            r->SetSubIndex(1);
        }},
    {"remove point", 7, 1, [](Scene&, ChangeRecord* r) { r->SetSubIndex(2); }},
    {"move edge", 8, 1,
        [](Scene&, ChangeRecord* r) {
            As<FeaturePairChange>(r)->SetValues(0, 0, F(0.5), 0);
            r->SetSubIndex(1);
        }},
    {"move point", 9, 1,
        [](Scene&, ChangeRecord* r) {
            As<FeaturePairChange>(r)->SetValues(0, 0, F(0.5), F(0.5));
            r->SetSubIndex(0);
        }},
    {"hide", 15, 0, [](Scene&, ChangeRecord*) {}},
    {"set turn", 20, 0,
        [](Scene&, ChangeRecord* r) { As<FeatureQuadChange>(r)->SetExtra(0, F(1)); }},
    {"shape", 22, 0, [](Scene&, ChangeRecord* r) { As<FeatureShapeChange>(r)->SetShape(2); }},
    {"show", 26, 0, [](Scene& s, ChangeRecord*) { s.f[0]->editFlags = 2; }},
    {"resize", 30, 0,
        [](Scene&, ChangeRecord* r) {
            As<FeatureRectChange>(r)->SetRect(F(3), F(0.5), F(3), F(4));
        }},
    {"set size of a sheared one", 31, 1,
        [](Scene& s, ChangeRecord* r) {
            // The shear is applied before the first save, so undo has to return to the sheared
            // shape and not to the plain square.
            s.f[1]->frame->SetShear2D(F(0.25));
            s.f[1]->Update();
            As<FeatureRectChange>(r)->SetRect(F(2), F(2), 0, 0);
        }},
    {"opening", 32, 0, [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(0); }},
    {"surface opacity", 32, -1,
        [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(0x8000); }},
    {"to the back", 33, 1,
        [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(-32000); }},
    {"to the inside", 34, 0, [](Scene&, ChangeRecord* r) { As<FeatureChange>(r)->SetOffset(0); }},
    {"name", 35, 0,
        [](Scene&, ChangeRecord* r) { As<FeatureBytesChange>(r)->SetBytes("sign", 4); }},
    {"data", 36, 0,
        [](Scene& s, ChangeRecord* r) {
            // Starts with 2 bytes and replaces them with 6, so undo must restore the length as
            // well as the contents.
            s.f[0]->SetData("xy", 2);
            As<FeatureBytesChange>(r)->SetBytes("longer", 6);
        }},
    {"lock", 41, 0, [](Scene&, ChangeRecord*) {}},
    {"unlock", 42, 0, [](Scene& s, ChangeRecord*) { s.f[0]->editFlags = 1; }},
    {"hidden word", 45, 0, [](Scene&, ChangeRecord*) {}},
    {"hidden word cleared", 46, 0, [](Scene& s, ChangeRecord*) { s.f[0]->hidden3D = 1; }},
    {"sides", 47, 0,
        [](Scene& s, ChangeRecord* r) {
            // Begins from a regular outline of 4 corners, which the edit turns into one of 6.
            DynArray* square = RegularOutline(4, 2);
            s.f[0]->MakePolygon(square, F(2), F(3));
            square->Destroy();
            As<FeatureChange>(r)->SetOffset(6);
        }},
    {"texture", 49, 0,
        [](Scene&, ChangeRecord* r) { As<FeatureFlagChange>(r)->SetValues(&g_textures[0], 2); }},
    {"surface texture", 49, -1,
        [](Scene&, ChangeRecord* r) { As<FeatureFlagChange>(r)->SetValues(&g_textures[1], 2); }},
    {"surface shading", 50, -1,
        [](Scene&, ChangeRecord* r) { As<FeatureShortChange>(r)->SetValues(1, 2); }},
};

// The scene is built anew for each entry, so no edit sees what an earlier one left behind.
TEST(FeatureChangeTest, EveryCodeUndoesAndRedoes)
{
    for (const FeatureChangeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        Scene s;
        ChangeGroup* g = Undo_NewGroup(kChangeSurfaceEditor);
        ASSERT_NE(g, nullptr);
        ChangeRecord* r = MakeChangeRecord(g, c.code);
        ASSERT_NE(r, nullptr);
        c.fill(s, r);
        // Saved after fill, because some entries first change the scene themselves. "Show", for
        // instance, sets the edit flags to 2 beforehand, and that state is the one undo must
        // return to.
        const Bytes before = s.Save();
        // A null target stands for the surface itself, which entries with feature -1 use.
        SurfaceFeature* target = c.feature >= 0 ? s.f[c.feature] : nullptr;
        // Only the new feature changes owner. The flag is set before the group receives it, so the
        // scene's destructor leaves it alone even if a later check fails.
        s.handedOver = c.feature == 3;
        ASSERT_NE(g->AddFeatureTarget(s.top, target), nullptr);
        EXPECT_EQ(g->Apply(), 0);
        const Bytes after = s.Save();
        // Without this check an edit that did nothing would pass, since undo and redo would then
        // compare equal bytes.
        EXPECT_NE(after, before) << "the edit changed nothing";
        ExpectUndoRedoUndo([&] { return s.Save(); }, before, after);
        // Clears the records while the surface and features they were given still exist; the scene
        // goes at the end of this pass.
        Undo_Clear();
    }
}

} // namespace

namespace {

// All the steps share one scene, and each is undone before the next begins, so the later ones
// start from the original order, sides and textures.
TEST(FeatureChangeTest, RecordsKeepWhatUndoNeeds)
{
    Scene s;
    // A colour change keeps the feature's opacity.
    s.f[0]->SetColor({1, 2, 3}, 0x8000);
    ChangeGroup* g = Undo_NewGroup(kChangeSurfaceEditor);
    As<FeatureWordChange>(MakeChangeRecord(g, 3))->SetValues({0xFF00, 0, 0}, 2);
    g->AddFeatureTarget(s.top, s.f[0]);
    g->Apply();
    EXPECT_EQ(s.f[0]->GetOpacity(), 0x8000);
    EXPECT_EQ(s.f[0]->GetColors(), (ModelColor{0xFF00, 0, 0}));
    EXPECT_EQ(As<FeatureWordChange>(FirstCopy(g))->side, 1);
    UndoCurrent();
    EXPECT_EQ(s.f[0]->GetColors(), (ModelColor{1, 2, 3}));

    // To the back and undone: forward again by as many places.
    g = Undo_NewGroup(kChangeSurfaceEditor);
    As<FeatureChange>(MakeChangeRecord(g, 33))->SetOffset(-32000);
    g->AddFeatureTarget(s.top, s.f[1]);
    g->Apply();
    // Place 0 is the back. The feature moves only from place 1 to 0 although -32000 was asked for,
    // so undo must go by the distance really moved: one place forward.
    EXPECT_EQ(s.top->GetFeature(2, 0), s.f[1]);
    UndoCurrent();
    EXPECT_EQ(s.top->GetFeature(2, 1), s.f[1]);

    // Deleted and undone: back on its side, selected.
    g = Undo_NewGroup(kChangeSurfaceEditor);
    MakeChangeRecord(g, 5);
    g->AddFeatureTarget(s.top, s.f[2]);
    g->Apply();
    EXPECT_EQ(s.top->CountFeatures(0), 0);
    UndoCurrent();
    ASSERT_EQ(s.top->CountFeatures(0), 1);
    // Read through the old pointer, so undo has to bring back the very same feature and not a new
    // one like it.
    EXPECT_EQ(s.f[2]->editMark, 8);

    // A texture edit reaches the feature.
    g = Undo_NewGroup(kChangeSurfaceEditor);
    As<FeatureFlagChange>(MakeChangeRecord(g, 49))->SetValues(&g_textures[1], 2);
    g->AddFeatureTarget(s.top, s.f[0]);
    g->Apply();
    EXPECT_EQ(s.f[0]->GetTexture(), &g_textures[1]);
    // The texture's count of users must follow the edit both ways: 1 once applied, 0 again after
    // undo.
    EXPECT_EQ(g_textures[1].CountFeatureUsers(), 1);
    UndoCurrent();
    EXPECT_EQ(s.f[0]->GetTexture(), nullptr);
    EXPECT_EQ(g_textures[1].CountFeatureUsers(), 0);
    Undo_Clear();
}

} // namespace

namespace {

// On an unstretched face the editor's turn is the feature's own turn about the point.
TEST(FeatureChangeTest, TurnOnAPlainFaceIsTheFeaturesTurn)
{
    Scene s;
    // Takes back the doubling in x that the scene sets up, as the two turns are compared on an
    // unstretched face.
    s.box->SetScale(kFixedOne, kFixedOne, kFixedOne);
    Transform twin;
    // Copied before Apply, so the twin starts from the untouched frame and receives the turn just
    // once, directly.
    s.f[1]->frame->CopyTo(twin);
    ChangeGroup* g = Undo_NewGroup(kChangeSurfaceEditor);
    auto* turn = As<FeatureQuadChange>(MakeChangeRecord(g, 2));
    turn->SetValues(F(7), F(4), 0, 0);
    turn->SetExtra(0, F(0.75));
    g->AddFeatureTarget(s.top, s.f[1]);
    g->Apply();
    twin.Rotate2DAbout(F(0.75), F(7), F(4));
    // Three points that are not in line fix a flat affine mapping, so agreement here means the
    // whole frames agree. The tolerance of 4 is in the last places of the fixed-point value, about
    // 0.00006 of a unit, and leaves room for rounding.
    for (FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{F(2), F(2)}, FixedPoint2{F(2), 0}}) {
        const FixedPoint2 want = twin.Apply2D(p);
        const FixedPoint2 got = s.f[1]->frame->Apply2D(p);
        EXPECT_NEAR(got.x, want.x, 4);
        EXPECT_NEAR(got.y, want.y, 4);
    }
    Undo_Clear();
}

} // namespace
