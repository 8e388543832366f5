// Brushes to solids: the corners of a brush from its face planes, each face's corners in
// polygon order, and the polyhedron object made of them; boxes for point entities.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
#include <cstring>

#include "game/MapReader.h"
#include "game/MapPlanes.h"
#include "model/DesignObject.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/DynArray.h"

namespace {

struct V3 {
    double v[3];
};

MapFace* FaceAt(DynArray* faces, int32_t i) { return static_cast<MapFace*>(faces->ItemPtr(i)); }

V3 VertexAt(const DynArray* list, int32_t i)
{
    V3 p = {};
    list->GetItem(i, &p);
    return p;
}

void AddRowMultiple(double m[3][3], double e[3][3], int source, int target, double factor)
{
    for (int c = 0; c < 3; c++) {
        m[target][c] += factor * m[source][c];
        e[target][c] += factor * e[source][c];
    }
}

void DivideRow(double m[3][3], double e[3][3], int row, double by)
{
    for (int c = 0; c < 3; c++) {
        m[row][c] /= by;
        e[row][c] /= by;
    }
}

// Whole numbers from a file can be any size; int32 holds the ends instead of overflowing.
int32_t Saturate(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

bool Near(const V3& a, const V3& b)
{
    const double t = MapReader::kCornerTolerance;
    return std::fabs(a.v[0] - b.v[0]) <= t && std::fabs(a.v[1] - b.v[1]) <= t
        && std::fabs(a.v[2] - b.v[2]) <= t;
}

bool Contains(const DynArray* list, const V3& p)
{
    for (int32_t i = 0; i < list->GetCount(); i++)
        if (Near(VertexAt(list, i), p))
            return true;
    return false;
}

// A corner that the arithmetic left a hair off a whole unit is that whole unit, so that a map
// on the grid comes in exactly as before.
double Snap(double v)
{
    const double whole = std::nearbyint(v);
    return std::fabs(v - whole) <= 1e-6 ? whole + 0.0 : v;
}

// How far a point lies inside the face's plane, in map units (negative outside); a face
// without a plane has everything inside.
double DepthInside(const MapFace& f, const V3& v)
{
    const double length = std::sqrt(
        f.normal[0] * f.normal[0] + f.normal[1] * f.normal[1] + f.normal[2] * f.normal[2]);
    if (!(length > 0))
        return HUGE_VAL;
    return (v.v[0] * f.normal[0] + v.v[1] * f.normal[1] + v.v[2] * f.normal[2] - f.distance)
        / length;
}

// The outward unit normals of the faces that have a plane (the reader's point inwards).
std::vector<std::array<double, 3>> OutwardNormals(const DynArray* faces)
{
    std::vector<std::array<double, 3>> normals;
    for (int32_t i = 0; i < faces->GetCount(); i++) {
        const MapFace* f = static_cast<const MapFace*>(faces->ItemPtr(i));
        const double l = std::sqrt(f->normal[0] * f->normal[0] + f->normal[1] * f->normal[1]
            + f->normal[2] * f->normal[2]);
        if (l > 0)
            normals.push_back({-f->normal[0] / l, -f->normal[1] / l, -f->normal[2] / l});
    }
    return normals;
}

} // namespace

void MapReader::PlaneFromPoints(DynArray* faces)
{
    for (int32_t i = 0; i < faces->GetCount(); i++) {
        MapFace* f = FaceAt(faces, i);
        double a[3], b[3];
        for (int k = 0; k < 3; k++) {
            a[k] = f->point1[k] - f->point2[k];
            b[k] = f->point2[k] - f->point3[k];
        }
        f->normal[0] = a[1] * b[2] - a[2] * b[1];
        f->normal[1] = a[2] * b[0] - a[0] * b[2];
        f->normal[2] = a[0] * b[1] - a[1] * b[0];
        f->distance = 0;
        for (int k = 0; k < 3; k++)
            f->distance += f->point1[k] * f->normal[k];
    }
}

void MapReader::SolveThreePlanes(MapFace* a, MapFace* b, MapFace* c)
{
    double m[3][3], e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    MapFace* f[3] = {a, b, c};
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            m[r][k] = f[r]->normal[k];
    // Each column's pivot is its largest entry left. Taking whatever stood first divided by a
    // component that is only rounding noise (a plane named by points far out, off the grid): the
    // corner came out units away, was dropped as outside, and its face went with it.
    for (int col = 0; col < 3; col++) {
        int pivot = col;
        for (int r = col + 1; r < 3; r++)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        if (m[pivot][col] == 0.0)
            return;
        if (pivot != col) {
            std::swap(m[pivot], m[col]);
            std::swap(e[pivot], e[col]);
        }
        DivideRow(m, e, col, m[col][col]);
        for (int r = 0; r < 3; r++)
            if (r != col && m[r][col] != 0.0)
                AddRowMultiple(m, e, col, r, -m[r][col]);
    }
    // The corner keeps its fraction: whole units would tilt the planes through it.
    V3 p;
    for (int r = 0; r < 3; r++) {
        double v = e[r][0] * a->distance + e[r][1] * b->distance + e[r][2] * c->distance;
        if (!(v <= 214748364.7 && v >= -214748364.7))
            return;
        p.v[r] = Snap(v);
    }
    for (MapFace* face : f)
        if (face->vertices && !Contains(face->vertices, p))
            face->vertices->Append(&p);
}

void MapReader::CollectVertices(DynArray* faces)
{
    int32_t n = faces->GetCount();
    for (int32_t i = 0; i + 2 < n; i++)
        for (int32_t j = i + 1; j + 1 < n; j++)
            for (int32_t k = j + 1; k < n; k++)
                SolveThreePlanes(FaceAt(faces, i), FaceAt(faces, j), FaceAt(faces, k));
}

void MapReader::DropOutsideVertices(DynArray* faces)
{
    // A corner stays when it lies inside every plane, or outside one by no more than the
    // tolerance. A slack that grew with the distance from the origin kept corners that lie
    // whole units outside the planes of brushes far out, and their faces came out wrong.
    int32_t n = faces->GetCount();
    for (int32_t i = 0; i < n; i++) {
        DynArray* set = FaceAt(faces, i)->vertices;
        if (!set)
            continue;
        int32_t at = 0;
        while (at < set->GetCount()) {
            V3 v = VertexAt(set, at);
            bool keep = true;
            for (int32_t k = 0; k < n && keep; k++)
                keep = !(DepthInside(*FaceAt(faces, k), v) < -kCornerTolerance);
            if (keep)
                at++;
            else
                set->RemoveAt(at);
        }
    }
}

double MapReader::CosAngle(const int32_t a[3], const int32_t b[3])
{
    double la = std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]);
    double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    if (la <= 0 || lb <= 0)
        return 0.0;
    return (a[0] / la) * (b[0] / lb) + (a[1] / la) * (b[1] / lb) + (a[2] / la) * (b[2] / lb);
}

