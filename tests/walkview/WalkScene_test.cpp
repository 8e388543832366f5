// The observer drawing a small textured level: reviewed pictures from three places at 8, 16 and
// 32 bits, and properties of the drawing that hold whatever the pictures show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WalkTestSupport.h"
#include "tests/walkview/SoundRecords.h"
#include "bench/walkview/WalkLevel.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/SoundServices.h"
#include "model/TextureRenderer.h"
#include "platform/Polygon2D.h"
#include "win32/golden_util.h"
#include "walkview/DepthBuffer.h"
#include "walkview/Observer.h"
#include "walkview/ObserverView.h"
#include "walkview/SurfaceTextureCoords.h"
#include "walkview/WalkPick.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int kSceneW = 160, kSceneH = 120;

constexpr int kLevelView = kRenderSeeThroughOuter | kRenderSeeThroughInner | kRenderFills
    | kRenderShaded | kRenderTextures;

struct Placement {
    const char* name;
    int16_t at[3];
    int16_t heading;
};

const Placement kPlaces[] = {
    {"doorway", {30, 100, 50}, 192}, // looking along +x through the doorway into room B
    {"decal", {100, 20, 60}, 0}, // looking along +y at the back wall and its decal
    {"back", {290, 100, 45}, 64}, // from room B back through the doorway into room A
};

class WalkLevelTest : public WalkFixture {
protected:
    virtual int Depth() const { return 32; }
    void SetUp() override
    {
        WalkFixture::SetUp();
        UseWalkDisplay(Depth());
        InstallSurfaceTextureCoords();
        WindowOffscreen = NewOffscreen(kSceneW, kSceneH, Depth());
        SetFlashGraphicsEnabled(1);
        level = new walklevel::Level();
        observer = new Observer();
        ASSERT_EQ(observer->Init(level->world), 0);
        observer->SetViewSize(kSceneW / 2, kSceneH / 2);
        observer->SetLens(15, 35);
        observer->SetRenderFlags(kLevelView);
    }
    void TearDown() override
    {
        observer->Destroy();
        delete level;
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        ComputeSurfaceTextureCoordsHook = nullptr;
        // A frame drawn with the full depth buffer keeps it; the next start-up forgets it.
        FreeDepthBuffers(kFreeFullDepthBuffer);
        WalkFixture::TearDown();
    }
    void Place(const Placement& p)
    {
        observer->SetPosition(p.at);
        observer->SetAngles(0, 0, p.heading);
    }
    TestImage Frame()
    {
        observer->Render(0);
        TestImage im;
        im.width = kSceneW;
        im.height = kSceneH;
        im.pixels.resize(size_t(kSceneW * kSceneH));
        for (int y = 0; y < kSceneH; y++)
            for (int x = 0; x < kSceneW; x++)
                im.pixels[size_t(y * kSceneW + x)] = Packed(WindowOffscreen->GetPixel(x, y));
        return im;
    }

    walklevel::Level* level = nullptr;
    Observer* observer = nullptr;
};

class WalkSceneTest : public WalkLevelTest, public ::testing::WithParamInterface<int> {
protected:
    int Depth() const override { return GetParam(); }
};

