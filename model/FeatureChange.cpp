/*
 * Carries out, undoes and redoes edits to a surface and its features. MakeFeatureChangeRecord
 * picks the record class for a change code, and SetTarget gives the record its surface and
 * feature; with no feature, the colour, texture, shading and opacity records work on the surface
 * itself. There are two ways back: some records exchange their values with the present ones, so
 * that a second Apply reverses the first, while others rely on Invert in between to change the
 * code or the values. Init clears the target, so SetTarget has to come after it.
 */
#include "model/FeatureChange.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "model/ChangeBytes.h"
#include "model/DesignSurface.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "platform/DynArray.h"
#include "platform/Geometry.h"
#include "platform/Transform.h"

namespace {

// Bit 0x0002 is left out, so a look neither records it nor puts it back; it stays as the surface's
// setters leave it.
constexpr uint16_t kLookBits
    = uint16_t(kSurfaceOwnColors & ~0x0002) | kSurfaceOwnTextures | kSurfaceOwnShading;

// Only a DesignFeature carries a mark; for another kind of feature, or null, the cast gives null
// and nothing happens.
void SetMark(SurfaceFeature* f, int16_t mark)
{
    if (auto* d = dynamic_cast<DesignFeature*>(f))
        d->editMark = mark;
}

// The feature's place in its side's list, or -1.
int32_t PlaceOf(const Surface* s, SurfaceFeature* f, int side)
{
    return side >= 0 && side < 3 && s->features[side] != nullptr ? s->features[side]->Find(&f) : -1;
}

// Moves a feature just appended to its side back to `place`.
void PutBack(Surface* s, SurfaceFeature* f, int side, int32_t place)
{
    // MoveFeature takes a step, not a place: a feature appended at 4 that belongs at 1 is moved by
    // -3. A place of -1 means none is known, and the feature stays at the end.
    const int32_t at = PlaceOf(s, f, side);
    if (at >= 0 && place >= 0)
        s->MoveFeature(f, place - at, side);
}

} // namespace

// ---- FeatureChange ----

void FeatureChange::Init()
{
    ChangeRecord::Init();
    surface = nullptr;
    feature = nullptr;
}

void FeatureChange::SetTargetFor(void* target, void* extra)
{
    SetTarget(static_cast<Surface*>(target), static_cast<SurfaceFeature*>(extra));
}

void FeatureChange::SetTarget(Surface* s, SurfaceFeature* f)
{
    surface = s;
    feature = f;
}

void FeatureChange::GetTarget(Surface** s, SurfaceFeature** f) const
{
    if (s != nullptr)
        *s = surface;
    if (f != nullptr)
        *f = feature;
}

SurfaceLook FeatureChange::ReadLook(const Surface* s)
{
    SurfaceLook look;
    look.kept = true;
    look.flags = uint16_t(s->flags & kLookBits);
    look.inside = s->insideColor;
    look.outside = s->outsideColor;
    look.opacity = s->opacity;
    look.insideTexture = s->insideTexture;
    look.outsideTexture = s->outsideTexture;
    look.insideShading = s->insideShading;
    look.outsideShading = s->outsideShading;
    return look;
}

// The first call only records the present look and answers false, which tells the caller to make
// the edit with the ordinary setter. Later calls swap the recorded look with the present one and
// answer true. The whole look is kept because setting one value may also change flags or the other
// side, which putting back that value alone would not restore.
bool FeatureChange::ExchangeSurfaceLook(SurfaceLook* look) const
{
    const SurfaceLook present = ReadLook(surface);
    if (!look->kept) {
        *look = present;
        return false;
    }
    // Through the setters first, so that linked counts and texture users follow; then the own
    // bits and values exactly as they were.
    surface->SetColor(look->outside, look->opacity, 2);
    surface->AssignTexture(look->insideTexture, 0);
    surface->AssignTexture(look->outsideTexture, 2);
    // Only the look bits are replaced; the surface's other flags may have changed since the look
    // was recorded and must survive.
    surface->flags = uint16_t((surface->flags & ~kLookBits) | look->flags);
    surface->insideColor = look->inside;
    surface->outsideColor = look->outside;
    surface->opacity = look->opacity;
    surface->insideShading = look->insideShading;
    surface->outsideShading = look->outsideShading;
    surface->ReprojectTextures();
    *look = present;
    return true;
}

