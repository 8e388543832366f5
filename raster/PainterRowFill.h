// The plain fill's rows of the packed layouts (8 bits, 4 bits, four planes), with what every row
// needs read once per polygon: where the rows are, the colour words and the widest store the
// span fillers' path allows. A row then costs its masked edge words and one run of whole words
// per plane, stored a vector at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/PortCache.h"
#include "raster/PainterEngine.h"
#include "raster/SpanFill.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELBOR_ROW_VECTORS 1
#else
#define KELBOR_ROW_VECTORS 0
#endif

namespace painter {

// Words of Bytes bytes at any alignment (the 16- and 32-bit rows need not start on a word), stored
// as one.
template <int Bytes>
struct RunVector;
template <>
struct RunVector<16> {
    typedef uint32_t Type __attribute__((vector_size(16), aligned(1), may_alias));
};
template <>
struct RunVector<32> {
    typedef uint32_t Type __attribute__((vector_size(32), aligned(1), may_alias));
};
template <>
struct RunVector<64> {
    typedef uint32_t Type __attribute__((vector_size(64), aligned(1), may_alias));
};

// Stores the vector of Bytes bytes holding word in every lane at p.
template <int Bytes>
[[gnu::always_inline]] inline void StoreVector(uint8_t* p, uint32_t word)
{
    using Vector = typename RunVector<Bytes>::Type;
    *reinterpret_cast<Vector*>(p) = Vector{} + word;
}

// count copies of word from p on, up to Bytes at a time: whole vectors from p on, four to a loop
// pass while four fit (a row of a few hundred bytes then costs a few passes, not one per vector),
// then, when words are left, the vector that ends the run, overlapping the one before (every word
// being the same). Aligning the stores ran no faster: its extra instructions cost what the
// straddled cache lines saved. Shorter runs take the next narrower vector, down to two
// overlapping pairs of words.
template <int Bytes>
[[gnu::always_inline]] inline void StoreRun(uint8_t* p, uint32_t word, size_t count)
{
    if constexpr (!KELBOR_ROW_VECTORS) {
        for (size_t i = 0; i < count; ++i, p += 4)
            Store32(p, word);
    } else if constexpr (Bytes == 8) {
        const uint64_t pair = uint64_t(word) << 32 | word;
        if (count >= 2) {
            std::memcpy(p, &pair, 8);
            std::memcpy(p + 4 * count - 8, &pair, 8);
        } else if (count == 1) {
            Store32(p, word);
        }
    } else {
        if (4 * count < Bytes)
            return StoreRun<Bytes / 2>(p, word, count);
        uint8_t* const end = p + 4 * count;
        if (4 * count <= 2 * Bytes) {
            // Up to two vectors, overlapping as needed: no loop to leave.
            StoreVector<Bytes>(p, word);
            StoreVector<Bytes>(end - Bytes, word);
            return;
        }
        uint8_t* q = p;
        for (; q + 4 * Bytes <= end; q += 4 * Bytes) {
            StoreVector<Bytes>(q, word);
            StoreVector<Bytes>(q + Bytes, word);
            StoreVector<Bytes>(q + 2 * Bytes, word);
            StoreVector<Bytes>(q + 3 * Bytes, word);
        }
        for (; q + Bytes <= end; q += Bytes)
            StoreVector<Bytes>(q, word);
        if (q < end)
            StoreVector<Bytes>(end - Bytes, word);
    }
}

// The same run of count words from p on in each of Planes planes (planeBytes apart), plane k
// of words[2 * k]: the planes' vectors stored side by side, so that a short run per plane costs
// one loop, not one per plane. Runs shorter than a vector go plane by plane.
template <int Bytes, int Planes>
[[gnu::always_inline]] inline void StorePlaneRuns(
    uint8_t* p, ptrdiff_t planeBytes, const uint32_t* words, size_t count)
{
    if constexpr (!KELBOR_ROW_VECTORS || Planes == 1) {
        for (int k = 0; k < Planes; ++k)
            StoreRun<Bytes>(p + k * planeBytes, words[2 * k], count);
    } else {
        if (4 * count < Bytes) {
            for (int k = 0; k < Planes; ++k)
                StoreRun<Bytes / 2>(p + k * planeBytes, words[2 * k], count);
            return;
        }
        const size_t bytes = 4 * count;
        size_t at = 0;
        for (; at + Bytes <= bytes; at += Bytes)
            for (int k = 0; k < Planes; ++k)
                StoreVector<Bytes>(p + k * planeBytes + at, words[2 * k]);
        if (at < bytes)
            for (int k = 0; k < Planes; ++k)
                StoreVector<Bytes>(p + k * planeBytes + bytes - Bytes, words[2 * k]);
    }
}

// A row's solid pixels: w pixels from pixel j of the word at p, in every plane (planeBytes
// apart), plane k from words[2 * k]; keep (the checkerboard) keeps more bits in every word.
// The first word's pixels from j on in every plane, the whole words Bytes at a time, then the
// last word's pixels. Bytes 0 serves the checkerboard, every word masked by keep; the others
// take keep 0.
template <class F, int Bytes>
[[gnu::always_inline]] inline void SolidRowBody(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep)
{
    constexpr int kLast = (1 << F::kShift) - 1;
    const int end = j + w, tail = end & kLast;
    const int whole = end >> F::kShift;
    if (whole == 0) {
        const uint32_t edge = F::kStartKeep[j] | F::kEndKeep[tail] | keep;
        for (int k = 0; k < F::kPlanes; ++k)
            MaskedStore(p + k * planeBytes, words[2 * k], edge);
        return;
    }
    const uint32_t first = F::kStartKeep[j] | keep, last = F::kEndKeep[tail] | keep;
    // Words after the first masked one up to the last masked one.
    const int lead = j != 0 ? 1 : 0, inner = whole - lead;
    if (lead)
        for (int k = 0; k < F::kPlanes; ++k)
            MaskedStore(p + k * planeBytes, words[2 * k], first);
    uint8_t* const q = p + 4 * lead;
    if constexpr (Bytes == 0) {
        for (int k = 0; k < F::kPlanes; ++k)
            for (int i = 0; i < inner; ++i)
                MaskedStore(q + k * planeBytes + 4 * i, words[2 * k], keep);
    } else {
        StorePlaneRuns<Bytes, F::kPlanes>(q, planeBytes, words, size_t(inner));
    }
    if (tail)
        for (int k = 0; k < F::kPlanes; ++k)
            MaskedStore(q + k * planeBytes + 4 * inner, words[2 * k], last);
}

// One span of a packed layout's plain fill: width pixels from the target's pixel, plane k from
// words[2k + row parity]; the checkerboard keeps the pixels of the other parity. Bytes as for
// SolidRowBody (0 with the checkerboard).
template <class F, int Bytes>
[[gnu::always_inline]] inline void PackedSpan(
    const SpanTarget& t, int rowParity, int width, const uint32_t* words, bool checker)
{
    SolidRowBody<F, Bytes>(t.pointer, t.index, width, words + (rowParity & 1), t.rowBytes,
        checker ? F::kCheckerKeep[rowParity & 1] : 0u);
}

// The format's own span routines (PainterPacked.h).
template <class F>
struct PackedRoutines;

// Where a polygon's rows land and what they hold, read once per polygon: words 2k + row parity
// for plane k, as the layout's FillWords gives them. The words are copied, and the walk keeps its
// own copy of the whole, so that no pixel store (which may alias anything) makes a row read them
// again.
template <class F>
struct PackedRows {
    uint8_t* const* rows;
    int32_t xOrigin, yOrigin;
    ptrdiff_t planeBytes;
    uint32_t words[2 * F::kPlanes];

