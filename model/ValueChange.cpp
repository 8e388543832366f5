/*
 * Undoable edits of ruler markers: a record shifts a marker by an offset, or adds a guide to a
 * list or takes it off. Apply carries out what `code` says and Invert turns the record into its
 * opposite, so Invert followed by Apply takes an applied edit back. List and record share the
 * guide by pointer, so `code` and the list together decide who frees it.
 */
#include "model/ValueChange.h"

#include <new>

#include "platform/DynArray.h"
#include "platform/PreferenceGroups.h"

void RulerMarker::Init()
{
    position = 0;
    secondPosition = 0;
    colour = RGB16{0, 0, 0};
    kind = kGuide;
    axis = 0;
}

// The preferences keep a document's guides in this very form: one reading serves both.
int RulerMarker::Transfer(ChunkStream* stream)
{
    RulerMarkerData data;
    data.position = position;
    data.colour = colour;
    data.axis = axis;
    const int r = data.Transfer(stream);
    // Going through a local copy leaves the marker as it was when the transfer fails partway.
    if (r == 0) {
        position = data.position;
        colour = data.colour;
        axis = data.axis;
    }
    return r;
}

void ValueChange::Init()
{
    ChangeRecord::Init();
    list = nullptr;
    marker = nullptr;
    offset = 0;
    markerKind = 0;
    part = 0;
    axis = 0;
}

// An undone add has become kRemoveGuide, so its guide is freed here too; an undone removal is
// kAddGuide again and leaves the guide to the list.
void ValueChange::Destroy()
{
    // A guide taken off its list lives only here. The check keeps a record whose apply never
    // ran (or failed) from freeing a marker that the list still holds.
    if (code == change::kRemoveGuide && marker != nullptr
        && (list == nullptr || list->Find(&marker) < 0))
        delete marker;
    marker = nullptr;
    ChangeRecord::Destroy();
}

void ValueChange::SetTargetFor(void* target, void*) { marker = static_cast<RulerMarker*>(target); }

void ValueChange::SetTarget(uint8_t partValue, uint8_t axisValue, int32_t changeKind)
{
    part = partValue;
    axis = axisValue;
    markerKind = changeKind;
}

int ValueChange::Apply()
{
    if (marker == nullptr)
        return 0;
    switch (code) {
    case change::kMoveMarker:
        // With positions 10 and 30 and offset 5, part 1 gives 15 and 30, part 3 gives 15 and 35.
        if (part == 1 || part == 3)
            marker->position = FixAdd(marker->position, offset);
        if (part == 2 || part == 3)
            marker->secondPosition = FixAdd(marker->secondPosition, offset);
        break;
    case change::kAddGuide:
        // A guide put back goes to the end of the list, not to its former index.
        if (list != nullptr)
            list->Append(&marker);
        break;
    case change::kRemoveGuide:
        if (list != nullptr) {
            // The list holds pointers, so this finds the very marker, not another at the same
            // position.
            int index = list->Find(&marker);
            if (index >= 0)
                list->RemoveAt(index);
        }
        break;
    default:
        break;
    }
    return 0;
}

int ValueChange::Invert()
{
    if (code == change::kMoveMarker)
        offset = FixNegate(offset);
    else if (code == change::kAddGuide)
        code = change::kRemoveGuide;
    else if (code == change::kRemoveGuide)
        code = change::kAddGuide;
    return 0;
}

ChangeRecord* MakeValueChangeRecord(int32_t code)
{
    if (code == change::kMoveMarker || code == change::kAddGuide || code == change::kRemoveGuide)
        return new (std::nothrow) ValueChange();
    return nullptr;
}
