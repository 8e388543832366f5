/*
 * Checks the geometry a ModelObject builds from outlines, face lists and slice planes. The tests
 * create objects in a TestWorld, read vertices and the polygons of render node 0, and compare them
 * with counts and positions worked out by hand. Vertices are 16.16 fixed point, written with F and
 * divided by 65536.0 for floating-point checks, while bounds and classified points are whole int16
 * units and polygon normals are about 256 long. The face number ties the parts together: one index
 * names a face's polygon, its surface slot and its computed normal, so the editing tests follow
 * Surface pointers from slot to slot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "ModelTestSupport.h"
#include "Tetrahedron.h"
#include "model/RenderNode.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "platform/Geometry.h"

namespace {

// A point in whole model units, kept as doubles so that averages are not rounded to fixed point.
struct Centre {
    double x, y, z;
};

// Averages the listed vertices after dividing each 16.16 coordinate by 65536, so F(32) counts as
// 32.0. The list must not be empty: n would be 0 and the result NaN, which makes comparisons built
// on it fail.
Centre Mean(const DynArray* v, const std::vector<uint16_t>& indices)
{
    Centre c = {0, 0, 0};
    for (uint16_t i : indices) {
        FixedPoint3 p = VertexAt(v, i);
        c.x += p.x / 65536.0;
        c.y += p.y / 65536.0;
        c.z += p.z / 65536.0;
    }
    double n = double(indices.size());
    return {c.x / n, c.y / n, c.z / n};
}

// Every face of a convex object has its normal pointing away from the object's centre.
void ExpectOutwardNormals(const ModelObject* o, const char* what)
{
    RenderNode* node = o->GetRenderNode(0);
    // The centre is the mean of the corners the polygons use, not of the whole vertex list, so a
    // vertex no face refers to cannot shift it. The set counts a corner shared by several faces
    // once. For a convex solid this mean lies inside, which is what makes the sign test below
    // valid.
    std::set<uint16_t> used;
    for (int32_t k = 0; k < node->CountPolygons(); k++)
        used.insert(node->GetPolygon(k)->indices.begin(), node->GetPolygon(k)->indices.end());
    Centre c = Mean(o->localVertices, std::vector<uint16_t>(used.begin(), used.end()));
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        const SurfaceRender* p = node->GetPolygon(k);
        Centre f = Mean(o->localVertices, p->indices);
        // The vector from the object's centre to the face's centre must run with the normal. For a
        // top cap 32 above the centre with normal (0, 0, 256) the product is 32 * 256 = 8192; a
        // face wound the other way would give -8192.
        double dot
            = (f.x - c.x) * p->normal[0] + (f.y - c.y) * p->normal[1] + (f.z - c.z) * p->normal[2];
        EXPECT_GT(dot, 0.0) << what << " face " << p->face;
        double length = std::sqrt(double(p->normal[0]) * p->normal[0]
            + double(p->normal[1]) * p->normal[1] + double(p->normal[2]) * p->normal[2]);
        // Each component is truncated: at most a unit short on each axis.
        EXPECT_LE(length, 256.0) << what << " face " << p->face;
        // Losing less than one unit on each of three axes shortens the vector by less than
        // sqrt(3), about 1.73, so lengths from 254.27 to 256 pass.
        EXPECT_GE(length, 256.0 - std::sqrt(3.0)) << what << " face " << p->face;
    }
}

TEST(ObjectGeometryTest, ShapeTable)
{
    // With n outline points and s segments, styles 1 to 5 give 2n, n + 1, n + 2, sn + 1 and (2s -
    // 1)n + 2 vertices, and n + 2, n + 1, 2n, sn + 1 and 2sn faces. The square dome of 3 thus has
    // 3 * 4 + 1 = 13 of each, and the octagon double dome of 2 has 3 * 8 + 2 = 26 vertices and 4 *
    // 8 = 32 faces.
    struct Case {
        const char* what;
        int points;
        int axis;
        int style;
        int segments;
        double bottom, top;
        int vertices;
        int faces;
    } cases[] = {
        {"square prism", 4, 3, 1, 1, 0, 64, 8, 6},
        {"hexagon prism on x", 6, 1, 1, 1, 0, 32, 12, 8},
        {"square point", 4, 3, 2, 1, 0, 64, 5, 5},
        {"square double point", 4, 2, 3, 1, 0, 64, 6, 8},
        {"square dome of 3", 4, 3, 4, 3, 0, 64, 13, 13},
        {"octagon double dome of 2", 8, 3, 5, 2, 0, 64, 8 + 2 * 9, 32},
        {"upside-down dome", 4, 3, 4, 2, 64, 0, 9, 9},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* o = MakeExtrusion(
            w, RegularOutline(c.points, 32), c.axis, c.style, c.bottom, c.top, c.segments);
        EXPECT_EQ(o->localVertices->GetCount(), c.vertices) << c.what;
        EXPECT_EQ(o->CountSurfaces(), c.faces) << c.what;
        ASSERT_EQ(o->CountRenderNodes(), 1) << c.what;
        RenderNode* node = o->GetRenderNode(0);
        // ASSERT rather than EXPECT, because with a different count the loop below could ask for
        // polygons that do not exist.
        ASSERT_EQ(node->CountPolygons(), c.faces) << c.what;
        for (int32_t k = 0; k < c.faces; k++)
            EXPECT_EQ(node->GetPolygon(k)->face, k) << c.what;
        // This also covers the last row, whose bottom at 64 lies above its top at 0; the corner
        // order used for an upright shape would turn its normals inward.
        ExpectOutwardNormals(o, c.what);
        o->Destroy();
    }
}

TEST(ObjectGeometryTest, PrismOrderAndFaceNumbers)
{
    TestWorld w;
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}), 3, 1, 0, 64);
    // Top ring first.
    for (int i = 0; i < 4; i++) {
        // Corner i of the bottom ring comes 4 places after corner i of the top ring, so vertices 0
        // to 3 are at height 64 and 4 to 7 at 0.
        EXPECT_EQ(VertexAt(o->localVertices, i).z, F(64));
        EXPECT_EQ(VertexAt(o->localVertices, 4 + i).z, 0);
    }
    RenderNode* node = o->GetRenderNode(0);
    EXPECT_EQ(node->GetPolygon(0)->normal[2], 256);
    EXPECT_EQ(node->GetPolygon(5)->normal[2], -256);
    // End 1 is the top and end 0 the bottom. The four sides are numbered between the caps, so side
    // 2 is face 1 + 2 = 3 and the bottom cap is 1 + 4 = 5.
    EXPECT_EQ(o->EndCapSurfaceIndex(1), 0);
    EXPECT_EQ(o->EndCapSurfaceIndex(0), 5);
    EXPECT_EQ(o->SideSurfaceIndex(2, 0), 3);
    // The computed side normals agree with the polygons'.
    for (int32_t f = 0; f < 6; f++) {
        FixedPoint3 n = o->SurfaceNormal(f);
        const int16_t* pn = node->GetPolygon(f)->normal;
        // Only the sign is compared, since SurfaceNormal need not share the polygon normal's
        // length of 256.
        double dot = n.x / 65536.0 * pn[0] + n.y / 65536.0 * pn[1] + n.z / 65536.0 * pn[2];
        EXPECT_GT(dot, 0.0) << "face " << f;
    }
    // Three minima, then three maxima, in whole units rather than 16.16.
    const int16_t expected[6] = {-32, -32, 0, 32, 32, 64};
    for (int a = 0; a < 6; a++)
        EXPECT_EQ(o->localBounds[a], expected[a]);
    o->Destroy();
}

TEST(ObjectGeometryTest, PointAndDomeRings)
{
    TestWorld w;
    // Style 2 keeps the full outline at the top height and shrinks the bottom end to one vertex,
    // so the list holds the ring at 0 to 3 and the point at 4.
    ModelObject* point = MakeExtrusion(w, RegularOutline(4, 32), 3, 2, 0, 64);
    EXPECT_EQ(VertexAt(point->localVertices, 0).z, F(64));
    EXPECT_EQ(VertexAt(point->localVertices, 4), (FixedPoint3{0, 0, 0})); // the point, last
    point->Destroy();

    ModelObject* dome = MakeExtrusion(w, RegularOutline(4, 32), 3, 4, 0, 60, 3);
    // Flat ring at 60, rings at 40 and 20 shrinking by sqrt(1 - 1/9) and sqrt(1 - 4/9), point at 0.
    FixedPoint2 outline0;
    dome->outline->GetItem(0, &outline0);
    FixedPoint3 first = VertexAt(dome->localVertices, 0);
    EXPECT_EQ(first.z, F(60));
    EXPECT_EQ(first.x, outline0.x);
    EXPECT_EQ(first.y, outline0.y);
    EXPECT_EQ(std::abs(outline0.x) + std::abs(outline0.y), F(32)); // a corner of the diamond
    // The profile is a quarter ellipse: a ring at fraction t of the way from the flat ring to the
    // point is scaled by sqrt(1 - t * t). With t = 1/3 and 2/3 that is about 0.943 and 0.745, so a
    // radius of 32 shrinks to about 30.2 and 23.9.
    const double scales[2] = {std::sqrt(1 - 1.0 / 9), std::sqrt(1 - 4.0 / 9)};
    for (int d = 0; d < 2; d++) {
        // Ring d + 1 starts at index 4 + 4 * d because the flat ring takes the first four. F(60) /
        // 3 divides evenly, so the heights are compared exactly, while the scaled x and y are
        // rounded and need a tolerance.
        FixedPoint3 v = VertexAt(dome->localVertices, 4 + 4 * d);
        EXPECT_EQ(v.z, F(60) - (d + 1) * (F(60) / 3));
        EXPECT_NEAR(v.x / 65536.0, outline0.x / 65536.0 * scales[d], 0.001);
        EXPECT_NEAR(v.y / 65536.0, outline0.y / 65536.0 * scales[d], 0.001);
    }
    EXPECT_EQ(VertexAt(dome->localVertices, 12), (FixedPoint3{0, 0, 0}));
    dome->Destroy();

    ModelObject* both = MakeExtrusion(w, RegularOutline(4, 32), 3, 5, 0, 64, 2);
    // Point at 64 first, then a ring at 48, the middle ring at the mean height 32, a ring at 16,
    // and the point at 0.
    EXPECT_EQ(VertexAt(both->localVertices, 0).z, F(64));
    // After the single starting point the rings begin at 1, 5 and 9, and the far point is 13. The
    // ring at 48 is halfway from the middle ring to the point, hence the factor sqrt(1 - 1/4) =
    // sqrt(0.75) below.
    EXPECT_EQ(VertexAt(both->localVertices, 1).z, F(48));
    EXPECT_EQ(VertexAt(both->localVertices, 5).z, F(32));
    FixedPoint2 both0;
    both->outline->GetItem(0, &both0);
    EXPECT_EQ(VertexAt(both->localVertices, 5).x, both0.x);
    EXPECT_NEAR(
        VertexAt(both->localVertices, 1).x / 65536.0, both0.x / 65536.0 * std::sqrt(0.75), 0.001);
    EXPECT_EQ(VertexAt(both->localVertices, 9).z, F(16));
    EXPECT_EQ(VertexAt(both->localVertices, 13).z, 0);
    both->Destroy();
}

TEST(ObjectGeometryTest, OutlineOfTheOtherWindingIsStoredReversed)
{
    TestWorld w;
    DynArray* outline = OutlineList({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}});
    int winding = PolygonWinding(outline);
    // Forces winding 0 whichever way the list was given; a list already at winding 1 would leave
    // the build nothing to reverse.
    if (winding != 0)
        outline->Reverse();
    ASSERT_EQ(PolygonWinding(outline), 0);
    FixedPoint2 firstGiven;
    outline->GetItem(0, &firstGiven);
    ModelObject* o = MakeExtrusion(w, outline, 3, 1, 0, 64);
    EXPECT_EQ(PolygonWinding(o->outline), 1);
    FixedPoint2 last;
    // Reversal sends index 0 of 4 to index 3. An outline that merely started at some other point
    // could have the right winding and still fail here.
    o->outline->GetItem(3, &last);
    EXPECT_EQ(last, firstGiven);
    o->Destroy();
}

TEST(ObjectGeometryTest, PolyhedronFacesAreItsLists)
{
    TestWorld w;
    ModelObject* o = w.NewObject();
    MakeTetrahedron(o, {0, 0, 0}, F(64));
    EXPECT_TRUE(o->IsValid());
    EXPECT_EQ(o->CountSurfaces(), 4);
    EXPECT_EQ(o->localVertices->GetCount(), 4);
    RenderNode* node = o->GetRenderNode(0);
    ASSERT_EQ(node->CountPolygons(), 4);
    EXPECT_EQ(node->GetPolygon(0)->normal[2], -256);
    EXPECT_EQ(node->GetPolygon(1)->normal[1], -256);
    // The order of the corners matters as well as their membership: {1, 2, 3} would be the same
    // triangle with its normal turned round.
    EXPECT_EQ(node->GetPolygon(3)->indices, (std::vector<uint16_t>{1, 3, 2}));
    ExpectOutwardNormals(o, "tetrahedron");
    o->Destroy();
}

TEST(ObjectGeometryTest, BadShapeDataIsNotBuiltIntoOverruns)
{
    TestWorld w;
    // A face naming a vertex that does not exist loses that corner, not the program.
    DynArray* vertices = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 8);
    for (FixedPoint3 p : {FixedPoint3{0, 0, 0}, FixedPoint3{F(64), 0, 0}, FixedPoint3{0, F(64), 0}})
        vertices->Append(&p);
    DynArray* faces = DynArray::Create(0, int32_t(sizeof(DynArray*)), 4);
    DynArray* face = DynArray::Create(0, 2, 4);
    // Each value is narrowed to uint16_t before its address is passed, because the list was
    // created with 2-byte elements and Append reads the element through the pointer.
    for (uint16_t i : {0, 1, 2, 900})
        face->Append(&i);
    faces->Append(&face);
    ModelObject* o = w.NewObject();
    o->MakePolyhedron(vertices, faces);
    EXPECT_EQ(o->GetRenderNode(0)->GetPolygon(0)->indices, (std::vector<uint16_t>{0, 1, 2}));
    o->Destroy();

    // Segment counts whose corners the 16-bit indexes cannot reach are refused.
    ModelObject* dome = MakeExtrusion(w, RegularOutline(16, 32), 3, 1, 0, 64);
    // A double dome of 4000 segments on 16 points would need (2 * 4000 - 1) * 16 + 2 = 127986
    // vertices, beyond the 65536 a uint16_t can number. The object must stay as it was: style 1
    // with 16 + 2 = 18 faces.
    dome->SetSweepStyle(5, 4000);
    EXPECT_EQ(dome->sweepStyle, 1);
    EXPECT_EQ(dome->CountSurfaces(), 18);
    dome->SetSweepStyle(4, 0); // no segments counts as one
    // A dome of one segment is simply a point, so style 4 is stored as 2.
    EXPECT_EQ(dome->sweepStyle, 2);
    dome->Destroy();
}

// Which surfaces survive where: the set of (slot, surface) pairs.
std::vector<Surface*> Slots(const ModelObject* o)
{
    // The position in the result is the slot number and an unfilled slot stays in as null, so
    // comparing two results compares places as well as surfaces. An object without a surface list
    // gives an empty vector.
    std::vector<Surface*> out;
    for (int32_t i = 0; o->surfaces != nullptr && i < o->surfaces->GetCount(); i++) {
        Surface* s = nullptr;
        o->surfaces->GetItem(i, &s);
        out.push_back(s);
    }
    return out;
}

// Compares directions only: the factor 65536 is in both coordinates and cancels, and a ring shrunk
// towards the axis keeps the angles of its corners.
double Angle(FixedPoint3 p) { return std::atan2(double(p.y), double(p.x)); }

TEST(ObjectGeometryTest, StyleChangeKeepsSideSurfacesOnTheirEdges)
{
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, RegularOutline(4, 32), 3, 1, 0, 64);
    std::vector<Surface*> sides;
    for (int i = 0; i < 4; i++)
        sides.push_back(o->GetSurface(o->SideSurfaceIndex(i, 0)));
    // Called for their effect on the slots, not for their results: unless the caps have surfaces
    // too, the count of 4 after the style change would not show that those are dropped.
    o->GetSurface(0);
    o->GetSurface(5);
    o->SetSweepStyle(5, 4);
    EXPECT_EQ(o->sweepStyle, 5);
    EXPECT_EQ(o->segmentCount, 4);
    // A double dome has no caps, only 2 * 4 bands of 4 faces.
    EXPECT_EQ(o->CountSurfaces(), 32);
    int kept = 0;
    for (Surface* s : Slots(o))
        kept += s != nullptr;
    EXPECT_EQ(kept, 4); // the cap surfaces are gone
    for (int i = 0; i < 4; i++) {
        // Several faces now lie above each edge; the one in the last ring inherits the surface of
        // the prism's side.
        int32_t face = o->SideSurfaceIndex(i, o->CountRings() - 1);
        ASSERT_EQ(o->FindSurface(face), sides[i]) << i;
        // The surface must also lead back to the polygon it now belongs to, so the link is checked
        // from both ends.
        SurfaceRender* record = sides[i]->GetRenderRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->face, face);
        // Its ring corners lie on the rays through the edge's two outline points.
        FixedPoint2 a, b;
        o->outline->GetItem(i, &a);
        // Side i spans outline points i - 1 and i, with 3 coming before 0, and its polygon lists
        // the corner of point i first.
        o->outline->GetItem(i == 0 ? 3 : i - 1, &b);
        EXPECT_NEAR(Angle(VertexAt(o->localVertices, record->indices[0])),
            std::atan2(double(a.y), double(a.x)), 1e-3);
        EXPECT_NEAR(Angle(VertexAt(o->localVertices, record->indices[1])),
            std::atan2(double(b.y), double(b.x)), 1e-3);
    }
    // And back: the sides return to the prism's side faces.
    o->SetSweepStyle(1, 1);
    EXPECT_EQ(o->CountSurfaces(), 6);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(o->FindSurface(1 + i), sides[i]);
    o->Destroy();
}

TEST(ObjectGeometryTest, StyleTargetsAndFlip)
{
    // Only domes keep a segment count; the other styles store 1 whatever is asked, as 7 becomes 1
    // for style 2. A dome of one segment turns into the pointed style it equals, 4 into 2 and 5
    // into 3.
    struct Case {
        int style, segments, expectedStyle, expectedSegments;
    } cases[] = {{4, 1, 2, 1}, {5, 1, 3, 1}, {2, 7, 2, 1}, {4, 3, 4, 3}, {1, 5, 1, 1}};
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* o = MakeExtrusion(w, RegularOutline(4, 32), 3, 1, 0, 64);
        o->SetSweepStyle(c.style, c.segments);
        EXPECT_EQ(o->sweepStyle, c.expectedStyle);
        EXPECT_EQ(o->segmentCount, c.expectedSegments);
        o->Destroy();
    }
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, RegularOutline(4, 32), 3, 1, 0, 64);
    std::vector<Surface*> before;
    for (int f = 0; f < 6; f++)
        before.push_back(o->GetSurface(f));
    o->FlipExtrusion();
    EXPECT_EQ(o->bottomHeight, F(64));
    EXPECT_EQ(o->topHeight, 0);
    // A prism has a cap at both ends, so swapping the heights leaves the face numbers, and with
    // them the slots, unchanged.
    EXPECT_EQ(Slots(o), before);
    o->Destroy();

    // A point flipped: the cap surface moves to the other end of the list.
    ModelObject* p = MakeExtrusion(w, RegularOutline(4, 32), 3, 2, 0, 64);
    // The square point numbers its cap 0 and its sides 1 to 4. Once flipped, the sides come first
    // as 0 to 3 and the cap is 4, so the second side moves from slot 2 to slot 1. Four corners on
    // polygon 4 confirm that it is the cap, as the sides are triangles.
    Surface* cap = p->GetSurface(0);
    Surface* side = p->GetSurface(2);
    p->FlipExtrusion();
    EXPECT_EQ(p->FindSurface(4), cap);
    EXPECT_EQ(p->FindSurface(1), side);
    EXPECT_EQ(p->GetSurfacePolygon(4)->indices.size(), 4u);
    p->Destroy();
}

TEST(ObjectGeometryTest, OutlineEditsMoveSurfacesWithTheirEdges)
{
    TestWorld w;
    ModelObject* o = MakeExtrusion(w, RegularOutline(4, 32), 3, 1, 0, 64);
    Surface* edge2 = o->GetSurface(o->SideSurfaceIndex(2, 0));
    FixedPoint2 mid = {F(16), F(16)};
    // The new point takes index 1 and pushes the later ones up, so the surface of edge 2 has to
    // follow to edge 3; deleting the point brings it back.
    o->InsertOutlinePoint(1, mid);
    EXPECT_EQ(o->CountSurfaces(), 7);
    EXPECT_EQ(o->FindSurface(o->SideSurfaceIndex(3, 0)), edge2);
    o->DeleteOutlinePoint(1);
    EXPECT_EQ(o->FindSurface(o->SideSurfaceIndex(2, 0)), edge2);
    // Points added and trimmed at the end leave the earlier edges' numbers alone, so edge 2 must
    // still have its surface after the rebuild.
    o->AppendOutlinePoints(2);
    EXPECT_EQ(o->outline->GetCount(), 6);
    o->TrimOutlinePoints(2);
    EXPECT_EQ(o->outline->GetCount(), 4);
    o->Rebuild();
    EXPECT_EQ(o->FindSurface(o->SideSurfaceIndex(2, 0)), edge2);
    o->Destroy();

    ModelObject* triangle = MakeExtrusion(w, RegularOutline(3, 32), 3, 1, 0, 64);
    // Three points are the fewest that enclose an area, so this delete is refused and the count
    // stays at 3.
    triangle->DeleteOutlinePoint(0);
    EXPECT_EQ(triangle->outline->GetCount(), 3);
    FixedPoint2 before0, before1, p0, p1;
    triangle->outline->GetItem(0, &before0);
    triangle->outline->GetItem(1, &before1);
    // An edge here joins its own point to the next, wrapping round, so point 1 stays put. Side
    // faces are numbered differently: side i joins points i - 1 and i.
    triangle->MoveOutlineEdge(2, F(1), F(2)); // points 2 and 0
    triangle->outline->GetItem(0, &p0);
    triangle->outline->GetItem(1, &p1);
    EXPECT_EQ(p0.y, before0.y + F(2));
    EXPECT_EQ(p1, before1);
    triangle->Destroy();
}

TEST(ObjectGeometryTest, SlicePlanesCut)
{
    // A plane keeps the points where a * x + b * y + c * z + d >= 0. The first row keeps z >= 32:
    // the cap replaces the bottom face, leaving 6 polygons. The diagonal drops two sides and adds
    // a cap, 6 - 2 + 1 = 5. The third keeps x + y + z <= 100 and cuts off just the corner (32, 32,
    // 64), whose sum is 128, so a triangular cap makes 7.
    struct Case {
        const char* what;
        double a, b, c, d;
        int polygons;
        int capCorners;
    } cases[] = {
        {"upper half", 0, 0, 1, -32, 6, 4},
        {"diagonal through the axis", 1, 1, 0, 0, 5, 4},
        {"a corner", -1, -1, -1, 100, 7, 3},
        {"misses", 0, 0, 1, 100, 6, 0},
    };
    for (const Case& c : cases) {
        TestWorld w;
        ModelObject* o = MakeExtrusion(
            w, OutlineList({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}), 3, 1, 0, 64);
        SlicePlane* s = o->NewSlice();
        s->Init(F(c.a), F(c.b), F(c.c), F(c.d));
        o->ApplySlice(s);
        // The slice takes the surface number after the six base faces even when it cuts nothing,
        // so the last row counts 7 surfaces but 6 polygons.
        EXPECT_EQ(o->CountSurfaces(), 7) << c.what;
        EXPECT_EQ(o->SliceSurfaceIndex(0), 6);
        RenderNode* node = o->GetRenderNode(0);
        EXPECT_EQ(node->CountPolygons(), c.polygons) << c.what;
        // Cut corners are rounded to fixed point and can land slightly beyond the plane, hence a
        // bound below zero.
        for (int32_t k = 0; k < node->CountPolygons(); k++)
            for (uint16_t i : node->GetPolygon(k)->indices)
                EXPECT_GE(s->Evaluate(VertexAt(o->localVertices, i)), -(int64_t(1) << 33))
                    << c.what;
        SurfaceRender* cap = o->GetSurfacePolygon(6);
        if (c.capCorners == 0) {
            EXPECT_EQ(cap, nullptr) << c.what;
        } else {
            ASSERT_NE(cap, nullptr) << c.what;
            EXPECT_EQ(int(cap->indices.size()), c.capCorners) << c.what;
            FixedPoint3 n = o->SurfaceNormal(6);
            // The cap faces the removed side, against the plane's normal, and its polygon normal
            // is scaled to 256: for the diagonal, x and y are -1 / 1.414 * 256, about -181.
            // SurfaceNormal returns the negated coefficients unscaled, there (-1, -1, 0).
            double len = std::sqrt(c.a * c.a + c.b * c.b + c.c * c.c);
            EXPECT_NEAR(cap->normal[0], -c.a / len * 256, 1) << c.what;
            EXPECT_NEAR(cap->normal[1], -c.b / len * 256, 1) << c.what;
            EXPECT_NEAR(cap->normal[2], -c.c / len * 256, 1) << c.what;
            EXPECT_EQ(n, (FixedPoint3{F(-c.a), F(-c.b), F(-c.c)}));
            ExpectOutwardNormals(o, c.what);
        }
        // Gives the slice's slot a surface, even where the cap has no polygon, so that the removal
        // has one to deal with.
        Surface* capSurface = o->GetSurface(6);
        ASSERT_NE(capSurface, nullptr);
        // Detach first, then delete: RemoveSlice leaves freeing the slice to the caller. The
        // object goes back to its six uncut faces.
        o->RemoveSlice(s);
        delete s;
        EXPECT_EQ(o->CountSurfaces(), 6) << c.what;
        EXPECT_EQ(o->GetRenderNode(0)->CountPolygons(), 6) << c.what;
        o->Destroy();
    }
}

TEST(ObjectGeometryTest, SliceBoundsAndScaling)
{
    TestWorld w;
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}), 3, 1, 0, 64);
    SlicePlane* s = o->NewSlice();
    s->Init(0, 0, F(1), F(-32));
    o->ApplySlice(s);
    EXPECT_EQ(o->localBounds[2], 0); // local bounds come from the uncut build
    // World bounds do follow the cut, so only z from 32 to 64 is left.
    EXPECT_EQ(o->worldBounds[2], 32);
    EXPECT_EQ(o->worldBounds[5], 64);
    o->ScaleBy(F(2));
    // Doubling the object moves the plane from z = 32 to z = 64, so d has to double too; an
    // unscaled plane would leave a lower bound of 32 here.
    EXPECT_EQ(s->d, F(-64));
    EXPECT_EQ(o->worldBounds[2], 64);
    EXPECT_EQ(o->worldBounds[5], 128);
    EXPECT_EQ(o->worldBounds[3], 64);
    o->Destroy();
}

TEST(ObjectGeometryTest, CountsForOtherKinds)
{
    TestWorld w;
    ModelObject* empty = w.NewObject();
    // An object with no shape yet answers -1, whereas the root and a group answer 0, so having no
    // faces can be told from having no shape.
    EXPECT_EQ(empty->CountSurfaces(), -1);
    EXPECT_EQ(empty->CountBaseSurfaces(), -1);
    EXPECT_EQ(empty->SliceSurfaceIndex(0), -1);
    EXPECT_EQ(empty->GetSurface(0), nullptr);
    EXPECT_FALSE(empty->IsValid());
    EXPECT_EQ(w.Root()->CountSurfaces(), 0);
    EXPECT_EQ(w.Root()->CountRenderNodes(), 1);
    ModelObject* group = w.NewObject();
    group->MakeGroup();
    EXPECT_EQ(group->CountSurfaces(), 0);
    EXPECT_EQ(group->CountRenderNodes(), 0);
    EXPECT_EQ(group->SweepEndCount(), 0);
    EXPECT_EQ(group->CountEndCaps(), -1);
    empty->Destroy();
    group->Destroy();
}

TEST(ObjectGeometryTest, PointsAgainstTheSpace)
{
    TestWorld w;
    ModelObject* o
        = MakeExtrusion(w, OutlineList({{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}), 3, 1, 0, 64);
    // The root's lookup can return the box's node only once the box is in the tree. No Destroy
    // follows for it, unlike the objects that other tests leave outside the tree.
    w.Root()->AddChild(o);
    // On a face counts as near it; one unit inside a face 32 or more units from its first vertex
    // is inside (the tolerance is half the coordinate distances against the 256-long normal).
    const int16_t inside[3] = {0, 0, 32}, near[3] = {32, 0, 32}, outside[3] = {40, 0, 32};
    const int16_t justInside[3] = {31, 0, 32};
    EXPECT_EQ(o->ClassifyPoint(justInside), kPointInside);
    EXPECT_EQ(o->ClassifyPoint(inside), kPointInside);
    EXPECT_EQ(o->ClassifyPoint(near), kPointNearFace);
    EXPECT_EQ(o->ClassifyPoint(outside), kPointOutside);
    // The root is the space around its children, so a point beyond the box's faces is inside the
    // root.
    EXPECT_EQ(w.Root()->ClassifyPoint(outside), kPointInside);
    DynArray* nearList = DynArray::Create(0, int32_t(sizeof(RenderNode*)), 4);
    EXPECT_EQ(w.Root()->FindSpaceAt(inside, nearList), o->GetRenderNode(0));
    // A point on the boundary settles on no single space: the lookup returns null and reports the
    // candidate through nearList instead.
    EXPECT_EQ(w.Root()->FindSpaceAt(near, nearList), nullptr);
    EXPECT_EQ(nearList->GetCount(), 1);
    nearList->Destroy();
}

} // namespace
