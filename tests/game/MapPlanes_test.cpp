// Whole-number plane points: the plane the compilers build from them against the one asked for,
// and the attribute that keeps a map's face points with an object.
#include "game/MapPlanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Numbers {
    uint64_t state;
    double Unit() // in [-1, 1)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(uint64_t(1) << 52) - 1;
    }
    long Between(long lo, long hi) { return lo + long((Unit() + 1) / 2 * double(hi - lo + 1)); }
};

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Six corners of a face of the radius around a centre, on the plane with the unit normal.
std::vector<Point3d> FaceAround(const double n[3], const double centre[3], double radius, double turn)
{
    double t1[3] = {n[1], -n[0], 0};
    if (std::fabs(n[2]) > 0.9)
        t1[0] = 0, t1[1] = n[2], t1[2] = -n[1];
    const double l = std::sqrt(Dot(t1, t1));
    for (double& v : t1)
        v /= l;
    const double t2[3] = {n[1] * t1[2] - n[2] * t1[1], n[2] * t1[0] - n[0] * t1[2],
        n[0] * t1[1] - n[1] * t1[0]};
    std::vector<Point3d> out;
    for (int i = 0; i < 6; i++) {
        const double a = turn + i * 1.0471975511965976;
        double p[3];
        for (int k = 0; k < 3; k++)
            p[k] = centre[k] + radius * (std::cos(a) * t1[k] + std::sin(a) * t2[k]);
        out.push_back({p[0], p[1], p[2]});
    }
    return out;
}

void ExpectWhole(const FacePoints& f, const double n[3])
{
    for (const Point3d& p : f)
        for (double v : {p.x, p.y, p.z}) {
            EXPECT_EQ(v, std::trunc(v));
            EXPECT_LE(std::fabs(v), double(kPlanePointLimit));
        }
    double fn[3], fd = 0;
    ASSERT_TRUE(FacePlane(f, fn, &fd));
    EXPECT_GT(Dot(fn, n), 0.99) << "turned the wrong way";
}

} // namespace

// A plane through three whole points a few to a few hundred units apart, anywhere in the level,
// and a face off the grid on it; its unit normal and whole normal.
struct WholePlane {
    FacePoints given;
    double n[3];
    double d;
    int64_t whole[3];
    std::vector<Point3d> face;
};

bool MakeWholePlane(Numbers* random, long spread, WholePlane* out)
{
    FacePoints& g = out->given;
    g[0] = {double(random->Between(-4000, 4000)), double(random->Between(-4000, 4000)),
        double(random->Between(-4000, 4000))};
    for (size_t i = 1; i < 3; i++)
        g[i] = {g[0].x + double(random->Between(-spread, spread)),
            g[0].y + double(random->Between(-spread, spread)),
            g[0].z + double(random->Between(-spread, spread))};
    if (!FacePlane(g, out->n, &out->d))
        return false;
    const double a[3] = {g[0].x - g[1].x, g[0].y - g[1].y, g[0].z - g[1].z};
    const double c[3] = {g[2].x - g[1].x, g[2].y - g[1].y, g[2].z - g[1].z};
    out->whole[0] = int64_t(a[1] * c[2] - a[2] * c[1]);
    out->whole[1] = int64_t(a[2] * c[0] - a[0] * c[2]);
    out->whole[2] = int64_t(a[0] * c[1] - a[1] * c[0]);
    int k = 0;
    for (int i = 1; i < 3; i++)
        if (std::fabs(out->n[i]) > std::fabs(out->n[k]))
            k = i;
    double centre[3] = {g[1].x + 17.3, g[1].y - 5.9, g[1].z + 3.1};
    centre[k] -= (Dot(out->n, centre) - out->d) / out->n[k];
    out->face = FaceAround(out->n, centre, 40, 0.3);
    return true;
}

