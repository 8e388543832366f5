// The model drawn through its render nodes onto offscreens of 8, 16 and 32 bits: a reviewed
// picture of a small scene at each depth, and properties that hold whatever the picture.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "RenderTestView.h"
#include "SceneParts.h"
#include "apps/gridwork/MediaServices.h"
#include "model/Layer.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Polygon2D.h"
#include "platform/PortFixture.h"
#include "model/SceneWalker.h"
#include "platform/ChunkStream.h"
#include "support/StreamBytes.h"
#include "win32/golden_util.h"

namespace {

constexpr int kW = 160, kH = 120;

class RenderSceneTest : public PortFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        // The pipeline first, so that the colour set-up builds the smooth-shading tables.
        InstallMediaServices();
        // Offscreens take the display's depth.
        UseDisplay(Depth());
        WindowOffscreen = NewOffscreen(kW, kH, Depth());
        ASSERT_EQ(WindowOffscreen->GetPixelMap().bitsPerPixel, Depth());
        SetFlashGraphicsEnabled(1);
    }
    void TearDown() override
    {
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        if (const PipelineServices* pipeline = GetPipelineServices())
            pipeline->freeShadeTables();
        RemoveMediaServices();
        PortFixture::TearDown();
    }
    virtual int Depth() const { return GetParam(); }

    void Render(RenderTestView* view)
    {
        Polygon2D* all = Polygon2D::New();
        Polygon2D* clip = all->IntersectRect({0, 0, kW, kH});
        ASSERT_NE(clip, nullptr);
        RenderFrame(view, clip, 0);
        clip->Destroy();
        all->Destroy();
    }
    TestImage Capture() const
    {
        TestImage im;
        im.width = kW;
        im.height = kH;
        im.pixels.resize(size_t(kW * kH));
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const RGB16 c = WindowOffscreen->GetPixel(x, y);
                im.pixels[size_t(y * kW + x)] = uint32_t(c.red >> 8) << 16
                    | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
            }
        return im;
    }
};

// A column of n sides about (x, y), smooth-shaded outside.
DesignObject* Column(
    const DesignLayersWorld& w, double x, double y, double radius, double height, int sides)
{
    DynArray* outline = RegularOutline(sides, radius);
    DesignObject* o = w.New();
    o->MakeExtrusion(3, 1, outline, 0, F(height));
    outline->Destroy();
    o->SetTranslation(F(x), F(y), F(0));
    o->SetShading(1, 2);
    return o;
}

// A room with two lights, a group of two boxes inside, a smooth column, a decal and an opening
// on its back wall, and a box outside seen through the opening.
struct RenderedScene {
    DesignLayersWorld w{{"Walls", "Things"}, 0};
    DesignObject* room = nullptr;
    DesignObject* group = nullptr;
    DesignObject* a = nullptr;
    DesignObject* b = nullptr;
    DesignObject* outside = nullptr;
    DesignObject* column = nullptr;
    SurfaceFeature* decal = nullptr;
    SurfaceFeature* opening = nullptr;

    RenderedScene()
    {
        ModelObject* root = w.Root();
        root->insideColor = {0x6000, 0x9000, 0xE000};
        room = w.Box(0, 0, 0, 200, 100);
        room->SetColor({0xC000, 0xB000, 0x9000}, 0xFFFF, 1);
        root->AddChild(room);
        room->SetLights(SunAndFill(0x5000));

        a = w.Box(50, 110, 0, 30, 40);
        a->SetColor({0xD000, 0x3000, 0x3000}, 0xFFFF, 1);
        b = w.Box(110, 130, 0, 30, 25);
        // Translucent: its far faces and the room show through it.
        b->SetColor({0x3000, 0xC000, 0x4000}, 0x8000, 1);
        a->SetLayer(&w.layers[1], 0);
        b->SetLayer(&w.layers[1], 0);
        group = w.Group();
        room->AddChild(group);
        group->AddChild(a);
        group->AddChild(b);
        column = Column(w, 138, 78, 10, 36, 12);
        column->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
        column->SetLayer(&w.layers[1], 0);
        room->AddChild(column);
        column->RelightTree();

        outside = w.Box(45, 240, 10, 40, 40);
        outside->SetColor({0xF000, 0xE000, 0x2000}, 0xFFFF, 1);
        root->AddChild(outside);
        LightList* outer = LightList::Create();
        auto* sky = new Light();
        sky->ClearDirection();
        sky->SetGray(0xFFFF);
        outer->Append(sky);
        root->SetLights(outer);

        Surface* back = FaceFacing(room, 0, 256, 0);
        if (back != nullptr) {
            decal = AddSquareFeature(back, 0, 20, 40, 30);
            decal->SetColor({0x2000, 0x2000, 0xA000}, 0xFFFF);
            opening = AddSquareFeature(back, 1, 110, 30, 50);
            opening->SetColor({0, 0, 0}, 0);
        }
    }
};

