/*
 * Keeps a polygon lying on a surface and all that is derived from it. An edit changes the 2-D
 * outline or the frame, then Update turns the outline the right way, carries it through the frame,
 * the surface frame and the object's transform, and refreshes the texture coordinates and the
 * coverage by the surface's stacks. Init must run before use, and Destroy ends the object's life.
 * Lighting stands apart from Update and is redone by Relight. Transfer writes the polygon as
 * tagged chunks or reads it back, and a caller that reads has to see to the derived points
 * afterwards.
 */
#include "model/SurfaceFeature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "model/AttributeList.h"
#include "model/Coverage.h"
#include "model/ChunkRead.h"
#include "model/DocumentEvents.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"
#include "platform/LightList.h"
#include "platform/Services.h"
#include "platform/Stream.h"
#include "platform/Transform.h"

namespace {

// Takes the pointer by reference so that it ends as null; a second call on the same field then
// does nothing.
void DestroyFeatureList(DynArray*& list)
{
    if (list != nullptr)
        list->Destroy();
    list = nullptr;
}

// The array is made on first use, and a negative length changes nothing. Length 0 empties the
// array but keeps it, so Transfer still writes a chunk for it. With null bytes and a positive
// length the count is set but no contents are copied in.
void SetBytes(DynArray*& list, const void* bytes, int32_t length)
{
    if (length < 0)
        return;
    if (list == nullptr && (list = DynArray::Create(0, 1, 16)) == nullptr)
        return;
    if (list->SetCount(length) == 0 && length > 0 && bytes != nullptr)
        std::memcpy(list->ItemPtr(0), bytes, size_t(length));
}

// The frame's 2-D part: translation, turn about z, shear x and scale x, y (8 + 4 + 4 + 8).
constexpr int32_t kFrameBytes = 24;

} // namespace

// ---- Lifetime ----

void SurfaceFeature::Init()
{
    // Pointers are overwritten without freeing what they held, so this is for a fresh object,
    // once.
    owner = nullptr;
    name = data = nullptr;
    kind = kFeatureNone;
    hidden3D = 0;
    shape = 0;
    color = insideLit = outsideLit = ModelColor();
    opacity = 0;
    textureCoords = DynArray::Create(0, 8, 8);
    outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    objectPoints = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 8);
    worldPoints = DynArray::Create(0, int32_t(sizeof(FixedPoint3)), 8);
    // A failed allocation leaves a null here instead of throwing, which is why the other methods
    // test frame and attributes before use.
    frame = new (std::nothrow) Transform();
    attributes = new (std::nothrow) AttributeList("");
    texture = nullptr;
    insideShade = outsideShade = 0;
    stackOpen[0] = stackOpen[1] = 0;
    textureOffsetX = textureOffsetY = textureRotation = 0;
    textureScaleX = textureScaleY = 1.0;
}

// Ends with delete this, so the feature must have come from new and no caller may touch it
// afterwards.
void SurfaceFeature::Destroy()
{
    DestroyFeatureList(name);
    DestroyFeatureList(data);
    delete attributes;
    attributes = nullptr;
    DestroyFeatureList(textureCoords);
    DestroyFeatureList(outline);
    DestroyFeatureList(objectPoints);
    DestroyFeatureList(worldPoints);
    delete frame;
    frame = nullptr;
    // The texture entry keeps a list of its users; leaving it must come before the delete, or the
    // entry would go on pointing at a dead feature.
    if (texture != nullptr)
        texture->RemoveFeatureUser(this);
    texture = nullptr;
    delete this;
}

// ---- Fields ----

void SurfaceFeature::SetName(const void* bytes, int32_t length) { SetBytes(name, bytes, length); }

void SurfaceFeature::SetData(const void* bytes, int32_t length) { SetBytes(data, bytes, length); }

// The points must not be this feature's own outline, because that is emptied before the copy.
// Update does not relight, so the lit colours need a separate Relight.
void SurfaceFeature::MakePolygon(const DynArray* points, Fixed x, Fixed y)
{
    kind = kFeaturePolygon;
    shape = kShapeFree;
    if (outline != nullptr && points != nullptr) {
        outline->SetCount(0);
        points->CopyTo(outline);
    }
    if (frame != nullptr)
        frame->SetTranslation2D(x, y);
    color = ModelColor();
    opacity = 0xFFFF;
    Update();
}

