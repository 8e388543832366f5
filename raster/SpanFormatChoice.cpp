#include "raster/SpanFormatChoice.h"

#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "raster/SpanFill.h"

int SpanFormatFor(const K_Offscreen* destination, int textureDepth)
{
    if (!destination)
        return SpanFormatDeviceContext;
    const PixelMap& m = destination->GetPixelMap();
    switch (PixelLayoutOf(m.planes, m.bitsPerPixel)) {
    case kLayoutPlanar4:
        return textureDepth == 8 ? SpanFormatPlanarFrom8
            : textureDepth == 4  ? SpanFormatPlanarFromPlanar
                                 : SpanFormatDeviceContext;
    case kLayoutPacked4:
        return textureDepth == 8 ? SpanFormatPacked4From8 : SpanFormatDeviceContext;
    case kLayout8:
        return textureDepth == 8 ? SpanFormat8From8
            : textureDepth == 16 ? SpanFormat8From16
                                 : SpanFormatDeviceContext;
    case kLayout16:
        return textureDepth == 8 ? SpanFormat16From8
            : textureDepth == 16 ? SpanFormat16From16
                                 : SpanFormatDeviceContext;
    case kLayout24:
        return textureDepth == 8 ? SpanFormat24From8
            : textureDepth == 16 ? SpanFormat24From16
            : textureDepth == 24 ? SpanFormat24From24
                                 : SpanFormatDeviceContext;
    case kLayout32:
        return textureDepth == 8 ? SpanFormat32From8
            : textureDepth == 16 ? SpanFormat32From16
            : textureDepth == 32 ? SpanFormat32From32
                                 : SpanFormatDeviceContext;
    default:
        return SpanFormatDeviceContext;
    }
}