void LookFromDoor(RenderTestView* view, RenderedScene& s)
{
    view->world = s.w.world;
    view->Place(100, 10, 50, 0);
    view->eyeNode = s.room->GetRenderNode(0);
    view->SetOptions(kViewInnerSeeThrough | kViewSeeThrough | kViewFills | kViewFrames
        | kViewLighting | kViewVertexValues);
}

TEST_P(RenderSceneTest, SmallSceneMatchesItsReviewedPicture)
{
    RenderedScene s;
    ASSERT_NE(s.decal, nullptr);
    RenderTestView view(kW, kH);
    LookFromDoor(&view, s);
    Render(&view);
    golden::Compare(Capture(), ("render_scene_" + std::to_string(Depth()) + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Depths, RenderSceneTest, ::testing::Values(8, 16, 32));

// The same scene at 32 bits for the properties that do not depend on a picture.
class RenderPropertyTest : public RenderSceneTest {
protected:
    int Depth() const override { return 32; }
};

struct Placed {
    double x, y, z, size, height;
};

// Every pixel the nearer object covers when drawn alone keeps its colour when the farther one
// is drawn too, whatever their places: the bounds order alone gets the slab cases wrong, the
// contact planes put them right.
TEST_F(RenderPropertyTest, ANearerObjectAlwaysCoversAFartherOne)
{
    struct Case {
        const char* what;
        Placed nearer, farther;
    };
    const Case cases[] = {
        {"one behind the other", {80, 100, 20, 30, 30}, {70, 180, 10, 60, 60}},
        {"overlapping on the left", {40, 90, 30, 40, 20}, {60, 150, 20, 50, 50}},
        {"standing on a long floor slab", {90, 150, 0, 30, 40}, {20, 40, -20, 160, 20}},
        {"against a tall wall", {90, 120, 0, 30, 30}, {20, 150, -30, 160, 120}},
        {"small in front of a wide slab", {95, 60, 40, 10, 10}, {10, 100, 0, 180, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesignLayersWorld w({"Layer"}, 0);
        w.Root()->insideColor = {0xFFFF, 0xFFFF, 0xFFFF};
        DesignObject* n = w.Box(c.nearer.x, c.nearer.y, c.nearer.z, c.nearer.size, c.nearer.height);
        DesignObject* f
            = w.Box(c.farther.x, c.farther.y, c.farther.z, c.farther.size, c.farther.height);
        n->SetColor({0xE000, 0x1000, 0x1000}, 0xFFFF, 1);
        f->SetColor({0x1000, 0x1000, 0xE000}, 0xFFFF, 1);
        w.Root()->AddChild(f);
        w.Root()->AddChild(n);
        RenderTestView view(kW, kH);
        view.world = w.world;
        view.Place(100, -40, 60, 0);
        view.eyeNode = w.Root()->GetRenderNode(0);
        view.SetOptions(kViewFills | kViewFrames);
        f->SetHidden(1);
        Render(&view);
        const TestImage alone = Capture();
        f->SetHidden(0);
        Render(&view);
        const TestImage both = Capture();
        int covered = 0;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                if (alone.At(x, y) != 0xFFFFFF) {
                    covered++;
                    ASSERT_EQ(both.At(x, y), alone.At(x, y)) << x << "," << y;
                }
        EXPECT_GT(covered, 50);
    }
}

// A layer that is not rendered leaves the picture as if its objects were not there at all.
TEST_F(RenderPropertyTest, AHiddenLayerDrawsNothing)
{
    RenderTestView view(kW, kH);
    TestImage without;
    {
        RenderedScene s;
        s.group->RemoveChild(s.a);
        s.group->RemoveChild(s.b);
        s.a->Destroy();
        s.b->Destroy();
        s.room->RemoveChild(s.column);
        s.column->Destroy();
        LookFromDoor(&view, s);
        Render(&view);
        without = Capture();
    }
    RenderedScene s;
    s.w.layers[1].SetFlag(kLayerRendered, 0);
    s.w.Root()->ApplyLayerVisibility(&s.w.layers[1]);
    LookFromDoor(&view, s);
    Render(&view);
    const TestImage hidden = Capture();
    EXPECT_EQ(hidden.pixels, without.pixels);
    // Shown again, the boxes are drawn.
    s.w.layers[1].SetFlag(kLayerRendered, 1);
    s.w.Root()->ApplyLayerVisibility(&s.w.layers[1]);
    Render(&view);
    EXPECT_NE(Capture().pixels, without.pixels);
}

struct PickScene {
    RenderTestView* view;
};

int DrawForPick(void* context)
{
    auto* view = static_cast<RenderTestView*>(context);
    Polygon2D* clip = Polygon2D::New();
    RenderFrame(view, clip, 0);
    clip->Destroy();
    return 1;
}

// Picking a pixel answers the object whose colour was drawn there (and the decal's feature).
TEST_F(RenderPropertyTest, PickingAPixelAnswersTheObjectDrawnThere)
{
    RenderedScene s;
    RenderTestView view(kW, kH);
    LookFromDoor(&view, s);
    view.SetOptions(kViewFills); // base colours, no edges: one colour per object
    Render(&view);
    const TestImage shot = Capture();
    auto colourOf = [](const ModelColor& c) {
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    };
    struct Owner {
        uint32_t colour;
        void* object;
        void* feature;
    };
    const Owner owners[]
        = {{colourOf(s.a->outsideColor), s.a, nullptr}, {colourOf(s.b->outsideColor), s.b, nullptr},
            {colourOf(s.room->insideColor), s.room, nullptr},
            {colourOf(s.decal->color), s.room, s.decal}};
    int checked[4] = {0, 0, 0, 0};
    for (int y = 2; y < kH - 2; y += 3)
        for (int x = 2; x < kW - 2; x += 3) {
            const uint32_t c = shot.At(x, y);
            bool even = true;
            for (int dy = -2; dy <= 2; dy++)
                for (int dx = -2; dx <= 2; dx++)
                    even = even && shot.At(x + dx, y + dy) == c;
            if (!even)
                continue;
            for (int k = 0; k < 4; k++) {
                if (owners[k].colour != c)
                    continue;
                PickRecord got = {};
                PickByDrawing(DrawForPick, &view, x, y, &got);
                EXPECT_EQ(got.object, owners[k].object) << x << "," << y;
                EXPECT_EQ(got.featureData, owners[k].feature) << x << "," << y;
                checked[k]++;
            }
        }
    for (int k = 0; k < 4; k++)
        EXPECT_GT(checked[k], 3) << k;
}

// A view that notes how deep the draws were nested when each node was clipped.
class NestingView : public RenderTestView {
public:
    using RenderTestView::RenderTestView;
    int ClipSurfaces(RenderNode* node, int16_t code) override
    {
        deepest = std::max(deepest, RenderNestingDepth());
        return RenderTestView::ClipSurfaces(node, code);
    }
    int32_t deepest = 0;
};

TEST_F(RenderPropertyTest, OpeningsNestedThirtyDeepDrawOnly26Nestings)
{
    DesignLayersWorld w({"L"}, 0);
    std::vector<DesignObject*> rooms;
    ModelObject* outer = w.Root();
    for (int k = 29; k >= 0; k--) {
        const double h = 20 + 10 * k;
        DesignObject* room = w.Box(-h, -h, -h, 2 * h, 2 * h);
        outer->AddChild(room);
        // An opening larger than the whole back wall.
        RenderNode* node = room->GetRenderNode(0);
        for (int32_t i = 0; i < node->CountPolygons(); i++)
            if (node->GetPolygon(i)->worldNormal[1] == 256) {
                Surface* s = room->GetSurface(node->GetPolygon(i)->face);
                DynArray* square = OutlineList({{0, 0}, {0, 6 * h}, {6 * h, 6 * h}, {6 * h, 0}});
                SurfaceFeature* f = s->NewFeature();
                f->Init();
                f->MakePolygon(square, F(-3 * h), F(-3 * h));
                square->Destroy();
                s->AddFeature(f, 1);
                f->SetColor({0, 0, 0}, 0);
            }
        rooms.push_back(room);
        outer = room;
    }
    NestingView view(kW, kH);
    view.world = w.world;
    view.Place(0, 0, 0, 0);
    view.eyeNode = rooms.back()->GetRenderNode(0);
    view.SetOptions(kViewSeeThrough | kViewFills);
    Render(&view);
    EXPECT_EQ(view.deepest, 26);
    EXPECT_EQ(RenderNestingDepth(), 0);
    // The innermost 26 rooms were looked at, the outer four never.
    int seen = 0;
    for (DesignObject* r : rooms)
        seen += r->GetRenderNode(0)->changeStamp == w.world->changeStamp;
    EXPECT_EQ(seen, 26);
}

// Fog on a flat face: an amount of 0x8000 keeps r = 0x7FFF of an opaque white and adds the fog
// colour; from 0xF000 the face takes the fog colour; below 0x1000 nothing changes.
TEST_F(RenderPropertyTest, FogScalesTheColourAndAddsTheFogColour)
{
    DesignLayersWorld w({"L"}, 0);
    DesignObject* box = w.Box(-40, 60, -40, 80, 80);
    box->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
    w.Root()->AddChild(box);
    RenderTestView view(kW, kH);
    view.world = w.world;
    view.Place(0, 0, 0, 0);
    view.eyeNode = w.Root()->GetRenderNode(0);
    view.SetOptions(kViewFills);
    Render(&view);
    SurfaceRender* front = nullptr;
    RenderNode* node = box->GetRenderNode(0);
    for (int32_t k = 0; k < node->CountPolygons(); k++)
        if (node->GetPolygon(k)->worldNormal[1] == -256)
            front = node->GetPolygon(k);
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->facing, 2);
    view.SetOptions(kViewFills | kViewFog);
    struct Case {
        uint32_t amount;
        uint32_t want;
    };
    const Case cases[]
        = {{0x8000, 0x8F9FAF}, {0xF000, 0x102030}, {0xFFFF, 0x102030}, {0x0FFF, 0xFFFFFF}};
    for (const Case& c : cases) {
        Polygon2D* all = Polygon2D::New();
        Polygon2D* clip = all->IntersectRect({0, 0, kW, kH});
        const uint32_t fogA = 0x1000 | (0x2000u << 16), fogB = 0x3000 | (c.amount << 16);
        EXPECT_EQ(front->DrawFace(&view, clip, 0, nullptr, nullptr, fogA, fogB), 1);
        clip->Destroy();
        all->Destroy();
        EXPECT_EQ(Capture().At(kW / 2, kH / 2), c.want) << std::hex << c.amount;
    }
}

} // namespace

namespace {

// The 8-bit value of a channel at a shade level, as the shade tables darken it.
int Darken(int v, int level) { return (v * (31 - level) + 15) / 31; }

// Every pixel well inside a smooth face lies between the shades of its corners, and the face is
// not one flat colour when its corners differ.
TEST_F(RenderPropertyTest, ASmoothFacesPixelsLieBetweenItsCornerShades)
{
    DesignLayersWorld w({"L"}, 0);
    w.Root()->insideColor = {0, 0, 0};
    DesignObject* column = Column(w, 0, 80, 30, 60, 10);
    column->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
    w.Root()->AddChild(column);
    LightList* lights = LightList::Create();
    auto* sun = new Light();
    sun->SetDirection(200, -150, 60);
    sun->SetGray(0xFFFF);
    lights->Append(sun);
    w.Root()->SetLights(lights);
    column->RelightTree();
    RenderTestView view(kW, kH);
    view.world = w.world;
    view.Place(0, -10, 30, 0);
    view.eyeNode = w.Root()->GetRenderNode(0);
    view.SetOptions(kViewFills | kViewLighting | kViewVertexValues);
    Render(&view);
    const TestImage shot = Capture();
    RenderNode* node = column->GetRenderNode(0);
    int faces = 0, graded = 0;
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        if (p->skip || p->facing != 2 || p->worldNormal[2] != 0)
            continue;
        const std::vector<int32_t>* shades = p->GetVertexShades(2);
        ASSERT_NE(shades, nullptr);
        ASSERT_EQ(shades->size(), p->indices.size());
        const int lo = *std::min_element(shades->begin(), shades->end());
        const int hi = *std::max_element(shades->begin(), shades->end());
        std::vector<IntPoint> poly;
        for (int16_t i : p->drawIndices)
            poly.push_back(node->screenPoints[size_t(i)]);
        std::vector<IntPoint> turned(poly.rbegin(), poly.rend());
        auto inside = [&](int x, int y) {
            return PointInConvexPolygon(x, y, poly.data(), int(poly.size())) == 1
                || PointInConvexPolygon(x, y, turned.data(), int(turned.size())) == 1;
        };
        std::vector<uint32_t> seen;
        for (int y = 1; y < kH - 1; y++)
            for (int x = 1; x < kW - 1; x++) {
                bool deep = true;
                for (int d = -1; d <= 1 && deep; d++)
                    deep = inside(x + d, y) && inside(x, y + d);
                if (!deep)
                    continue;
                const uint32_t c = shot.At(x, y);
                const int v = int(c & 0xFF);
                EXPECT_EQ(c, uint32_t(v) * 0x010101) << x << "," << y;
                EXPECT_LE(v, Darken(255, lo)) << x << "," << y;
                EXPECT_GE(v, Darken(255, hi)) << x << "," << y;
                if (std::find(seen.begin(), seen.end(), c) == seen.end())
                    seen.push_back(c);
            }
        if (seen.empty())
            continue;
        faces++;
        if (hi - lo >= 2) {
            EXPECT_GE(seen.size(), 2u) << "face " << k << " is flat";
            graded++;
        }
    }
    EXPECT_GE(faces, 3);
    EXPECT_GE(graded, 1);
}

// Through the opening in the back wall the box outside shows as it would with nothing between;
// with the opening hidden in the 3-D view the wall covers it.
TEST_F(RenderPropertyTest, AnOpeningShowsWhatLiesBehindIt)
{
    RenderedScene s;
    ASSERT_NE(s.opening, nullptr);
    // The things in the room would stand in front of the opening.
    s.w.layers[1].SetFlag(kLayerRendered, 0);
    s.w.Root()->ApplyLayerVisibility(&s.w.layers[1]);
    RenderTestView view(kW, kH);
    LookFromDoor(&view, s);
    view.SetOptions(kViewSeeThrough | kViewFills | kViewLighting);
    Render(&view);
    const TestImage full = Capture();
    ASSERT_EQ(s.opening->screenPoints.size(), 4u);
    const std::vector<IntPoint> hole = s.opening->screenPoints;
    std::vector<IntPoint> turned(hole.rbegin(), hole.rend());
    auto inHole = [&](int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (PointInConvexPolygon(x + dx, y + dy, hole.data(), 4) != 1
                    && PointInConvexPolygon(x + dx, y + dy, turned.data(), 4) != 1)
                    return false;
        return true;
    };
    // The box outside alone, seen from the same place.
    s.room->SetHidden(1);
    s.w.world->BumpChangeStamp();
    view.eyeNode = s.w.Root()->GetRenderNode(0);
    Render(&view);
    const TestImage alone = Capture();
    const uint32_t sky = full.At(0, 0) == alone.At(0, 0) ? alone.At(0, 0) : 0x6090E0;
    int shown = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            if (inHole(x, y)) {
                EXPECT_EQ(full.At(x, y), alone.At(x, y)) << x << "," << y;
                shown += alone.At(x, y) != sky;
            }
    EXPECT_GT(shown, 20);
    // Hidden in the 3-D view, the opening shows the wall.
    s.room->SetHidden(0);
    s.opening->hidden3D = 1;
    s.w.world->BumpChangeStamp();
    view.eyeNode = s.room->GetRenderNode(0);
    Render(&view);
    const TestImage walled = Capture();
    int wall = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++)
            if (inHole(x, y))
                wall += walled.At(x, y) != alone.At(x, y);
    EXPECT_GT(wall, shown / 2);
}

} // namespace