// Stored as given: an opaque feature is a decal, a transparent one an opening.
void SurfaceFeature::SetColor(const ModelColor& value, uint16_t opacityWord)
{
    color = value;
    opacity = opacityWord;
    // The opacity decides whether coverage is worked out at all, so a change across 0xF000 has to
    // fill or empty the cover lists.
    UpdateCoverage();
    Relight();
}

// Cuts the faces of each stack, one by one, out of the feature's world polygon and notes which of
// them took part. It reads worldPoints as they stand, so these must be up to date. The lists hold
// indices into the owner's stacks and go stale when a stack is reordered.
void SurfaceFeature::UpdateCoverage()
{
    if (owner == nullptr)
        return;
    SurfaceRender* record = owner->GetRenderRecord();
    const bool stacked
        = !owner->GetStack(kStackOuter).empty() || !owner->GetStack(kStackInner).empty();
    // Nothing can show through at 0xF000 and above, and without stacks or a render record there is
    // nothing to cut with. Both stacks then count as open with empty lists.
    if (opacity >= 0xF000 || !stacked || record == nullptr) {
        stackOpen[0] = stackOpen[1] = 1;
        coverLists[0].clear();
        coverLists[1].clear();
        return;
    }
    // One axis serves the feature and all the faces, so that their projections lie in the same 2-D
    // plane and can be cut from one another.
    const int axis = DominantAxisOf(record->normal);
    for (int stack = 0; stack < 2; stack++) {
        coverLists[stack].clear();
        const std::vector<Surface::Pair>& list = owner->GetStack(stack);
        CoverRegion region(ProjectPoints(worldPoints, axis));
        for (size_t j = 0; j < list.size(); j++) {
            // In the outer stack just the entries below outerSplit count. With outerSplit 2 and
            // five entries, 0 and 1 are tested and 2 to 4 are skipped.
            if (stack == kStackOuter && int(j) >= owner->outerSplit)
                continue;
            const Surface::Pair& e = list[j];
            if (e.surface == nullptr)
                continue;
            // The region shrinks from face to face, so the stack order matters: a face that lies
            // wholly behind earlier ones finds nothing left to cut.
            if (region.Subtract(ProjectFace(e.object, e.surface->GetRenderRecord(), axis)))
                coverLists[stack].push_back(int32_t(j));
        }
        // 0 means that the faces together cover the whole feature, 1 that some of it stays open.
        stackOpen[stack] = region.IsEmpty() ? 0 : 1;
    }
}

void SurfaceFeature::SetTexture(TextureEntry* value)
{
    // Without this test, setting the same texture again would take the feature off the entry's
    // user list and put it back for nothing.
    if (value == texture)
        return;
    if (texture != nullptr)
        texture->RemoveFeatureUser(this);
    if (value != nullptr)
        value->AddFeatureUser(this);
    texture = value;
    // With a null texture this returns at once, and the old texture coordinates stay in place
    // unused.
    ReprojectTexture();
}

bool SurfaceFeature::IsPolygonShape() const { return kind == kFeaturePolygon && CountPoints() > 2; }

// Compares exactly with one, so a mirroring scale of -1 counts as scaled too.
bool SurfaceFeature::IsScaled() const
{
    if (frame == nullptr)
        return false;
    FixedPoint3 s = frame->GetScale();
    return s.x != kFixedOne || s.y != kFixedOne || s.z != kFixedOne;
}

bool SurfaceFeature::IsRotated() const
{
    if (frame == nullptr)
        return false;
    FixedPoint3 r = frame->GetRotation();
    return r.x != 0 || r.y != 0 || r.z != 0;
}

int32_t SurfaceFeature::CountPoints() const { return outline != nullptr ? outline->GetCount() : 0; }

// Without an outline the answer is (0, 0), which a caller cannot tell from a real corner at the
// origin.
FixedPoint2 SurfaceFeature::GetPoint(int32_t index) const
{
    FixedPoint2 p = {0, 0};
    if (outline != nullptr)
        outline->GetItem(index, &p);
    return p;
}

// ---- Anchor and attributes ----

void SurfaceFeature::SetAnchorUrl(const char* text) { SetUrlIn(attributes, text); }

bool SurfaceFeature::HasAttributes() const
{
    int32_t count = 0;
    return attributes != nullptr && attributes->Count(&count) == 1 && count > 0;
}

