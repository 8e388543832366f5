// Drawing the model in the 3-D view: render nodes back to front, their polygons flat or see-
// through, and the features on them.
#include <algorithm>

#include "model/ModelObject.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/World.h"
#include "platform/ColorEnvironment.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "win32/windows.h"

namespace {

int32_t g_nesting = 0;

constexpr uint16_t kOpaqueFrom = 0xF000;
constexpr uint16_t kTransparentTo = 0x0FFF;

uint16_t StampOf(const RenderContext* view)
{
    return view->world != nullptr ? view->world->changeStamp : 0;
}

// The test counter and the frame's time bound: every 25th test looks at the clock (and for a
// pending interrupt); past about 480 ms the busy cursor shows while drawing goes on. False when
// the frame is aborted and the node is not the eye's.
bool FrameGoesOn(RenderContext* view, const RenderNode* node)
{
    if (++view->testCounter >= 25) {
        view->testCounter = 0;
        const int interrupt = view->interruptsAllowed ? IsInterruptPending() : 0;
        if (int32_t(GetTickCount() / 16) - view->frameStart >= 30)
            SetCursorKind(128);
        if (interrupt)
            view->aborted = 1;
    }
    return !(view->aborted && node != view->eyeNode);
}

RGB16 Rgb(const ModelColor& c) { return RGB16{c.red, c.green, c.blue}; }

uint16_t FogChannel(uint16_t v, uint32_t w, uint16_t fog)
{
    return uint16_t(std::min<uint32_t>(0xFFFF, ((uint32_t(v) * w + 0x7FFF) >> 16) + fog));
}

// The fog of fog a (red | green << 16) and fog b (blue | amount << 16) on a colour.
RGB16 ApplyFog(RGB16 c, uint32_t fogA, uint32_t fogB)
{
    const uint32_t f = fogB >> 16;
    if (f < 0x1000 || f >= 0xF000)
        return c;
    const uint32_t w = ((f ^ 0xFFFF) * 0xFFFF + 0x7FFF) >> 16;
    return RGB16{FogChannel(c.red, w, uint16_t(fogA)), FogChannel(c.green, w, uint16_t(fogA >> 16)),
        FogChannel(c.blue, w, uint16_t(fogB))};
}

RGB16 EdgeColour(const RenderContext* view, RGB16 c)
{
    if (view->options & kViewPlainEdges)
        return RGB16{0, 0, 0};
    auto q = [](uint16_t v) { return uint16_t(v / 2 + v / 4); };
    return RGB16{q(c.red), q(c.green), q(c.blue)};
}

RenderNode* SpaceNodeOf(ModelObject* object)
{
    ModelObject* space = object != nullptr ? object->GetOwner() : nullptr;
    return space != nullptr ? space->GetRenderNode(0) : nullptr;
}

// The view's points are device points; clip polygons draw view points, y up from the drawing
// origin.
const std::vector<IntPoint>& ForClip(const std::vector<IntPoint>& device)
{
    static std::vector<IntPoint> view;
    const POINT origin = PolygonOriginHook != nullptr ? PolygonOriginHook() : POINT{0, 0};
    view.clear();
    for (const IntPoint& p : device)
        view.push_back({p.x - origin.x, origin.y - p.y});
    return view;
}

const std::vector<IntPoint>& Gather(
    const std::vector<IntPoint>& points, const std::vector<int16_t>& indices)
{
    static std::vector<IntPoint> out;
    out.clear();
    for (int16_t i : indices)
        if (i >= 0 && size_t(i) < points.size())
            out.push_back(points[size_t(i)]);
    return out;
}

// The device rectangle around a clip (software clips keep their box in 16.16).
std::vector<IntPoint> ClipBox(const Polygon2D* clip)
{
    int32_t l = clip->GetLeft(), t = clip->GetTop(), r = clip->GetRight(), b = clip->GetBottom();
    if (clip->GetMode() != 0) {
        const SoftClipBox box = clip->GetOuterBox();
        l = box.minX >> 16;
        t = box.minY >> 16;
        r = (box.maxX >> 16) + 1;
        b = (box.maxY >> 16) + 1;
    }
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

void DestroyClip(Polygon2D* p)
{
    if (p != nullptr)
        p->Destroy();
}

// A surface feature in the 3-D view: what lies behind an opening or translucent feature first,
// then the feature itself by its opacity.
void DrawFeature3D(RenderContext* view, Polygon2D* clip, SurfaceFeature* feature, SurfaceRender* on,
    int pass, RenderNode* behind, RenderNode* stop, uint32_t fogA, uint32_t fogB)
{
    if (feature->hidden3D != 0 || feature->worldPoints == nullptr)
        return;
    std::vector<IntPoint> points;
    if (view->ProjectWorldPolygon(feature->worldPoints, &points) != 0 || points.size() < 3)
        return;
    const int side = pass == 1 ? 0 : 2;
    RGB16 fill;
    if (view->options & kViewFlatColour)
        fill = RGB16{0xFFFF, 0xFFFF, 0xFFFF};
    else if (view->options & kViewLighting)
        fill = Rgb(side == 0 ? feature->insideLit : feature->outsideLit);
    else
        fill = Rgb(feature->color);
    uint16_t opacity = feature->opacity;
    if (opacity < kOpaqueFrom) {
        bool drewBehind = false;
        if (behind != nullptr) {
            Polygon2D* narrowed = clip->IntersectPoints(points);
            if (narrowed == nullptr)
                return;
            behind->Draw(view, narrowed, stop, nullptr, fogA, fogB);
            DestroyClip(narrowed);
            drewBehind = true;
        }
        if (!drewBehind)
            opacity = 0xFFFF;
    }
    const RGB16 edge = EdgeColour(view, fill);
    const int frames = (view->options & kViewFrames) ? kDrawFrame : 0;
    PickRecord pick = {on->object, on->node, feature, on->face, side};
    const PickRecord* pr = IsPickMode() ? &pick : nullptr;
    if (opacity >= kOpaqueFrom || !(view->options & kViewFills))
        clip->DrawPolygon(
            ForClip(points), view->drawFlags & (kDrawFill | kDrawFrame), 0, 0, &fill, &edge, 1, pr);
    else if (opacity > kTransparentTo)
        clip->DrawPolygon(
            ForClip(points), view->drawFlags & (kDrawFill | kDrawFrame), 2, 0, &fill, &edge, 1, pr);
    else if (frames)
        clip->DrawPolygon(ForClip(points), kDrawFrame, 0, 0, &fill, &edge, 1, pr);
}

// The features of one list of the record's surface, in order or (mode 2) from the last.
void DrawFeatureList(RenderContext* view, Polygon2D* clip, SurfaceRender* record, int listSide,
    int pass, int reverse, RenderNode* behind, RenderNode* stop, uint32_t fogA, uint32_t fogB)
{
    Surface* s = record->surface;
    const int32_t n = s != nullptr ? s->CountFeatures(listSide) : 0;
    for (int32_t k = 0; k < n; k++) {
        SurfaceFeature* f = s->GetFeature(listSide, reverse ? n - 1 - k : k);
        if (f != nullptr)
            DrawFeature3D(view, clip, f, record, pass, behind, stop, fogA, fogB);
    }
}

// What lies behind a face of the pass, as the see-through options choose it.
void ChooseBehind(
    RenderContext* view, SurfaceRender* r, int pass, RenderNode** behind, RenderNode** stop)
{
    *behind = *stop = nullptr;
    if (pass == 1) {
        if (!(view->options & kViewSeeThrough))
            return;
        *behind = SpaceNodeOf(r->object);
        *stop = r->node;
        if (!(view->options & kViewFills) && r->node != nullptr
            && r->node->throughStamp == StampOf(view))
            *behind = *stop = nullptr;
    } else if (view->options & kViewInnerSeeThrough) {
        if (r->node != nullptr)
            r->node->throughStamp = StampOf(view);
        *behind = r->node;
    }
}

} // namespace

int32_t RenderNestingDepth() { return g_nesting; }

void RenderContext::SetOptions(int32_t word)
{
    options = word & 0x3FFF;
    drawFlags = 0;
    if (options & kViewFills)
        drawFlags |= kDrawFill;
    if (options & kViewFrames)
        drawFlags |= kDrawFrame;
    if (options & 0x400)
        drawFlags |= 0x10;
    if (options & kViewCollectBounds)
        drawFlags |= kDrawCollectBounds;
    if (options & kViewVertexValues)
        drawFlags |= 0x40;
}

void RenderFrame(RenderContext* view, Polygon2D* clip, int interruptsAllowed)
{
    view->frameStart = int32_t(GetTickCount() / 16);
    view->aborted = 0;
    view->testCounter = 0;
    view->interruptsAllowed = int16_t(interruptsAllowed);
    if (!(view->options & kViewFills) && clip != nullptr && clip->IsBounded()) {
        const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
        clip->DrawPolygon(ForClip(ClipBox(clip)), kDrawFill, 0, 0, &white, nullptr, 1, nullptr);
    }
    if (view->eyeNode != nullptr)
        view->eyeNode->Draw(view, clip, nullptr, nullptr, 0, 0);
    for (RenderNode* n : view->furtherSpaces)
        if (n != nullptr)
            n->Draw(view, clip, nullptr, nullptr, 0, 0);
    if (view->aborted && view->world != nullptr)
        view->world->BumpChangeStamp();
}

int RenderNode::IsVisible(RenderContext* view)
{
    if (!FrameGoesOn(view, this))
        return 0;
    const uint16_t stamp = StampOf(view);
    if (changeStamp == stamp)
        return visible;
    changeStamp = stamp;
    visible = 0;
    ModelObject* o = GetOwner();
    if (o == nullptr || o->hidden != 0)
        return 0;
    frustumCode = int8_t(std::clamp(view->ClassifySphere(centre_, radius_, &outcode), -128, 127));
    if (frustumCode < 0)
        return 0;
    view->TransformPoints(o);
    if (!view->ClipSurfaces(this, frustumCode))
        return 0;
    view->ProjectPoints(this, viewMin, viewMax);
    visible = 1;
    return 1;
}

int RenderNode::CompareDepth(const RenderNode* p, const RenderNode* q)
{
    return (q->viewMin[1] - p->viewMin[1]) >> 6;
}

int RenderNode::IsInFront(const Contact& contact, const RenderContext* view)
{
    int32_t sum = 0;
    for (int a = 0; a < 3; a++)
        sum += int32_t(int16_t(contact.point[a] - view->eye[a])) * contact.normal[a];
    return sum >= 0 ? 1 : 0;
}

void SortRenderNodes(std::vector<RenderNode*>& list, const RenderContext* view)
{
    const int32_t n = int32_t(list.size());
    for (int32_t i = 0; i < n; i++) {
        list[size_t(i)]->sortIndex = int16_t(i);
        list[size_t(i)]->sortMark = -1;
    }
    auto inList = [&](const RenderNode* o) {
        return o->sortIndex >= 0 && o->sortIndex < n && list[size_t(o->sortIndex)] == o;
    };
    for (int32_t i = 0; i < n; i++) {
        RenderNode* s = list[size_t(i)];
        if (s->contacts_.empty() || s->sortMark == i)
            continue;
        RenderNode* pick = nullptr;
        for (const RenderNode::Contact& c : s->contacts_) {
            RenderNode* o = c.other;
            if (o == nullptr || !o->visible || !inList(o) || o->sortIndex <= i)
                continue;
            if (pick != nullptr && o->sortIndex >= pick->sortIndex)
                continue;
            const bool overlap = s->viewMax[0] >= o->viewMin[0] && o->viewMax[0] >= s->viewMin[0]
                && s->viewMax[2] >= o->viewMin[2] && o->viewMax[2] >= s->viewMin[2];
            if (overlap && RenderNode::IsInFront(c, view))
                pick = o;
        }
        if (pick == nullptr)
            continue;
        s->sortMark = int16_t(i);
        const int32_t from = pick->sortIndex;
        for (int32_t k = from; k > i; k--) {
            list[size_t(k)] = list[size_t(k - 1)];
            list[size_t(k)]->sortIndex = int16_t(k);
        }
        list[size_t(i)] = pick;
        pick->sortIndex = int16_t(i);
        i--; // the same position again
    }
}

void RenderNode::Draw(RenderContext* view, Polygon2D* clip, RenderNode* stop,
    SurfaceRender* through, uint32_t fogA, uint32_t fogB)
{
    if (g_nesting > 25 || clip == nullptr)
        return;
    g_nesting++;
    ModelObject* o = GetOwner();
    const bool root = o != nullptr && o->kind == kKindRoot;
    Polygon2D* made = nullptr;
    bool drawn = true;
    if (!root) {
        if (!IsVisible(view)) {
            g_nesting--;
            return;
        }
        if (through != nullptr) {
            if (through->skip || through->node == nullptr) {
                g_nesting--;
                return;
            }
            made = clip->IntersectPoints(Gather(through->node->screenPoints, through->drawIndices));
            if (made == nullptr) {
                g_nesting--;
                return;
            }
            clip = made;
        }
        DrawPolygons(view, clip, 1, fogA, fogB);
    } else if (view->options & kViewFills) {
        RGB16 background = {0xFFFF, 0xFFFF, 0xFFFF};
        if (!(view->options & kViewFlatColour)) {
            background = Rgb(o->insideColor);
            if (view->options & kViewFog) {
                if ((fogB >> 16) >= kOpaqueFrom)
                    background = RGB16{uint16_t(fogA), uint16_t(fogA >> 16), uint16_t(fogB)};
                else
                    background = ApplyFog(background, fogA, fogB);
            }
        }
        if (clip->IsBounded()) {
            clip->DrawPolygon(
                ForClip(ClipBox(clip)), kDrawFill, 0, 0, &background, nullptr, 1, nullptr);
        }
    }
    if (drawn && !contained_.empty()) {
        const bool rebuilt = orderStamp != StampOf(view);
        if (rebuilt) {
            sorted_.clear();
            for (ModelObject* m : contained_)
                for (int32_t k = 0; m != nullptr && k < m->CountRenderNodes(); k++) {
                    RenderNode* n = m->GetRenderNode(k);
                    if ((view->drawFlags & kDrawCollectBounds) || n->IsVisible(view))
                        sorted_.push_back(n);
                }
            if (sorted_.size() > 1) {
                std::stable_sort(
                    sorted_.begin(), sorted_.end(), [](const RenderNode* p, const RenderNode* q) {
                        return CompareDepth(p, q) < 0;
                    });
                SortRenderNodes(sorted_, view);
            }
            orderStamp = StampOf(view);
            drawnCount = 0;
        }
        const size_t limit
            = rebuilt ? sorted_.size() : std::min(sorted_.size(), size_t(drawnCount));
        for (size_t k = 0; k < limit; k++) {
            RenderNode* n = sorted_[k];
            if (n == stop)
                break;
            n->DrawPolygons(view, clip, 0, fogA, fogB);
            if (rebuilt)
                drawnCount++;
        }
    }
    DestroyClip(made);
    g_nesting--;
}

void RenderNode::DrawPolygons(
    RenderContext* view, Polygon2D* clip, int ownPass, uint32_t fogA, uint32_t fogB)
{
    if (!FrameGoesOn(view, this))
        return;
    if (ownPass == 0 && ownDrawDepth != 0)
        return;
    if (ownPass == 1)
        ownDrawDepth++;
    if (view->drawFlags & kDrawCollectBounds)
        for (int a = 0; a < 3; a++) {
            view->collectedBounds[a] = std::min(view->collectedBounds[a], bounds_[a]);
            view->collectedBounds[a + 3] = std::max(view->collectedBounds[a + 3], bounds_[a + 3]);
        }
    const int side = ownPass == 1 ? 0 : 2;
    const uint8_t facing = ownPass == 1 ? 1 : 2;
    const int stack = ownPass == 1 ? kStackOuter : kStackInner;
    for (SurfaceRender* p : polygons_) {
        if (p->skip || p->facing != facing || p->drawIndices.size() < 3)
            continue;
        Surface* s = p->surface;
        const bool full = p->opacity < kOpaqueFrom
            || (s != nullptr && (s->CountFeatures(1) > 0 || s->ContentCount(1, stack) > 0));
        int drawn = 1;
        if (full) {
            drawn = p->Draw(view, clip, ownPass, 1, fogA, fogB);
        } else {
            RGB16 colour = {0xFFFF, 0xFFFF, 0xFFFF};
            if (!(view->options & kViewFlatColour)) {
                colour = Rgb((view->options & kViewLighting)
                        ? (side == 0 ? p->insideLit : p->outsideLit)
                        : (side == 0 ? p->insideBase : p->outsideBase));
                if (view->options & kViewFog)
                    colour = ApplyFog(colour, fogA, fogB);
            }
            const RGB16 edge = EdgeColour(view, colour);
            PickRecord pick = {GetOwner(), this, nullptr, p->face, side};
            clip->DrawIndexedPolygon(ForClip(screenPoints), p->drawIndices,
                view->drawFlags & (kDrawFill | kDrawFrame), 0, 0, &colour, &edge, 1,
                IsPickMode() ? &pick : nullptr);
        }
        if (drawn && s != nullptr
            && (s->CountFeatures(side) > 0 || s->ContentCount(side, stack) > 0))
            p->Draw(view, clip, ownPass, 0, fogA, fogB);
    }
    if (ownPass == 1)
        ownDrawDepth--;
}

int SurfaceRender::Draw(
    RenderContext* view, Polygon2D* clip, int pass, int mode, uint32_t fogA, uint32_t fogB)
{
    const int featureSide = pass == 1 ? mode : 2 - mode;
    int drawn = 1;
    RenderNode* behind = nullptr;
    RenderNode* stop = nullptr;
    ChooseBehind(view, this, pass, &behind, &stop);
    if (mode == 1) {
        drawn = DrawFace(view, clip, pass, behind, stop, fogA, fogB);
        if (!drawn || surface == nullptr)
            return drawn;
    }
    if (surface == nullptr)
        return drawn;
    DrawFeatureList(view, clip, this, featureSide, pass, mode == 2, behind, stop, fogA, fogB);
    return drawn;
}

int SurfaceRender::DrawFace(RenderContext* view, Polygon2D* clip, int pass, RenderNode* behind,
    RenderNode* stop, uint32_t fogA, uint32_t fogB)
{
    const int side = pass == 1 ? 0 : 2;
    if (node == nullptr || drawIndices.size() < 3)
        return 0;
    RGB16 colour = {0xFFFF, 0xFFFF, 0xFFFF};
    const ModelColor& base = side == 0 ? insideBase : outsideBase;
    uint32_t effective = opacity;
    uint32_t tintA = fogA, tintB = fogB;
    const bool fog = (view->options & kViewFog) != 0;
    if (!(view->options & kViewFlatColour)) {
        colour = Rgb((view->options & kViewLighting) ? (side == 0 ? insideLit : outsideLit) : base);
    }
    if (fog) {
        const uint32_t f = fogB >> 16;
        const uint32_t a = opacity;
        auto scale
            = [](uint16_t v, uint32_t k) { return uint16_t((uint32_t(v) * k + 0x7FFF) >> 16); };
        RGB16 tint;
        uint32_t tintOpacity;
        if (f >= kOpaqueFrom) {
            colour = RGB16{uint16_t(fogA), uint16_t(fogA >> 16), uint16_t(fogB)};
            effective = 0xFFFF;
            tint = colour;
            tintOpacity = 0xFFFF;
        } else if (f >= 0x1000) {
            const uint32_t r = (a * (f ^ 0xFFFF) + 0x7FFF) >> 16;
            auto mix = [&](uint16_t v, uint16_t fc) {
                return uint16_t(std::min<uint32_t>(0xFFFF, scale(v, r) + fc));
            };
            colour = RGB16{mix(colour.red, uint16_t(fogA)), mix(colour.green, uint16_t(fogA >> 16)),
                mix(colour.blue, uint16_t(fogB))};
            tint = RGB16{mix(base.red, uint16_t(fogA)), mix(base.green, uint16_t(fogA >> 16)),
                mix(base.blue, uint16_t(fogB))};
            tintOpacity = std::min<uint32_t>(0xFFFF, r + f);
        } else {
            tint = RGB16{scale(base.red, a), scale(base.green, a), scale(base.blue, a)};
            tintOpacity = a;
        }
        tintA = uint32_t(tint.red) | (uint32_t(tint.green) << 16);
        tintB = uint32_t(tint.blue) | (tintOpacity << 16);
    }
    const RGB16 edge = EdgeColour(view, colour);
    if (effective < kOpaqueFrom) {
        if (behind != nullptr) {
            Polygon2D* narrowed = clip->IntersectPoints(Gather(node->screenPoints, drawIndices));
            if (narrowed == nullptr)
                return 0;
            behind->Draw(view, narrowed, stop, nullptr, tintA, tintB);
            const int farSide = pass == 1 ? 2 : 0;
            if (surface != nullptr && surface->CountFeatures(farSide) > 0)
                Draw(view, narrowed, pass, 2, tintA, tintB);
            DestroyClip(narrowed);
        } else {
            effective = 0xFFFF;
        }
    }
    PickRecord pick = {object, node, nullptr, face, side};
    const PickRecord* pr = IsPickMode() ? &pick : nullptr;
    const int flags = view->drawFlags & (kDrawFill | kDrawFrame);
    const bool fills = (view->options & kViewFills) != 0;
    if (effective >= kOpaqueFrom || (effective > kTransparentTo && !fills)) {
        clip->DrawIndexedPolygon(
            ForClip(node->screenPoints), drawIndices, flags, 0, 0, &colour, &edge, 1, pr);
    } else if (effective > kTransparentTo) {
        if (fog || (view->options & kViewFlatColour)) {
            if (view->options & kViewFrames)
                clip->DrawIndexedPolygon(ForClip(node->screenPoints), drawIndices, kDrawFrame, 0, 0,
                    &colour, &edge, 1, pr);
        } else {
            clip->DrawIndexedPolygon(
                ForClip(node->screenPoints), drawIndices, flags, 2, 0, &colour, &edge, 1, pr);
        }
    } else if (view->options & kViewFrames) {
        clip->DrawIndexedPolygon(
            ForClip(node->screenPoints), drawIndices, kDrawFrame, 0, 0, &colour, &edge, 1, pr);
    }
    return 1;
}
