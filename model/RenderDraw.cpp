// Drawing the model in the 3-D view: render nodes back to front, their polygons flat or see-
// through, and the features on them.
#include <algorithm>

#include "model/ModelObject.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/TextureRenderer.h"
#include "model/World.h"
#include "platform/ColorEnvironment.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "win32/windows.h"

namespace {

// Draw calls now under way. Each return from RenderNode::Draw after the increment has to take it
// back, or later frames would be refused once the count passed 25.
int32_t g_nesting = 0;

// Opacities and fog amounts fall into three ranges: up to 0x0FFF counts as clear, 0x1000 to 0xEFFF
// as partly covering, and from 0xF000 as solid.
constexpr uint16_t kOpaqueFrom = 0xF000;
constexpr uint16_t kTransparentTo = 0x0FFF;

// Visibility and draw order are cached under this stamp. It is 0 without a world, a value
// SurfaceFeature::IsVisible3D does not accept as cached.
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
        // The interrupt is looked for only when the frame allows it; the clock is read either way.
        const int interrupt = view->interruptsAllowed ? IsInterruptPending() : 0;
        if (int32_t(GetTickCount() / 16) - view->frameStart >= 30)
            SetCursorKind(kCursorBusy);
        if (interrupt)
            view->aborted = 1;
    }
    // The abort flag stays set until the next RenderFrame, so the remaining nodes drop out one
    // after another as they are tested.
    return !(view->aborted && node != view->eyeNode);
}

RGB16 Rgb(const ModelColor& c) { return RGB16{c.red, c.green, c.blue}; }

// Scales the channel by w / 65536, rounded, and adds the fog in full, since the fog colour arrives
// already multiplied by its amount. With v = 0xFFFF, w = 0x8000 and fog = 0x4000 this gives 32767
// + 16384 = 49151. The sum is capped at 0xFFFF.
uint16_t FogChannel(uint16_t v, uint32_t w, uint16_t fog)
{
    return uint16_t(std::min<uint32_t>(0xFFFF, ((uint32_t(v) * w + 0x7FFF) >> 16) + fog));
}

// The fog of fog a (red | green << 16) and fog b (blue | amount << 16) on a colour.
RGB16 ApplyFog(RGB16 c, uint32_t fogA, uint32_t fogB)
{
    const uint32_t f = fogB >> 16;
    // Thin fog is ignored. Solid fog leaves the colour alone too, so a caller that wants the fog's
    // own colour there has to set it, as RenderNode::Draw does for the background.
    if (f < 0x1000 || f >= 0xF000)
        return c;
    // The share of the colour that the fog leaves: an amount of 0x8000 gives w = 32767, about
    // half.
    const uint32_t w = ((f ^ 0xFFFF) * 0xFFFF + 0x7FFF) >> 16;
    return RGB16{FogChannel(c.red, w, uint16_t(fogA)), FogChannel(c.green, w, uint16_t(fogA >> 16)),
        FogChannel(c.blue, w, uint16_t(fogB))};
}

// Edges are drawn at about three quarters of the fill so that they stand out from it: 0xFFFF
// becomes 32767 + 16383 = 49150. The plain edge option makes them black.
RGB16 EdgeColour(const RenderContext* view, RGB16 c)
{
    if (view->options & kViewPlainEdges)
        return RGB16{0, 0, 0};
    auto q = [](uint16_t v) { return uint16_t(v / 2 + v / 4); };
    return RGB16{q(c.red), q(c.green), q(c.blue)};
}

// The node of the space an object lies in, or null for an object without an owner.
RenderNode* SpaceNodeOf(ModelObject* object)
{
    ModelObject* space = object != nullptr ? object->GetOwner() : nullptr;
    return space != nullptr ? space->GetRenderNode(0) : nullptr;
}

// The result is one shared buffer that the next call overwrites, so it must be used at once, as
// the IntersectPoints calls do. Indices outside the points are left out, which can make the
// outline shorter than the index list.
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
        // The near edges round down and the far ones go one further, so partly covered pixels are
        // included: 10.5 becomes 10 on the left and 11 on the right.
        l = box.minX >> 16;
        t = box.minY >> 16;
        r = (box.maxX >> 16) + 1;
        b = (box.maxY >> 16) + 1;
    }
    // The corners run round the box in order, as a polygon needs.
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

// Accepts null, so callers can release a clip they may never have made.
void DestroyClip(Polygon2D* p)
{
    if (p != nullptr)
        p->Destroy();
}

RenderNode* NodeOf(ModelObject* object)
{
    return object != nullptr ? object->GetRenderNode(0) : nullptr;
}

// Writes the face into the depth buffer alone, so that what is drawn through it later stays
// behind it; views without screen records keep no depth buffer.
void WriteDepth(RenderContext* view, Polygon2D* clip, SurfaceRender* r)
{
    // Has to run before the things behind the face are drawn, as they are tested against the depth
    // written here.
    const VertexRecords* records = view->DepthRecords(r->node);
    if (records != nullptr)
        clip->FillDepthOnly(
            PolygonFromDevice(r->node->screenPoints), r->drawIndices, kDrawFill, 1, records);
}

// The shade levels of a smooth side's drawn points, or null when the side is drawn flat.
const TextureInfo* SmoothShades(
    RenderContext* view, const SurfaceRender* r, int side, TextureInfo* info)
{
    // The returned info points into this shared buffer, so it holds only until the next call; draw
    // with it before asking for another face's shades.
    static std::vector<uint32_t> values;
    if (!(view->options & kViewVertexValues) || (view->options & kViewFlatColour))
        return nullptr;
    const std::vector<int32_t>* shades = r->GetVertexShades(side);
    // There must be one shade for each corner of the unclipped face, or corners and shades could
    // not be matched up.
    if (shades == nullptr || shades->size() != r->indices.size() || shades->empty())
        return nullptr;
    values.clear();
    view->VertexValues(r, side, &values);
    // Clipping changes the number of points, and the drawing call needs one value for each drawn
    // point. An empty answer also ends here and the face is drawn flat.
    if (values.size() != r->drawIndices.size())
        return nullptr;
    info->words = &values;
    info->flags = side == 0 ? r->insidePalette : r->outsidePalette;
    return info;
}

