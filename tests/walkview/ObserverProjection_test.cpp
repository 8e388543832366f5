/*
 * Checks how an observer's lens and view size become whole-number projection constants, and how
 * model points, camera points and spheres pass through them. The shared fixture sets lens and view
 * size up front, because the constants depend on both. TransformPoints turns model points into
 * camera points with 6 fraction bits, y being the depth, and ProjectPoints turns such points into
 * screen pairs and records. The side bits ClassifyPoint answers with match the flags that pin a
 * projected point to an edge.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/model/ModelTestSupport.h"
#include "walkview/Observer.h"

namespace {

// The width and height passed on are half sizes: 160 and 100 put the view corners at plus and
// minus 160 and 100. The destructor body runs before the TestWorld base is torn down, so the
// observer goes while its world still exists.
struct ProjectionViewer : TestWorld {
    Observer* obs = new Observer();
    ProjectionViewer(int16_t lens = 15, int16_t film = 35, int32_t w = 160, int32_t h = 100)
    {
        EXPECT_EQ(obs->Init(world), 0);
        obs->SetLens(lens, film);
        obs->SetViewSize(w, h);
    }
    ~ProjectionViewer() { obs->Destroy(); }
};

TEST(ObserverProjectionTest, DefaultLensOnA320By200View)
{
    ProjectionViewer v;
    Observer& o = *v.obs;
    // Full width times lens over film: 320 * 15 / 35 = 137.14, kept as 137.
    EXPECT_EQ(o.projDistance, 137);
    // A pair of shifts gives a plane's slope as a power of two: 9 - 8 makes 2 to the side, 8 - 8
    // makes 1 vertically. Times 137 that is the edges 274 and 137, which clear the half sizes 160
    // and 100. The norms are hypotenuses rounded up: sqrt(512 * 512 + 256 * 256) = 572.4 becomes
    // 573.
    EXPECT_EQ(o.sideShiftA, 9);
    EXPECT_EQ(o.sideShiftB, 8);
    EXPECT_EQ(o.vertShiftA, 8);
    EXPECT_EQ(o.vertShiftB, 8);
    EXPECT_EQ(o.edgeX, 274);
    EXPECT_EQ(o.edgeY, 137);
    EXPECT_EQ(o.sideNorm, 573);
    EXPECT_EQ(o.vertNorm, 363);
    EXPECT_EQ(o.guardShiftA, 14);
    EXPECT_EQ(o.guardShiftB, 8);
    EXPECT_EQ(o.guardNorm, 16386);
    const int32_t* c = static_cast<const int32_t*>(o.viewCorners->ItemPtr(0));
    const int32_t want[8] = {-160, -100, 160, -100, 160, 100, -160, 100};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(c[i], want[i]);
}

TEST(ObserverProjectionTest, TablesHoldTheTruncatedReciprocals)
{
    ProjectionViewer v;
    const uint32_t big = 137u << 16;
    // Both sides of the places where the table's step widens.
    const int32_t depths[]
        = {0, 1, 7, 8191, 8192, 8195, 8196, 16383, 16384, 16400, 32767, 32768, 33023, 33024, 65535};
    for (int32_t k : depths) {
        uint32_t want;
        // Entries stand 1 apart below 8192, then 4, 16 and 256 apart, so 8195 shares the entry of
        // 8192 while 8196 has its own. Depth 0 gets the value of depth 1, as there is no quotient
        // for it.
        if (k == 0)
            want = big;
        else if (k < 8192)
            want = big / uint32_t(k);
        else if (k < 16384)
            want = big / uint32_t(8192 + ((k - 8192) & ~3));
        else if (k < 32768)
            want = big / uint32_t(16384 + ((k - 16384) & ~15));
        else
            want = big / uint32_t(32768 + ((k - 32768) & ~255));
        EXPECT_EQ(v.obs->Reciprocal(k), want) << k;
    }
    // Beyond the last step the last entry holds.
    EXPECT_EQ(v.obs->Reciprocal(1 << 24), big / uint32_t(32768 + 127 * 256));
}

TEST(ObserverProjectionTest, LongLensesAndRepeatsAndZeros)
{
    ProjectionViewer v(15, 35, 160, 100);
    v.obs->SetLens(2000, 35);
    // 320 * 2000 / 35 would be 18285; the distance is capped at 8191.
    EXPECT_EQ(v.obs->projDistance, 8191);
    uint16_t stamp = v.world->changeStamp;
    uint32_t first = v.obs->Reciprocal(1);
    v.obs->SetLens(2000, 35);
    v.obs->SetViewSize(160, 100);
    EXPECT_EQ(v.world->changeStamp, stamp);
    EXPECT_EQ(v.obs->Reciprocal(1), first);
    // A zero film or a distance that rounds to zero keeps the last good constants.
    const int16_t edge = v.obs->edgeX;
    v.obs->SetLens(15, 0);
    EXPECT_EQ(v.obs->projDistance, 8191);
    EXPECT_EQ(v.obs->edgeX, edge);
    v.obs->SetLens(1, 1000);
    EXPECT_EQ(v.obs->projDistance, 8191);
    EXPECT_EQ(v.obs->edgeX, edge);
}

// Camera points of whole units, 6 fraction bits.
CameraPoint Cam(int32_t x, int32_t y, int32_t z, int32_t flags = 0)
{
    return {x * 64, y * 64, z * 64, flags};
}

TEST(ObserverProjectionTest, ProjectsPointsAndFlaggedPoints)
{
    ProjectionViewer v;
    Observer& o = *v.obs;
    DynArray* pts = DynArray::Create(0, sizeof(CameraPoint), 4);
    const CameraPoint in[] = {Cam(0, 100, 0), Cam(100, 100, 0), Cam(-50, 100, 100),
        Cam(10, 50, 0, 1), Cam(10, 50, 0, 4 | 2), Cam(10, 50, 0, 8), Cam(0, 2000, 0),
        Cam(3, 0, 0, int32_t(0x80000000u))};
    for (const CameraPoint& p : in)
        pts->Append(&p);
    DynArray* recs = DynArray::Create(0, sizeof(ProjectedVertex), 4);
    recs->SetCount(8);
    // Values no projection here yields, so an overwritten record shows.
    ProjectedVertex marker = {77, 77, 77, 77, 77, 77};
    recs->SetItem(7, &marker);
    int32_t lo[3], hi[3];
    o.ProjectPoints(pts, recs, lo, hi);
    // The results land in the point array itself, as packed pairs of int32_t over the camera
    // points, so the input is gone after the call.
    const int32_t* pair = static_cast<const int32_t*>(pts->ItemPtr(0));
    // Unflagged points scale by 137 over depth: x 100 at depth 100 gives 137. A flag replaces the
    // coordinate with an edge: bit 1 gives x 274 where 10 * 137 / 50 would give 27, bit 4 x -275,
    // bit 2 y 138 and bit 8 y -137.
    const int32_t want[7][2]
        = {{0, 0}, {137, 0}, {-68, 137}, {274, 0}, {-275, 138}, {27, -137}, {0, 0}};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(pair[2 * i], want[i][0]) << i;
        EXPECT_EQ(pair[2 * i + 1], want[i][1]) << i;
    }
    ProjectedVertex r;
    recs->GetItem(1, &r);
    EXPECT_EQ(r.depth, 100);
    // Near depths are looked up with their fraction bits, 100 * 64 = 6400, and the result is
    // shifted back by 6. Depth 2000 would be 128000, past the table, so it is looked up in whole
    // units.
    EXPECT_EQ(r.recip, int32_t((137u << 16) / 6400u) << 6);
    EXPECT_EQ(r.x, 100);
    recs->GetItem(6, &r);
    EXPECT_EQ(r.depth, 2000);
    EXPECT_EQ(r.recip, int32_t((137u << 16) / 2000u));
    recs->GetItem(7, &r);
    EXPECT_EQ(r.sx, 77) << "a point outside the view keeps its record";
    EXPECT_EQ(lo[0], -275);
    EXPECT_EQ(hi[0], 274);
    // Slot 1 of the bounds is depth, still with 6 fraction bits; slots 0 and 2 are screen x and y.
    // The rejected point at depth 0 does not pull the minimum down.
    EXPECT_EQ(lo[1], 50 * 64);
    EXPECT_EQ(hi[1], 2000 * 64);
    EXPECT_EQ(lo[2], -137);
    EXPECT_EQ(hi[2], 138);
    pts->Destroy();
    recs->Destroy();
}

// The transform against a double-precision rotation.
TEST(ObserverProjectionTest, TransformMatchesARotation)
{
    ProjectionViewer v;
    Observer& o = *v.obs;
    const int16_t at[3] = {10, -20, 5};
    o.SetPosition(at);
    DynArray* model = DynArray::Create(0, sizeof(FixedPoint3), 4);
    DynArray* cam = DynArray::Create(0, sizeof(CameraPoint), 4);
    const double pts[][3] = {{100, 50, 0}, {-30, 200, 40}, {0, 0, 0}, {500, -400, 90}};
    for (auto& p : pts) {
        FixedPoint3 f = {F(p[0]), F(p[1]), F(p[2])};
        model->Append(&f);
    }
    for (int16_t h : {0, 32, 64, 100, 200}) {
        for (int16_t pitch : {0, 10, 250}) {
            // Roll is set only along with a pitch, so the pitch 0 rounds test the heading alone.
            // Pitch 250 is a turn of -6.
            o.SetAngles(pitch ? 7 : 0, pitch, h);
            o.TransformPoints(model, cam);
            // Still 4 after repeated calls: the output list is refilled, not added to.
            ASSERT_EQ(cam->GetCount(), 4);
            for (int i = 0; i < 4; i++) {
                CameraPoint c;
                cam->GetItem(i, &c);
                double a = h * 2 * M_PI / 256, pa = pitch * 2 * M_PI / 256,
                       ra = (pitch ? 7 : 0) * 2 * M_PI / 256;
                double dx = pts[i][0] - at[0], dy = pts[i][1] - at[1], dz = pts[i][2] - at[2];
                // Heading turns about z first, then pitch about x, then roll about y; another
                // order gives other results once the angles mix.
                double X = dx * std::cos(a) + dy * std::sin(a);
                double Y = -dx * std::sin(a) + dy * std::cos(a);
                double Y1 = Y * std::cos(pa) + dz * std::sin(pa);
                double Z1 = -Y * std::sin(pa) + dz * std::cos(pa);
                double Z2 = Z1 * std::cos(ra) + X * std::sin(ra);
                double X2 = -Z1 * std::sin(ra) + X * std::cos(ra);
                // The error of rounded sines grows with the distance from the observer, so the
                // allowance does too: offsets 90, 70 and -5 allow 3.4 units.
                const double tol = 0.02 * (std::fabs(dx) + std::fabs(dy) + std::fabs(dz)) + 0.1;
                EXPECT_NEAR(c.x / 64.0, X2, tol) << h << " " << pitch << " " << i;
                EXPECT_NEAR(c.y / 64.0, Y1, tol) << h << " " << pitch << " " << i;
                EXPECT_NEAR(c.z / 64.0, Z2, tol) << h << " " << pitch << " " << i;
                EXPECT_EQ(c.flags, 0);
            }
        }
    }
    model->Destroy();
    cam->Destroy();
}

// want is -1 for a sphere outside the view, 0 for one clear of the guard planes, else the bits of
// the guard planes it reaches: 1 right, 2 top, 4 left, 8 bottom.
struct SphereCase {
    int16_t p[3];
    int16_t r;
    int want;
};

TEST(ObserverProjectionTest, ClassifiesSpheresAgainstTheView)
{
    ProjectionViewer v;
    // The guard limits follow from the shifts 14 and 8 and the norm 16386. For {64, 101, 0} with
    // radius 100, 101 * 16384 - 64 * 256 = 1638400 is under 100 * 16386 = 1638600, so bit 1 is
    // set; x 63 gives 1638656 and stays clear.
    const SphereCase cases[] = {
        {{0, -10, 0}, 10, -1}, // centre at depth -r
        {{0, 0, 0}, 5, 15}, // at the eye: every guard plane
        {{0, 1000, 0}, 10, 0}, // straight ahead, far
        {{0, 1000, 0}, 0, 0},
        {{3000, 1000, 0}, 10, -1}, // beyond the right plane
        {{-3000, 1000, 0}, 10, -1},
        {{0, 1000, 1500}, 10, -1}, // above the top plane
        // The guard planes are steep (slope 64): only spheres about the eye reach them, one
        // side alone when the centre is off to that side.
        {{64, 101, 0}, 100, 1},
        {{63, 101, 0}, 100, 0},
        {{-64, 101, 0}, 100, 4},
        {{0, 101, 64}, 100, 2},
        {{0, 101, -64}, 100, 8},
        {{64, 101, 64}, 100, 3},
        {{0, 99, 0}, 100, 15},
        {{65, 99, 0}, 100, 11},
    };
    for (const SphereCase& c : cases) {
        int16_t depth = -77;
        EXPECT_EQ(v.obs->ClassifyPoint(c.p, c.r, &depth), c.want)
            << c.p[0] << " " << c.p[1] << " " << c.p[2];
        // The depth is checked only for spheres reaching past the eye's plane.
        if (c.p[1] > -c.r) {
            EXPECT_EQ(depth, c.p[1]);
        }
    }
}

TEST(ObserverProjectionTest, FrameBoundsBacksOffToFitTheDrawing)
{
    ProjectionViewer v;
    Observer& o = *v.obs;
    const int16_t lo[3] = {-50, 100, -20}, hi[3] = {50, 300, 20};
    for (int k = 0; k < 3; k++) {
        o.drawnMin[k] = lo[k];
        o.drawnMax[k] = hi[k];
    }
    o.FrameBounds(50, 50);
    // 17 / 15 is half the film of 35, cut to a whole number, over the lens of 15; 15 degrees are
    // added.
    double a = std::atan(17.0 / 15.0) + M_PI / 12;
    EXPECT_EQ(o.x, 0);
    EXPECT_EQ(o.z, 0);
    // 200 is the middle of the y range. 100 / tan(a) is 49.69, cut to 49, so y is 200 - 49 - 100 =
    // 51, short of the drawing's near side at 100.
    EXPECT_EQ(o.y, int16_t(200 - int32_t(100 / std::tan(a)) - 100));
}

} // namespace
