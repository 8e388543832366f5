// Drawing the model through the observer: the frame, the render context the model's nodes call
// back into, and the clipping of faces against the view planes.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "platform/AddressHash.h"
#include "platform/K_Offscreen.h"
#include "platform/Polygon2D.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "walkview/DepthBuffer.h"
#include "walkview/ObserverView.h"
#include "win32/windows.h"

namespace {

int64_t ShiftLeft(int64_t v, int s) { return v * (int64_t(1) << s); }

// The coordinates a side of the face carries: the surface's own list when it has its own
// texture there, else the record's.
const DynArray* MappingOf(const SurfaceRender* p, int side)
{
    // No texture or no first frame on this side means no coordinates to carry through the clipper.
    const TextureEntry* t = p->GetSideTexture(side);
    if (t == nullptr || t->GetFrame(0) == nullptr)
        return nullptr;
    const Surface* s = p->surface;
    if (s != nullptr && (s->flags & uint16_t(kSurfaceOwnInsideTexture << side)))
        return s->GetMapping(side);
    return p->FindTextureMapping(side);
}

void DestroyList(DynArray*& list)
{
    // The caller's pointer is cleared too, so a second call does nothing.
    if (list != nullptr)
        list->Destroy();
    list = nullptr;
}

} // namespace

// ---- The observer's clipping arithmetic ----

int64_t Observer::PlaneValue(const CameraPoint& p, int pass) const
{
    // The passes are right, top, left and bottom, matching outcode bits 1, 2, 4 and 8. A value of
    // 0 or more is inside. With side shifts 9 and 8, depth 200 and x 300 give 25600, x 450 gives
    // -12800.
    switch (pass) {
    case 0:
        return ShiftLeft(p.y, sideShiftA) + ShiftLeft(-int64_t(p.x), sideShiftB);
    case 1:
        return ShiftLeft(p.y, vertShiftA) + ShiftLeft(-int64_t(p.z), vertShiftB);
    case 2:
        return ShiftLeft(p.y, sideShiftA) + ShiftLeft(p.x, sideShiftB);
    default:
        return ShiftLeft(p.y, vertShiftA) + ShiftLeft(p.z, vertShiftB);
    }
}

CameraPoint Observer::ClipCrossing(const CameraPoint& p, const CameraPoint& q, int64_t a, int64_t b)
{
    // (Q - P) a / (a - b), the magnitude truncated; 64-bit products keep far points exact.
    const int64_t d = a - b;
    // The first point is the kept one, so a is 0 or more and b negative. From x 300 with 25600 to
    // x 450 with -12800 the crossing is 300 + 150 * 25600 / 38400 = 400, on the plane at depth
    // 200.
    auto at = [&](int32_t pc, int32_t qc) {
        return d > 0 ? int32_t(pc + (int64_t(qc) - pc) * a / d) : pc;
    };
    return {at(p.x, q.x), at(p.y, q.y), at(p.z, q.z), 0};
}

void Observer::InterpolateTexCoord(
    Fixed uA, Fixed vA, Fixed uB, Fixed vB, int64_t a, int64_t b, Fixed* u, Fixed* v)
{
    *u = InterpolateValue(uA, uB, a, b);
    *v = InterpolateValue(vA, vB, a, b);
}

int32_t Observer::InterpolateValue(int32_t s0, int32_t s1, int64_t a, int64_t b)
{
    const int64_t d = a - b;
    // Equal plane values would divide by zero; the first end's value is kept.
    if (d <= 0)
        return s0;
    // The fraction a / d in 16.16, as the 16.16 coordinates it scales.
    const int64_t t = (a << 16) / d;
    // The product runs in 64 bits, since a 16.16 difference times a 16-bit fraction outgrows 32.
    return int32_t(s0 + (((int64_t(s1) - s0) * t) >> 16));
}

ObserverView* Observer::GetView()
{
    // Made on first use and kept. A failed allocation leaves null, and the next call tries again.
    if (view_ == nullptr)
        view_ = new (std::nothrow) ObserverView(this);
    return view_;
}

ObserverView* ViewOf(Observer* observer)
{
    return observer != nullptr ? observer->GetView() : nullptr;
}

