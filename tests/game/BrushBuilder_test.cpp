#include "game/BrushBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "GameTestSupport.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/World.h"

namespace {

constexpr Fixed Fx(double v) { return Fixed(v * 65536.0); }

// Keeps what the builder hands to the entity writer.
struct CapturingBuilder : BrushBuilder {
    struct Polygon {
        std::vector<Point3d> points;
        std::vector<int> ids;
        uint16_t kind;
        int32_t sideTag;
        int32_t fromOutline;
    };
    std::vector<Polygon> polygons;
    int32_t groupPointCount = 0;
    int WriteObjectEntity() override
    {
        groupPointCount = groupPoints->GetCount();
        for (int32_t i = 0; i < groupPolygons->GetCount(); i++) {
            PolygonRecord r;
            groupPolygons->GetItem(i, &r);
            Polygon p{{}, GeometryBench::Read(r.ids), r.KindWord(), r.sideTag, r.fromOutline};
            for (int id : p.ids)
                p.points.push_back(PointById(int16_t(id)));
            polygons.push_back(p);
        }
        return 0;
    }
};

DynArray* FixedPoints(std::initializer_list<Point3d> points)
{
    DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
    for (const Point3d& p : points) {
        FixedPoint3 f = {Fx(p.x), Fx(p.y), Fx(p.z)};
        list->Append(&f);
    }
    return list;
}

DynArray* Indices(std::initializer_list<int> indices)
{
    DynArray* list = DynArray::Create(0, 2, 4);
    for (int i : indices) {
        int16_t v = int16_t(i);
        list->Append(&v);
    }
    return list;
}

struct World1 {
    World* world = new World();
    ModelObject* object;
    World1()
    {
        world->Attach(nullptr);
        object = world->NewObject();
        object->Init(world);
    }
    ~World1()
    {
        object->Destroy();
        world->Release();
    }
};

// One object with the square (0,0)-(10,10) in z = 0, facing up, walked with the given outlines
// (each with its colour B word and side) handed over as surface features.
struct SquareWalk {
    struct Outline {
        std::vector<Point3d> points;
        uint16_t kind;
        int32_t side;
        int32_t source = 3;
    };
    static void Run(BrushBuilder& b, ModelObject* object, uint16_t faceKind,
        const std::vector<Outline>& outlines)
    {
        b.Init();
        b.SetCurrentGroup(object);
        DynArray* points = FixedPoints({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
        b.BeginGroup(points, {}, {}, 0);
        SurfaceRender face;
        face.object = object;
        b.SetCurrentSurface(&face);
        DynArray* idx = Indices({0, 1, 2, 3});
        b.BeginSurface(idx, {0x00020001, uint32_t(faceKind) << 16 | 3}, {}, 0, 0, kFixedOne);
        SurfaceFeature feature;
        for (const Outline& o : outlines) {
            DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 4);
            for (const Point3d& p : o.points) {
                FixedPoint3 f = {Fx(p.x), Fx(p.y), Fx(p.z)};
                list->Append(&f);
            }
            b.SetCurrentFeature(&feature);
            b.AddPolygon(list, 0x11, uint32_t(o.kind) << 16 | 7, o.side, o.source);
            b.EndPolygon();
            list->Destroy();
        }
        b.EndSurface();
        b.EndGroup();
        idx->Destroy();
        points->Destroy();
    }
};

const std::vector<Point3d> kHole = {{4, 4, 0}, {4, 6, 0}, {6, 6, 0}, {6, 4, 0}};

double Area(const std::vector<Point3d>& p)
{
    std::vector<std::pair<double, double>> uv;
    for (const Point3d& q : p)
        uv.push_back({q.x, q.y});
    return SignedArea(uv);
}

} // namespace

TEST(BrushBuilder, PlainFaceIsReversedIntoTheGroupList)
{
    World1 w;
    CapturingBuilder b;
    SquareWalk::Run(b, w.object, 0x2000, {});
    ASSERT_EQ(b.polygons.size(), 1u);
    EXPECT_EQ(b.polygons[0].ids, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(b.polygons[0].sideTag, 3);
    EXPECT_EQ(b.polygons[0].kind, 0x2000);
    // No outline: the object's record is not touched.
    Attribute* a = nullptr;
    EXPECT_EQ(w.object->GetAttributes()->FindByType(kAttributeHexen, &a), 0);
}

TEST(BrushBuilder, AxisCodeAndTies)
{
    struct Case {
        double nx, ny, nz;
        int32_t axis;
    } cases[]
        = {{1, 1, 1, 1}, {0, 1, 1, 2}, {0, 0, -1, -3}, {0, 0, 1, 3}, {-2, 1, 0, -1}, {0, 0, 0, -1}};
    for (const Case& c : cases) {
        BrushBuilder b;
        b.Init();
        DynArray* idx = Indices({});
        b.BeginSurface(idx, {}, {}, Fx(c.nx), Fx(c.ny), Fx(c.nz));
        if (c.nx || c.ny || c.nz) {
            EXPECT_EQ(b.axis, c.axis) << c.nx << c.ny << c.nz;
        }
        b.EndSurface();
        idx->Destroy();
    }
}

TEST(BrushBuilder, OpeningIsCutAndDropped)
{
    World1 w;
    CapturingBuilder b;
    SquareWalk::Run(b, w.object, 0x2000, {{kHole, 0x0100, 0}});
    // Four sub-faces around the hole (the two level-edge slivers are dropped).
    ASSERT_EQ(b.polygons.size(), 4u);
    double area = 0;
    std::set<int> used;
    for (const auto& p : b.polygons) {
        EXPECT_EQ(p.fromOutline, 0);
        area += Area(p.points);
        for (int id : p.ids) {
            EXPECT_GE(id, 1);
            used.insert(id);
        }
    }
    // Reversed into the group list: counter-clockwise seen from +z.
    EXPECT_DOUBLE_EQ(area, 100 - 4);
    // Every group point is used, and shared crossing points became one group point each.
    EXPECT_EQ(int32_t(used.size()), b.groupPointCount);
    // Corners, hole corners and seven made points: the bottom and top parts close on points of
    // their own, so three places carry two made points each.
    EXPECT_EQ(b.groupPointCount, 4 + 4 + 7);
}

TEST(BrushBuilder, FeatureMakesASolidRecordExpandOut)
{
    World1 w;
    EntityRecord r;
    r.SetDefaults();
    r.class_id = 143;
    ASSERT_EQ(r.StoreIn(w.object->GetAttributes()), 1);
    for (int round = 0; round < 2; round++) {
        CapturingBuilder b;
        SquareWalk::Run(b, w.object, 0x2000, {{kHole, 0x0100, 0}});
        EntityRecord stored;
        ASSERT_EQ(stored.LoadFrom(w.object->GetAttributes()), 1);
        EXPECT_EQ(stored.object_flags & 0x700, kEntityExpandOut) << round;
        EXPECT_EQ(stored.class_id, 143);
    }
}

TEST(BrushBuilder, FeatureGivesARecordToAnObjectWithout)
{
    World1 w;
    CapturingBuilder b;
    SquareWalk::Run(b, w.object, 0x2000, {{kHole, 0x0100, 0}});
    Attribute* a = nullptr;
    ASSERT_EQ(w.object->GetAttributes()->FindByType(kAttributeHexen, &a), 1);
    const uint8_t* name = nullptr;
    uint32_t length = 0;
    a->GetName(&name, &length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(name), length), "HEXEN 2");
    EntityRecord r;
    ASSERT_EQ(a->GetEntityRecord(&r), 1);
    EXPECT_EQ(r.class_id, 1);
    EXPECT_EQ(r.object_flags, kEntityExpandOut);
    EXPECT_EQ(r.speed, 100); // the other defaults stay
}

TEST(BrushBuilder, FiltersOfAttachedSurfaces)
{
    struct Case {
        uint16_t kind;
        int32_t side, source;
        size_t polygons;
        bool recordMade;
    } cases[] = {
        {0xFFFF, 1000, 1, 1, false}, // attached surface above 0xF000: never reaches a list
        {0x0100, 1000, 2, 1, false},
        {0x2000, 1, 2, 1, false}, // second list, solid colour: filtered
        {0xF000, 0, 1, 1, false}, // attached feature replacing side 0: filtered
        {0x2000, 1, 1, 1, true}, // word becomes 0: an opening
        {0x0100, 1, 2, 4, true}, // second list, open colour: cut and dropped
    };
    for (const Case& c : cases) {
        World1 w;
        CapturingBuilder b;
        SquareWalk::Run(b, w.object, 0x2000, {{kHole, c.kind, c.side, c.source}});
        Attribute* a = nullptr;
        EXPECT_EQ(w.object->GetAttributes()->FindByType(kAttributeHexen, &a), c.recordMade ? 1 : 0)
            << std::hex << c.kind << " " << c.side << " " << c.source;
        if (c.kind == 0x2000 && c.source == 1) {
            // The word became 0, which counts as an opening, but the face's colour index is solid
            // so the hole is cut: the outline's reversal made it clockwise again.
            EXPECT_EQ(b.polygons.size(), 4u);
        } else {
            EXPECT_EQ(b.polygons.size(), c.polygons) << std::hex << c.kind;
        }
    }
}

TEST(BrushBuilder, DecalOnBothSidesMakesTwoPolygons)
{
    World1 w;
    CapturingBuilder b;
    SquareWalk::Run(b, w.object, 0x2000, {{kHole, 0xF000, 1}});
    int outlines = 0;
    double faceArea = 0;
    for (const auto& p : b.polygons) {
        outlines += p.fromOutline;
        if (!p.fromOutline)
            faceArea += Area(p.points);
    }
    EXPECT_EQ(outlines, 2);
    EXPECT_DOUBLE_EQ(faceArea, 96); // the side-0 face was cut around the decal
}

TEST(BrushBuilder, OpaqueFeatureWithoutFlatOutlineIsSkippedWhenAsked)
{
    World1 w;
    CapturingBuilder b;
    b.SetSkipOption(1);
    // SquareWalk calls Init, which clears the option; drive the skip through a subclass.
    struct Skipping : CapturingBuilder {
        void Init() override
        {
            CapturingBuilder::Init();
            skipOption = 1;
        }
    } s;
    SquareWalk::Run(s, w.object, 0x2000, {{kHole, 0xF000, 0}});
    EXPECT_EQ(s.polygons.size(), 1u);
    Attribute* a = nullptr;
    EXPECT_EQ(w.object->GetAttributes()->FindByType(kAttributeHexen, &a), 0);
    EXPECT_EQ(b.SetSkipOption(0), 1);
}

TEST(FeatureOutlines, ClipByEdgeOfATriangle)
{
    GeometryBench g(3);
    int p0 = g.AddUV(0, 0), p1 = g.AddUV(5, 10), p2 = g.AddUV(10, 0);
    Point3d a = FromFrame(3, 3, -100), b = FromFrame(3, 3, 100);
    // Right of a->b (going up in v) is u > 3: p0 outside, p1 and p2 inside.
    DynArray* t = GeometryBench::Ids({p0, p1, p2});
    g.b.ClipByEdge(t, a, b);
    EXPECT_EQ(GeometryBench::Read(t), (std::vector<int>{-1, p1, p2, -2}));
    t->Destroy();
    // Edge along v = 6 pointing towards +u: inside is v < 6, so p1 alone is outside.
    DynArray* t2 = GeometryBench::Ids({p0, p1, p2});
    g.b.ClipByEdge(t2, FromFrame(3, -100, 6), FromFrame(3, 100, 6));
    EXPECT_EQ(GeometryBench::Read(t2), (std::vector<int>{p0, -3, -4, p2}));
    Point3d x = g.b.PointById(-3);
    EXPECT_DOUBLE_EQ(x.x, 3);
    EXPECT_DOUBLE_EQ(x.y, 6);
    t2->Destroy();
}

TEST(FeatureOutlines, OutlinesAgainstAFaceList)
{
    GeometryBench g(3);
    int s[4] = {g.AddUV(0, 0), g.AddUV(0, 10), g.AddUV(10, 10), g.AddUV(10, 0)};
    int far[4] = {g.AddUV(20, 20), g.AddUV(20, 30), g.AddUV(30, 30), g.AddUV(30, 20)};
    int big[4] = {g.AddUV(-5, -5), g.AddUV(-5, 15), g.AddUV(15, 15), g.AddUV(15, -5)};
    int h1[4] = {g.AddUV(2, 2), g.AddUV(2, 4), g.AddUV(4, 4), g.AddUV(4, 2)};
    int h2[4] = {g.AddUV(3, 3), g.AddUV(3, 8), g.AddUV(8, 8), g.AddUV(8, 3)};
    auto faceList = [&] {
        DynArray* list = DynArray::Create(0, int32_t(sizeof(PolygonRecord)), 4);
        PolygonRecord r;
        r.ids = GeometryBench::Ids({s[0], s[1], s[2], s[3]});
        list->Append(&r);
        return list;
    };
    auto outline = [](int* p) {
        PolygonRecord r;
        r.ids = GeometryBench::Ids({p[0], p[1], p[2], p[3]});
        return r;
    };
    auto leafArea = [&](DynArray* list) {
        double area = 0;
        std::function<void(DynArray*)> walk = [&](DynArray* l) {
            for (int32_t i = 0; i < l->GetCount(); i++) {
                PolygonRecord r;
                l->GetItem(i, &r);
                if (r.ids)
                    area += -SignedArea(g.Frame(r.ids));
                else if (r.children)
                    walk(r.children);
            }
        };
        walk(list);
        return area;
    };
    auto destroy = [](DynArray* list, PolygonRecord& o) {
        for (int32_t i = 0; i < list->GetCount(); i++) {
            PolygonRecord r;
            list->GetItem(i, &r);
            BrushBuilder::DestroyRecord(&r);
        }
        list->Destroy();
        BrushBuilder::DestroyRecord(&o);
    };

    DynArray* list = faceList();
    PolygonRecord o = outline(far);
    g.b.AddFeatures(list, o);
    PolygonRecord first;
    list->GetItem(0, &first);
    EXPECT_NE(first.ids, nullptr); // missed: still a leaf
    EXPECT_DOUBLE_EQ(leafArea(list), 100);
    destroy(list, o);

    list = faceList();
    o = outline(big);
    g.b.AddFeatures(list, o);
    list->GetItem(0, &first);
    EXPECT_EQ(first.ids, nullptr);
    ASSERT_NE(first.children, nullptr);
    EXPECT_EQ(first.children->GetCount(), 0); // covered: an empty node
    g.b.RemapSharedVertices(&first, 0);
    list->SetItem(0, &first);
    EXPECT_EQ(g.b.groupPolygons->GetCount(), 0);
    destroy(list, o);

    // Two overlapping outlines: the second is cut out of what the first left.
    list = faceList();
    o = outline(h1);
    PolygonRecord o2 = outline(h2);
    g.b.AddFeatures(list, o);
    g.b.AddFeatures(list, o2);
    // Union of the two holes: 4 + 25 - 1 (their 1 x 1 overlap).
    EXPECT_NEAR(leafArea(list), 100 - 28, 1e-9);
    destroy(list, o);
    BrushBuilder::DestroyRecord(&o2);
}

TEST(BrushBuilder, RunningOutOfPointIdsDropsTheSurface)
{
    GeometryBench g(3);
    // The list holds its whole capacity before the loop: growing it four points at a time would
    // spend a minute in the address checker's reallocations, not in the builder.
    ASSERT_EQ(g.b.addedPoints->SetCount(kMaxAddedPoints), 0);
    ASSERT_EQ(g.b.addedPoints->SetCount(0), 0);
    for (int32_t i = 0; i < kMaxAddedPoints; i++)
        ASSERT_EQ(g.b.AddPoint({double(i), 0, 0}), int16_t(-(i + 1)));
    EXPECT_FALSE(g.b.surfaceOverflow);
    EXPECT_EQ(g.b.AddPoint({1, 2, 3}), 0);
    EXPECT_TRUE(g.b.surfaceOverflow);
    EXPECT_EQ(g.b.addedPoints->GetCount(), kMaxAddedPoints);
}
