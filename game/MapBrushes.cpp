// Brushes and face lines: one convex brush per solid object, or one thin slab per face for
// hollow objects, plus the origin and spawnflags lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/EntityClasses.h"
#include "game/KeptKeys.h"
#include "game/MapNumbers.h"
#include "game/MapPlanes.h"
#include "game/MapWriter.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "platform/Services.h"

namespace {

constexpr int32_t kMaxFacePoints = 100;

std::string Number(double v, int decimals)
{
    char text[128];
    FormatDecimal(text, sizeof text, v, decimals);
    return text;
}

// Integer normal of the first three points, each difference truncated toward zero.
void TruncatedNormal(const Point3d* p, int64_t n[3])
{
    int64_t a[3] = {int64_t(p[0].x - p[1].x), int64_t(p[0].y - p[1].y), int64_t(p[0].z - p[1].z)};
    int64_t b[3] = {int64_t(p[1].x - p[2].x), int64_t(p[1].y - p[2].y), int64_t(p[1].z - p[2].z)};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
}

int32_t HeightOffsetOf(const EntityRecord* record)
{
    return record && record->class_id == 148 ? record->height : 0;
}

// Newell's normal of a polygon, unnormalised.
Point3d PolygonNormal(const Point3d* p, int32_t k)
{
    Point3d n = {0, 0, 0};
    for (int32_t i = 0; i < k; i++) {
        const Point3d& a = p[i];
        const Point3d& b = p[(i + 1) % k];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

// Newell's normal of a polygon made unit length; false when it has none.
bool UnitNormal(const Point3d* p, int32_t k, double n[3])
{
    const Point3d newell = PolygonNormal(p, k);
    n[0] = newell.x;
    n[1] = newell.y;
    n[2] = newell.z;
    const double length = std::sqrt(Dot3(n, n));
    if (!(length > 0))
        return false;
    for (int i = 0; i < 3; i++)
        n[i] /= length;
    return true;
}

// A polygon seen along its dominant axis, turning positively.
struct FlatPolygon {
    std::vector<double> u, v;
    double sign = 1;
    // The turn at b on the way a, b, c: positive for a corner of the polygon's own turn.
    double Turn(int a, int b, int c) const
    {
        return sign * ((u[b] - u[a]) * (v[c] - v[b]) - (v[b] - v[a]) * (u[c] - u[b]));
    }
    // A corner that turns against the polygon by more than about half a degree.
    bool Reflex(int a, int b, int c) const
    {
        const double ab = std::hypot(u[b] - u[a], v[b] - v[a]);
        const double bc = std::hypot(u[c] - u[b], v[c] - v[b]);
        return Turn(a, b, c) < -0.01 * ab * bc;
    }
    bool Straight(int a, int b, int c) const
    {
        const double ab = std::hypot(u[b] - u[a], v[b] - v[a]);
        const double bc = std::hypot(u[c] - u[b], v[c] - v[b]);
        return std::fabs(Turn(a, b, c)) <= 1e-9 * (ab * bc + 1);
    }
    bool Inside(int a, int b, int c, int p) const
    {
        return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
    }
};

FlatPolygon Flatten(const Point3d* p, int32_t k)
{
    const Point3d n = PolygonNormal(p, k);
    const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    FlatPolygon f;
    double along = n.z;
    for (int32_t i = 0; i < k; i++) {
        if (az >= ax && az >= ay) {
            f.u.push_back(p[i].x), f.v.push_back(p[i].y);
        } else if (ay >= ax) {
            f.u.push_back(p[i].z), f.v.push_back(p[i].x);
            along = n.y;
        } else {
            f.u.push_back(p[i].y), f.v.push_back(p[i].z);
            along = n.x;
        }
    }
    f.sign = along < 0 ? -1 : 1;
    return f;
}

bool ConvexPiece(const FlatPolygon& f, const std::vector<int>& piece)
{
    const size_t n = piece.size();
    for (size_t i = 0; i < n; i++)
        if (f.Reflex(piece[(i + n - 1) % n], piece[i], piece[(i + 1) % n]))
            return false;
    return true;
}

// A concave face polygon as convex pieces of its own points, each in the polygon's order and
// starting at a corner that turns: ear clipping, then neighbours merged while the union stays
// convex. False when the polygon is convex (or cannot be cut), so that it is written whole.
bool ConvexPieces(const Point3d* p, int32_t k, std::vector<std::vector<int>>* pieces)
{
    if (k < 4)
        return false;
    const FlatPolygon f = Flatten(p, k);
    std::vector<int> ring(static_cast<size_t>(k), 0);
    for (int32_t i = 0; i < k; i++)
        ring[size_t(i)] = i;
    if (ConvexPiece(f, ring))
        return false;
    // Points on a straight run add nothing to the pieces.
    for (size_t i = 0; i < ring.size() && ring.size() > 3;) {
        const size_t n = ring.size();
        if (f.Straight(ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]))
            ring.erase(ring.begin() + long(i));
        else
            i++;
    }
    std::vector<std::vector<int>> parts;
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t i = 0; i < n && !cut; i++) {
            const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
            if (f.Turn(a, b, c) <= 0)
                continue;
            bool empty = true;
            for (int q : ring)
                if (q != a && q != b && q != c && f.Inside(a, b, c, q))
                    empty = false;
            if (!empty)
                continue;
            parts.push_back({a, b, c});
            ring.erase(ring.begin() + long(i));
            cut = true;
        }
        if (!cut)
            return false;
    }
    parts.push_back(ring);
    // Neighbours sharing an edge (a, b) and (b, a) become one while that stays convex.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < parts.size() && !merged; i++)
            for (size_t j = 0; j < parts.size() && !merged; j++) {
                if (i == j)
                    continue;
                const std::vector<int>& P = parts[i];
                const std::vector<int>& Q = parts[j];
                for (size_t x = 0; x < P.size() && !merged; x++) {
                    const int a = P[x], b = P[(x + 1) % P.size()];
                    for (size_t y = 0; y < Q.size() && !merged; y++) {
                        if (Q[y] != b || Q[(y + 1) % Q.size()] != a)
                            continue;
                        // P from b round to a, then Q's points between a and b.
                        std::vector<int> m;
                        for (size_t t = 0; t < P.size(); t++)
                            m.push_back(P[(x + 1 + t) % P.size()]);
                        for (size_t t = 2; t < Q.size(); t++)
                            m.push_back(Q[(y + t) % Q.size()]);
                        if (!ConvexPiece(f, m))
                            continue;
                        parts[i] = m;
                        parts.erase(parts.begin() + long(j));
                        merged = true;
                    }
                }
            }
    }
    for (std::vector<int>& piece : parts) {
        const size_t n = piece.size();
        for (size_t s = 0; s < n; s++)
            if (f.Turn(piece[(s + n - 1) % n], piece[s], piece[(s + 1) % n]) > 0) {
                std::rotate(piece.begin(), piece.begin() + long((s + n - 1) % n), piece.end());
                break;
            }
    }
    *pieces = std::move(parts);
    return true;
}