TEST(MapPlanes, APlaneThatHoldsWholePointsComesBackExactly)
{
    Numbers random{3};
    for (int trial = 0; trial < 200; trial++) {
        WholePlane plane;
        if (!MakeWholePlane(&random, trial % 2 ? 300 : 8, &plane))
            continue;
        const auto& face = plane.face;
        // From its whole normal, as a face moved by whole units is written, and from the plane
        // alone (exactly for a whole normal up to 65,536 along its main axis).
        FacePoints f;
        ASSERT_TRUE(WholePlaneThrough(plane.whole, face.data(), int32_t(face.size()), &f)) << trial;
        ExpectWhole(f, plane.n);
        PlaneMiss miss = MissOf(f, plane.n, face.data(), int32_t(face.size()));
        EXPECT_LT(miss.distance, 1e-6) << trial;
        EXPECT_LT(miss.degrees, 1e-6) << trial;
        ASSERT_TRUE(WholePlanePoints(plane.n, face.data(), int32_t(face.size()), &f, &miss)) << trial;
        ExpectWhole(f, plane.n);
        const int64_t g = std::gcd(std::gcd(plane.whole[0], plane.whole[1]), plane.whole[2]);
        const int64_t longest = std::max({std::llabs(plane.whole[0]), std::llabs(plane.whole[1]),
                                    std::llabs(plane.whole[2])})
            / g;
        if (longest <= 65536) {
            EXPECT_LT(miss.distance, 1e-6) << trial;
            EXPECT_LT(miss.degrees, 1e-6) << trial;
        } else {
            EXPECT_LE(miss.distance, kPlaneMissDistance) << trial;
            EXPECT_LE(miss.degrees, kPlaneMissDegrees) << trial;
        }
        // A face half way between two whole planes of that normal lies on neither (where they
        // lie far enough apart to tell).
        const double w[3] = {double(plane.whole[0] / g), double(plane.whole[1] / g),
            double(plane.whole[2] / g)};
        const double half = 0.5 / Dot(w, w);
        std::vector<Point3d> off = face;
        for (Point3d& p : off)
            p = {p.x + w[0] * half, p.y + w[1] * half, p.z + w[2] * half};
        if (half * std::sqrt(Dot(w, w)) > 1e-3) {
            EXPECT_FALSE(WholePlaneThrough(plane.whole, off.data(), int32_t(off.size()), &f))
                << trial;
        }
    }
}

TEST(MapPlanes, AnyOtherPlaneIsMetWithinTheTargetsOverItsFace)
{
    struct Case {
        const char* name;
        int kind; // 0 any direction, 1 a short whole direction, 2 an axis
        double radius;
        double distance, degrees; // the miss allowed
    } cases[] = {
        {"any, small", 0, 8, kPlaneMissDistance, kPlaneMissDegrees},
        {"any, wide", 0, 1024, kPlaneMissDistance, kPlaneMissDegrees},
        {"whole direction, small", 1, 16, kPlaneMissDistance, kPlaneMissDegrees},
        {"whole direction, wide", 1, 200, kPlaneMissDistance, kPlaneMissDegrees},
        {"axis, small", 2, 4, kPlaneMissDistance, kPlaneMissDegrees},
        {"axis, wide", 2, 200, kPlaneMissDistance, kPlaneMissDegrees},
        // Past the radius whole points within the limit can follow: the compilers' 0.01.
        {"axis, wider", 2, 512, 0.01, 0.01},
    };
    Numbers random{5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 60; trial++) {
            double n[3];
            if (c.kind == 0) {
                do
                    for (double& v : n)
                        v = random.Unit();
                while (Dot(n, n) < 0.1);
            } else if (c.kind == 1) {
                do
                    for (double& v : n)
                        v = double(random.Between(-5, 5));
                while (Dot(n, n) == 0);
            } else {
                n[0] = n[1] = n[2] = 0;
                n[trial % 3] = trial % 2 ? 1 : -1;
            }
            const double l = std::sqrt(Dot(n, n));
            for (double& v : n)
                v /= l;
            // Off the grid: a centre with fractions anywhere in the level.
            const double centre[3] = {random.Unit() * 3800, random.Unit() * 3800, random.Unit() * 3800};
            const std::vector<Point3d> face = FaceAround(n, centre, c.radius, random.Unit());
            FacePoints f;
            PlaneMiss miss;
            ASSERT_TRUE(WholePlanePoints(n, face.data(), int32_t(face.size()), &f, &miss)) << trial;
            ExpectWhole(f, n);
            // Judged again here as the compilers build the plane.
            const PlaneMiss again = MissOf(f, n, face.data(), int32_t(face.size()));
            EXPECT_EQ(again.distance, miss.distance);
            EXPECT_LE(miss.distance, c.distance + 1e-9) << trial;
            EXPECT_LE(miss.degrees, c.degrees + 1e-9) << trial;
        }
    }
}

