/*
 * Turns a design document into a map export request and answers questions about which texture a
 * face shows and how it lies there. The request carries the output path, the setup with the
 * document's WAD files added, the observer's placement, a texture lookup and a callback that walks
 * the model. RunMapExport gets them all in one call, and the model is walked only when that
 * callback is invoked. The lookup keeps no state: each answer comes from the polygon record, a
 * feature's texture before the surface's, with the object's as the last resort.
 */
#include "game/ModelMapExport.h"

#include <algorithm>

#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/Layer.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "model/World.h"

// ---- Textures of the faces -----------------------------------------------------------------

namespace {

// A texture with pixels, or one whose file could not be read but whose name the level keeps:
// the compiler finds it by its name.
bool Loaded(const TextureEntry* t) { return t && (t->HasImage() || t->GetName()[0]); }

void SurfacePlacement(const Surface* s, FacePlacement* p)
{
    p->xOffset = s->textureOffsetX;
    p->yOffset = s->textureOffsetY;
    p->rotation = double(s->textureRotation);
    p->xScale = s->textureScaleX;
    p->yScale = s->textureScaleY;
}

void ImageBounds(const TextureEntry* t, MapTexture* out)
{
    IntRect r = t->imageRects[0];
    // A first rectangle of zero width counts as not set, so the bounds come from frame 0 of the
    // image source. Without a source the zero-width rectangle goes out as it is.
    if (r.right == r.left && t->image && t->image->source) {
        const RECT f = t->image->source->GetFrameRect(0);
        r = IntRect{f.left, f.top, f.right, f.bottom};
    }
    out->bounds[0] = r.left;
    out->bounds[1] = r.top;
    out->bounds[2] = r.right;
    out->bounds[3] = r.bottom;
}

} // namespace

bool ModelTextureLookup::TextureName(const PolygonRecord& record, std::string* name)
{
    // After the feature, a record with any tag other than 1 or 3 tries only side 0 of its surface
    // and never falls back to the object.
    const bool front = record.sideTag == 1 || record.sideTag == 3;
    if (record.feature && Loaded(record.feature->texture)) {
        *name = record.feature->texture->GetName();
        return true;
    }
    if (record.surface) {
        for (int side : {0, 2}) {
            TextureEntry* t = record.surface->GetTexture(side);
            if (Loaded(t)) {
                *name = t->GetName();
                return true;
            }
            if (!front)
                break;
        }
    }
    if (front && record.face && record.face->object) {
        ModelObject* o = record.face->object;
        for (int side : {0, 2}) {
            TextureEntry* t = o->GetTexture(side);
            if (!Loaded(t))
                continue;
            // The object's texture decides whether this side counts, but the name comes from the
            // face's own surface when that has an entry for the side, loaded or not.
            Surface* s = record.face->surface;
            TextureEntry* named = s ? s->GetTexture(side) : nullptr;
            *name = named ? named->GetName() : t->GetName();
            return true;
        }
    }
    return false;
}

// When the answer is false, neither output has been written, because each branch that touches the
// placement also sets the texture used.
bool ModelTextureLookup::TextureMapping(
    const PolygonRecord& record, MapTexture* texture, FacePlacement* placement)
{
    const int side = (record.sideTag == 1 || record.sideTag == 3) ? 2 : 0;
    TextureEntry* used = nullptr;
    if (record.feature && Loaded(record.feature->texture)) {
        used = record.feature->texture;
        placement->xOffset = record.feature->xOffset;
        placement->yOffset = record.feature->yOffset;
        placement->rotation = double(record.feature->rotation);
        placement->xScale = record.feature->xScale;
        placement->yScale = record.feature->yScale;
    } else if (record.surface && Loaded(record.surface->GetTexture(side))) {
        used = record.surface->GetTexture(side);
        SurfacePlacement(record.surface, placement);
    } else if (record.face && record.face->object
        && Loaded(record.face->object->GetTexture(side))) {
        Surface* s = record.face->surface;
        used = s && s->GetTexture(side) ? s->GetTexture(side)
                                        : record.face->object->GetTexture(side);
        // Without a surface in the record the placement keeps whatever values the caller passed
        // in.
        if (record.surface)
            SurfacePlacement(record.surface, placement);
    }
    if (!used)
        return false;
    texture->name = used->GetName();
    // Without pixels there is no image to fit: the placement stays the one the face carries.
    texture->tiled = used->tileX != 0 || !used->HasImage();
    ImageBounds(used, texture);
    return true;
}

// ---- The walk and the export ---------------------------------------------------------------

int WalkDocument(DesignDocument* document, SceneWalker& walker)
{
    if (!document || !document->world || !document->world->root)
        return -1;
    // Numbers follow the place in the list, so a null entry leaves a gap: layer, null, layer gives
    // 0 and 2. The numbering comes before the walk so that the walk meets current numbers.
    for (int32_t i = 0; i < document->LayerCount(); i++)
        if (Layer* layer = document->LayerAt(i))
            layer->SetNumber(uint16_t(i));
    walker.SetLayers(document->layers);
    auto* root = dynamic_cast<DesignObject*>(document->world->root);
    return root != nullptr ? root->Export(&walker) : -1;
}

int ExportDocumentMap(DesignDocument* document, const std::string& path,
    const MapExportSetup& setup, int32_t skipOpaqueFeatures)
{
    ModelTextureLookup textures;
    MapExportRequest request;
    request.world = document ? document->world : nullptr;
    request.path = path;
    // The loop below adds to this copy, so the caller's setup stays unchanged and a WAD it already
    // names is not added again.
    request.setup = setup;
    for (int32_t i = 0; document && i < document->textures.GetCount(); i++) {
        const TextureEntry* t = document->textures.Get(i);
        const ImageSource* source = t && t->image ? t->image->source : nullptr;
        if (source && source->Kind() == kImageWad && source->GetPath()[0]) {
            const std::string wad = source->GetPath();
            std::vector<std::string>& wads = request.setup.textureWads;
            // Paths are compared as exact strings: three textures from one path add one entry,
            // while two spellings of the same path add two.
            if (std::find(wads.begin(), wads.end(), wad) == wads.end())
                wads.push_back(wad);
        }
    }
    request.skipOpaqueFeatures = skipOpaqueFeatures;
    // The request points to a local object, so it must not be used after this function returns.
    request.textures = &textures;
    if (document) {
        FixedPoint3 at{}, radians{};
        document->GetObserverPlacement(&at, &radians);
        const Fixed v[6] = {at.x, at.y, at.z, radians.x, radians.y, radians.z};
        for (int i = 0; i < 6; i++)
            request.viewpoint[i] = v[i];
    }
    // A null document is let through to here; the walk then answers -1.
    request.walk = [document](SceneWalker& walker) { return WalkDocument(document, walker); };
    return RunMapExport(request);
}