// Whether some face of the solid has points well in front of it and others well behind it.
bool ConcaveSolid(const std::vector<std::vector<Point3d>>& faces)
{
    for (const std::vector<Point3d>& face : faces) {
        if (face.size() < 3)
            continue;
        Point3d n = PolygonNormal(face.data(), int32_t(face.size()));
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length == 0)
            continue;
        n = {n.x / length, n.y / length, n.z / length};
        const Point3d& o = face[0];
        double low = 0, high = 0;
        for (const std::vector<Point3d>& other : faces)
            for (const Point3d& q : other) {
                const double s = n.x * (q.x - o.x) + n.y * (q.y - o.y) + n.z * (q.z - o.z);
                low = std::min(low, s), high = std::max(high, s);
            }
        // Whole map units are written: less than a unit either way is rounding.
        if (low < -1.0 && high > 1.0)
            return true;
    }
    return false;
}

// Drops every point the face repeats (`isNew` false: the same corner again) and every point
// equal to an earlier one as written (corners that rounding merged). The face itself stays: left
// out, it would leave its brush open. The count left.
template <typename IsNew>
int32_t DropRepeatedPoints(Point3d* p, int32_t k, IsNew isNew)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < k; i++) {
        if (!isNew(i))
            continue;
        bool repeated = false;
        for (int32_t j = 0; j < kept && !repeated; j++)
            repeated = p[j].x == p[i].x && p[j].y == p[i].y && p[j].z == p[i].z;
        if (!repeated)
            p[kept++] = p[i];
    }
    return kept;
}

bool Whole(const Point3d& p)
{
    return p.x == std::trunc(p.x) && p.y == std::trunc(p.y) && p.z == std::trunc(p.z);
}