TEST_P(WalkSceneTest, ThreePlacesMatchTheirReviewedPictures)
{
    ASSERT_NE(level->doorA, nullptr);
    ASSERT_NE(level->doorB, nullptr);
    ASSERT_NE(level->decal, nullptr);
    for (const Placement& p : kPlaces) {
        Place(p);
        const std::string name
            = std::string("walk_") + p.name + "_" + std::to_string(GetParam()) + ".png";
        golden::Compare(Frame(), name.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, WalkSceneTest, ::testing::Values(8, 16, 32));

// What lies under the pointer, found by drawing the observer's frame in pick mode, and the
// label its tooltip shows: the decal's own, else its wall's, else the room's.
TEST_F(WalkLevelTest, PicksSurfacesAndFeaturesWithTheirLabels)
{
    ASSERT_NE(level->decal, nullptr);
    Place(kPlaces[1]);
    Frame();
    WalkPickResult decal, wall;
    std::vector<WalkPickResult> walls;
    int decalHits = 0;
    for (int y = 1; y < kSceneH; y += 3)
        for (int x = 1; x < kSceneW; x += 3) {
            WalkPickResult p;
            if (WalkPick(observer, x, y, &p) != 1)
                continue;
            EXPECT_GE(p.surface, 0) << x << "," << y;
            if (p.feature == level->decal) {
                EXPECT_EQ(p.object, level->roomA) << x << "," << y;
                EXPECT_EQ(p.side, 0) << x << "," << y << ": seen from inside";
                decal = p;
                decalHits++;
            } else if (p.object == level->roomA && p.feature == nullptr) {
                walls.push_back(p);
            }
        }
    // The decal covers 40 x 30 of the back wall's 200 x 100 seen from 80 away.
    EXPECT_GT(decalHits, 20);
    EXPECT_GT(int(walls.size()), decalHits);
    ASSERT_NE(decal.object, nullptr);
    for (const WalkPickResult& p : walls)
        if (p.surface != decal.surface)
            wall = p;
    ASSERT_NE(wall.object, nullptr) << "another wall of room A is in view";
    Surface* back = level->roomA->FindSurface(decal.surface);
    ASSERT_NE(back, nullptr);

    auto label = [](AttributeList* list, const char* text) {
        ASSERT_EQ(list->Add(kAttributeText, text, uint32_t(std::strlen(text)), "x", 1), 1);
    };
    std::string text;
    EXPECT_EQ(WalkHoverLabel(decal, &text), nullptr) << "nothing labelled yet";
    EXPECT_EQ(text, "");
    label(level->roomA->GetAttributes(), "Room A");
    EXPECT_EQ(WalkHoverLabel(decal, &text), level->roomA);
    EXPECT_EQ(text, "Room A");
    label(back->GetAttributes(), "Back wall");
    EXPECT_EQ(WalkHoverLabel(decal, &text), back);
    EXPECT_EQ(text, "Back wall");
    label(level->decal->attributes, "Poster");
    EXPECT_EQ(WalkHoverLabel(decal, &text), level->decal);
    EXPECT_EQ(text, "Poster");
    // Another wall: the room's label.
    EXPECT_EQ(WalkHoverLabel(wall, &text), level->roomA);
    EXPECT_EQ(text, "Room A");
    // Nothing picked: no label.
    EXPECT_EQ(WalkHoverLabel(WalkPickResult{}, &text), nullptr);
}

} // namespace

namespace {

// The frame with one object hidden and shown again: nothing it draws may show when it lies
// behind the eye, wholly or crossing the eye's plane off to the side.
TEST_F(WalkLevelTest, ObjectsBehindTheEyeDrawNothing)
{
    struct Case {
        const char* what;
        double x, y, z, size, height;
    } cases[] = {
        {"wholly behind", 90, 10, 30, 20, 20},
        {"across the eye's plane, off to the side", 5, 50, 30, 20, 20},
        {"close behind, larger than the view", 40, 40, 0, 15, 100},
    };
    observer->SetRenderFlags(kLevelView & ~kRenderTextures);
    for (const Case& c : cases) {
        DesignObject* box = level->Box(c.x, c.y, c.z, c.size, c.height);
        box->SetColor({0xFFFF, 0, 0}, 0xFFFF, 1);
        level->roomA->AddChild(box);
        Place({"", {100, 60, 50}, 0});
        box->hidden = 1;
        level->world->BumpChangeStamp();
        const TestImage without = Frame();
        box->hidden = 0;
        level->world->BumpChangeStamp();
        const TestImage with = Frame();
        int differ = 0;
        for (size_t i = 0; i < with.pixels.size(); i++)
            differ += with.pixels[i] != without.pixels[i];
        EXPECT_EQ(differ, 0) << c.what;
        // The same box ahead of the eye does show.
        Place({"", {100, 60, 50}, 128});
        EXPECT_NE(Frame().pixels, without.pixels) << c.what;
        level->roomA->RemoveChild(box);
        box->Destroy();
    }
}

// A step of one unit moves the edges of the flat-coloured walls by at most a pixel or two:
// every pixel that changes lies next to an edge of the frame before.
TEST_F(WalkLevelTest, OneUnitStepsChangeOnlyABandAlongTheEdges)
{
    observer->SetRenderFlags(kLevelView & ~kRenderTextures);
    struct Step {
        const char* what;
        int16_t from[3];
        int16_t heading;
        int16_t by[3];
    } steps[] = {
        {"forward", {100, 20, 50}, 0, {0, 1, 0}},
        {"sideways", {100, 20, 50}, 0, {1, 0, 0}},
        {"up", {100, 20, 50}, 0, {0, 0, 1}},
        {"along y at an angle, near a corner", {30, 170, 20}, 20, {0, 1, 0}},
    };
    constexpr int kBand = 2;
    for (const Step& s : steps) {
        Place({"", {s.from[0], s.from[1], s.from[2]}, s.heading});
        const TestImage before = Frame();
        const int16_t to[3] = {int16_t(s.from[0] + s.by[0]), int16_t(s.from[1] + s.by[1]),
            int16_t(s.from[2] + s.by[2])};
        Place({"", {to[0], to[1], to[2]}, s.heading});
        const TestImage after = Frame();
        int changed = 0, outside = 0;
        for (int y = 0; y < kSceneH; y++)
            for (int x = 0; x < kSceneW; x++) {
                if (after.At(x, y) == before.At(x, y))
                    continue;
                changed++;
                bool nearEdge = false;
                for (int dy = -kBand; dy <= kBand && !nearEdge; dy++)
                    for (int dx = -kBand; dx <= kBand && !nearEdge; dx++) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < kSceneW && ny < kSceneH
                            && before.At(nx, ny) != before.At(x, y))
                            nearEdge = true;
                    }
                outside += !nearEdge;
            }
        EXPECT_GT(changed, 0) << s.what;
        EXPECT_EQ(outside, 0) << s.what << ": " << changed << " pixels changed";
    }
}