// The features of one list of a surface, in order or (reverse) from the last, each that the
// view shows.
void DrawFeatureList(RenderContext* view, Polygon2D* clip, Surface* s, SurfaceRender* record,
    int listSide, int pass, int reverse, const SeeThrough& through, uint32_t fogA, uint32_t fogB)
{
    const int32_t n = s != nullptr ? s->CountFeatures(listSide) : 0;
    for (int32_t k = 0; k < n; k++) {
        // With three features, reverse visits 2, 1, 0, so that a list seen from behind is still
        // drawn far to near.
        const int32_t i = reverse ? n - 1 - k : k;
        SurfaceFeature* f = s->GetFeature(listSide, i);
        // The visibility test also works out the screen points that Draw3D uses, so it has to come
        // first.
        if (f != nullptr && f->IsVisible3D(view, i))
            f->Draw3D(view, clip, record, pass, through, fogA, fogB);
    }
}

// What shows through a face of the record in the pass, as the see-through options choose it.
SeeThrough ChooseSeeThrough(RenderContext* view, SurfaceRender* r, int pass)
{
    SeeThrough t;
    Surface* s = r->surface;
    if (pass == 1) {
        // A face with an outer stack looks on into the space it faces; one without looks into the
        // space that holds its object.
        const bool linked = s != nullptr && !s->GetStack(kStackOuter).empty();
        if (view->options & kViewSeeThrough) {
            if (linked) {
                t.behind = NodeOf(s->facingSpace);
                t.stop = NodeOf(s->facingObject);
            } else {
                t.behind = SpaceNodeOf(r->object);
                // The space's list is drawn far to near and ends at the stop node, so the object
                // itself and whatever lies nearer are not drawn behind its own face.
                t.stop = r->node;
            }
            // When fills are off, a node already looked into at this stamp is not looked out of
            // again, which keeps the two directions from calling each other.
            RenderNode* marked = linked ? t.stop : r->node;
            if (!(view->options & kViewFills) && marked != nullptr
                && marked->throughStamp == StampOf(view))
                t.behind = t.stop = nullptr;
        }
        if (linked && (view->options & kViewStacks)) {
            t.stackOwner = s;
            t.stack = kStackOuter;
            // Only the entries before the split show through the face; SurfaceRender::Draw treats
            // those from the split on separately.
            t.count = std::min<int32_t>(s->outerSplit, int32_t(s->GetStack(kStackOuter).size()));
            t.open = s->stackOpen[kStackOuter];
        }
    } else if (view->options & kViewInnerSeeThrough) {
        // Marks the node as looked into, for the test in the pass 1 branch.
        if (r->node != nullptr)
            r->node->throughStamp = StampOf(view);
        // Looking in through an outer face draws the same node again, this time its inner faces
        // and its contents.
        t.behind = r->node;
        if (s != nullptr && !s->GetStack(kStackInner).empty()) {
            t.stackOwner = s;
            t.stack = kStackInner;
            t.count = int32_t(s->GetStack(kStackInner).size());
            t.open = s->stackOpen[kStackInner];
        }
    }
    if (t.stackOwner == nullptr)
        t.count = 0;
    return t;
}

// The same choice for an entry of a stack: entries from the outer split on, seen from inside,
// look on through their own outer stack or their object's space; the others through their own
// node and inner stack.
SeeThrough ChooseEntrySeeThrough(
    RenderContext* view, SurfaceRender* entry, int pass, bool beyondSplit)
{
    if (beyondSplit)
        return ChooseSeeThrough(view, entry, 1);
    SeeThrough t;
    // Entries before the split are always looked into, never out of, but the option that allows it
    // depends on the pass the face itself is drawn in.
    const int option = pass == 1 ? kViewStacks : kViewInnerSeeThrough;
    if (!(view->options & option))
        return t;
    Surface* s = entry->surface;
    t.behind = entry->node;
    if (s != nullptr && !s->GetStack(kStackInner).empty()) {
        t.stackOwner = s;
        t.stack = kStackInner;
        t.count = int32_t(s->GetStack(kStackInner).size());
        t.open = s->stackOpen[kStackInner];
    }
    return t;
}

// Multiplies by k / 65536, rounded: 0xFFFF by 0x8000 gives 32767, and 0xFFFF by 0xFFFF gives
// 65534. Both factors must stay within 16 bits for the product and rounding to fit in 32.
uint16_t ScaleChannel(uint32_t v, uint32_t k) { return uint16_t((v * k + 0x7FFF) >> 16); }

// The texture over the face, with the fill option on; the inside is seen mirrored.
// 1 when the renderer refused the face (it drew nothing), else 0.
int DrawPassTexture(
    RenderContext* view, Polygon2D* clip, SurfaceRender* r, int side, TextureEntry* texture)
{
    // Having nothing to draw also returns 0, so only a refusal by the renderer sends DrawFace back
    // to flat drawing.
    if (texture == nullptr || !(view->options & kViewFills) || WalkTextureRenderer == nullptr)
        return 0;
    const int refused = WalkTextureRenderer(view, clip, r, side, texture, side == 0 ? 1 : 0,
        side == 0 ? r->insideShade : r->outsideShade);
    return refused != 0 ? 1 : 0;
}

} // namespace

// Null until a renderer is installed; faces are drawn flat until then.
int (*WalkTextureRenderer)(
    RenderContext*, Polygon2D*, SurfaceRender*, int, TextureEntry*, int, int32_t)
    = nullptr;