double Distance(const Point3d& a, const Point3d& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double TwiceTriangleArea(const Point3d& a, const Point3d& b, const Point3d& c)
{
    const Point3d u = {b.x - a.x, b.y - a.y, b.z - a.z}, w = {c.x - a.x, c.y - a.y, c.z - a.z};
    const Point3d n = {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Three of the face's points, in the face's order, that span its plane: the last three when
// they do (the usual face line), else the first such triple from the end. False when all the
// points lie on one line: the face has no plane. A face with a corner off the grid (a map's
// object, whose face lines WholeFaceLine names by whole points) takes three corners far apart,
// so that a face with a plane is told from one without.
bool PlaneTriple(const Point3d* p, int32_t k, Point3d out[3])
{
    bool whole = true;
    for (int32_t i = 0; i < k && whole; i++)
        whole = Whole(p[i]);
    if (!whole && k >= 3) {
        int32_t a = 0, b = 0, c = 0;
        for (int32_t i = 0; i < k; i++)
            if (Distance(p[0], p[i]) > Distance(p[0], p[b]))
                b = i;
        for (int32_t i = 0; i < k; i++)
            if (Distance(p[b], p[i]) > Distance(p[b], p[a]))
                a = i;
        double best = 0;
        for (int32_t i = 0; i < k; i++) {
            const double area = TwiceTriangleArea(p[a], p[b], p[i]);
            if (area > best)
                best = area, c = i;
        }
        if (!(best > 1e-6))
            return false;
        int32_t order[3] = {a, b, c};
        std::sort(order, order + 3);
        for (int i = 0; i < 3; i++)
            out[i] = p[order[i]];
        return true;
    }
    for (int32_t c = k - 1; c >= 2; c--)
        for (int32_t b = c - 1; b >= 1; b--)
            for (int32_t a = b - 1; a >= 0; a--) {
                const Point3d t[3] = {p[a], p[b], p[c]};
                if (MapWriter::CheckFacePlane(t, 3)) {
                    out[0] = t[0], out[1] = t[1], out[2] = t[2];
                    return true;
                }
            }
    return false;
}

// Whether the planes of face lines, each turned outwards as the compilers read three points
// ((p0 - p1) x (p2 - p1)), enclose a solid: no direction leads out past all of them, and four
// corners at least, not in one plane, lie inside all of them.
bool EnclosesSolid(const std::vector<std::array<Point3d, 3>>& lines)
{
    struct Plane {
        double n[3];
        double d;
    };
    std::vector<Plane> planes;
    std::vector<std::array<double, 3>> normals;
    for (const auto& l : lines) {
        Plane p;
        if (!FacePlane(l, p.n, &p.d))
            return false;
        planes.push_back(p);
        normals.push_back({p.n[0], p.n[1], p.n[2]});
    }
    const size_t n = planes.size();
    if (n < 4 || !NormalsCloseAround(normals))
        return false;
    // Four corners inside all planes, not in one plane. The first three that span a plane are
    // kept; the first corner off that plane ends the search.
    std::vector<std::array<double, 3>> base;
    double normal[3] = {0, 0, 0}, area = 0;
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++)
            for (size_t k = j + 1; k < n; k++) {
                double ef[3], fa[3], ae[3];
                Cross3(planes[j].n, planes[k].n, ef);
                Cross3(planes[k].n, planes[i].n, fa);
                Cross3(planes[i].n, planes[j].n, ae);
                const double det = Dot3(planes[i].n, ef);
                if (std::fabs(det) < 1e-9)
                    continue;
                std::array<double, 3> p;
                for (int c = 0; c < 3; c++)
                    p[size_t(c)]
                        = (planes[i].d * ef[c] + planes[j].d * fa[c] + planes[k].d * ae[c]) / det;
                bool inside = true;
                for (const Plane& q : planes)
                    inside = inside && Dot3(q.n, p.data()) <= q.d + 1e-3;
                if (!inside)
                    continue;
                double u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
                for (int c = 0; base.size() >= 1 && c < 3; c++)
                    u[c] = p[size_t(c)] - base[0][size_t(c)];
                if (base.size() == 0) {
                    base.push_back(p);
                } else if (base.size() == 1) {
                    if (std::sqrt(Dot3(u, u)) > 1e-3)
                        base.push_back(p);
                } else if (base.size() == 2) {
                    for (int c = 0; c < 3; c++)
                        v[c] = base[1][size_t(c)] - base[0][size_t(c)];
                    Cross3(v, u, normal);
                    area = std::sqrt(Dot3(normal, normal));
                    if (area > 1e-6)
                        base.push_back(p);
                } else if (std::fabs(Dot3(normal, u)) / area > 1e-3) {
                    return true;
                }
            }
    return false;
}

// Whether every coordinate of the points is a whole number an int32 holds.
bool WholeLine(const FacePoints& f)
{
    for (const Point3d& p : f)
        for (double v : {p.x, p.y, p.z})
            if (!(v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0))
                return false;
    return true;
}

// How far an object read from a map has moved since, when every face of it still lies parallel
// to a face line the map gave it, all shifted by one move; false otherwise (turned, resized or
// reshaped).
bool MoveSinceRead(
    const std::vector<std::vector<Point3d>>& faces, const std::vector<FacePoints>& kept, double t[3])
{
    struct Shift {
        double n[3];
        double d;
        const std::vector<Point3d>* corners;
    };
    std::vector<Shift> shifts;
    double a[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, b[3] = {0, 0, 0};
    for (const std::vector<Point3d>& face : faces) {
        double n[3];
        if (!UnitNormal(face.data(), int32_t(face.size()), n))
            return false;
        const FacePoints* match = nullptr;
        Shift s{};
        for (const FacePoints& f : kept)
            if (FacePlane(f, s.n, &s.d) && Dot3(s.n, n) > 1 - 1e-9) {
                match = &f;
                break;
            }
        if (!match)
            return false;
        s.corners = &face;
        double centre[3] = {0, 0, 0};
        for (const Point3d& c : face) {
            centre[0] += c.x / double(face.size());
            centre[1] += c.y / double(face.size());
            centre[2] += c.z / double(face.size());
        }
        const double along = Dot3(s.n, centre) - s.d;
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++)
                a[r][c] += s.n[r] * s.n[c];
            b[r] += s.n[r] * along;
        }
        shifts.push_back(s);
    }
    double cofactor[3][3];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    const double det = a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    if (!(std::fabs(det) > 1e-9))
        return false;
    // The matrix is symmetric: its inverse is the cofactors over the determinant.
    for (int r = 0; r < 3; r++)
        t[r] = (cofactor[r][0] * b[0] + cofactor[r][1] * b[1] + cofactor[r][2] * b[2]) / det;
    for (const Shift& s : shifts)
        for (const Point3d& c : *s.corners) {
            const double x[3] = {c.x - t[0], c.y - t[1], c.z - t[2]};
            if (std::fabs(Dot3(s.n, x) - s.d) > 1e-3)
                return false;
        }
    return true;
}

// The face line the map gave the face a polygon of the object belongs to: the face of its
// surface, else the one its corners (`p`, k of them) face the same way as. Null when none is
// found.
const FacePoints* KeptFaceOf(const ModelObject* object, const PolygonRecord& r, const Point3d* p,
    int32_t k, const KeptFromMap& kept)
{
    for (int32_t i = 0; r.surface && object && i < object->CountSurfaces(); i++)
        if (object->FindSurface(i) == r.surface)
            return size_t(i) < kept.faces.size() ? &kept.faces[size_t(i)] : nullptr;
    double n[3];
    if (k < 3 || !UnitNormal(p, k, n))
        return nullptr;
    const FacePoints* best = nullptr;
    double closest = 0.999;
    for (const FacePoints& f : kept.faces) {
        double fn[3], fd = 0;
        if (FacePlane(f, fn, &fd) && Dot3(fn, n) > closest)
            best = &f, closest = Dot3(fn, n);
    }
    return best;
}

// A move to whole map units along each axis, the nearer one (a half rounding up). Rounding
// commutes with moves by whole units, so two faces the editor shows on one plane are written on
// one plane, whatever fractions their objects were moved by.
void WholeMove(const double t[3], double whole[3])
{
    for (int k = 0; k < 3; k++) {
        const double near = std::nearbyint(t[k]);
        whole[k] = std::fabs(t[k] - near) <= 1e-6 ? near : std::floor(t[k] + 0.5);
        whole[k] += 0.0;
    }
}

// A face that lies across an axis (its corners within about a thousandth of a unit of one
// level) stays across it, on the nearest whole unit: a plane fitted through a fraction there would
// tilt, and the neighbours that met the face would no longer meet it. `n` faces out.
bool AxisFaceLine(const Point3d* p, int32_t k, const double n[3], FacePoints* out)
{
    const int a = std::fabs(n[0]) >= std::fabs(n[1]) && std::fabs(n[0]) >= std::fabs(n[2]) ? 0
        : std::fabs(n[1]) >= std::fabs(n[2])                                              ? 1
                                                                                          : 2;
    const int u = (a + 1) % 3, v = (a + 2) % 3;
    auto at = [](const Point3d& q, int c) { return c == 0 ? q.x : c == 1 ? q.y : q.z; };
    double lo[3], hi[3];
    for (int c = 0; c < 3; c++) {
        lo[c] = at(p[0], c), hi[c] = lo[c];
        for (int32_t i = 1; i < k; i++)
            lo[c] = std::min(lo[c], at(p[i], c)), hi[c] = std::max(hi[c], at(p[i], c));
    }
    // A thousandth, and a little more across a large face, whose corners a turn in 16.16 leaves
    // a hair off its level.
    const double across = std::max(hi[u] - lo[u], hi[v] - lo[v]);
    if (k < 3 || !(hi[a] - lo[a] <= 1e-3 + 2e-5 * across))
        return false;
    // Thousandths first, so that corners a hair either side of a half round alike.
    const double level = RoundHalfAway(RoundHalfAway((lo[a] + hi[a]) / 2 * 1000) / 1000);
    const double u0 = std::floor(lo[u]), v0 = std::floor(lo[v]);
    const double u1 = std::max(std::ceil(hi[u]), u0 + 1), v1 = std::max(std::ceil(hi[v]), v0 + 1);
    if (!(std::fabs(level) < 2e9 && std::fabs(u0) < 2e9 && std::fabs(v0) < 2e9
            && std::fabs(u1) < 2e9 && std::fabs(v1) < 2e9))
        return false;
    auto point = [&](double pu, double pv) {
        double c[3];
        c[a] = level + 0.0, c[u] = pu + 0.0, c[v] = pv + 0.0;
        return Point3d{c[0], c[1], c[2]};
    };
    // (p0 - p1) x (p2 - p1) is the axis u x v = a, turned to face as n does.
    *out = {point(u1, v0), point(u0, v0), point(u0, v1)};
    if (n[a] < 0)
        std::swap((*out)[0], (*out)[2]);
    return true;
}

// Whole points for the plane with the unit normal `n` through the face's corners: the line
// already fitted to that plane in this export (reversed for a face on its other side) when
// there is one, else a new fit, kept for the faces after. Fitting each face from its own
// corners alone would give neighbours on one plane two slightly different planes, and the
// crack between them leaks.
bool SharedWholePlane(std::vector<MapWriter::FittedPlane>* book, const double n[3],
    const Point3d* p, int32_t k, FacePoints* out)
{
    if (!book)
        return WholePlanePoints(n, p, k, out);
    double d = 0;
    for (int32_t i = 0; i < k; i++) {
        const double x[3] = {p[i].x, p[i].y, p[i].z};
        d += Dot3(n, x) / double(k);
    }
    for (const MapWriter::FittedPlane& e : *book) {
        const double s = Dot3(e.normal, n);
        if (std::fabs(s) < 1 - 1e-8 || std::fabs(s > 0 ? e.distance - d : e.distance + d) > 2e-3)
            continue;
        FacePoints line = e.line;
        if (s < 0)
            std::swap(line[0], line[2]);
        // Far along a large plane the shared line may drift from this face: fit it alone then.
        if (MissOf(line, n, p, k).distance > 0.1)
            continue;
        *out = line;
        return true;
    }
    if (!WholePlanePoints(n, p, k, out))
        return false;
    book->push_back({{n[0], n[1], n[2]}, d, *out});
    return true;
}

// The face line of one face of an object read from a map, each point a whole number: the map's
// own three points while the face lies in their plane; three of its corners when they are whole
// and the face lies exactly in their plane; else whole points found for the face's plane.
// An object only moved since it was read (`move` its move, null otherwise) writes the map's
// points moved by whole units instead of planes fitted to each face: faces of one plane stay on
// one plane and faces that met at a corner still meet there, as the compilers need. Planes fitted
// here go through `book`, so that faces on one plane (turned or resized together) get one line.
bool WholeFaceLine(const Point3d* p, int32_t k, const std::vector<FacePoints>& kept,
    const double* move, FacePoints* out, const double* wholeMove,
    std::vector<MapWriter::FittedPlane>* book)
{
    if (k < 3)
        return false;
    double n[3];
    if (!UnitNormal(p, k, n))
        return false;
    for (const FacePoints& f : kept) {
        double fn[3], fd = 0;
        if (!FacePlane(f, fn, &fd) || Dot3(fn, n) < 1 - 1e-6)
            continue;
        bool on = true;
        for (int32_t i = 0; i < k && on; i++) {
            const double x[3] = {p[i].x, p[i].y, p[i].z};
            on = std::fabs(Dot3(fn, x) - fd) <= 1e-3;
        }
        if (on && WholeLine(f)) {
            *out = f;
            return true;
        }
        // The map gave points off the grid: whole ones for the plane they name.
        if (on)
            return SharedWholePlane(book, fn, p, k, out);
        // Moved by whole units: the same whole normal still has whole points on the face.
        if (WholeLine(f) && Dot3(fn, n) > 1 - 1e-12) {
            const double a[3] = {f[0].x - f[1].x, f[0].y - f[1].y, f[0].z - f[1].z};
            const double c[3] = {f[2].x - f[1].x, f[2].y - f[1].y, f[2].z - f[1].z};
            double N[3];
            Cross3(a, c, N);
            const int64_t whole[3] = {int64_t(N[0]), int64_t(N[1]), int64_t(N[2])};
            if (std::fabs(N[0]) < 9e15 && std::fabs(N[1]) < 9e15 && std::fabs(N[2]) < 9e15
                && WholePlaneThrough(whole, p, k, out))
                return true;
        }
    }
    if (move) {
        double shift[3];
        WholeMove(move, shift);
        if (wholeMove)
            std::copy(wholeMove, wholeMove + 3, shift);
        for (const FacePoints& f : kept) {
            double fn[3], fd = 0;
            if (!FacePlane(f, fn, &fd) || Dot3(fn, n) < 1 - 1e-9)
                continue;
            FacePoints moved = f;
            for (Point3d& q : moved)
                q = {q.x + shift[0], q.y + shift[1], q.z + shift[2]};
            if (WholeLine(moved)) {
                *out = moved;
                return true;
            }
            // The map's points were off the grid: whole ones for their plane, moved.
            std::vector<Point3d> there(p, p + k);
            for (Point3d& q : there)
                q = {q.x + shift[0] - move[0], q.y + shift[1] - move[1], q.z + shift[2] - move[2]};
            return SharedWholePlane(book, fn, there.data(), k, out);
        }
    }
    bool whole = true;
    for (int32_t i = 0; i < k && whole; i++)
        whole = Whole(p[i]);
    // As the writer has always named a face: its last three corners that span a plane, when
    // they are whole and the face lies exactly in their plane.
    auto cornersSpan = [&](FacePoints* f) {
        for (int32_t c = k - 1; c >= 2; c--)
            for (int32_t b = c - 1; b >= 1; b--)
                for (int32_t a = b - 1; a >= 0; a--) {
                    double fn[3], fd = 0;
                    *f = {p[c], p[b], p[a]};
                    if (FacePlane(*f, fn, &fd))
                        return Dot3(fn, n) > 0;
                }
        return false;
    };
    FacePoints f;
    if (whole && cornersSpan(&f)) {
        // Whole numbers: exact in doubles at these sizes.
        const double u[3] = {f[0].x - f[1].x, f[0].y - f[1].y, f[0].z - f[1].z};
        const double w[3] = {f[2].x - f[1].x, f[2].y - f[1].y, f[2].z - f[1].z};
        double N[3];
        Cross3(u, w, N);
        bool exact = true;
        for (int32_t i = 0; i < k && exact; i++) {
            const double e[3] = {p[i].x - f[1].x, p[i].y - f[1].y, p[i].z - f[1].z};
            exact = Dot3(N, e) == 0;
        }
        if (exact) {
            *out = f;
            return true;
        }
    }
    if (AxisFaceLine(p, k, n, out))
        return true;
    return SharedWholePlane(book, n, p, k, out);
}

// The object's own corners (not its members') widen lo and hi, which start from the first.
void AddOwnCorners(const ModelObject* o, double lo[3], double hi[3], bool* any)
{
    const DynArray* corners = o->worldVertices;
    for (int32_t i = 0; corners && i < corners->GetCount(); i++) {
        FixedPoint3 p;
        corners->GetItem(i, &p);
        const double c[3] = {FixedToDouble(p.x), FixedToDouble(p.y), FixedToDouble(p.z)};
        for (int k = 0; k < 3; k++) {
            lo[k] = *any ? std::min(lo[k], c[k]) : c[k];
            hi[k] = *any ? std::max(hi[k], c[k]) : c[k];
        }
        *any = true;
    }
}

void AddCorners(const ModelObject* o, double lo[3], double hi[3], bool* any)
{
    AddOwnCorners(o, lo, hi, any);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (const ModelObject* m = o->GetMember(i))
            AddCorners(m, lo, hi, any);
}

bool ThreeNumbers(const std::string& text, double out[3])
{
    const char* at = text.c_str();
    for (int k = 0; k < 3; k++) {
        char* end = nullptr;
        out[k] = std::strtod(at, &end);
        if (end == at || !std::isfinite(out[k]))
            return false;
        at = end;
    }
    return true;
}

// How an entity read from a map has moved since, exactly: the move of its own corners, else of
// the first of its members (in order) whose corners were kept. False when none tells.
bool EntityMoveSinceRead(const ModelObject* o, FixedPoint3* by)
{
    KeptFromMap kept;
    if (LoadKeptFromMap(o->GetAttributes(), &kept) && !kept.corners.empty())
        return ExactMoveSinceRead(o, kept, by);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        if (const ModelObject* m = o->GetMember(i); m && EntityMoveSinceRead(m, by))
            return true;
    return false;
}

} // namespace

