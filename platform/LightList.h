// The list of lights, owning its lights, with the illumination arithmetic.
#pragma once

#include <cstdint>

#include "platform/Fixed.h"
#include "platform/PtrList.h"

class Light;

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
