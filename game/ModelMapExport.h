// A design document exported as a Hexen II map through the model's own walk: faces take their
// textures from the surfaces, features and objects that carry them.
#pragma once

#include <string>

#include "game/MapExport.h"

class DesignDocument;

// The textures of the faces: the feature's, the surface's, then the object's, each only when it
// holds pixels.
class ModelTextureLookup : public MapTextureLookup {
public:
    bool TextureName(const PolygonRecord& record, std::string* name) override;
    bool TextureMapping(
        const PolygonRecord& record, MapTexture* texture, FacePlacement* placement) override;
};

// One walk of the document: layers numbered by their place in the list, then the model root.
// The answer is the model root's walk's (0: it went to its end); -1 without a model.
int WalkDocument(DesignDocument* document, SceneWalker& walker);

// The Hexen II export of a document to the path; the answer is RunMapExport's.
int ExportDocumentMap(DesignDocument* document, const std::string& path,
    const MapExportSetup& setup, int32_t skipOpaqueFeatures);