bool EntityCentre(const ModelObject* object, double out[3])
{
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    bool any = false;
    if (object)
        AddCorners(object, lo, hi, &any);
    for (int k = 0; k < 3 && any; k++)
        out[k] = (lo[k] + hi[k]) / 2 * (5.0 / 6.0);
    return any;
}

std::string CentreText(const double centre[3])
{
    return Number(centre[0], 6) + " " + Number(centre[1], 6) + " " + Number(centre[2], 6);
}

void MapWriter::BeginBrush()
{
    pendingBrush_ = true;
    pendingLines_.clear();
    pendingPlanes_.clear();
}

void MapWriter::BrushPlane(const Point3d& a, const Point3d& b, const Point3d& c)
{
    if (pendingBrush_)
        pendingPlanes_.push_back({a, b, c});
}

bool MapWriter::EndBrush()
{
    pendingBrush_ = false;
    const bool solid = EnclosesSolid(pendingPlanes_);
    if (solid)
        for (const std::string& line : pendingLines_)
            WriteLine(line);
    else
        droppedBrushes++;
    pendingLines_.clear();
    pendingPlanes_.clear();
    return solid;
}

// Whole numbers as before; an origin off the grid with the digits it needs, up to four (a face
// line's points are always whole).
std::string CoordinateText(double v)
{
    if (v == std::trunc(v))
        return Number(v, 0);
    std::string text = Number(v, 4);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

double MapCoordinate(double v) { return RoundHalfAway(v * 10000.0) / 10000.0; }

// A corner of a map's object: a whole unit that the 16.16 steps left a hair off it is that whole
// unit again; a corner off the grid keeps its fraction whole.
double CornerCoordinate(double v)
{
    const double whole = std::nearbyint(v);
    return std::fabs(v - whole) <= 1e-4 ? whole + 0.0 : v;
}

std::string FacePointText(const Point3d& p)
{
    return " ( " + CoordinateText(p.x) + " " + CoordinateText(p.y) + " " + CoordinateText(p.z)
        + " )";
}

// A texture scale with three decimals while they give the compilers the same number (a float);
// else with the digits that do, as the map wrote them: a scale cut to three decimals moved the
// compiled level's vertices and light.
std::string ScaleText(double v)
{
    const std::string three = Number(v, 3);
    if (!std::isfinite(v) || std::strtof(three.c_str(), nullptr) == float(v))
        return three;
    char text[64];
    for (int digits = 1; digits <= 9; digits++) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(float(v)));
        if (std::strtof(text, nullptr) == float(v))
            break;
    }
    return text;
}