// The floor seen at a grazing angle with a texture whose texels tell where they are: each pixel
// shows a texel within two of those the pixel covers exactly (plus half the pixel's footprint,
// as corners project to whole pixels), worked out by casting rays in doubles through the
// observer's projection and the floor's own texture mapping. The rows are mirrored within the
// image's width times the texture's scale factor (its repeat along the width): a factor of 1.5
// shifts them by half the image.
TEST_F(WalkLevelTest, GrazingFloorKeepsCloseToTheExactMappingThroughThePipeline)
{
    for (const double factor : {1.0, 1.5}) {
        SCOPED_TRACE(factor);
        constexpr int kTexture = 32;
        const double mirrorSize = std::round(kTexture * factor);
        TextureEntry* marked = walklevel::PaintedTexture(
            kTexture, [](int u, int v) { return walklevel::Rgb(u * 8, 0x80, v * 8); });
        marked->flags[1] = 0; // unlit: texels keep their colours
        marked->repeatX = Fixed(factor * 65536);
        Surface* floor = walklevel::FaceFacing(level->roomA, 0, 0, -256);
        ASSERT_NE(floor, nullptr);
        floor->SetTexture(marked, 0);
        SurfaceRender* record = floor->GetRenderRecord();
        ASSERT_NE(record, nullptr);
        const DynArray* mapping = floor->GetMapping(0);
        ASSERT_NE(mapping, nullptr);
        ASSERT_GE(mapping->GetCount(), 3);
        // The affine map from floor (x, y) to texture (u, v), from three corners.
        double P[3][4];
        for (int i = 0; i < 3; i++) {
            FixedPoint3 w;
            level->roomA->worldVertices->GetItem(record->indices[size_t(i)], &w);
            TexCoord t;
            mapping->GetItem(i, &t);
            P[i][0] = w.x / 65536.0;
            P[i][1] = w.y / 65536.0;
            // As drawn: u mirrored for the inside, v mirrored within the image's scaled width.
            P[i][2] = (kTexture - 1) - t.u / 65536.0;
            P[i][3] = (mirrorSize - 1) - t.v / 65536.0;
        }
        const double ax = P[1][0] - P[0][0], ay = P[1][1] - P[0][1];
        const double bx = P[2][0] - P[0][0], by = P[2][1] - P[0][1];
        const double det = ax * by - ay * bx;
        ASSERT_NE(det, 0.0);
        auto texAt = [&](double x, double y, int k) {
            const double dx = x - P[0][0], dy = y - P[0][1];
            const double s = (dx * by - dy * bx) / det, t = (ax * dy - ay * dx) / det;
            return P[0][k] + s * (P[1][k] - P[0][k]) + t * (P[2][k] - P[0][k]);
        };
        const int16_t eye[3] = {100, 5, 3};
        Place({"", {eye[0], eye[1], eye[2]}, 0});
        const TestImage im = Frame();
        const double d = observer->projDistance, cx = kSceneW / 2, cy = kSceneH / 2;
        double worst = 0;
        int checked = 0;
        for (int py = int(cy) + 3; py < kSceneH; py++)
            for (int px = 0; px < kSceneW; px++) {
                const uint32_t c = im.At(px, py);
                if (((c >> 8) & 0xFF) < 0x78 || ((c >> 8) & 0xFF) > 0x88)
                    continue;
                double umin = 1e9, umax = -1e9, vmin = 1e9, vmax = -1e9;
                bool onFloor = true;
                for (double oy : {0.0, 1.0})
                    for (double ox : {0.0, 1.0}) {
                        const double Y = eye[2] * d / (py + oy - cy);
                        const double X = (px + ox - cx) * Y / d;
                        const double wx = eye[0] + X, wy = eye[1] + Y;
                        onFloor = onFloor && wx > 1 && wx < 199 && wy > 1 && wy < 199;
                        const double u = texAt(wx, wy, 2), v = texAt(wx, wy, 3);
                        umin = std::min(umin, u), umax = std::max(umax, u);
                        vmin = std::min(vmin, v), vmax = std::max(vmax, v);
                    }
                if (!onFloor)
                    continue;
                auto error = [](double texel, double lo, double hi) {
                    // The texture repeats: the nearest repeat of the drawn texel counts.
                    double best = 1e9;
                    const double k0 = std::floor((lo - texel) / kTexture);
                    for (double k = k0 - 1; k <= k0 + 2; k++) {
                        const double t = texel + k * kTexture;
                        best = std::min(best, std::max({0.0, lo - (t + 1), t - hi}));
                    }
                    return best;
                };
                const double tu = ((c >> 16) + 4) / 8, tv = ((c & 0xFF) + 4) / 8;
                // Corners are projected to whole pixels: half a pixel's footprint comes on top.
                const double footprint = std::max(umax - umin, vmax - vmin);
                worst = std::max(
                    worst, std::max(error(tu, umin, umax), error(tv, vmin, vmax)) - footprint / 2);
                checked++;
            }
        EXPECT_GT(checked, 2000);
        EXPECT_LE(worst, 2.0);
        if (factor == 1.0)
            RecordProperty("pipeline_grazing_error", std::to_string(worst));
        floor->SetTexture(nullptr, 0);
        walklevel::Release(marked);
    }
}

} // namespace
namespace {

struct Played {
    std::string name;
    int32_t loop, enabled;
};
std::vector<Played>& Sounds()
{
    static std::vector<Played> played;
    return played;
}

// Moves on the level: the observer stops at walls, passes the doorway and joined see-through
// walls, names the space it ran into and plays that space's collision sound.
TEST_F(WalkLevelTest, CollisionMovesStopAtWallsAndPassOpenings)
{
    enum Hit {
        kNone,
        kRoomA,
        kRoomB
    };
    struct Move {
        const char* what;
        int16_t from[3];
        int16_t heading;
        int forward;
        bool joinSeeThrough;
        int16_t to[3];
        Hit hit;
    } moves[] = {
        {"inside room A", {100, 100, 30}, 192, 40, false, {140, 100, 30}, kNone},
        {"into A's wall beside the doorway", {180, 40, 30}, 192, 40, false, {190, 40, 30}, kRoomA},
        {"through the doorway", {180, 100, 30}, 192, 40, false, {220, 100, 30}, kNone},
        {"through the doorway's wall above its lintel", {180, 100, 90}, 192, 40, false,
            {190, 100, 90}, kRoomA},
        {"back through the doorway", {220, 100, 30}, 64, 40, false, {180, 100, 30}, kNone},
        {"into B's far wall", {300, 100, 30}, 192, 40, false, {310, 100, 30}, kRoomB},
        {"beside the doorway through a joined see-through wall", {180, 60, 30}, 192, 40, true,
            {220, 60, 30}, kNone},
    };
    class : public SoundServices {
    public:
        void PlayWalkSound(
            const char* name, int32_t loop, uint8_t, uint8_t, int32_t enabled) override
        {
            Sounds().push_back({name, loop, enabled});
        }
    } listener;
    ScopedService<SoundServices> soundsInstalled(InstallSoundServices, &listener);
    GiveSoundRecord(level->roomA, kAttributeWave, "thud", {0, 0, 1, 0}, 127, 1);
    // Not on collision: silent.
    GiveSoundRecord(level->roomB, kAttributeWave, "clang", {0, 0, 0, 0}, 127, 1);
    Surface* east = walklevel::FaceFacing(level->roomA, 256, 0, 0);
    Surface* west = walklevel::FaceFacing(level->roomB, -256, 0, 0);
    ASSERT_NE(east, nullptr);
    ASSERT_NE(west, nullptr);
    for (const Move& m : moves) {
        if (m.joinSeeThrough) {
            east->Link(level->roomB, west);
            west->SetColor(west->GetColor(0), 1000, 1);
        }
        Sounds().clear();
        Place({"", {m.from[0], m.from[1], m.from[2]}, m.heading});
        observer->MoveWithCollision(m.forward, 0, 0, 0, 0, 0);
        EXPECT_EQ(observer->x, m.to[0]) << m.what;
        EXPECT_EQ(observer->y, m.to[1]) << m.what;
        EXPECT_EQ(observer->z, m.to[2]) << m.what;
        RenderNode* want = m.hit == kRoomA ? level->roomA->GetRenderNode(0)
            : m.hit == kRoomB              ? level->roomB->GetRenderNode(0)
                                           : nullptr;
        EXPECT_EQ(observer->collision, want) << m.what;
        if (m.hit == kRoomA) {
            ASSERT_EQ(Sounds().size(), 1u) << m.what;
            EXPECT_EQ(Sounds()[0].name, "thud");
            EXPECT_EQ(Sounds()[0].enabled, 1);
        } else {
            EXPECT_TRUE(Sounds().empty()) << m.what;
        }
    }
}

// The doorway holds a point of the wall's plane when no edge of its outline has the point on the
// side the wall's normal picks (points on an edge count as inside): an outline turning the other
// way round that normal holds nothing, and turning the normal round turns that back. A wall whose
// corners run the other way against its normal still stops the observer beside the doorway and
// lets it through.
TEST_F(WalkLevelTest, TheDoorwayHoldsPointsOnTheSideTheWallsNormalPicks)
{
    Surface* east = walklevel::FaceFacing(level->roomA, 256, 0, 0);
    ASSERT_NE(east, nullptr);
    SurfaceRender* wall = east->GetRenderRecord();
    ASSERT_NE(wall, nullptr);
    DynArray* door = level->doorA->worldPoints;
    ASSERT_NE(door, nullptr);
    const int16_t normal[3] = {wall->worldNormal[0], wall->worldNormal[1], wall->worldNormal[2]};
    ASSERT_GT(normal[0], 0);
    struct {
        const char* what;
        bool outlineReversed, normalReversed;
        int16_t at[3];
        int result;
    } cases[] = {
        {"in the doorway", false, false, {200, 100, 30}, 2},
        {"on the doorway's sill", false, false, {200, 100, 0}, 2},
        {"beside the doorway", false, false, {200, 40, 30}, 3},
        {"above the lintel", false, false, {200, 100, 90}, 3},
        {"in the doorway turning the other way", true, false, {200, 100, 30}, 3},
        {"on the sill of the doorway turning the other way", true, false, {200, 100, 0}, 3},
        {"in the doorway, both turned round", true, true, {200, 100, 30}, 2},
        {"beside the doorway, both turned round", true, true, {200, 40, 30}, 3},
        {"in the doorway, the normal turned round", false, true, {200, 100, 30}, 3},
    };
    for (const auto& c : cases) {
        if (c.outlineReversed)
            door->Reverse();
        for (int k = 0; k < 3; k++)
            wall->worldNormal[k] = int16_t(c.normalReversed ? -normal[k] : normal[k]);
        EXPECT_EQ(Observer::PointInOpenings(wall, c.at), c.result) << c.what;
        if (c.outlineReversed)
            door->Reverse();
    }
    std::copy(normal, normal + 3, wall->worldNormal);

    // The wall's corners reversed against its normal.
    std::reverse(wall->indices.begin(), wall->indices.end());
    const struct {
        const char* what;
        int16_t from[3];
        int16_t to[3];
        bool blocked;
    } moves[] = {
        {"through the doorway", {180, 100, 30}, {220, 100, 30}, false},
        {"into the wall beside the doorway", {180, 40, 30}, {190, 40, 30}, true},
        {"back through the doorway", {220, 100, 30}, {180, 100, 30}, false},
    };
    for (const auto& m : moves) {
        Place({"", {m.from[0], m.from[1], m.from[2]}, int16_t(m.to[0] > m.from[0] ? 192 : 64)});
        observer->MoveWithCollision(40, 0, 0, 0, 0, 0);
        EXPECT_EQ(observer->x, m.to[0]) << m.what;
        EXPECT_EQ(observer->y, m.to[1]) << m.what;
        EXPECT_EQ(observer->z, m.to[2]) << m.what;
        EXPECT_EQ(observer->collision != nullptr, m.blocked) << m.what;
    }
    std::reverse(wall->indices.begin(), wall->indices.end());
}

} // namespace