namespace {

// A through decal on a neighbour's face that lies on a room's wall shows on that wall once the
// two faces are linked: the wall draws the faces stacked on it and their features; unlinked,
// the neighbour stays behind the wall.
TEST_F(RenderPropertyTest, FeaturesOfLinkedFacesShowOnTheWall)
{
    auto count = [this](bool link) {
        DesignLayersWorld w({"L"}, 0);
        DesignObject* room = w.Box(0, 0, 0, 100, 60);
        room->SetColor({0xC000, 0xC000, 0xC000}, 0xFFFF, 1);
        DesignObject* next = w.Box(100, 30, 10, 40, 40);
        w.Root()->AddChild(room);
        w.Root()->AddChild(next);
        auto faceIndex = [](ModelObject* o, int16_t nx) {
            RenderNode* node = o->GetRenderNode(0);
            for (int32_t k = 0; k < node->CountPolygons(); k++)
                if (node->GetPolygon(k)->worldNormal[0] == nx)
                    return node->GetPolygon(k)->face;
            return int32_t(-1);
        };
        const int32_t wallFace = faceIndex(room, 256), nextFace = faceIndex(next, -256);
        Surface* face = FaceFacing(next, -256, 0, 0);
        EXPECT_NE(face, nullptr);
        if (face == nullptr || wallFace < 0 || nextFace < 0)
            return -1;
        SurfaceFeature* decal = AddSquareFeature(face, 1, 10, 10, 20);
        decal->SetColor({0xF000, 0x1000, 0xF000}, 0xFFFF);
        if (link)
            room->ConnectSurfaces(wallFace, next, nextFace);
        RenderTestView view(kW, kH);
        view.world = w.world;
        view.Place(20, 50, 30, M_PI / 2);
        view.eyeNode = room->GetRenderNode(0);
        view.SetOptions(kViewSeeThrough | kViewStacks | kViewFills);
        Render(&view);
        const TestImage shot = Capture();
        int n = 0;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                n += shot.At(x, y) == 0xF010F0;
        return n;
    };
    EXPECT_EQ(count(false), 0);
    EXPECT_GT(count(true), 100);
}

} // namespace

