// PCX decoding, and a write-then-read round trip of whatever picture came out.
#include "formats/Palette.h"
#include "workstation/formats/Pcx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* pal = FallbackGamePalette().data();
    int w = 0, h = 0;
    Bytes px;
    if (DecodePcx(data, size, &w, &h, pal, px) != kPcxOk)
        return 0;
    // WritePcx is given no length, so px must hold exactly w * h bytes, 6 for a 3 by 2 picture.
    if (px.size() != size_t(w) * size_t(h))
        __builtin_trap();
    Bytes file = WritePcx(px.data(), w, h, pal);
    int w2 = 0, h2 = 0;
    Bytes back;
    // An empty result from WritePcx is accepted; anything else must decode to the same pixels.
    if (!file.empty()
        && (DecodePcx(file.data(), file.size(), &w2, &h2, pal, back) != kPcxOk || back != px))
        __builtin_trap();
    return 0;
}
