#include "model/RenderNode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_set>
#include <utility>

#include "model/ModelObject.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/World.h"
#include "platform/AddressHash.h"
#include "platform/DynArray.h"
#include "platform/RoundNearest.h"
#include "platform/Transform.h"

namespace {

struct Vec {
    double x, y, z;
};

Vec ToVec(const FixedPoint3& p) { return {p.x / 65536.0, p.y / 65536.0, p.z / 65536.0}; }

FixedPoint3 NodePointAt(const DynArray* list, int32_t i)
{
    FixedPoint3 p = {0, 0, 0};
    if (list != nullptr)
        list->GetItem(i, &p);
    return p;
}

// A vertex list read as NodePointAt reads it (a point outside the list is the origin), in place
// when the list holds FixedPoint3s: bounds and normals visit every corner of every face.
class NodePoints {
public:
    explicit NodePoints(const DynArray* list)
        : list_(list), count_(list != nullptr ? list->GetCount() : 0),
          at_(count_ > 0 && list->GetElementSize() == int32_t(sizeof(FixedPoint3))
                  ? static_cast<const FixedPoint3*>(list->ItemPtr(0))
                  : nullptr)
    {}
    int32_t Count() const { return count_; }
    FixedPoint3 operator[](int32_t i) const
    {
        if (at_ == nullptr)
            return NodePointAt(list_, i);
        return i >= 0 && i < count_ ? at_[i] : FixedPoint3{0, 0, 0};
    }

private:
    const DynArray* list_;
    int32_t count_;
    const FixedPoint3* at_;
};

// Polygons run clockwise seen from outside (the order the builders make): the outward normal is
// Newell's sum taken against the right-hand rule, of twice the polygon's area.
template <class Indexes>
Vec NewellNormal(const DynArray* vertices, const Indexes& indices)
{
    Vec n = {0, 0, 0};
    const NodePoints points(vertices);
    const size_t count = indices.size();
    Vec b = count > 0 ? ToVec(points[indices[0]]) : Vec{0, 0, 0};
    for (size_t i = 0; i < count; i++) {
        const Vec a = b;
        b = ToVec(points[indices[(i + 1) % count]]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return {-n.x, -n.y, -n.z};
}

// The object's own direction for the face where it has one, else the turn of three corners
// spread round the polygon (clockwise seen from outside, so the cross product points out);
// false when neither gives a direction.
bool SetNormal(SurfaceRender* record, const ModelObject* object)
{
    const FixedPoint3 own = object->SurfaceNormal(record->face);
    Vec n = ToVec(own);
    if (own.x == 0 && own.y == 0 && own.z == 0) {
        const NodePoints points(object->localVertices);
        const auto& at = record->indices;
        const size_t k = at.size();
        if (k < 3)
            return false;
        const Vec a = ToVec(points[at[0]]), b = ToVec(points[at[(k + 2) / 4]]),
                  c = ToVec(points[at[(k + 1) / 2]]);
        const Vec u = {a.x - b.x, a.y - b.y, a.z - b.z}, v = {c.x - b.x, c.y - b.y, c.z - b.z};
        n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    }
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0.0))
        return false;
    PackNormal(int32_t(n.x / length * 32767), int32_t(n.y / length * 32767),
        int32_t(n.z / length * 32767), record->normal);
    return true;
}

int16_t WholeUnits(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }

// Rounded to whole units, a fraction of one half or more up.
int16_t Round16(Fixed v) { return WholeUnits((int64_t(v) + 0x8000) >> 16); }

} // namespace

RenderNode::~RenderNode()
{
    DropContacts();
    for (SurfaceRender* p : polygons_) {
        if (p->surface != nullptr)
            p->surface->ClearRenderRecords();
        delete p;
    }
}

SurfaceRender* RenderNode::AddPolygon(
    const uint16_t* indices, int32_t count, int32_t face, Surface* surface)
{
    SurfaceRender* record = new SurfaceRender();
    record->indices.assign(indices, indices + count);
    record->face = face;
    record->surface = surface;
    record->object = owner_;
    record->node = this;
    if (owner_ != nullptr && !SetNormal(record, owner_)) {
        delete record;
        return nullptr;
    }
    std::copy(record->normal, record->normal + 3, record->worldNormal);
    polygons_.push_back(record);
    return record;
}