std::string FaceLineTexturePart(const char* texture, const FacePlacement& placement)
{
    return std::string(" ") + texture + " " + std::to_string(placement.xOffset) + " "
        + std::to_string(placement.yOffset) + " " + Number(placement.rotation, 1) + " "
        + ScaleText(placement.xScale) + " " + ScaleText(placement.yScale) + " -1\r\n";
}

int32_t MapWriter::MapPoints(const PolygonRecord& record, int32_t heightOffset, Point3d* out)
{
    int32_t n = record.ids ? record.ids->GetCount() : 0;
    if (n > kMaxFacePoints) {
        AlertBox("UNEXPECTED ERROR Face point array exceeded");
        n = kMaxFacePoints;
    }
    for (int32_t i = 0; i < n; i++) {
        int16_t id = 0;
        record.ids->GetItem(i, &id);
        Point3d p = PointById(id);
        // A map's corners as they lie: rounding them to whole units tilted the planes through
        // corners off the grid, and a sealed level leaked.
        const auto round = cornersAsRead ? CornerCoordinate : RoundHalfAway;
        out[i] = {round(p.x * scale), round(p.y * scale), round(p.z * scale + heightOffset)};
    }
    return n;
}

int MapWriter::CheckFacePlane(const Point3d* points, int32_t count)
{
    if (count < 3)
        return 0;
    int64_t n[3];
    TruncatedNormal(points, n);
    return n[0] != 0 || n[1] != 0 || n[2] != 0;
}

