#include "editors/SurfaceClipboard.h"

#include <algorithm>
#include <cmath>

#include "editors/DesignClipboard.h"
#include "model/ChunkRead.h"
#include "model/DesignSurface.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Services.h"

namespace {

constexpr int32_t kSurfaceClipVersion = MakeTag("VERS");
constexpr int32_t kSurfaceClipFeature = MakeTag("FEAT");
constexpr int32_t kSurfaceClipTable = MakeTag("TXTB");
constexpr int32_t kSurfaceClipUnit = MakeTag("UNIT");
// A feature's outline has at least a triangle and at most what the editor ever draws.
constexpr int32_t kSurfaceClipMostPoints = 4096;

// The length unit of the object a surface belongs to; null when no object on its way up has one.
const ModelUnit* SurfaceClipUnitOf(const Surface* surface)
{
    const ModelObject* object = surface != nullptr ? surface->GetOwner() : nullptr;
    return object != nullptr ? object->GetUnit() : nullptr;
}

int WriteSurfaceClip(ChunkStream* s, const std::vector<DesignFeature*>& features)
{
    int r = s->BeginChunk(kSurfaceClipVersion);
    if (r == 0) {
        r = TransferVersion1(s);
        s->EndChunk();
    }
    // The unit the features' points are in, so that a surface of another unit scales them.
    if (const ModelUnit* unit = SurfaceClipUnitOf(features.front()->owner);
        r == 0 && unit != nullptr) {
        ModelUnit written;
        unit->CopyTo(&written);
        if ((r = s->BeginChunk(kSurfaceClipUnit)) == 0) {
            r = written.Transfer(s);
            s->EndChunk();
        }
    }
    for (auto it = features.rbegin(); r == 0 && it != features.rend(); ++it) {
        if ((r = s->BeginChunk(kSurfaceClipFeature)) != 0)
            break;
        r = (*it)->Transfer(s);
        s->EndChunk();
    }
    if (r == 0)
        r = TextureIO::TransferTableChunk(s);
    return r;
}

int ReadSurfaceClip(ChunkStream* s, DesignSurface* surface, std::vector<DesignFeature*>* features)
{
    ModelUnit clipUnit;
    bool hasUnit = false;
    int r = ReadWholeBody(s, kSurfaceClipVersion, [&](int32_t tag) {
        int got = 0;
        if (tag == kSurfaceClipUnit) {
            got = clipUnit.Transfer(s);
            hasUnit = true;
        } else if (tag == kSurfaceClipFeature) {
            auto* f = dynamic_cast<DesignFeature*>(surface->NewFeature());
            if (f == nullptr) {
                got = -4;
            } else {
                f->Init();
                got = f->Transfer(s);
                // Only a polygon the editor can show and cut is a feature.
                const int32_t n = f->CountPoints();
                if (got == 0
                    && (f->kind != kFeaturePolygon || n < 3 || n > kSurfaceClipMostPoints
                        || f->frame == nullptr))
                    got = -3;
                if (got != 0)
                    f->Destroy();
                else
                    features->insert(features->begin(), f);
            }
        } else if (tag == kSurfaceClipTable) {
            got = TextureIO::StreamTable(s);
        }
        return got;
    });
    const ModelUnit* unit = SurfaceClipUnitOf(surface);
    if (r == 0 && hasUnit && unit != nullptr) {
        // The clipboard's unit against this surface's: a unit of no size, or one that would
        // throw the points out of the plane, is a damaged record.
        double ratio = 1.0;
        if (!ClipboardUnitRatio(clipUnit, unit, &ratio))
            r = -3;
        else if (ratio != 1.0)
            for (DesignFeature* f : *features)
                f->Scale(DoubleToFixed(ratio));
    }
    return r;
}

} // namespace

int CopyFeaturesToClipboard(
    ChunkStream* clipboard, DesignDocument* document, const std::vector<DesignFeature*>& features)
{
    if (clipboard == nullptr || document == nullptr)
        return -1;
    return CopyRecordToClipboard(clipboard, kClipboardFeaturesWord, features.empty(), [&] {
        TextureIO::BeginTransfer(clipboard, &document->textures);
        const int r = WriteSurfaceClip(clipboard, features);
        TextureIO::EndTransfer(clipboard);
        return r;
    });
}

int ReadFeaturesFromClipboard(ChunkStream* clipboard, DesignDocument* document,
    DesignSurface* surface, std::vector<DesignFeature*>* features)
{
    if (clipboard == nullptr || document == nullptr || surface == nullptr || features == nullptr)
        return -1;
    features->clear();
    // Another kind of record (objects of a design view) holds no features.
    return ReadRecordFromClipboard(clipboard, kClipboardFeaturesWord, 1, [&] {
        TextureIO::BeginTransfer(clipboard, &document->textures);
        int r = ReadSurfaceClip(clipboard, surface, features);
        TextureIO::EndTransfer(clipboard);
        if (r != 0) {
            for (DesignFeature* f : *features)
                f->Destroy();
            features->clear();
        } else if (features->empty()) {
            r = 1;
        }
        return r;
    });
}
