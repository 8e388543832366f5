// The walk view's texture renderer as the model reaches it, and what the stored texture
// properties mean to textured drawing.
#pragma once

#include <cstdint>

#include "model/TextureEntry.h"

class Polygon2D;
class RenderContext;
class SurfaceFeature;
class SurfaceRender;

// Draws one side of a face texture-mapped through the view that clipped and projected it:
// mirror is 1 for side 0 and 0 for side 2, shade the side's shade index. Non-zero when the
// renderer refused the face (nothing drawn). Null while textured drawing is impossible; the
// walk view installs it with its render tables.
extern int (*WalkTextureRenderer)(RenderContext* view, Polygon2D* clip, SurfaceRender* record,
    int side, TextureEntry* texture, int mirror, int32_t shade);

// The same for a surface feature's own polygon (its world points and texture coordinates), on the
// side of its surface the pass draws.
extern int (*WalkFeatureTextureRenderer)(RenderContext* view, Polygon2D* clip,
    SurfaceFeature* feature, int side, TextureEntry* texture, int mirror, int32_t shade);

// The texture properties textured drawing reads (kept and stored by the texture table).
inline bool TextureIsKeyed(const TextureEntry* t) { return t->flags[0] != 0; }
inline bool TextureIsLit(const TextureEntry* t) { return t->flags[1] != 0; }
inline bool TextureChoosesLevelPerSpan(const TextureEntry* t) { return t->flags[2] != 0; }
inline bool TextureFlipsHorizontally(const TextureEntry* t) { return t->options[0] != 0; }
inline int32_t TextureFlipsVertically(const TextureEntry* t) { return t->options[1]; }
inline bool TextureMirrorsColumns(const TextureEntry* t) { return t->options[2] != 0; }
inline bool TextureMirrorsRows(const TextureEntry* t) { return t->options[3] != 0; }
inline int32_t TextureSwapsAxes(const TextureEntry* t) { return t->optionE; }
// The size within which a textured face's rows are mirrored on their way to the scan converter:
// the image's width times the texture's own scale factor, its repeat along the width (1.0
// unless set), rounded to whole pixels; at least 1.
inline int32_t TextureMirrorSize(const TextureEntry* t)
{
    const int32_t width = t->imageRects[0].right - t->imageRects[0].left;
    const Fixed size = FixMulCall(Fixed(uint32_t(width) << 16), t->repeatX);
    const int32_t whole = int32_t((int64_t(size) + 0x8000) >> 16);
    return whole > 1 ? whole : 1;
}
// 1.0 when unset.
inline Fixed TextureLevelBias(const TextureEntry* t)
{
    return t->values[0] != 0 ? t->values[0] : 0x10000;
}
