// Whole-number plane points. A plane with a whole normal N and a whole distance D holds
// whole-number points, and the compilers build exactly that plane from any three of them that
// span it. So the search tries whole normals N near the plane's own, with the whole D that puts
// the plane through the middle of the corners, and stops at the first whose plane lies within
// kPlaneMissDistance of every corner and kPlaneMissDegrees of the normal; the three points are
// then found on the lattice of N's whole points nearest the corners. First the normals the
// plane's own ratios give (common multiples of the denominators of their continued fractions):
// a plane that has whole points comes back exactly, from its shortest whole normal (up to 65,536
// along the main axis). Then N
// scaled by m along the plane's main axis, m = 1 ... 25 and then growing by 4 %, each rounded
// and nudged by one either way on the other two axes.
//
// A plane without whole points is approached by tilting it slightly about a line through its
// face: how far a tilt of 1/m can shift it within 0.004 unit over a face of radius r needs m of
// about 250 r, and its points lie up to about m apart for a plane close to an axis or to a short
// whole direction (for other planes about the square root of m). With points kept within 65,536
// units of the origin the targets are met for such a face up to a radius of about 250 units,
// the compilers' 0.01 up to about 500; past that the closest plane found is used: its miss grows
// as (r / 500) x 0.008 unit, and it is never more than the half unit of the nearest whole
// parallel.
#include "game/MapPlanes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"

