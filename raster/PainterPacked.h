// The palette layouts that pack several pixels into each 32-bit word: 8 bits (four to a
// word), 4 bits (eight to a word) and the four-plane layout (32 to a word in each plane).
// One generic layout, Packed<F>, serves all three; the format F says where a pixel's bits
// are, how the dither reads its position and how an index or a line colour lands.
#pragma once
#include <algorithm>
#include <array>

#include "raster/DitherTables.h"
#include "raster/PainterBodies.h"
#include "raster/PainterMasks.h"
#include "raster/PainterRowFill.h"
#include "raster/PainterShade.h"
#include "raster/Painters.h"

namespace painter {

// The two line colours of a layout, then (four planes) their plane words 2k + toggle.
struct PackedPen {
    // One-plane formats use entries 0 and 1 alone, picked by the toggle. Planes spreads the two
    // colours over all eight, with plane k reading entry 2k + toggle.
    uint32_t word[8];
};

// The depth pass of a plain span: every pixel is tested before any colour lands, the passes
// collected as one mask per word in the mask row; colour(word, masks, count) then writes the
// words. A span longer than the mask row goes in pieces the row holds.
template <class F, class Colour>
void DepthMaskedSpan(
    const SpanTarget& t, int rowParity, int w, Fixed z, Fixed step, bool checker, Colour colour)
{
    // The span position is held as a word address plus a pixel number counted from that word, so
    // pos can start above zero. The test and write rows have no such offset: their first entry
    // belongs to the first pixel of the span.
    uint8_t* word = t.pointer;
    int pos = t.index, end = t.index + w;
    uint32_t* test = t.depth.testRow;
    uint32_t* write = t.depth.writeRow;
    int stride = 1;
    Fixed zStep = step;
    // A checkerboard span draws the pixels whose number has the parity of the row. With pos 5 on
    // an even row the first pixel is skipped and drawing starts at 6, and z and both depth
    // pointers must move along with it or every later pixel would be tested against its
    // neighbour's depth.
    if (checker) {
        if ((pos & 1) != (rowParity & 1)) {
            ++pos, ++test, ++write;
            z = WrapAdd(z, step);
        }
        // Two pixels are passed per turn, so the depth step doubles too. It is added with WrapAdd,
        // like each later advance of z, so an overflow wraps instead of being undefined.
        stride = 2;
        zStep = WrapAdd(step, step);
    }
    // DepthMaskRow lends the row and reports its size in words. The cap of 2^20 words keeps the
    // shift within an int: with 32 pixels to a word the limit is at most 2^25 pixels.
    uint32_t cells = 0;
    uint32_t* masks = DepthMaskRow(&cells);
    const int limit = static_cast<int>(std::min<uint32_t>(cells, 1u << 20)) << F::kShift;
    constexpr int kLast = (1 << F::kShift) - 1;
    // Each turn handles one piece, tests first and colour after. The limit is a whole number of
    // words, so a piece boundary never cuts a word and each word gets its colour from one complete
    // mask.
    while (pos < end) {
        const int stop = std::min(end, limit);
        // The number of words from the current word up to the one holding the last pixel. With
        // eight pixels to a word and stop at 33, (32 >> 3) + 1 gives 5.
        const int words = ((stop - 1) >> F::kShift) + 1;
        // A word can be passed over without being visited: a 4-bit checkerboard span that starts
        // at pixel 7 and skips it begins in word 1. Without the clearing, word 0 would be coloured
        // from whatever mask an earlier span left there.
        std::fill(masks, masks + words, 0u);
        while (pos < stop) {
            // One word's mask in a register.
            const int cell = pos >> F::kShift;
            // The inner loop stops at the end of the word or of the piece, whichever comes first.
            // With stride 2, pos may land one past that boundary, which is the right first pixel
            // of the next word because words hold an even number of pixels.
            const int wordEnd = std::min(stop, (cell + 1) << F::kShift);
            uint32_t mask = 0;
            for (; pos < wordEnd; pos += stride, test += stride, write += stride) {
                // Depths compare as unsigned numbers and an equal depth passes. The new depth goes
                // through the write pointer, a separate pointer from the tested one, so both have
                // to advance at each pixel.
                if (static_cast<uint32_t>(z) >= *test) {
                    *write = static_cast<uint32_t>(z);
                    // The mask has its bits where the pixel sits in the stored word, so the colour
                    // pass can use it directly without knowing the format's pixel order.
                    mask |= F::kPixel[pos & kLast];
                }
                // The depth moves on after a failed test as well, since it belongs to the position
                // and not to the pixels drawn.
                z = WrapAdd(z, zStep);
            }
            masks[cell] = mask;
        }
        // By now each depth of this piece is settled. The callback may go over the words several
        // times, once per plane, without testing again.
        colour(word, masks, words);
        // The word pointer counts bytes, hence the factor 4. The next piece starts on a fresh word
        // and reuses the mask row from its first entry.
        word += 4 * words;
        // Both positions are rebased on the new word. After the last piece they may be negative,
        // for example 5 - 8 = -3 for a 4-bit span ending at pixel 5, but pos is then not below end
        // and the loop stops.
        pos -= words << F::kShift;
        end -= words << F::kShift;
    }
}

// Every pixel, or (checker) those of the row's parity, from the level ramps: the pixel's dither
// address q gives the threshold (entry q AND 15 of the row) and the ramp (odd or even q).
template <class F, bool Depth>
void IndexedShadedSpan(const SpanTarget& t, int rowParity, int w, Fixed z, Fixed zStep, Fixed sL,
    Fixed sR, const ShadeRamp& oddMap, const ShadeRamp& evenMap, const uint16_t* thresholds,
    bool checker)
{
    // The step must come from the full width, before the checkerboard branch below shortens w.
    // Otherwise the shade would climb at a different rate from that of the plain span.
    const Fixed step = SpanStep(sL, sR, w);
    Fixed s = sL;
    int pos = t.index;
    // The phase is the dither address of pixel 0 of the target, fixed for the span. Adding pos
    // gives each pixel's own address, so the pattern stays in place wherever a span begins.
    const int phase = F::DitherPhase(t);
    uint32_t* test = t.depth.testRow;
    uint32_t* write = t.depth.writeRow;
    int stride = 1;
    if (checker) {
        // The parity is taken from the dither address, the same number that selects the ramp. On a
        // checkerboard row the drawn pixels therefore all share one parity and one of the two
        // ramps.
        if (((phase + pos) & 1) != (rowParity & 1)) {
            // The skipped pixel counts as walked: the width loses one and the shade gains one
            // step. A span one pixel wide can end here with w at 0, and then nothing is drawn.
            ++pos, --w;
            s += step;
            if (Depth)
                ++test, ++write, z = WrapAdd(z, zStep);
        }
        stride = 2;
    }
    // The shade advances by as many single steps as pixels are passed, so a checkerboard pixel
    // gets the shade it would have in the full span.
    const Fixed sStep = step * stride;
    const Fixed zAdvance = checker ? WrapAdd(zStep, zStep) : zStep;
    // The width counts positions left, not pixels drawn. A checkerboard span of 5 that starts on a
    // drawn pixel runs at w = 5, 3 and 1, drawing three; one that skips its first pixel runs at 4
    // and 2, drawing two.
    for (; w > 0; w -= stride, pos += stride, s += sStep) {
        if (Depth) {
            // Unsigned comparison with ties passing, the same rule as in DepthMaskedSpan. Here the
            // pixel is coloured straight after its own test, so no mask row is needed.
            const bool pass = static_cast<uint32_t>(z) >= *test;
            if (pass)
                *write = static_cast<uint32_t>(z);
            // The depth pointers and z advance before the early continue. The shade, pos and w are
            // advanced by the loop header, which a continue still runs, so a hidden pixel leaves
            // nothing behind.
            test += stride, write += stride;
            z = WrapAdd(z, zAdvance);
            if (!pass)
                continue;
        }
        // With phase 12 and pos 5, q is 17: threshold entry 1 and the odd ramp. The threshold is
        // added to the shade before the lookup, so neighbouring pixels of equal shade can land on
        // different levels.
        const int q = phase + pos;
        const Fixed v = s + static_cast<Fixed>(thresholds[q & 15]);
        F::PutIndex(t, pos, ((q & 1) ? oddMap : evenMap).At(v));
    }
}

// The span routines, line drawers and line set-ups of a packed format, which its painters call,
// are PackedRoutines<F> (declared with the row fills), specialised for each format below.

template <class F>
struct Packed {
    using Routines = PackedRoutines<F>;
    static constexpr int kRamps = 4; // cells c3, c2, c1, c0: ramp slots base .. base + 3
    using Pen = PackedPen;
    // The plain fill walks its own rows.
    static constexpr bool kRowWalk = true;
    // The polygon code sees just the layout, so the format is filled in here. The words are those
    // FillWords made, already expanded for the planes.
    static int WalkSolid(const ClipVertex* cv, int m, const uint32_t* words, bool checker)
    {
        return WalkPackedSolid<F>(cv, m, words, checker);
    }
    // Line drawing is instantiated on the layout and not on the format, so the format's choice is
    // repeated here where that code can reach it.
    static constexpr bool kToggleOnFail = F::kToggleOnFail;