int MapWriter::IsNewPoint(int32_t index, const DynArray* ids) const
{
    auto text = [&](int32_t i) {
        int16_t id = 0;
        ids->GetItem(i, &id);
        Point3d p = PointById(id);
        return " " + Number(p.x * scale, 2) + " " + Number(p.y * scale, 2) + " "
            + Number(p.z * scale, 2);
    };
    std::string mine = text(index);
    for (int32_t i = index - 1; i >= 0; i--)
        if (text(i) == mine)
            return 0;
    return 1;
}

int MapWriter::WriteFaceLine(
    const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement)
{
    if (count < 3)
        return 1;
    BrushPlane(points[count - 1], points[count - 2], points[count - 3]);
    WriteLine(FacePointText(points[count - 1]) + FacePointText(points[count - 2])
        + FacePointText(points[count - 3]) + FaceLineTexturePart(texture, placement));
    return 1;
}

static void WriteSlab(MapWriter* w, const Point3d* p, int32_t k, const char* texture,
    const FacePlacement& placement, bool outwards)
{
    int64_t t[3];
    TruncatedNormal(p, t);
    double n[3] = {double(t[0]), double(t[1]), double(t[2])};
    if (!(Whole(p[0]) && Whole(p[1]) && Whole(p[2]))) {
        // Differences of corners off the grid are not cut to whole units.
        const Point3d a = {p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
        const Point3d b = {p[1].x - p[2].x, p[1].y - p[2].y, p[1].z - p[2].z};
        n[0] = a.y * b.z - a.z * b.y;
        n[1] = a.z * b.x - a.x * b.z;
        n[2] = a.x * b.y - a.y * b.x;
    }
    double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length == 0)
        return;
    double d[3];
    for (int i = 0; i < 3; i++) {
        double c = double(n[i]) / length;
        d[i] = c > 0 ? std::ceil(c) : std::floor(c);
        if (!outwards)
            d[i] = -d[i];
    }
    Point3d q[kMaxFacePoints];
    for (int32_t i = 0; i < k; i++)
        q[i] = {p[i].x + d[0] + 0.0, p[i].y + d[1] + 0.0, p[i].z + d[2] + 0.0};
    std::string tail = FaceLineTexturePart(texture, placement);
    // Corners off the grid (a map's object) are named by whole points of the same plane.
    auto face = [&](const Point3d& a, const Point3d& b, const Point3d& c,
                    std::vector<Point3d> corners) {
        FacePoints line = {a, b, c};
        double normal[3], unused = 0;
        if (!WholeLine(line)
            && !(FacePlane(line, normal, &unused)
                && WholePlanePoints(normal, corners.data(), int32_t(corners.size()), &line)))
            return;
        w->BrushPlane(line[0], line[1], line[2]);
        w->WriteLine(FacePointText(line[0]) + FacePointText(line[1]) + FacePointText(line[2]) + tail);
    };
    w->BeginBrush();
    w->WriteLine("{\r\n");
    const std::vector<Point3d> near(p, p + k), far(q, q + k);
    for (int32_t i = 0; i < k; i++) {
        int32_t j = i + 1 < k ? i + 1 : 0;
        if (outwards)
            face(p[i], q[i], q[j], {p[i], p[j], q[i], q[j]});
        else
            face(q[i], p[i], p[j], {p[i], p[j], q[i], q[j]});
    }
    if (outwards) {
        face(p[0], p[1], p[2], near);
        face(q[2], q[1], q[0], far);
    } else {
        face(p[2], p[1], p[0], near);
        face(q[0], q[1], q[2], far);
    }
    w->WriteLine("}\r\n");
    w->EndBrush();
}

// A slab per face, or per convex piece of a concave face: a brush must be convex.
static void WriteSlabs(MapWriter* w, const Point3d* points, int32_t count, const char* texture,
    const FacePlacement& placement, bool outwards)
{
    if (count < 3)
        return;
    std::vector<std::vector<int>> pieces;
    if (!ConvexPieces(points, count, &pieces)) {
        WriteSlab(w, points, count, texture, placement, outwards);
        return;
    }
    for (const std::vector<int>& piece : pieces) {
        Point3d q[kMaxFacePoints];
        int32_t k = 0;
        for (int i : piece)
            if (k < kMaxFacePoints)
                q[k++] = points[i];
        WriteSlab(w, q, k, texture, placement, outwards);
    }
}

int MapWriter::WriteHollowOutBrushes(
    const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement)
{
    WriteSlabs(this, points, count, texture, placement, true);
    return 1;
}

int MapWriter::WriteHollowInBrushes(
    const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement)
{
    WriteSlabs(this, points, count, texture, placement, false);
    return 1;
}

void MapWriter::ComputeTextureMapping(FacePlacement* t)
{
    t->xOffset = t->yOffset = 0;
    t->xScale = t->yScale = 1.0;
    t->rotation = 0.0;
    int32_t width = t->imageRight, height = t->imageBottom;
    if (width < 1 || height < 1 || !t->ids || !t->groupPoints)
        return;
    int32_t n = t->pointCount;
    if (n > kMaxFacePoints) {
        AlertBox("UNEXPECTED ERROR Face point array exceeded");
        n = kMaxFacePoints;
    }
    double mx = -30000, my = -30000, mz = -30000, nx = 30000, ny = 30000, nz = 30000;
    Point3d p[kMaxFacePoints];
    for (int32_t i = 0; i < n; i++) {
        int16_t id = 0;
        t->ids->GetItem(i, &id);
        Point3d g;
        if (id >= 1)
            t->groupPoints->GetItem(id - 1, &g);
        p[i] = {g.x * t->scale, g.y * t->scale, g.z * t->scale + t->heightOffset};
        mx = std::fmax(mx, p[i].x);
        my = std::fmax(my, p[i].y);
        mz = std::fmax(mz, p[i].z);
        nx = std::fmin(nx, p[i].x);
        ny = std::fmin(ny, p[i].y);
        nz = std::fmin(nz, p[i].z);
    }
    if (n < 3)
        return;
    int64_t normal[3];
    TruncatedNormal(p, normal);
    int64_t ax = std::llabs(normal[0]), ay = std::llabs(normal[1]), az = std::llabs(normal[2]);
    double ex = mx - nx, ey = my - ny, ez = mz - nz;
    double uExtent, uStart, vExtent, vStart;
    bool flip;
    if (az > ay && az > ax) {
        uExtent = ex, uStart = -nx, vExtent = ey, vStart = ny, flip = false;
    } else if (ay > az && ay > ax) {
        uExtent = ex, uStart = -nx, vExtent = ez, vStart = nz, flip = normal[1] >= 0;
    } else {
        uExtent = ey, uStart = -ny, vExtent = ez, vStart = nz, flip = normal[0] < 0;
    }
    t->xScale = -(uExtent / width);
    t->yScale = vExtent / height;
    // A face without extent on an axis has no scale to divide by; its offset stays 0.
    double xo = t->xScale != 0 ? RoundHalfAway(uStart / t->xScale) : 0.0;
    double yo = t->yScale != 0 ? RoundHalfAway(vStart / t->yScale) : 0.0;
    xo = std::fmod(xo, double(width));
    if (xo < 0)
        xo += width;
    yo = std::fmod(yo, double(height));
    if (yo < 0)
        yo += height;
    t->xOffset = int32_t(xo);
    t->yOffset = int32_t(yo);
    if (flip) {
        t->xOffset = -t->xOffset;
        t->xScale = -t->xScale;
    }
}

