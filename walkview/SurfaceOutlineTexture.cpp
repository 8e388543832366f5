// The surface editor's textured outlines: the walk view's flat textured polygon drawing into the
// port the editor draws in, when that port is one of the software offscreens.
#include "walkview/SurfaceOutlineTexture.h"

#include <algorithm>

#include "model/FeatureOutline.h"
#include "model/TextureEntry.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Port.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"

namespace {

int DrawSurfaceOutlineTextured(const OutlineTexturing& drawing)
{
    if (CurrentPort == nullptr || drawing.points == nullptr || drawing.coords == nullptr
        || drawing.texture == nullptr || drawing.points->size() != drawing.coords->size()
        || drawing.points->size() < 3)
        return -1;
    K_Offscreen* image = drawing.texture->GetFrame(0);
    if (image == nullptr)
        return -1;
    const auto n = int32_t(drawing.points->size());
    // The textured drawing works in the walk view's scratch lists.
    if (GetBigScratch(n) == nullptr)
        return -1;
    DynArray* points = DynArray::Create(0, int32_t(sizeof(DevicePoint)), n);
    DynArray* coords = DynArray::Create(0, int32_t(sizeof(TexCoord)), n);
    int result = -1;
    if (points != nullptr && coords != nullptr) {
        for (int32_t i = 0; i < n; i++) {
            const IntPoint& p = (*drawing.points)[size_t(i)];
            const FixedPoint2& c = (*drawing.coords)[size_t(i)];
            const DevicePoint d{p.x, p.y};
            const TexCoord t{c.x, c.y};
            points->Append(&d);
            coords->Append(&t);
        }
        TextureDesc desc;
        desc.levelCount = std::clamp(drawing.texture->GetFrameCount(), 1, MaxTextureLevels);
        desc.levels[0] = image;
        for (int i = 1; i < desc.levelCount; i++)
            if ((desc.levels[i] = drawing.texture->GetFrame(i)) == nullptr) {
                desc.levelCount = i;
                break;
            }
        DrawTexturedPolygon(&desc, CurrentPort, coords, points, nullptr);
        result = 0;
    }
    if (points != nullptr)
        points->Destroy();
    if (coords != nullptr)
        coords->Destroy();
    return result;
}

} // namespace

void InstallSurfaceOutlineTexture() { OutlineTextureHook = DrawSurfaceOutlineTextured; }