    // The format's shift splits the column into a word and a pixel within it, which is the form of
    // pointer and index that the span code above relies on.
    static SpanTarget Target(int xs, int y) { return WordTarget(xs, y, F::kShift); }

    // words: 2k + row parity for plane k (one plane: the even-row and the odd-row word).
    static void SpanZ(const SpanTarget& t, int rowParity, int w, Fixed z, Fixed step,
        const uint32_t* words, bool checker)
    {
        // The callback draws through p and not through t.pointer, since p moves on when a long
        // span is cut into pieces. Holding t by reference is fine because the callback is used
        // only while DepthMaskedSpan runs.
        DepthMaskedSpan<F>(t, rowParity, w, z, step, checker,
            [&t, words, rowParity](uint8_t* p, const uint32_t* masks, int n) {
                // One set of masks serves each plane in turn, so the planes always agree on which
                // pixels passed. Plane k lies k * rowBytes after the first.
                for (int k = 0; k < F::kPlanes; ++k) {
                    const uint32_t cw = words[2 * k + (rowParity & 1)];
                    uint8_t* q = p + k * t.rowBytes;
                    // Words in which no pixel passed are left untouched. For the others the mask
                    // is inverted, because MaskedStore takes the bits to keep: a pass mask of
                    // 0x000000F0 becomes a keep mask of 0xFFFFFF0F.
                    for (int i = 0; i < n; ++i)
                        if (masks[i] != 0)
                            MaskedStore(q + 4 * i, cw, ~masks[i]);
                }
            });
    }
    // Unclear widths need no check here, as the forwarded span routines draw nothing for a width
    // of zero or less. The whole row number is handed on as the row parity.
    static void PlainRow(const SpanTarget& t, int row, int w, const uint32_t* words, bool checker)
    {
        if (checker)
            Routines::Checker(t, row, w, words);
        else
            Routines::template Solid<16>(t, row, w, words);
    }
    // Chooses between the same two shapes as PlainRow, with depth. Both routines end in SpanZ and
    // differ only in its checker argument.
    static void PlainRowZ(const SpanTarget& t, int row, int w, Fixed z, Fixed step,
        const uint32_t* words, bool checker)
    {
        if (checker)
            Routines::CheckerZ(t, row, w, z, step, words);
        else
            Routines::SolidZ(t, row, w, z, step, words);
    }