// FindByType is reached only when the list exists and is not empty, so HasAttributes also serves
// as the null check.
bool SurfaceFeature::HasAnchor() const
{
    Attribute* record = nullptr;
    return HasAttributes() && attributes->FindByType(kAttributeUrl, &record) == 1;
}

// ---- Derived points ----

void SurfaceFeature::Update()
{
    // As for object outlines: a turn that cannot be told either way is left alone.
    if (outline != nullptr && PolygonWinding(outline) == 0) {
        // Winding 1 is the wanted turn. If reversing does not produce it, the second Reverse puts
        // the corners back in their first order.
        outline->Reverse();
        if (PolygonWinding(outline) != 1)
            outline->Reverse();
    }
    // The order counts: world points are made from object points, and the bounds, the texture and
    // the coverage are then worked out from the new points.
    UpdateObjectPoints();
    UpdateWorldPoints();
    // The object's box holds its features, which may reach past their face.
    if (ModelObject* object = owner != nullptr ? owner->GetOwner() : nullptr;
        object != nullptr && object->CountRenderNodes() > 0)
        object->RecomputeBounds();
    ReprojectTexture();
    UpdateCoverage();
}

void SurfaceFeature::UpdateObjectPoints()
{
    // When a part is missing the old object points stay; they are not emptied.
    if (owner == nullptr || objectPoints == nullptr || frame == nullptr || owner->GetFrame() == nullptr)
        return;
    objectPoints->SetCount(0);
    for (int32_t i = 0; i < CountPoints(); i++) {
        FixedPoint2 q = frame->Apply2D(GetPoint(i));
        FixedPoint3 r = owner->GetFrame()->Apply({q.x, q.y, 0});
        objectPoints->Append(&r);
    }
    // One negative scale mirrors the polygon and turns its winding over, so the order is reversed
    // to make up for it. Two negative scales amount to a half turn: (-1, 1) reverses, (-1, -1)
    // does not.
    FixedPoint2 s = frame->GetScale2D();
    if ((s.x < 0) != (s.y < 0))
        objectPoints->Reverse();
}

// Needs fresh object points. An object without render nodes leaves the world points as they were.
void SurfaceFeature::UpdateWorldPoints()
{
    ModelObject* object = owner != nullptr ? owner->GetOwner() : nullptr;
    if (object == nullptr || object->CountRenderNodes() == 0 || worldPoints == nullptr
        || objectPoints == nullptr)
        return;
    worldPoints->SetCount(0);
    for (int32_t i = 0; i < objectPoints->GetCount(); i++) {
        FixedPoint3 p;
        objectPoints->GetItem(i, &p);
        p = object->worldTransform->Apply(p);
        worldPoints->Append(&p);
    }
    // A mirroring placement turns the winding over.
    FixedPoint3 s = object->worldTransform->GetScale();
    // An odd number of negative scales mirrors: (-1, 1, 1) reverses the list, while (-1, -1, 1) is
    // only a rotation and keeps it.
    if (((s.x < 0) + (s.y < 0) + (s.z < 0)) % 2 == 1)
        worldPoints->Reverse();
}

// Asks the hook for new coordinates by one of two routes: from the world points, with the
// placement, when the texture has a mapping mode and the surface a render record, or else from the
// plain 2-D outline without a placement.
void SurfaceFeature::ReprojectTexture()
{
    ModelObject* object = owner != nullptr ? owner->GetOwner() : nullptr;
    if (texture == nullptr || outline == nullptr || object == nullptr
        || ComputeSurfaceTextureCoordsHook == nullptr)
        return;
    const ModelUnit* u = object->GetUnit();
    const double unitScale = u != nullptr ? u->GetScale() : 0.0254;
    TexturePlane placement;
    placement.offsetX = textureOffsetX;
    placement.offsetY = textureOffsetY;
    placement.rotation = textureRotation;
    placement.scaleX = textureScaleX;
    placement.scaleY = textureScaleY;
    DynArray* coords = nullptr;
    SurfaceRender* record = owner->GetRenderRecord();
    if (record != nullptr && texture->mappingMode != 0) {
        // SetTexture can lead here without a full Update, so the world points are brought up to
        // date before they are mapped.
        UpdateWorldPoints();
        placement.surfaceFrame = owner->GetFrame();
        placement.objectTransform = object->worldTransform;
        for (int a = 0; a < 3; a++)
            placement.normal[a] = record->normal[a];
        coords = ComputeSurfaceTextureCoordsHook(
            worldPoints, 3, texture->imageRects, texture, unitScale, &placement);
    } else {
        coords = ComputeSurfaceTextureCoordsHook(
            outline, 2, texture->imageRects, texture, unitScale, nullptr);
    }
    // No answer from the hook keeps the earlier coordinates.
    if (coords == nullptr)
        return;
    if (textureCoords != nullptr) {
        textureCoords->SetCount(0);
        coords->CopyTo(textureCoords);
    }
    // The array that the hook returns belongs to this method, which must release it after copying.
    coords->Destroy();
}

