// The splash slab's faces with their pictures, drawn by the walk view's textured polygon drawing
// (a layer above the framework's splash, which reaches it through SlabFaceHook).
#include "apps/gridwork/MediaServices.h"

#include "framework/Splash.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"

namespace {

int DrawSlabFace(const SlabFacePicture& face)
{
    if (!face.picture || !face.port || !face.points || !face.pictureCoords
        || face.points->size() != face.pictureCoords->size() || face.points->size() < 3)
        return -1;
    const auto n = int32_t(face.points->size());
    // The textured drawing works in the walk view's scratch lists, made at start-up.
    if (!GetBigScratch(n))
        return -1;
    DynArray* points = DynArray::Create(0, sizeof(DevicePoint), n);
    DynArray* coords = DynArray::Create(0, sizeof(TexCoord), n);
    int result = -1;
    if (points && coords) {
        for (int32_t i = 0; i < n; ++i) {
            const POINT p = (*face.points)[(size_t)i];
            const POINT c = (*face.pictureCoords)[(size_t)i];
            const DevicePoint d{p.x, p.y};
            const TexCoord t{Fixed(c.x) << 16, Fixed(c.y) << 16};
            points->Append(&d);
            coords->Append(&t);
        }
        TextureDesc desc;
        desc.levels[0] = face.picture;
        desc.shade = face.light;
        DrawTexturedPolygon(&desc, face.port, coords, points, nullptr);
        result = 0;
    }
    if (points)
        points->Destroy();
    if (coords)
        coords->Destroy();
    return result;
}

} // namespace

void InstallSlabFaces() { SlabFaceHook = DrawSlabFace; }

void RemoveSlabFaces()
{
    if (SlabFaceHook == DrawSlabFace)
        SlabFaceHook = nullptr;
}
