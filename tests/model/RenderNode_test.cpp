// Render nodes and their polygons without pictures: normals, lighting, depth order, contact
// repair, the frame's time bound and the nesting limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "DesignTestWorld.h"
#include "RenderTestView.h"
#include "Tetrahedron.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Polygon2D.h"
#include "platform/Services.h"
#include "win32/testing.h"

namespace {

TEST(SurfaceRenderTest, PackNormalScalesToLength256)
{
    struct Case {
        int32_t x, y, z;
        int16_t want[3];
    };
    const Case cases[] = {
        {0, 0, 100000, {0, 0, 256}},
        {3, 4, 0, {153, 204, 0}},
        {-5, 0, 0, {-256, 0, 0}},
        {0, 0, 0, {0, 0, 0}},
        {0x40000000, 0x40000000, 0, {181, 181, 0}},
    };
    for (const Case& c : cases) {
        int16_t n[3];
        PackNormal(c.x, c.y, c.z, n);
        EXPECT_EQ(n[0], c.want[0]) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(n[1], c.want[1]);
        EXPECT_EQ(n[2], c.want[2]);
    }
}

LightList* OneLight(int16_t x, int16_t y, int16_t z)
{
    LightList* list = LightList::Create();
    auto* l = new Light();
    l->SetDirection(x, y, z);
    l->SetGray(0xFFFF);
    list->Append(l);
    return list;
}

TEST(SurfaceRenderTest, WithoutLightsColoursAreBlackAndShadesDark)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 10, 10);
    box->SetColor({0x8000, 0x4000, 0x2000}, 0xFFFF, 1);
    w.Root()->AddChild(box);
    RenderNode* node = box->GetRenderNode(0);
    ASSERT_NE(node, nullptr);
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        const SurfaceRender* p = node->GetPolygon(k);
        EXPECT_EQ(p->insideBase, (ModelColor{0x8000, 0x4000, 0x2000}));
        EXPECT_EQ(p->outsideLit, ModelColor());
        EXPECT_EQ(p->insideShade, 255);
        EXPECT_EQ(p->outsideShade, 255);
        EXPECT_TRUE(p->vertexShades[0].empty());
    }
}

TEST(SurfaceRenderTest, LightsOfTheObjectAndOfItsSpaceLightTheTwoSides)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* room = w.Box(0, 0, 0, 100, 100);
    w.Root()->AddChild(room);
    room->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
    // Inside: light shining along +z lights the floor's inside (normal -z seen from inside: +z).
    room->SetLights(OneLight(0, 0, 256));
    w.Root()->SetLights(OneLight(0, 0, -256));
    RenderNode* node = room->GetRenderNode(0);
    int floors = 0;
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        const SurfaceRender* p = node->GetPolygon(k);
        if (p->worldNormal[2] == -256) { // the floor: its inside faces up
            floors++;
            EXPECT_GE(p->insideLit.red, 0xFFFE);
            EXPECT_EQ(p->insideShade, 0);
            // Outside it faces down, where the root's light shines.
            EXPECT_GE(p->outsideLit.red, 0xFFFE);
        }
        if (p->worldNormal[2] == 256) { // the ceiling's inside faces down: no light
            EXPECT_EQ(p->insideLit.red, 0);
            EXPECT_EQ(p->insideShade, 255);
        }
    }
    EXPECT_EQ(floors, 1);
    // A colour change reaches the lit colours at once.
    room->SetColor({0x8000, 0x8000, 0x8000}, 0xFFFF, 1);
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        if (node->GetPolygon(k)->worldNormal[2] == -256) {
            EXPECT_EQ(node->GetPolygon(k)->insideLit.red, 0x7FFF);
        }
    }
}

