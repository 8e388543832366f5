// Destination layouts of 16, 24 and 32 bits per pixel. The 16-bit spans write through
// 32-bit words with keep masks; 24 and 32 bits address every pixel by itself.
#pragma once
#include "raster/DitherTables.h"
#include "raster/PainterBodies.h"
#include "raster/PainterShade.h"
#include "raster/Painters.h"

namespace painter {

// The span routines, line drawers and line set-ups of each layout, which its painters call.
template <int Bits>
struct DirectRoutines;
// The preprocessor pastes B onto the routine names, which a template parameter cannot do, so each
// layout needs its own specialization and the argument must be a literal number.
#define KELBOR_DIRECT_ROUTINES(B)                                                                  \
    template <>                                                                                    \
    struct DirectRoutines<B> {                                                                     \
        static constexpr auto kSolid = &SolidSpan##B;                                              \
        static constexpr auto kChecker = &CheckerSpan##B;                                          \
        static constexpr auto kSolidZ = &SolidSpanZ##B;                                            \
        static constexpr auto kCheckerZ = &CheckerSpanZ##B;                                        \
        static constexpr auto kShaded = &ShadedSpan##B;                                            \
        static constexpr auto kShadedChecker = &ShadedCheckerSpan##B;                              \
        static constexpr auto kShadedZ = &ShadedSpanZ##B;                                          \
        static constexpr auto kShadedCheckerZ = &ShadedCheckerSpanZ##B;                            \
        static constexpr auto kLine = &DrawLine##B;                                                \
        static constexpr auto kLineZ = &DrawLineZ##B;                                              \
        static constexpr auto kClippedLine = &DrawClippedLine##B;                                  \
        static constexpr auto kClippedLineZ = &DrawClippedLineZ##B;                                \
    };
// Only these three depths have a routine table; using Routines for another value of Bits does not
// compile.
KELBOR_DIRECT_ROUTINES(16)
KELBOR_DIRECT_ROUTINES(24)
KELBOR_DIRECT_ROUTINES(32)
#undef KELBOR_DIRECT_ROUTINES

template <int Bits>
struct Direct {
    using Routines = DirectRoutines<Bits>;
    static constexpr int kBytes = Bits / 8;
    // BuildRamps fills ramps[0] alone and the shaded rows pass on only that one.
    static constexpr int kRamps = 1;
    // Shade table slot of this layout's pixel values.
    static constexpr int kShadeSlot = Bits == 16 ? 19 : Bits == 24 ? 20 : 18;

    // At 16 bits the target is a 32-bit word of two pixels plus an index, 0 or 1, of the pixel in
    // it. The other layouts point straight at the pixel and leave the index 0.
    static SpanTarget Target(int xs, int y)
    {
        return WordTarget(xs, y, Bits == 16 ? 1 : -1, kBytes);
    }

    // Column (with origin) of the span's first pixel.
    static int FirstColumn(const SpanTarget& t)
    {
        // Undoes WordTarget's split: column 7 lies 12 bytes in with index 1, and 12 / 4 * 2 + 1
        // gives 7 again.
        if (Bits == 16)
            return static_cast<int>((t.pointer - t.rowStart) / 4) * 2 + t.index;
        return static_cast<int>((t.pointer - t.rowStart) / kBytes);
    }

    // Dither position of a pixel: its offset from the start of the pixel memory, counted in
    // pixels (16 and 32 bits) or bytes (24 bits), AND 15.
    static int MemoryPosition(int rowIndex, int column)
    {
        const intptr_t offset = RowOffset(rowIndex);
        if (Bits == 16)
            return static_cast<int>((offset / 2 + column) & 15);
        // With a row offset of 0, column 6 gives 18 AND 15 = 2, and column 7 gives 5.
        if (Bits == 24)
            return static_cast<int>((offset + 3 * column) & 15);
        return static_cast<int>((offset / 4 + column) & 15);
    }
    // Must equal the factor of column in MemoryPosition, since ShadedPixels asks for the position
    // once and then only adds this step.
    static constexpr int kPositionStep = Bits == 24 ? 3 : 1;