void Observer::Render(int16_t interruptibleFrame)
{
    ObserverView* view = GetView();
    K_Offscreen* port = WindowOffscreen;
    if (view == nullptr || port == nullptr)
        return;
    if (CurrentPort != port)
        SetCurrentPort(port);
    RECT bounds{};
    port->GetBounds(&bounds);
    view->centreX = (bounds.left + bounds.right) / 2;
    view->centreY = (bounds.top + bounds.bottom) / 2;
    // Sync copies the eye, options and touching spaces, so it must run before a node draws through
    // the view.
    view->Sync();
    // The rectangle clip is made by intersecting this polygon, which stays owned here and is
    // destroyed apart from the result.
    Polygon2D* empty = Polygon2D::New();
    if (empty == nullptr)
        return;
    frameTime = int32_t(GetTickCount() >> 4);
    interrupted = 0;
    nodeCounter = 0;
    interruptible = interruptibleFrame;
    view->frameStart = frameTime;
    view->aborted = 0;
    view->testCounter = 0;
    view->interruptsAllowed = interruptibleFrame;
    const bool depth = GetDepthBufferCapability() != 0;
    if (depth)
        PrepareDepthBuffers(port);
    Polygon2D* clip
        = empty->IntersectRect(IntRect{bounds.left, bounds.top, bounds.right, bounds.bottom});
    if (!renderOption[4]) {
        // Without fills nothing covers the port: it starts white. Clip polygons draw view
        // points, y up from the drawing origin.
        const RGB16 white = {65535, 65535, 65535};
        if (clip != nullptr) {
            const std::vector<IntPoint> box
                = {{bounds.left, bounds.top}, {bounds.right, bounds.top},
                    {bounds.right, bounds.bottom}, {bounds.left, bounds.bottom}};
            clip->DrawPolygon(PolygonFromDevice(box), 8, 0, 0, &white, nullptr, 1, nullptr);
        } else {
            PortSetBackColor(white);
            PortEraseRect(&bounds);
        }
    }
    if (renderOption[10])
        PortSetPattern(7);
    const bool measure = (drawFlags & 0x20) != 0;
    if (measure) {
        const int16_t lo[6] = {4800, 4800, 4800, -4800, -4800, -4800};
        // The lows start above the highs, so the bounds stay crossed if the frame collects
        // nothing.
        std::memcpy(view->collectedBounds, lo, sizeof lo);
    }
    if (clip != nullptr && space != nullptr) {
        space->Draw(view, clip, nullptr, nullptr, 0, 0);
        if (touchingSpaces != nullptr && touchingSpaces->GetCount() > 0) {
            if (depth) {
                // The observer's own space is finished in the buffers before the touching ones
                // start on freshly prepared ones.
                FinishDepthBuffers(port);
                PrepareDepthBuffers(port);
            }
            auto* nodes = static_cast<RenderNode**>(touchingSpaces->Lock());
            for (int32_t i = 0; i < touchingSpaces->GetCount(); i++)
                if (nodes[i] != nullptr)
                    nodes[i]->Draw(view, clip, nullptr, nullptr, 0, 0);
            touchingSpaces->Unlock();
        }
    }
    // The frame's buffers are finished with it, so a resize waiting for the frame end is done.
    if (depth)
        FinishDepthBuffers(port);
    if (renderOption[10])
        PortSetPattern(1);
    // The intersection may be the same object as empty, which must not be destroyed twice.
    if (clip != nullptr && clip != empty)
        clip->Destroy();
    empty->Destroy();
    if (measure)
        for (int k = 0; k < 3; k++) {
            // Three lows, then three highs. FrameBounds places the observer by these.
            drawnMin[k] = view->collectedBounds[k];
            drawnMax[k] = view->collectedBounds[k + 3];
        }
    // An abandoned frame is flagged in interrupted and counts as a change, as a new lens or size
    // does.
    if (view->aborted) {
        interrupted = 1;
        Bump();
    }
}

// ---- The render context ----

ObserverView::~ObserverView()
{
    // The lists belong to the view; the objects and nodes that key them do not.
    for (auto& [object, frame] : objects_)
        DestroyList(frame.camera);
    for (auto& [node, records] : records_)
        DestroyList(records);
    DestroyList(scratchCamera_);
    DestroyList(scratchRecords_);
}