SurfaceRender* RenderNode::GetPolygon(int32_t index) const
{
    return index >= 0 && index < CountPolygons() ? polygons_[size_t(index)] : nullptr;
}

SurfaceRender* RenderNode::FindSurfaceRender(int32_t face) const
{
    for (SurfaceRender* p : polygons_)
        if (p->face == face)
            return p;
    return nullptr;
}

void RenderNode::CutBySlice(const SlicePlane& plane, int32_t capFace)
{
    DynArray* vertices = owner_ != nullptr ? owner_->localVertices : nullptr;
    if (vertices == nullptr)
        return;
    // Corners made on an edge are shared by the two polygons of that edge.
    std::map<std::pair<uint16_t, uint16_t>, uint16_t> made;
    std::vector<uint16_t> onPlane;
    auto value = [&](uint16_t i) { return plane.Evaluate(NodePointAt(vertices, i)); };
    auto corner = [&](uint16_t a, uint16_t b) -> int32_t {
        std::pair<uint16_t, uint16_t> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        auto it = made.find(key);
        if (it != made.end())
            return it->second;
        if (vertices->GetCount() >= 0xFFFF)
            return -1;
        FixedPoint3 pa = NodePointAt(vertices, a), pb = NodePointAt(vertices, b);
        double va = double(value(a)), vb = double(value(b));
        double t = va / (va - vb);
        FixedPoint3 p = {Fixed(std::llround(pa.x + t * (double(pb.x) - pa.x))),
            Fixed(std::llround(pa.y + t * (double(pb.y) - pa.y))),
            Fixed(std::llround(pa.z + t * (double(pb.z) - pa.z)))};
        int32_t index = vertices->Append(&p);
        if (index < 0)
            return -1;
        made[key] = uint16_t(index);
        onPlane.push_back(uint16_t(index));
        return index;
    };
    // Each cut polygon reports where its outline leaves the kept side and where it comes back.
    struct Cut {
        int32_t exit, entry;
    };
    std::vector<Cut> cuts;
    for (SurfaceRender* polygon : polygons_) {
        std::vector<uint16_t> kept;
        const IndexList& in = polygon->indices;
        int32_t exit = -1, entry = -1;
        for (size_t i = 0; i < in.size(); i++) {
            uint16_t a = in[i], b = in[(i + 1) % in.size()];
            int64_t va = value(a), vb = value(b);
            if (va >= 0) {
                kept.push_back(a);
                if (va == 0)
                    onPlane.push_back(a);
            }
            if ((va < 0 && vb > 0) || (va > 0 && vb < 0)) {
                int32_t c = corner(a, b);
                if (c >= 0)
                    kept.push_back(uint16_t(c));
                if (c >= 0 && va > 0 && exit < 0)
                    exit = c;
                if (c >= 0 && va < 0 && entry < 0)
                    entry = c;
            } else if (va == 0 && vb < 0 && exit < 0) {
                exit = a;
            } else if (va < 0 && vb == 0 && entry < 0) {
                entry = b;
            }
        }
        if (exit >= 0 && entry >= 0 && exit != entry)
            cuts.push_back({exit, entry});
        polygon->indices = kept;
    }
    std::sort(onPlane.begin(), onPlane.end());
    onPlane.erase(std::unique(onPlane.begin(), onPlane.end()), onPlane.end());
    if (onPlane.size() < 3)
        return;
    // The cap follows the cut segments from one polygon to the next, at most once round them
    // all: a cut that does not close (a degenerate one) falls back to the corners on the plane
    // in turning order.
    std::vector<uint16_t> chain;
    if (cuts.size() >= 3) {
        const int32_t first = cuts[0].entry;
        size_t current = 0;
        bool closed = false;
        for (size_t step = 0; step < cuts.size(); step++) {
            const int32_t next = cuts[current].exit;
            chain.push_back(uint16_t(next));
            if (next == first) {
                closed = true;
                break;
            }
            size_t k = 0;
            while (k < cuts.size() && cuts[k].entry != next)
                k++;
            if (k == cuts.size())
                break;
            current = k;
        }
        if (!closed)
            chain.clear();
    }
    // The cap goes round the cut clockwise about its outward normal (-a, -b, -c).
    Vec n = ToVec(plane.GetNormal());
    double nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (nl <= 0.0)
        return;
    n = {n.x / nl, n.y / nl, n.z / nl};
    Vec u = std::fabs(n.x) < 0.9 ? Vec{0, -n.z, n.y} : Vec{-n.z, 0, n.x}; // u = axis × n
    double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / ul, u.y / ul, u.z / ul};
    Vec v = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x}; // n × u
    Vec centre = {0, 0, 0};
    for (uint16_t i : onPlane) {
        Vec p = ToVec(NodePointAt(vertices, i));
        centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    }
    double k = double(onPlane.size());
    centre = {centre.x / k, centre.y / k, centre.z / k};
    std::vector<std::pair<double, uint16_t>> around;
    for (uint16_t i : onPlane) {
        Vec p = ToVec(NodePointAt(vertices, i));
        Vec d = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
        around.push_back(
            {std::atan2(d.x * v.x + d.y * v.y + d.z * v.z, d.x * u.x + d.y * u.y + d.z * u.z), i});
    }
    std::sort(around.begin(), around.end(),
        [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<uint16_t> cap;
    for (auto& [angle, i] : around)
        cap.push_back(i);
    if (chain.size() >= 3) {
        // The chain in whichever sense turns clockwise about the cap's outward normal n.
        Vec m = NewellNormal(vertices, chain);
        if (m.x * n.x + m.y * n.y + m.z * n.z < 0)
            std::reverse(chain.begin(), chain.end());
        cap = chain;
    }
    AddPolygon(cap.data(), int32_t(cap.size()), capFace,
        owner_ != nullptr ? owner_->FindSurface(capFace) : nullptr);
}

void RenderNode::DropEmptyPolygons()
{
    // In place, keeping the order: a node with nothing to drop (every node read from a file)
    // takes no new list.
    size_t kept = 0;
    for (SurfaceRender* p : polygons_) {
        if (p->indices.size() >= 3) {
            polygons_[kept++] = p;
        } else {
            if (p->surface != nullptr)
                p->surface->ClearRenderRecords();
            delete p;
        }
    }
    polygons_.resize(kept);
}

void RenderNode::ComputeBounds(int mode)
{
    int16_t b[6] = {32767, 32767, 32767, -32768, -32768, -32768};
    const DynArray* list = owner_ == nullptr ? nullptr
        : mode == kBoundsWorld               ? owner_->worldVertices
                                             : owner_->localVertices;
    if (list != nullptr) {
        const NodePoints points(list);
        // Whole units round monotonically, so the corners' extremes are rounded once at the
        // end rather than every corner on its way.
        Fixed lo[3] = {INT32_MAX, INT32_MAX, INT32_MAX}, hi[3] = {INT32_MIN, INT32_MIN, INT32_MIN};
        bool any = false;
        for (const SurfaceRender* p : polygons_) {
            for (uint16_t i : p->indices) {
                if (i >= points.Count())
                    continue;
                const FixedPoint3 v = points[i];
                const Fixed c[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; a++) {
                    lo[a] = std::min(lo[a], c[a]);
                    hi[a] = std::max(hi[a], c[a]);
                }
                any = true;
            }
        }
        for (int a = 0; any && a < 3; a++) {
            b[a] = WholeUnits(lo[a] >> 16); // floor
            b[a + 3] = WholeUnits((int64_t(hi[a]) + 0xFFFF) >> 16); // ceiling
        }
    }
    // A feature may reach past its face, and what the view culls by the box must not lose it.
    const int which = mode == kBoundsLocal ? 1 : 0;
    for (const SurfaceRender* p : polygons_) {
        if (p->surface == nullptr)
            continue;
        for (int side = 0; side < 3; side++)
            for (int32_t f = 0; f < p->surface->CountFeatures(side); f++)
                p->surface->GetFeature(side, f)->GetBounds(which, b, b + 3);
    }
    std::copy(b, b + 6, bounds_);
    int16_t* c = mode == kBoundsWorld ? centre_ : localCentre_;
    const bool empty = b[0] > b[3];
    for (int a = 0; a < 3; a++)
        c[a] = empty ? 0 : int16_t((int32_t(b[a]) + b[a + 3]) >> 1);
    if (mode == kBoundsWorld) {
        int64_t d = 0;
        for (int a = 0; a < 3 && !empty; a++)
            d += int64_t(b[a + 3] - c[a]) * (b[a + 3] - c[a]);
        radius_ = int16_t(std::min<int64_t>(int64_t(std::sqrt(double(d))), 32767));
    }
}

namespace {

// Outward normal (length 256) of a polygon taken from the world vertices.
void WorldNormal(const DynArray* vertices, const SurfaceRender* p, int32_t n[3])
{
    Vec v = NewellNormal(vertices, p->indices);
    double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length <= 0) {
        n[0] = n[1] = n[2] = 0;
        return;
    }
    n[0] = int32_t(RoundNearest(v.x / length * 256));
    n[1] = int32_t(RoundNearest(v.y / length * 256));
    n[2] = int32_t(RoundNearest(v.z / length * 256));
}

} // namespace