namespace {

TEST_F(WalkLevelTest, FrameEndsItsDepthBuffersAndErasesWithoutFills)
{
    Place(kPlaces[0]);
    // With the depth buffer in use, the frame leaves it finished.
    SetDepthRenderPort(WindowOffscreen);
    SetDepthBufferCapability(1);
    Frame();
    EXPECT_FALSE(DepthBufferInFrame());
    SetDepthBufferCapability(0);
    SetDepthRenderPort(nullptr);
    // Without fills and frames nothing is drawn over the erased port: all white.
    observer->SetRenderFlags(kRenderSeeThroughOuter | kRenderShaded);
    const TestImage blank = Frame();
    for (uint32_t p : blank.pixels)
        ASSERT_EQ(p, 0xFFFFFFu);
    // With frames, the walls' outlines show on white.
    observer->SetRenderFlags(kRenderSeeThroughOuter | kRenderShaded | kRenderFrames);
    const TestImage outlines = Frame();
    int drawn = 0;
    for (uint32_t p : outlines.pixels)
        drawn += p != 0xFFFFFFu;
    EXPECT_GT(drawn, 100);
    EXPECT_LT(drawn, kSceneW * kSceneH / 4);
}

} // namespace

namespace {

struct TextureCall {
    int side, mirror;
    int32_t shade;
};
std::vector<TextureCall>& TextureCalls()
{
    static std::vector<TextureCall> calls;
    return calls;
}

// Which faces the model hands to the texture renderer, by the view's options.
TEST_F(WalkLevelTest, TexturedSidesGoToTheRendererOnlyWhenTheyAreDrawnTextured)
{
    auto* const installed = WalkTextureRenderer;
    WalkTextureRenderer = [](RenderContext*, Polygon2D*, SurfaceRender* r, int side, TextureEntry*,
                              int mirror, int32_t shade) {
        EXPECT_EQ(shade, side == 0 ? r->insideShade : r->outsideShade);
        TextureCalls().push_back({side, mirror, shade});
        return 0;
    };
    struct Case {
        const char* what;
        int flags;
        bool calls;
    } cases[] = {
        {"textures and fills", kLevelView, true},
        {"textures off", kLevelView & ~kRenderTextures, false},
        {"flat colour", kLevelView | kRenderWhite, false},
        {"outlines only", (kLevelView & ~kRenderFills) | kRenderFrames, false},
    };
    for (const Case& c : cases) {
        TextureCalls().clear();
        observer->SetRenderFlags(c.flags);
        Place(kPlaces[1]);
        Frame();
        EXPECT_EQ(!TextureCalls().empty(), c.calls) << c.what;
        for (const TextureCall& call : TextureCalls()) {
            // Room walls are seen from inside: side 0, mirrored.
            EXPECT_EQ(call.side, 0) << c.what;
            EXPECT_EQ(call.mirror, 1) << c.what;
        }
    }
    WalkTextureRenderer = installed;
}

} // namespace

