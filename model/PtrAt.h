// Reading a pointer kept in a DynArray of pointers.
#pragma once

#include <cstdint>

#include "platform/DynArray.h"

// The pointer at `i`, or null when the list is missing or `i` lies outside it.
template <typename T>
T* PtrAt(const DynArray* list, int32_t i)
{
    T* p = nullptr;
    if (list != nullptr && i >= 0 && i < list->GetCount())
        list->GetItem(i, &p);
    return p;
}