TEST(MapPlanes, KeptPointsReadBackOrNotAtAll)
{
    KeptFromMap kept;
    kept.faces = {{Point3d{0, 256, 60}, Point3d{300, 256, 150}, Point3d{0, 272, 70}},
        {Point3d{-1049.875, 204.4219, -200}, Point3d{1e6, -3, 0.5}, Point3d{0, 0, 0}}};
    kept.order = 7;
    const std::vector<uint8_t> bytes = EncodeKeptFromMap(kept);
    KeptFromMap back;
    ASSERT_TRUE(DecodeKeptFromMap(bytes.data(), uint32_t(bytes.size()), &back));
    EXPECT_EQ(back.order, 7);
    ASSERT_EQ(back.faces.size(), 2u);
    for (size_t f = 0; f < 2; f++)
        for (size_t i = 0; i < 3; i++) {
            EXPECT_EQ(back.faces[f][i].x, kept.faces[f][i].x);
            EXPECT_EQ(back.faces[f][i].y, kept.faces[f][i].y);
            EXPECT_EQ(back.faces[f][i].z, kept.faces[f][i].z);
        }
    // Whole points take four bytes a number, others eight.
    EXPECT_EQ(bytes.size(), 1 + 5 + (1 + 36) + (1 + 72) + 5 + 4u);
    // Cut anywhere inside a section, or a section that claims more than there is: refused.
    for (size_t n = 0; n < bytes.size(); n++) {
        KeptFromMap none;
        none.order = 99;
        const bool read = DecodeKeptFromMap(bytes.data(), uint32_t(n), &none);
        const bool boundary = n == 1 || n == 1 + 5 + 37 + 73;
        EXPECT_EQ(read, boundary) << n;
        if (!read) {
            EXPECT_EQ(none.order, 99);
        }
    }
    // A section this reader does not know is passed over; another version or form is refused.
    std::vector<uint8_t> more = bytes;
    const uint8_t unknown[] = {9, 0, 0, 0, 3, 1, 2, 3};
    more.insert(more.begin() + 1, std::begin(unknown), std::end(unknown));
    ASSERT_TRUE(DecodeKeptFromMap(more.data(), uint32_t(more.size()), &back));
    EXPECT_EQ(back.faces.size(), 2u);
    EXPECT_EQ(back.order, 7);
    std::vector<uint8_t> other = bytes;
    other[0] = 2;
    EXPECT_FALSE(DecodeKeptFromMap(other.data(), uint32_t(other.size()), &back));
    other = bytes;
    other[6] = 2; // the first face's form byte
    EXPECT_FALSE(DecodeKeptFromMap(other.data(), uint32_t(other.size()), &back));
}

// An imported object's corners as read come back exactly; a corners section of a broken length
// is refused.
TEST(MapPlanes, KeptCornersReadBackExactly)
{
    KeptFromMap kept;
    kept.faces = {{Point3d{0, 0, 0}, Point3d{0, 1, 0}, Point3d{1, 0, 0}}};
    kept.corners = {{78643, -304742, 0}, {INT32_MIN, INT32_MAX, -1}};
    const std::vector<uint8_t> bytes = EncodeKeptFromMap(kept);
    KeptFromMap back;
    ASSERT_TRUE(DecodeKeptFromMap(bytes.data(), uint32_t(bytes.size()), &back));
    ASSERT_EQ(back.corners.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(back.corners[i].x, kept.corners[i].x);
        EXPECT_EQ(back.corners[i].y, kept.corners[i].y);
        EXPECT_EQ(back.corners[i].z, kept.corners[i].z);
    }
    EXPECT_EQ(back.faces.size(), 1u);
    // The corners' section comes last: one byte fewer in it, and its length is no whole corner.
    std::vector<uint8_t> cut = bytes;
    cut.pop_back();
    const size_t at = bytes.size() - 24 - 5;
    ASSERT_EQ(cut[at], 3);
    cut[at + 4] = 23;
    EXPECT_FALSE(DecodeKeptFromMap(cut.data(), uint32_t(cut.size()), &back));
}

// A move in model units is written as whole map units (5/6 of a model unit): the nearest, and a
// half exactly (three model units) goes up, for every object alike.
TEST(MapPlanes, AMoveIsWrittenAsTheNearestWholeMapUnitsAHalfGoingUp)
{
    const struct {
        Fixed by;
        double whole;
    } cases[] = {
        {0, 0},
        {3 * kFixedOne, 3}, // 2.5
        {-3 * kFixedOne, -2}, // -2.5
        {9 * kFixedOne, 8}, // 7.5
        {-9 * kFixedOne, -7}, // -7.5
        {kFixedOne, 1}, // 0.83
        {-kFixedOne, -1},
        {2 * kFixedOne, 2}, // 1.67
        {39322, 1}, // 0.500005
        {39321, 0}, // 0.499997
        {-39322, -1},
        {-39321, 0},
        {24 * kFixedOne, 20},
        {INT32_MIN, -27307}, // -27306.67
        {INT32_MAX, 27307},
    };
    for (const auto& c : cases) {
        double whole[3];
        WholeMapMove({c.by, -c.by, 0}, whole);
        EXPECT_EQ(whole[0], c.whole) << c.by;
        EXPECT_FALSE(std::signbit(whole[2]));
        if (c.by != INT32_MIN) {
            // The way back is the same distance, unless it was a half.
            const double back = c.by % (3 * kFixedOne) == 0 && (c.by / (3 * kFixedOne)) % 2 != 0
                ? -c.whole + 1
                : -c.whole;
            EXPECT_EQ(whole[1], back) << c.by;
        }
    }
}