void ObserverView::Sync()
{
    SetOptions(observer->GetRenderFlags(0x3FFF));
    world = observer->world;
    eye[0] = observer->x;
    eye[1] = observer->y;
    eye[2] = observer->z;
    eyeNode = observer->space;
    furtherSpaces.clear();
    if (DynArray* touching = observer->touchingSpaces)
        for (int32_t i = 0; i < touching->GetCount(); i++) {
            RenderNode* n = nullptr;
            touching->GetItem(i, &n);
            furtherSpaces.push_back(n);
        }
    // Faces and objects of a model that changed are clipped again before they are drawn: what
    // the clipper left of the faces before goes.
    const uint16_t stamp = world != nullptr ? world->changeStamp : 0;
    if (stamp != stamp_) {
        stamp_ = stamp;
        ForgetFaceClips();
    }
}

const ObserverView::FaceClip* ObserverView::FindFaceClip(const SurfaceRender* face) const
{
    // An empty table has no size to make a mask from.
    if (faceClips_.empty())
        return nullptr;
    // The size is a power of two, so the mask wraps the probe: from slot 63 of 64 to slot 0. A
    // slot of another generation counts as empty and ends the search; one exists because the table
    // is kept at most half full.
    const size_t mask = faceClips_.size() - 1;
    for (size_t i = AddressSlot(face, mask);; i = (i + 1) & mask) {
        const FaceClip& c = faceClips_[i];
        if (c.generation != generation_)
            return nullptr;
        if (c.face == face)
            return &c;
    }
}

ObserverView::FaceClip& ObserverView::FaceClipOf(const SurfaceRender* face)
{
    // Growing at half full keeps probes short and sure to end: the 33rd face turns 64 slots into
    // 128. The nested calls refill a table with room, so they do not grow it again. A reference
    // got earlier is invalid after growth.
    if ((faceClipCount_ + 1) * 2 > faceClips_.size()) {
        std::vector<FaceClip> old;
        old.swap(faceClips_);
        faceClips_.assign(std::max<size_t>(64, old.size() * 2), FaceClip{});
        faceClipCount_ = 0;
        for (const FaceClip& c : old)
            if (c.generation == generation_)
                FaceClipOf(c.face) = c;
    }
    const size_t mask = faceClips_.size() - 1;
    for (size_t i = AddressSlot(face, mask);; i = (i + 1) & mask) {
        FaceClip& c = faceClips_[i];
        if (c.generation == generation_ && c.face == face)
            return c;
        // A stale slot is taken over whole, so nothing of the face that held it remains.
        if (c.generation != generation_) {
            c = FaceClip{face, generation_};
            faceClipCount_++;
            return c;
        }
    }
}

void ObserverView::ForgetFaceClips()
{
    // Moving to a new generation empties the table without touching its slots. The pools go with
    // it, because the entries hold offsets into them. Generation 0 is passed over.
    if (++generation_ == 0) {
        // Once in four thousand million frames the old generations' marks could come back.
        std::fill(faceClips_.begin(), faceClips_.end(), FaceClip{});
        generation_ = 1;
    }
    faceClipCount_ = 0;
    coordsPool_.clear();
    shadesPool_.clear();
}

ObserverView::ObjectFrame& ObserverView::FrameOf(const ModelObject* object)
{
    // The entry is made on first use. The list can still be null if its creation fails, so callers
    // test it.
    ObjectFrame& f = objects_[object];
    if (f.camera == nullptr)
        f.camera = DynArray::Create(0, sizeof(CameraPoint), 16);
    return f;
}

int ObserverView::ClassifySphere(const int16_t centre[3], int16_t radius, int16_t* outcode)
{
    int16_t depth = 0;
    // An outcode has no room for -1, so a sphere out of view gives 0 there and -1 as the result;
    // callers must look at the result first.
    const int r = observer->ClassifyPoint(centre, radius, &depth);
    *outcode = int16_t(r > 0 ? r : 0);
    return r;
}

void ObserverView::TransformPoints(ModelObject* object)
{
    ObjectFrame& f = FrameOf(object);
    if (f.camera == nullptr)
        return;
    if (object->worldVertices == nullptr) {
        f.camera->SetCount(0);
        return;
    }
    // This must run again before the next clipping: it cuts the list back to the object's own
    // points, clears their flags and replaces the pairs ProjectPoints left in it.
    observer->TransformPoints(object->worldVertices, f.camera);
}