TEST(SurfaceRenderTest, SmoothSidesAverageOnlyNeighboursLessThanARightAngleAway)
{
    DesignLayersWorld w({"L"}, 0);
    // A cube: neighbours meet at 90 degrees, so each corner keeps its face's own shade.
    DesignObject* cube = w.Box(0, 0, 0, 10, 10);
    w.Root()->AddChild(cube);
    cube->SetLights(OneLight(0, 181, 181));
    w.Root()->SetLights(OneLight(0, 181, 181));
    cube->SetShading(1, 1);
    cube->RelightTree();
    RenderNode* node = cube->GetRenderNode(0);
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        const SurfaceRender* p = node->GetPolygon(k);
        ASSERT_EQ(p->vertexShades[1].size(), p->indices.size());
        Fixed own = 0;
        w.Root()->lights->ShadeIndex(&own, 32, p->worldNormal);
        for (int32_t v : p->vertexShades[1])
            EXPECT_EQ(v, own >> 16);
    }
    // A shallow crease: a triangular prism whose two upper faces turn 10 degrees from level.
    DynArray* roof = OutlineList({{0, 0}, {50, 8.816}, {100, 0}});
    DesignObject* prism = w.New();
    prism->MakeExtrusion(1, 1, roof, 0, F(40));
    roof->Destroy();
    w.Root()->AddChild(prism);
    // Light from high up towards +y: one roof face turns to it, the other away.
    prism->SetLights(OneLight(0, 128, 222));
    prism->SetShading(1, 1);
    prism->RelightTree();
    RenderNode* pn = prism->GetRenderNode(0);
    int creased = 0;
    std::vector<int32_t> ridges, eaves;
    for (int32_t k = 0; k < pn->CountPolygons(); k++) {
        const SurfaceRender* p = pn->GetPolygon(k);
        if (p->worldNormal[2] <= 200)
            continue;
        for (size_t j = 0; j < p->indices.size(); j++) {
            FixedPoint3 v = VertexAt(prism->worldVertices, p->indices[j]);
            (v.z > F(8) ? ridges : eaves).push_back(p->vertexShades[1][j]);
        }
        creased++;
    }
    // The ridge sees the average of the two faces (straight up); each eave its own face.
    ASSERT_EQ(ridges.size(), 4u);
    ASSERT_EQ(eaves.size(), 4u);
    EXPECT_EQ(ridges, std::vector<int32_t>(4, ridges[0]));
    const auto [lo, hi] = std::minmax_element(eaves.begin(), eaves.end());
    EXPECT_LT(*lo, ridges[0]);
    EXPECT_GT(*hi, ridges[0]);
    EXPECT_EQ(creased, 2);
}

TEST(RenderNodeTest, DeeperProjectionsAreDrawnFirst)
{
    RenderNode p(nullptr), q(nullptr);
    p.viewMin[1] = 100 << 6;
    q.viewMin[1] = 300 << 6;
    EXPECT_EQ(RenderNode::CompareDepth(&p, &q), 200); // positive: p after q
    EXPECT_EQ(RenderNode::CompareDepth(&q, &p), -200);
    EXPECT_EQ(RenderNode::CompareDepth(&p, &p), 0);
}

TEST(RenderNodeTest, ContactPlaneDecidesWhichSideTheEyeIsOn)
{
    RenderTestView view(10, 10);
    RenderNode::Contact c = {nullptr, {0, 0, 10}, {0, 0, 256}};
    view.Place(0, 0, 0, 0); // below the plane, normal up: the other node lies beyond it
    EXPECT_EQ(RenderNode::IsInFront(c, &view), 1);
    view.Place(0, 0, 20, 0);
    EXPECT_EQ(RenderNode::IsInFront(c, &view), 0);
    view.Place(0, 0, 10, 0); // on the plane counts as in front
    EXPECT_EQ(RenderNode::IsInFront(c, &view), 1);
}

// Three nodes in bounds order a, b, c; b's contact says that c lies beyond it as seen from the
// eye, so c is pulled in front of b; a contact whose projections do not overlap changes nothing.
TEST(RenderNodeTest, SortPullsANodeBehindAContactPlaneForward)
{
    RenderTestView view(10, 10);
    view.Place(0, 0, 0, 0);
    RenderNode a(nullptr), b(nullptr), c(nullptr), far(nullptr);
    for (RenderNode* n : {&a, &b, &c, &far}) {
        n->visible = 1;
        n->viewMin[0] = 0;
        n->viewMax[0] = 10;
        n->viewMin[2] = 0;
        n->viewMax[2] = 10;
    }
    far.viewMin[0] = 50;
    far.viewMax[0] = 60;
    const int16_t point[3] = {0, 10, 0}, normal[3] = {0, 256, 0};
    b.AddContact(&c, point, normal);
    b.AddContact(&far, point, normal);
    std::vector<RenderNode*> list = {&a, &b, &far, &c};
    SortRenderNodes(list, &view);
    EXPECT_EQ(list, (std::vector<RenderNode*>{&a, &c, &b, &far}));
    EXPECT_EQ(c.sortIndex, 1);
    EXPECT_EQ(b.sortIndex, 2);
    EXPECT_EQ(b.sortMark, 1);
    // Seen from the other side, the order stands.
    view.Place(0, 20, 0, 0);
    list = {&a, &b, &far, &c};
    SortRenderNodes(list, &view);
    EXPECT_EQ(list, (std::vector<RenderNode*>{&a, &b, &far, &c}));
    // Two nodes each behind the other's plane do not pull each other for ever.
    const int16_t back[3] = {0, -256, 0};
    view.Place(0, 10, 0, 0);
    c.AddContact(&b, point, back);
    list = {&b, &c};
    SortRenderNodes(list, &view);
    EXPECT_EQ(list.size(), 2u);
    b.DropContacts();
    c.DropContacts();
}