// The same arrangement for features, which are tested separately, so one kind can have textures
// without the other.
int (*WalkFeatureTextureRenderer)(
    RenderContext*, Polygon2D*, SurfaceFeature*, int, TextureEntry*, int, int32_t)
    = nullptr;

int32_t RenderNestingDepth() { return g_nesting; }

void RenderContext::SetOptions(int32_t word)
{
    // Only the low 14 bits are kept. The drawing flags are then built afresh: fills and frames
    // together, 0x18, give 0x8 | 0x4 = 0xC.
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
    // Uses the same units as FrameGoesOn, 16 milliseconds each, so the two can be subtracted.
    view->frameStart = int32_t(GetTickCount() / 16);
    view->aborted = 0;
    view->testCounter = 0;
    view->interruptsAllowed = int16_t(interruptsAllowed);
    // With fills on, a root node paints its own background in Draw; without them nothing would
    // cover the previous frame.
    if (!(view->options & kViewFills) && clip != nullptr && clip->IsBounded()) {
        const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
        clip->DrawPolygon(
            PolygonFromDevice(ClipBox(clip)), kDrawFill, 0, 0, &white, nullptr, 1, nullptr);
    }
    // The eye's space starts with no stop node, no opening and no fog; fog builds up as faces pass
    // their tint on.
    if (view->eyeNode != nullptr)
        view->eyeNode->Draw(view, clip, nullptr, nullptr, 0, 0);
    for (RenderNode* n : view->furtherSpaces)
        if (n != nullptr)
            n->Draw(view, clip, nullptr, nullptr, 0, 0);
    // Nodes refused during the abort are missing from draw lists already cached under this stamp.
    // Raising it makes the next frame build them again.
    if (view->aborted && view->world != nullptr)
        view->world->BumpChangeStamp();
}

int RenderNode::IsVisible(RenderContext* view)
{
    LightIfStale();
    // Comes before the cached answer, so cached nodes count towards the clock test too. An aborted
    // test returns 0 without storing it.
    if (!FrameGoesOn(view, this))
        return 0;
    const uint16_t stamp = StampOf(view);
    if (changeStamp == stamp)
        return visible;
    // Stamped and set to invisible first, so whichever test fails below, the answer 0 is already
    // stored for this stamp.
    changeStamp = stamp;
    visible = 0;
    ModelObject* o = GetOwner();
    if (o == nullptr || o->hidden != 0)
        return 0;
    // The code is kept in a signed byte, so it is limited to that range; the sign, which decides
    // visibility, survives.
    frustumCode = int8_t(std::clamp(view->ClassifySphere(centre_, radius_, &outcode), -128, 127));
    if (frustumCode < 0)
        return 0;
    // The order matters: clipping works on the transformed points and may add to them, and
    // projection then has to cover the added ones too.
    view->TransformPoints(o);
    if (!view->ClipSurfaces(this, frustumCode))
        return 0;
    view->ProjectPoints(this, viewMin, viewMax);
    visible = 1;
    return 1;
}

// Negative puts p first, when its least depth is greater and it is thus farther away. Depths of
// 1100 and 1000 give -100 >> 6 = -2. The shift rounds down, so a difference of -1 still gives -1;
// the test below zero stays exact and only equal depths tie.
int RenderNode::CompareDepth(const RenderNode* p, const RenderNode* q)
{
    return (q->viewMin[1] - p->viewMin[1]) >> 6;
}

// Tells whether the contact's normal points away from the eye. With the point at x = 100 and a
// normal of (1, 0, 0), an eye at 0 gives 100 and the answer 1, while an eye at 200 gives -100 and
// the answer 0. A sum of zero counts as 1.
int RenderNode::IsInFront(const Contact& contact, const RenderContext* view)
{
    int32_t sum = 0;
    for (int a = 0; a < 3; a++)
        sum += int32_t(int16_t(contact.point[a] - view->eye[a])) * contact.normal[a];
    return sum >= 0 ? 1 : 0;
}

// Corrects a depth-sorted list where touching nodes must be drawn in another order. A node gives
// way to a later one that it touches, overlaps on the screen and has beyond it as seen from the
// eye.
void SortRenderNodes(std::vector<RenderNode*>& list, const RenderContext* view)
{
    const int32_t n = int32_t(list.size());
    for (int32_t i = 0; i < n; i++) {
        // The index lets a contact find its place in the list at once, and the mark records the
        // last position at which a node gave way.
        list[size_t(i)]->sortIndex = int16_t(i);
        list[size_t(i)]->sortMark = -1;
    }
    // A node outside this list may still carry an index from an earlier sort, so the slot is
    // checked to hold that very node.
    auto inList = [&](const RenderNode* o) {
        return o->sortIndex >= 0 && o->sortIndex < n && list[size_t(o->sortIndex)] == o;
    };
    for (int32_t i = 0; i < n; i++) {
        RenderNode* s = list[size_t(i)];
        s->EnsureContacts();
        // A node that has already given way at this position stays put the second time; without
        // this, nodes that each want the other first would loop for ever.
        if (s->contacts_.empty() || s->sortMark == i)
            continue;
        RenderNode* pick = nullptr;
        for (const RenderNode::Contact& c : s->contacts_) {
            RenderNode* o = c.other;
            // Only later nodes matter, as earlier ones are already drawn before this one.
            if (o == nullptr || !o->visible || !inList(o) || o->sortIndex <= i)
                continue;
            // Of several candidates the earliest in the list is taken, which moves the fewest
            // nodes.
            if (pick != nullptr && o->sortIndex >= pick->sortIndex)
                continue;
            // Entries 0 and 2 are screen x and y. Nodes that do not overlap there cannot hide each
            // other, so their order is left alone.
            const bool overlap = s->viewMax[0] >= o->viewMin[0] && o->viewMax[0] >= s->viewMin[0]
                && s->viewMax[2] >= o->viewMin[2] && o->viewMax[2] >= s->viewMin[2];
            if (overlap && RenderNode::IsInFront(c, view))
                pick = o;
        }
        if (pick == nullptr)
            continue;
        s->sortMark = int16_t(i);
        const int32_t from = pick->sortIndex;
        // Shifts the nodes between by one place to keep their order: when A gives way to C in A,
        // B, C, the list becomes C, A, B.
        for (int32_t k = from; k > i; k--) {
            list[size_t(k)] = list[size_t(k - 1)];
            list[size_t(k)]->sortIndex = int16_t(k);
        }
        list[size_t(i)] = pick;
        pick->sortIndex = int16_t(i);
        // The node moved in may itself have to give way, so it is examined before going on.
        i--; // the same position again
    }
}

