// The clipboard record of the surface editor's features: after the clipboard's check word
// 'FEAT', a 'VERS' chunk, the 'UNIT' of the object the features came from (when it has one),
// one 'FEAT' chunk per feature (its own body, in the plain plane of the surface it came from)
// and the 'TXTB' table of the textures they use. It carries features from one surface to
// another, in the same document or the next; read onto an object of another unit, the features
// are scaled to it.
#pragma once

#include <cstdint>
#include <vector>

class ChunkStream;
class DesignDocument;
class DesignFeature;
class DesignSurface;

constexpr int32_t kClipboardFeaturesWord = 0x46454154; // 'FEAT'

// The whole clipboard emptied and the features' record written (last first, so that reading
// puts them back in order). 0 written, 1 nothing to write (the clipboard is left empty),
// negative on a failed write (the clipboard is left empty too).
int CopyFeaturesToClipboard(ChunkStream* clipboard, DesignDocument* document,
    const std::vector<DesignFeature*>& features);
// The clipboard read back from its start into new features of the surface, on none of its
// sides yet, in the order copied. 0 with the features; 1 when the record holds none or the
// clipboard holds another kind of record; negative when the record is damaged, with nothing
// read kept. The clipboard is left as it was for the next paste.
int ReadFeaturesFromClipboard(ChunkStream* clipboard, DesignDocument* document,
    DesignSurface* surface, std::vector<DesignFeature*>* features);