bool ObserverView::ClipPolygon(DynArray* camera, int outcode, bool carry, bool carryShade)
{
    // Corners start and end in indices_[0], one plane per pass, with coordinates and shades in
    // parallel lists. False means fewer than three corners are left or a point could not be
    // reached or added. A triangle with one corner cut becomes a quad, with two cut a smaller
    // triangle.
    for (int pass = 0; pass < 4; pass++) {
        const int bit = 1 << pass;
        if (!(outcode & bit))
            continue;
        const std::vector<int16_t>& src = indices_[0];
        const std::vector<TexCoord>& srcTc = carried_[0];
        std::vector<int16_t>& dst = indices_[1];
        std::vector<TexCoord>& dstTc = carried_[1];
        const std::vector<int32_t>& srcSh = carriedShades_[0];
        std::vector<int32_t>& dstSh = carriedShades_[1];
        dst.clear();
        dstTc.clear();
        dstSh.clear();
        const size_t n = src.size();
        if (n == 0)
            return false;
        int64_t prevV = 0;
        int32_t prevFlags = 0, firstFlags = 0;
        int16_t prevIdx = 0;
        TexCoord prevTc = {0, 0};
        int32_t prevSh = 0;
        // One step past the end returns to the first corner to test the closing edge; that step
        // can add a crossing but not the corner again.
        for (size_t pos = 0; pos <= n; pos++) {
            const int16_t idx = src[pos % n];
            const TexCoord tc = carry ? srcTc[pos % n] : TexCoord{0, 0};
            const int32_t sh = carryShade ? srcSh[pos % n] : 0;
            auto* cur = static_cast<CameraPoint*>(camera->ItemPtr(idx));
            if (cur == nullptr)
                return false;
            const int32_t curFlags = pos == n ? firstFlags : cur->flags;
            if (pos == 0)
                firstFlags = curFlags;
            const int64_t v = observer->PlaneValue(*cur, pass);
            // The mark makes the flags negative, so ProjectPoints skips the point, while the low
            // byte keeps its plane bits. Points are shared by the object's faces, hence a mark
            // instead of a removal.
            if (v < 0)
                cur->flags = int32_t(uint32_t(cur->flags) | 0xFFFFFF00u);
            if (pos > 0 && (v >= 0) != (prevV >= 0)) {
                const CameraPoint curPoint = *cur;
                // Looked up by index rather than held as a pointer across an Append, which may
                // move the list.
                const auto* prev = static_cast<const CameraPoint*>(camera->ItemPtr(prevIdx));
                const CameraPoint prevPoint = *prev;
                CameraPoint x;
                TexCoord xt = {0, 0};
                int32_t xs = 0;
                // From the kept point a towards the cut one b, by their plane values.
                auto cross = [&](const CameraPoint& a, const CameraPoint& b, const TexCoord& ta,
                                 const TexCoord& tb, int32_t sa, int32_t sb, int64_t va,
                                 int64_t vb) {
                    x = Observer::ClipCrossing(a, b, va, vb);
                    if (carry)
                        Observer::InterpolateTexCoord(ta.u, ta.v, tb.u, tb.v, va, vb, &xt.u, &xt.v);
                    if (carryShade)
                        xs = Observer::InterpolateValue(sa, sb, va, vb);
                };
                // Going from kept to cut whichever way the edge runs gives two faces that share
                // the edge the same crossing.
                if (v >= 0)
                    cross(curPoint, prevPoint, tc, prevTc, sh, prevSh, v, prevV);
                else
                    cross(prevPoint, curPoint, prevTc, tc, prevSh, sh, prevV, v);
                // Planes that both ends lie on hold for the crossing too: an edge on the right
                // plane, bit 1, cut by the top, bit 2, gives 3, a corner that ProjectPoints pins
                // in both directions.
                x.flags = (prevFlags & curFlags & 0xFF) | bit;
                const int32_t at = camera->GetCount();
                // Corners are 16-bit indices, which limits the list to 32767 points.
                if (at >= 32767 || camera->Append(&x) < 0)
                    return false;
                dst.push_back(int16_t(at));
                if (carry)
                    dstTc.push_back(xt);
                if (carryShade)
                    dstSh.push_back(xs);
            }
            // The crossing went in first, so the order round the face holds.
            if (v >= 0 && pos < n) {
                dst.push_back(idx);
                if (carry)
                    dstTc.push_back(tc);
                if (carryShade)
                    dstSh.push_back(sh);
            }
            prevV = v;
            prevFlags = curFlags;
            prevIdx = idx;
            prevTc = tc;
            prevSh = sh;
        }
        std::swap(indices_[0], indices_[1]);
        std::swap(carried_[0], carried_[1]);
        std::swap(carriedShades_[0], carriedShades_[1]);
        if (indices_[0].size() < 3)
            return false;
    }
    return true;
}