    // Cells c3 (odd) and c2 (even) on odd rows and for the checkerboard, c1 and c0 on even
    // rows; the threshold and step rows are row (y >> 1) AND 7 of the pair-wise tables.
    static void ShadedRow(const SpanTarget& t, int row, int w, Fixed sL, Fixed sR,
        const ShadeRamp* ramps, bool checker)
    {
        // Rows 20 and 21 both give r = 2, so a pair of rows shares its thresholds and differs by
        // its ramps: row 20 takes ramps 2 and 3, row 21 ramps 0 and 1. The tables repeat after 16
        // rows.
        const bool oddCells = checker || (row & 1);
        const ShadeRamp* odd = &ramps[oddCells ? 0 : 2];
        const ShadeRamp* even = &ramps[oddCells ? 1 : 3];
        const int r = (row >> 1) & 7;
        // The checkerboard routine needs the row to know which pixels to leave out. The full span
        // does not, because the row's effect is already contained in the ramps and thresholds
        // chosen above.
        if (checker)
            Routines::ShadedChecker(t, row, w, sL, sR, odd, even, DitherThresholdRows[r]);
        else
            Routines::Shaded(t, w, sL, sR, odd, even, DitherThresholdRows[r], DitherStepRows[r]);
    }
    // Selects ramps and tables exactly as ShadedRow does. The two must be changed together, or the
    // same polygon would be dithered differently with and without the depth test.
    static void ShadedRowZ(const SpanTarget& t, int row, int w, Fixed z, Fixed zStep, Fixed sL,
        Fixed sR, const ShadeRamp* ramps, bool checker)
    {
        const bool oddCells = checker || (row & 1);
        const ShadeRamp* odd = &ramps[oddCells ? 0 : 2];
        const ShadeRamp* even = &ramps[oddCells ? 1 : 3];
        const int r = (row >> 1) & 7;
        if (checker)
            Routines::ShadedCheckerZ(
                t, row, w, z, zStep, sL, sR, odd, even, DitherThresholdRows[r]);
        else
            Routines::ShadedZ(
                t, w, z, zStep, sL, sR, odd, even, DitherThresholdRows[r], DitherStepRows[r]);
    }

    // The choice is made at compile time from Z. The colour is passed on as it is, and the called
    // routine turns it into plane or pixel words itself.
    template <bool Z>
    static void Line(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)
    {
        if constexpr (Z)
            Routines::LineZ(port, a, b, colour);
        else
            Routines::Line(port, a, b, colour);
    }
    // Takes vertices that are not yet clipped, together with the clip, while Line takes clip
    // vertices that are ready to draw.
    template <bool Z>
    static void ClippedLine(Port* port, const PainterVertex& a, const PainterVertex& b,
        const RGB16* colour, PainterClip* clip)
    {
        if constexpr (Z)
            Routines::ClippedLineZ(port, a, b, colour, clip);
        else
            Routines::ClippedLine(port, a, b, colour, clip);
    }

    // The pattern word when the fill is patterned and not a checkerboard, else the fill word;
    // even rows take its high half twice, odd rows its low half.
    static void FillWords(const RGB16* fill, int flags, int checker, uint32_t* words)
    {
        // A checkerboard fill never takes the pattern word, even with the pattern flag set,
        // because the checkerboard already decides which pixels are written.
        const uint32_t w = (flags & kPaintPattern) && checker == 0 ? CurrentPortPatternWord(fill)
                                                                   : CurrentPortFillWord(fill);
        // With w = 0x12345678 the even rows get 0x12341234 and the odd rows 0x56785678. Both
        // halves of each word are equal, so the pattern repeats every 16 bits.
        words[0] = (w & 0xFFFF0000u) | (w >> 16);
        words[1] = (w & 0x0000FFFFu) | (w << 16);
        // The expansion works in place, and for the planes it fills eight entries. The caller's
        // array must have room for them although just two are set here.
        F::ExpandWords(words);
    }
    // The order matters: LineWords writes the two colours into entries 0 and 1, and ExpandWords
    // then spreads them where the format has planes. Lines start from the pattern word, whatever
    // the fill flags say.
    static Pen MakePen(const RGB16* colour)
    {
        Pen pen{};
        F::LineWords(CurrentPortPatternWord(colour), pen.word);
        F::ExpandWords(pen.word);
        return pen;
    }
    // Position is relative to the port, whose origin is added here. Only the low bit of the toggle
    // counts, so a caller may pass a running counter, and PlotPixel can index the pen with it
    // directly.
    static void Plot(int col, int row, const Pen& pen, int toggle)
    {
        uint8_t* rowStart = RowStart(row + CurrentPortCache.yOrigin);
        F::PlotPixel(rowStart, col + CurrentPortCache.xOrigin, pen.word, toggle & 1);
    }