// A face of a whose plane has all of b on its outer side, the one with b farthest out; false
// when there is none.
static bool FindSeparatingFace(
    const RenderNode* a, const RenderNode* b, int16_t point[3], int16_t normal[3])
{
    const ModelObject* ao = a->GetOwner();
    const ModelObject* bo = b->GetOwner();
    if (ao == nullptr || bo == nullptr)
        return false;
    bool found = false;
    int64_t best = -1;
    for (int32_t k = 0; k < a->CountPolygons(); k++) {
        const SurfaceRender* p = a->GetPolygon(k);
        if (p->indices.empty())
            continue;
        int32_t n[3];
        WorldNormal(ao->worldVertices, p, n);
        if (n[0] == 0 && n[1] == 0 && n[2] == 0)
            continue;
        FixedPoint3 f = NodePointAt(ao->worldVertices, p->indices[0]);
        const int32_t v[3] = {Round16(f.x), Round16(f.y), Round16(f.z)};
        const int16_t* c = b->GetCentre();
        if (int64_t(c[0] - v[0]) * n[0] + int64_t(c[1] - v[1]) * n[1] + int64_t(c[2] - v[2]) * n[2]
            < 0)
            continue;
        int64_t sum = 0;
        bool outside = true;
        for (int32_t j = 0; j < b->CountPolygons() && outside; j++)
            for (uint16_t i : b->GetPolygon(j)->indices) {
                FixedPoint3 w = NodePointAt(bo->worldVertices, i);
                int32_t d[3] = {Round16(w.x) - v[0], Round16(w.y) - v[1], Round16(w.z) - v[2]};
                for (int32_t& x : d)
                    if (x >= -1 && x <= 1)
                        x = 0;
                int64_t dot = int64_t(d[0]) * n[0] + int64_t(d[1]) * n[1] + int64_t(d[2]) * n[2];
                if (dot < 0) {
                    outside = false;
                    break;
                }
                sum += dot;
            }
        if (outside && sum > best) {
            best = sum;
            found = true;
            for (int x = 0; x < 3; x++) {
                point[x] = int16_t(v[x]);
                normal[x] = int16_t(n[x]);
            }
        }
    }
    return found;
}