    static void PutPixel(uint8_t* rowStart, int column, uint32_t colour)
    {
        // The colour is doubled into both halves and the mask picks one: an even column takes the
        // low half, an odd one the high half. Column 5 changes the high half of the word at byte 8
        // and keeps its neighbour.
        if (Bits == 16) {
            static const uint32_t kPixelMask[2] = {0x0000FFFF, 0xFFFF0000};
            MaskedStore(rowStart + (column >> 1) * 4, (colour & 0xFFFF) * 0x10001u,
                ~kPixelMask[column & 1]);
        } else if (Bits == 24) {
            // Three single bytes, lowest first; a 32-bit store would also overwrite the first byte
            // of the next pixel.
            uint8_t* p = rowStart + column * 3;
            p[0] = static_cast<uint8_t>(colour);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour >> 16);
        } else {
            Store32(rowStart + column * 4, colour);
        }
    }

    using Pen = uint32_t;
    static constexpr bool kToggleOnFail = false;
    static Pen MakePen(const RGB16* colour) { return LineWord(colour); }
    // Takes coordinates without the port's origin and adds it here, whereas PutPixel expects a
    // column that already includes it.
    static void Plot(int col, int row, Pen word, int)
    {
        PutPixel(RowStart(row + CurrentPortCache.yOrigin), col + CurrentPortCache.xOrigin, word);
    }

    // Solid and checkerboard spans; the checkerboard writes the columns of the row's parity.
    static void Solid(const SpanTarget& t, int row, int w, const uint32_t* words)
    {
        const uint32_t cw = words[row & 1];
        if (Bits == 16) {
            // Indexed by the start index and by the tail: a span starting at index 1 keeps the low
            // half of its first word, and one with a tail keeps the high half of its last.
            static const uint32_t kStartKeep[2] = {0x00000000, 0x0000FFFF};
            static const uint32_t kEndKeep[2] = {0x00000000, 0xFFFF0000};
            // Pixels are counted from the start of the first word. With j = 1 and w = 4, end is 5,
            // whole 2 and tail 1: one pixel in the first word, one full word, then one pixel in
            // the last.
            const int j = t.index, end = j + w, tail = end & 1;
            int whole = end >> 1;
            uint8_t* p = t.pointer;
            // The span ends inside its first word, so a single store must respect both ends. For w
            // of at least 1 this happens only with j = 0 and w = 1.
            if (whole == 0) {
                MaskedStore(p, cw, kStartKeep[j] | kEndKeep[tail]);
                return;
            }
            if (j == 1) {
                MaskedStore(p, cw, kStartKeep[1]);
                p += 4;
                --whole;
            }
            StoreWords(p, cw, whole);
            p += 4 * whole;
            // Without a tail the next word lies wholly outside the span and is not touched.
            if (tail)
                MaskedStore(p, cw, kEndKeep[1]);
        } else if (Bits == 24) {
            uint8_t* p = t.pointer;
            const uint8_t b0 = static_cast<uint8_t>(cw), b1 = static_cast<uint8_t>(cw >> 8),
                          b2 = static_cast<uint8_t>(cw >> 16);
            for (int i = 0; i < w; ++i, p += 3) {
                p[0] = b0;
                p[1] = b1;
                p[2] = b2;
            }
        } else {
            // One word is one pixel here, so the width is the word count.
            StoreWords(t.pointer, cw, w);
        }
    }

    static void Checker(const SpanTarget& t, int row, int w, const uint32_t* words)
    {
        const uint32_t cw = words[row & 1];
        if (Bits == 16) {
            static const uint32_t kStartKeep[2] = {0x00000000, 0x0000FFFF};
            static const uint32_t kEndKeep[2] = {0x00000000, 0xFFFF0000};
            // Even rows keep the high halves and so write even columns; odd rows write odd ones.
            const uint32_t d = (row & 1) == 0 ? 0xFFFF0000 : 0x0000FFFF;
            const int j = t.index, end = j + w, tail = end & 1;
            int whole = end >> 1;
            uint8_t* p = t.pointer;
            if (whole == 0) {
                // The checkerboard mask joins the edge masks, so a pixel changes only if it is
                // inside the span and of the right parity. With j = 0 and w = 1 on an odd row
                // everything is kept.
                MaskedStore(p, cw, kStartKeep[j] | kEndKeep[tail] | d);
                return;
            }
            if (j == 1) {
                MaskedStore(p, cw, kStartKeep[1] | d);
                p += 4;
                --whole;
            }
            // Every word keeps one of its pixels, so each needs a read and a masked store;
            // StoreWords would overwrite both.
            for (int i = 0; i < whole; ++i, p += 4)
                MaskedStore(p, cw, d);
            if (tail)
                MaskedStore(p, cw, kEndKeep[1] | d);
            return;
        }
        int column = FirstColumn(t);
        // Moves to the first column of the row's parity, giving up one pixel of width. Row 1 from
        // column 4 with w = 5 becomes column 5 with w = 4 and writes columns 5 and 7.
        if ((column & 1) != (row & 1)) {
            ++column;
            --w;
        }
        for (; w > 0; w -= 2, column += 2)
            PutPixel(t.rowStart, column, cw);
    }

