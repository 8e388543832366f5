// Field transfers shared by the preference groups, the observer record and the preferences form.
#pragma once

#include <cstdint>

#include "platform/ChunkStream.h"
#include "platform/ColorEnvironment.h"
#include "platform/Fixed.h"
#include "platform/Stream.h"

namespace preference_fields {

// A colour that could not be read whole keeps its value.
inline int TransferColour(ChunkStream* s, RGB16* c)
{
    if (s->IsWriting() == 1)
        return Stream::TransferByCode(s, c, kRecordColour24);
    RGB16 read = *c;
    int r = Stream::TransferByCode(s, &read, kRecordColour24);
    if (r == 0)
        *c = read;
    return r;
}

inline int TransferTriple(ChunkStream* s, FixedPoint3* p)
{
    return Stream::TransferByCode(s, p, kRecordFixedPoint3);
}

inline int TransferInt16(ChunkStream* s, int16_t* v) { return s->TransferValue(v, kValueInt16); }

inline int TransferInt32(ChunkStream* s, int32_t* v) { return s->TransferValue(v, kValueInt32); }

inline Fixed FromInt(int32_t v) { return Fixed(uint32_t(v) << 16); }

} // namespace preference_fields