namespace {

// A decal's own texture drawn through the feature renderer: its texels land inside the decal's
// projected outline, also when the view planes cut the decal; a whole frame draws the decal
// through the same renderer.
// Textured faces and features come out where the flat ones do, whatever drawing origin the
// polygon routines are given: the walk view hands them its device points as view points.
TEST_F(WalkLevelTest, TexturesStayPutUnderAnyDrawingOrigin)
{
    TextureEntry* marked = walklevel::PaintedTexture(
        32, [](int u, int v) { return walklevel::Rgb(u * 8, 0x80, v * 8); });
    marked->flags[1] = 0;
    Surface* floor = walklevel::FaceFacing(level->roomA, 0, 0, -256);
    ASSERT_NE(floor, nullptr);
    const Placement place = {"down at the decal", {100, 20, 60}, 0};
    Place(place);
    observer->SetAngles(0, -20, place.heading);
    const TestImage flat = Frame();
    floor->SetTexture(marked, 0);
    level->decal->SetTexture(marked);
    const TestImage textured = Frame();
    int changed = 0;
    for (size_t i = 0; i < flat.pixels.size(); i++)
        changed += flat.pixels[i] != textured.pixels[i];
    EXPECT_GT(changed, kSceneW * kSceneH / 10);
    for (const POINT origin : {POINT{37, 211}, POINT{-15, -4}}) {
        static POINT given;
        given = origin;
        PolygonOriginHook = [] { return given; };
        const TestImage moved = Frame();
        PolygonOriginHook = nullptr;
        int unlike = 0;
        for (size_t i = 0; i < moved.pixels.size(); i++)
            unlike += moved.pixels[i] != textured.pixels[i];
        EXPECT_EQ(unlike, 0) << origin.x << "," << origin.y;
    }
    level->decal->SetTexture(nullptr);
    floor->SetTexture(nullptr, 0);
    walklevel::Release(marked);
}

TEST_F(WalkLevelTest, FeatureTexturesFillTheFeaturesOutline)
{
    auto* const installed = WalkFeatureTextureRenderer;
    TextureEntry* marked = walklevel::PaintedTexture(
        32, [](int u, int v) { return walklevel::Rgb(u * 8, 0x80, v * 8); });
    marked->flags[1] = 0;
    SurfaceFeature* decal = level->decal;
    decal->SetTexture(marked);
    ASSERT_EQ(decal->textureCoords->GetCount(), decal->worldPoints->GetCount());
    const Placement places[] = {
        {"whole", {100, 20, 60}, 0},
        {"cut by the view's right edge", {80, 170, 45}, 244},
        {"between the view's edge and the plane", {80, 170, 45}, 250},
    };
    ObserverView* view = observer->GetView();
    for (const Placement& p : places) {
        Place(p);
        const TestImage framed = Frame();
        // Without the renderer the decal keeps its flat colour.
        WalkFeatureTextureRenderer = nullptr;
        const TestImage before = Frame();
        WalkFeatureTextureRenderer = installed;
        std::vector<IntPoint> outline;
        ASSERT_EQ(view->ProjectWorldPolygon(decal->worldPoints, &outline), 0) << p.name;
        int l = kSceneW, t = kSceneH, r = -1, b = -1;
        for (const IntPoint& q : outline) {
            l = std::min(l, q.x), r = std::max(r, q.x);
            t = std::min(t, q.y), b = std::max(b, q.y);
        }
        Polygon2D* all = Polygon2D::New();
        Polygon2D* clip = all->IntersectRect({0, 0, kSceneW, kSceneH});
        ASSERT_NE(WalkFeatureTextureRenderer, nullptr);
        // Past the view's edge the clip refuses the polygon.
        const bool seen = l < kSceneW;
        EXPECT_EQ(WalkFeatureTextureRenderer(view, clip, decal, 0, marked, 1, 0), seen ? 0 : 1)
            << p.name;
        clip->Destroy();
        all->Destroy();
        int marker = 0, stray = 0, unlike = 0;
        for (int y = 0; y < kSceneH; y++)
            for (int x = 0; x < kSceneW; x++) {
                const uint32_t c = Packed(WindowOffscreen->GetPixel(x, y));
                unlike += c != framed.At(x, y);
                if (c == before.At(x, y))
                    continue;
                marker++;
                stray += x < l - 1 || x > r + 1 || y < t - 1 || y > b + 1;
            }
        const int visible = std::max(0, std::min(r, kSceneW) - std::max(l, 0)) * (b - t);
        EXPECT_GE(marker, visible / 2) << p.name;
        EXPECT_EQ(marker > 0, seen) << p.name;
        EXPECT_EQ(stray, 0) << p.name;
        EXPECT_EQ(unlike, 0) << p.name;
    }
    decal->SetTexture(nullptr);
    walklevel::Release(marked);
}

} // namespace