namespace {

// Twice the area of a polygon of corners in map units, by Newell's normal.
double TwiceArea(const DynArray* set)
{
    double n[3] = {0, 0, 0};
    const int32_t count = set->GetCount();
    for (int32_t i = 0; i < count; i++) {
        const V3 a = VertexAt(set, i), b = VertexAt(set, (i + 1) % count);
        n[0] += (a.v[1] - b.v[1]) * (a.v[2] + b.v[2]);
        n[1] += (a.v[2] - b.v[2]) * (a.v[0] + b.v[0]);
        n[2] += (a.v[0] - b.v[0]) * (a.v[1] + b.v[1]);
    }
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

// The corners of one face in order around it, turning about the plane normal the way the face
// line's own three points do, starting at its first point when that is a corner. Any three
// points of the plane may name it: the order comes from the corners alone.
bool OrderAroundFace(MapFace* f)
{
    DynArray* set = f->vertices;
    const int32_t n = set ? set->GetCount() : 0;
    if (n < 3)
        return false;
    const double length
        = std::sqrt(f->normal[0] * f->normal[0] + f->normal[1] * f->normal[1]
            + f->normal[2] * f->normal[2]);
    if (!(length > 0))
        return false;
    const double axis[3] = {f->normal[0] / length, f->normal[1] / length, f->normal[2] / length};
    double centre[3] = {0, 0, 0};
    std::vector<V3> corners;
    for (int32_t i = 0; i < n; i++) {
        corners.push_back(VertexAt(set, i));
        for (int k = 0; k < 3; k++)
            centre[k] += corners.back().v[k] / n;
    }
    // u: towards the corner farthest from the centre; w = axis x u.
    double u[3] = {0, 0, 0}, far = 0;
    for (const V3& c : corners) {
        double d[3] = {c.v[0] - centre[0], c.v[1] - centre[1], c.v[2] - centre[2]};
        double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
        for (int k = 0; k < 3; k++)
            d[k] -= along * axis[k];
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (l > far) {
            far = l;
            for (int k = 0; k < 3; k++)
                u[k] = d[k] / l;
        }
    }
    if (!(far > 0))
        return false;
    const double w[3] = {axis[1] * u[2] - axis[2] * u[1], axis[2] * u[0] - axis[0] * u[2],
        axis[0] * u[1] - axis[1] * u[0]};
    std::vector<std::pair<double, V3>> order;
    for (const V3& c : corners) {
        const double d[3] = {c.v[0] - centre[0], c.v[1] - centre[1], c.v[2] - centre[2]};
        order.push_back({std::atan2(d[0] * w[0] + d[1] * w[1] + d[2] * w[2],
                             d[0] * u[0] + d[1] * u[1] + d[2] * u[2]),
            c});
    }
    std::stable_sort(order.begin(), order.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t first = 0;
    const V3 point1 = {{f->point1[0], f->point1[1], f->point1[2]}};
    for (size_t i = 0; i < order.size(); i++)
        if (Near(order[i].second, point1))
            first = i;
    for (int32_t i = 0; i < n; i++) {
        V3 c = order[(first + size_t(i)) % order.size()].second;
        set->SetItem(i, &c);
    }
    return true;
}

} // namespace

int MapReader::BuildFaces(DynArray* faces)
{
    // A face that touches the solid only along an edge or at a corner, or that repeats an
    // earlier face, adds nothing to it: it is dropped and the brush kept, as the compilers do.
    // Any face with an area, however small, is one of the brush's faces.
    int32_t fi = 0;
    while (fi < faces->GetCount()) {
        MapFace* f = FaceAt(faces, fi);
        bool keep = OrderAroundFace(f) && TwiceArea(f->vertices) >= 1e-4;
        for (int32_t e = 0; keep && e < fi; e++) {
            const DynArray* other = FaceAt(faces, e)->vertices;
            if (other->GetCount() != f->vertices->GetCount())
                continue;
            bool same = true;
            for (int32_t i = 0; same && i < f->vertices->GetCount(); i++)
                same = Contains(other, VertexAt(f->vertices, i));
            keep = !same;
        }
        if (keep) {
            fi++;
            continue;
        }
        if (f->vertices)
            f->vertices->Destroy();
        faces->RemoveAt(fi);
    }
    // Four faces at least close a solid.
    return faces->GetCount() >= 4 ? 1 : 0;
}

bool MapReader::KeptFacesHoldSolid(const DynArray* kept, const DynArray* all)
{
    const int32_t n = kept ? kept->GetCount() : 0;
    DynArray* planes = DynArray::Create(0, int32_t(sizeof(MapFace)), 4);
    bool ok = planes != nullptr && n >= 4 && NormalsCloseAround(OutwardNormals(kept));
    for (int32_t i = 0; ok && i < n; i++) {
        MapFace f;
        kept->GetItem(i, &f);
        f.vertices = DynArray::Create(0, int32_t(3 * sizeof(double)), 4);
        ok = f.vertices && planes->Append(&f) >= 0;
        if (!ok && f.vertices)
            f.vertices->Destroy();
    }
    if (ok) {
        CollectVertices(planes);
        DropOutsideVertices(planes);
    }
    for (int32_t i = 0; ok && i < planes->GetCount(); i++) {
        const DynArray* set = FaceAt(planes, i)->vertices;
        for (int32_t v = 0; ok && v < set->GetCount(); v++) {
            const V3 c = VertexAt(set, v);
            for (int32_t k = 0; ok && k < all->GetCount(); k++)
                ok = !(DepthInside(*static_cast<const MapFace*>(all->ItemPtr(k)), c)
                    < -kCornerTolerance);
        }
    }
    for (int32_t i = 0; planes && i < planes->GetCount(); i++)
        if (DynArray* set = FaceAt(planes, i)->vertices)
            set->Destroy();
    if (planes)
        planes->Destroy();
    return ok;
}

bool MapReader::MakeVertex(int32_t x, int32_t y, int32_t z, int32_t out[3])
{
    // In doubles, to the nearest 16.16 step: single precision moved whole units far out by a
    // ten-thousandth, and they came back from an export as 3008.0001.
    int32_t in[3] = {x, y, z};
    for (int k = 0; k < 3; k++) {
        const double v = std::nearbyint(double(in[k]) * 1.2 * 65536.0);
        if (!(v < 2147483648.0 && v > -2147483649.0))
            return false;
        out[k] = int32_t(v);
    }
    return true;
}

bool MapReader::MakeVertex(const double corner[3], int32_t out[3])
{
    for (int k = 0; k < 3; k++) {
        const double c = corner[k];
        if (!std::isfinite(c))
            return false;
        if (c == std::trunc(c) && c >= -2147483648.0 && c <= 2147483647.0) {
            int32_t whole[3] = {0, 0, 0};
            whole[k] = int32_t(c);
            int32_t converted[3];
            if (!MakeVertex(whole[0], whole[1], whole[2], converted))
                return false;
            out[k] = converted[k];
            continue;
        }
        const double v = std::nearbyint(c * 1.2 * 65536.0);
        if (!(v < 2147483648.0 && v > -2147483649.0))
            return false;
        out[k] = int32_t(v);
    }
    return true;
}

ModelObject* MapReader::NewPolyhedron(
    DynArray* vertices, DynArray* faceLists, uint16_t r, uint16_t g, uint16_t b)
{
    ModelObject* o = world_ ? world_->NewObject() : nullptr;
    if (!o || !world_->root) {
        for (int32_t i = 0; i < faceLists->GetCount(); i++) {
            DynArray* l = nullptr;
            faceLists->GetItem(i, &l);
            l->Destroy();
        }
        faceLists->Destroy();
        vertices->Destroy();
        return nullptr;
    }
    o->Init(world_);
    o->MakePolyhedron(vertices, faceLists);
    o->SetColor(ModelColor{r, g, b}, 0xFFFF, 1);
    world_->root->AddChild(o);
    return o;
}

ModelObject* MapReader::BuildBrush(DynArray* faces)
{
    if (!faces || faces->GetCount() > kMaxFaces)
        return nullptr;
    PlaneFromPoints(faces);
    // Planes that leave the brush open in some direction enclose no solid: the faces found would
    // not close it.
    if (!NormalsCloseAround(OutwardNormals(faces)))
        return nullptr;
    CollectVertices(faces);
    DropOutsideVertices(faces);
    // Every plane the map gave, to check the faces kept against.
    DynArray* planes = DynArray::Create(0, int32_t(sizeof(MapFace)), 4);
    if (!planes)
        return nullptr;
    for (int32_t i = 0; i < faces->GetCount(); i++) {
        MapFace plane = *FaceAt(faces, i);
        plane.vertices = nullptr;
        planes->Append(&plane);
    }
    if (!BuildFaces(faces)) {
        planes->Destroy();
        return nullptr;
    }
    // Each face's corners as model vertices. Corners that differ only in tenths of a unit
    // become one vertex, which a face lists once; a face left with fewer than three corners
    // has no area and is dropped.
    DynArray* vertices = DynArray::Create(0, 12, 4);
    std::vector<std::vector<int16_t>> lists;
    bool ok = vertices != nullptr;
    // One corner met by several faces is one corner, whichever three planes found it.
    std::vector<V3> corners;
    for (int32_t fi = 0; ok && fi < faces->GetCount();) {
        MapFace* f = FaceAt(faces, fi);
        std::vector<int16_t> list;
        for (int32_t i = 0; ok && i < f->vertices->GetCount(); i++) {
            V3 t = VertexAt(f->vertices, i);
            auto same = std::find_if(
                corners.begin(), corners.end(), [&t](const V3& c) { return Near(c, t); });
            if (same == corners.end())
                corners.push_back(t);
            else
                t = *same;
            int32_t m[3];
            // A corner beyond the model's range makes the brush unusable.
            ok = MakeVertex(t.v, m);
            int32_t at = ok ? vertices->Find(m) : -1;
            if (ok && at < 0)
                at = vertices->Append(m);
            ok = ok && at >= 0 && at <= INT16_MAX;
            if (ok && std::find(list.begin(), list.end(), int16_t(at)) == list.end())
                list.push_back(int16_t(at));
        }
        if (ok && list.size() < 3) {
            f->vertices->Destroy();
            faces->RemoveAt(fi);
            continue;
        }
        lists.push_back(std::move(list));
        fi++;
    }
    ok = ok && lists.size() >= 4;
    // A face dropped above must have added nothing: otherwise the faces left close a larger
    // solid, which is what an export of them would write. Such a brush is not kept.
    ok = ok && (faces->GetCount() == planes->GetCount() || KeptFacesHoldSolid(faces, planes));
    planes->Destroy();
    DynArray* faceLists = ok ? DynArray::Create(0, int32_t(sizeof(DynArray*)), 4) : nullptr;
    ok = ok && faceLists;
    for (size_t fi = 0; ok && fi < lists.size(); fi++) {
        DynArray* indices = DynArray::Create(0, 2, 4);
        ok = indices && faceLists->Append(&indices) >= 0;
        if (!ok) {
            if (indices)
                indices->Destroy();
            break;
        }
        for (int16_t index : lists[fi])
            indices->Append(&index);
    }
    if (!ok) {
        for (int32_t i = 0; faceLists && i < faceLists->GetCount(); i++) {
            DynArray* l = nullptr;
            faceLists->GetItem(i, &l);
            l->Destroy();
        }
        if (faceLists)
            faceLists->Destroy();
        if (vertices)
            vertices->Destroy();
        return nullptr;
    }
    ModelObject* o = NewPolyhedron(vertices, faceLists, 65535, 34952, 34952);
    if (!o)
        return nullptr;
    // Each face's three points as the map gave them: the export names the face by them again
    // while it lies in their plane.
    KeptFromMap kept;
    for (int32_t fi = 0; fi < faces->GetCount(); fi++) {
        const MapFace* f = FaceAt(faces, fi);
        kept.faces.push_back({Point3d{f->point1[0], f->point1[1], f->point1[2]},
            Point3d{f->point2[0], f->point2[1], f->point2[2]},
            Point3d{f->point3[0], f->point3[1], f->point3[2]}});
    }
    StoreKeptFromMap(o->GetAttributes(), kept);
    KeepCornersAsRead(o);
    for (int32_t fi = 0; fi < faces->GetCount(); fi++) {
        MapFace* f = FaceAt(faces, fi);
        faceTextures_.push_back({o, fi, f->texture, f->x_offset, f->y_offset, Saturate(f->rotation),
            double(f->x_scale), double(f->y_scale)});
    }
    TextureFaces(o, faces);
    Place(o);
    return o;
}

ModelObject* MapReader::MakePointEntityBox(const int32_t origin[3], int16_t mode, int32_t sx,
    int32_t sy, int32_t sz, const double originFraction[3])
{
    int64_t lo[3], hi[3];
    int64_t o[3] = {origin[0], origin[1], origin[2]};
    int64_t s[3] = {sx, sy, sz};
    if (mode < 1 || mode > 4) {
        // No anchor the box builder knows: a centred 8 x 8 x 8 box.
        mode = 1;
        s[0] = s[1] = s[2] = 8;
    }
    for (int k = 0; k < 3; k++) {
        bool low = mode == 2 || (k == 2 && (mode == 3 || mode == 4));
        lo[k] = low ? o[k] : o[k] - s[k] / 2;
        hi[k] = low ? o[k] + s[k] : o[k] + s[k] / 2;
        if (k == 2 && mode == 4) {
            lo[k] -= 24;
            hi[k] -= 24;
        }
    }
    DynArray* vertices = DynArray::Create(0, 12, 4);
    DynArray* faceLists = DynArray::Create(0, int32_t(sizeof(DynArray*)), 4);
    if (!vertices || !faceLists) {
        if (vertices)
            vertices->Destroy();
        if (faceLists)
            faceLists->Destroy();
        return nullptr;
    }
    for (int c = 0; c < 8; c++) {
        int b = c & 3;
        int64_t x = (b == 1 || b == 2) ? hi[0] : lo[0];
        int64_t y = (b == 2 || b == 3) ? hi[1] : lo[1];
        int64_t z = c >= 4 ? hi[2] : lo[2];
        int32_t m[3] = {0, 0, 0};
        // An origin off the grid moves the box by its fraction.
        const double corner[3] = {double(x) + (originFraction ? originFraction[0] : 0.0),
            double(y) + (originFraction ? originFraction[1] : 0.0),
            double(z) + (originFraction ? originFraction[2] : 0.0)};
        bool fits = x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX
            && z >= INT32_MIN && z <= INT32_MAX && MakeVertex(corner, m);
        if (!fits) {
            vertices->Destroy();
            faceLists->Destroy();
            return nullptr;
        }
        vertices->Append(m);
    }
    static const int16_t kFaces[6][4]
        = {{0, 1, 2, 3}, {7, 6, 5, 4}, {5, 6, 2, 1}, {4, 5, 1, 0}, {6, 7, 3, 2}, {0, 3, 7, 4}};
    for (const auto& face : kFaces) {
        DynArray* indices = DynArray::Create(0, 2, 4);
        if (!indices)
            continue;
        for (int16_t i : face)
            indices->Append(&i);
        faceLists->Append(&indices);
    }
    ModelObject* box = NewPolyhedron(vertices, faceLists, 0, 65535, 0);
    if (box) {
        KeepCornersAsRead(box);
        Place(box);
    }
    return box;
}

void MapReader::TextureFaces(ModelObject* object, DynArray* faces)
{
    if (!textures_ || !transfer_)
        return;
    for (int32_t fi = 0; fi < faces->GetCount(); fi++) {
        MapFace* f = FaceAt(faces, fi);
        Surface* s = object->GetSurface(fi);
        if (!s)
            break;
        TextureEntry* t = TextureIO::FindTexture(f->texture);
        // The list holds at most 300 textures; past that a face keeps none.
        if (!t && textures_->GetCount() < kMaxTextures) {
            t = TextureIO::EntryForIndex(nextTextureIndex_++);
            if (t)
                t->SetName(f->texture);
        }
        if (!t)
            continue;
        s->SetTexture(t, 1);
        s->textureOffsetX = f->x_offset;
        s->textureOffsetY = f->y_offset;
        s->textureScaleX = double(f->x_scale);
        s->textureScaleY = double(f->y_scale);
        s->textureRotation = Saturate(f->rotation);
    }
}

// On the import's layer, in the room that holds it.
void MapReader::Place(ModelObject* object)
{
    auto* d = dynamic_cast<DesignObject*>(object);
    if (!d)
        return;
    if (layer_)
        d->SetLayer(layer_, 0);
    // No room assignment: a solid of the map that happens to hold another object stays a solid,
    // and what lies inside it stays an object (or entity) of its own, as the map has them.
    if (objectAdded)
        objectAdded(objectAddedContext, object, 3, 1011);
}
