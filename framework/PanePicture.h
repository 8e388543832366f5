// A pane's picture written as a BMP (format 24), JPEG (14), PNG (29), TIFF (25), EPS (8) or
// Illustrator (27) file: the pane is drawn
// whole into a picture port, the file made in memory, and the target replaced only once the file
// is complete.
#pragma once
#include <cstdint>

#include "platform/ColorEnvironment.h"
#include "win32/windows.h"

class ChunkStream;
class K_Offscreen;
class Pane;

// Writes a picture into a stream as a BMP (24), JPEG (14) or PNG (29) file at a depth, with compression
// when asked; 0 when written. The media layer installs it over the writers of codecs/.
extern int (*PictureWriterHook)(
    ChunkStream* out, K_Offscreen* picture, int32_t format, int depth, int compress, int flags);

// A picture size (from 0, 0) worth drawing: larger than this on either side it is a damaged
// setting, not a picture.
bool UsablePictureSize(const RECT& size);

// Whether a picture kind is a still picture (3, 8, 14, 24, 25, 27, 29), which a view writes
// from its drawing; the others are movies or none.
bool IsStillPictureFormat(int32_t format);

// The depth the writers have for an asked one: BMP 1, 4, 8 or 24 bits, PNG a palette or RGB,
// JPEG colour.
int PictureWriterDepth(int32_t format, int asked);

// What a picture kind's options panel chose, as the writers take it: the depth (TIFF 1 for black
// and white, else 8 for grey or 24 for colour; EPS and Illustrator 8 or 24 by `colour`) and the
// compression (TIFF 0 none, 1 LZW, 2 PackBits; EPS and Illustrator 1 with a preview).
int PanelPictureDepth(int32_t format, int depth, int colour);
int PanelPictureCompress(int32_t format, int compression, int preview);

// Draws `pane` into a picture of `size` (from 0, 0) on `background` and writes it to `path` at
// the writers' depth for `askedDepth`. 0 when written, negative (or the writer's failure) when
// not; a file already at `path` stays as it was unless the new one is whole.
int WritePanePicture(Pane* pane, const RECT& size, const RGB16& background, int32_t format,
    int askedDepth, int compress, const char* path);