namespace {

// ---- An opened model against the one it was written from ----

// Everything a reader of an object's geometry looks at, over the whole tree in member order:
// kind, bounds, vertices, render records, contacts (by the other node's place in the tree) and
// every surface's frame and outline.
std::vector<std::string> OpenedGeometryFigures(ModelObject* root)
{
    std::map<const RenderNode*, std::string> place;
    std::vector<std::pair<std::string, ModelObject*>> objects;
    std::function<void(ModelObject*, const std::string&)> walk = [&](ModelObject* o,
                                                                   const std::string& at) {
        objects.emplace_back(at, o);
        for (int32_t k = 0; k < o->CountRenderNodes(); ++k)
            place[o->GetRenderNode(k)] = at + "#" + std::to_string(k);
        for (int32_t i = 0; i < o->CountMembers(); ++i)
            walk(o->GetMember(i), at + "/" + std::to_string(i));
    };
    walk(root, "");
    auto points = [](const DynArray* list) {
        std::string s;
        for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
            FixedPoint3 p = {0, 0, 0};
            list->GetItem(i, &p);
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
        }
        return s;
    };
    std::vector<std::string> out;
    for (const auto& [at, o] : objects) {
        std::string head = at + " kind " + std::to_string(o->kind) + " bounds";
        for (int a = 0; a < 6; ++a)
            head += " " + std::to_string(o->localBounds[a]) + "/" + std::to_string(o->worldBounds[a]);
        out.push_back(head);
        out.push_back(at + " local" + points(o->localVertices));
        out.push_back(at + " world" + points(o->worldVertices));
        for (int32_t k = 0; k < o->CountRenderNodes(); ++k) {
            RenderNode* node = o->GetRenderNode(k);
            for (int32_t i = 0; i < node->CountPolygons(); ++i) {
                const SurfaceRender* r = node->GetPolygon(i);
                std::string s = place[node] + " face " + std::to_string(r->face) + " normal "
                    + std::to_string(r->normal[0]) + "," + std::to_string(r->normal[1]) + ","
                    + std::to_string(r->normal[2]) + " corners";
                for (uint16_t index : r->indices)
                    s += " " + std::to_string(index);
                out.push_back(s);
            }
            for (const RenderNode::Contact& c : node->GetContacts())
                out.push_back(place[node] + " meets " + place[c.other] + " at "
                    + std::to_string(c.point[0]) + "," + std::to_string(c.point[1]) + ","
                    + std::to_string(c.point[2]) + " facing " + std::to_string(c.normal[0]) + ","
                    + std::to_string(c.normal[1]) + "," + std::to_string(c.normal[2]));
        }
        for (int32_t f = 0; f < o->CountSurfaces(); ++f) {
            const Surface* s = o->FindSurface(f);
            if (s == nullptr)
                continue;
            const FixedPoint3 origin = s->GetFrame()->Apply({0, 0, 0});
            const FixedPoint3 across = s->GetFrame()->Apply({kFixedOne, 0, 0});
            const FixedPoint3 up = s->GetFrame()->Apply({0, kFixedOne, 0});
            std::string line = at + " surface " + std::to_string(f) + " frame";
            for (const FixedPoint3& p : {origin, across, up})
                line += " " + std::to_string(p.x) + "," + std::to_string(p.y) + ","
                    + std::to_string(p.z);
            line += " outline";
            for (int32_t i = 0; s->GetOutline() != nullptr && i < s->GetOutline()->GetCount(); ++i) {
                FixedPoint2 p = {0, 0};
                s->GetOutline()->GetItem(i, &p);
                line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            }
            out.push_back(line);
        }
    }
    return out;
}

