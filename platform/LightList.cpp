/*
 * Stores lights, streams them and works out how they light a surface. Transfer carries the lights,
 * while TransferEnabled carries their on flags as a separate record; when reading, it only sets
 * flags on lights already in the list, so the lights must be read first. Illuminate adds up the
 * enabled lights for each channel, and ShadeIndex turns its result for a white surface into a
 * place on a shade ramp.
 */
#include "platform/LightList.h"

#include <new>

#include "platform/ChunkStream.h"
#include "platform/Light.h"

LightList* LightList::Create()
{
    LightList* list = new (std::nothrow) LightList();
    if (list != nullptr && list->Init() != 0) {
        delete list;
        return nullptr;
    }
    return list;
}

void LightList::DeleteItem(void* item) { delete static_cast<Light*>(item); }

int LightList::Transfer(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    if (stream->IsWriting() == 1) {
        uint16_t count = uint16_t(GetCount());
        int r = stream->TransferValue(&count, kValueInt16);
        for (int32_t i = 0; r == 0 && i < count; i++)
            r = GetLight(i)->Transfer(stream);
        return r;
    }
    uint16_t count = 0;
    int r = stream->TransferValue(&count, kValueInt16);
    for (int32_t i = 0; r == 0 && i < count; i++) {
        Light* light = new (std::nothrow) Light();
        if (light == nullptr)
            return -4;
        r = light->Transfer(stream);
        // The list owns the light only once Append succeeds; before that a failure deletes it
        // here. Lights read earlier stay in the list.
        if (r == 0 && PtrList::Append(light) < 0)
            r = -4;
        if (r != 0)
            delete light;
    }
    return r;
}

int LightList::TransferEnabled(ChunkStream* stream)
{
    if (stream == nullptr)
        return -1;
    uint16_t count = uint16_t(GetCount());
    int r = stream->TransferValue(&count, kValueInt16);
    if (stream->IsWriting() == 1) {
        for (int32_t i = 0; r == 0 && i < count; i++) {
            uint16_t flag = GetLight(i)->enabled != 0 ? 1 : 0;
            r = stream->TransferValue(&flag, kValueInt16);
        }
        return r;
    }
    // Flags beyond the lights that exist are left unread.
    for (int32_t i = 0; r == 0 && i < count && i < GetCount(); i++) {
        uint16_t flag = 0;
        r = stream->TransferValue(&flag, kValueInt16);
        if (r == 0)
            GetLight(i)->enabled = int16_t(flag & 1);
    }
    return r;
}

void LightList::CopyTo(LightList* other) const
{
    if (other == nullptr)
        return;
    for (int32_t i = 0; i < GetCount(); i++) {
        Light* copy = GetLight(i)->Copy();
        if (other->PtrList::Append(copy) < 0)
            delete copy;
    }
}

void LightList::Illuminate(uint16_t out[3], const uint16_t base[3], const int16_t normal[3]) const
{
    // 64-bit sums and dot product: lights of any length and any number add up without wrapping.
    uint64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < GetCount(); i++) {
        const Light* light = GetLight(i);
        if (light == nullptr || light->enabled == 0)
            continue;
        // 0x10000 is full strength. A direction and a normal that are parallel and both 256 long
        // give 256 * 256, the same number, so the dot product needs no scaling.
        int64_t e = 0x10000;
        if (!light->IsAmbient())
            e = int64_t(light->direction[0]) * normal[0] + int64_t(light->direction[1]) * normal[1]
                + int64_t(light->direction[2]) * normal[2];
        if (e < 0)
            e = 0;
        for (int c = 0; c < 3; c++) {
            // A base of 0xFFFF under a colour of 0x8000 gives 32767, which full strength passes on
            // unchanged.
            uint32_t scaled = (uint32_t(base[c]) * light->color[c]) >> 16;
            sum[c] += (uint64_t(scaled) * uint64_t(e)) >> 16;
        }
    }
    // Clamping waits until the lights are summed, so their order does not matter.
    for (int c = 0; c < 3; c++)
        out[c] = sum[c] >= 0x10000 ? 0xFFFF : uint16_t(sum[c]);
}

void LightList::ShadeIndex(Fixed* out, int32_t levels, const int16_t normal[3]) const
{
    static const uint16_t white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    uint16_t lit[3];
    Illuminate(lit, white, normal);
    // The weights add up to 1, so g runs from 0 to 65535. With 16 levels, 65535 gives index 0,
    // 32767 about 7.5 and 0 gives 15.
    double g = 0.299 * lit[0] + 0.587 * lit[1] + 0.114 * lit[2];
    double top = double(levels - 1);
    *out = DoubleToFixed(top - g / 65535.0 * top);
}
