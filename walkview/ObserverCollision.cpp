// Moves that stop at the walls of the spaces they pass.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/SoundServices.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/FixedVector.h"
#include "platform/Geometry.h"
#include "walkview/Observer.h"

namespace {

constexpr uint16_t kSeeThrough = 4096; // opacities below this let the observer pass

int16_t ClampCoord16(int32_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Here i counts the polygon's corners, whose indices pick the vertex. World vertices are
// preferred, and local ones serve when the object has none.
bool GetPoint(const SurfaceRender* polygon, int i, FixedPoint3* out)
{
    const ModelObject* o = polygon->object;
    const DynArray* points = nullptr;
    if (o != nullptr)
        points = o->worldVertices != nullptr ? o->worldVertices : o->localVertices;
    if (points == nullptr || i < 0 || i >= int(polygon->indices.size()))
        return false;
    return points->GetItem(polygon->indices[size_t(i)], out) == 0;
}

bool Same(const FixedPoint3& a, const FixedPoint3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Without a surface the object decides; with neither, the value is 0xFFFF, which is above
// kSeeThrough and so blocks.
uint16_t OpacityOf(const SurfaceRender* polygon)
{
    if (polygon->surface != nullptr)
        return polygon->surface->GetOpacity();
    return polygon->object != nullptr ? polygon->object->GetOpacity() : 0xFFFF;
}

} // namespace

// Differences are taken in double because two 16-bit coordinates can lie 65535 apart. From (0, 0,
// 0) to (30, 40, 0) the length is 50 and the direction (0.6, 0.8, 0), so distances along the
// segment are in model units.
void Observer::MakeSegment(const int16_t a[3], const int16_t b[3], Segment* out)
{
    for (int k = 0; k < 3; k++) {
        out->origin[k] = a[k];
        out->direction[k] = double(b[k]) - double(a[k]);
    }
    out->length = Vec3Length(out->direction);
    // A segment of no length keeps a zero direction: it crosses nothing.
    if (out->length > 0)
        for (double& d : out->direction)
            d /= out->length;
}

// Tests the polygon's unbounded plane, not its outline. The side with a positive plane value
// counts as outside, and t gets the distance at which the path enters or leaves the inside. A miss
// may leave t unset or infinite, so read it only after a result of 1.
int Observer::SegmentHitsPlane(const SurfaceRender* polygon, const Segment& s, double* t)
{
    const int n = int(polygon->indices.size());
    if (n == 0 || s.length <= 0)
        return 0;
    FixedPoint3 pa{}, pb{}, pc{};
    // Starts with corners spread round the polygon: 0, 1 and 2 of four, or 0, 2 and 4 of eight.
    int ia = 0, ib = (n + 2) >> 2, ic = (n + 1) >> 1, k = 0;
    if (!GetPoint(polygon, ia, &pa))
        return 0;
    auto load = [&](int i, FixedPoint3* p) { return GetPoint(polygon, i % n, p); };
    if (!load(ib, &pb) || !load(ic, &pc))
        return 0;
    // Corners that coincide are replaced from the list in order. k is not set back between the
    // loops, so together they make at most n replacements.
    while (k < n && Same(pa, pb) && load(ib = k, &pb))
        k++;
    while (k < n && Same(pa, pc) && load(ic = k, &pc))
        k++;
    while (k < n && Same(pb, pc) && load(ic = k, &pc))
        k++;
    double N[3], D;
    PlaneFromPointsDouble(pa, pb, pc, &N[0], &N[1], &N[2], &D);
    // Three points on a line span no plane.
    if (!(Vec3Length(N) > 1e-9))
        return 0;
    // den is the change of the plane value per unit of path and num is its value at the origin, so
    // the value reaches zero at -num / den. The length of N cancels out there.
    const double den = s.direction[0] * N[0] + s.direction[1] * N[1] + s.direction[2] * N[2];
    const double num = s.origin[0] * N[0] + s.origin[1] * N[1] + s.origin[2] * N[2] + D;
    double tIn = -std::numeric_limits<double>::infinity(), tOut = s.length;
    *t = std::numeric_limits<double>::infinity();
    if (den == 0) {
        if (num > 0)
            return 0;
    } else {
        const double tc = -num / den;
        // Below 0 the path goes inwards. For the plane z = 0 with normal (0, 0, 1), a path from z
        // = 10 to z = -10 has den = -1 and num = 10, so tc = 10 within a length of 20 is a hit.
        if (den < 0) {
            if (tc > s.length)
                return 0;
            tIn = std::max(tIn, tc);
        } else {
            if (tc < 0)
                return 0;
            // An outward crossing exactly at the far end is no hit, since tOut must be below the
            // length; the inward case accepts it.
            if (tc < tOut)
                tOut = tc;
        }
    }
    if (tIn >= 0) {
        *t = tIn;
        return 1;
    }
    if (tOut < s.length) {
        *t = tOut;
        return 1;
    }
    return 0;
}

int Observer::PointInOpenings(const SurfaceRender* polygon, const int16_t p[3])
{
    const Surface* s = polygon->surface;
    const int32_t n = s != nullptr ? s->CountFeatures(1) : 0;
    const int16_t* N = polygon->worldNormal;
    // The plane the outline is seen in: across the normal's largest component.
    const int ax = std::abs(int32_t(N[0])), ay = std::abs(int32_t(N[1])),
              az = std::abs(int32_t(N[2]));
    // Dropping the largest component keeps the outline from collapsing to a line. A floor with its
    // normal along z gives axis 2, so points are compared as (y, x).
    const int axis = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    // Seen from the other side the outline runs the other way round, so the sign of the normal
    // picks which side of an edge is outside.
    const int outerSide = N[axis] >= 0 ? kSideLeft : kSideRight;
    auto project = [axis](int32_t x, int32_t y, int32_t z) {
        return axis == 0 ? IntPoint{z, y} : (axis == 1 ? IntPoint{x, z} : IntPoint{y, x});
    };
    static std::vector<IntPoint> outline;
    const IntPoint q = project(p[0], p[1], p[2]);
    for (int32_t i = 0; i < n; i++) {
        const SurfaceFeature* f = s->GetFeature(1, i);
        if (f == nullptr || f->GetOpacity() >= kSeeThrough || f->worldPoints == nullptr)
            continue;
        outline.clear();
        for (int32_t k = 0; k < f->worldPoints->GetCount(); k++) {
            FixedPoint3 w{};
            f->worldPoints->GetItem(k, &w);
            outline.push_back(project(w.x / 65536, w.y / 65536, w.z / 65536));
        }
        if (outline.size() < 3)
            continue;
        // Inside when no edge has the point on the side the normal picks; points on an edge
        // (and degenerate edges) count as inside.
        bool outside = false;
        for (size_t k = 0; k < outline.size() && !outside; k++) {
            const IntPoint& a = outline[k];
            const IntPoint& b = outline[(k + 1) % outline.size()];
            // A single edge with the point on its outer side rules this opening out, which takes
            // the outline to be convex.
            outside = PointSideOfLine(q.x, q.y, a.x, a.y, b.x, b.y) == outerSide;
        }
        if (!outside)
            return 2;
    }
    return 3;
}

// Looks for reasons to let the path through, one after another: plane missed, surface see-through,
// see-through joined surface crossed, opening at the crossing point. If none applies, the surface
// blocks.
int Observer::SegmentHitsSurface(const SurfaceRender* polygon, const Segment& s, double* t)
{
    int r = SegmentHitsPlane(polygon, s, t);
    if (r != 1)
        return r;
    const Surface* surface = polygon->surface;
    if (surface == nullptr || OpacityOf(polygon) < kSeeThrough)
        return OpacityOf(polygon) < kSeeThrough ? 0 : 1;
    // A see-through surface joined to this one, whose plane the path crosses, lets it pass.
    double tc = 0;
    for (int stack = 0; stack < 2 && r == 1; stack++)
        for (const Surface::Pair& c : surface->GetStack(stack)) {
            const SurfaceRender* joined
                = c.surface != nullptr ? c.surface->GetRenderRecord() : nullptr;
            // The joined plane's distance goes to tc, so t still holds this polygon's own for the
            // crossing point below.
            if (joined != nullptr && OpacityOf(joined) < kSeeThrough
                && SegmentHitsPlane(joined, s, &tc) != 0) {
                r = 0;
                break;
            }
        }
    if (r != 1)
        return r;
    // Where the path meets this surface's own plane (a joined plane's distance may be none).
    int16_t p[3];
    for (int k = 0; k < 3; k++)
        p[k] = ClampCoord16(int32_t(std::trunc(s.origin[k]) + s.direction[k] * *t));
    if (PointInOpenings(polygon, p) == 2)
        return 0;
    // An opening may belong to a joined surface instead of this one, so both stacks are searched
    // as well.
    for (int stack = 0; stack < 2; stack++)
        for (const Surface::Pair& c : surface->GetStack(stack)) {
            const SurfaceRender* joined
                = c.surface != nullptr ? c.surface->GetRenderRecord() : nullptr;
            if (joined != nullptr && PointInOpenings(joined, p) == 2)
                return 0;
        }
    return 1;
}

int Observer::FindObjectSound(const RenderNode* node, SoundRecord* out)
{
    const ModelObject* o = node != nullptr ? node->GetOwner() : nullptr;
    const AttributeList* list = o != nullptr ? o->GetAttributes() : nullptr;
    Attribute* record = nullptr;
    if (list == nullptr
        || (list->FindByType(kAttributeWave, &record) != 1
            && list->FindByType(kAttributeSound, &record) != 1))
        return 0;
    const uint8_t* name = nullptr;
    uint32_t length = 0;
    const uint8_t* payload = nullptr;
    if (record->GetName(&name, &length) != 1 || length == 0 || record->GetSound(&payload) != 1)
        return 0;
    out->name.assign(reinterpret_cast<const char*>(name), length);
    // The payload holds four 4-byte flags, single bytes at 16 and 17, and a 4-byte value at 18, so
    // at least 22 bytes are read. Copying avoids a misaligned read at offset 18.
    std::memcpy(out->flags, payload, sizeof out->flags);
    out->a = payload[16];
    out->b = payload[17];
    std::memcpy(&out->enabled, payload + 18, sizeof out->enabled);
    return 1;
}

void Observer::PlayCollisionSound(const RenderNode* target)
{
    SoundRecord sound;
    // Flags: loop, on entry, on collision, on activation.
    if (FindObjectSound(target, &sound) != 1 || sound.flags[2] == 0)
        return;
    SoundService().PlayWalkSound(
        sound.name.c_str(), sound.flags[0], sound.a, sound.b, sound.enabled);
}

// Stops at the first polygon hit in list order, which need not be the nearest one.
int Observer::SegmentHitsSpace(RenderNode* space, const Segment& s, double* t)
{
    if (space == nullptr)
        return 0;
    for (int32_t i = 0; i < space->CountPolygons(); i++)
        if (SegmentHitsSurface(space->GetPolygon(i), s, t) == 1)
            return 1;
    return 0;
}

std::vector<RenderNode*> Observer::TouchedSpaces() const
{
    std::vector<RenderNode*> out;
    if (touchingSpaces == nullptr)
        return out;
    for (int32_t i = 0; i < touchingSpaces->GetCount(); i++) {
        RenderNode* node = nullptr;
        touchingSpaces->GetItem(i, &node);
        if (node != nullptr)
            out.push_back(node);
    }
    // On the face of a space the observer is at the edge of what it holds: a box standing on a
    // room's floor is met from the floor, as it is from inside the room.
    const int16_t p[3] = {x, y, z};
    DynArray* around = DynArray::Create(0, int32_t(sizeof(RenderNode*)), 4);
    // out grows inside this loop and its size is read again each time, so added objects are
    // searched for members too: a touched floor adds the box on it, then what the point touches
    // within the box. The duplicate check below keeps the loop finite.
    for (size_t i = 0; i < out.size() && around != nullptr; i++) {
        ModelObject* o = out[i]->GetOwner();
        if (o == nullptr || o->CountMembers() == 0)
            continue;
        around->SetCount(0);
        RenderNode* holding = o->FindSpaceAt(p, around);
        if (holding != nullptr)
            around->Append(&holding);
        for (int32_t k = 0; k < around->GetCount(); k++) {
            RenderNode* node = nullptr;
            around->GetItem(k, &node);
            const ModelObject* owner = node != nullptr ? node->GetOwner() : nullptr;
            if (owner != nullptr && owner->hidden == 0
                && std::find(out.begin(), out.end(), node) == out.end())
                out.push_back(node);
        }
    }
    if (around != nullptr)
        around->Destroy();
    return out;
}

// Works from the current x, y and z, so the answer changes as MoveWithCollision pulls the observer
// back.
RenderNode* Observer::MeetsNewFace(const int16_t from[3]) const
{
    for (RenderNode* node : TouchedSpaces())
        for (int32_t i = 0; i < node->CountPolygons(); i++) {
            const SurfaceRender* face = node->GetPolygon(i);
            if (node->FaceSide(face, x, y, z) == kPointNearFace
                && node->FaceSide(face, from[0], from[1], from[2]) != kPointNearFace)
                return node;
        }
    return nullptr;
}

RenderNode* Observer::CrossesTouchedWall(
    const std::vector<RenderNode*>& stoodOn, const int16_t from[3]) const
{
    const int16_t here[3] = {x, y, z};
    Segment seg;
    MakeSegment(from, here, &seg);
    double t = 0;
    // Spaces stood on come first, so when several walls are crossed, one of theirs is reported
    // ahead of a newly touched one.
    std::vector<RenderNode*> spaces = stoodOn;
    for (RenderNode* node : TouchedSpaces())
        if (std::find(spaces.begin(), spaces.end(), node) == spaces.end())
            spaces.push_back(node);
    for (RenderNode* node : spaces)
        if (node != space && SegmentHitsSpace(node, seg, &t))
            return node;
    return nullptr;
}

// Makes the whole move, finds what blocks it, then halves the way back until nothing does. The
// tests read the observer's own fields, so position and space really change at each try. Turning
// is applied last and a collision does not undo it.
void Observer::MoveWithCollision(int forward, int side, int up, int dHeading, int dPitch, int dRoll)
{
    const int8_t* st = kObserverStep;
    const int h = heading;
    // Rounds as Move does: 10 times a step of 64 gives (640 + 64) >> 7 = 5.
    auto term = [](int amount, int step) { return int32_t(int16_t((amount * step + 64) >> 7)); };
    int32_t dx = 0, dy = 0;
    if (forward != 0) {
        dx += term(forward, st[(h + 128) & 255]);
        dy += term(forward, st[(h + 64) & 255]);
    }
    if (side != 0) {
        dx += term(side, st[(h + 64) & 255]);
        dy -= term(side, st[(h + 128) & 255]);
    }
    if (dx == 0 && dy == 0 && up == 0 && dHeading == 0 && dPitch == 0 && dRoll == 0)
        return;
    // A call with no motion at all has returned above and keeps the previous collision; a turn on
    // the spot clears it.
    collision = nullptr;
    // Saved, like the space and stoodOn below, before FindSpaceFromHere replaces the space and the
    // touching list.
    const int16_t old[3] = {x, y, z};
    RenderNode* oldSpace = space;
    // The spaces whose faces the observer stands on. Touching alone does not block: an observer
    // standing on a floor (as it does at its home height) walks along it. What blocks is coming
    // up against a face it was not on, or crossing a wall of a space it stands on or touches.
    const std::vector<RenderNode*> stoodOn = TouchedSpaces();
    const auto stoodIn = [&stoodOn](const RenderNode* node) {
        return std::find(stoodOn.begin(), stoodOn.end(), node) != stoodOn.end();
    };
    int16_t cur[3] = {ClampCoord16(x + dx), ClampCoord16(y + dy), ClampCoord16(z + up)};
    x = cur[0];
    y = cur[1];
    z = cur[2];
    FindSpaceFromHere();
    if (space != oldSpace || touchingSpaces->GetCount() != 0 || !stoodOn.empty()) {
        Segment seg;
        MakeSegment(old, cur, &seg);
        double t = 0;
        bool leaveOrTouch = true, hit = true;
        // A path that leaves the old space through an opening is no hit here, so the observer can
        // pass into the next space.
        if (SegmentHitsSpace(oldSpace, seg, &t))
            collision = oldSpace;
        else if (SegmentHitsSpace(space, seg, &t))
            collision = space;
        else {
            leaveOrTouch = false;
            // The wall of the space it stood in sounds; any other touch, the space it is in.
            if (RenderNode* wall = CrossesTouchedWall(stoodOn, old))
                collision = stoodIn(wall) ? wall : space;
            else if (MeetsNewFace(old) != nullptr)
                collision = space;
            else
                hit = false;
        }
        if (hit)
            PlayCollisionSound(collision);
        // After a wall hit, a try is good only when it is back in the old space and meets no new
        // face. Otherwise a change of space is allowed, and only touched walls and new faces
        // count.
        auto blocked = [&] {
            if (leaveOrTouch)
                return space != oldSpace || MeetsNewFace(old) != nullptr;
            return CrossesTouchedWall(stoodOn, old) != nullptr || MeetsNewFace(old) != nullptr;
        };
        // From 0 to 40 with a space boundary at 12, the tries are 20 and then 10, where the
        // observer stays; the gap between 10 and 12 is not searched for a closer fit.
        while (hit && blocked()) {
            const int16_t mid[3] = {int16_t((int32_t(old[0]) + cur[0]) >> 1),
                int16_t((int32_t(old[1]) + cur[1]) >> 1), int16_t((int32_t(old[2]) + cur[2]) >> 1)};
            x = mid[0];
            y = mid[1];
            z = mid[2];
            // blocked() reads the space and the touching list, so both must be found again for the
            // new position.
            FindSpaceFromHere();
            const bool atOld = mid[0] == old[0] && mid[1] == old[1] && mid[2] == old[2];
            const bool atCur = mid[0] == cur[0] && mid[1] == cur[1] && mid[2] == cur[2];
            // The shift rounds down: the middle of 0 and 1 is 0, but that of 0 and -1 is -1 again,
            // which would repeat for ever. In both cases no point is left between, so the old
            // place is restored.
            if (atOld || atCur) {
                x = old[0];
                y = old[1];
                z = old[2];
                FindSpaceFromHere();
                break;
            }
            cur[0] = mid[0];
            cur[1] = mid[1];
            cur[2] = mid[2];
        }
    }
    heading = int16_t((heading + dHeading) & 255);
    pitch = int16_t((pitch + dPitch) & 255);
    roll = int16_t((roll + dRoll) & 255);
    UpdateTrig();
    Bump();
}