// Lights both sides of the feature. The inside takes the object's own lights and the reversed
// normal, the outside takes the parent's lights and the normal as stored; an object without a
// parent uses its own lights for both.
void SurfaceFeature::Relight()
{
    ModelObject* object = owner != nullptr ? owner->GetOwner() : nullptr;
    SurfaceRender* record = owner != nullptr ? owner->GetRenderRecord() : nullptr;
    if (object == nullptr || record == nullptr)
        return;
    const LightList* inside = object->FindLights();
    const LightList* outside = object->parent != nullptr ? object->parent->FindLights() : inside;
    const int16_t n[3] = {record->normal[0], record->normal[1], record->normal[2]};
    const int16_t back[3] = {int16_t(-n[0]), int16_t(-n[1]), int16_t(-n[2])};
    auto light
        = [this](const LightList* lights, const int16_t* normal, ModelColor* lit, int32_t* shade) {
              // Without lights the side gets the default colour and the top shade index, and the
              // feature's own colour plays no part.
              if (lights == nullptr || lights->GetCount() == 0) {
                  *lit = ModelColor();
                  *shade = 255;
                  return;
              }
              uint16_t base[3] = {color.red, color.green, color.blue}, out[3] = {0, 0, 0};
              lights->Illuminate(out, base, normal);
              *lit = {out[0], out[1], out[2]};
              // The index comes back as 16.16 fixed point. Its whole part is limited to 0..255, so
              // a result of exactly 256.0 becomes 255.
              Fixed index = 0;
              lights->ShadeIndex(&index, 256, normal);
              *shade = std::clamp<int32_t>(index >> 16, 0, 255);
          };
    light(inside, back, &insideLit, &insideShade);
    light(outside, n, &outsideLit, &outsideShade);
}

// ---- Geometry edits ----

void SurfaceFeature::InsertPoint(int32_t index, const FixedPoint2& point)
{
    // An index equal to the count is allowed and appends the point at the end.
    if (outline == nullptr || index < 0 || index > CountPoints())
        return;
    outline->InsertAt(index, &point);
    Update();
}

void SurfaceFeature::DeletePoint(int32_t index)
{
    // At least three corners have to remain, so a triangle refuses the deletion.
    if (outline == nullptr || index < 0 || index >= CountPoints() || CountPoints() <= 3)
        return;
    outline->RemoveAt(index);
    Update();
}

void SurfaceFeature::MovePoint(int32_t index, Fixed dx, Fixed dy)
{
    if (outline == nullptr || index < 0 || index >= CountPoints())
        return;
    // False moves the one corner; MoveEdge passes true to move the edge that starts at the index.
    MoveListedPoints(outline, index, false, dx, dy);
    Update();
}

void SurfaceFeature::MoveEdge(int32_t index, Fixed dx, Fixed dy)
{
    const int32_t n = CountPoints();
    if (outline == nullptr || index < 0 || index >= n)
        return;
    MoveListedPoints(outline, index, true, dx, dy);
    Update();
}

void SurfaceFeature::Translate(Fixed dx, Fixed dy)
{
    if (frame != nullptr)
        frame->Translate2D(dx, dy);
    Update();
}

void SurfaceFeature::Rotate(Fixed angle, Fixed cx, Fixed cy)
{
    if (frame != nullptr)
        frame->Rotate2DAbout(angle, cx, cy);
    Update();
}

void SurfaceFeature::SetRotation(Fixed angle)
{
    if (frame != nullptr)
        frame->SetRotation({0, 0, angle});
    Update();
}

void SurfaceFeature::ScaleAbout(Fixed sx, Fixed sy, Fixed cx, Fixed cy)
{
    if (frame != nullptr)
        frame->Scale2DAbout(sx, sy, cx, cy);
    Update();
}

void SurfaceFeature::SetScale(Fixed sx, Fixed sy)
{
    if (frame != nullptr)
        frame->SetScale2D(sx, sy);
    Update();
}