    static void PlainRow(const SpanTarget& t, int row, int w, const uint32_t* words, bool checker)
    {
        if (checker)
            Routines::kChecker(t, row, w, words);
        else
            Routines::kSolid(t, row, w, words);
    }
    static void PlainRowZ(const SpanTarget& t, int row, int w, Fixed z, Fixed step,
        const uint32_t* words, bool checker)
    {
        if (checker)
            Routines::kCheckerZ(t, row, w, z, step, words);
        else
            Routines::kSolidZ(t, row, w, z, step, words);
    }

    // Depth-tested spans: a pixel passes when its z is at least the cell under the test row;
    // both rows advance one cell per column, passed or not.
    static void DepthPixels(const SpanTarget& t, int row, int w, Fixed z, Fixed step,
        const uint32_t* words, bool checker)
    {
        const uint32_t cw = words[row & 1];
        int column = FirstColumn(t);
        uint32_t* test = t.depth.testRow;
        uint32_t* write = t.depth.writeRow;
        int stride = 1;
        if (checker) {
            // The skipped column must also advance z and both depth rows, or every later pixel
            // would be tested against its neighbour's cell.
            if ((column & 1) != (row & 1)) {
                ++column, --w, ++test, ++write;
                z = WrapAdd(z, step);
            }
            stride = 2;
        }
        // The checkerboard visits every second column, so z moves by two steps at a time, modulo
        // 2^32.
        const Fixed zStep = checker ? WrapAdd(step, step) : step;
        for (; w > 0; w -= stride, column += stride, test += stride, write += stride) {
            // The comparison is unsigned, so a z with its top bit set counts as large. An equal z
            // passes, so of two equal depths the later one drawn wins.
            if (static_cast<uint32_t>(z) >= *test) {
                *write = static_cast<uint32_t>(z);
                PutPixel(t.rowStart, column, cw);
            }
            z = WrapAdd(z, zStep);
        }
    }

    // Answers false when a shade table is absent. The ramp may then be partly filled and must not
    // be drawn from.
    static bool BuildRamps(int index, ShadeRamp* ramps)
    {
        if (ShadeDeviceRows == nullptr)
            return false;
        uint32_t* ramp = ramps[0].pixel;
        for (int level = 0; level < kShadeLevels; ++level) {
            const void* table = ShadeDeviceRows[level][kShadeSlot];
            if (table == nullptr)
                return false;
            uint32_t value;
            // The entry width follows the layout: 16-bit entries for 16 bits, 32-bit entries for
            // the others, with the top byte cleared for 24.
            if (Bits == 16)
                value = static_cast<const uint16_t*>(table)[index];
            else if (Bits == 24)
                value = static_cast<const uint32_t*>(table)[index] & 0x00FFFFFF;
            else
                value = static_cast<const uint32_t*>(table)[index];
            ramp[level + 1] = value;
        }
        // Level 0 sits in entry 1. The entries at both ends repeat their neighbours, so an index
        // one beyond the end levels still finds an end colour.
        ramp[0] = ramp[1];
        ramp[33] = ramp[32];
        return true;
    }

    // Plain reading of the dither matrix: 16 thresholds from row y AND 7 on, into the next row.
    static uint32_t CompactThreshold(int row, int k)
    {
        // The matrix is read as one run of 64: row 2 with k = 10 reads entry 26, and row 7 with k
        // = 12 wraps from 68 to entry 4.
        return (&DitherCompactRows[0][0])[((row & 7) * 8 + k) & 63];
    }
    // Checkerboard reading: the matrix stretched to two by two pixels.
    static uint32_t CheckerThreshold(int row, int k)
    {
        // Rows 4 and 5 both read threshold row 2; k must be within 0 to 15.
        return DitherThresholdRows[(row >> 1) & 7][k];
    }