namespace {

// A face naming a corner its object does not have is left out, not read past the points.
TEST_F(WalkLevelTest, AFaceWithAMissingCornerIsLeftOut)
{
    SurfaceRender* floor = walklevel::FaceFacing(level->roomA, 0, 0, -256)->GetRenderRecord();
    ASSERT_NE(floor, nullptr);
    floor->indices.push_back(999);
    Place(kPlaces[1]);
    Frame();
    EXPECT_EQ(floor->skip, 1);
    EXPECT_TRUE(floor->drawIndices.empty());
    floor->indices.pop_back();
    level->world->BumpChangeStamp();
    Frame();
    EXPECT_EQ(floor->skip, 0);
}

} // namespace

namespace {

// A textured face without texture coordinates (its texture had no pixels when it was mapped) is
// drawn flat rather than left undrawn.
TEST_F(WalkLevelTest, AFaceTheRendererCannotMapIsDrawnFlat)
{
    SurfaceRender* floor = walklevel::FaceFacing(level->roomA, 0, 0, -256)->GetRenderRecord();
    ASSERT_NE(floor, nullptr);
    floor->DropTextureMappings();
    Place(kPlaces[1]);
    for (int y = 0; y < kSceneH; y++)
        for (int x = 0; x < kSceneW; x++)
            WindowOffscreen->SetPixel(x, y, RGB16{0xFFFF, 0, 0xFFFF});
    const TestImage im = Frame();
    std::set<uint32_t> bottom;
    for (int x = 0; x < kSceneW; x++)
        bottom.insert(im.At(x, kSceneH - 1));
    EXPECT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom.count(0xFF00FFu), 0u);
}

} // namespace
namespace {

// Standing in the doorway's plane the eye is in neither room: the model's root holds it and both
// rooms touch it. Each touching room is drawn after the root, from its inside.
TEST_F(WalkLevelTest, TouchingSpacesAreDrawnAfterTheContainingOne)
{
    auto fill = [] {
        for (int y = 0; y < kSceneH; y++)
            for (int x = 0; x < kSceneW; x++)
                WindowOffscreen->SetPixel(x, y, RGB16{0xFFFF, 0, 0xFFFF});
    };
    Place({"", {200, 100, 30}, 192});
    ASSERT_EQ(observer->space, level->world->root->GetRenderNode(0));
    ASSERT_EQ(observer->touchingSpaces->GetCount(), 2);
    fill();
    const TestImage both = Frame();
    for (uint32_t p : both.pixels)
        ASSERT_NE(p, 0xFF00FFu);
    // Without them only the root and what it holds is drawn, so the picture differs.
    observer->touchingSpaces->SetCount(0);
    fill();
    level->world->BumpChangeStamp();
    const TestImage rootOnly = Frame();
    EXPECT_NE(rootOnly.pixels, both.pixels);
}

} // namespace

