// Textured span fillers: one routine per (flags, format) pair, picked once per polygon by the
// scan converter and called once per span.
#pragma once
#include <array>
#include <cstdint>

#include "win32/types.h"

class Port;
class K_Offscreen;

// One horizontal run of textured pixels. Coordinates are 16.16 fixed point; the integer part is
// the upper half read as a signed 16-bit number. A filler only reads the record.
struct SpanRecord {
    int32_t count;
    int32_t shadeLevel;
    int32_t y;
    int32_t x;
    int32_t u;
    int32_t du;
    int32_t v;
    int32_t dv;
    const void* colorMapA;
    const void* colorMapB;
    uint8_t* dest;
    uint8_t* planeDest;
    uint32_t ditherShift;
    int32_t uMask;
    int32_t width;
    int32_t vMask;
    int32_t height;
    uint32_t keyColor;
    const uint8_t* const* rows;
    Port* destPort;
    K_Offscreen* texture;
    int32_t destStride;
    int32_t textureStride;
    uint32_t z;
    int32_t dz;
    const uint32_t* depthTest;
    uint32_t* depthWrite;
    // 0, or how far apart the texture's rows start when the caller knows that every row below
    // height starts that far after the one before: the vector paths then need not check the rows
    // a span reaches.
    intptr_t rowStep;
};

typedef void (*SpanFill)(const SpanRecord* span);

// The rowStep of a span over these rows: how far apart they start when all height of them step
// evenly, else 0.
intptr_t SpanRowStep(const uint8_t* const* rows, int32_t height);

// Flag bits: the table row.
enum : uint32_t {
    SpanMirrorRows = 1,
    SpanMirrorColumns = 2,
    SpanKeyColor = 4,
    SpanPowerOfTwo = 8,
};

// Formats: the table column (destination pixels / texture texels). Colour maps: formats 0 and 12
// take colorMapA (even columns) and colorMapB (odd columns) as 256-byte maps to a 4-bit colour in
// each nibble, the shade slots 8 and 9 on even scan lines and 10 and 11 on odd ones; formats 1
// and 5 alternate the two 256-byte index maps pixel by pixel; formats 2 to 4 read colorMapB as
// 256 pixel values; the others read no map.
enum : int32_t {
    SpanFormatPacked4From8 = 0,
    SpanFormat8From8 = 1,
    SpanFormat16From8 = 2,
    SpanFormat24From8 = 3,
    SpanFormat32From8 = 4,
    SpanFormat8From16 = 5,
    SpanFormat16From16 = 6,
    SpanFormat24From16 = 7,
    SpanFormat32From16 = 8,
    SpanFormat24From24 = 9,
    SpanFormat32From32 = 10,
    SpanFormatDeviceContext = 11,
    SpanFormatPlanarFrom8 = 12,
    SpanFormatPlanarFromPlanar = 13,
};

constexpr int SpanFormatCount = 14;
constexpr int SpanFlagCount = 16;
constexpr int SpanFillCount = SpanFormatCount * SpanFlagCount;

constexpr int SpanFillIndex(uint32_t flags, int32_t format)
{
    return int(flags) * SpanFormatCount + format;
}

// Entry flags * 14 + format.
extern const std::array<SpanFill, SpanFillCount> SpanFillTable;

// Set by the scan converter for every span: the first pixel's position inside its destination
// byte (x AND 1 for packed 4-bit, x AND 7 for planar destinations), and the polygon's
// destination kind.
extern int32_t SpanStartBit;
extern int32_t SpanDestKind;

// Inverse colour table of the active 8-bit colour environment (4096 entries, red4 * 256 +
// green4 * 16 + blue4, four palette indexes each). The environment installs it when it becomes
// active; format 5 draws nothing while it is null.
extern const uint32_t* SpanInverseColorTable;

// How the device-context fallback (format 11) reaches the device contexts of the destination
// port and of the texture. The graphics-port layer installs it; while it is missing, or a device
// context cannot be had, format 11 draws nothing. Texels that GetPixel cannot read are skipped.
struct SpanDeviceContexts {
    HDC (*ofPort)(Port* port);
    HDC (*ofTexture)(K_Offscreen* texture);
};
void SetSpanDeviceContexts(const SpanDeviceContexts* source);

// 1 when the entry can draw with what is installed now, 0 when it would draw nothing (format 11
// without device-context support, format 5 without an inverse colour table, a bad index).
int SpanFillCanDraw(int entry);

// Long spans of formats 4, 8 and 10 whose texture rows lie evenly apart draw sixteen pixels at a
// time with AVX-512, or eight with AVX2, where the processor has them; on the portable path, those
// of 256 pixels or more whose axes wrap by mask or mirror draw four at a time. Every other span
// goes pixel by pixel. The paths draw the same pixels.
enum : int {
    SpanPathPortable = 0,
    SpanPathAvx2 = 1,
    SpanPathAvx512 = 2,
};
// The path in use at start: the processor's fastest (AVX2 on AMD processors that also have
// AVX-512), or the one KELBOR_SPAN_PATH names ("portable", "avx2" or "avx512", never beyond what
// the processor has), so that a whole test or benchmark run can be held to one path.
int SpanFillStartPath();
// The widest path the processor has.
int SpanFillProcessorPath();
// Allows paths up to `widest` (never beyond what the processor has) and answers the widest
// now in use.
int SetSpanFillPath(int widest);
int SpanFillPath();
// On: back to the starting path; off: the portable path only. Answers whether a vector path
// (AVX2 or AVX-512) is now in use. SpanFillDrawsWide answers 1 when the entry would draw this
// span on one.
bool SetSpanFillWide(bool on);
int SpanFillDrawsWide(int entry, const SpanRecord* span);
// How many pixels at a time the entry would draw this span: 16, 8 or 4 on the vector paths, 1
// pixel by pixel, 0 for a bad index.
int SpanFillDrawLanes(int entry, const SpanRecord* span);