// Draws a node as seen from within: its inner faces, or the background for a root, then the outer
// faces of what it contains, far to near. With an opening given, all of this is confined to that
// face's outline.
void RenderNode::Draw(RenderContext* view, Polygon2D* clip, RenderNode* stop,
    SurfaceRender* through, uint32_t fogA, uint32_t fogB)
{
    LightIfStale();
    // Faces that look into each other could nest without end, so a call is refused once 26 are
    // under way.
    if (g_nesting > 25 || clip == nullptr)
        return;
    g_nesting++;
    ModelObject* o = GetOwner();
    const bool root = o != nullptr && o->kind == kKindRoot;
    Polygon2D* made = nullptr;
    bool drawn = true;
    if (!root) {
        // Also brings the screen points up to date, which the drawing below relies on.
        if (!IsVisible(view)) {
            g_nesting--;
            return;
        }
        if (through != nullptr) {
            if (through->skip || through->node == nullptr) {
                g_nesting--;
                return;
            }
            // No common area with the opening means nothing of this node can show, so the call
            // ends here.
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
                // Solid fog hides the background altogether, so the fog's own colour is used;
                // ApplyFog would leave that range unchanged.
                if ((fogB >> 16) >= kOpaqueFrom)
                    background = RGB16{uint16_t(fogA), uint16_t(fogA >> 16), uint16_t(fogB)};
                else
                    background = ApplyFog(background, fogA, fogB);
            }
        }
        // An unbounded clip has no box to fill.
        if (clip->IsBounded()) {
            clip->DrawPolygon(PolygonFromDevice(ClipBox(clip)), kDrawFill, 0, 0, &background,
                nullptr, 1, nullptr);
        }
    }
    if (drawn && !contained_.empty()) {
        // The list is built once for each stamp and used again by later calls, including those
        // made while it is being drawn.
        const bool rebuilt = orderStamp != StampOf(view);
        if (rebuilt) {
            sorted_.clear();
            for (ModelObject* m : contained_)
                for (int32_t k = 0; m != nullptr && k < m->CountRenderNodes(); k++) {
                    RenderNode* n = m->GetRenderNode(k);
                    // When bounds are collected the contained nodes are listed even if out of
                    // view, as DrawPolygons is where their bounds are added.
                    if ((view->drawFlags & kDrawCollectBounds) || n->IsVisible(view))
                        sorted_.push_back(n);
                }
            if (sorted_.size() > 1) {
                // Stable, so nodes of equal depth keep their order in the contained list and do
                // not swap between frames.
                std::stable_sort(
                    sorted_.begin(), sorted_.end(), [](const RenderNode* p, const RenderNode* q) {
                        return CompareDepth(p, q) < 0;
                    });
                SortRenderNodes(sorted_, view);
            }
            // Set before the drawing loop, so a nested call at the same stamp does not rebuild the
            // list being walked.
            orderStamp = StampOf(view);
            drawnCount = 0;
        }
        // A nested call goes only as far as the outer loop has finished. In a list A, B, C, while
        // B is being drawn the count is 1, so looking back through B reaches A but not B or C.
        const size_t limit
            = rebuilt ? sorted_.size() : std::min(sorted_.size(), size_t(drawnCount));
        for (size_t k = 0; k < limit; k++) {
            RenderNode* n = sorted_[k];
            // The stop node and everything after it lie nearer than the face being looked through.
            if (n == stop)
                break;
            n->DrawPolygons(view, clip, 0, fogA, fogB);
            if (rebuilt)
                drawnCount++;
        }
    }
    // The narrowed clip was made here and is released here; the caller's own clip is not touched.
    DestroyClip(made);
    g_nesting--;
}

void RenderNode::DrawPolygons(
    RenderContext* view, Polygon2D* clip, int ownPass, uint32_t fogA, uint32_t fogB)
{
    LightIfStale();
    if (!FrameGoesOn(view, this))
        return;
    // While a node is drawn from within, a look back from outside must not draw its outer faces
    // over that view.
    if (ownPass == 0 && ownDrawDepth != 0)
        return;
    // A count and not a flag, since the inner pass can be entered again through a see-through
    // face.
    if (ownPass == 1)
        ownDrawDepth++;
    if (view->drawFlags & kDrawCollectBounds)
        for (int a = 0; a < 3; a++) {
            view->collectedBounds[a] = std::min(view->collectedBounds[a], bounds_[a]);
            view->collectedBounds[a + 3] = std::max(view->collectedBounds[a + 3], bounds_[a + 3]);
        }
    // The three choices go together: the inner pass takes side 0, facing 1 and the outer stack,
    // the other takes side 2, facing 2 and the inner stack.
    const int side = ownPass == 1 ? 0 : 2;
    const uint8_t facing = ownPass == 1 ? 1 : 2;
    const int stack = ownPass == 1 ? kStackOuter : kStackInner;
    for (SurfaceRender* p : polygons_) {
        if (p->skip || p->facing != facing || p->drawIndices.size() < 3)
            continue;
        Surface* s = p->surface;
        // The costlier route is needed for a face that is not solid, has a texture, or has
        // features or stack content in list 1, which is drawn along with the face.
        const bool full = p->opacity < kOpaqueFrom || p->IsPassTextured(view, clip, ownPass)
            || (s != nullptr && (s->CountFeatures(1) > 0 || s->ContentCount(1, stack) > 0));
        int drawn = 1;
        if (full) {
            drawn = p->Draw(view, clip, ownPass, 1, fogA, fogB);
        } else {
            // A plain solid face needs one polygon and nothing behind it. White is kept under the
            // flat colour option, so only the edges tell the faces apart.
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
            TextureInfo shadesInfo = {nullptr, 0};
            clip->DrawIndexedPolygon(PolygonFromDevice(screenPoints), p->drawIndices,
                view->drawFlags & (kDrawFill | kDrawFrame),
                SmoothShades(view, p, side, &shadesInfo), 0, 0, &colour, &edge, 1,
                IsPickMode() ? &pick : nullptr, nullptr);
        }
        // What lies on the near side goes on after the face, in mode 0, and is left out when the
        // face itself did not show.
        if (drawn && s != nullptr
            && (s->CountFeatures(side) > 0 || s->ContentCount(side, stack) > 0))
            p->Draw(view, clip, ownPass, 0, fogA, fogB);
    }
    if (ownPass == 1)
        ownDrawDepth--;
}