std::vector<int> g_cursors;

// A view whose every sphere test takes 20 ms of the stand-in's clock.
class SlowView : public RenderTestView {
public:
    using RenderTestView::RenderTestView;
    int ClassifySphere(const int16_t c[3], int16_t r, int16_t* out) override
    {
        if (step > 0)
            TestAdvanceClock(DWORD(step));
        return RenderTestView::ClassifySphere(c, r, out);
    }
    int step = 0;
};

TEST(RenderNodeTest, ALongFrameShowsTheBusyCursorAndStillCompletes)
{
    DesignLayersWorld w({"L"}, 0);
    std::vector<DesignObject*> boxes;
    for (int i = 0; i < 60; i++) {
        boxes.push_back(w.Box(-150 + (i % 10) * 30, 100 + (i / 10) * 30, 0, 10, 10));
        w.Root()->AddChild(boxes.back());
    }
    SlowView view(64, 48);
    view.world = w.world;
    view.Place(0, 0, 5, 0);
    view.eyeNode = w.Root()->GetRenderNode(0);
    view.SetOptions(kViewFills);
    Polygon2D* clip = Polygon2D::New();
    SetCursorKindHook = [](int kind) { g_cursors.push_back(kind); };
    TestSetTickCount(1000000);
    for (int step : {0, 20}) {
        SCOPED_TRACE(step);
        g_cursors.clear();
        view.step = step;
        w.world->BumpChangeStamp();
        RenderFrame(&view, clip, 0);
        int busy = 0;
        for (int k : g_cursors)
            busy += k == 128;
        // 60 sphere tests of 20 ms pass 480 ms long before the frame ends.
        EXPECT_EQ(busy > 0, step > 0);
        EXPECT_EQ(view.aborted, 0);
        int visible = 0;
        for (DesignObject* b : boxes)
            visible += b->GetRenderNode(0)->visible;
        EXPECT_GT(visible, 20);
        EXPECT_EQ(int32_t(w.Root()->GetRenderNode(0)->GetSorted().size()), visible);
    }
    TestReleaseClock();
    SetCursorKindHook = nullptr;
    clip->Destroy();
}

// A member that is not visible is neither sorted nor drawn; with the stamp unchanged the same
// members are drawn again in the same order.
TEST(RenderNodeTest, TheOrderLivesForOneChangeStamp)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* front = w.Box(-5, 50, 0, 10, 10);
    DesignObject* back = w.Box(-5, 150, 0, 10, 10);
    DesignObject* behind = w.Box(-5, -150, 0, 10, 10);
    for (DesignObject* o : {front, back, behind})
        w.Root()->AddChild(o);
    RenderTestView view(64, 48);
    view.world = w.world;
    view.Place(0, 0, 5, 0);
    view.eyeNode = w.Root()->GetRenderNode(0);
    view.SetOptions(kViewFills);
    Polygon2D* clip = Polygon2D::New();
    RenderFrame(&view, clip, 0);
    RenderNode* root = w.Root()->GetRenderNode(0);
    const std::vector<RenderNode*> want = {back->GetRenderNode(0), front->GetRenderNode(0)};
    EXPECT_EQ(root->GetSorted(), want);
    EXPECT_EQ(root->drawnCount, 2);
    // Moving the eye without raising the stamp keeps the cached order.
    view.Place(0, 300, 5, 0);
    RenderFrame(&view, clip, 0);
    EXPECT_EQ(root->GetSorted(), want);
    w.world->BumpChangeStamp();
    RenderFrame(&view, clip, 0);
    EXPECT_TRUE(root->GetSorted().empty()); // all three lie behind the eye now
    clip->Destroy();
}