    explicit PackedRows(const uint32_t* w)
        : rows(CurrentPortCache.rowTable), xOrigin(CurrentPortCache.xOrigin),
          yOrigin(CurrentPortCache.yOrigin), planeBytes(CurrentPortCache.rowBytes)
    {
        std::memcpy(words, w, sizeof words);
    }
    // Polygon row y, w > 0 pixels from column xs, by the format's span routine; Bytes as for
    // SolidRowBody.
    template <int Bytes>
    [[gnu::always_inline]] void Row(int xs, int y, int w) const
    {
        const int xp = xs + xOrigin;
        SpanTarget t{};
        t.rowIndex = y + yOrigin;
        t.rowStart = rows[t.rowIndex];
        t.pointer = t.rowStart + (xp >> F::kShift) * 4;
        t.index = xp & ((1 << F::kShift) - 1);
        t.rowBytes = static_cast<int32_t>(planeBytes);
        if constexpr (Bytes == 0)
            PackedRoutines<F>::Checker(t, y & 1, w, words);
        else
            PackedRoutines<F>::template Solid<Bytes>(t, y & 1, w, words);
    }
};

// The walk carries no values for the plain fill.
struct NoCarriedValues {
    Fixed operator()(int, int) const { return 0; }
};

template <class F, int Bytes>
[[gnu::always_inline]] inline int WalkPackedRows(
    const ClipVertex* cv, int m, const PackedRows<F>& rows)
{
    const auto row = [rows](int y, const Chain& l, const Chain& r) __attribute__((always_inline)) {
        const int xs = l.x >> 16, w = (r.x >> 16) - xs;
        if (w > 0)
            rows.template Row<Bytes>(xs, y, w);
    };
    return Walk<0>(cv, m, NoCarriedValues{}, row);
}

// The walk and its rows as one function for each path, so that a row costs no call: the
// vector stores are those of the function's own instruction set.
#if KELBOR_ROW_VECTORS
template <class F>
[[gnu::target("avx512f"), gnu::flatten]] int WalkPackedRowsAvx512(
    const ClipVertex* cv, int m, const PackedRows<F>& rows)
{
    return WalkPackedRows<F, 64>(cv, m, rows);
}
template <class F>
[[gnu::target("avx2"), gnu::flatten]] int WalkPackedRowsAvx2(
    const ClipVertex* cv, int m, const PackedRows<F>& rows)
{
    return WalkPackedRows<F, 32>(cv, m, rows);
}
#endif
// The portable walk: 16-byte vectors (every x86-64 has SSE2), word by word elsewhere; and the
// checkerboard's, whose words are all masked.
template <class F>
[[gnu::flatten]] int WalkPackedRowsPortable(const ClipVertex* cv, int m, const PackedRows<F>& rows)
{
    return WalkPackedRows<F, 16>(cv, m, rows);
}
template <class F>
[[gnu::flatten]] int WalkPackedRowsChecker(const ClipVertex* cv, int m, const PackedRows<F>& rows)
{
    return WalkPackedRows<F, 0>(cv, m, rows);
}

// The plain fill's walk over the clipped vertices on the widest path the span fillers allow;
// answers as Walk does.
template <class F>
int WalkPackedSolid(const ClipVertex* cv, int m, const uint32_t* words, bool checker)
{
    const PackedRows<F> rows(words);
    if (checker)
        return WalkPackedRowsChecker<F>(cv, m, rows);
#if KELBOR_ROW_VECTORS
    const int path = SpanFillPath();
    if (path == SpanPathAvx512)
        return WalkPackedRowsAvx512<F>(cv, m, rows);
    if (path == SpanPathAvx2)
        return WalkPackedRowsAvx2<F>(cv, m, rows);
#endif
    return WalkPackedRowsPortable<F>(cv, m, rows);
}

} // namespace painter