// The export walk, call by call with every value the map writer takes.
class OpenedGeometryWalker : public SceneWalker {
public:
    std::vector<std::string> log;
    int BeginGroup(DynArray* v, ColorPair in, ColorPair out, int32_t layer) override
    {
        std::string s = "group " + std::to_string(layer) + Colours(in, out);
        for (int32_t i = 0; v != nullptr && i < v->GetCount(); ++i) {
            FixedPoint3 p = {0, 0, 0};
            v->GetItem(i, &p);
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
        }
        log.push_back(s);
        return 0;
    }
    int EndGroup() override
    {
        log.push_back("end group");
        return 0;
    }
    int BeginSurface(
        DynArray* indices, ColorPair in, ColorPair out, Fixed nx, Fixed ny, Fixed nz) override
    {
        std::string s = "surface" + Colours(in, out) + " normal " + std::to_string(nx) + ","
            + std::to_string(ny) + "," + std::to_string(nz) + " corners";
        for (int32_t i = 0; indices != nullptr && i < indices->GetCount(); i++) {
            int16_t index = 0;
            indices->GetItem(i, &index);
            s += " " + std::to_string(uint16_t(index));
        }
        log.push_back(s);
        return 0;
    }
    int AddPolygon(DynArray* points, uint32_t a, uint32_t b, int32_t side, int32_t kind) override
    {
        std::string s = "polygon " + std::to_string(a) + " " + std::to_string(b) + " "
            + std::to_string(side) + " " + std::to_string(kind);
        for (int32_t i = 0; points != nullptr && i < points->GetCount(); ++i) {
            FixedPoint3 p = {0, 0, 0};
            points->GetItem(i, &p);
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
        }
        log.push_back(s);
        return 0;
    }

private:
    static std::string Colours(ColorPair in, ColorPair out)
    {
        return " " + std::to_string(in.a) + "/" + std::to_string(in.b) + " "
            + std::to_string(out.a) + "/" + std::to_string(out.b);
    }
};