// A refit drops the texture coordinates made for the old shape.
TEST(RenderNodeTest, RefittingDropsStaleTextureCoordinates)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 10, 10);
    w.Root()->AddChild(box);
    SurfaceRender* p = box->GetRenderNode(0)->GetPolygon(0);
    DynArray* m = p->GetTextureMapping(0);
    ASSERT_NE(m, nullptr);
    const int64_t stale[2] = {1, 2};
    m->Append(&stale);
    EXPECT_EQ(p->FindTextureMapping(0)->GetCount(), 1);
    box->Update();
    EXPECT_EQ(p->FindTextureMapping(0), nullptr);
}

// A node's bounds are the whole units around its polygons' corners: each corner's floor and
// ceiling, held to 16 bits; a corner naming no vertex does not count, and a node without one
// keeps the empty bounds.
TEST(RenderNodeTest, BoundsAreTheWholeUnitsAroundTheCorners)
{
    constexpr Fixed kOne = 0x10000;
    struct Case {
        const char* name;
        std::vector<FixedPoint3> vertices;
        std::vector<std::vector<uint16_t>> polygons;
    };
    const Case cases[] = {
        {"whole units", {{0, 0, 0}, {2 * kOne, 3 * kOne, -4 * kOne}, {kOne, -kOne, kOne}},
            {{0, 1, 2}}},
        {"fractions both ways",
            {{kOne / 2, -kOne / 2, 1}, {-3 * kOne - 1, 5 * kOne + 1, -1}, {7, -7, kOne - 1}},
            {{0, 1, 2}}},
        {"past sixteen bits", {{INT32_MAX, INT32_MIN, INT32_MAX - 5}, {0, 0, INT32_MIN + 7},
                                  {kOne, kOne, kOne}},
            {{0, 1, 2}}},
        {"corners shared and missing",
            {{kOne, kOne, kOne}, {-2 * kOne, kOne / 4, 0}, {kOne / 3, -kOne, 9 * kOne}},
            {{0, 1, 2}, {2, 1, 9, 0}, {7, 8, 9}}},
        {"no corner names a vertex", {{kOne, kOne, kOne}}, {{4, 5, 6}}},
        {"no polygons", {{kOne, kOne, kOne}}, {}},
    };
    auto whole = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignLayersWorld w({"L"}, 0);
        DesignObject* box = w.Box(0, 0, 0, 10, 10);
        box->localVertices->SetCount(int32_t(c.vertices.size()));
        for (size_t i = 0; i < c.vertices.size(); i++)
            box->localVertices->SetItem(int32_t(i), &c.vertices[i]);
        RenderNode node(box);
        int16_t want[6] = {32767, 32767, 32767, -32768, -32768, -32768};
        for (const std::vector<uint16_t>& polygon : c.polygons) {
            node.AddPolygon(polygon.data(), int32_t(polygon.size()), 0, nullptr);
            for (uint16_t i : polygon) {
                if (i >= c.vertices.size())
                    continue;
                const Fixed v[3] = {c.vertices[i].x, c.vertices[i].y, c.vertices[i].z};
                for (int a = 0; a < 3; a++) {
                    want[a] = std::min(want[a], whole(int64_t(std::floor(v[a] / 65536.0))));
                    want[a + 3] = std::max(want[a + 3], whole(int64_t(std::ceil(v[a] / 65536.0))));
                }
            }
        }
        node.ComputeBounds(kBoundsLocal);
        for (int a = 0; a < 6; a++)
            EXPECT_EQ(node.GetBounds()[a], want[a]) << "bound " << a;
        const bool empty = want[0] > want[3];
        for (int a = 0; a < 3; a++)
            EXPECT_EQ(node.GetLocalCentre()[a],
                empty ? 0 : int16_t((int32_t(want[a]) + want[a + 3]) >> 1))
                << "centre " << a;
        box->Destroy();
    }
}

