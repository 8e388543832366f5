// Small recurring records (fixed-point numbers, points, rectangles, triples, colours, names)
// transferred through a ChunkStream in either direction.
#pragma once

#include <cstdint>

class ChunkStream;

// Record kinds of Stream::TransferByCode.
enum : int {
    kRecordFixed = 101, // one 32-bit value as two 16-bit halves
    kRecordPoint16 = 102, // two int32, low 16 bits stored
    kRecordRect16 = 103, // four int32, low 16 bits stored
    kRecordInt16x3 = 104, // three int16
    kRecordColour = 105, // three 16-bit channels
    kRecordFixedPoint2 = 106,
    kRecordFixedPoint3 = 107,
    kRecordRotation = 108,
    kRecordShearScale = 109,
    kRecordColour24 = 110, // three channels as 0x00RRGGBB
    kRecordColour32 = 111, // four channels as 0xQQRRGGBB
    kRecordCString = 112, // zero-terminated text, buffer of 256 bytes
    kRecordPString = 113, // length byte then text, buffer of 256 bytes
};

// A coordinate read back from a 16-bit record (kinds 102 and 103), which stores only its low 16
// bits: a window left of or above the screen has negative coordinates.
inline int32_t SignExtend16(int32_t v) { return int32_t(int16_t(uint16_t(uint32_t(v) & 0xFFFF))); }

// Answered for a kind outside 101..113.
constexpr int kRecordBadKind = -1111;

class Stream {
public:
    // Answers the first non-zero result of the record's parts; later parts are not transferred.
    static int TransferByCode(ChunkStream* stream, void* record, int kind);

    // Kind 112 into a text field of the given capacity (at least 1): a longer stored text is
    // cut to capacity - 1 characters and the rest is passed over.
    static int TransferText(ChunkStream* stream, char* text, int32_t capacity);
};