// An object's place in its tree, for comparing what two trees answer.
std::string OpenedGeometryPlace(ModelObject* root, const void* object)
{
    if (object == nullptr)
        return "none";
    if (object == root)
        return "root";
    for (int32_t i = 0; i < root->CountMembers(); ++i) {
        ModelObject* m = root->GetMember(i);
        if (m == object)
            return "/" + std::to_string(i);
        const std::string inner = OpenedGeometryPlace(m, object);
        if (inner != "none")
            return "/" + std::to_string(i) + inner;
    }
    return "none";
}

// The file keeps 8 bits of each colour channel and the high byte of an opacity: the built
// model is brought to what its file holds, so that only the geometry can differ.
void OpenedGeometryKeepStored(ModelObject* o)
{
    auto round = [](ModelColor& c) {
        c.red &= 0xFF00;
        c.green &= 0xFF00;
        c.blue &= 0xFF00;
    };
    round(o->insideColor);
    round(o->outsideColor);
    o->opacity = StoredOpacity(o->opacity);
    for (int32_t f = 0; f < o->CountSurfaces(); ++f) {
        Surface* s = o->FindSurface(f);
        if (s == nullptr)
            continue;
        round(s->insideColor);
        round(s->outsideColor);
        s->opacity = StoredOpacity(s->opacity);
        for (int side = 0; side < 3; ++side)
            for (int32_t i = 0; i < s->CountFeatures(side); ++i) {
                SurfaceFeature* feature = s->GetFeature(side, i);
                ModelColor c = feature->color;
                round(c);
                feature->SetColor(c, StoredOpacity(feature->opacity));
            }
    }
    for (int32_t i = 0; i < o->CountMembers(); ++i)
        OpenedGeometryKeepStored(o->GetMember(i));
}