// A polygon's normal is the object's own direction for the face where it gives one, else the
// turn of three corners spread round it (first, a quarter and half way), scaled to 32767 and
// packed with truncation; where neither gives a direction no polygon is made. A sum over every
// corner gives other answers for a warped face, rounds (3, 4, 0) to (154, 205, 0) and makes a
// polygon whose three sample corners lie on a line.
TEST(RenderNodeTest, NormalsComeFromTheObjectOrThreeCorners)
{
    constexpr Fixed k = 0x10000;
    struct Case {
        const char* name;
        std::vector<FixedPoint3> vertices;
        std::vector<int16_t> normal; // empty: no polygon is made
    };
    const Case cases[] = {
        {"tilted square", {{0, 0, 0}, {4 * k, -3 * k, 0}, {4 * k, -3 * k, 5 * k}, {0, 0, 5 * k}},
            {153, 204, 0}},
        {"warped quad", {{0, 0, 0}, {0, 10 * k, 0}, {10 * k, 10 * k, 4 * k}, {10 * k, 0, 0}},
            {-95, 0, 237}},
        {"samples on a line",
            {{0, 0, 0}, {k, 0, 0}, {2 * k, k, 0}, {3 * k, 0, 0}, {k, -2 * k, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignLayersWorld w({"L"}, 0);
        DesignObject* box = w.Box(0, 0, 0, 10, 10);
        box->localVertices->SetCount(int32_t(c.vertices.size()));
        std::vector<uint16_t> polygon;
        for (size_t i = 0; i < c.vertices.size(); i++) {
            box->localVertices->SetItem(int32_t(i), &c.vertices[i]);
            polygon.push_back(uint16_t(i));
        }
        RenderNode node(box);
        // A face the object has no direction of its own for.
        SurfaceRender* p = node.AddPolygon(polygon.data(), int32_t(polygon.size()), 1000, nullptr);
        if (c.normal.empty()) {
            EXPECT_EQ(p, nullptr);
            EXPECT_EQ(node.CountPolygons(), 0);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(std::vector<int16_t>(p->normal, p->normal + 3), c.normal);
        }
        box->Destroy();
    }
    // The object's own direction wins over its corners: an end cap of the box given a tilted
    // square's corners still faces along the box's axis.
    DesignLayersWorld w({"L"}, 0);
    DesignObject* box = w.Box(0, 0, 0, 10, 10);
    const int32_t cap = box->EndCapSurfaceIndex(1);
    ASSERT_GE(cap, 0);
    const FixedPoint3 own = box->SurfaceNormal(cap);
    ASSERT_FALSE(own.x == 0 && own.y == 0 && own.z == 0);
    const std::vector<FixedPoint3> tilted
        = {{0, 0, 0}, {4 * k, -3 * k, 0}, {4 * k, -3 * k, 5 * k}, {0, 0, 5 * k}};
    box->localVertices->SetCount(4);
    for (int32_t i = 0; i < 4; i++)
        box->localVertices->SetItem(i, &tilted[size_t(i)]);
    RenderNode node(box);
    const uint16_t square[4] = {0, 1, 2, 3};
    SurfaceRender* p = node.AddPolygon(square, 4, cap, nullptr);
    ASSERT_NE(p, nullptr);
    // The cap's direction is one of the axes.
    auto unit = [](Fixed v) { return int16_t(v > 0 ? 256 : v < 0 ? -256 : 0); };
    EXPECT_EQ(std::abs(unit(own.x)) + std::abs(unit(own.y)) + std::abs(unit(own.z)), 256);
    EXPECT_EQ(std::vector<int16_t>(p->normal, p->normal + 3),
        (std::vector<int16_t>{unit(own.x), unit(own.y), unit(own.z)}));
    box->Destroy();
}

// Polygons left with fewer than three corners go; the others stay in their order, and a
// dropped polygon's surface no longer names it as its record.
TEST(RenderNodeTest, DroppingEmptyPolygonsKeepsTheRestInOrder)
{
    struct Case {
        const char* name;
        std::vector<int> corners; // per polygon, in order
    };
    const Case cases[] = {
        {"none empty", {3, 4, 5}},
        {"first and last empty", {2, 3, 0, 4, 1}},
        {"all empty", {0, 1, 2}},
        {"no polygons", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignLayersWorld w({"L"}, 0);
        DesignObject* box = w.Box(0, 0, 0, 10, 10);
        RenderNode node(nullptr);
        std::vector<Surface*> surfaces;
        std::vector<int32_t> keptFaces;
        const uint16_t corners[5] = {0, 1, 2, 3, 4};
        for (size_t i = 0; i < c.corners.size(); i++) {
            Surface* s = box->GetSurface(int32_t(i));
            ASSERT_NE(s, nullptr);
            s->ClearRenderRecords();
            SurfaceRender* p = node.AddPolygon(corners, c.corners[i], int32_t(100 + i), s);
            s->AddRenderRecord(p);
            surfaces.push_back(s);
            if (c.corners[i] >= 3)
                keptFaces.push_back(int32_t(100 + i));
        }
        node.DropEmptyPolygons();
        ASSERT_EQ(node.CountPolygons(), int32_t(keptFaces.size()));
        for (int32_t k = 0; k < node.CountPolygons(); k++)
            EXPECT_EQ(node.GetPolygon(k)->face, keptFaces[size_t(k)]);
        for (size_t i = 0; i < surfaces.size(); i++) {
            SurfaceRender* record = surfaces[i]->GetRenderRecord();
            if (c.corners[i] >= 3) {
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->face, int32_t(100 + i));
            } else {
                EXPECT_EQ(record, nullptr);
            }
            // The box's own records went with ClearRenderRecords; the node's die with it.
            surfaces[i]->ClearRenderRecords();
        }
        box->Destroy();
    }
}

// A slice closes its cut with a cap made by chaining the polygons' cut segments. A mesh with a
// face missing leaves the chain open: the chaining stops after one round instead of running on,
// and the cap is made from the corners on the plane.
TEST(RenderNodeTest, CutSegmentsChainIntoTheCapAndAnOpenChainStops)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "one face missing" : "closed");
        TestWorld w;
        ModelObject* o = w.NewObject();
        MakeTetrahedron(o, {0, 0, 0}, F(64), open ? 3 : 4);
        // Keeps the part below z = 16: three cut edges, a triangular cap facing up.
        SlicePlane* s = o->NewSlice();
        s->Init(0, 0, F(-1), F(16));
        o->ApplySlice(s);
        SurfaceRender* cap = o->GetSurfacePolygon(o->SliceSurfaceIndex(0));
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->indices.size(), 3u);
        EXPECT_EQ(cap->normal[2], 256);
        for (uint16_t i : cap->indices)
            EXPECT_EQ(VertexAt(o->localVertices, i).z, F(16));
        o->Destroy();
    }
}

