/*
 * Keeps the camera's position, angles, render options and containing space in step with one
 * another. A changed angle goes through UpdateTrig to the sines, a changed position goes through
 * FindSpaceFromHere to the space and its touching list, and both end in Bump, which marks the
 * world as changed. SetPosition, SetAngles and Level do none of this when nothing differs. The
 * space search starts from the last space found, so a small move needs only a short climb or
 * descent. The module lists at the end belong to no single observer.
 */
#include "walkview/Observer.h"

#include <cmath>

#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/World.h"
#include "walkview/ObserverView.h"

namespace {

int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

// Whole units, half up.
int16_t RoundFixed(Fixed v) { return int16_t((v >> 16) + ((v & 0xFFFF) >= 0x8000 ? 1 : 0)); }

ModelObject* ObjectOf(const RenderNode* node) { return node ? node->GetOwner() : nullptr; }
bool IsHidden(const RenderNode* node)
{
    ModelObject* o = ObjectOf(node);
    return o != nullptr && o->hidden != 0;
}
// The first entry of the object's node list wins; the renderNode field serves when that list is
// empty.
RenderNode* NodeOf(const ModelObject* o)
{
    if (o == nullptr)
        return nullptr;
    if (o->CountRenderNodes() > 0)
        return o->GetRenderNode(0);
    return o->renderNode;
}

} // namespace

Observer::~Observer()
{
    delete view_;
    if (touchingSpaces)
        touchingSpaces->Destroy();
    if (viewCorners)
        viewCorners->Destroy();
    if (scratchIndices)
        scratchIndices->Destroy();
    if (scratchPoints)
        scratchPoints->Destroy();
    FreeProjectionTables();
}

void Observer::Bump()
{
    if (world)
        world->BumpChangeStamp();
}

int Observer::Init(World* w)
{
    world = w;
    SetRenderFlags(0);
    x = y = z = 0;
    roll = pitch = heading = 0;
    UpdateTrig();
    // FindContainingSpace below fills this list from the zeroed position, so both have to be ready
    // first.
    touchingSpaces = DynArray::Create(0, sizeof(RenderNode*), 4);
    if (touchingSpaces == nullptr)
        return kArrayNoMemory;
    FindContainingSpace();
    lens = film = projDistance = 0;
    if (AllocProjectionTables() != 0)
        return kArrayNoMemory;
    halfWidth = halfHeight = 0;
    viewCorners = DynArray::Create(4, 8, 4);
    sideShiftA = sideShiftB = vertShiftA = vertShiftB = 0;
    sideNorm = vertNorm = edgeX = edgeY = 0;
    guardShiftA = guardShiftB = guardNorm = 0;
    frameTime = 0;
    interrupted = nodeCounter = interruptible = 0;
    scratchIndices = DynArray::Create(0, 2, 4);
    scratchPoints = DynArray::Create(0, sizeof(CameraPoint), 4);
    if (viewCorners == nullptr || scratchIndices == nullptr || scratchPoints == nullptr)
        return kArrayNoMemory;
    return 0;
}

void Observer::Destroy() { delete this; }

void Observer::UpdateTrig()
{
    // Angles are negated and wrapped to 256 steps, and a cosine is the sine a quarter turn (64)
    // further on. Heading 64 reads entry 192 for the sine and entry 0 for the cosine.
    sinRoll = kObserverSine[(-roll) & 255];
    cosRoll = kObserverSine[(64 - roll) & 255];
    sinPitch = kObserverSine[(-pitch) & 255];
    cosPitch = kObserverSine[(64 - pitch) & 255];
    sinHeading = kObserverSine[(-heading) & 255];
    cosHeading = kObserverSine[(64 - heading) & 255];
}

void Observer::SetPosition(const int16_t p[3])
{
    if (p[0] == x && p[1] == y && p[2] == z)
        return;
    x = p[0];
    y = p[1];
    z = p[2];
    FindSpaceFromHere();
    Bump();
}

void Observer::SetPositionFixed(Fixed px, Fixed py, Fixed pz)
{
    // Half up means that 2.5 becomes 3 and -2.5 becomes -2.
    int16_t p[3] = {RoundFixed(px), RoundFixed(py), RoundFixed(pz)};
    SetPosition(p);
}

void Observer::SetAngles(int16_t r, int16_t p, int16_t h)
{
    // Wrapped before the comparison, so 256 counts as 0 and -1 is stored as 255.
    r &= 255;
    p &= 255;
    h &= 255;
    if (r == roll && p == pitch && h == heading)
        return;
    roll = r;
    pitch = p;
    heading = h;
    UpdateTrig();
    Bump();
}

// The angle fields get whole steps while the sines keep the fraction, until the next UpdateTrig
// puts table values back. Unchanged angles are not skipped, since the fraction can differ where
// the fields do not.
void Observer::SetAnglesExact(Fixed r, Fixed p, Fixed h)
{
    const Fixed in[3] = {r, p, h};
    int16_t* angle[3] = {&roll, &pitch, &heading};
    int16_t* sines[3] = {&sinRoll, &sinPitch, &sinHeading};
    int16_t* cosines[3] = {&cosRoll, &cosPitch, &cosHeading};
    for (int i = 0; i < 3; i++) {
        *angle[i] = int16_t(RoundFixed(in[i]) & 255);
        // 128 units are half a turn, so 64 gives minus a quarter turn and a sine of -1, stored as
        // -32768.
        double rad = -(in[i] / 65536.0) / 128.0 * 3.141592653589793;
        // 1.0 has no 1.15 form: the nearest is 32767.
        auto store = [](double v) {
            double f = std::floor(v * 32768.0 + 0.5);
            if (f > 32767.0)
                return int16_t(32767);
            return int16_t(f);
        };
        *sines[i] = store(std::sin(rad));
        *cosines[i] = store(std::cos(rad));
    }
    Bump();
}