// The mode picks a layer: 0 is the near side, 1 the face with its middle list, and 2 the far side
// as seen through the face.
int SurfaceRender::Draw(
    RenderContext* view, Polygon2D* clip, int pass, int mode, uint32_t fogA, uint32_t fogB)
{
    // Counts layers from the viewer: mode 0 is side 0 in pass 1 but side 2 in pass 0, mode 2 is
    // the reverse, and mode 1 is list 1 in both.
    const int featureSide = pass == 1 ? mode : 2 - mode;
    const SeeThrough through = ChooseSeeThrough(view, this, pass);
    int drawn = 1;
    if (mode == 1) {
        // Without a visible face nothing on it can show, so its features and stack are skipped.
        drawn = DrawFace(view, clip, pass, through.behind, through.stop, fogA, fogB, &through);
        if (!drawn)
            return drawn;
    }
    Surface* s = surface;
    if (s == nullptr)
        return drawn;
    const int stack = pass == 1 ? kStackOuter : kStackInner;
    const std::vector<Surface::Pair>& entries = s->GetStack(stack);
    if (!entries.empty() && s->ContentCount(featureSide, stack) > 0 && node != nullptr) {
        Polygon2D* narrowed = nullptr;
        bool go = true;
        // From inside, the stacked entries are seen only within this face's outline; in the other
        // pass the clip is used as it is.
        if (pass == 1) {
            narrowed = clip->IntersectPoints(Gather(node->screenPoints, drawIndices));
            go = narrowed != nullptr;
        }
        if (go) {
            Polygon2D* inner = narrowed != nullptr ? narrowed : clip;
            WriteDepth(view, inner, this);
            for (size_t k = 0; k < entries.size(); k++) {
                const Surface::Pair& e = entries[k];
                RenderNode* en = NodeOf(e.object);
                // This test also refreshes the entry's screen points, which DrawFace reads.
                if (en == nullptr || e.surface == nullptr || !en->IsVisible(view))
                    continue;
                // In pass 1 the entries from the split on are seen on the same side as this face;
                // the others are seen from their outside.
                const bool beyondSplit = pass == 1 && int32_t(k) >= s->outerSplit;
                SurfaceRender* er = e.surface->GetRenderRecord();
                // Only entry faces that are not solid are drawn here, and only in mode 1, so that
                // they are not laid down again with each layer.
                if (mode == 1 && er != nullptr && !er->skip && er->opacity < kOpaqueFrom) {
                    const int facePass = beyondSplit ? 1 : 0;
                    const SeeThrough et = ChooseEntrySeeThrough(view, er, pass, beyondSplit);
                    er->DrawFace(view, inner, facePass, et.behind, et.stop, fogA, fogB, &et);
                }
                // An entry turned the other way has its sides swapped: near, mode 0, is its side
                // 2, and far, mode 2, is its side 0.
                const int entrySide = beyondSplit ? mode : 2 - mode;
                // An entry without a record uses this face's record. Its features get no
                // see-through choice, so none of the stack is drawn behind them again.
                DrawFeatureList(view, inner, e.surface, er != nullptr ? er : this, entrySide,
                    beyondSplit ? 1 : 0, mode == 2, SeeThrough{}, fogA, fogB);
            }
        }
        DestroyClip(narrowed);
    }
    // The surface's own features come after the stack, and alone receive the see-through choice
    // made for this face.
    DrawFeatureList(view, clip, s, this, featureSide, pass, mode == 2, through, fogA, fogB);
    return drawn;
}

int SurfaceRender::IsPassTextured(const RenderContext* view, const Polygon2D* clip, int pass) const
{
    const int side = pass == 1 ? 0 : 2;
    // Textures need a software clip and an installed renderer. Pick mode draws flat instead,
    // because the polygon calls carry a pick record and the texture renderer is given none.
    if (!(view->options & kViewTextures) || (view->options & kViewFlatColour) || IsPickMode()
        || opacity == 0 || clip == nullptr || clip->GetMode() == 0
        || WalkTextureRenderer == nullptr)
        return 0;
    const TextureEntry* t = GetSideTexture(side);
    return t != nullptr && t->GetFrame(0) != nullptr ? 1 : 0;
}

