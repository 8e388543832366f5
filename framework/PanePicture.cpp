#include "framework/PanePicture.h"

#include "formats/FileIO.h"
#include "framework/Framework.h"
#include "platform/ChunkStream.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"

int (*PictureWriterHook)(
    ChunkStream* out, K_Offscreen* picture, int32_t format, int depth, int compress, int flags)
    = nullptr;

namespace {

constexpr int kLargestPicture = 8192;

// The picture a pane draws itself into: current while open, and no window's offscreen.
class PanePicturePort : public K_Offscreen {
public:
    int Open() override { return BeginDraw(); }
    int Close() override
    {
        EndDraw();
        return 0;
    }
};

// A palette of the program's 256 colours, which a picture of 8 bits is written in: selected into
// the picture's DC, it is the table the full-colour drawing is matched to. (Without it the
// reduction took the display's default palette, whose few dark browns and reds turned textured
// walls into flat olive or speckle.)
HPALETTE ProgramPalette()
{
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } description{0x300, 256, {}};
    const uint32_t* table = GetColorTable256();
    for (int i = 0; i < 256; ++i)
        description.entries[i] = {BYTE(table[i] >> 16), BYTE(table[i] >> 8), BYTE(table[i]), 0};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&description));
}

} // namespace

bool UsablePictureSize(const RECT& size)
{
    return size.right > 0 && size.bottom > 0 && size.right <= kLargestPicture
        && size.bottom <= kLargestPicture;
}

bool IsStillPictureFormat(int32_t format)
{
    switch (format) {
    case 3:
    case 8:
    case 14:
    case 24:
    case 25:
    case 27:
    case 29:
        return true;
    default:
        return false;
    }
}

int PictureWriterDepth(int32_t format, int asked)
{
    if (format == 24)
        return asked <= 1 ? 1 : asked <= 4 ? 4 : asked <= 8 ? 8 : 24;
    // The JPEG panel has no depth: its pictures are in colour.
    if (format == 14)
        return 24;
    if (format == 25 && asked == 1)
        return 1;
    return asked > 0 && asked <= 8 ? 8 : 24;
}

int PanelPictureDepth(int32_t format, int depth, int colour)
{
    if (format == 25)
        return depth <= 1 ? 1 : colour != 0 ? 24 : 8;
    if (format == 8 || format == 27)
        return colour != 0 ? 24 : 8;
    return depth;
}

int PanelPictureCompress(int32_t format, int compression, int preview)
{
    if (format == 25)
        return compression >= 0 && compression <= 2 ? compression : 0;
    if (format == 8 || format == 27)
        return preview != 0 ? 1 : 0;
    return compression != 0 ? 1 : 0;
}

int WritePanePicture(Pane* pane, const RECT& size, const RGB16& background, int32_t format,
    int askedDepth, int compress, const char* path)
{
    if (pane == nullptr || PictureWriterHook == nullptr || path == nullptr || path[0] == 0
        || !UsablePictureSize(size))
        return -1;
    RECT r = size;
    auto* picture = new PanePicturePort();
    if (picture->Init(&r, 32, &background, 0, 1) != 0) {
        picture->Dispose();
        return -1;
    }
    picture->SetKind(kPortPicture);
    int result = pane->DrawIntoPort(picture);
    if (pane->GetHWND() != nullptr)
        pane->Invalidate();
    ChunkStream bytes(1);
    const int depth = PictureWriterDepth(format, askedDepth);
    // A BMP of 256 colours takes the program's colours; a palette display's drawing layer selects
    // its own application palette, which holds them, while the writer reads the picture.
    HDC dc = picture->GetDC();
    HPALETTE palette = result == 0 && format == 24 && depth == 8 && AppPalette == nullptr && dc
        ? ProgramPalette()
        : nullptr;
    HPALETTE previous = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (result == 0)
        result = PictureWriterHook(&bytes, picture, format, depth, compress, 0);
    if (palette) {
        if (previous)
            SelectPalette(dc, previous, FALSE);
        DeleteObject(palette);
    }
    picture->Dispose();
    int32_t length = 0;
    if (result == 0 && (bytes.GetSize(&length) != 0 || length <= 0 || bytes.GetBuffer() == nullptr))
        result = -1;
    if (result != 0)
        return result < 0 ? result : -1;
    const void* data = bytes.GetBuffer()->Lock();
    const int written = WriteFileReplacing(path, data, size_t(length));
    bytes.GetBuffer()->Unlock();
    return written == 0 ? 0 : -1;
}