void MapWriter::FaceTexture(
    const PolygonRecord& record, std::string* name, FacePlacement* placement)
{
    if (textures)
        textures->TextureName(record, name);
    MapTexture texture;
    if (textures && textures->TextureMapping(record, &texture, placement) && !texture.tiled) {
        placement->imageLeft = texture.bounds[0];
        placement->imageTop = texture.bounds[1];
        placement->imageRight = texture.bounds[2];
        placement->imageBottom = texture.bounds[3];
        ComputeTextureMapping(placement);
    }
}

int MapWriter::WriteBrushes(const EntityRecord* record)
{
    if (!groupPolygons || groupPolygons->GetCount() == 0)
        return 1;
    uint32_t mode = record ? (record->object_flags & 0x700) : 0x400;
    if (mode == 0)
        mode = 0x400;
    int32_t classId = record ? record->class_id : 1;
    if (currentObject && currentObject->CountMembers() > 0 && (mode & 0x400) && classId != 137
        && classId != 195 && classId != 196)
        mode = (mode & ~0x400u) | 0x100;

    int32_t n = groupPolygons->GetCount();
    bool liquid = false;
    Point3d points[kMaxFacePoints];
    std::vector<std::vector<Point3d>> solidFaces;
    for (int32_t i = 0; i < n; i++) {
        PolygonRecord r;
        groupPolygons->GetItem(i, &r);
        if (r.KindWord() == 0)
            mode = 0x100;
        std::string name;
        if (textures)
            textures->TextureName(r, &name);
        if (!name.empty() && name[0] == '*')
            liquid = true;
        if (mode == 0x400) {
            int32_t k = DropRepeatedPoints(points, MapPoints(r, 0, points),
                [&](int32_t at) { return IsNewPoint(at, r.ids) != 0; });
            Point3d plane[3];
            // A face without a plane adds nothing to the brush: it is left out, not the brush.
            if (PlaneTriple(points, k, plane))
                solidFaces.emplace_back(points, points + k);
        }
    }
    if (mode == 0x400 && solidFaces.size() < 4) {
        AlertBox("WARNING: An object whose faces enclose no solid was not written.");
        return 1;
    }
    // One brush cannot hold a concave solid: its faces go out as slabs, as a hollow object's.
    if (mode == 0x400 && ConcaveSolid(solidFaces))
        mode = 0x100;
    if (liquid)
        mode = 0x400;
    const bool brace = (mode & 0x400) != 0;
    if (brace) {
        BeginBrush();
        WriteLine("{\r\n");
    }
    // A map's face keeps the points the map named it by.
    KeptFromMap kept;
    if (cornersAsRead && currentObject)
        LoadKeptFromMap(currentObject->GetAttributes(), &kept);
    int32_t heightOffset = HeightOffsetOf(record);
    // Face i's corners into `points`, repeats merged; 0 for a face that is left out (no
    // corners, or none that make a plane).
    auto faceCorners = [&](int32_t i, PolygonRecord* r, Point3d plane[3]) -> int32_t {
        groupPolygons->GetItem(i, r);
        if (r->KindWord() == 0)
            return 0;
        // Corners that rounding merged are written once; a face left without a plane is
        // left out.
        const int32_t k = DropRepeatedPoints(points, MapPoints(*r, heightOffset, points),
            [&](int32_t at) { return IsNewPoint(at, r->ids) != 0; });
        return k >= 3 && PlaneTriple(points, k, plane) ? k : 0;
    };
    double move[3] = {0, 0, 0};
    bool moved = false;
    // An object only moved since it was read, known exactly from its corners: every face is the
    // map's own face line moved by the whole units the move is written as, the same for every
    // object moved with it.
    bool movedExactly = false;
    double shift[3] = {0, 0, 0};
    if (!kept.faces.empty() && mode != 0x200 && mode != 0x100) {
        FixedPoint3 by{};
        if (!kept.corners.empty()) {
            movedExactly = ExactMoveSinceRead(currentObject, kept, &by)
                && (by.x != 0 || by.y != 0 || by.z != 0);
            WholeMapMove(by, shift);
            moved = movedExactly;
            const Fixed v[3] = {by.x, by.y, by.z};
            for (int c = 0; c < 3; c++)
                move[c] = FixedToDouble(v[c]) * scale;
        } else {
            // Read before the corners were kept: the move is found from the faces.
            std::vector<std::vector<Point3d>> faces;
            for (int32_t i = 0; i < n; i++) {
                PolygonRecord r;
                Point3d plane[3];
                if (const int32_t k = faceCorners(i, &r, plane))
                    faces.emplace_back(points, points + k);
            }
            moved = MoveSinceRead(faces, kept.faces, move);
        }
    }
    for (int32_t i = 0; i < n; i++) {
        PolygonRecord r;
        Point3d plane[3];
        const int32_t k = faceCorners(i, &r, plane);
        const FacePoints* own = nullptr;
        if (movedExactly && r.KindWord() != 0) {
            Point3d all[kMaxFacePoints];
            own = KeptFaceOf(currentObject, r, all, MapPoints(r, heightOffset, all), kept);
        }
        if (k == 0 && !own)
            continue;
        // The compilers read each point of a face line as a whole number: a map's face gets
        // whole points of its own plane (written in reverse, as the face's corners are).
        FacePoints line;
        if (own) {
            line = *own;
            for (Point3d& q : line)
                q = {q.x + shift[0], q.y + shift[1], q.z + shift[2]};
            // Points the map gave off the grid: whole ones are found for the plane below.
            if (!WholeLine(line))
                own = nullptr;
        }
        if (own) {
            plane[0] = line[2], plane[1] = line[1], plane[2] = line[0];
        } else if (k == 0) {
            continue;
        } else if (cornersAsRead && mode != 0x200 && mode != 0x100) {
            if (!WholeFaceLine(points, k, kept.faces, moved ? move : nullptr, &line,
                    movedExactly ? shift : nullptr, &fittedPlanes))
                continue;
            plane[0] = line[2], plane[1] = line[1], plane[2] = line[0];
        }
        FacePlacement placement;
        placement.groupPoints = groupPoints;
        placement.ids = r.ids;
        placement.scale = scale;
        placement.heightOffset = heightOffset;
        placement.pointCount = r.ids ? r.ids->GetCount() : 0;
        std::string name;
        FaceTexture(r, &name, &placement);
        if (name.empty()) {
            name = "None";
            flags |= 2;
        }
        if (mode == 0x200)
            WriteHollowInBrushes(points, k, name.c_str(), placement);
        else if (mode == 0x100)
            WriteHollowOutBrushes(points, k, name.c_str(), placement);
        else
            WriteFaceLine(plane, 3, name.c_str(), placement);
    }
    if (brace) {
        WriteLine("}\r\n");
        if (!EndBrush())
            AlertBox("WARNING: An object whose faces enclose no solid was not written.");
    }
    return 1;
}