    // Turns one palette index into four ramps of pixel values, one entry per shade level. A false
    // result means a table was absent and the ramps may be only partly filled, so they must not be
    // used. The index reads a byte table and has to lie in 0 .. 255.
    static bool BuildRamps(int index, ShadeRamp* ramps)
    {
        if (ShadeDeviceRows == nullptr)
            return false;
        for (int r = 0; r < kRamps; ++r) {
            uint32_t* ramp = ramps[r].pixel;
            for (int level = 0; level < kShadeLevels; ++level) {
                // Each shade level has its own set of tables, and the format's slot selects four
                // neighbouring ones: slots 12 to 15 for 8 bits, 8 to 11 for the 4-bit layouts.
                const void* table = ShadeDeviceRows[level][F::kRampSlot + r];
                if (table == nullptr)
                    return false;
                // Level n is stored at entry n + 1, which leaves entry 0 free for the copy made
                // below.
                ramp[level + 1] = static_cast<const uint8_t*>(table)[index];
            }
            // Entries 0 and 33 repeat their neighbours, so a lookup one entry beyond either end
            // still yields an end colour and not an unset value.
            ramp[0] = ramp[1];
            ramp[33] = ramp[32];
        }
        return true;
    }
};

// Line colours of the 4-bit layouts from the pattern word P: A is cell c2 (nibbles 4 and 6)
// and B cell c3 (nibbles 5 and 7), each through every nibble.
inline void CellLineWords(uint32_t p, uint32_t* words)
{
    // Only the high half of p is used. For p = 0x12340000, t is 0x02040000 with its nibbles
    // doubled, 0x22440000, and u is 0x11330000. The two words become 0x22442244 and 0x11331133.
    const uint32_t t = (p & 0x0F0F0000u) | ((p & 0x0F0F0000u) << 4);
    const uint32_t u = (p & 0xF0F00000u) | ((p & 0xF0F00000u) >> 4);
    words[0] = t | (t >> 16);
    words[1] = u | (u >> 16);
}

// 8 bits: byte k of a word is the pixel of column 4n + k.
struct Bytes {
    // Two to this power is the number of pixels in a word, so a shift finds the word and the low
    // bits find the pixel.
    static constexpr int kShift = 2;
    static constexpr int kPlanes = 1;
    static constexpr int kRampSlot = 12;
    static constexpr bool kToggleOnFail = false;
    // Entry j keeps the j pixels before the start of a span in its first word: a start at pixel 1
    // keeps byte 0 alone.
    static constexpr uint32_t kStartKeep[4] = {0x00000000, 0x000000FF, 0x0000FFFF, 0x00FFFFFF};
    // Entry e keeps the pixels from e onward in the last word: an end at 2 gives 0xFFFF0000, so
    // bytes 2 and 3 survive.
    static constexpr uint32_t kEndKeep[4] = {0x00000000, 0xFFFFFF00, 0xFFFF0000, 0xFF000000};
    static constexpr uint32_t kPixel[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
    // Entry 0 keeps bytes 1 and 3 and so lets the even columns change; entry 1 does the reverse.
    // This is the parity rule that DepthMaskedSpan applies pixel by pixel.
    static constexpr uint32_t kCheckerKeep[2] = {0xFF00FF00, 0x00FF00FF};

    // With a single plane the row words already have the form in which they are stored.
    static void ExpandWords(uint32_t*) {}
    // The pixel a patterned fill puts at even rows and even columns, for every pixel.
    static void LineWords(uint32_t p, uint32_t* words)
    {
        // For p = 0x12345678 the byte is 0x34, the lowest of the even-row word 0x12341234, and
        // both words become 0x34343434. Since they are equal, the toggle has no effect on 8-bit
        // lines.
        words[0] = words[1] = ((p >> 16) & 0xFF) * 0x01010101u;
    }
    // Writes one byte through an aligned 32-bit store. For an address with low bits 2 the store
    // goes two bytes lower, the value is copied into all four bytes, and the mask lets only byte 2
    // through.
    static void PutByte(uint8_t* address, uint32_t byte)
    {
        const uintptr_t a = reinterpret_cast<uintptr_t>(address);
        MaskedStore(address - (a & 3), (byte & 0xFF) * 0x01010101u, ~kPixel[a & 3]);
    }
    static void PlotPixel(uint8_t* rowStart, int column, const uint32_t* words, int toggle)
    {
        PutByte(rowStart + column, words[toggle]);
    }
    // The dither reads the pixel's byte address.
    static int DitherPhase(const SpanTarget& t)
    {
        // The low four address bits are enough, as the thresholds repeat every 16 pixels and a
        // pixel is one byte.
        return static_cast<int>(reinterpret_cast<uintptr_t>(t.pointer) & 15);
    }
    static void PutIndex(const SpanTarget& t, int pos, uint32_t value)
    {
        PutByte(t.pointer + pos, value);
    }
};

// 4 bits: pixel j of a word is byte j >> 1, the high nibble for even j.
struct Nibbles {
    static constexpr int kShift = 3;
    static constexpr int kPlanes = 1;
    // The two 4-bit layouts share these ramp slots, though they store the index differently.
    static constexpr int kRampSlot = 8;
    static constexpr bool kToggleOnFail = true; // the line colour moves on past hidden pixels
    static constexpr const uint32_t* kStartKeep = StartMask4;
    static constexpr const uint32_t* kEndKeep = EndMask4;
    static constexpr const uint32_t* kPixel = PixelMask4;
    // The high nibble of a byte is its even pixel, so keeping 0x0F in every byte lets the even
    // pixels change. The order of the two entries matches the 8-bit format.
    static constexpr uint32_t kCheckerKeep[2] = {0x0F0F0F0F, 0xF0F0F0F0};

