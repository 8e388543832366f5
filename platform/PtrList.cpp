/*
 * Stores pointers as DynArray elements and frees them through DeleteItem, which subclasses supply.
 */
#include "platform/PtrList.h"

int PtrList::Init() { return DynArray::Init(0, int32_t(sizeof(void*)), 4); }

void PtrList::DeleteAll()
{
    for (int32_t i = 0; i < GetCount(); i++)
        DeleteItem(GetAt(i));
    Destroy();
}

void PtrList::Remove(void* item)
{
    for (int32_t i = 0; i < GetCount(); i++) {
        if (GetAt(i) == item) {
            // DeleteItem is not called, so the removed object stays the caller's to free.
            RemoveAt(i);
            return;
        }
    }
}

void* PtrList::GetAt(int32_t index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    void* item = nullptr;
    GetItem(index, &item);
    return item;
}
