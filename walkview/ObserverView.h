// The observer as the render context the model draws through: the frustum test, the camera
// transform, the clipping of an object's faces against the view planes (carrying texture
// coordinates) and the projection into device points centred on the view.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/RenderContext.h"
#include "platform/Polygon2D.h"
#include "walkview/Observer.h"
#include "walkview/PolygonClip.h"

class K_Offscreen;
class SurfaceFeature;
class TextureEntry;

class ObserverView : public RenderContext {
public:
    explicit ObserverView(Observer* o) : observer(o) {}
    ~ObserverView() override;
    ObserverView(const ObserverView&) = delete;
    ObserverView& operator=(const ObserverView&) = delete;

    // Takes the observer's options, eye, space and view size for the next frame.
    void Sync();

    int ClassifySphere(const int16_t centre[3], int16_t radius, int16_t* outcode) override;
    void TransformPoints(ModelObject* object) override;
    int ClipSurfaces(RenderNode* node, int16_t frustumCode) override;
    void ProjectPoints(RenderNode* node, int32_t minOut[4], int32_t maxOut[4]) override;
    int ProjectWorldPolygon(const DynArray* worldPoints, std::vector<IntPoint>* out) override;
    // The node's projected vertices, the reciprocal depth of each as the depth buffer's value.
    const VertexRecords* DepthRecords(RenderNode* node) override;
    // The drawn side's shades as the clipping carried them; any other side as the model gives.
    void VertexValues(const SurfaceRender* record, int side, std::vector<uint32_t>* out) override;

    // What the clipping and projection left of a face this frame: its texture coordinates
    // (one per draw index, `count` of them) and the node's projected vertices (by screen
    // point); null when this view has not clipped or projected it, or the facing side carries
    // no coordinates.
    const TexCoord* ClippedCoords(const SurfaceRender* record, size_t* count) const;
    // A surface feature's polygon cut to the view with its texture coordinates and projected:
    // device points, coordinates and projected vertices by place. 0 when nothing is left (or
    // the feature has no coordinates for its points).
    int ClipTexturedSurface(const SurfaceFeature* feature, std::vector<DevicePoint>* points,
        std::vector<TexCoord>* coords, std::vector<ProjectedVertex>* records);
    const DynArray* ProjectedVertices(const RenderNode* node) const;

    Observer* observer;
    // Device position of the view's centre.
    int32_t centreX = 0, centreY = 0;

private:
    struct ObjectFrame {
        DynArray* camera = nullptr; // CameraPoint, crossings appended
    };
    ObjectFrame& FrameOf(const ModelObject* object);
    // Clips one index polygon with its carried coordinates and shades against the planes of
    // the outcode; false when nothing is left.
    bool ClipPolygon(DynArray* camera, int outcode, bool carry, bool carryShade = false);
    // Starts the clipper on all of the camera's points in order: the planes they cross.
    int StartClip(const DynArray* camera);
    // What the clipper left of a face since the model last changed: where its coordinates and
    // its drawn side's shades (16.16, one per draw index) stand in the pools.
    struct FaceClip {
        const SurfaceRender* face = nullptr;
        uint32_t generation = 0;
        uint32_t coordsAt = 0, coordsCount = 0;
        uint32_t shadesAt = 0, shadesCount = 0;
        int32_t side = -1;
    };
    const FaceClip* FindFaceClip(const SurfaceRender* face) const;
    // The face's entry, made empty when it had none.
    FaceClip& FaceClipOf(const SurfaceRender* face);
    // Every face's entry goes at once; the table and the pools keep their room, so the faces of
    // the next frame are recorded without allocating.
    void ForgetFaceClips();

    std::unordered_map<const ModelObject*, ObjectFrame> objects_;
    std::unordered_map<const RenderNode*, DynArray*> records_; // ProjectedVertex
    // Open addressing by the face's address, a power of two long; an entry of another
    // generation is free.
    std::vector<FaceClip> faceClips_;
    size_t faceClipCount_ = 0;
    uint32_t generation_ = 1;
    std::vector<TexCoord> coordsPool_;
    std::vector<uint32_t> shadesPool_;
    VertexRecords depthRecords_ = {nullptr, 0, 0, 0};
    uint16_t stamp_ = 0;
    // The clipper's ping-pong lists: indices and carried coordinates grow together.
    std::vector<int16_t> indices_[2];
    std::vector<TexCoord> carried_[2];
    std::vector<int32_t> carriedShades_[2];
    std::vector<uint8_t> skipped_;
    DynArray* scratchCamera_ = nullptr;
    DynArray* scratchRecords_ = nullptr;
};

// The module's own view of the observer frame being drawn: the observer reaches its render
// context through it.
ObserverView* ViewOf(Observer* observer);

// Texture-maps one surface polygon: coordinates (TexCoord) and device points (DevicePoint) by
// place, each point's depth from the projected vertices (ProjectedVertex) by place. The texture's
// stored properties give flips, mirrors, key and levels; mirror inverts the horizontal flip, and
// shade darkens a lit texture. 0 for an empty clip, else ScanConvertTexturedPolygon's answer.
int DrawSurfaceTexturePolygon(K_Offscreen* port, DynArray* coords, DynArray* points,
    DynArray* projected, Polygon2D* clip, TextureEntry* texture, int mirror, int32_t shade);

// The model's texture renderer, drawing through an ObserverView.
void InstallWalkTextureRenderer();
void RemoveWalkTextureRenderer();