// Works in three steps: mix the fog into the colour, draw what lies behind if the face lets it
// show, then lay the face over it. Returns 0 when nothing of it can appear.
int SurfaceRender::DrawFace(RenderContext* view, Polygon2D* clip, int pass, RenderNode* behind,
    RenderNode* stop, uint32_t fogA, uint32_t fogB, const SeeThrough* stack)
{
    const int side = pass == 1 ? 0 : 2;
    if (node == nullptr || drawIndices.size() < 3)
        return 0;
    int textured = IsPassTextured(view, clip, pass);
    // A keyed texture has pixels that let what lies behind show.
    TextureEntry* texture = textured ? GetSideTexture(side) : nullptr;
    const bool seeThroughPixels = texture != nullptr && TextureIsKeyed(texture);
    RGB16 colour = {0xFFFF, 0xFFFF, 0xFFFF};
    const ModelColor& base = side == 0 ? insideBase : outsideBase;
    uint32_t effective = opacity;
    // What is passed to the things behind: the fog that came in, unless the fog option adds this
    // face's own colour to it below.
    uint32_t tintA = fogA, tintB = fogB;
    const bool fog = (view->options & kViewFog) != 0;
    if (!(view->options & kViewFlatColour)) {
        colour = Rgb((view->options & kViewLighting) ? (side == 0 ? insideLit : outsideLit) : base);
    }
    if (fog) {
        const uint32_t f = fogB >> 16;
        const uint32_t a = opacity;
        RGB16 tint;
        uint32_t tintOpacity;
        if (f >= kOpaqueFrom) {
            colour = RGB16{uint16_t(fogA), uint16_t(fogA >> 16), uint16_t(fogB)};
            // Solid fog hides the face and all behind it, so it is treated as opaque and nothing
            // further is looked at.
            effective = 0xFFFF;
            tint = colour;
            tintOpacity = 0xFFFF;
        } else if (f >= 0x1000) {
            // The part of the face's opacity that the fog leaves. With both at 0x8000, r is 16383,
            // and the cover passed on is 16383 + 32768 = 49151.
            const uint32_t r = (a * (f ^ 0xFFFF) + 0x7FFF) >> 16;
            auto mix = [&](uint16_t v, uint16_t fc) {
                return uint16_t(std::min<uint32_t>(0xFFFF, ScaleChannel(v, r) + fc));
            };
            colour = RGB16{mix(colour.red, uint16_t(fogA)), mix(colour.green, uint16_t(fogA >> 16)),
                mix(colour.blue, uint16_t(fogB))};
            // The passed tint uses the unlit base colour, while the face itself is mixed from its
            // lit one.
            tint = RGB16{mix(base.red, uint16_t(fogA)), mix(base.green, uint16_t(fogA >> 16)),
                mix(base.blue, uint16_t(fogB))};
            tintOpacity = std::min<uint32_t>(0xFFFF, r + f);
        } else {
            // With next to no incoming fog the tint starts with this face: its colour multiplied
            // by its opacity, the form the mixing expects.
            tint = RGB16{
                ScaleChannel(base.red, a), ScaleChannel(base.green, a), ScaleChannel(base.blue, a)};
            tintOpacity = a;
        }
        // Packed as ApplyFog reads it: red and green in the first word, blue and amount in the
        // second.
        tintA = uint32_t(tint.red) | (uint32_t(tint.green) << 16);
        tintB = uint32_t(tint.blue) | (tintOpacity << 16);
    }
    const RGB16 edge = EdgeColour(view, colour);
    if (effective < kOpaqueFrom && (!textured || seeThroughPixels)) {
        // Limited to the stack's present size, so the loop below cannot run past its end.
        const int32_t entries = stack != nullptr && stack->stackOwner != nullptr
            ? std::min<int32_t>(
                stack->count, int32_t(stack->stackOwner->GetStack(stack->stack).size()))
            : 0;
        const int open = stack != nullptr ? stack->open : 1;
        if (behind != nullptr || entries > 0) {
            Polygon2D* narrowed = clip->IntersectPoints(Gather(node->screenPoints, drawIndices));
            // The face lies wholly outside the clip, so its features are skipped as well.
            if (narrowed == nullptr)
                return 0;
            // Written first, so that whatever is drawn through the face stays behind it.
            WriteDepth(view, narrowed, this);
            if (behind != nullptr && open)
                behind->Draw(view, narrowed, stop, nullptr, tintA, tintB);
            // Runs from the last entry down, after the space behind, so that the first entry ends
            // up on top.
            for (int32_t k = entries - 1; k >= 0; k--) {
                const Surface::Pair& e = stack->stackOwner->GetStack(stack->stack)[size_t(k)];
                RenderNode* en = NodeOf(e.object);
                SurfaceRender* er = e.surface != nullptr ? e.surface->GetRenderRecord() : nullptr;
                if (en != nullptr && er != nullptr)
                    en->Draw(view, narrowed, nullptr, er, tintA, tintB);
            }
            const int farSide = pass == 1 ? 2 : 0;
            if (surface != nullptr
                && (surface->CountFeatures(farSide) > 0
                    || surface->ContentCount(pass == 1 ? 2 : 1, kStackOuter) > 0))
                Draw(view, narrowed, pass, 2, tintA, tintB);
            // Released only after the last nested drawing that uses it.
            DestroyClip(narrowed);
        } else {
            // With nothing chosen to show behind it, the face is drawn solid: an opacity of 0x8000
            // gives a filled polygon, not a pattern.
            effective = 0xFFFF;
        }
    }
    // The texture alone, unless its see-through pixels let the face's own colour show; a face
    // the renderer cannot map (no coordinates yet) is drawn flat.
    if (textured && !(seeThroughPixels && effective > kTransparentTo)) {
        if (DrawPassTexture(view, clip, this, side, texture) == 0)
            return 1;
        // Both are cleared, so the frame is drawn again and the texture call at the end does
        // nothing.
        textured = 0;
        texture = nullptr;
    }
    PickRecord pick = {object, node, nullptr, face, side};
    const PickRecord* pr = IsPickMode() ? &pick : nullptr;
    int flags = view->drawFlags & (kDrawFill | kDrawFrame);
    if (textured)
        flags &= ~kDrawFrame;
    const bool fills = (view->options & kViewFills) != 0;
    TextureInfo shadesInfo = {nullptr, 0};
    const TextureInfo* shades = SmoothShades(view, this, side, &shadesInfo);
    auto draw = [&](int drawFlags, int pattern) {
        // Shades belong to the fill; a frame alone is drawn without them.
        clip->DrawIndexedPolygon(PolygonFromDevice(node->screenPoints), drawIndices, drawFlags,
            (drawFlags & kDrawFill) ? shades : nullptr, pattern, 0, &colour, &edge, 1, pr, nullptr);
    };
    // Solid faces take the plain flags. So do partly covering ones without fills, as no fill could
    // hide what is behind.
    if (effective >= kOpaqueFrom || (effective > kTransparentTo && !fills)) {
        draw(flags, 0);
    } else if (effective > kTransparentTo) {
        // Under fog the tint has already coloured what lies behind, so a fill would apply it
        // twice; only the frame is added.
        if (fog || (view->options & kViewFlatColour)) {
            if (view->options & kViewFrames)
                draw(kDrawFrame, 0);
        } else {
            draw(flags, 2);
        }
    } else if (view->options & kViewFrames) {
        // A face this clear leaves just its outline.
        draw(kDrawFrame, 0);
    }
    // A keyed texture goes over the face's colour, which then shows through its open pixels.
    DrawPassTexture(view, clip, this, side, texture);
    return 1;
}

