/*
 * Picks a span filler format from the destination's pixel layout and the texture's depth and
 * planes, and maps a format to its destination kind. Both functions are plain look-ups without
 * state; a combination that no filler fits ends at the device-context format.
 */
#include "raster/SpanFormatChoice.h"

#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "raster/SpanFill.h"

int SpanFormatFor(const K_Offscreen* destination, int textureBits, int texturePlanes)
{
    if (!destination)
        return SpanFormatDeviceContext;
    const PixelMap& m = destination->GetPixelMap();
    // Decided before the texture is looked at, so depth 0 takes this format for 16-bit and planar
    // textures too.
    if (m.bitsPerPixel == 0)
        return SpanFormat8From8;
    // A texture in four planes counts as 4 bits; a packed 4-bit one fits no filler.
    const int texture = texturePlanes == 4 ? 4 : texturePlanes == 1 ? textureBits : 0;
    switch (PixelLayoutOf(m.planes, m.bitsPerPixel)) {
    case kLayoutPlanar4:
        // Tests the arguments themselves: with four planes, textureBits plays no part.
        return textureBits == 8 && texturePlanes == 1 ? SpanFormatPlanarFrom8
            : texturePlanes == 4                      ? SpanFormatPlanarFromPlanar
                                                      : SpanFormatDeviceContext;
    case kLayoutPacked4:
        return texture == 8 ? SpanFormatPacked4From8 : SpanFormatDeviceContext;
    case kLayout8:
        return texture == 8 ? SpanFormat8From8
            : texture == 16 ? SpanFormat8From16
                            : SpanFormatDeviceContext;
    case kLayout16:
        return texture == 8 ? SpanFormat16From8
            : texture == 16 ? SpanFormat16From16
                            : SpanFormatDeviceContext;
    case kLayout24:
        return texture == 8 ? SpanFormat24From8
            : texture == 16 ? SpanFormat24From16
            : texture == 24 ? SpanFormat24From24
                            : SpanFormatDeviceContext;
    case kLayout32:
        return texture == 8 ? SpanFormat32From8
            : texture == 16 ? SpanFormat32From16
            : texture == 32 ? SpanFormat32From32
                            : SpanFormatDeviceContext;
    default:
        return SpanFormatDeviceContext;
    }
}

int SpanDestKindFor(int format)
{
    // Indexed by format number, so the order must follow the format constants: format 0 gives 2,
    // format 5 gives 10. Entry 11 gives 9, as does a format outside the table.
    static const int kinds[SpanFormatCount] = {2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 9, 7, 8};
    return format >= 0 && format < SpanFormatCount ? kinds[format] : 9;
}
