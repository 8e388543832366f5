// The plain fill's rows of the packed layouts (8 bits, 4 bits, four planes), with what every row
// needs read once per polygon: where the rows are, the colour words and the widest store the
// span fillers' path allows. A row then costs its masked edge words and one run of whole words
// per plane, stored a vector at a time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/PortCache.h"
#include "raster/PainterEngine.h"
#include "raster/SpanFill.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELBOR_ROW_VECTORS 1
#else
#define KELBOR_ROW_VECTORS 0
#endif

namespace painter {

// A row's solid pixels: w pixels from pixel j of the word at p, in every plane (planeBytes
// apart), plane k from words[2 * k]; keep (the checkerboard) keeps more bits in every word.
using SolidRowFill = void (*)(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep);

// Words of Bytes bytes at any word alignment, stored as one.
template <int Bytes>
struct RunVector;
template <>
struct RunVector<16> {
    typedef uint32_t Type __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct RunVector<32> {
    typedef uint32_t Type __attribute__((vector_size(32), aligned(4), may_alias));
};
template <>
struct RunVector<64> {
    typedef uint32_t Type __attribute__((vector_size(64), aligned(4), may_alias));
};

// Stores the vector of Bytes bytes holding word in every lane at p.
template <int Bytes>
[[gnu::always_inline]] inline void StoreVector(uint8_t* p, uint32_t word)
{
    using Vector = typename RunVector<Bytes>::Type;
    *reinterpret_cast<Vector*>(p) = Vector{} + word;
}

// count copies of word from p on, up to Bytes at a time. Runs of a vector or more store their
// first and (when words are left) last vector unaligned and the ones between aligned, since p is
// word-aligned as pixel rows are; vectors may overlap, every word being the same. Shorter runs
// take the next narrower vector, down to two overlapping pairs of words.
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
        StoreVector<Bytes>(p, word);
        uint8_t* q = p + ((Bytes - (reinterpret_cast<uintptr_t>(p) & (Bytes - 1))) & ~size_t(3));
        for (; q + Bytes <= end; q += Bytes)
            StoreVector<Bytes>(q, word);
        if (q < end)
            StoreVector<Bytes>(end - Bytes, word);
    }
}

// The row body for vectors of Bytes bytes, plane by plane: the first word's pixels from j on,
// the whole words, then the last word's pixels. Bytes 0: the checkerboard's rows, every word
// masked by keep; the others take keep 0.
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
    for (int k = 0; k < F::kPlanes; ++k, p += planeBytes) {
        const uint32_t cw = words[2 * k];
        if (lead)
            MaskedStore(p, cw, first);
        uint8_t* q = p + 4 * lead;
        if constexpr (Bytes == 0) {
            for (int i = 0; i < inner; ++i)
                MaskedStore(q + 4 * i, cw, keep);
        } else {
            StoreRun<Bytes>(q, cw, size_t(inner));
        }
        if (tail)
            MaskedStore(q + 4 * inner, cw, last);
    }
}

#if KELBOR_ROW_VECTORS
template <class F>
[[gnu::target("avx512f")]] void SolidRowAvx512(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep)
{
    SolidRowBody<F, 64>(p, j, w, words, planeBytes, keep);
}
template <class F>
[[gnu::target("avx2")]] void SolidRowAvx2(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep)
{
    SolidRowBody<F, 32>(p, j, w, words, planeBytes, keep);
}
#endif
// The portable row: 16-byte vectors (every x86-64 has SSE2), word by word elsewhere.
template <class F>
void SolidRowPortable(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep)
{
    SolidRowBody<F, 16>(p, j, w, words, planeBytes, keep);
}
template <class F>
void CheckerRow(
    uint8_t* p, int j, int w, const uint32_t* words, ptrdiff_t planeBytes, uint32_t keep)
{
    SolidRowBody<F, 0>(p, j, w, words, planeBytes, keep);
}

// The row filler of the current port and path, set up once per polygon. words: 2k + row parity
// for plane k, as the layout's FillWords gives them.
template <class F>
class PackedRowFiller {
public:
    PackedRowFiller(const uint32_t* words, bool checker)
        : rows_(CurrentPortCache.rowTable), xOrigin_(CurrentPortCache.xOrigin),
          yOrigin_(CurrentPortCache.yOrigin), planeBytes_(CurrentPortCache.rowBytes),
          words_(words), fill_(checker ? CheckerRow<F> : Pick(SpanFillPath()))
    {
        keep_[0] = checker ? F::kCheckerKeep[0] : 0;
        keep_[1] = checker ? F::kCheckerKeep[1] : 0;
    }
    // Polygon row y, w > 0 pixels from column xs.
    void operator()(int xs, int y, int w) const
    {
        const int xp = xs + xOrigin_;
        uint8_t* p = rows_[y + yOrigin_] + (xp >> F::kShift) * 4;
        fill_(p, xp & ((1 << F::kShift) - 1), w, words_ + (y & 1), planeBytes_, keep_[y & 1]);
    }

private:
    static SolidRowFill Pick(int path)
    {
#if KELBOR_ROW_VECTORS
        if (path == SpanPathAvx512)
            return SolidRowAvx512<F>;
        if (path == SpanPathAvx2)
            return SolidRowAvx2<F>;
#else
        (void)path;
#endif
        return SolidRowPortable<F>;
    }

    uint8_t* const* rows_;
    int32_t xOrigin_, yOrigin_;
    ptrdiff_t planeBytes_;
    const uint32_t* words_;
    SolidRowFill fill_;
    uint32_t keep_[2];
};

} // namespace painter