// A model written and read back is, to everything that looks at it, the model that was built
// and placed object by object: the same bounds, records, contacts and surface placements, the
// same export walk, the same picture and the same object under every pixel.
TEST_F(RenderPropertyTest, AnOpenedModelDrawsPicksBoundsAndExportsAsTheBuiltOne)
{
    RenderedScene built;
    OpenedGeometryKeepStored(built.w.Root());
    built.w.Root()->PropagateColor();
    ChunkStream written(1);
    ASSERT_EQ(built.w.Root()->TransferRoot(&written), 0);
    DesignLayersWorld opened({"Walls", "Things"}, 0);
    ChunkStream read(1);
    streambytes::Load(read, streambytes::Contents(written));
    ASSERT_EQ(ReadRootBody(&read, opened.world), 0);
    ModelObject* builtRoot = built.w.Root();
    ModelObject* openedRoot = opened.Root();
    ASSERT_EQ(openedRoot->CountObjects(1), builtRoot->CountObjects(1));

    EXPECT_EQ(OpenedGeometryFigures(openedRoot), OpenedGeometryFigures(builtRoot));

    OpenedGeometryWalker builtWalk, openedWalk;
    static_cast<DesignObject*>(builtRoot)->Export(&builtWalk);
    static_cast<DesignObject*>(openedRoot)->Export(&openedWalk);
    EXPECT_GT(builtWalk.log.size(), 20u);
    EXPECT_EQ(openedWalk.log, builtWalk.log);

    // The room is the first member in both trees: the eye stands in it.
    RenderTestView builtView(kW, kH), openedView(kW, kH);
    LookFromDoor(&builtView, built);
    openedView.world = opened.world;
    openedView.Place(100, 10, 50, 0);
    openedView.eyeNode = openedRoot->GetMember(0)->GetRenderNode(0);
    openedView.SetOptions(kViewInnerSeeThrough | kViewSeeThrough | kViewFills | kViewFrames
        | kViewLighting | kViewVertexValues);
    Render(&builtView);
    const TestImage builtShot = Capture();
    Render(&openedView);
    const TestImage openedShot = Capture();
    EXPECT_EQ(openedShot.pixels, builtShot.pixels);

    int picked = 0;
    for (int y = 4; y < kH; y += 9)
        for (int x = 4; x < kW; x += 9) {
            PickRecord builtPick = {}, openedPick = {};
            PickByDrawing(DrawForPick, &builtView, x, y, &builtPick);
            PickByDrawing(DrawForPick, &openedView, x, y, &openedPick);
            EXPECT_EQ(OpenedGeometryPlace(openedRoot, openedPick.object),
                OpenedGeometryPlace(builtRoot, builtPick.object))
                << x << "," << y;
            EXPECT_EQ(openedPick.surface, builtPick.surface) << x << "," << y;
            EXPECT_EQ(openedPick.side, builtPick.side) << x << "," << y;
            picked += builtPick.object != nullptr;
        }
    EXPECT_GT(picked, 50);
}

} // namespace