// Multiplies the corners and the frame's translation, so the feature's place on the plane grows
// about the plane's origin. With factor 2, a corner at 3 in a frame shifted by 10 goes from 13 to
// 6 + 20 = 26. The frame's own scale must stay out of it, or the factor would count twice. Derived
// points are stale until Update runs.
void SurfaceFeature::Scale(Fixed factor)
{
    for (int32_t i = 0; i < CountPoints(); i++) {
        // CountPoints is 0 without an outline, so the pointer needs no check of its own here.
        FixedPoint2* p = static_cast<FixedPoint2*>(outline->ItemPtr(i));
        p->x = FixMul(p->x, factor);
        p->y = FixMul(p->y, factor);
    }
    if (frame != nullptr) {
        FixedPoint2 t = frame->GetTranslation2D();
        frame->SetTranslation2D(FixMul(t.x, factor), FixMul(t.y, factor));
    }
}

// Reversing moves corner i to n - 1 - i, and the caller gets the new index so that it keeps hold
// of the same corner. With four corners, index 1 becomes 2.
int32_t SurfaceFeature::FinishWinding(int32_t index)
{
    if (PolygonWinding(outline) == 0) {
        outline->Reverse();
        return CountPoints() - 1 - index;
    }
    return index;
}

// Moves one corner and then the others as the shape demands, and returns where the moved corner
// ended up. It does not call Update, so the callers do that. A free shape has no rule here: its
// corners stay put and only the winding is checked.
int32_t SurfaceFeature::ApplyShapeRule(Fixed dx, Fixed dy, int32_t index)
{
    const int32_t n = CountPoints();
    if (outline == nullptr || index < 0 || index >= n)
        return index;
    auto move = [this](int32_t i, Fixed mx, Fixed my) {
        FixedPoint2* p = static_cast<FixedPoint2*>(outline->ItemPtr(i));
        p->x = FixAdd(p->x, mx);
        p->y = FixAdd(p->y, my);
    };
    if (shape == kShapeRectangle && n == 4) {
        int32_t prev = index == 0 ? n - 1 : index - 1, next = index + 1 == n ? 0 : index + 1;
        move(index, dx, dy);
        // Edges 0-1 and 2-3 run along y, the other two along x, so each neighbour follows in the
        // one coordinate it shares. For (0,0), (0,2), (4,2), (4,0), moving corner 0 by (1,-1)
        // gives (1,-1), (1,2), (4,2), (4,-1). Reversing the four corners keeps this layout.
        if (index == 0 || index == 2) {
            move(prev, 0, dy);
            move(next, dx, 0);
        } else {
            move(next, 0, dy);
            move(prev, dx, 0);
        }
    } else if (shape == kShapeRegular) {
        FixedPoint2 p = GetPoint(index);
        // The whole polygon is made anew about the feature's origin from the dragged corner, which
        // from then on counts as corner 0.
        MakeRegularPolygon(outline, 0, 0, FixAdd(p.x, dx), FixAdd(p.y, dy), n);
        index = 0;
    }
    return FinishWinding(index);
}

// A vector must not pick up the frame's translation, so the image of the origin is taken off
// again. For a frame that scales by 2 and then shifts x by 10, (4, 0) gives -3 and the origin -5,
// so the result is (2, 0).
FixedPoint2 SurfaceFeature::PlaneToFeatureVector(Fixed vx, Fixed vy) const
{
    if (frame == nullptr)
        return {vx, vy};
    FixedPoint2 a = frame->ApplyInverse2D({vx, vy});
    FixedPoint2 o = frame->ApplyInverse2D({0, 0});
    return {FixSub(a.x, o.x), FixSub(a.y, o.y)};
}

int32_t SurfaceFeature::EditMovePoint(Fixed vx, Fixed vy, int32_t index)
{
    FixedPoint2 v = PlaneToFeatureVector(vx, vy);
    if (shape == kShapeRectangle || shape == kShapeRegular) {
        // The shape rule does not update the derived points, hence the Update below; MovePoint on
        // the free path brings its own.
        index = ApplyShapeRule(v.x, v.y, index);
        Update();
        return index;
    }
    MovePoint(index, v.x, v.y);
    return index;
}