bool MapWriter::WriteKeptOrigin(const KeptKey& kept)
{
    double now[3], then[3], shift[3] = {0, 0, 0};
    FixedPoint3 by{};
    bool moved = false;
    if (currentObject && EntityMoveSinceRead(currentObject, &by)) {
        moved = by.x != 0 || by.y != 0 || by.z != 0;
        WholeMapMove(by, shift);
    } else {
        // Read before the corners were kept: the move is found from its middle.
        moved = !(EntityCentre(currentObject, now) && ThreeNumbers(kept.writtenValue, then)
            && std::fabs(now[0] - then[0]) <= 1e-4 && std::fabs(now[1] - then[1]) <= 1e-4
            && std::fabs(now[2] - then[2]) <= 1e-4);
        if (moved && EntityCentre(currentObject, now) && ThreeNumbers(kept.writtenValue, then)) {
            const double t[3] = {now[0] - then[0], now[1] - then[1], now[2] - then[2]};
            WholeMove(t, shift);
        }
    }
    if (!moved) {
        // Where the map put it: the map's own text, or nothing when the map had none.
        if (!kept.absent)
            WriteTextKey(" \"origin\"", kept.value.c_str());
        return true;
    }
    // A brush entity the map gave no origin gets none: the compiler would move its brushes.
    KeptFromMap fromMap;
    if (kept.absent && currentObject
        && !(LoadKeptFromMap(currentObject->GetAttributes(), &fromMap) && fromMap.faces.empty()
            && currentObject->CountMembers() == 0))
        return true;
    // Moved since: the map's origin (a point entity without one stood at 0 0 0) moves with it,
    // by the whole units its neighbours' brushes moved.
    // An origin that is not three numbers cannot move: the writer gives its own.
    double v[3] = {0, 0, 0};
    if (!kept.absent && !ThreeNumbers(kept.value, v))
        return false;
    std::string text;
    for (int k = 0; k < 3; k++)
        text += (k ? " " : "") + CoordinateText(MapCoordinate(v[k] + shift[k]));
    WriteLine(" \"origin\" \"" + text + "\"\r\n");
    return true;
}

int MapWriter::WriteOrigin(const EntityRecord* record)
{
    for (size_t i = 0; keptKeys_ && !keptWorld_ && i < keptKeys_->keys.size(); i++)
        if (!keptUsed_[i] && keptKeys_->keys[i].key == "origin") {
            keptUsed_[i] = true;
            if (WriteKeptOrigin(keptKeys_->keys[i]))
                return 0;
            break;
        }
    const int16_t* b = currentObject ? currentObject->worldBounds : nullptr;
    if (!b)
        return 0;
    const bool onFloor = EntityClassStandsOnFloor(record ? record->class_id : 0);
    // The object's own corners where it has them: bounds in whole model units would move an
    // object that stands below zero, or off the grid, by a map unit on each export and import.
    double lo[3] = {double(b[0]), double(b[1]), double(b[2])};
    double hi[3] = {double(b[3]), double(b[4]), double(b[5])};
    bool any = false;
    AddOwnCorners(currentObject, lo, hi, &any);
    if (cornersAsRead) {
        // A map's origin off the grid keeps its fraction, as its corners do.
        const double x = MapCoordinate((lo[0] + hi[0]) * scale / 2);
        const double y = MapCoordinate((lo[1] + hi[1]) * scale / 2);
        const double z = MapCoordinate(onFloor ? lo[2] * scale : (lo[2] + hi[2]) * scale / 2);
        WriteLine(" \"origin\" \"" + CoordinateText(x) + " " + CoordinateText(y) + " "
            + CoordinateText(z) + " \"\r\n");
        return 0;
    }
    float x = float((lo[0] + hi[0]) * scale / 2);
    float y = float((lo[1] + hi[1]) * scale / 2);
    float z = onFloor ? float(lo[2] * scale) : float((lo[2] + hi[2]) * scale / 2);
    WriteLine(
        " \"origin\" \"" + Number(x, 0) + " " + Number(y, 0) + " " + Number(z, 0) + " \"\r\n");
    return 0;
}

int MapWriter::WriteSpawnFlags(const EntityRecord* record)
{
    if (!record)
        return 0;
    const uint32_t value = SpawnFlagsValue(*record);
    // The map's own text while the flags are what the import made of it.
    std::string key = "spawnflags", text = std::to_string(value);
    if (value != 0 && KeptInPlace(&key, &text))
        WriteLine("\"" + key + "\" \"" + text + "\"\r\n");
    return 0;
}