int ObserverView::ClipSurfaces(RenderNode* node, int16_t frustumCode)
{
    ModelObject* o = node->GetOwner();
    // The points must be fresh from TransformPoints, as clipping appends to them and reads their
    // flags.
    ObjectFrame& f = FrameOf(o);
    if (o == nullptr || f.camera == nullptr || o->worldVertices == nullptr)
        return 0;
    int any = 0;
    for (int32_t k = 0; k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        // A face clipped again leaves nothing of the time before.
        if (FindFaceClip(p) != nullptr)
            FaceClipOf(p) = FaceClip{p, generation_};
        p->drawIndices.clear();
        // A face counts as skipped until the end of the loop body, so each continue below leaves
        // it undrawn with no corners.
        p->skip = 1;
        const size_t n = p->indices.size();
        if (n == 0)
            continue;
        FixedPoint3 v0 = {0, 0, 0};
        o->worldVertices->GetItem(p->indices[0], &v0);
        // From the eye to the first corner, in whole units. A negative product with the normal
        // means the normal points towards the eye, facing 2; positive is 1 and zero, edge-on, is
        // 3.
        const int16_t d[3] = {int16_t((v0.x >> 16) - observer->x),
            int16_t((v0.y >> 16) - observer->y), int16_t((v0.z >> 16) - observer->z)};
        const int32_t m = int32_t(d[0]) * p->worldNormal[0] + int32_t(d[1]) * p->worldNormal[1]
            + int32_t(d[2]) * p->worldNormal[2];
        p->facing = m < 0 ? 2 : (m > 0 ? 1 : 3);
        // Only the side that faces the eye is drawn, so only it carries its coordinates.
        const DynArray* mapping = p->facing == 3 ? nullptr : MappingOf(p, p->facing == 1 ? 0 : 2);
        // Coordinates need at least one per corner, shades exactly one; otherwise the face goes on
        // without them.
        const bool carry = mapping != nullptr && mapping->GetCount() >= int32_t(n);
        const int side = p->facing == 1 ? 0 : 2;
        const std::vector<int32_t>* smooth = p->facing == 3 ? nullptr : p->GetVertexShades(side);
        const bool carryShade = smooth != nullptr && smooth->size() == n;
        // A corner the object's points do not have leaves the face out.
        const int32_t points = f.camera->GetCount();
        if (std::any_of(p->indices.begin(), p->indices.end(),
                [points](uint16_t i) { return int32_t(i) >= points; }))
            continue;
        indices_[0].assign(p->indices.begin(), p->indices.end());
        carried_[0].clear();
        if (carry) {
            const auto* src = static_cast<const TexCoord*>(mapping->ItemPtr(0));
            carried_[0].assign(src, src + n);
        }
        carriedShades_[0].clear();
        // Levels go to 16.16, 5 becoming 327680, so crossings keep a fraction. The unsigned cast
        // keeps the shift defined for negative levels.
        if (carryShade)
            for (int32_t level : *smooth)
                carriedShades_[0].push_back(int32_t(uint32_t(level) << 16));
        // Code 0 takes the corners as they are, and drawIndices then equals indices.
        if (frustumCode != 0 && !ClipPolygon(f.camera, frustumCode, carry, carryShade))
            continue;
        p->drawIndices = indices_[0];
        if (carry || carryShade) {
            // Offsets are stored, not pointers, because the pools move as they grow.
            FaceClip& clip = FaceClipOf(p);
            if (carry) {
                clip.coordsAt = uint32_t(coordsPool_.size());
                clip.coordsCount = uint32_t(carried_[0].size());
                coordsPool_.insert(coordsPool_.end(), carried_[0].begin(), carried_[0].end());
            }
            if (carryShade) {
                clip.side = side;
                clip.shadesAt = uint32_t(shadesPool_.size());
                clip.shadesCount = uint32_t(carriedShades_[0].size());
                shadesPool_.insert(
                    shadesPool_.end(), carriedShades_[0].begin(), carriedShades_[0].end());
            }
        }
        p->skip = 0;
        any = 1;
    }
    return any;
}