// ---- FeaturePairChange and its subclasses ----

void FeaturePairChange::SetValues(Fixed ox, Fixed oy, Fixed nx, Fixed ny)
{
    oldPoint = {ox, oy};
    newPoint = {nx, ny};
}

void FeaturePairChange::Destroy()
{
    // The kept frame belongs to this record alone.
    delete keptFrame;
    keptFrame = nullptr;
    FeatureChange::Destroy();
}

int FeaturePairChange::Apply()
{
    if (feature == nullptr)
        return -1;
    // Undo copies back the frame saved before the edit instead of computing the reverse, so
    // fixed-point rounding cannot build up over repeated undo and redo. If no frame could be
    // saved, the inverted values go through ApplyByCode instead.
    if (KeepsFrame() && inverted && keptFrame != nullptr) {
        keptFrame->CopyTo(*feature->frame);
        feature->Update();
        // A forward resize leaves reciprocals in the factors. As this path skips ApplyByCode, the
        // originals must be put back here, or the next redo would scale by 0.5 where the edit
        // scaled by 2.
        if (auto* r = dynamic_cast<FeatureRectChange*>(this);
            r != nullptr && code == change::kResize) {
            r->factorX = r->keptFactors[0];
            r->factorY = r->keptFactors[1];
        }
        return 0;
    }
    // The frame is saved anew before each forward edit, so undo returns to what this redo actually
    // found.
    if (KeepsFrame() && feature->frame != nullptr) {
        if (keptFrame == nullptr)
            keptFrame = new (std::nothrow) Transform();
        if (keptFrame != nullptr)
            feature->frame->CopyTo(*keptFrame);
    }
    return ApplyByCode();
}

int FeaturePairChange::ApplyByCode()
{
    // The shift is new minus old, so swapping the points reverses it: 10 to 25 gives 15, and after
    // Invert -15.
    const Fixed dx = FixSub(newPoint.x, oldPoint.x);
    const Fixed dy = FixSub(newPoint.y, oldPoint.y);
    switch (code) {
    case change::kMoveBy:
        feature->Translate(dx, dy);
        return 0;
    case change::kInsertPoint:
        feature->EditInsertPoint(newPoint.x, newPoint.y, subIndex);
        return 0;
    case change::kRemovePoint:
        // The point goes by address, so that the position taken out can be left in newPoint, where
        // kInsertPoint reads it.
        feature->EditDeletePoint(subIndex, &newPoint);
        return 0;
    case change::kMoveEdge:
        // The edit may answer with a different index; keeping it lets the reverse edit act on the
        // same edge.
        subIndex = int16_t(feature->EditMoveEdge(dx, dy, subIndex));
        return 0;
    case change::kMovePoint:
        subIndex = int16_t(feature->EditMovePoint(dx, dy, subIndex));
        return 0;
    default:
        return -1;
    }
}

int FeaturePairChange::Invert()
{
    inverted = !inverted;
    // The points are swapped only when InvertPointEdit answers false. Inserting reads its position
    // from newPoint, so a swap there would put the point in the wrong place.
    if (!change::InvertPointEdit(&code, &subIndex))
        std::swap(oldPoint, newPoint);
    return 0;
}

void FeatureQuadChange::SetExtra(Fixed first, Fixed second)
{
    firstAngle = first;
    secondAngle = second;
}

int FeatureQuadChange::Invert()
{
    // A turn handled here must not reach the base, which would swap the points: oldPoint is the
    // centre of a kRotate and has to stay the same in both directions.
    if (change::InvertTurn(code, &inverted, &firstAngle, &secondAngle, FixNegate))
        return 0;
    return FeaturePairChange::Invert();
}

