// A design or editor view's picture export, through the picture writers of this layer.
#include "media/ViewPictureExport.h"

#include "framework/PanePicture.h"
#include "codecs/BmpFile.h"
#include "codecs/EpsWriter.h"
#include "codecs/JpegWriter.h"
#include "codecs/PngImporter.h"
#include "codecs/TiffWriter.h"

namespace {

// Init binds the writer to the stream and the picture, and Export runs only when that gave 0. An
// unknown format answers -1 before anything is written.
int WriteViewPicture(
    ChunkStream* out, K_Offscreen* picture, int32_t format, int depth, int compress, int flags)
{
    (void)flags;
    ImageExporter* writer = nullptr;
    // Formats 8 and 27 share the EPS writer, whose constructor gets true for 27 alone.
    if (format == 24)
        writer = new BmpWriter;
    else if (format == 29)
        writer = new PngExporter;
    else if (format == 14)
        writer = new JpegExporter;
    else if (format == 25)
        writer = new TiffExporter;
    else if (format == 8 || format == 27)
        writer = new EpsExporter(format == 27);
    else
        return -1;
    int result = writer->Init(out, picture);
    if (result == 0)
        result = writer->Export(depth, 0, compress);
    // Runs after success and failure alike. The stream and picture stay the caller's, since their
    // pointers are cleared before the writer is deleted.
    FreeImageFile(writer);
    return result;
}

} // namespace

void InstallViewPictureExport()
{
    PictureWriterHook = WriteViewPicture;
}

void RemoveViewPictureExport()
{
    // A hook that someone else has set since is left in place.
    if (PictureWriterHook == WriteViewPicture)
        PictureWriterHook = nullptr;
}