int32_t SurfaceFeature::EditMoveEdge(Fixed vx, Fixed vy, int32_t index)
{
    FixedPoint2 v = PlaneToFeatureVector(vx, vy);
    const int32_t n = CountPoints();
    if (index < 0 || index >= n)
        return index;
    if (shape == kShapeRectangle) {
        // An edge of a rectangle moves only across itself. Edges 0 and 2 run along y, so just the
        // x part is kept; ApplyShapeRule then carries the edge's other corner along.
        if (index == 0 || index == 2)
            v.y = 0;
        else
            v.x = 0;
        int32_t g = ApplyShapeRule(v.x, v.y, index);
        Update();
        if (g == index)
            return index;
        // After a reversal the corner that began the edge ends it, so the edge now starts one
        // corner earlier. For four corners, edge 0 gives g = 3 and so edge 2; edge 3 gives g = 0,
        // which wraps round to 3.
        return g - 1 < 0 ? n - 1 + g : g - 1;
    }
    if (shape == kShapeRegular) {
        FixedPoint2 g = GetPoint(index), h = GetPoint(index + 1 == n ? 0 : index + 1);
        // The distance of the dragged edge's midpoint from the origin becomes the new corner
        // radius, while the corner keeps its direction. With corners (4,0) and (0,4) and a drag of
        // (1,2), the midpoint goes to (3,4), the radius is 5 and the corner lands on (5,0).
        double mx = (FixedToDouble(g.x) + FixedToDouble(h.x)) / 2 + FixedToDouble(v.x);
        double my = (FixedToDouble(g.y) + FixedToDouble(h.y)) / 2 + FixedToDouble(v.y);
        double r = std::sqrt(mx * mx + my * my);
        double t
            = (g.x == 0 && g.y == 0) ? 0.0 : std::atan2(FixedToDouble(g.y), FixedToDouble(g.x));
        FixedPoint2 moved = {DoubleToFixed(r * std::cos(t)), DoubleToFixed(r * std::sin(t))};
        outline->SetItem(index, &moved);
        // A zero move rebuilds the other corners around the one just set.
        int32_t answer = ApplyShapeRule(0, 0, index);
        Update();
        return answer;
    }
    MoveEdge(index, v.x, v.y);
    return index;
}

// Here (vx, vy) is a position on the plane, so the frame's translation does count. The new corner
// goes in after the index, and -1 puts it in front of the first.
int32_t SurfaceFeature::EditInsertPoint(Fixed vx, Fixed vy, int32_t index)
{
    if (outline == nullptr || index < -1 || index >= CountPoints())
        return index;
    FixedPoint2 p = frame != nullptr ? frame->ApplyInverse2D({vx, vy}) : FixedPoint2{vx, vy};
    // Five corners cannot follow the rectangle rule, so the feature becomes a free polygon.
    if (shape == kShapeRectangle)
        shape = kShapeFree;
    outline->InsertAt(index + 1, &p);
    // A regular polygon is made again from the corner that stood at the index.
    if (shape == kShapeRegular)
        index = ApplyShapeRule(0, 0, std::max(index, 0));
    // For index -1 the new point itself is corner 0 and sets the size of a regular polygon;
    // otherwise it merely adds one to the corner count.
    Update();
    return index;
}

// Returns -1 when fewer than four corners exist or the index is out of range. A regular polygon is
// rebuilt with one corner less from the new corner 0, and this path leaves deleted unwritten.
int32_t SurfaceFeature::EditDeletePoint(int32_t index, FixedPoint2* deleted)
{
    if (CountPoints() < 4 || index < 0 || index >= CountPoints())
        return -1;
    if (shape == kShapeRectangle)
        shape = kShapeFree;
    if (shape == kShapeRegular) {
        outline->RemoveAt(index);
        int32_t answer = ApplyShapeRule(0, 0, 0);
        Update();
        return answer;
    }
    // Has to be read before the corner goes. The position is given on the plane, the form that
    // EditInsertPoint takes.
    if (deleted != nullptr)
        *deleted = frame != nullptr ? frame->Apply2D(GetPoint(index)) : GetPoint(index);
    DeletePoint(index);
    return index;
}

// ---- Bounds ----

