// What a change record does: the edit codes that pick a record's class by its group's kind and
// that the records' apply and invert switch on. Codes 10, 14, 16, 24 and 28 make no record.
#pragma once

#include <cstdint>
#include <utility>

namespace change {

enum Code : int16_t {
    kMoveBy = 1, // move by an offset (new minus old)
    kRotate = 2, // rotate: an object by three angles about a centre, a feature by one
    kColor = 3, // colour of a side (objects: with the opacity word)
    kAdd = 4, // add to the model (inverse kDelete)
    kDelete = 5, // delete from the model (inverse kAdd)
    kInsertPoint = 6, // insert an outline point after the sub-index (inverse kRemovePoint)
    kRemovePoint = 7, // remove the outline point at the sub-index (inverse kInsertPoint)
    kMoveEdge = 8, // move the outline edge with the sub-index by the offset
    kMovePoint = 9, // move the outline point with the sub-index by the offset
    kMoveBottom = 11, // move the bottom end of an extrusion by the offset
    kConnect = 12, // connect a surface to a surface of another object (inverse kDisconnect)
    kSweep = 13, // sweep style and segment count of an extrusion
    kHide = 15, // hide and deselect (inverse kShow)
    kMoveOrigin = 17, // move the object's origin by the offset, its shape staying in place
    kMoveTop = 18, // move the top end of an extrusion by the offset
    kDisconnect = 19, // disconnect surfaces; reached only by inverting kConnect
    kSetRotation = 20, // set the rotation (object: three angles; feature: one angle)
    kMoveMarker = 21, // move a ruler marker (rulers only)
    kShapeKind = 22, // extrusion type of an object; shape kind of a feature
    kOwner = 23, // move the object into another group
    kSetEnds = 25, // set both ends of an extrusion on its axis
    kShow = 26, // show and select (inverse kHide)
    kFlip = 27, // flip the object
    kSkew = 29, // set the four end offsets
    kResize = 30, // resize by scale factors
    kSetScale = 31, // set the scale
    kOpacity = 32, // opacity word of a feature or surface
    kDepth = 33, // move a feature forward or back on its surface
    kOrder = 34, // position of a feature in its surface's list
    kNameBytes = 35, // name bytes
    kDataBytes = 36, // data bytes
    kSetSlice = 37, // change a slice
    kReverseSlice = 38, // reverse a slice (its plane negated)
    kAddSlice = 39, // add a slice (inverse kRemoveSlice)
    kRemoveSlice = 40, // remove a slice (inverse kAddSlice)
    kLock = 41, // lock and deselect (inverse kUnlock)
    kUnlock = 42, // unlock and select (inverse kLock)
    kAddGuide = 43, // add a guide marker to a ruler's list (rulers only)
    kRemoveGuide = 44, // take a guide marker out of it (rulers only)
    kSetHidden = 45, // set the hidden word (inverse kClearHidden)
    kClearHidden = 46, // clear the hidden word (inverse kSetHidden)
    kSides = 47, // number of sides of a regular outline
    kLevels = 48, // number of segments (levels) of an extrusion
    kTexture = 49, // texture of a side
    kShading = 50, // shading (flat or smooth) of a side
    kLockFlag = 51, // set lock flag 4 and deselect; no inverse
    kFirst = kMoveBy,
    kLast = kLockFlag,
};

// The state code that undoes `code` (hide and show, lock and unlock, the hidden word set and
// cleared); any other code stays as it is.
constexpr int16_t InverseState(int16_t code)
{
    constexpr int16_t pairs[][2] = {{kHide, kShow}, {kLock, kUnlock}, {kSetHidden, kClearHidden}};
    for (const auto& p : pairs) {
        if (code == p[0])
            return p[1];
        if (code == p[1])
            return p[0];
    }
    return code;
}

// The other code of the pair a-b (add and delete, connect and disconnect); any other code stays.
constexpr int16_t Swapped(int16_t code, int16_t a, int16_t b)
{
    return code == a ? b : code == b ? a : code;
}

// The codes one record class serves in every family that has them.
constexpr bool MovesPoints(int32_t code)
{
    return code == kMoveBy || code == kInsertPoint || code == kRemovePoint || code == kMoveEdge
        || code == kMovePoint || code == kMoveOrigin;
}
constexpr bool Turns(int32_t code) { return code == kRotate || code == kSetRotation; }
constexpr bool Scales(int32_t code) { return code == kResize || code == kSetScale; }
constexpr bool AddsOrDeletes(int32_t code) { return code == kAdd || code == kDelete; }
constexpr bool SwapsBytes(int32_t code) { return code == kNameBytes || code == kDataBytes; }
constexpr bool ChangesState(int32_t code)
{
    return code == kHide || code == kShow || code == kLock || code == kUnlock || code == kSetHidden
        || code == kClearHidden || code == kLockFlag;
}

// Inserting the point after the sub-index is undone by removing the point that follows it, and
// the other way round. False for the other codes, which stay.
constexpr bool InvertPointEdit(int16_t* code, int16_t* subIndex)
{
    if (*code == kInsertPoint) {
        *code = kRemovePoint;
        *subIndex = int16_t(*subIndex + 1);
        return true;
    }
    if (*code == kRemovePoint) {
        *code = kInsertPoint;
        *subIndex = int16_t(*subIndex - 1);
        return true;
    }
    return false;
}

// A turn by angles is undone by the opposite angles, a set rotation by the one its apply kept in
// `first`. False for the other codes.
template <class Angles, class Negate>
bool InvertTurn(int32_t code, bool* inverted, Angles* first, Angles* second, Negate negate)
{
    if (code == kRotate) {
        *inverted = !*inverted;
        *first = negate(*first);
        *second = negate(*second);
        return true;
    }
    if (code == kSetRotation) {
        std::swap(*first, *second);
        return true;
    }
    return false;
}

// A lock state (1 locked, 2 hidden) after a hide, show, lock or unlock; what is shown or unlocked
// is selected. False for the other codes.
constexpr bool LockStateAfter(int32_t code, int* state, bool* select)
{
    *select = code == kShow || code == kUnlock;
    switch (code) {
    case kHide:
        *state |= 2;
        return true;
    case kShow:
        *state ^= 2;
        return true;
    case kLock:
        *state |= 1;
        return true;
    case kUnlock:
        *state ^= 1;
        return true;
    default:
        return false;
    }
}

} // namespace change