    // Nothing to spread: the single plane stores the words as they are.
    static void ExpandWords(uint32_t*) {}
    static void LineWords(uint32_t p, uint32_t* words) { CellLineWords(p, words); }
    static void PlotPixel(uint8_t* rowStart, int column, const uint32_t* words, int toggle)
    {
        // Column 13 lies in word 1, four bytes into the row, as pixel 5. Its mask 0x000F0000 is
        // the low nibble of byte 2, and the other seven pixels of the word are kept.
        MaskedStore(rowStart + (column >> 3) * 4, words[toggle], ~PixelMask4[column & 7]);
    }
    // The dither reads the pixel's offset from the start of the pixel memory, in pixels.
    static int DitherPhase(const SpanTarget& t)
    {
        // The offset is in bytes and doubled to count pixels, so it is always even. The parity of
        // a dither address is therefore that of pos, and shaded checkerboards fall on the same
        // pixels as plain ones.
        const intptr_t offset = RowOffset(t.rowIndex) + (t.pointer - t.rowStart);
        return static_cast<int>((offset * 2) & 15);
    }
    // The byte is copied through the word and the mask takes one nibble of it, so an even pixel
    // receives the value's high nibble and an odd pixel its low one. With value 0x3A, pixel 4 gets
    // 3 and pixel 5 gets A.
    static void PutIndex(const SpanTarget& t, int pos, uint32_t value)
    {
        MaskedStore(t.pointer + (pos >> 3) * 4, (value & 0xFF) * 0x01010101u, ~PixelMask4[pos & 7]);
    }
};

// Four planes of one bit, R bytes apart within a row; plane k holds bit k of each index.
struct Planes {
    // A word of one plane spans 32 pixels, each giving one bit, so pos and the masks run to 31
    // before the next word.
    static constexpr int kShift = 5;
    static constexpr int kPlanes = 4;
    static constexpr int kRampSlot = 8;
    static constexpr bool kToggleOnFail = false; // the line colour moves on at drawn pixels only
    static constexpr const uint32_t* kStartKeep = StartMaskPlanar.data();
    static constexpr const uint32_t* kEndKeep = EndMaskPlanar.data();
    static constexpr const uint32_t* kPixel = PixelBitPlanar.data();
    // Pixel 0 is the top bit of its byte, so 0x55 keeps pixels 1, 3, 5 and 7 and lets the even
    // ones change, as in the other formats.
    static constexpr uint32_t kCheckerKeep[2] = {0x55555555, 0xAAAAAAAA};