void RenderNode::Intersect(RenderNode* other)
{
    if (other == nullptr || other == this)
        return;
    const int16_t* a = bounds_;
    const int16_t* b = other->bounds_;
    bool apart = true;
    for (int i = 0; i < 3; i++)
        if (!(a[i + 3] <= b[i] || b[i + 3] <= a[i]))
            apart = false;
    int64_t d2 = 0;
    for (int i = 0; i < 3; i++)
        d2 += int64_t(centre_[i] - other->centre_[i]) * (centre_[i] - other->centre_[i]);
    const int64_t rs = int64_t(radius_) + other->radius_;
    if (apart || d2 >= rs * rs)
        return;
    int16_t point[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
    // The larger node offers its faces first; with equal radii the other does.
    RenderNode* first = radius_ > other->radius_ ? this : other;
    RenderNode* second = first == this ? other : this;
    bool found = FindSeparatingFace(first, second, point, normal);
    if (found && first == other)
        for (int16_t& x : normal)
            x = int16_t(-x);
    if (!found) {
        found = FindSeparatingFace(second, first, point, normal);
        if (found && second == other)
            for (int16_t& x : normal)
                x = int16_t(-x);
    }
    if (!found) {
        const int64_t r1 = int64_t(radius_) * radius_,
                      r2 = int64_t(other->radius_) * other->radius_;
        double dx = double(other->centre_[0]) - centre_[0],
               dy = double(other->centre_[1]) - centre_[1],
               dz = double(other->centre_[2]) - centre_[2];
        for (int i = 0; i < 3; i++)
            point[i] = r1 + r2 > 0 ? int16_t((centre_[i] * r2 + other->centre_[i] * r1) / (r1 + r2))
                                   : centre_[i];
        int32_t length = IntSqrt(int32_t(std::min(dx * dx + dy * dy + dz * dz, 2147483647.0)));
        if (length > 0) {
            normal[0] = int16_t(dx * 256 / length);
            normal[1] = int16_t(dy * 256 / length);
            normal[2] = int16_t(dz * 256 / length);
        }
    }
    const int16_t back[3] = {int16_t(-normal[0]), int16_t(-normal[1]), int16_t(-normal[2])};
    AddContact(other, point, normal);
    other->AddContact(this, point, back);
}

void RenderNode::AddContact(RenderNode* other, const int16_t point[3], const int16_t normal[3])
{
    Contact c = {other, {point[0], point[1], point[2]}, {normal[0], normal[1], normal[2]}};
    contacts_.push_back(c);
}

void RenderNode::RemoveContact(const RenderNode* other)
{
    for (auto it = contacts_.begin(); it != contacts_.end(); ++it)
        if (it->other == other) {
            contacts_.erase(it);
            return;
        }
}

void RenderNode::DropContacts()
{
    std::vector<Contact> old;
    old.swap(contacts_);
    for (const Contact& c : old)
        if (c.other != nullptr)
            c.other->RemoveContact(this);
}

const RenderNode::Contact* RenderNode::FindContact(const RenderNode* other) const
{
    EnsureContacts();
    for (const Contact& c : contacts_)
        if (c.other == other)
            return &c;
    return nullptr;
}

bool RenderNode::ContactsCurrent() const
{
    const World* world = owner_ != nullptr ? owner_->world : nullptr;
    return world == nullptr || contactGeneration_ == world->contactGeneration;
}

void RenderNode::EnsureContacts() const
{
    if (ContactsCurrent())
        return;
    // Contacts with nodes whose own lists are stale go, from both lists; those with nodes whose
    // lists are current were made by them for the objects as they are now, and stay.
    for (size_t i = contacts_.size(); i-- > 0;) {
        RenderNode* other = contacts_[i].other;
        if (other != nullptr && other->ContactsCurrent())
            continue;
        contacts_.erase(contacts_.begin() + std::ptrdiff_t(i));
        if (other != nullptr)
            other->RemoveContact(this);
    }
    contactGeneration_ = owner_->world->contactGeneration;
    ModelObject* space = owner_->GetOwner();
    if (space == nullptr)
        return;
    std::vector<ModelObject*> touching;
    space->TouchingLeaves(owner_, &touching);
    // The nodes met already (by their own lists, now); a crowd of them is looked up by hash.
    // (Those made below are not looked up again: each touching object is visited once.)
    const bool many = contacts_.size() > 16;
    std::unordered_set<const RenderNode*> heldSet;
    if (many)
        for (const Contact& c : contacts_)
            heldSet.insert(c.other);
    const size_t before = contacts_.size();
    const auto held = [&](const RenderNode* n) {
        if (many)
            return heldSet.count(n) != 0;
        for (size_t i = 0; i < before; i++)
            if (contacts_[i].other == n)
                return true;
        return false;
    };
    for (ModelObject* m : touching) {
        bool met = false;
        for (int32_t k = 0; k < m->CountRenderNodes() && !met; k++)
            met = held(m->GetRenderNode(k));
        if (met)
            continue;
        // The object whose turn came later met the other.
        const bool mine = owner_->meetOrder >= m->meetOrder;
        space->IntersectObjects(mine ? owner_ : m, mine ? m : owner_);
    }
}

// Whole-unit arithmetic: a face's tolerance grows with the distance of its first vertex, half
// the sum of the three coordinate distances, against the product with the length-256 normal.
int RenderNode::ClassifyPoint(int16_t x, int16_t y, int16_t z) const
{
    if (owner_ != nullptr && owner_->kind == kKindRoot)
        return kPointInside;
    const DynArray* list = owner_ != nullptr ? owner_->worldVertices : nullptr;
    if (list == nullptr || polygons_.empty())
        return kPointOutside;
    const int32_t p[3] = {x, y, z};
    for (int a = 0; a < 3; a++)
        if (p[a] < bounds_[a] || p[a] > bounds_[a + 3])
            return kPointOutside;
    int64_t d2 = 0;
    for (int a = 0; a < 3; a++)
        d2 += int64_t(p[a] - centre_[a]) * (p[a] - centre_[a]);
    if (d2 > int64_t(radius_) * radius_)
        return kPointOutside;
    bool near = false;
    for (const SurfaceRender* poly : polygons_) {
        const int side = FaceSide(poly, x, y, z);
        if (side == kPointOutside)
            return kPointOutside;
        if (side == kPointNearFace)
            near = true;
    }
    return near ? kPointNearFace : kPointInside;
}

int RenderNode::FaceSide(const SurfaceRender* face, int16_t x, int16_t y, int16_t z) const
{
    const DynArray* list = owner_ != nullptr ? owner_->worldVertices : nullptr;
    if (list == nullptr || face == nullptr || face->indices.empty())
        return kPointInside;
    const int32_t p[3] = {x, y, z};
    const FixedPoint3 f = NodePointAt(list, face->indices[0]);
    const int32_t v[3] = {Round16(f.x), Round16(f.y), Round16(f.z)};
    int64_t s = 0, u = 0;
    for (int a = 0; a < 3; a++) {
        s += int64_t(v[a] - p[a]) * face->worldNormal[a];
        u += std::abs(int64_t(v[a]) - p[a]);
    }
    u >>= 1;
    if (s < -u)
        return kPointOutside;
    return s <= u ? kPointNearFace : kPointInside;
}

namespace {

// Lists shorter than this are searched in place; the table is made when a list reaches it.
constexpr size_t kContainedTableFrom = 64;
const ModelObject* const kGone = reinterpret_cast<const ModelObject*>(uintptr_t(1));

} // namespace

// The table's slot of the object, or the free slot where it would go.
bool RenderNode::FindContained(const ModelObject* object, size_t* slot) const
{
    const size_t mask = containedTable_.size() - 1;
    size_t free = SIZE_MAX;
    for (size_t i = AddressSlot(object, mask);; i = (i + 1) & mask) {
        const ModelObject* at = containedTable_[i];
        if (at == object) {
            *slot = i;
            return true;
        }
        if (at == nullptr) {
            *slot = free != SIZE_MAX ? free : i;
            return false;
        }
        if (at == kGone && free == SIZE_MAX)
            free = i;
    }
}

void RenderNode::RebuildContainedTable()
{
    containedTable_.clear();
    containedGone_ = 0;
    if (contained_.size() < kContainedTableFrom / 2) {
        containedTable_.shrink_to_fit();
        return;
    }
    size_t size = 2 * kContainedTableFrom;
    while (size < contained_.size() * 2)
        size *= 2;
    containedTable_.assign(size, nullptr);
    for (const ModelObject* o : contained_) {
        size_t slot = 0;
        if (!FindContained(o, &slot))
            containedTable_[slot] = o;
    }
}

// The drawing order names the members' nodes: it is made again after any change of them.
void RenderNode::LinkObject(ModelObject* object)
{
    if (containedTable_.empty()) {
        if (!ContainsObject(object)) {
            contained_.push_back(object);
            if (contained_.size() >= kContainedTableFrom)
                RebuildContainedTable();
        }
    } else {
        size_t slot = 0;
        if (!FindContained(object, &slot)) {
            contained_.push_back(object);
            if (containedTable_[slot] == kGone)
                containedGone_--;
            containedTable_[slot] = object;
            // At most half the table is taken, counting the slots of objects taken out.
            if ((contained_.size() + containedGone_) * 2 > containedTable_.size())
                RebuildContainedTable();
        }
    }
    sorted_.clear();
    orderStamp = 0;
}

void RenderNode::UnlinkObject(ModelObject* object)
{
    contained_.erase(std::remove(contained_.begin(), contained_.end(), object), contained_.end());
    size_t slot = 0;
    if (!containedTable_.empty() && FindContained(object, &slot)) {
        containedTable_[slot] = kGone;
        containedGone_++;
        if (contained_.size() < kContainedTableFrom / 2)
            RebuildContainedTable();
    }
    sorted_.clear();
    orderStamp = 0;
}

ModelObject* RenderNode::GetContainedObject(int32_t index) const
{
    return index >= 0 && index < CountContainedObjects() ? contained_[size_t(index)] : nullptr;
}

void RenderNode::UpdateNormals(bool lightLater)
{
    // Without a placement the world normals are the local ones.
    static const Transform kIdentity;
    const Transform* world = owner_ != nullptr && owner_->worldTransform != nullptr
        ? owner_->worldTransform
        : &kIdentity;
    // A placement that mirrors turns every face's corners the other way round as seen from
    // outside; the corner lists are turned back so that they run clockwise from outside again.
    const FixedPoint3 scale = world->GetScale();
    const uint8_t mirrors = uint8_t(((scale.x < 0) + (scale.y < 0) + (scale.z < 0)) & 1);
    const bool reverse = mirrors != mirrored;
    mirrored = mirrors;
    // Normals go through the inverse transpose of the placement: the reciprocal scale, the
    // shear undone as normals undo it, and the rotation.
    Transform scaleBy, shearBy, turnBy;
    const Transform* s = nullptr;
    const Transform* h = nullptr;
    const Transform* r = nullptr;
    if (scale.x != kFixedOne || scale.y != kFixedOne || scale.z != kFixedOne) {
        scaleBy.SetScale(world->GetReciprocal());
        s = &scaleBy;
    }
    if (const FixedPoint3 shear = world->GetShear(); shear.x != 0 || shear.y != 0 || shear.z != 0) {
        shearBy.SetShear(shear);
        h = &shearBy;
    }
    if (const FixedPoint3 turn = world->GetRotation(); turn.x != 0 || turn.y != 0 || turn.z != 0) {
        turnBy.SetRotationCached(turn, world->GetSine(), world->GetCosine());
        r = &turnBy;
    }
    bool smooth = false;
    for (const SurfaceRender* p : polygons_)
        smooth = smooth || p->IsSideSmooth(0) == 1 || p->IsSideSmooth(2) == 1;
    const auto turnNormal = [&](SurfaceRender* p) {
        if (reverse)
            std::reverse(p->indices.begin(), p->indices.end());
        p->TransformNormal(s, h, r);
    };
    if (!smooth && !lightLater) {
        for (SurfaceRender* p : polygons_) {
            turnNormal(p);
            p->Relight();
        }
        lightingStale = false;
        return;
    }
    // Smooth sides read their neighbours' new normals, so lighting comes after all of them.
    for (SurfaceRender* p : polygons_)
        turnNormal(p);
    if (lightLater) {
        lightingStale = true;
        return;
    }
    RelightAll();
}

void RenderNode::RelightAll()
{
    lightingStale = false;
    for (SurfaceRender* p : polygons_)
        p->Relight();
}

bool RenderNode::ContainsObject(const ModelObject* object) const
{
    size_t slot = 0;
    if (!containedTable_.empty())
        return FindContained(object, &slot);
    return std::find(contained_.begin(), contained_.end(), object) != contained_.end();
}
