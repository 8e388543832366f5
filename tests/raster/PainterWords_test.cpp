// The word runs of the plain fills: on every path, exactly the words asked for, whatever the
// alignment, and nothing around them.
#include "raster/PainterEngine.h"
#include "raster/SpanFill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PainterWords, EveryPathStoresExactlyTheRun)
{
    const uint32_t word = 0x8877A655u;
    for (int path : {int(SpanPathPortable), int(SpanPathAvx2), int(SpanPathAvx512)}) {
        const int inUse = SetSpanFillPath(path);
        // Every count up to 70 words, then about four of the widest vectors and beyond.
        std::vector<int> counts;
        for (int count = 0; count <= 70; ++count)
            counts.push_back(count);
        for (int count : {127, 128, 129, 131, 143, 144, 147, 160, 161})
            counts.push_back(count);
        for (int offset = 0; offset < 72; ++offset)
            for (int count : counts) {
                SCOPED_TRACE("path " + std::to_string(inUse) + " offset "
                    + std::to_string(offset) + " count " + std::to_string(count));
                std::vector<uint8_t> bytes(1024);
                for (size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = uint8_t(i * 7 + 1);
                std::vector<uint8_t> expected = bytes;
                // From a 64-byte boundary plus offset, so that every alignment is met.
                const uintptr_t line
                    = (reinterpret_cast<uintptr_t>(bytes.data()) + 63) & ~uintptr_t(63);
                const size_t start = size_t(line - reinterpret_cast<uintptr_t>(bytes.data())) + offset;
                for (int i = 0; i < count; ++i)
                    for (int b = 0; b < 4; ++b)
                        expected[start + 4 * size_t(i) + size_t(b)] = uint8_t(word >> (8 * b));
                painter::StoreWords(bytes.data() + start, word, count);
                ASSERT_EQ(expected, bytes);
            }
    }
    SetSpanFillWide(true);
}

} // namespace