    template <bool Depth>
    static void ShadedPixels(const SpanTarget& t, int row, int w, Fixed z, Fixed zStep, Fixed sL,
        Fixed sR, const ShadeRamp& ramp, bool checker)
    {
        // Taken over the full width, before the checkerboard gives up a column, so that both kinds
        // of span shade a given column alike.
        const Fixed step = SpanStep(sL, sR, w);
        Fixed s = sL;
        int column = FirstColumn(t);
        int k = MemoryPosition(t.rowIndex, column);
        uint32_t* test = t.depth.testRow;
        uint32_t* write = t.depth.writeRow;
        int stride = 1;
        if (checker) {
            // Level, dither position, z and depth rows all move on with the skipped column to stay
            // in line with it.
            if ((column & 1) != (row & 1)) {
                ++column, --w;
                s += step;
                k = (k + kPositionStep) & 15;
                if (Depth)
                    ++test, ++write, z = WrapAdd(z, zStep);
            }
            stride = 2;
        }
        const Fixed sStep = step * stride;
        const Fixed zAdvance = checker ? WrapAdd(zStep, zStep) : zStep;
        for (; w > 0; w -= stride, column += stride) {
            const uint32_t threshold
                = checker ? CheckerThreshold(row, k) : CompactThreshold(row, k);
            bool pass = true;
            if (Depth) {
                pass = static_cast<uint32_t>(z) >= *test;
                if (pass)
                    *write = static_cast<uint32_t>(z);
                // Advances whether or not the pixel passed, since the cells belong to columns and
                // not to drawn pixels.
                test += stride, write += stride;
                z = WrapAdd(z, zAdvance);
            }
            // The threshold is added to the level before the ramp lookup, so neighbouring pixels
            // of equal level can take different ramp entries.
            if (pass)
                PutPixel(t.rowStart, column, ramp.At(s + static_cast<Fixed>(threshold)));
            s += sStep;
            // At 24 bits the checkerboard moves six positions for its two columns; the mask keeps
            // k inside the threshold row.
            k = (k + kPositionStep * stride) & 15;
        }
    }

    static void ShadedRow(const SpanTarget& t, int row, int w, Fixed sL, Fixed sR,
        const ShadeRamp* ramps, bool checker)
    {
        if (checker)
            Routines::kShadedChecker(t, row, w, sL, sR, &ramps[0]);
        else
            Routines::kShaded(t, row, w, sL, sR, &ramps[0]);
    }
    static void ShadedRowZ(const SpanTarget& t, int row, int w, Fixed z, Fixed zStep, Fixed sL,
        Fixed sR, const ShadeRamp* ramps, bool checker)
    {
        if (checker)
            Routines::kShadedCheckerZ(t, row, w, z, zStep, sL, sR, &ramps[0]);
        else
            Routines::kShadedZ(t, row, w, z, zStep, sL, sR, &ramps[0]);
    }

    template <bool Z>
    static void Line(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)
    {
        if constexpr (Z)
            Routines::kLineZ(port, a.x, a.y, a.z, b.x, b.y, b.z, colour);
        else
            Routines::kLine(port, a.x, a.y, a.z, b.x, b.y, b.z, colour);
    }
    template <bool Z>
    static void ClippedLine(Port* port, const PainterVertex& a, const PainterVertex& b,
        const RGB16* colour, PainterClip* clip)
    {
        const int32_t za = static_cast<int32_t>(a.z), zb = static_cast<int32_t>(b.z);
        if constexpr (Z)
            Routines::kClippedLineZ(port, a.x, a.y, za, b.x, b.y, zb, colour, clip);
        else
            Routines::kClippedLine(port, a.x, a.y, za, b.x, b.y, zb, colour, clip);
    }

    // Both row parities get the same word, so words[row & 1] makes no difference in these layouts.
    static void FillWords(const RGB16* fill, int, int, uint32_t* words)
    {
        words[0] = words[1] = CurrentPortPatternWord(fill);
    }
    static uint32_t LineWord(const RGB16* colour) { return CurrentPortPatternWord(colour); }
};

} // namespace painter