void Observer::Level()
{
    if (pitch == 0 && roll == 0)
        return;
    pitch = roll = 0;
    UpdateTrig();
    Bump();
}

void Observer::Move(int forward, int side, int up, int dHeading, int dPitch, int dRoll)
{
    const int8_t* s = kObserverStep;
    int h = heading;
    int32_t dx = 0, dy = 0;
    // The heading from before the turn is used. At heading 0, forward reads entries 128 and 64,
    // the sines of a half and a quarter turn, so the step goes along +y. Adding 64 before the
    // shift rounds to the nearest unit.
    if (forward != 0) {
        dx += (int32_t(forward) * s[(h + 128) & 255] + 64) >> 7;
        dy += (int32_t(forward) * s[(h + 64) & 255] + 64) >> 7;
    }
    if (side != 0) {
        dx += (int32_t(side) * s[(h + 64) & 255] + 64) >> 7;
        dy -= (int32_t(side) * s[(h + 128) & 255] + 64) >> 7;
    }
    if (dx == 0 && dy == 0 && up == 0 && dHeading == 0 && dPitch == 0 && dRoll == 0)
        return;
    // Stops at the end of the 16-bit range: 32760 + 20 gives 32767 and does not wrap to the far
    // side.
    x = Clamp16(int32_t(x) + dx);
    y = Clamp16(int32_t(y) + dy);
    z = Clamp16(int32_t(z) + up);
    heading = int16_t((heading + dHeading) & 255);
    pitch = int16_t((pitch + dPitch) & 255);
    roll = int16_t((roll + dRoll) & 255);
    UpdateTrig();
    FindSpaceFromHere();
    Bump();
}

void Observer::SetRenderFlags(int word)
{
    // Only the low 14 bits are kept. Five of them are repeated in drawFlags at other places:
    // frames and fills (0x18) give 4 + 8 = 12.
    for (int k = 0; k < 14; k++)
        renderOption[k] = uint8_t((word >> k) & 1);
    int16_t f = 0;
    if (word & kRenderFills)
        f |= 8;
    if (word & kRenderFrames)
        f |= 4;
    if (word & kRenderDither)
        f |= 0x10;
    if (word & kRenderMeasureBounds)
        f |= 0x20;
    if (word & kRenderSmoothShading)
        f |= 0x40;
    drawFlags = f;
    Bump();
}

int Observer::GetRenderFlags(int mask) const
{
    int word = 0;
    for (int k = 0; k < 14; k++)
        if (renderOption[k])
            word |= 1 << k;
    return word & mask;
}

void Observer::FindContainingSpace()
{
    space = world && world->root ? NodeOf(world->root) : nullptr;
    FindSpaceFromHere();
    Bump();
}

void Observer::FindSpaceFromHere()
{
    const int16_t p[3] = {x, y, z};
    // Climb to a visible space that holds the point; the root holds every point.
    while (space != nullptr) {
        ModelObject* o = ObjectOf(space);
        if (o == nullptr)
            break;
        if (o->ClassifyPoint(p) == kPointInside && o->hidden == 0)
            break;
        ModelObject* owner = o->GetOwner();
        RenderNode* up = NodeOf(owner);
        // With no owner to climb to, space stays where it is, even if it is hidden.
        if (up == nullptr || up == space)
            break;
        space = up;
    }
    if (space == nullptr || touchingSpaces == nullptr)
        return;
    for (;;) {
        // Emptied before each search, so that in the end it holds only what the last search put
        // there.
        touchingSpaces->SetCount(0);
        ModelObject* o = ObjectOf(space);
        if (o == nullptr)
            break;
        RenderNode* found = o->FindSpaceAt(p, touchingSpaces);
        if (found == nullptr || IsHidden(found) || found == space)
            break;
        space = found;
    }
    // Runs backwards, so a removal does not shift items still to be looked at.
    for (int32_t i = touchingSpaces->GetCount() - 1; i >= 0; i--) {
        RenderNode* node = nullptr;
        touchingSpaces->GetItem(i, &node);
        if (IsHidden(node))
            touchingSpaces->RemoveAt(i);
    }
}

// ---- The module lists ----

DynArray* g_observerLists[kObserverListCount] = {};

int InitObserverLists()
{
    for (int i = 0; i < kObserverListCount; i++) {
        // Lists already made are kept, so a second call does no harm, but a failure frees those as
        // well.
        if (g_observerLists[i] != nullptr)
            continue;
        g_observerLists[i] = DynArray::Create(0, i < 4 ? 8 : 4, 4);
        if (g_observerLists[i] == nullptr) {
            FreeObserverLists();
            return kArrayNoMemory;
        }
        g_observerLists[i]->Lock();
    }
    return 0;
}

void FreeObserverLists()
{
    for (auto& list : g_observerLists) {
        if (list == nullptr)
            continue;
        // Locks are undone down to zero before the list goes, the one from InitObserverLists
        // included.
        while (list->GetLockCount() > 0)
            list->Unlock();
        list->Destroy();
        list = nullptr;
    }
}

int CountedList::Init()
{
    counter = 0;
    return DynArray::Init(0, 4, 4);
}