namespace {

// The inside record of room A's back wall (outward normal +y), or null.
SurfaceRender* BackWall(ModelObject* room)
{
    RenderNode* node = room->GetRenderNode(0);
    for (int32_t k = 0; node != nullptr && k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        if (p->worldNormal[0] == 0 && p->worldNormal[1] > 0 && p->worldNormal[2] == 0)
            return p;
    }
    return nullptr;
}

uint32_t Brightness(uint32_t packed)
{
    return ((packed >> 16) & 0xFF) + ((packed >> 8) & 0xFF) + (packed & 0xFF);
}

// A smooth wall whose corners run from brightest (x = 0) to darkest (x = 200), cut by both
// side planes of the view: the cut corners take the shade of where the cut falls, so the
// wall darkens from left to right and every pixel lies between its flat brightest and
// darkest colours.
TEST_F(WalkLevelTest, SmoothWallShadesRunBetweenItsCornersThroughTheCut)
{
    level->roomA->SetShading(1, 0);
    SurfaceRender* wall = BackWall(level->roomA);
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->GetVertexShades(0), nullptr);
    const int flags = kRenderSeeThroughOuter | kRenderFills | kRenderShaded | kRenderSmoothShading;
    observer->SetRenderFlags(flags);
    const int16_t close[3] = {100, 185, 60};
    observer->SetPosition(close);
    observer->SetAngles(0, 0, 0);
    auto shadeWall = [&](std::function<int32_t(int32_t x)> shadeAt) {
        wall->vertexShades[0].clear();
        for (uint16_t i : wall->indices) {
            FixedPoint3 p = {0, 0, 0};
            wall->object->worldVertices->GetItem(i, &p);
            wall->vertexShades[0].push_back(shadeAt(p.x >> 16));
        }
        level->world->BumpChangeStamp();
        return Frame();
    };
    const TestImage bright = shadeWall([](int32_t) { return 0; });
    const TestImage dark = shadeWall([](int32_t) { return 31; });
    const TestImage ramp = shadeWall([](int32_t x) { return x > 100 ? 31 : 0; });
    if (const char* dump = getenv("KELBOR_WALK_DUMP")) {
        TestWritePng(ramp, dump);
        TestWritePng(bright, (std::string(dump) + ".b.png").c_str());
        TestWritePng(dark, (std::string(dump) + ".d.png").c_str());
    }
    // The wall's pixels: those that the two flat frames tell apart.
    const int row = kSceneH / 2 - 20;
    std::vector<uint32_t> along;
    for (int x = 0; x < kSceneW; x++) {
        const uint32_t b = bright.At(x, row), d = dark.At(x, row), r = ramp.At(x, row);
        if (b == d)
            continue;
        for (int c = 0; c < 24; c += 8) {
            const uint32_t lo = std::min((b >> c) & 0xFF, (d >> c) & 0xFF);
            const uint32_t hi = std::max((b >> c) & 0xFF, (d >> c) & 0xFF);
            EXPECT_GE((r >> c) & 0xFF, lo) << "x " << x;
            EXPECT_LE((r >> c) & 0xFF, hi) << "x " << x;
        }
        along.push_back(Brightness(r));
    }
    ASSERT_GT(along.size(), size_t(kSceneW * 3 / 4)) << "the wall spans the row";
    // The wall is cut on every side. Its middle column stands halfway between the corners,
    // so it shows about the middle level; the cut edges keep the levels of where they fall,
    // lighter on the left and darker on the right (flat at the corners' mean were they lost).
    const size_t n = along.size(), q = n / 8;
    uint32_t left = 0, right = 0;
    for (size_t k = 0; k < q; k++) {
        left += along[k];
        right += along[n - 1 - k];
    }
    left /= uint32_t(q);
    right /= uint32_t(q);
    const int32_t b0 = int32_t(Brightness(bright.At(kSceneW / 2, row)));
    const int32_t d0 = int32_t(Brightness(dark.At(kSceneW / 2, row)));
    const int32_t mid = int32_t(Brightness(ramp.At(kSceneW / 2, row)));
    EXPECT_GT(mid, d0 + (b0 - d0) * 2 / 5);
    EXPECT_LT(mid, d0 + (b0 - d0) * 3 / 5);
    EXPECT_GT(int32_t(left), mid + (b0 - d0) / 20);
    EXPECT_LT(int32_t(right), mid - (b0 - d0) / 20);
    // Darkening from left to right. The levels are dithered by thresholds that repeat every
    // 16 pixels along a row, so a pixel is never brighter than the one a repeat before it,
    // which meets the same threshold (and the mean over a repeat never rises).
    const size_t repeat = 16;
    for (size_t k = repeat; k < n; k++)
        EXPECT_LE(along[k], along[k - repeat]) << "at " << k;
}

} // namespace

namespace {

SurfaceRender* WallFacing(ModelObject* room, int axis, int sign)
{
    RenderNode* node = room->GetRenderNode(0);
    for (int32_t k = 0; node != nullptr && k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        bool match = true;
        for (int a = 0; a < 3; a++)
            match = match && (a == axis ? p->worldNormal[a] * sign > 0 : p->worldNormal[a] == 0);
        if (match)
            return p;
    }
    return nullptr;
}

// A room full of textured boxes: every face the frame draws has the texture coordinates the
// clipper carried for it, one per drawn corner, those of a face the view does not cut being its
// own; after the observer moved the next frame's are the faces' again, never the last frame's.
TEST_F(WalkLevelTest, EveryDrawnFaceKeepsItsOwnClippedCoordinates)
{
    std::vector<ModelObject*> boxes;
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            DesignObject* box = level->Box(20 + 20 * i, 30 + 20 * j, 0, 8, 8);
            level->roomA->AddChild(box);
            box->SetTexture(level->brick, 1);
            boxes.push_back(box);
        }
    ObserverView* view = ViewOf(observer);
    ASSERT_NE(view, nullptr);
    for (const Placement& p : {Placement{"", {100, 10, 30}, 0}, Placement{"", {10, 100, 20}, 192}}) {
        Place(p);
        Frame();
        int drawn = 0, whole = 0;
        for (ModelObject* box : boxes) {
            RenderNode* node = box->GetRenderNode(0);
            ASSERT_NE(node, nullptr);
            for (int32_t k = 0; node->visible && k < node->CountPolygons(); k++) {
                const SurfaceRender* face = node->GetPolygon(k);
                if (face->skip || face->facing == 3)
                    continue;
                drawn++;
                size_t count = 0;
                const TexCoord* coords = view->ClippedCoords(face, &count);
                ASSERT_NE(coords, nullptr) << "box " << box << " face " << k;
                ASSERT_EQ(count, face->drawIndices.size());
                if (node->frustumCode != 0)
                    continue;
                // Not cut: its corners and their coordinates as the face has them.
                whole++;
                const DynArray* own = face->FindTextureMapping(face->facing == 1 ? 0 : 2);
                ASSERT_NE(own, nullptr);
                ASSERT_EQ(own->GetCount(), int32_t(count));
                for (size_t c = 0; c < count; c++) {
                    TexCoord t{};
                    own->GetItem(int32_t(c), &t);
                    EXPECT_EQ(coords[c].u, t.u);
                    EXPECT_EQ(coords[c].v, t.v);
                }
            }
        }
        EXPECT_GT(drawn, 100) << "many faces, past the table's first size";
        EXPECT_GT(whole, 20);
    }
}