int FeatureQuadChange::ApplyByCode()
{
    switch (code) {
    case change::kRotate: {
        // Without a surface frame and an owner there is no stretch to allow for, and a plain
        // rotation will do.
        if (surface == nullptr || surface->GetFrame() == nullptr || surface->GetOwner() == nullptr) {
            feature->Rotate(secondAngle, oldPoint.x, oldPoint.y);
            return 0;
        }
        // The turn in the scaled surface's own terms: the surface frame without its
        // translation, with the object's scale and shear, taken back out of that frame.
        Transform base;
        surface->GetFrame()->CopyTo(base);
        base.SetTranslation({0, 0, 0});
        Transform stretch;
        stretch.SetIdentity();
        const Transform* world = surface->GetOwner()->worldTransform;
        if (world != nullptr) {
            stretch.SetScale(world->GetScale());
            stretch.SetShear(world->GetShear());
        }
        // If the object has no world transform, stretch is the identity, frame reduces to the
        // identity too, and turn is the plain rotation.
        Transform frame;
        base.CopyTo(frame);
        frame.Concat(stretch);
        frame.Unconcat(base);
        Transform turn;
        frame.CopyTo(turn);
        turn.Rotate2DAbout(secondAngle, 0, 0);
        turn.Unconcat(frame);
        // The turn is built about the origin, so the feature is first shifted to bring oldPoint
        // there, then turned and shifted back.
        feature->frame->Untranslate2D(oldPoint.x, oldPoint.y);
        feature->frame->Concat(turn);
        feature->frame->Translate2D(oldPoint.x, oldPoint.y);
        feature->Update();
        return 0;
    }
    case change::kSetRotation:
        // The angle is read before it is overwritten, so the record knows the one to return to.
        firstAngle = feature->frame->GetRotation2D();
        feature->SetRotation(secondAngle);
        return 0;
    default:
        return FeaturePairChange::ApplyByCode();
    }
}

void FeatureRectChange::SetRect(Fixed fx, Fixed fy, Fixed cx, Fixed cy)
{
    factorX = fx;
    factorY = fy;
    centreX = cx;
    centreY = cy;
    // A first kSetScale therefore removes the shear; the shear it finds is then kept here in its
    // place.
    keptShear = 0;
}

int FeatureRectChange::ApplyByCode()
{
    switch (code) {
    case change::kResize:
        // The original factors are saved for the undo path in Apply, which restores them for redo.
        // The reciprocals computed below serve an undo that has no saved frame: a factor of 2
        // becomes 0.5 about the same centre.
        keptFactors[0] = factorX;
        keptFactors[1] = factorY;
        feature->ScaleAbout(factorX, factorY, centreX, centreY);
        factorX = FixDiv(kFixedOne, factorX);
        factorY = FixDiv(kFixedOne, factorY);
        return 0;
    case change::kSetScale: {
        // The wanted values are copied out first because the members are about to receive the
        // present scale and shear, making this an exchange.
        const Fixed wantX = factorX, wantY = factorY, wantShear = keptShear;
        const FixedPoint2 present = feature->frame->GetScale2D();
        factorX = present.x;
        factorY = present.y;
        keptShear = feature->frame->GetShear2D();
        feature->frame->SetShear2D(wantShear);
        feature->SetScale(wantX, wantY);
        return 0;
    }
    default:
        return FeaturePairChange::ApplyByCode();
    }
}

// ---- Feature or surface ----

void FeatureWordChange::SetValues(const ModelColor& c, int16_t s)
{
    color = c;
    side = s;
}

// Exchanges colours: with blue in the record and red on the feature, the feature turns blue and
// the record holds red, so the next Apply turns it back. On a surface, the look does the restoring
// from the second Apply on.
int FeatureWordChange::Apply()
{
    if (feature != nullptr) {
        const ModelColor present = feature->GetColors();
        feature->SetColor(color, feature->GetOpacity());
        color = present;
        side = 1;
        return 0;
    }
    if (surface == nullptr)
        return -1;
    const ModelColor present = surface->GetColor(side);
    if (!ExchangeSurfaceLook(&look))
        surface->SetColor(color, surface->GetOpacity(), side);
    color = present;
    return 0;
}