// The boundary tolerance of a face grows with the distance from its first vertex: a point just
// over a unit beyond a slanted face is outside when that vertex is 100 units away and on the
// boundary when it is 800 units away.
TEST(RenderNodeTest, FaceToleranceGrowsWithTheDistanceOfTheFirstVertex)
{
    struct Case {
        double size;
        int16_t point[3];
        int want;
    };
    const Case cases[] = {
        {150, {50, 50, 52}, kPointOutside},
        {1200, {400, 400, 402}, kPointNearFace},
        {150, {50, 50, 50}, kPointNearFace},
        {150, {20, 20, 20}, kPointInside},
    };
    for (const Case& c : cases) {
        TestWorld w;
        const double S = c.size;
        ModelObject* o = w.NewObject();
        MakeTetrahedron(o, {0, 0, 0}, F(S));
        w.Root()->AddChild(o);
        EXPECT_EQ(o->GetRenderNode(0)->ClassifyPoint(c.point[0], c.point[1], c.point[2]), c.want)
            << S << " " << c.point[2];
    }
}

// A space holding thousands of objects answers which it contains from a table: linked, taken
// out and linked again in a shuffled order, it answers as the plain list does, keeps the list
// in linking order and never holds an object twice.
TEST(RenderNodeTest, ContainedObjectsAnswerAsTheListThroughLinksAndUnlinks)
{
    std::vector<ModelObject> objects(3000);
    RenderNode node(nullptr);
    std::vector<ModelObject*> expected;
    std::mt19937 random(11);
    auto check = [&](const char* when) {
        ASSERT_EQ(node.CountContainedObjects(), int32_t(expected.size())) << when;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(node.GetContainedObject(int32_t(i)), expected[i]) << when << " " << i;
        for (ModelObject& o : objects)
            ASSERT_EQ(node.ContainsObject(&o),
                std::find(expected.begin(), expected.end(), &o) != expected.end())
                << when << " " << (&o - objects.data());
    };
    for (int round = 0; round < 6; ++round) {
        std::vector<ModelObject*> order;
        for (ModelObject& o : objects)
            order.push_back(&o);
        std::shuffle(order.begin(), order.end(), random);
        // Linking: some twice, which must not add them again.
        const size_t linking = round % 2 == 0 ? 2000 : 400;
        for (size_t i = 0; i < linking; ++i) {
            node.LinkObject(order[i]);
            if (std::find(expected.begin(), expected.end(), order[i]) == expected.end())
                expected.push_back(order[i]);
            if (i % 7 == 0)
                node.LinkObject(order[i]);
        }
        check("linked");
        // Taking most of them out, down below where the table is kept, in another order.
        std::shuffle(order.begin(), order.end(), random);
        const size_t leaving = round % 3 == 2 ? order.size() : order.size() * 3 / 4;
        for (size_t i = 0; i < leaving; ++i) {
            node.UnlinkObject(order[i]);
            expected.erase(
                std::remove(expected.begin(), expected.end(), order[i]), expected.end());
        }
        check("unlinked");
    }
}

} // namespace