// The records a see-through face's depth-only fill reads: the node's projected vertices by
// screen point, 16 bytes each, the reciprocal depth the textured spans test at byte 8.
TEST_F(WalkLevelTest, DepthRecordsAreTheProjectedVerticesByScreenPoint)
{
    Place(kPlaces[1]);
    Frame();
    ObserverView* view = ViewOf(observer);
    ASSERT_NE(view, nullptr);
    RenderNode* node = level->roomA->GetRenderNode(0);
    ASSERT_NE(node, nullptr);
    const VertexRecords* records = view->DepthRecords(node);
    ASSERT_NE(records, nullptr);
    const DynArray* projected = view->ProjectedVertices(node);
    ASSERT_NE(projected, nullptr);
    ASSERT_EQ(records->count, int32_t(node->screenPoints.size()));
    ASSERT_EQ(records->count, projected->GetCount());
    EXPECT_EQ(records->stride, 16);
    EXPECT_EQ(records->depthOffset, 8);
    const auto* bytes = static_cast<const uint8_t*>(records->data);
    SurfaceRender* back = WallFacing(level->roomA, 1, 1);
    ASSERT_NE(back, nullptr);
    ASSERT_FALSE(back->skip);
    for (int32_t i = 0; i < records->count; i++) {
        ProjectedVertex v{};
        ASSERT_EQ(projected->GetItem(i, &v), 0);
        int32_t depth = 0;
        std::memcpy(&depth, bytes + size_t(i) * 16 + 8, sizeof depth);
        EXPECT_EQ(depth, v.recip) << i;
    }
    // The back wall's drawn corners stand in front of the eye: their depths are set.
    for (int16_t d : back->drawIndices) {
        int32_t depth = 0;
        std::memcpy(&depth, bytes + size_t(d) * 16 + 8, sizeof depth);
        EXPECT_GT(depth, 0) << d;
    }
}

} // namespace

namespace {

std::vector<uint32_t> FullDepth()
{
    if (DepthBuffer.rowTable == nullptr || DepthBuffer.rowCount < uint32_t(kSceneH)
        || DepthBuffer.rowLength < uint32_t(kSceneW))
        return {};
    std::vector<uint32_t> cells(size_t(kSceneW * kSceneH), 0);
    for (int y = 0; y < kSceneH; y++)
        for (int x = 0; x < kSceneW; x++)
            cells[size_t(y * kSceneW + x)] = DepthBuffer.rowTable[y][x];
    return cells;
}

// A see-through wall writes its own depth before what shows through it. Untextured, nothing
// else in the frame writes depth, so the buffer holds the wall alone, under everything seen
// through it, with the depth the textured spans give the same wall: what is drawn through it
// later, being farther, fails the test there.
TEST_F(WalkLevelTest, SeeThroughWallWritesItsDepthFirst)
{
    SurfaceRender* wall = WallFacing(level->roomA, 1, 1);
    ASSERT_NE(wall, nullptr);
    Place(kPlaces[1]);
    SetDepthRenderPort(WindowOffscreen);
    SetDepthBufferCapability(1);
    // The start-up state of the depth buffer: requested, written and tested in full.
    const int requested = SetDepthBufferRequest(1);
    const int writeFull = SetDepthWriteFullBuffer(1);
    const int testFull = SetDepthTestFullBuffer(1);
    Frame();
    const std::vector<uint32_t> textured = FullDepth();
    const uint16_t opaque = wall->opacity;
    wall->opacity = 0x8000;
    observer->SetRenderFlags(kLevelView & ~kRenderTextures);
    const TestImage through = Frame();
    const std::vector<uint32_t> own = FullDepth();
    SetDepthBufferRequest(requested);
    SetDepthWriteFullBuffer(writeFull);
    SetDepthTestFullBuffer(testFull);
    SetDepthBufferCapability(0);
    SetDepthRenderPort(nullptr);
    wall->opacity = opaque;
    const TestImage solid = Frame();
    ASSERT_EQ(textured.size(), size_t(kSceneW * kSceneH));
    ASSERT_EQ(own.size(), size_t(kSceneW * kSceneH));
    int written = 0, shown = 0;
    for (int y = 0; y < kSceneH; y++)
        for (int x = 0; x < kSceneW; x++) {
            const size_t i = size_t(y * kSceneW + x);
            if (through.pixels[i] != solid.pixels[i]) {
                shown++;
                EXPECT_NE(own[i], 0u) << x << "," << y;
            }
            if (own[i] == 0)
                continue;
            written++;
            const uint32_t want = textured[i];
            const uint32_t slack = want / 64 + 2;
            EXPECT_LE(own[i], want + slack) << x << "," << y;
            EXPECT_GE(own[i] + slack, want) << x << "," << y;
        }
    EXPECT_GT(shown, 100);
    EXPECT_GE(written, shown);
    // The floor at the bottom of the view is not behind the wall.
    for (int x = 0; x < kSceneW; x++)
        EXPECT_EQ(own[size_t((kSceneH - 1) * kSceneW + x)], 0u) << x;
}

} // namespace