int RenderRecomputeAll = 0;

void RenderContext::VertexValues(const SurfaceRender* record, int side, std::vector<uint32_t>* out)
{
    out->clear();
    const std::vector<int32_t>* shades = record->GetVertexShades(side);
    if (shades == nullptr || shades->size() != record->indices.size() || shades->empty())
        return;
    int64_t sum = 0;
    for (int32_t v : *shades)
        sum += v;
    // The mean keeps its fraction in 16.16: shades 10 and 21 give (31 << 16) / 2 = 1015808, which
    // is 15.5. The sum is 64 bits wide so that the shift has room.
    const uint32_t mean = uint32_t((sum << 16) / int64_t(shades->size()));
    for (int16_t d : record->drawIndices) {
        // Stays the mean unless the drawn index is found among the unclipped corners; the first
        // match decides.
        uint32_t value = mean;
        for (size_t j = 0; j < record->indices.size(); j++)
            if (record->indices[j] == uint16_t(d)) {
                value = uint32_t((*shades)[j]) << 16;
                break;
            }
        out->push_back(value);
    }
}

int SurfaceFeature::IsVisible3D(RenderContext* view, int position)
{
    const uint16_t stamp = StampOf(view);
    // A stamp of 0 is worked out afresh each time, as it is also what a view without a world
    // gives.
    if (drawStamp == stamp && stamp != 0 && !RenderRecomputeAll)
        return drawVisible;
    drawStamp = stamp;
    drawVisible = 0;
    // Cleared before the tests, so a feature that fails one has no old outline left for Draw3D to
    // use.
    screenPoints.clear();
    if (hidden3D != 0 || worldPoints == nullptr)
        return 0;
    if (view->ProjectWorldPolygon(worldPoints, &screenPoints) != 0 || screenPoints.size() < 3)
        return 0;
    drawVisible = 1;
    return 1;
}

