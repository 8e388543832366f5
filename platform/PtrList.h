// A DynArray of pointers to objects it owns; subclasses say how one item is freed.
#pragma once

#include <cstdint>

#include "platform/DynArray.h"

class PtrList : public DynArray {
public:
    using DynArray::Append;
    using DynArray::Init;
    // Empty, one pointer per element, growth step 4.
    int Init();
    // Frees every item (first item first), then the list itself.
    void DeleteAll();
    // The new item's index, or a negative array code.
    int Append(void* item) { return DynArray::Append(&item); }
    // Removes the first element equal to the pointer; nothing when absent.
    void Remove(void* item);
    // Null when the index is out of range.
    void* GetAt(int32_t index) const;

protected:
    // How one item is freed.
    virtual void DeleteItem(void* item) = 0;
};