    // Plane word k of a colour word X: pixel j takes bit k of nibble 3 - (j AND 3) of X.
    static uint32_t PlaneWord(uint32_t x, int k)
    {
        // For x = 0x1234 and k = 0 the low bits of the nibbles 1, 2, 3 and 4 are 1, 0, 1 and 0,
        // giving 0x88888888 | 0x22222222 = 0xAAAAAAAA. Only the low 16 bits are read, which
        // suffices because the words passed in have equal halves.
        uint32_t w = 0;
        if ((x >> (12 + k)) & 1)
            w |= 0x88888888u;
        if ((x >> (8 + k)) & 1)
            w |= 0x44444444u;
        if ((x >> (4 + k)) & 1)
            w |= 0x22222222u;
        if ((x >> k) & 1)
            w |= 0x11111111u;
        return w;
    }
    // Words 0 and 1 become the eight plane words 2k + 0 and 2k + 1.
    static void ExpandWords(uint32_t* words)
    {
        // Both colours must be copied first: plane 0 overwrites words 0 and 1, which the later
        // planes still need. The array must hold eight entries.
        const uint32_t even = words[0], odd = words[1];
        for (int k = 0; k < 4; ++k) {
            words[2 * k] = PlaneWord(even, k);
            words[2 * k + 1] = PlaneWord(odd, k);
        }
    }
    // Uses the same two cell colours as the nibble format. They become plane words only when
    // MakePen calls ExpandWords afterwards.
    static void LineWords(uint32_t p, uint32_t* words) { CellLineWords(p, words); }
    static void PlotPixel(uint8_t* rowStart, int column, const uint32_t* words, int toggle)
    {
        // Column 37 is pixel 5 of word 1, so p starts four bytes into the row and the bit is 0x04.
        // That place is the same in each plane, and only the plane word differs.
        uint8_t* p = rowStart + (column >> 5) * 4;
        const uint32_t bit = PixelBitPlanar[column & 31];
        // The step between planes comes from the current port here, while the span code takes it
        // from its target. The toggle must already be 0 or 1, as Plot ensures, or a word of
        // another plane would be read.
        for (int k = 0; k < 4; ++k, p += CurrentPortCache.rowBytes)
            Store32(p, (Load32(p) & ~bit) | (words[2 * k + toggle] & bit));
    }
    // The dither follows the column: a word starts at a multiple of 32.
    static int DitherPhase(const SpanTarget&) { return 0; }
    // Works on single bytes and relies on the two start-up tables, so both Init functions must
    // have run before the first shaded span.
    static void PutIndex(const SpanTarget& t, int pos, uint32_t value)
    {
        const int j = pos & 31;
        uint8_t* b = t.pointer + (pos >> 5) * 4 + PlanarByteIndex[j];
        const uint32_t bit = PlanarBitTable[j];
        // Shifting by the pixel's bit position puts index bit 0 on the pixel, with bits 1 to 3
        // above it. For value 0x0A and j = 2 the shift is 5 and the result 0x140, which is why a
        // byte would be too narrow.
        const uint32_t shifted = (value & 0x0F) << PlanarShiftTable[j];
        // Each plane shifts one place further right, bringing index bit k onto the pixel's bit.
        // With 0x140 and bit 0x20 the planes receive 0, 1, 0 and 1, which is 0x0A from the lowest
        // bit up.
        for (int k = 0; k < 4; ++k, b += t.rowBytes)
            *b = static_cast<uint8_t>((*b & ~bit) | ((shifted >> k) & bit));
    }
};

// Forwarders of a format's span routines for the painters (the line drawers and set-ups are
// added per format): Solid<VectorBytes>, Checker, their depth-tested twins, the shaded spans.
#define KELBOR_PACKED_SPAN_ROUTINES(                                                               \
    Solid_, Checker_, SolidZ_, CheckerZ_, Shaded_, ShadedChecker_, ShadedZ_, ShadedCheckerZ_)      \
    template <int VectorBytes>                                                                     \
    [[gnu::always_inline]] static void Solid(                                                      \
        const SpanTarget& t, int rowParity, int w, const uint32_t* words)                          \
    {                                                                                              \
        Solid_<VectorBytes>(t, rowParity, w, words);                                               \
    }                                                                                              \
    [[gnu::always_inline]] static void Checker(                                                    \
        const SpanTarget& t, int rowParity, int w, const uint32_t* words)                          \
    {                                                                                              \
        Checker_(t, rowParity, w, words);                                                          \
    }                                                                                              \
    static void SolidZ(                                                                            \
        const SpanTarget& t, int rowParity, int w, Fixed z, Fixed zStep, const uint32_t* words)    \
    {                                                                                              \
        SolidZ_(t, rowParity, w, z, zStep, words);                                                 \
    }                                                                                              \
    static void CheckerZ(                                                                          \
        const SpanTarget& t, int rowParity, int w, Fixed z, Fixed zStep, const uint32_t* words)    \
    {                                                                                              \
        CheckerZ_(t, rowParity, w, z, zStep, words);                                               \
    }                                                                                              \
    static void Shaded(const SpanTarget& t, int w, Fixed sL, Fixed sR, const ShadeRamp* odd,       \
        const ShadeRamp* even, const uint16_t* thresholds, const int32_t* steps)                   \
    {                                                                                              \
        Shaded_(t, w, sL, sR, odd, even, thresholds, steps);                                       \
    }                                                                                              \
    static void ShadedChecker(const SpanTarget& t, int row, int w, Fixed sL, Fixed sR,             \
        const ShadeRamp* odd, const ShadeRamp* even, const uint16_t* thresholds)                   \
    {                                                                                              \
        ShadedChecker_(t, row, w, sL, sR, odd, even, thresholds);                                  \
    }                                                                                              \
    static void ShadedZ(const SpanTarget& t, int w, Fixed z, Fixed zStep, Fixed sL, Fixed sR,      \
        const ShadeRamp* odd, const ShadeRamp* even, const uint16_t* thresholds,                   \
        const int32_t* steps)                                                                      \
    {                                                                                              \
        ShadedZ_(t, w, z, zStep, sL, sR, odd, even, thresholds, steps);                            \
    }                                                                                              \
    static void ShadedCheckerZ(const SpanTarget& t, int row, int w, Fixed z, Fixed zStep,          \
        Fixed sL, Fixed sR, const ShadeRamp* odd, const ShadeRamp* even,                           \
        const uint16_t* thresholds)                                                                \
    {                                                                                              \
        ShadedCheckerZ_(t, row, w, z, zStep, sL, sR, odd, even, thresholds);                       \
    }

// The line drawers and set-ups of the 4-bit layouts, which carry z in both forms.
#define KELBOR_PACKED_LINE_ROUTINES(Line_, LineZ_, Clipped_, ClippedZ_)                            \
    static void Line(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)                  \
    {                                                                                              \
        Line_(port, a.x, a.y, a.z, b.x, b.y, b.z, colour);                                         \
    }                                                                                              \
    static void LineZ(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)                 \
    {                                                                                              \
        LineZ_(port, a.x, a.y, a.z, b.x, b.y, b.z, colour);                                        \
    }                                                                                              \
    static void ClippedLine(Port* port, const PainterVertex& a, const PainterVertex& b,            \
        const RGB16* colour, PainterClip* clip)                                                    \
    {                                                                                              \
        Clipped_(port, a.x, a.y, static_cast<int32_t>(a.z), b.x, b.y, static_cast<int32_t>(b.z),   \
            colour, clip);                                                                         \
    }                                                                                              \
    static void ClippedLineZ(Port* port, const PainterVertex& a, const PainterVertex& b,           \
        const RGB16* colour, PainterClip* clip)                                                    \
    {                                                                                              \
        ClippedZ_(port, a.x, a.y, static_cast<int32_t>(a.z), b.x, b.y, static_cast<int32_t>(b.z),  \
            colour, clip);                                                                         \
    }

// Connects the 8-bit layout to its routines. The lines are written out by hand instead of through
// the shared line macro because the plain ones have a shorter argument list.
template <>
struct PackedRoutines<Bytes> {
    KELBOR_PACKED_SPAN_ROUTINES(FillSpan8, FillCheckerSpan8, FillSpanZ8, FillCheckerSpanZ8,
        FillShadedSpan8, FillShadedCheckerSpan8, FillShadedSpanZ8, FillShadedCheckerSpanZ8)
    // The 8-bit line and segment routines take no depth.
    static void Line(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)
    {
        PlotLine8(port, a.x, a.y, b.x, b.y, colour);
    }
    static void LineZ(Port* port, ClipVertex a, ClipVertex b, const RGB16* colour)
    {
        // The depth-tested line needs z at both ends, so it takes the full end points, unlike the
        // plain one.
        PlotLineZ8(port, a.x, a.y, a.z, b.x, b.y, b.z, colour);
    }
    static void ClippedLine(Port* port, const PainterVertex& a, const PainterVertex& b,
        const RGB16* colour, PainterClip* clip)
    {
        // The z of both vertices is dropped, as nothing is tested or stored in depth on this path.
        DrawSegmentInClip8(port, a.x, a.y, b.x, b.y, colour, clip);
    }
    static void ClippedLineZ(Port* port, const PainterVertex& a, const PainterVertex& b,
        const RGB16* colour, PainterClip* clip)
    {
        // Depth is handed over as a signed 32-bit number, the type the line set-ups take.
        DrawSegmentInClipZ8(port, a.x, a.y, static_cast<int32_t>(a.z), b.x, b.y,
            static_cast<int32_t>(b.z), colour, clip);
    }
};

// The macro arguments are matched by position: solid, checkerboard, their depth-tested twins, then
// the four shaded spans in the same order. A swap of two routines with equal signatures would
// still compile.
template <>
struct PackedRoutines<Nibbles> {
    KELBOR_PACKED_SPAN_ROUTINES(SolidSpan4, CheckerSpan4, FillSpanZ4, FillCheckerSpanZ4,
        ShadedSpan4, ShadedCheckerSpan4, FillShadedSpanZ4, FillShadedCheckerSpanZ4)
    KELBOR_PACKED_LINE_ROUTINES(DrawLine4, PlotLineZ4, DrawClippedLine4, DrawSegmentInClipZ4)
};

// Callers pass the same arguments as for the packed formats. The words pointer, however, must lead
// to eight expanded plane words and not two.
template <>
struct PackedRoutines<Planes> {
    KELBOR_PACKED_SPAN_ROUTINES(SolidSpanPlanar, CheckerSpanPlanar, SolidSpanZPlanar,
        CheckerSpanZPlanar, ShadedSpanPlanar, ShadedCheckerSpanPlanar, ShadedSpanZPlanar,
        ShadedCheckerSpanZPlanar)
    KELBOR_PACKED_LINE_ROUTINES(
        DrawLinePlanar, DrawLineZPlanar, DrawClippedLinePlanar, DrawClippedLineZPlanar)
};

#undef KELBOR_PACKED_SPAN_ROUTINES
#undef KELBOR_PACKED_LINE_ROUTINES

} // namespace painter

