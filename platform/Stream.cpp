/*
 * Moves small fixed-layout records between memory and a ChunkStream, with one routine serving both
 * directions: the stream's mode decides whether a value is stored or filled in. TransferByCode
 * picks the layout from the record kind, and the helpers break each record into 16-bit, 32-bit or
 * byte transfers. A non-zero result from the stream ends the record at once and is handed back, so
 * a failed read can leave a record partly filled.
 */
#include "platform/Stream.h"

#include <cstring>

#include "platform/ChunkStream.h"

namespace {

int TransferStreamInt16(ChunkStream* s, int16_t* v) { return s->TransferValue(v, kValueInt16); }

// Stored as its high half, then its low half: the bytes of the big-endian int32.
int TransferFixed(ChunkStream* s, int32_t* v)
{
    // The value 0x00018000 goes out as 0x0001, then 0x8000.
    if (s->IsWriting() == 1) {
        int16_t high = int16_t(uint32_t(*v) >> 16);
        int16_t low = int16_t(uint32_t(*v) & 0xFFFF);
        int r = TransferStreamInt16(s, &high);
        if (r == 0)
            r = TransferStreamInt16(s, &low);
        return r;
    }
    // When this succeeds it has delivered the whole value; otherwise the halves are read one at a
    // time.
    if (s->ReadHalvesFromWindow(v))
        return 0;
    // Each half is merged as soon as it arrives: a failure on the first leaves the value
    // untouched, one on the second leaves the new high half with the old low half.
    int16_t high = 0;
    int r = TransferStreamInt16(s, &high);
    if (r != 0)
        return r;
    *v = int32_t((uint32_t(uint16_t(high)) << 16) | (uint32_t(*v) & 0xFFFF));
    int16_t low = 0;
    r = TransferStreamInt16(s, &low);
    if (r != 0)
        return r;
    *v = int32_t((uint32_t(*v) & 0xFFFF0000u) | uint16_t(low));
    return 0;
}

// Only the low 16 bits go to the stream; reading keeps the high half as it was.
int TransferLow16(ChunkStream* s, int32_t* v)
{
    // A coordinate of -5 is stored as 0xFFFB. Read into a zeroed int32 it becomes 65531, which
    // SignExtend16 turns back into -5.
    int16_t low = int16_t(uint32_t(*v) & 0xFFFF);
    int r = TransferStreamInt16(s, &low);
    if (r == 0 && s->IsWriting() != 1)
        *v = int32_t((uint32_t(*v) & 0xFFFF0000u) | uint16_t(low));
    return r;
}

template <typename T, typename F>
int TransferEach(ChunkStream* s, void* record, int n, F one)
{
    // The record must be n values of type T lying side by side; elements before a failing one keep
    // what they received.
    T* values = static_cast<T*>(record);
    int r = 0;
    for (int i = 0; i < n && r == 0; i++)
        r = one(s, &values[i]);
    return r;
}

int TransferPackedColour(ChunkStream* s, uint16_t* channels, bool four)
{
    uint32_t value = 0;
    if (s->IsWriting() == 1) {
        // Only the high byte of each channel is kept: 0x1234, 0x5678, 0x9ABC pack to 0x0012569A
        // and read back as 0x1200, 0x5600, 0x9A00. The fourth channel, when used, takes the top
        // byte.
        value = uint32_t(channels[0] & 0xFF00) << 8 | (channels[1] & 0xFF00)
            | (channels[2] & 0xFF00) >> 8;
        if (four)
            value |= uint32_t(channels[3] & 0xFF00) << 16;
        return s->TransferValue(&value, kValueInt32);
    }
    int r = s->TransferValue(&value, kValueInt32);
    channels[0] = uint16_t((value >> 8) & 0xFF00);
    channels[1] = uint16_t(value & 0xFF00);
    channels[2] = uint16_t((value << 8) & 0xFF00);
    if (four)
        channels[3] = uint16_t((value >> 16) & 0xFF00);
    return r;
}

// Length byte, text, and a pad byte when the length is even, so the whole is even.
int TransferPadding(ChunkStream* s, uint8_t length)
{
    // A length of 3 takes 1 + 3 = 4 bytes without a pad; a length of 4 takes 1 + 4 + 1 = 6.
    if (length & 1)
        return 0;
    uint8_t pad = 0;
    return s->TransferValue(&pad, kValueByte);
}

int TransferPString(ChunkStream* s, uint8_t* record)
{
    int r = s->TransferValue(record, kValueByte);
    // By now record[0] holds the length in either direction. At most 255, it fits the 256-byte
    // buffer behind the length byte; no terminator is added.
    if (r == 0)
        r = s->TransferBytes(record + 1, record[0]);
    if (r == 0)
        r = TransferPadding(s, record[0]);
    return r;
}

} // namespace