void FeatureFlagChange::SetValues(TextureEntry* t, uint16_t s)
{
    texture = t;
    side = s;
}

int FeatureFlagChange::Apply()
{
    // The same exchange as for colour, with the texture entry's pointer as the value.
    if (feature != nullptr) {
        TextureEntry* present = feature->GetTexture();
        feature->SetTexture(texture);
        texture = present;
        side = 1;
        return 0;
    }
    if (surface == nullptr)
        return -1;
    TextureEntry* present = surface->GetTexture(side);
    if (!ExchangeSurfaceLook(&look))
        surface->SetTexture(texture, side);
    texture = present;
    return 0;
}

void FeatureShortChange::SetValues(uint16_t shade, uint16_t s)
{
    shading = shade;
    side = s;
}

int FeatureShortChange::Apply()
{
    if (feature != nullptr) {
        // Shading is a surface property here, so a feature target clears the values and still
        // counts as success.
        shading = 0;
        side = 0;
        return 0;
    }
    if (surface == nullptr)
        return -1;
    const uint8_t present = surface->GetShading(side);
    if (!ExchangeSurfaceLook(&look))
        surface->SetShading(uint8_t(shading), side);
    shading = present;
    // A surface may have no owner; when it has one, the object is rebuilt to take up the new
    // shading.
    if (ModelObject* o = surface->GetOwner())
        o->Rebuild();
    return 0;
}

int FeatureOpacityChange::Apply()
{
    if (feature != nullptr) {
        const uint16_t present = feature->GetOpacity();
        // The setter takes colours and opacity together, so the present colours are passed back
        // unchanged.
        feature->SetColor(feature->GetColors(), uint16_t(opacity));
        opacity = present;
        return 0;
    }
    if (surface == nullptr)
        return -1;
    const uint16_t present = surface->GetOpacity();
    if (!ExchangeSurfaceLook(&look))
        surface->SetColor(surface->GetColor(1), uint16_t(opacity), 1);
    opacity = present;
    return 0;
}

// ---- Feature only ----

int FeatureDepthChange::Apply()
{
    if (feature == nullptr || surface == nullptr)
        return -1;
    const int side = surface->FindFeatureSide(feature);
    const int32_t was = PlaceOf(surface, feature, side);
    // A known place is preferred to the step: to return from 3 to 2 the move is -1, whatever step
    // was first asked for. This holds even if that step was cut short at the end of the list.
    if (place >= 0 && was >= 0)
        surface->MoveFeature(feature, place - was, side);
    else
        surface->ShiftFeature(feature, step);
    place = was;
    step = -step;
    return 0;
}

int FeatureOrderChange::Apply()
{
    if (feature == nullptr || surface == nullptr)
        return -1;
    const int from = surface->FindFeatureSide(feature);
    // Side and place are read before the move, which changes both. A feature from side 0, place 2
    // leaves exactly those values in the record, so the next Apply sends it back there.
    const int32_t was = PlaceOf(surface, feature, from);
    surface->MoveFeatureToSide(feature, side);
    PutBack(surface, feature, side, place);
    place = was;
    side = from;
    return 0;
}

int FeatureShapeChange::Apply()
{
    if (feature == nullptr)
        return -1;
    // The record takes the shape it replaces, so a second Apply restores it.
    const uint16_t present = feature->shape;
    feature->SetShape(uint16_t(shape));
    shape = int16_t(present);
    return 0;
}

int FeatureStateChange::Apply()
{
    auto* f = dynamic_cast<DesignFeature*>(feature);
    if (feature == nullptr)
        return -1;
    // Hiding works on any surface feature, while the lock states below need a DesignFeature and
    // otherwise answer -1.
    if (code == change::kSetHidden || code == change::kClearHidden) {
        feature->hidden3D = code == change::kSetHidden ? 1 : 0;
        return 0;
    }
    int s = f != nullptr ? f->editFlags : 0;
    bool select = false;
    if (f == nullptr || !change::LockStateAfter(code, &s, &select))
        return -1;
    f->editFlags = uint8_t(s);
    SetMark(f, select ? 8 : 0);
    return 0;
}

