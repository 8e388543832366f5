// A design document exported as a Hexen II map through the model's own walk: the model's walker
// calls become the scene walker's, faces take their textures from the surfaces, features and
// objects that carry them.
#pragma once

#include <string>

#include "game/MapExport.h"
#include "model/ModelWalker.h"

class DesignDocument;
class SurfaceFeature;

// Hands each step of the model's walk on to a scene walker.
class ModelWalkBridge : public ModelWalker {
public:
    explicit ModelWalkBridge(SceneWalker* target) : target_(target) {}

    void SetCurrentGroup(ModelObject* object) override;
    int BeginGroup(
        const DynArray* worldVertices, WalkColor inside, WalkColor outside, int32_t layer) override;
    int EndGroup() override { return target_->EndGroup(); }
    void SetCurrentSurface(SurfaceRender* record) override;
    int BeginSurface(const std::vector<uint16_t>& indices, WalkColor inside, WalkColor outside,
        Fixed nx, Fixed ny, Fixed nz) override;
    int EndSurface() override { return target_->EndSurface(); }
    int WantsEntities() override { return target_->WantsEntities(); }
    int BeginEntityGroup(int32_t layer, int32_t a, int32_t b) override
    {
        return target_->BeginEntityGroup(layer, a, b);
    }
    int EndEntityGroup() override { return target_->EndEntityGroup(); }
    int AddPolygon(const DynArray* points, uint32_t colorA, uint32_t colorB, int32_t sideOrCode,
        int32_t kind) override;
    int EndPolygon() override { return target_->EndPolygon(); }
    void SetCurrentFeature(SurfaceFeature* feature) override;

private:
    SceneWalker* target_;
    ModelObject* object_ = nullptr;
    WalkFace face_;
    WalkFeature feature_;
};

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
