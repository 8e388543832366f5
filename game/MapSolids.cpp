// Brushes to solids: the corners of a brush from its face planes, each face's corners in
// polygon order, and the polyhedron object made of them; boxes for point entities.
#include <cmath>
#include <cstring>

#include "game/MapReader.h"
#include "model/DesignObject.h"
#include "model/ModelObject.h"
#include "model/Surface.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"
#include "platform/DynArray.h"

namespace {

struct V3 {
    int32_t v[3];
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

int32_t Saturate(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return int32_t(v);
}

bool Contains(const DynArray* list, const V3& p)
{
    for (int32_t i = 0; i < list->GetCount(); i++) {
        V3 q = VertexAt(list, i);
        if (q.v[0] == p.v[0] && q.v[1] == p.v[1] && q.v[2] == p.v[2])
            return true;
    }
    return false;
}

} // namespace

void MapReader::PlaneFromPoints(DynArray* faces)
{
    for (int32_t i = 0; i < faces->GetCount(); i++) {
        MapFace* f = FaceAt(faces, i);
        double a[3], b[3];
        for (int k = 0; k < 3; k++) {
            a[k] = double(int64_t(f->point1[k]) - f->point2[k]);
            b[k] = double(int64_t(f->point2[k]) - f->point3[k]);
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
    if (m[0][0] == 0.0) {
        if (m[1][0] != 0.0)
            AddRowMultiple(m, e, 1, 0, 1.0);
        else if (m[2][0] != 0.0)
            AddRowMultiple(m, e, 2, 0, 1.0);
    }
    if (m[0][0] == 0.0)
        return;
    DivideRow(m, e, 0, m[0][0]);
    if (m[1][0] != 0.0)
        AddRowMultiple(m, e, 0, 1, -m[1][0]);
    if (m[2][0] != 0.0)
        AddRowMultiple(m, e, 0, 2, -m[2][0]);
    if (m[1][1] == 0.0 && m[2][1] != 0.0)
        AddRowMultiple(m, e, 2, 1, 1.0);
    if (m[1][1] == 0.0)
        return;
    DivideRow(m, e, 1, m[1][1]);
    if (m[0][1] != 0.0)
        AddRowMultiple(m, e, 1, 0, -m[0][1]);
    if (m[2][1] != 0.0)
        AddRowMultiple(m, e, 1, 2, -m[2][1]);
    if (m[2][2] == 0.0)
        return;
    DivideRow(m, e, 2, m[2][2]);
    if (m[0][2] != 0.0)
        AddRowMultiple(m, e, 2, 0, -m[0][2]);
    if (m[1][2] != 0.0)
        AddRowMultiple(m, e, 2, 1, -m[1][2]);
    V3 p;
    for (int r = 0; r < 3; r++) {
        double v = (e[r][0] * a->distance + e[r][1] * b->distance + e[r][2] * c->distance) * 10;
        if (!(v <= 2147483647.0 && v >= -2147483647.0))
            return;
        p.v[r] = int32_t(v < 0 ? v - 0.5 : v + 0.5);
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
    int32_t n = faces->GetCount();
    for (int32_t i = 0; i < n; i++) {
        DynArray* set = FaceAt(faces, i)->vertices;
        if (!set)
            continue;
        int32_t at = 0;
        while (at < set->GetCount()) {
            V3 v = VertexAt(set, at);
            bool keep = true;
            for (int32_t k = 0; k < n && keep; k++) {
                const MapFace* f = FaceAt(faces, k);
                double s
                    = (v.v[0] * f->normal[0] + v.v[1] * f->normal[1] + v.v[2] * f->normal[2]) / 10;
                s = s > 0 ? s * 1.001 : s * 0.999;
                keep = !(s < f->distance);
            }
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

int MapReader::BuildFaces(DynArray* faces)
{
    for (int32_t fi = 0; fi < faces->GetCount(); fi++) {
        MapFace* f = FaceAt(faces, fi);
        DynArray* set = f->vertices;
        int32_t n = set ? set->GetCount() : 0;
        if (n < 3)
            return 0;
        const int32_t* named[3] = {f->point1, f->point2, f->point3};
        int placed = 0;
        for (int pos = 0; pos < 3; pos++) {
            int32_t found = -1;
            for (int32_t i = pos; i < n && found < 0; i++) {
                V3 v = VertexAt(set, i);
                if (int64_t(v.v[0]) == int64_t(named[pos][0]) * 10
                    && int64_t(v.v[1]) == int64_t(named[pos][1]) * 10
                    && int64_t(v.v[2]) == int64_t(named[pos][2]) * 10)
                    found = i;
            }
            if (found < 0)
                break;
            set->Swap(pos, found);
            placed++;
        }
        // Differences of far-apart corners saturate instead of wrapping; such a brush is
        // refused later for leaving the model's range.
        auto diff = [&](int32_t i, int32_t j, int32_t out[3]) {
            V3 a = VertexAt(set, i), b = VertexAt(set, j);
            for (int k = 0; k < 3; k++)
                out[k] = Saturate(double(a.v[k]) - double(b.v[k]));
        };
        if (placed < 3) {
            double best = 1.0;
            int32_t bj = -1, bk = -1;
            for (int32_t j = 0; j < n; j++)
                for (int32_t k = j + 1; k < n; k++) {
                    if (j == 1 || k == 1)
                        continue;
                    int32_t a[3], b[3];
                    diff(j, 1, a);
                    diff(k, 1, b);
                    double c = CosAngle(a, b);
                    if (c < best) {
                        best = c;
                        bj = j;
                        bk = k;
                    }
                }
            // A pick already at position 0 or 2 stays; the other end of the widest angle takes
            // the free one of the two places.
            if (bj == 0 && bk != 2) {
                set->Swap(2, bk);
            } else if (bj == 2) {
                set->Swap(0, bk);
            } else if (bj > 2) {
                set->Swap(0, bk);
                set->Swap(2, bj);
            }
            // Wind like the regular start: (A - B) x (C - B) against the plane normal.
            int32_t a[3], c[3];
            diff(0, 1, a);
            diff(2, 1, c);
            int32_t t[3] = {Saturate(std::trunc(double(a[1]) * c[2] - double(a[2]) * c[1])),
                Saturate(std::trunc(double(a[2]) * c[0] - double(a[0]) * c[2])),
                Saturate(std::trunc(double(a[0]) * c[1] - double(a[1]) * c[0]))};
            double ref[3] = {-f->normal[0], -f->normal[1], -f->normal[2]};
            double lt = std::sqrt(double(t[0]) * t[0] + double(t[1]) * t[1] + double(t[2]) * t[2]);
            double lr = std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]);
            double cosine = lt > 0 && lr > 0
                ? (t[0] * ref[0] + t[1] * ref[1] + t[2] * ref[2]) / (lt * lr)
                : 0;
            if (lt == 0 || cosine < 0.98)
                set->Swap(0, 2);
        }
        for (int32_t pos = 3; pos + 1 < n; pos++) {
            int32_t back[3];
            diff(pos - 2, pos - 1, back);
            double best = 1.0;
            int32_t m = -1;
            for (int32_t i = pos; i < n; i++) {
                int32_t d[3];
                diff(i, pos - 1, d);
                double c = CosAngle(back, d);
                if (c < best) {
                    best = c;
                    m = i;
                }
            }
            if (m >= 0 && m != pos)
                set->Swap(pos, m);
        }
    }
    return 1;
}

bool MapReader::MakeVertex(int32_t x, int32_t y, int32_t z, int32_t out[3])
{
    int32_t in[3] = {x, y, z};
    for (int k = 0; k < 3; k++) {
        double v = double(float(float(in[k]) * 1.2f)) * 65536.0;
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
    CollectVertices(faces);
    DropOutsideVertices(faces);
    if (!BuildFaces(faces))
        return nullptr;
    DynArray* vertices = DynArray::Create(0, 12, 4);
    DynArray* faceLists = DynArray::Create(0, int32_t(sizeof(DynArray*)), 4);
    bool ok = vertices && faceLists;
    for (int32_t fi = 0; ok && fi < faces->GetCount(); fi++) {
        MapFace* f = FaceAt(faces, fi);
        DynArray* indices = DynArray::Create(0, 2, 4);
        ok = indices && faceLists->Append(&indices) >= 0;
        if (!ok) {
            if (indices)
                indices->Destroy();
            break;
        }
        for (int32_t i = 0; ok && i < f->vertices->GetCount(); i++) {
            V3 t = VertexAt(f->vertices, i);
            V3 m;
            // A corner beyond the model's range makes the brush unusable.
            ok = MakeVertex(t.v[0] / 10, t.v[1] / 10, t.v[2] / 10, m.v);
            int32_t at = ok ? vertices->Find(&m) : -1;
            if (ok && at < 0)
                at = vertices->Append(&m);
            ok = ok && at >= 0 && at <= INT16_MAX;
            int16_t index = int16_t(at);
            if (ok)
                indices->Append(&index);
        }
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
    for (int32_t fi = 0; fi < faces->GetCount(); fi++) {
        MapFace* f = FaceAt(faces, fi);
        faceTextures_.push_back({o, fi, f->texture, f->x_offset, f->y_offset, Saturate(f->rotation),
            double(f->x_scale), double(f->y_scale)});
    }
    TextureFaces(o, faces);
    Place(o);
    return o;
}

ModelObject* MapReader::MakePointEntityBox(
    const int32_t origin[3], int16_t mode, int32_t sx, int32_t sy, int32_t sz)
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
        V3 m = {};
        bool fits = x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX
            && z >= INT32_MIN && z <= INT32_MAX
            && MakeVertex(int32_t(x), int32_t(y), int32_t(z), m.v);
        if (!fits) {
            vertices->Destroy();
            faceLists->Destroy();
            return nullptr;
        }
        vertices->Append(&m);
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
    if (box)
        Place(box);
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
    d->AssignToRoom();
    if (objectAdded)
        objectAdded(objectAddedContext, object, 3, 1011);
}