// The solid spans of the packed layouts, whole words VectorBytes at a time.
template <int VectorBytes>
[[gnu::always_inline]] inline void FillSpan8(
    SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    // A span of zero or negative width draws nothing, so PackedSpan always gets at least one pixel
    // and can form the mask of a last pixel. The final argument turns the checkerboard off.
    if (width > 0)
        painter::PackedSpan<painter::Bytes, VectorBytes>(t, rowParity, width, words, false);
}
// The solid 4-bit span, entered from PlainRow with 16-byte vectors. It differs from the 8-bit one
// only in the format, which supplies the pixel shift and edge masks.
template <int VectorBytes>
[[gnu::always_inline]] inline void SolidSpan4(
    SpanTarget t, int rowParity, int width, const uint32_t words[2])
{
    if (width > 0)
        painter::PackedSpan<painter::Nibbles, VectorBytes>(t, rowParity, width, words, false);
}
// Takes eight words, an even-row and an odd-row word for each plane, as FillWords leaves them. The
// row parity picks one of each pair.
template <int VectorBytes>
[[gnu::always_inline]] inline void SolidSpanPlanar(
    SpanTarget t, int rowParity, int width, const uint32_t planeWords[8])
{
    // The width test matters here too: an empty span has no last pixel from which to work out the
    // end mask.
    if (width > 0)
        painter::PackedSpan<painter::Planes, VectorBytes>(t, rowParity, width, planeWords, false);
}

