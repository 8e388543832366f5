#include "model/ValueChange.h"

#include <new>

#include "platform/DynArray.h"

void ValueChange::Init()
{
    ChangeRecord::Init();
    list = nullptr;
    marker = nullptr;
    offset = 0;
    markerType = 0;
    axes = 0;
    orientation = 0;
}

void ValueChange::Destroy()
{
    // A guide taken off its list lives only here. The check keeps a record whose apply never
    // ran (or failed) from freeing a marker that the list still holds.
    if (code == 44 && marker != nullptr && (list == nullptr || list->Find(&marker) < 0))
        delete marker;
    marker = nullptr;
    ChangeRecord::Destroy();
}

void ValueChange::SetTargetFor(void* target, void*) { marker = static_cast<RulerMarker*>(target); }

void ValueChange::SetAxes(uint8_t axesValue, uint8_t orientationValue, int32_t type)
{
    axes = axesValue;
    orientation = orientationValue;
    markerType = type;
}

int ValueChange::Apply()
{
    if (marker == nullptr)
        return 0;
    switch (code) {
    case 21:
        if (axes == 1 || axes == 3)
            marker->x = FixAdd(marker->x, offset);
        if (axes == 2 || axes == 3)
            marker->y = FixAdd(marker->y, offset);
        break;
    case 43:
        if (list != nullptr)
            list->Append(&marker);
        break;
    case 44:
        if (list != nullptr) {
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
    if (code == 21)
        offset = FixNegate(offset);
    else if (code == 43)
        code = 44;
    else if (code == 44)
        code = 43;
    return 0;
}

ChangeRecord* ValueChange::Clone() const
{
    auto* r = new (std::nothrow) ValueChange();
    if (r != nullptr) {
        r->Init();
        CopyBaseTo(r);
        r->list = list;
        r->offset = offset;
        r->markerType = markerType;
        r->axes = axes;
        r->orientation = orientation;
    }
    return r;
}

ChangeRecord* MakeValueChangeRecord(int32_t code)
{
    if (code == 21 || code == 43 || code == 44)
        return new (std::nothrow) ValueChange();
    return nullptr;
}