// Follows the same steps as SurfaceRender::DrawFace for one feature: mix the fog, draw what shows
// behind, then draw the feature. The record it lies on supplies the pick data and the far side.
void SurfaceFeature::Draw3D(RenderContext* view, Polygon2D* clip, SurfaceRender* on, int pass,
    const SeeThrough& through, uint32_t fogA, uint32_t fogB)
{
    if (screenPoints.size() < 3 || on == nullptr)
        return;
    const int side = pass == 1 ? 0 : 2;
    const bool tinting = (view->options & kViewFog) != 0;
    const bool outlineOnly = (view->options & kViewFlatColour) != 0;
    RGB16 fill
        = Rgb((view->options & kViewLighting) ? (side == 0 ? insideLit : outsideLit) : color);
    uint32_t opacityWord = opacity;
    // What this feature passes on to what lies behind it: its colour by its opacity.
    RGB16 passOn = {ScaleChannel(color.red, opacity), ScaleChannel(color.green, opacity),
        ScaleChannel(color.blue, opacity)};
    // Cover and colour are passed on together, and the colour is already multiplied by the
    // opacity.
    uint32_t passOnCover = opacity;
    if (tinting) {
        const RGB16 tint = {uint16_t(fogA), uint16_t(fogA >> 16), uint16_t(fogB)};
        const uint32_t w = fogB >> 16;
        if (w >= kOpaqueFrom) {
            fill = tint;
            opacityWord = 0xFFFF;
        } else if (w > kTransparentTo) {
            // An opacity of 0x8000 under fog of 0x4000 leaves o = 24576, and the cover passed on
            // is 24576 + 16384 = 40960.
            const uint32_t o = (uint32_t(opacity) * (0xFFFF - w) + 0x8000) >> 16;
            auto mix = [&](uint16_t v, uint16_t t) {
                return uint16_t(std::min<uint32_t>(0xFFFF, ScaleChannel(v, o) + t));
            };
            fill = RGB16{
                mix(fill.red, tint.red), mix(fill.green, tint.green), mix(fill.blue, tint.blue)};
            passOn = RGB16{
                mix(color.red, tint.red), mix(color.green, tint.green), mix(color.blue, tint.blue)};
            passOnCover = std::min<uint32_t>(0xFFFF, o + w);
        }
    }
    // Taken from the fogged fill, so the outline fades with it.
    RGB16 edge = EdgeColour(view, fill);
    if (outlineOnly) {
        // White with a black outline replaces the colours, but what was worked out for passing on
        // stays as it is.
        fill = RGB16{0xFFFF, 0xFFFF, 0xFFFF};
        edge = RGB16{0, 0, 0};
    }
    const uint32_t passA = uint32_t(passOn.red) | (uint32_t(passOn.green) << 16);
    const uint32_t passB = uint32_t(passOn.blue) | (passOnCover << 16);
    // Textured features draw their texture alone unless its image lets light through; as with
    // faces, only software clips with a texture renderer installed draw textures.
    const bool textured = texture != nullptr && texture->GetFrame(0) != nullptr
        && (view->options & kViewTextures) && !outlineOnly && !IsPickMode() && clip->GetMode() != 0
        && WalkFeatureTextureRenderer != nullptr;
    const bool texturePixels = textured && TextureIsKeyed(texture);
    auto drawTexture = [&] {
        if (textured && (view->options & kViewFills))
            WalkFeatureTextureRenderer(view, clip, this, side, texture, side == 0 ? 1 : 0,
                side == 0 ? insideShade : outsideShade);
    };
    if (opacityWord < kOpaqueFrom && (!textured || texturePixels)) {
        bool drewBehind = false;
        Surface* s = owner;
        const int stack = through.stackOwner != nullptr ? through.stack : (pass == 1 ? 0 : 1);
        const int farSide = pass == 1 ? 2 : 0;
        // Without a stack there is nothing that could be closed, so the feature counts as open.
        const bool open = through.stackOwner == nullptr || stackOpen[stack] == 1;
        // A feature that itself lies on the far side has nothing of that side behind it.
        const bool farContent = s != nullptr && s->FindFeatureSide(this) != farSide
            && (s->CountFeatures(farSide) > 0 || s->ContentCount(farSide, stack) > 0);
        // The cover list names the stack entries that this feature looks onto; only those are
        // drawn behind it, not the whole stack.
        const bool covered = through.stackOwner != nullptr && !coverLists[stack].empty();
        if ((through.behind != nullptr && open) || covered || farContent) {
            Polygon2D* narrowed = clip->IntersectPoints(screenPoints);
            if (narrowed == nullptr)
                return;
            // Far to near again: the space behind, then the covered entries, then what lies on the
            // far side of the same surface.
            if (through.behind != nullptr && open) {
                through.behind->Draw(view, narrowed, through.stop, nullptr, passA, passB);
                drewBehind = true;
            }
            if (covered) {
                const std::vector<Surface::Pair>& entries
                    = through.stackOwner->GetStack(through.stack);
                for (int32_t index : coverLists[stack]) {
                    // An index that does not fit the present stack is passed over.
                    if (index < 0 || size_t(index) >= entries.size())
                        continue;
                    const Surface::Pair& e = entries[size_t(index)];
                    RenderNode* en = NodeOf(e.object);
                    SurfaceRender* er
                        = e.surface != nullptr ? e.surface->GetRenderRecord() : nullptr;
                    if (en != nullptr && er != nullptr) {
                        en->Draw(view, narrowed, nullptr, er, passA, passB);
                        drewBehind = true;
                    }
                }
            }
            // The record draws its own surface's features, so it can serve here only if it belongs
            // to this feature's surface.
            if (farContent && on->surface == s) {
                on->Draw(view, narrowed, pass, 2, passA, passB);
                drewBehind = true;
            }
            DestroyClip(narrowed);
        }
        // Nothing was drawn behind, so the feature is made solid rather than showing a pattern
        // over an unrelated picture.
        if (!drewBehind)
            opacityWord = 0xFFFF;
    }
    // The texture covers the whole feature here, unless open pixels and enough opacity call for
    // the colour beneath it.
    if (textured && !(texturePixels && opacityWord > kTransparentTo)) {
        drawTexture();
        return;
    }
    PickRecord pick = {on->object, on->node, this, on->face, side};
    const PickRecord* pr = IsPickMode() ? &pick : nullptr;
    int flags = view->drawFlags & (kDrawFill | kDrawFrame);
    // The texture stands in for the outline, so no frame is drawn round it.
    if (textured)
        flags &= ~kDrawFrame;
    const bool frames = (view->options & kViewFrames) != 0;
    const bool fills = (view->options & kViewFills) != 0;
    const std::vector<IntPoint>& points = PolygonFromDevice(screenPoints);
    if (opacityWord >= kOpaqueFrom || !fills)
        clip->DrawPolygon(points, flags, 0, 0, &fill, &edge, 1, pr);
    else if (opacityWord > kTransparentTo) {
        // The patterned fill is for plain colours only; under fog or the flat colour option the
        // outline is all that is added.
        if (!tinting && !outlineOnly)
            clip->DrawPolygon(points, flags, 2, 0, &fill, &edge, 1, pr);
        else if (frames && !textured)
            clip->DrawPolygon(points, kDrawFrame, 0, 0, &fill, &edge, 1, pr);
    } else if (frames && !textured)
        clip->DrawPolygon(points, kDrawFrame, 0, 0, &fill, &edge, 1, pr);
    // Last, so that the texture lies on top of the colour just drawn.
    drawTexture();
}

// A picked feature decides by itself, whatever the face under it is like; without one, the face's
// opacity is looked up through its node.
int PickIsSeeThrough(const PickRecord& record)
{
    // Equals 0x1000, so 4095 is still see-through and 4096 is not, the same border the drawing
    // code uses.
    constexpr uint16_t kSeeThroughBelow = 4096;
    if (record.featureData != nullptr)
        return static_cast<const SurfaceFeature*>(record.featureData)->GetOpacity() < kSeeThroughBelow;
    // A record that names no face cannot be looked through, and neither can one whose face is not
    // found below.
    if (record.surface == -1 || record.node == nullptr)
        return 0;
    const SurfaceRender* s = static_cast<const RenderNode*>(record.node)->FindSurfaceRender(record.surface);
    return s != nullptr && s->opacity < kSeeThroughBelow;
}