// The four polygon painters of a packed layout L, named by suffix S.
#define KELBOR_PACKED_PAINTERS(S, L)                                                               \
    int FillPolygon##S(Port* port, const PainterVertex* v, int n, const RGB16* fill,               \
        const RGB16* frame, PainterClip* clip, int flags, int checker)                             \
    {                                                                                              \
        return painter::PaintPlain<L, false>(port, v, n, fill, frame, clip, flags, checker);       \
    }                                                                                              \
    int FillPolygonZ##S(Port* port, const PainterVertex* v, int n, const RGB16* fill,              \
        const RGB16* frame, PainterClip* clip, int flags, int checker)                             \
    {                                                                                              \
        return painter::PaintPlain<L, true>(port, v, n, fill, frame, clip, flags, checker);        \
    }                                                                                              \
    int FillShadedPolygon##S(Port* port, const PainterVertex* v, int n, Fixed* levels,             \
        int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker)            \
    {                                                                                              \
        return painter::PaintShaded<L, false>(                                                     \
            port, v, n, levels, colourIndex, frame, clip, flags, checker);                         \
    }                                                                                              \
    int FillShadedPolygonZ##S(Port* port, const PainterVertex* v, int n, Fixed* levels,            \
        int colourIndex, const RGB16* frame, PainterClip* clip, int flags, int checker)            \
    {                                                                                              \
        return painter::PaintShaded<L, true>(                                                      \
            port, v, n, levels, colourIndex, frame, clip, flags, checker);                         \
    }

// The span routines of a packed layout L over format F, named by the caller (the solid span is
// defined above): the checkerboard span and the depth-tested twins, shaded spans and theirs (the
// step row is not needed: carrying the sum by threshold differences gives the same pixels as
// reading each threshold), the span target and the four ramps.
#define KELBOR_PACKED_SPANS(L, F, Checker, SolidZ, CheckerZ, Shaded, ShadedChecker, ShadedZ,       \
    ShadedCheckerZ, MakeTarget, Ramps)                                                             \
    void Checker(SpanTarget t, int rowParity, int width, const uint32_t* words)                    \
    {                                                                                              \
        if (width > 0)                                                                             \
            painter::PackedSpan<F, 0>(t, rowParity, width, words, true);                           \
    }                                                                                              \
    void SolidZ(                                                                                   \
        SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t* words)       \
    {                                                                                              \
        if (width > 0)                                                                             \
            L::SpanZ(t, rowParity, width, z, zStep, words, false);                                 \
    }                                                                                              \
    void CheckerZ(                                                                                 \
        SpanTarget t, int rowParity, int width, Fixed z, Fixed zStep, const uint32_t* words)       \
    {                                                                                              \
        if (width > 0)                                                                             \
            L::SpanZ(t, rowParity, width, z, zStep, words, true);                                  \
    }                                                                                              \
    void Shaded(SpanTarget t, int width, Fixed sL, Fixed sR, const ShadeRamp* oddMap,              \
        const ShadeRamp* evenMap, const uint16_t* thresholdRow, const int32_t*)                    \
    {                                                                                              \
        if (width > 0)                                                                             \
            painter::IndexedShadedSpan<F, false>(                                                  \
                t, 0, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, false);                \
    }                                                                                              \
    void ShadedChecker(SpanTarget t, int row, int width, Fixed sL, Fixed sR,                       \
        const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow)           \
    {                                                                                              \
        if (width > 0)                                                                             \
            painter::IndexedShadedSpan<F, false>(                                                  \
                t, row & 1, width, 0, 0, sL, sR, *oddMap, *evenMap, thresholdRow, true);           \
    }                                                                                              \
    void ShadedZ(SpanTarget t, int width, Fixed z, Fixed zStep, Fixed sL, Fixed sR,                \
        const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow,           \
        const int32_t*)                                                                            \
    {                                                                                              \
        if (width > 0)                                                                             \
            painter::IndexedShadedSpan<F, true>(                                                   \
                t, 0, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, false);            \
    }                                                                                              \
    void ShadedCheckerZ(SpanTarget t, int row, int width, Fixed z, Fixed zStep, Fixed sL,          \
        Fixed sR, const ShadeRamp* oddMap, const ShadeRamp* evenMap, const uint16_t* thresholdRow) \
    {                                                                                              \
        if (width > 0)                                                                             \
            painter::IndexedShadedSpan<F, true>(                                                   \
                t, row & 1, width, z, zStep, sL, sR, *oddMap, *evenMap, thresholdRow, true);       \
    }                                                                                              \
    SpanTarget MakeTarget(int xs, int y) { return L::Target(xs, y); }                              \
    int Ramps(int colourIndex, ShadeRamp ramps[4])                                                 \
    {                                                                                              \
        return L::BuildRamps(colourIndex & 0xFF, ramps) ? 1 : 0;                                   \
    }

// Line drawers of the 4-bit layouts, z carried: plain and depth-tested, each with its set-up
// from integer end points through the clip.
#define KELBOR_PACKED_LINES(L, Line, LineZ, Clipped, ClippedZ)                                     \
    void Line(Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,               \
        const RGB16* colour)                                                                       \
    {                                                                                              \
        painter::DrawLineWord<L, false>({x0, y0, z0}, {x1, y1, z1}, L::MakePen(colour));           \
    }                                                                                              \
    void LineZ(Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1,              \
        const RGB16* colour)                                                                       \
    {                                                                                              \
        painter::DrawLineWord<L, true>({x0, y0, z0}, {x1, y1, z1}, L::MakePen(colour));            \
    }                                                                                              \
    void Clipped(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,    \
        const RGB16* colour, PainterClip* clip)                                                    \
    {                                                                                              \
        painter::DrawClippedLineWord<L, false>(x0, y0, z0, x1, y1, z1, L::MakePen(colour), clip);  \
    }                                                                                              \
    void ClippedZ(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,   \
        const RGB16* colour, PainterClip* clip)                                                    \
    {                                                                                              \
        painter::DrawClippedLineWord<L, true>(x0, y0, z0, x1, y1, z1, L::MakePen(colour), clip);   \
    }