void ObserverView::ProjectPoints(RenderNode* node, int32_t minOut[4], int32_t maxOut[4])
{
    ObjectFrame& f = FrameOf(node->GetOwner());
    DynArray*& records = records_[node];
    if (records == nullptr)
        records = DynArray::Create(0, sizeof(ProjectedVertex), 16);
    if (f.camera == nullptr || records == nullptr)
        return;
    const int32_t n = f.camera->GetCount();
    // Noted beforehand, because the projection overwrites the flags and depths in place.
    skipped_.assign(size_t(n), 0);
    for (int32_t i = 0; i < n; i++) {
        const auto* c = static_cast<const CameraPoint*>(f.camera->ItemPtr(i));
        skipped_[size_t(i)] = c->flags < 0 || c->y < 0;
    }
    int32_t lo[3], hi[3];
    observer->ProjectPoints(f.camera, records, lo, hi);
    node->screenPoints.resize(size_t(n));
    const auto* pairs = n > 0 ? static_cast<const int32_t*>(f.camera->ItemPtr(0)) : nullptr;
    // Skipped points get the centre as a placeholder, which keeps screenPoints in step with the
    // corner indices.
    for (int32_t i = 0; i < n; i++)
        node->screenPoints[size_t(i)] = skipped_[size_t(i)]
            ? IntPoint{centreX, centreY}
            : IntPoint{centreX + pairs[2 * i], centreY - pairs[2 * i + 1]};
    minOut[0] = centreX + lo[0];
    maxOut[0] = centreX + hi[0];
    minOut[1] = lo[1];
    maxOut[1] = hi[1];
    // Device y runs down, so low and high change places: centre 240 with -100 to 50 gives 190 to
    // 340. Index 1 is depth, without an offset.
    minOut[2] = centreY - hi[2];
    maxOut[2] = centreY - lo[2];
    minOut[3] = maxOut[3] = 0;
}

int ObserverView::StartClip(const DynArray* camera)
{
    const int32_t n = camera->GetCount();
    int outcode = 0;
    indices_[0].clear();
    for (int32_t i = 0; i < n; i++) {
        const auto* c = static_cast<const CameraPoint*>(camera->ItemPtr(i));
        // These are the view planes themselves, not the guard planes of ClassifyPoint, so a
        // polygon partly off the view is clipped here even where a sphere would pass with outcode
        // 0.
        for (int pass = 0; pass < 4; pass++)
            if (observer->PlaneValue(*c, pass) < 0)
                outcode |= 1 << pass;
        indices_[0].push_back(int16_t(i));
    }
    carriedShades_[0].clear();
    return outcode;
}

int ObserverView::ProjectWorldPolygon(const DynArray* worldPoints, std::vector<IntPoint>* out)
{
    out->clear();
    // The points are read as FixedPoint3, so another element size is refused.
    if (worldPoints == nullptr || worldPoints->GetCount() < 3
        || worldPoints->GetElementSize() != int32_t(sizeof(FixedPoint3)))
        return -1;
    if (scratchCamera_ == nullptr)
        scratchCamera_ = DynArray::Create(0, sizeof(CameraPoint), 16);
    if (scratchCamera_ == nullptr)
        return -1;
    observer->TransformPoints(const_cast<DynArray*>(worldPoints), scratchCamera_);
    const int outcode = StartClip(scratchCamera_);
    carried_[0].clear();
    if (outcode != 0 && !ClipPolygon(scratchCamera_, outcode, false))
        return -1;
    observer->ProjectPoints(scratchCamera_, nullptr, nullptr, nullptr);
    const auto* pairs = static_cast<const int32_t*>(scratchCamera_->ItemPtr(0));
    // The list still holds cut points, whose slots have no pair; indices_[0] names just the
    // corners that remain.
    for (int16_t i : indices_[0])
        out->push_back({centreX + pairs[2 * i], centreY - pairs[2 * i + 1]});
    return out->size() >= 3 ? 0 : -1;
}

