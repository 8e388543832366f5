// Mip texture headers and the builder on pictures of the input's bytes.
#include "formats/Mip.h"
#include "formats/Palette.h"

// Checks a parsed header by touching the last byte of each level with a size, then builds a
// texture from the same bytes and traps if a record that isn't empty has the wrong size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= kMipHeaderSize) {
        MipTexHeader h = MipTexHeader::Parse(data);
        MipRuleHolds(data);
        if (h.LevelsInside(size))
            for (int k = 0; k < 4; ++k)
                if (h.LevelSize(k)) {
                    volatile uint8_t last = data[h.offsets[k] + h.LevelSize(k) - 1];
                    (void)last;
                }
    }
    if (size >= 2) {
        // Sides are 0 to 32 in steps of 8: a byte of 7 gives 8 * 2 = 16.
        uint32_t w = 8u * (data[0] % 5), h = 8u * (data[1] % 5);
        Bytes px(size_t(w) * h);
        // With size 2 the loop is skipped, as the modulo would divide by zero.
        for (size_t i = 0; size > 2 && i < px.size(); ++i)
            px[i] = data[2 + i % (size - 2)];
        Bytes rec
            = MakeMipTexture(px.data(), w, h, FallbackGamePalette().data(), "fuzz", data[0] % 40);
        if (!rec.empty() && rec.size() != MipRecordSize(w, h))
            __builtin_trap();
    }
    return 0;
}