void SurfaceFeature::GetPlaneBounds(FixedPoint2* low, FixedPoint2* high) const
{
    *low = {9600 * kFixedOne, 9600 * kFixedOne};
    *high = {-9600 * kFixedOne, -9600 * kFixedOne};
    // The box starts inside out so that points can replace its limits; an empty outline leaves it
    // that way, with low above high.
    for (int32_t i = 0; i < CountPoints(); i++) {
        FixedPoint2 q = frame != nullptr ? frame->Apply2D(GetPoint(i)) : GetPoint(i);
        low->x = std::min(low->x, q.x);
        low->y = std::min(low->y, q.y);
        high->x = std::max(high->x, q.x);
        high->y = std::max(high->y, q.y);
    }
}

// Only widens the box, so the caller must set low and high first and can gather several features
// into one box.
void SurfaceFeature::GetBounds(int which, int16_t low[3], int16_t high[3]) const
{
    const DynArray* list = which == 1 ? objectPoints : worldPoints;
    for (int32_t i = 0; list != nullptr && i < list->GetCount(); i++) {
        FixedPoint3 p;
        list->GetItem(i, &p);
        const Fixed c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; a++) {
            int16_t lo = int16_t(c[a] >> 16);
            // Adding 0xFFFF before the shift rounds up, in 64 bits so that the largest values do
            // not overflow. 2.25 gives 2 and 3, -2.25 gives -3 and -2.
            int16_t hi = int16_t((int64_t(c[a]) + 0xFFFF) >> 16);
            low[a] = std::min(low[a], lo);
            high[a] = std::max(high[a], hi);
        }
    }
}

// ---- Transfer ----