const TexCoord* ObserverView::ClippedCoords(const SurfaceRender* record, size_t* count) const
{
    // The coordinates run parallel to drawIndices. The pointer goes into the pool and lasts until
    // the pool next grows or is emptied.
    const FaceClip* clip = FindFaceClip(record);
    *count = clip != nullptr ? clip->coordsCount : 0;
    return *count > 0 ? coordsPool_.data() + clip->coordsAt : nullptr;
}

const DynArray* ObserverView::ProjectedVertices(const RenderNode* node) const
{
    auto it = records_.find(node);
    return it != records_.end() ? it->second : nullptr;
}

int ObserverView::ClipTexturedSurface(const SurfaceFeature* feature,
    std::vector<DevicePoint>* points, std::vector<TexCoord>* coords,
    std::vector<ProjectedVertex>* records)
{
    points->clear();
    coords->clear();
    records->clear();
    const DynArray* worldPoints = feature->worldPoints;
    const DynArray* mapping = feature->textureCoords;
    // There may be more coordinates than points; the surplus is left out below.
    if (worldPoints == nullptr || mapping == nullptr || worldPoints->GetCount() < 3
        || mapping->GetCount() < worldPoints->GetCount()
        || worldPoints->GetElementSize() != int32_t(sizeof(FixedPoint3))
        || mapping->GetElementSize() != int32_t(sizeof(TexCoord)))
        return 0;
    if (scratchCamera_ == nullptr)
        scratchCamera_ = DynArray::Create(0, sizeof(CameraPoint), 16);
    if (scratchRecords_ == nullptr)
        scratchRecords_ = DynArray::Create(0, sizeof(ProjectedVertex), 16);
    if (scratchCamera_ == nullptr || scratchRecords_ == nullptr)
        return 0;
    observer->TransformPoints(const_cast<DynArray*>(worldPoints), scratchCamera_);
    const int32_t n = scratchCamera_->GetCount();
    const int outcode = StartClip(scratchCamera_);
    const auto* tc = static_cast<const TexCoord*>(mapping->ItemPtr(0));
    carried_[0].assign(tc, tc + n);
    if (outcode != 0 && !ClipPolygon(scratchCamera_, outcode, true))
        return 0;
    observer->ProjectPoints(scratchCamera_, scratchRecords_, nullptr, nullptr);
    const auto* pairs = static_cast<const int32_t*>(scratchCamera_->ItemPtr(0));
    const auto* rec = static_cast<const ProjectedVertex*>(scratchRecords_->ItemPtr(0));
    for (size_t k = 0; k < indices_[0].size(); k++) {
        // Pairs and records are looked up by point index, coordinates by corner position, as
        // carried_ runs parallel to indices_.
        const int16_t i = indices_[0][k];
        points->push_back({centreX + pairs[2 * i], centreY - pairs[2 * i + 1]});
        coords->push_back(carried_[0][k]);
        records->push_back(rec[i]);
    }
    return points->size() >= 3 ? 1 : 0;
}

const VertexRecords* ObserverView::DepthRecords(RenderNode* node)
{
    // The textured spans test the same reciprocal, so a face's depth-only fill and the
    // textures drawn through it compare alike.
    static_assert(sizeof(ProjectedVertex) == 16 && offsetof(ProjectedVertex, recip) == 8);
    const DynArray* records = ProjectedVertices(node);
    // The counts must agree so that one corner index serves both lists.
    if (records == nullptr || records->GetCount() <= 0
        || records->GetCount() != int32_t(node->screenPoints.size()))
        return nullptr;
    // Held in a member, so the next call overwrites what this one returned.
    depthRecords_ = {records->ItemPtr(0), records->GetCount(), int32_t(sizeof(ProjectedVertex)),
        int32_t(offsetof(ProjectedVertex, recip))};
    return &depthRecords_;
}

void ObserverView::VertexValues(const SurfaceRender* record, int side, std::vector<uint32_t>* out)
{
    const FaceClip* clip = FindFaceClip(record);
    // Shades clipped for the other side, or not one per drawn corner, cannot be used; the base
    // class then supplies the values.
    if (clip == nullptr || clip->side != side || clip->shadesCount != record->drawIndices.size()) {
        RenderContext::VertexValues(record, side, out);
        return;
    }
    const uint32_t* values = shadesPool_.data() + clip->shadesAt;
    out->assign(values, values + clip->shadesCount);
}