namespace {

using Int = int64_t;
using Wide = __int128;

constexpr double kDegreesPerRadian = 57.29577951308232;

double Degrees(const double a[3], const double b[3])
{
    double c[3];
    Cross3(a, b, c);
    return std::atan2(std::sqrt(Dot3(c, c)), Dot3(a, b)) * kDegreesPerRadian;
}

Int Gcd(Int a, Int b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        const Int t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// g = gcd(a, b) >= 0 with a x + b y = g.
Int ExtendedGcd(Int a, Int b, Int* x, Int* y)
{
    Int r0 = a, r1 = b, s0 = 1, s1 = 0, t0 = 0, t1 = 1;
    while (r1 != 0) {
        const Int q = r0 / r1;
        Int t = r0 - q * r1;
        r0 = r1, r1 = t;
        t = s0 - q * s1;
        s0 = s1, s1 = t;
        t = t0 - q * t1;
        t0 = t1, t1 = t;
    }
    if (r0 < 0)
        r0 = -r0, s0 = -s0, t0 = -t0;
    *x = s0;
    *y = t0;
    return r0;
}

Wide FloorDivide(Wide a, Wide b) // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// a / b to the nearest whole number, b > 0.
Wide RoundDivide(Wide a, Wide b) { return FloorDivide(2 * a + b, 2 * b); }

struct WideVector {
    Wide v[3];
};

Wide WideDot(const WideVector& a, const WideVector& b)
{
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

// The denominators of the continued-fraction convergents of x, up to the limit.
void Denominators(double x, Int limit, std::vector<Int>* out)
{
    x = std::fabs(x);
    Int previous = 0, current = 1;
    out->push_back(1);
    for (int step = 0; step < 64; step++) {
        const double whole = std::floor(x);
        const double rest = x - whole;
        if (rest < 1e-9)
            break;
        x = 1 / rest;
        const double next = std::floor(x) * double(current) + double(previous);
        if (!(next <= double(limit)))
            break;
        previous = current;
        current = Int(next);
        out->push_back(current);
    }
}

// Whole points p with a p.x + b p.y + c p.z = distance (c not 0, gcd(a, b, c) = 1): three of
// them, the first nearest `near`, the other two a reduced basis step from it. Coordinates in the
// same axes as a, b, c. False when they do not fit within the limit.
bool LatticePoints(Int a, Int b, Int c, Int distance, const double near[3], Int out[3][3])
{
    WideVector v1, v2, q;
    if (a == 0 && b == 0) {
        // c is 1 or -1.
        v1 = {{1, 0, 0}};
        v2 = {{0, 1, 0}};
        q = {{0, 0, Wide(distance) * c}};
    } else {
        Int u = 0, w = 0;
        const Int g = ExtendedGcd(a, b, &u, &w);
        v1 = {{b / g, -a / g, 0}};
        v2 = {{-Wide(c) * u, -Wide(c) * w, g}};
        // g X + c z = distance, with X = distance s (mod c) where g s + c t = 1.
        Int s = 0, t = 0;
        if (ExtendedGcd(g, c, &s, &t) != 1)
            return false;
        const Wide modulus = c < 0 ? -Wide(c) : Wide(c);
        Wide x = ((Wide(distance) % modulus) * (Wide(s) % modulus)) % modulus;
        if (x < 0)
            x += modulus;
        const Wide z = (Wide(distance) - Wide(g) * x) / Wide(c);
        q = {{Wide(u) * x, Wide(w) * x, z}};
    }
    // Lagrange's reduction: two short steps of the lattice.
    for (int i = 0; i < 200; i++) {
        if (WideDot(v1, v1) > WideDot(v2, v2))
            std::swap(v1, v2);
        const Wide mu = RoundDivide(WideDot(v1, v2), WideDot(v1, v1));
        if (mu == 0)
            break;
        for (int k = 0; k < 3; k++)
            v2.v[k] -= mu * v1.v[k];
    }
    // The lattice point nearest `near`: a few rounds of the least-squares step.
    const double d11 = double(WideDot(v1, v1)), d12 = double(WideDot(v1, v2)),
                 d22 = double(WideDot(v2, v2));
    const double det = d11 * d22 - d12 * d12;
    if (!(det > 0))
        return false;
    for (int round = 0; round < 4; round++) {
        double e[3];
        for (int k = 0; k < 3; k++)
            e[k] = near[k] - double(q.v[k]);
        const double b1 = double(v1.v[0]) * e[0] + double(v1.v[1]) * e[1] + double(v1.v[2]) * e[2];
        const double b2 = double(v2.v[0]) * e[0] + double(v2.v[1]) * e[1] + double(v2.v[2]) * e[2];
        const double alpha = std::nearbyint((b1 * d22 - b2 * d12) / det);
        const double beta = std::nearbyint((d11 * b2 - d12 * b1) / det);
        if (!(std::fabs(alpha) < 1e18 && std::fabs(beta) < 1e18))
            return false;
        if (alpha == 0 && beta == 0)
            break;
        for (int k = 0; k < 3; k++)
            q.v[k] += Wide(alpha) * v1.v[k] + Wide(beta) * v2.v[k];
    }
    const WideVector points[3] = {{{q.v[0] + v1.v[0], q.v[1] + v1.v[1], q.v[2] + v1.v[2]}}, q,
        {{q.v[0] + v2.v[0], q.v[1] + v2.v[1], q.v[2] + v2.v[2]}}};
    for (int p = 0; p < 3; p++)
        for (int k = 0; k < 3; k++) {
            if (points[p].v[k] > kPlanePointLimit || points[p].v[k] < -kPlanePointLimit)
                return false;
            out[p][k] = Int(points[p].v[k]);
        }
    return true;
}

} // namespace

bool FacePlane(const FacePoints& p, double normal[3], double* distance)
{
    const double a[3] = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
    const double c[3] = {p[2].x - p[1].x, p[2].y - p[1].y, p[2].z - p[1].z};
    Cross3(a, c, normal);
    const double length = std::sqrt(Dot3(normal, normal));
    if (!(length > 0))
        return false;
    for (int k = 0; k < 3; k++)
        normal[k] /= length;
    const double o[3] = {p[1].x, p[1].y, p[1].z};
    *distance = Dot3(normal, o);
    return true;
}

namespace {

// Lattice points found in (i, j, k) order put back as face points, wound to face along `n`; false
// when they make no plane.
bool OrientedFace(const Int points[3][3], int i, int j, int k, const double n[3], FacePoints* out)
{
    FacePoints f;
    for (int p = 0; p < 3; p++) {
        double c[3];
        c[i] = double(points[p][0]), c[j] = double(points[p][1]), c[k] = double(points[p][2]);
        f[size_t(p)] = {c[0] + 0.0, c[1] + 0.0, c[2] + 0.0};
    }
    double fn[3], fd = 0;
    if (!FacePlane(f, fn, &fd))
        return false;
    if (Dot3(fn, n) < 0)
        std::swap(f[0], f[2]);
    *out = f;
    return true;
}

} // namespace

bool NormalsCloseAround(const std::vector<std::array<double, 3>>& normals)
{
    // A way out, if there is one, runs along the line where two of the planes meet (or, when
    // every normal lies in one plane, across it).
    bool spans = false;
    const size_t n = normals.size();
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++) {
            double d[3];
            Cross3(normals[i].data(), normals[j].data(), d);
            if (Dot3(d, d) < 1e-12)
                continue;
            for (double sign : {1.0, -1.0}) {
                bool open = true;
                for (const auto& q : normals)
                    open = open && sign * Dot3(q.data(), d) <= 1e-9;
                if (open)
                    return false;
            }
            for (const auto& q : normals)
                spans = spans || std::fabs(Dot3(q.data(), d)) > 1e-6;
        }
    return spans;
}

PlaneMiss MissOf(
    const FacePoints& points, const double normal[3], const Point3d* corners, int32_t count)
{
    PlaneMiss miss;
    double n[3], d = 0;
    if (!FacePlane(points, n, &d)) {
        miss.distance = miss.degrees = std::numeric_limits<double>::infinity();
        return miss;
    }
    miss.degrees = Degrees(n, normal);
    for (int32_t i = 0; i < count; i++) {
        const double x[3] = {corners[i].x, corners[i].y, corners[i].z};
        miss.distance = std::max(miss.distance, std::fabs(Dot3(n, x) - d));
    }
    return miss;
}

bool WholePlanePoints(const double normalIn[3], const Point3d* corners, int32_t count,
    FacePoints* out, PlaneMiss* missOut)
{
    double n[3] = {normalIn[0], normalIn[1], normalIn[2]};
    const double length = std::sqrt(Dot3(n, n));
    if (!(length > 0) || count < 1)
        return false;
    for (double& v : n)
        v /= length;
    double centre[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; i++) {
        centre[0] += corners[i].x / count;
        centre[1] += corners[i].y / count;
        centre[2] += corners[i].z / count;
    }
    // The main axis k and the other two, i and j.
    int k = 0;
    for (int a = 1; a < 3; a++)
        if (std::fabs(n[a]) > std::fabs(n[k]))
            k = a;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const double near[3] = {centre[i], centre[j], centre[k]};
    const double sign = n[k] < 0 ? -1.0 : 1.0;

    double best = std::numeric_limits<double>::infinity();
    FacePoints bestPoints{};
    PlaneMiss bestMiss;
    auto score = [](double distance, double degrees) {
        return std::max(distance / kPlaneMissDistance, degrees / kPlaneMissDegrees);
    };
    // Better normals whose points lay beyond the limit, one after another.
    int failed = 0;
    // One whole normal (components along i, j, k); true once the best lies within `enough`
    // (in parts of the targets).
    auto tryNormal = [&](Int ni, Int nj, Int nk, double enough) {
        double whole[3];
        whole[i] = double(ni), whole[j] = double(nj), whole[k] = double(nk);
        // The angle first, cheaply: most normals tried are too far from the plane's own.
        const double size2 = Dot3(whole, whole);
        double across[3];
        Cross3(whole, n, across);
        const double limit = best * kPlaneMissDegrees / kDegreesPerRadian;
        if (limit < 1.5 && Dot3(across, across) >= std::sin(limit) * std::sin(limit) * size2)
            return false;
        if (Gcd(Gcd(ni, nj), nk) != 1)
            return false;
        const double degrees = Degrees(whole, n);
        if (degrees / kPlaneMissDegrees >= best)
            return false;
        const double size = std::sqrt(size2);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int32_t c = 0; c < count; c++) {
            const double x[3] = {corners[c].x, corners[c].y, corners[c].z};
            const double s = Dot3(whole, x);
            lo = std::min(lo, s), hi = std::max(hi, s);
        }
        const double middle = std::nearbyint((lo + hi) / 2);
        if (!(std::fabs(middle) < 9e18))
            return false;
        const double distance = std::max(hi - middle, middle - lo) / size;
        if (score(distance, degrees) >= best)
            return false;
        Int points[3][3];
        if (!LatticePoints(ni, nj, nk, Int(middle), near, points)) {
            failed++;
            return false;
        }
        failed = 0;
        FacePoints f;
        if (!OrientedFace(points, i, j, k, n, &f))
            return false;
        // Judged as the compilers will build it.
        const PlaneMiss miss = MissOf(f, n, corners, count);
        const double s = score(miss.distance, miss.degrees);
        if (s < best) {
            best = s;
            bestPoints = f;
            bestMiss = miss;
        }
        return best <= enough;
    };
    // The whole normal at m along the main axis, nudged.
    auto tryScale = [&](Int m, int nudges, double enough) {
        static const int kNudges[9][2]
            = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        const Int ri = Int(std::llround(double(m) * n[i] / std::fabs(n[k])));
        const Int rj = Int(std::llround(double(m) * n[j] / std::fabs(n[k])));
        for (int a = 0; a < nudges; a++)
            if (tryNormal(ri + kNudges[a][0], rj + kNudges[a][1], Int(sign) * m, enough))
                return true;
        return false;
    };
    constexpr Int kLongest = Int(1) << 22;
    // A plane with whole points has a whole normal whose ratios are the plane's own: its m is a
    // common multiple of the denominators of their continued fractions.
    // (Up to 65,536: beyond that any plane's ratios give some, with points far out, where the
    // search below finds nearer ones.)
    constexpr Int kExact = Int(1) << 16;
    std::vector<Int> di, dj, exact;
    Denominators(n[i] / std::fabs(n[k]), kExact, &di);
    Denominators(n[j] / std::fabs(n[k]), kExact, &dj);
    for (Int a : di)
        for (Int b : dj) {
            const Int m = a / Gcd(a, b) * b;
            if (m <= kExact)
                exact.push_back(m);
        }
    std::sort(exact.begin(), exact.end());
    exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
    // Exactly, to the corners' own precision; else the closest of these may do.
    bool done = false;
    for (Int m : exact)
        if ((done = tryScale(m, 1, 1e-3)))
            break;
    done = done || best <= 1;
    // Any other plane: longer and longer normals, tilted a step either way, until the points of
    // the better ones no longer fit within the limit.
    for (Int m = 1; !done && m <= kLongest && failed < 40; m += std::max<Int>(1, m / 25))
        done = tryScale(m, 9, 1);
    if (!(best < std::numeric_limits<double>::infinity()))
        return false;
    *out = bestPoints;
    if (missOut)
        *missOut = bestMiss;
    return true;
}