int Stream::TransferText(ChunkStream* s, char* text, int32_t capacity)
{
    if (capacity < 1)
        return kRecordBadKind;
    if (s->IsWriting() == 1) {
        // The search stops at the capacity, so a field filled to its end without a terminator can
        // still be written.
        size_t length = strnlen(text, size_t(capacity));
        uint8_t l = uint8_t(length > 255 ? 255 : length);
        int r = s->TransferValue(&l, kValueByte);
        if (r == 0)
            r = s->TransferBytes(text, l);
        if (r == 0)
            r = TransferPadding(s, l);
        return r;
    }
    uint8_t l = 0;
    int32_t stored = 0;
    int r = s->TransferValue(&l, kValueByte);
    if (r == 0) {
        // With a capacity of 8 and a stored length of 10, 7 characters are kept, 3 are skipped and
        // the pad byte is read, leaving the stream at the next record.
        int32_t fits = l < capacity - 1 ? l : capacity - 1;
        // The position tells how much arrived even when the read fails part way, which decides
        // where the terminator goes.
        int32_t before = s->GetPosition();
        r = s->TransferBytes(text, fits);
        stored = s->GetPosition() - before;
        if (stored < 0 || stored > fits)
            stored = 0;
        // The part that does not fit is passed over.
        char skip[256];
        if (r == 0 && l > fits)
            r = s->TransferBytes(skip, l - fits);
        if (r == 0)
            r = TransferPadding(s, l);
    }
    // The terminator goes behind what was really read, inside the caller's field.
    text[stored] = 0;
    return r;
}

int Stream::TransferByCode(ChunkStream* s, void* record, int kind)
{
    // Kinds that share a layout share a case. The record must point to storage of the size its
    // kind implies; an unknown kind moves nothing.
    switch (kind) {
    case kRecordFixed:
        return TransferFixed(s, static_cast<int32_t*>(record));
    case kRecordPoint16:
        return TransferEach<int32_t>(s, record, 2, TransferLow16);
    case kRecordRect16:
        return TransferEach<int32_t>(s, record, 4, TransferLow16);
    case kRecordInt16x3:
    case kRecordColour:
        return TransferEach<int16_t>(s, record, 3, TransferStreamInt16);
    case kRecordFixedPoint2:
        return TransferEach<int32_t>(s, record, 2, TransferFixed);
    case kRecordFixedPoint3:
    case kRecordRotation:
    case kRecordShearScale:
        return TransferEach<int32_t>(s, record, 3, TransferFixed);
    case kRecordColour24:
        return TransferPackedColour(s, static_cast<uint16_t*>(record), false);
    case kRecordColour32:
        return TransferPackedColour(s, static_cast<uint16_t*>(record), true);
    case kRecordCString:
        return TransferText(s, static_cast<char*>(record), 256);
    case kRecordPString:
        return TransferPString(s, static_cast<uint8_t*>(record));
    default:
        return kRecordBadKind;
    }
}
