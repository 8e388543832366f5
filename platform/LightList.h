// The owning pointer list and the list of lights built on it, with the illumination arithmetic.
#pragma once

#include <cstdint>

#include "platform/DynArray.h"
#include "platform/Fixed.h"

class Light;

// A DynArray of pointers to objects it owns.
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

class LightList : public PtrList {
public:
    // A new empty list on the heap.
    static LightList* Create();

    // u16 count, then each light's record; reading appends after the lights already there.
    int Transfer(ChunkStream* stream) override;
    // u16 count, then one u16 per light (1 on, 0 off).
    int TransferEnabled(ChunkStream* stream);
    // Appends to other a new copy of each light, in order.
    void CopyTo(LightList* other) const;

    Light* GetLight(int32_t index) const { return static_cast<Light*>(GetAt(index)); }

    // The lit colour of base under every enabled light on a normal of length 256.
    void Illuminate(uint16_t out[3], const uint16_t base[3], const int16_t normal[3]) const;
    // The shade index 0 (full light) .. levels - 1 (dark) of a normal under white.
    void ShadeIndex(Fixed* out, int32_t levels, const int16_t normal[3]) const;

protected:
    void DeleteItem(void* item) override;
};