bool WholePlaneThrough(const int64_t normalIn[3], const Point3d* corners, int32_t count,
    FacePoints* out)
{
    Int g = Gcd(Gcd(normalIn[0], normalIn[1]), normalIn[2]);
    if (g == 0 || count < 1)
        return false;
    const Int whole[3] = {normalIn[0] / g, normalIn[1] / g, normalIn[2] / g};
    for (Int v : whole)
        if (v > (Int(1) << 31) || v < -(Int(1) << 31))
            return false;
    const double n[3] = {double(whole[0]), double(whole[1]), double(whole[2])};
    const double size = std::sqrt(Dot3(n, n));
    double lo = std::numeric_limits<double>::infinity(), hi = -lo, centre[3] = {0, 0, 0};
    for (int32_t c = 0; c < count; c++) {
        const double x[3] = {corners[c].x, corners[c].y, corners[c].z};
        lo = std::min(lo, Dot3(n, x)), hi = std::max(hi, Dot3(n, x));
        for (int k = 0; k < 3; k++)
            centre[k] += x[k] / count;
    }
    const double middle = std::nearbyint((lo + hi) / 2);
    if (!(std::fabs(middle) < 9e18) || std::max(hi - middle, middle - lo) / size > 1e-4)
        return false;
    int k = 0;
    for (int a = 1; a < 3; a++)
        if (std::llabs(whole[a]) > std::llabs(whole[k]))
            k = a;
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const double near[3] = {centre[i], centre[j], centre[k]};
    Int points[3][3];
    if (!LatticePoints(whole[i], whole[j], whole[k], Int(middle), near, points))
        return false;
    return OrientedFace(points, i, j, k, n, out);
}

