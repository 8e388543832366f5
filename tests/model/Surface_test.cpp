#include "model/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ModelTestSupport.h"
#include "model/RenderNode.h"
#include "model/SlicePlane.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"
#include "platform/Transform.h"

namespace {

ModelObject* Box(const TestWorld& w, double x, double size = 16, double height = 8, int axis = 3)
{
    ModelObject* o = MakeExtrusion(
        w, OutlineList({{0, 0}, {0, size}, {size, size}, {size, 0}}), axis, 1, 0, height);
    o->SetTranslation(F(x), 0, 0);
    return o;
}

SurfaceFeature* AddSquare(Surface* s, int side, double x, double y, double size = 2)
{
    return AddSquareFeature(s, side, x, y, size);
}

struct V {
    double x, y, z;
};
V ToV(const FixedPoint3& p) { return {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0}; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(V a) { return std::sqrt(Dot(a, a)); }

FixedPoint3 At(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    list->GetItem(i, &p);
    return p;
}

TEST(SurfaceTest, ColourAndOpacityRules)
{
    TestWorld w;
    ModelObject* o = Box(w, 0);
    o->SetColor({0x1000, 0x2000, 0x3000}, 0xFFFF, 1);
    Surface* s = o->GetSurface(1);
    // Unset, a surface shows its object's colour and opacity.
    EXPECT_EQ(s->GetColor(2), (ModelColor{0x1000, 0x2000, 0x3000}));
    EXPECT_EQ(s->GetOpacity(), 0xFFFF);
    // An opaque colour on one side sets that side only.
    s->SetColor({0xAA00, 0, 0}, 0xFFFF, 0);
    EXPECT_EQ(s->flags & kSurfaceOwnColors, kSurfaceOwnInsideColor);
    EXPECT_EQ(s->GetColor(0), (ModelColor{0xAA00, 0, 0}));
    EXPECT_EQ(s->GetColor(2), (ModelColor{0x1000, 0x2000, 0x3000}));
    // A see-through colour always applies to both sides.
    s->SetColor({0, 0xBB00, 0}, 0, 0);
    EXPECT_EQ(s->flags & kSurfaceOwnColors, kSurfaceOwnInsideColor | kSurfaceOwnOutsideColor);
    EXPECT_EQ(s->GetColor(2), (ModelColor{0, 0xBB00, 0}));
    EXPECT_TRUE(s->HasContent(1));

    // Saved and read back: the inside-only colour stays inside; opacity keeps its high byte.
    Surface* t = o->GetSurface(2);
    t->SetColor({0x1200, 0x3400, 0x5600}, 0x8001, 0);
    ChunkStream out(1);
    t->Transfer(&out);
    out.SetMode(0);
    out.Seek(0);
    Surface* back = o->NewSurface();
    back->Init(o);
    ASSERT_EQ(back->Transfer(&out), 0);
    EXPECT_EQ(back->flags & kSurfaceOwnColors, t->flags & kSurfaceOwnColors);
    EXPECT_EQ(back->GetOpacity(), 0x8000);
    EXPECT_EQ(back->GetColor(0), t->GetColor(0));
    back->Destroy();
    o->Destroy();
}

struct CountingTexture : TextureEntry {};

TEST(SurfaceTest, TexturesAndShading)
{
    TestWorld w;
    ModelObject* o = Box(w, 0);
    CountingTexture a, b;
    Surface* s = o->GetSurface(0);
    s->SetTexture(&b, 2);
    s->SetTexture(&a, 0);
    // A texture is set on both sides, whatever side is given.
    EXPECT_EQ(s->GetTexture(0), &a);
    EXPECT_EQ(s->GetTexture(2), &a);
    EXPECT_EQ(a.CountSurfaceUsers(), 2);
    EXPECT_EQ(b.CountSurfaceUsers(), 0);
    // No texture on an object that shows one: the own "none" stays in force.
    o->AssignTexture(&b, 2);
    s->SetTexture(nullptr, 1);
    EXPECT_EQ(s->flags & kSurfaceOwnTextures, kSurfaceOwnInsideTexture | kSurfaceOwnOutsideTexture);
    EXPECT_EQ(s->GetTexture(2), nullptr);
    EXPECT_EQ(o->FindSurface(1), nullptr);
    EXPECT_EQ(o->GetSurface(1)->GetTexture(2), &b);
    o->AssignTexture(nullptr, 1);
    s->SetShading(5, 2);
    EXPECT_EQ(s->flags & kSurfaceOwnShading, kSurfaceOwnOutsideShading);
    EXPECT_EQ(s->GetShading(1), 5);
    s->SetShading(0, 2);
    EXPECT_EQ(s->flags & kSurfaceOwnShading, 0);
    o->Destroy();
    EXPECT_EQ(a.CountSurfaceUsers(), 0);
}

// Placement: every face's frame puts the plane's z axis along the face normal and its outline
// maps back onto the face's corners; features land in the face's plane without distortion.
// The reference is computed in doubles from the corners themselves.
TEST(SurfaceTest, FeaturePlacementAgainstDoubleReference)
{
    struct Case {
        const char* what;
        int axis;
        double slice[4]; // a, b, c, d of a slice, or all 0
    };
    const Case cases[] = {
        {"box along z", 3, {0, 0, 0, 0}},
        {"box along x", 1, {0, 0, 0, 0}},
        {"box along y", 2, {0, 0, 0, 0}},
        {"slanted cut", 3, {-1, -1, 0, 20}},
        {"steep cut", 3, {0.3, -0.5, -1, 6}},
        {"cut from below", 3, {0.2, 0.1, 1, -1}},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* o = Box(w, 0, 16, 8, c.axis);
        if (c.slice[0] != 0 || c.slice[1] != 0 || c.slice[2] != 0) {
            SlicePlane* p = o->NewSlice();
            p->Init(F(c.slice[0]), F(c.slice[1]), F(c.slice[2]), F(c.slice[3]));
            o->ApplySlice(p);
        }
        for (int32_t face = 0; face < o->CountSurfaces(); face++) {
            Surface* s = o->GetSurface(face);
            SurfaceRender* record = s->GetRenderRecord();
            if (record == nullptr)
                continue;
            SCOPED_TRACE(std::string(c.what) + " face " + std::to_string(face));
            V n = {double(record->normal[0]), double(record->normal[1]), double(record->normal[2])};
            n = {n.x / Len(n), n.y / Len(n), n.z / Len(n)};
            // The frame's z axis is the normal.
            V z = Sub(ToV(s->GetFrame()->Apply({0, 0, kFixedOne})), ToV(s->GetFrame()->Apply({0, 0, 0})));
            EXPECT_NEAR(Dot(z, n), 1.0, 2e-3);
            // The outline starts at (0, 0) and maps back onto the corners.
            Fixed minX = 0x7FFFFFFF, minY = 0x7FFFFFFF;
            ASSERT_EQ(s->GetOutline()->GetCount(), int32_t(record->indices.size()));
            // The frame is built from the record's 16-bit normal: off the axes it may lean by
            // up to 1/256, which over a 20-unit face moves corners out of the plane by 0.08.
            const bool onAxis
                = (record->normal[0] != 0) + (record->normal[1] != 0) + (record->normal[2] != 0)
                == 1;
            const double tolerance = onAxis ? 3e-3 : 0.08;
            for (int32_t i = 0; i < s->GetOutline()->GetCount(); i++) {
                FixedPoint2 p;
                s->GetOutline()->GetItem(i, &p);
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                V back = ToV(s->GetFrame()->Apply({p.x, p.y, 0}));
                V corner = ToV(At(o->localVertices, record->indices[size_t(i)]));
                EXPECT_LT(Len(Sub(back, corner)), tolerance);
            }
            EXPECT_EQ(minX, 0);
            EXPECT_EQ(minY, 0);
            // A rotated, scaled feature: its object points lie in the face's plane, and
            // distances in the plane are kept.
            SurfaceFeature* f = AddSquare(s, 2, 1, 1, 2);
            f->SetRotation(F(0.5));
            f->SetScale(F(1.5), F(1.5));
            V v0 = ToV(At(o->localVertices, record->indices[0]));
            ASSERT_EQ(f->objectPoints->GetCount(), 4);
            for (int32_t i = 0; i < 4; i++) {
                V p = ToV(At(f->objectPoints, i));
                EXPECT_NEAR(Dot(Sub(p, v0), n), 0.0, tolerance);
                V q = ToV(At(f->objectPoints, (i + 1) % 4));
                EXPECT_NEAR(Len(Sub(q, p)), 3.0, 2e-3);
            }
            // World points follow the object's placement.
            V wp = ToV(At(f->worldPoints, 0)), op = ToV(At(f->objectPoints, 0));
            EXPECT_NEAR(wp.x - op.x, 0.0, 1e-6);
        }
        o->Destroy();
    }
}

// A face 40,000 units across, its first corner mid-way: the outline's shift from its smallest
// corner does not fit 16.16 and wraps as the frame's arithmetic does, so every outline point
// still maps exactly onto its corner, on the object as made and as read back from its chunk.
TEST(SurfaceTest, OutlinesOfFacesWiderThanTheFixedRangeMapBackOntoTheirCorners)
{
    struct Case {
        const char* what;
        double r; // the diamond's half width
    } cases[] = {
        {"16,000 across", 8000},
        {"32,766 across", 16383},
        {"40,000 across", 20000},
        {"65,534 across", 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld w;
        ModelObject* made
            = MakeExtrusion(w, OutlineList({{0, -c.r}, {c.r, 0}, {0, c.r}, {-c.r, 0}}), 3, 1, 0, 8);
        ChunkStream out(1);
        ASSERT_EQ(WriteObjectChunk(&out, made), 0);
        out.SetMode(0);
        out.Seek(0);
        ModelObject* read = nullptr;
        ASSERT_EQ(ReadObjectChunk(&out, w.world, &read), 0);
        ASSERT_NE(read, nullptr);
        for (ModelObject* o : {made, read}) {
            int flat = 0;
            for (int32_t face = 0; face < o->CountSurfaces(); face++) {
                Surface* s = o->GetSurface(face);
                SurfaceRender* record = s->GetRenderRecord();
                // The diamond's top faces up the z axis, where the frame only translates:
                // there the round trip is exact.
                if (record == nullptr || record->normal[0] != 0 || record->normal[1] != 0
                    || record->normal[2] <= 0)
                    continue;
                flat++;
                ASSERT_EQ(s->GetOutline()->GetCount(), int32_t(record->indices.size()));
                for (int32_t i = 0; i < s->GetOutline()->GetCount(); i++) {
                    FixedPoint2 p;
                    s->GetOutline()->GetItem(i, &p);
                    FixedPoint3 back = s->GetFrame()->Apply({p.x, p.y, 0});
                    FixedPoint3 corner = At(o->localVertices, record->indices[size_t(i)]);
                    EXPECT_EQ(back.x, corner.x) << "face " << face << " point " << i;
                    EXPECT_EQ(back.y, corner.y) << "face " << face << " point " << i;
                }
            }
            EXPECT_EQ(flat, 1);
        }
        read->Destroy();
        made->Destroy();
    }
}

TEST(SurfaceTest, FeatureEditsByShape)
{
    TestWorld w;
    ModelObject* o = Box(w, 0);
    Surface* s = o->GetSurface(0);
    SurfaceFeature* rect = AddSquare(s, 2, 2, 2, 4);
    rect->SetShape(kShapeRectangle);
    rect->SetRotation(F(M_PI / 2));
    // Corner 0 dragged: the four corners stay a rectangle along the feature's axes.
    rect->EditMovePoint(F(1), F(0), 0);
    std::vector<FixedPoint2> p;
    for (int32_t i = 0; i < 4; i++)
        p.push_back(rect->GetPoint(i));
    int sameX = 0, sameY = 0;
    for (int32_t i = 0; i < 4; i++) {
        sameX += std::abs(p[size_t(i)].x - p[size_t((i + 1) % 4)].x) <= 2;
        sameY += std::abs(p[size_t(i)].y - p[size_t((i + 1) % 4)].y) <= 2;
    }
    EXPECT_EQ(sameX, 2);
    EXPECT_EQ(sameY, 2);
    // The plane vector (1, 0) turned by the frame's quarter turn is a feature move along -y.
    FixedPoint2 low, high;
    rect->GetPlaneBounds(&low, &high);
    EXPECT_NEAR(FixedToDouble(high.x - low.x), 5.0, 1e-3);

    // Deleting from a rectangle makes a free outline; a triangle refuses.
    EXPECT_EQ(rect->EditDeletePoint(1, nullptr), 1);
    EXPECT_EQ(rect->shape, kShapeFree);
    EXPECT_EQ(rect->CountPoints(), 3);
    rect->DeletePoint(0);
    EXPECT_EQ(rect->CountPoints(), 3);
    EXPECT_EQ(rect->EditDeletePoint(0, nullptr), -1);

    // A regular hexagon gains a corner and stays regular about its origin.
    SurfaceFeature* hex = s->NewFeature();
    hex->Init();
    DynArray* six = RegularOutline(6, 3);
    hex->MakePolygon(six, F(8), F(8));
    six->Destroy();
    hex->SetShape(kShapeRegular);
    s->AddFeature(hex, 2);
    int32_t answer = hex->EditInsertPoint(F(8), F(8), 2);
    EXPECT_TRUE(answer == 0 || answer == 6) << answer;
    ASSERT_EQ(hex->CountPoints(), 7);
    for (int32_t i = 0; i < 7; i++) {
        FixedPoint2 q = hex->GetPoint(i);
        EXPECT_NEAR(std::hypot(FixedToDouble(q.x), FixedToDouble(q.y)), 3.0, 2e-3) << i;
    }
    // A mirrored frame lists its object points in reverse.
    SurfaceFeature* m = AddSquare(s, 2, 1, 1, 2);
    FixedPoint3 first = At(m->objectPoints, 0);
    m->SetScale(-kFixedOne, kFixedOne);
    FixedPoint2 q0 = m->frame->Apply2D(m->GetPoint(0));
    FixedPoint3 last = At(m->objectPoints, 3);
    FixedPoint3 direct = s->GetFrame()->Apply({q0.x, q0.y, 0});
    EXPECT_EQ(last.x, direct.x);
    EXPECT_EQ(last.y, direct.y);
    (void)first;
    // Feature lists: order, sides, removal.
    EXPECT_EQ(s->CountFeatures(2), 3);
    s->ShiftFeature(m, -5);
    EXPECT_EQ(s->GetFeature(2, 0), m);
    s->MoveFeatureToSide(m, 1);
    EXPECT_EQ(s->FindFeatureSide(m), 1);
    EXPECT_EQ(s->flags & kSurfaceFeatureBits, 0x0010 | 0x0020);
    EXPECT_EQ(s->RemoveFeature(m, 2), -3);
    EXPECT_EQ(s->RemoveFeature(m, 1), 0);
    EXPECT_EQ(s->flags & kSurfaceFeatureBits, 0x0020);
    m->Destroy();
    o->Destroy();
}

TEST(SurfaceTest, SurfacesKeepWhatTheyCarryThroughShapeEdits)
{
    TestWorld w;
    ModelObject* a = Box(w, 0);
    ModelObject* b = Box(w, 16);
    w.Root()->AddChild(a);
    w.Root()->AddChild(b);
    // Side 3 of a (x = 16) faces side 1 of b (x = 16 in world space).
    Surface* s = a->GetSurface(3);
    s->SetColor({0x4000, 0x5000, 0x6000}, 0xFFFF, 2);
    SurfaceFeature* decal = AddSquare(s, 2, 1, 1);
    a->ConnectSurfaces(3, b, 1);
    Surface* t = b->FindSurface(1);
    ASSERT_TRUE(s->IsLinked(b, t, 0));
    // Linking fills both outer stacks and moves both splits.
    EXPECT_EQ(s->GetStack(kStackOuter).size(), 1u);
    EXPECT_EQ(t->GetStack(kStackOuter).size(), 1u);
    EXPECT_EQ(s->outerSplit, 1);
    EXPECT_EQ(s->CountLinks(), 1);
    EXPECT_EQ(t->CountLinks(), 1);
    // A point added before the linked side keeps the surface with its edge.
    a->InsertOutlinePoint(1, {F(-2), F(8)});
    Surface* moved = a->FindSurface(4);
    ASSERT_EQ(moved, s);
    EXPECT_EQ(s->GetColor(2), (ModelColor{0x4000, 0x5000, 0x6000}));
    EXPECT_EQ(s->FindFeatureSide(decal), 2);
    EXPECT_TRUE(s->IsLinked(b, t, 0));
    // Taller: the feature is placed again on the reshaped face, still in its plane.
    a->OffsetHeights(0, F(4));
    SurfaceRender* record = s->GetRenderRecord();
    ASSERT_NE(record, nullptr);
    V n = {double(record->normal[0]), double(record->normal[1]), double(record->normal[2])};
    V v0 = ToV(At(a->localVertices, record->indices[0]));
    for (int32_t i = 0; i < decal->objectPoints->GetCount(); i++)
        EXPECT_NEAR(Dot(Sub(ToV(At(decal->objectPoints, i)), v0), n), 0.0, 1.0);
    // Through a save and load, the link and the surface come back.
    ChunkStream out(1);
    ASSERT_EQ(w.Root()->TransferRoot(&out), 0);
    out.SetMode(0);
    out.Seek(0);
    TestWorld w2;
    ASSERT_EQ(ReadRootBody(&out, w2.world), 0);
    ModelObject* a2 = w2.Root()->GetMember(0);
    Surface* s2 = a2->FindSurface(4);
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->GetColor(2), (ModelColor{0x4000, 0x5000, 0x6000}));
    EXPECT_EQ(s2->CountFeatures(2), 1);
    EXPECT_TRUE(s2->IsLinked(w2.Root()->GetMember(1), w2.Root()->GetMember(1)->FindSurface(1), 0));
    // Unlinking an object never linked changes nothing; unlinking the pair empties the stacks.
    s->Unlink(w.Root(), nullptr, -1);
    EXPECT_EQ(s->CountLinks(), 1);
    a->UnlinkSurfaces(4, b, 1, -1);
    EXPECT_EQ(s->CountLinks(), 0);
    EXPECT_EQ(t->CountLinks(), 0);
    EXPECT_TRUE(s->GetStack(kStackOuter).empty());
    EXPECT_EQ(s->outerSplit, 0);
    EXPECT_EQ(s->facingObject, a);
}

TEST(SurfaceTest, MemberLinksSpreadToTheEnclosingStacks)
{
    TestWorld w;
    ModelObject* room = Box(w, 0, 64, 32);
    ModelObject* inner = Box(w, 0, 16, 8);
    ModelObject* other = Box(w, 80, 16, 8);
    w.Root()->AddChild(room);
    w.Root()->AddChild(other);
    room->AddChild(inner);
    // The member's floor lies on the room's floor.
    inner->ConnectSurfaces(0, room, 0);
    Surface* floor = room->FindSurface(0);
    Surface* member = inner->FindSurface(0);
    EXPECT_TRUE(member->IsLinked(room, floor, kRelationParent));
    EXPECT_TRUE(floor->IsLinked(inner, member, kRelationMember));
    EXPECT_EQ(floor->GetStack(kStackInner).size(), 1u);
    EXPECT_EQ(member->GetStack(kStackOuter).size(), 1u);
    EXPECT_EQ(member->facingObject, room);
    EXPECT_EQ(member->facingSpace, w.Root());
    // A sibling of the room linked to the room's floor shows through to the member too.
    room->ConnectSurfaces(0, other, 0);
    EXPECT_EQ(member->GetStack(kStackOuter).size(), 2u);
    room->UnlinkSurfaces(0, other, 0, -1);
    EXPECT_EQ(member->GetStack(kStackOuter).size(), 1u);
    inner->UnlinkSurfaces(-1, nullptr, -1, -1);
    EXPECT_TRUE(floor->GetStack(kStackInner).empty());
}

TEST(SurfaceTest, LinkedFacesCoverWhatLiesBehind)
{
    struct Case {
        const char* what;
        double neighbourHeight;
        uint16_t opacity;
        double featureY; // the opening's height on the face (plane y runs along the face)
        int32_t open;
        int32_t featureOpen;
    } cases[] = {
        {"whole neighbour", 8, 0x8000, 2, 0, 0},
        {"lower neighbour", 4, 0x8000, 1, 1, 0},
        {"opening above the lower neighbour", 4, 0x8000, 5, 1, 1},
        {"opaque face", 8, 0xFFFF, 2, 1, 0},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* a = Box(w, 0);
        ModelObject* b = Box(w, 16, 16, c.neighbourHeight);
        w.Root()->AddChild(a);
        w.Root()->AddChild(b);
        // a's face at x = 16 and b's face at the same place, looking back.
        int32_t east = -1, west = -1;
        for (int32_t f = 0; f < a->CountSurfaces(); f++)
            if (a->GetSurfacePolygon(f)->normal[0] == 256)
                east = f;
        for (int32_t f = 0; f < b->CountSurfaces(); f++)
            if (b->GetSurfacePolygon(f)->normal[0] == -256)
                west = f;
        ASSERT_GE(east, 0);
        ASSERT_GE(west, 0);
        Surface* s = a->GetSurface(east);
        s->SetColor({0x1000, 0x1000, 0x1000}, c.opacity, 1);
        // An opening through the face, two units square.
        SurfaceRender* record = s->GetRenderRecord();
        ASSERT_NE(record, nullptr);
        DynArray* square = OutlineList({{0, 0}, {0, 2}, {2, 2}, {2, 0}});
        SurfaceFeature* hole = s->NewFeature();
        hole->Init();
        hole->MakePolygon(square, 0, 0);
        square->Destroy();
        hole->SetColor({0, 0, 0}, 0);
        s->AddFeature(hole, 1);
        // Placed by world height: find the plane point whose object point has z = featureY.
        for (double u = 0; u <= 14; u += 1)
            for (double v = 0; v <= 14; v += 1) {
                FixedPoint3 p = s->GetFrame()->Apply({F(u), F(v), 0});
                if (std::fabs(FixedToDouble(p.z) - c.featureY) < 1e-3
                    && std::fabs(FixedToDouble(p.y) - 6) < 3) {
                    hole->Translate(F(u), F(v));
                    u = v = 99;
                }
            }
        a->ConnectSurfaces(east, b, west);
        EXPECT_EQ(s->stackOpen[kStackOuter], c.open) << c.what;
        if (c.opacity < 0xF000) {
            EXPECT_EQ(hole->stackOpen[kStackOuter], c.featureOpen) << c.what;
            EXPECT_EQ(hole->GetCoverList(kStackOuter).size(), c.featureOpen ? 0u : 1u) << c.what;
        }
        // Unlinked, nothing covers the face.
        a->UnlinkSurfaces(east, b, west, -1);
        EXPECT_EQ(s->stackOpen[kStackOuter], 1) << c.what;
        EXPECT_TRUE(hole->GetCoverList(kStackOuter).empty()) << c.what;
    }
}

} // namespace