int SurfaceFeature::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    if (stream->IsWriting() == 1) {
        // A chunk that was begun is ended even when its body fails, which keeps nested chunks
        // paired; one that could not be begun is not ended.
        auto chunk = [stream](const char(&tag)[5], auto body) {
            int r = stream->BeginChunk(MakeTag(tag));
            if (r == 0) {
                r = body();
                stream->EndChunk();
            }
            return r;
        };
        if (name != nullptr)
            chunk("NAME", [&] { return name->Transfer(stream); });
        if (data != nullptr)
            chunk("DATA", [&] { return data->Transfer(stream); });
        chunk("COLR", [&] {
            uint16_t v[4] = {color.red, color.green, color.blue, opacity};
            return Stream::TransferByCode(stream, v, kRecordColour32);
        });
        if (texture != nullptr) {
            chunk("SFTX", [&] {
                int32_t index = TextureIndexForEntryHook != nullptr
                    ? TextureIndexForEntryHook(texture)
                    : kNoTextureIndex;
                chunk("TXID", [&] { return stream->TransferValue(&index, kValueInt32); });
                return chunk("TATR", [] { return 0; });
            });
        }
        if (HasAnchor()) {
            chunk("VRAN", [&] {
                Attribute* record = nullptr;
                const char* url = nullptr;
                if (attributes->FindByType(kAttributeUrl, &record) != 1
                    || record->GetUrl(&url) != 1)
                    return 0;
                // The text goes out without its closing zero; the reader takes its length from the
                // chunk size.
                return stream->TransferBytes(const_cast<char*>(url), int32_t(std::strlen(url)));
            });
        }
        // A feature with an anchor has attributes too, so TDAT always follows VRAN. On reading,
        // the full list thus replaces the one that held only the link.
        if (HasAttributes())
            chunk("TDAT", [&] { return attributes->Transfer(stream) < 0 ? -1 : 0; });
        chunk("ZLMD", [&] {
            // Offsets and rotation are written as 16 bits, so only values from -32768 to 32767
            // fit.
            int16_t v[3]
                = {int16_t(textureOffsetX), int16_t(textureOffsetY), int16_t(textureRotation)};
            int r = 0;
            for (int16_t& x : v)
                if (r == 0)
                    r = stream->TransferValue(&x, kValueInt16);
            if (r == 0)
                r = stream->TransferValue(&textureScaleX, kValueDouble);
            if (r == 0)
                r = stream->TransferValue(&textureScaleY, kValueDouble);
            return r;
        });
        // The return value comes from POLY and then POSN, and POSN is written only if POLY
        // succeeded.
        int r = chunk("POLY", [&] {
            uint16_t count = uint16_t(CountPoints());
            int r2 = stream->TransferValue(&shape, kValueInt16);
            if (r2 == 0)
                r2 = stream->TransferValue(&count, kValueInt16);
            for (int32_t i = 0; r2 == 0 && i < count; i++)
                r2 = Stream::TransferByCode(stream, outline->ItemPtr(i), kRecordFixedPoint2);
            return r2;
        });
        if (r == 0)
            r = chunk("POSN", [&] { return frame->Transfer2D(stream); });
        return r;
    }

    int r = 0;
    auto value = [&](void* v, int type) { ReadRecordValue(stream, &r, v, type); };
    bool damaged = false;
    // Handles chunks by tag in whatever order they come. POLY and POSN do not call Update, so the
    // derived points match the new outline and frame only after a later Update.
    r = ReadChunkList(stream, &damaged, [&](int32_t tag) {
        if (tag == MakeTag("NAME") || tag == MakeTag("DATA")) {
            DynArray* bytes = DynArray::Create(stream->ChunkBytesLeft(), 1, 16);
            if (bytes == nullptr) {
                // The bytes are read into a new array that takes the old one's place only on
                // success, so a failed read keeps the former value and a repeated chunk does not
                // leak.
                r = kResultIncomplete;
            } else if ((r = bytes->Transfer(stream)) != 0) {
                bytes->Destroy();
                r = r > 0 ? -1 : r;
            } else {
                DynArray*& slot = tag == MakeTag("NAME") ? name : data;
                DestroyFeatureList(slot);
                slot = bytes;
            }
        } else if (tag == MakeTag("COLR")) {
            uint16_t v[4] = {0, 0, 0, 0};
            r = WholeRecord(stream, Stream::TransferByCode(stream, v, kRecordColour32));
            if (r == 0) {
                color = {v[0], v[1], v[2]};
                opacity = v[3];
                UpdateCoverage();
            }
        } else if (tag == MakeTag("SFTX")) {
            // A feature has one texture, written as its inside one.
            r = ReadTextureChunks(stream, MakeTag("SFTX"), [&](int32_t inner, TextureEntry* entry) {
                if (inner != MakeTag("TXID"))
                    return false;
                SetTexture(entry);
                return true;
            });
        } else if (tag == MakeTag("VRAN")) {
            int32_t left = stream->ChunkBytesLeft();
            std::string text(size_t(std::max(left, 0)), '\0');
            if (left > 0 && (r = stream->TransferBytes(text.data(), left)) > 0)
                r = -1;
            if (r == 0)
                SetAnchorUrl(TextUpToZero(text));
        } else if (tag == MakeTag("TDAT")) {
            // Read into a separate list for the same reason: the present attributes are dropped
            // only once the new ones are complete.
            AttributeList* list = new (std::nothrow) AttributeList("");
            if (list == nullptr) {
                r = kResultIncomplete;
            } else if (WholeRecord(stream, list->Transfer(stream) < 0 ? -1 : 0) != 0) {
                delete list;
                r = -1;
            } else {
                delete attributes;
                attributes = list;
            }
        } else if (tag == MakeTag("ZLMD")) {
            r = WholeRecord(stream, ReadTexturePlacement(stream, this));
        } else if (tag == MakeTag("POLY")) {
            uint16_t newShape = 0, count = 0;
            value(&newShape, kValueInt16);
            value(&count, kValueInt16);
            // A point takes 8 bytes, so a count of 1000 needs 8000 left in the body. Testing this
            // before SetCount keeps a damaged count from enlarging the outline.
            if (r == 0 && int64_t(count) * 8 > BodyBytesLeft(stream))
                r = -1;
            if (r == 0 && outline != nullptr && outline->SetCount(count) != 0)
                r = kResultIncomplete;
            for (int32_t i = 0; r == 0 && i < count; i++)
                if ((r = Stream::TransferByCode(stream, outline->ItemPtr(i), kRecordFixedPoint2))
                    > 0)
                    r = -1;
            r = WholeRecord(stream, r);
            // Kind and shape change only after the whole record was read, though the outline has
            // been resized by then.
            if (r == 0) {
                kind = kFeaturePolygon;
                shape = newShape;
            }
        } else if (tag == MakeTag("POSN")) {
            if (BodyBytesLeft(stream) < kFrameBytes)
                r = -1;
            else if (frame != nullptr)
                r = WholeRecord(stream, frame->Transfer2D(stream));
        } else {
            NoteUnknownRecord(MakeTag("FEAT"), tag);
        }
        return r;
    });
    if (r == 0 && damaged)
        r = kStreamBadChunk;
    // The progress hook is asked only after a good read; a nonzero answer stops the load.
    if (r == 0 && ModelProgressHook != nullptr && ModelProgressHook(stream->GetPosition(), 0) != 0)
        r = kResultStopped;
    return r;
}