// ---- The attribute -------------------------------------------------------------------------

namespace {

constexpr uint8_t kVersion = 1;
constexpr uint8_t kSectionFaces = 1;
constexpr uint8_t kSectionOrder = 2;
constexpr uint8_t kSectionCorners = 3;

void Put32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out->push_back(uint8_t(v >> s));
}

void Put64(std::vector<uint8_t>* out, uint64_t v)
{
    for (int s = 56; s >= 0; s -= 8)
        out->push_back(uint8_t(v >> s));
}

uint32_t Get32(const uint8_t* b)
{
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

uint64_t Get64(const uint8_t* b) { return uint64_t(Get32(b)) << 32 | Get32(b + 4); }

bool WholeInt32(double v) { return v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0; }

} // namespace

std::vector<uint8_t> EncodeKeptFromMap(const KeptFromMap& kept)
{
    std::vector<uint8_t> out = {kVersion};
    if (!kept.faces.empty()) {
        std::vector<uint8_t> body;
        for (const FacePoints& f : kept.faces) {
            const double v[9] = {f[0].x, f[0].y, f[0].z, f[1].x, f[1].y, f[1].z, f[2].x, f[2].y,
                f[2].z};
            bool whole = true;
            for (double c : v)
                whole = whole && WholeInt32(c);
            body.push_back(whole ? 0 : 1);
            for (double c : v) {
                if (whole) {
                    Put32(&body, uint32_t(int32_t(c)));
                } else {
                    uint64_t bits = 0;
                    std::memcpy(&bits, &c, sizeof bits);
                    Put64(&body, bits);
                }
            }
        }
        out.push_back(kSectionFaces);
        Put32(&out, uint32_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    if (kept.order >= 0) {
        out.push_back(kSectionOrder);
        Put32(&out, 4);
        Put32(&out, uint32_t(kept.order));
    }
    if (!kept.corners.empty()) {
        out.push_back(kSectionCorners);
        Put32(&out, uint32_t(kept.corners.size() * 12));
        for (const FixedPoint3& c : kept.corners)
            for (Fixed v : {c.x, c.y, c.z})
                Put32(&out, uint32_t(v));
    }
    return out;
}

bool DecodeKeptFromMap(const uint8_t* bytes, uint32_t length, KeptFromMap* kept)
{
    if (!bytes || length < 1 || bytes[0] != kVersion)
        return false;
    KeptFromMap out;
    uint32_t at = 1;
    while (at < length) {
        if (length - at < 5)
            return false;
        const uint8_t tag = bytes[at];
        const uint32_t size = Get32(bytes + at + 1);
        at += 5;
        if (size > length - at)
            return false;
        const uint8_t* body = bytes + at;
        if (tag == kSectionFaces) {
            uint32_t p = 0;
            while (p < size) {
                const uint8_t form = body[p++];
                const uint32_t each = form == 0 ? 4 : form == 1 ? 8 : 0;
                if (each == 0 || size - p < 9 * each)
                    return false;
                double v[9];
                for (double& c : v) {
                    if (form == 0) {
                        c = double(int32_t(Get32(body + p)));
                    } else {
                        const uint64_t bits = Get64(body + p);
                        std::memcpy(&c, &bits, sizeof c);
                        if (!std::isfinite(c))
                            return false;
                    }
                    p += each;
                }
                out.faces.push_back(
                    {Point3d{v[0], v[1], v[2]}, Point3d{v[3], v[4], v[5]}, Point3d{v[6], v[7], v[8]}});
            }
        } else if (tag == kSectionOrder) {
            if (size != 4 || int32_t(Get32(body)) < 0)
                return false;
            out.order = int32_t(Get32(body));
        } else if (tag == kSectionCorners) {
            if (size % 12 != 0)
                return false;
            for (uint32_t p = 0; p < size; p += 12)
                out.corners.push_back({Fixed(Get32(body + p)), Fixed(Get32(body + p + 4)),
                    Fixed(Get32(body + p + 8))});
        }
        at += size;
    }
    *kept = std::move(out);
    return true;
}

bool LoadKeptFromMap(const AttributeList* list, KeptFromMap* kept)
{
    Attribute* a = nullptr;
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    return list && list->FindByType(kAttributeHexenMap, &a) && a && a->GetData(&data, &length) == 1
        && DecodeKeptFromMap(data, length, kept);
}

int StoreKeptFromMap(AttributeList* list, const KeptFromMap& kept)
{
    if (!list)
        return 0;
    const std::vector<uint8_t> bytes = EncodeKeptFromMap(kept);
    Attribute* a = nullptr;
    if (list->FindByType(kAttributeHexenMap, &a) && a)
        return list->SetData(a, bytes.data(), uint32_t(bytes.size()));
    return list->Add(kAttributeHexenMap, "HEXEN 2 MAP", 11, bytes.data(), uint32_t(bytes.size()));
}

void KeepCornersAsRead(ModelObject* object)
{
    if (!object || !object->GetAttributes())
        return;
    KeptFromMap kept;
    LoadKeptFromMap(object->GetAttributes(), &kept);
    kept.corners.clear();
    const DynArray* corners = object->worldVertices;
    for (int32_t i = 0; corners && i < corners->GetCount(); i++) {
        FixedPoint3 p;
        corners->GetItem(i, &p);
        kept.corners.push_back(p);
    }
    StoreKeptFromMap(object->GetAttributes(), kept);
}

bool ExactMoveSinceRead(const ModelObject* object, const KeptFromMap& kept, FixedPoint3* by)
{
    const DynArray* corners = object ? object->worldVertices : nullptr;
    if (kept.corners.empty() || !corners || corners->GetCount() != int32_t(kept.corners.size()))
        return false;
    // Fixed-point moves add: every corner moved by one move is moved by it exactly.
    for (int32_t i = 0; i < corners->GetCount(); i++) {
        FixedPoint3 p;
        corners->GetItem(i, &p);
        const FixedPoint3& q = kept.corners[size_t(i)];
        const FixedPoint3 d = {Fixed(uint32_t(p.x) - uint32_t(q.x)),
            Fixed(uint32_t(p.y) - uint32_t(q.y)), Fixed(uint32_t(p.z) - uint32_t(q.z))};
        if (i == 0)
            *by = d;
        else if (d.x != by->x || d.y != by->y || d.z != by->z)
            return false;
    }
    return true;
}

void WholeMapMove(const FixedPoint3& by, double whole[3])
{
    const Fixed v[3] = {by.x, by.y, by.z};
    for (int k = 0; k < 3; k++) {
        // Map units are 5/6 of a model unit: in sixths of 1/65536 the move is a whole number,
        // so a half is told exactly.
        const int64_t sixths = int64_t(v[k]) * 5;
        const int64_t unit = int64_t(6) * 65536;
        int64_t q = sixths / unit, r = sixths % unit;
        if (r < 0)
            q--, r += unit;
        whole[k] = double(q + (2 * r >= unit ? 1 : 0)) + 0.0;
    }
}