int FeatureStateChange::Invert()
{
    // No former state is stored; undo is simply the opposite code.
    code = change::InverseState(code);
    return 0;
}

// After an applied delete the record may be the feature's last holder and then destroys it; after
// an add the feature is on its surface and outlives the record.
void FeatureAddDeleteChange::Destroy()
{
    // A feature that is on no surface belongs to the record.
    if (feature != nullptr && feature->owner == nullptr
        && (surface == nullptr || surface->FindFeatureSide(feature) < 0))
        feature->Destroy();
    feature = nullptr;
    FeatureChange::Destroy();
}

int FeatureAddDeleteChange::Apply()
{
    if (feature == nullptr || surface == nullptr)
        return -1;
    if (code == change::kAdd) {
        // Adding puts the feature at the end of its side, so PutBack has to follow to restore the
        // recorded place.
        surface->AddFeature(feature, side);
        PutBack(surface, feature, side, place);
        if (auto* d = dynamic_cast<DesignFeature*>(feature))
            d->PlaceInEditor(1);
        SetMark(feature, 8);
        return 0;
    }
    if (code == change::kDelete) {
        // Side and place can be found only while the feature is still listed. Recording them
        // before the removal lets a later add put it back exactly.
        side = surface->FindFeatureSide(feature);
        place = PlaceOf(surface, feature, side);
        surface->RemoveFeature(feature, side);
        SetMark(feature, 0);
        return 0;
    }
    return -1;
}

int FeatureAddDeleteChange::Invert()
{
    // The code alone changes, because a delete records the side and place that the add after it
    // needs.
    code = change::Swapped(code, change::kAdd, change::kDelete);
    return 0;
}

int FeatureBytesChange::Apply() { return SwapChangeBytes(feature, code, &bytes, &count, &absent); }

int FeatureSidesChange::Apply()
{
    if (code != change::kSides)
        return 0;
    if (feature == nullptr || feature->outline == nullptr)
        return -1;
    const int32_t present = feature->outline->GetCount();
    // Equal counts need no work, fewer than three corners make no polygon, and an empty outline
    // has no first point to build from. These cases succeed and leave count as it was.
    if (present == count || count < 3 || present < 1)
        return 0;
    FixedPoint2 first = {0, 0};
    feature->outline->GetItem(0, &first);
    // The new polygon is built around 0, 0 from the old first point. A six-sided outline with
    // count 8 becomes eight-sided and the record keeps 6 for the next Apply.
    MakeRegularPolygon(feature->outline, 0, 0, first.x, first.y, count);
    feature->Update();
    count = present;
    return 0;
}

ChangeRecord* MakeFeatureChangeRecord(int32_t code)
{
    using namespace change;
    // Pairs each record class with the codes it serves. A code newly handled in a class's Apply
    // must also be accepted by its entry here, or no record of that class is made for it.
    return NewRecordServing<Serves<FeaturePairChange, MovesPoints>,
        Serves<FeatureQuadChange, Turns>, Serves<FeatureRectChange, Scales>,
        Serves<FeatureWordChange, kColor>, Serves<FeatureFlagChange, kTexture>,
        Serves<FeatureShortChange, kShading>, Serves<FeatureOpacityChange, kOpacity>,
        Serves<FeatureDepthChange, kDepth>, Serves<FeatureOrderChange, kOrder>,
        Serves<FeatureShapeChange, kShapeKind>, Serves<FeatureStateChange, ChangesState>,
        Serves<FeatureAddDeleteChange, AddsOrDeletes>, Serves<FeatureBytesChange, SwapsBytes>,
        Serves<FeatureSidesChange, kSides>>(code);
}
