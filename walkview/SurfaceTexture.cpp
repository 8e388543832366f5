// Textured surface polygons of the walk view, and the renderer the model draws its textured
// faces through.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "model/RenderNode.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureRenderer.h"
#include "platform/K_Offscreen.h"
#include "platform/Polygon2D.h"
#include "platform/Port.h"
#include "walkview/ObserverView.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"

namespace {

// The clip polygon as the scan converter reads it; an unbounded one clips to the port.
void LoadClip(const Polygon2D* clip, K_Offscreen* port, SoftClipPolygon* out)
{
    if (clip->HasOutline()) {
        out->outline = clip->GetOutline();
        out->equations.clear();
        for (const PolygonEdgeEquation& e : clip->GetEdgeEquations())
            out->equations.push_back({e.a, e.b, e.c});
        const SoftClipBox b = clip->GetBox();
        out->top = b.minY;
        out->bottom = b.maxY;
        out->left = b.minX;
        out->right = b.maxX;
        out->empty = clip->IsEmpty();
        return;
    }
    RECT r{};
    port->GetBounds(&r);
    const FixedPoint2 corners[4] = {{Fixed(r.left) << 16, Fixed(r.top) << 16},
        {Fixed(r.right) << 16, Fixed(r.top) << 16}, {Fixed(r.right) << 16, Fixed(r.bottom) << 16},
        {Fixed(r.left) << 16, Fixed(r.bottom) << 16}};
    out->SetOutline(corners, 4);
    out->empty = clip->IsEmpty();
}

void DescribeTexture(TextureEntry* t, int mirror, int32_t shade, TextureDesc* d)
{
    d->keyed = TextureIsKeyed(t) ? 1 : 0;
    d->flipH = (TextureFlipsHorizontally(t) ? 1 : 0) ^ (mirror != 0 ? 1 : 0);
    d->flipV = TextureFlipsVertically(t);
    d->mirrorColumns = TextureMirrorsColumns(t) ? 1 : 0;
    d->mirrorRows = TextureMirrorsRows(t) ? 1 : 0;
    d->swapAxes = TextureSwapsAxes(t);
    d->shade = TextureIsLit(t) ? shade : 0;
    const int32_t frames = t->GetFrameCount();
    d->levelCount = std::clamp(frames, 1, MaxTextureLevels);
    for (int i = 0; i < MaxTextureLevels; i++)
        d->levels[i] = i < d->levelCount ? t->GetFrame(i) : nullptr;
    d->choosePerSpan = TextureChoosesLevelPerSpan(t) ? 1 : 0;
    d->levelBias = TextureLevelBias(t);
}

// The lists the renderers hand over, kept between polygons.
DynArray* g_coords = nullptr;
DynArray* g_points = nullptr;
DynArray* g_records = nullptr;
std::vector<FixedPoint2> g_texturePoints;
std::vector<IntPoint> g_featurePoints;
std::vector<DevicePoint> g_clippedPoints;
std::vector<TexCoord> g_clippedCoords;
std::vector<ProjectedVertex> g_clippedRecords;

// Image rows run down, surface coordinates up: v is mirrored within the image's width.
int32_t MirrorSize(const TextureEntry* texture)
{
    const IntRect& image = texture->imageRects[0];
    return std::max(1, image.right - image.left);
}

const std::vector<FixedPoint2>& AsTexturePoints(const TexCoord* coords, size_t count)
{
    g_texturePoints.clear();
    for (size_t i = 0; i < count; i++)
        g_texturePoints.push_back({coords[i].u, coords[i].v});
    return g_texturePoints;
}

// Draws the corners the shading lists hold (repeats already dropped, v mirrored), the outline
// made clockwise on the screen.
int DrawShadeLists(const SmoothShadeLists& lists, Polygon2D* clip, TextureEntry* texture,
    int mirror, int32_t shade)
{
    if (g_coords == nullptr)
        g_coords = DynArray::Create(0, sizeof(TexCoord), 16);
    if (g_points == nullptr)
        g_points = DynArray::Create(0, sizeof(DevicePoint), 16);
    if (g_records == nullptr)
        g_records = DynArray::Create(0, sizeof(ProjectedVertex), 16);
    if (g_coords == nullptr || g_points == nullptr || g_records == nullptr
        || lists.recordStride != int32_t(sizeof(ProjectedVertex)))
        return 1;
    const int32_t n = int32_t(lists.points->size());
    if (g_points->SetCount(n) != 0 || g_coords->SetCount(n) != 0 || g_records->SetCount(n) != 0)
        return 1;
    if (n < 3)
        return 0;
    auto* pts = static_cast<DevicePoint*>(g_points->ItemPtr(0));
    auto* tc = static_cast<TexCoord*>(g_coords->ItemPtr(0));
    auto* rc = static_cast<ProjectedVertex*>(g_records->ItemPtr(0));
    for (int32_t k = 0; k < n; k++) {
        pts[k] = {(*lists.points)[size_t(k)].x, (*lists.points)[size_t(k)].y};
        tc[k] = {(*lists.texturePoints)[size_t(k)].x, (*lists.texturePoints)[size_t(k)].y};
        std::memcpy(&rc[k], lists.shadeRecords->data() + size_t(k) * sizeof(ProjectedVertex),
            sizeof(ProjectedVertex));
    }
    // The scan converter walks clockwise outlines (y down); inside faces come the other way.
    int64_t twiceArea = 0;
    for (int32_t k = 0; k < n; k++) {
        const DevicePoint& a = pts[k];
        const DevicePoint& b = pts[(k + 1) % n];
        twiceArea += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (twiceArea < 0) {
        std::reverse(pts, pts + n);
        std::reverse(tc, tc + n);
        std::reverse(rc, rc + n);
    }
    return DrawSurfaceTexturePolygon(
        WindowOffscreen, g_coords, g_points, g_records, clip, texture, mirror, shade);
}

int RenderSurfaceTexture(RenderContext* context, Polygon2D* clip, SurfaceRender* record, int,
    TextureEntry* texture, int mirror, int32_t shade)
{
    auto* view = dynamic_cast<ObserverView*>(context);
    if (view == nullptr || record->node == nullptr || WindowOffscreen == nullptr)
        return 1;
    size_t count = 0;
    const TexCoord* coords = view->ClippedCoords(record, &count);
    const VertexRecords* records = view->DepthRecords(record->node);
    const std::vector<int16_t>& indices = record->drawIndices;
    const std::vector<IntPoint>& screen = record->node->screenPoints;
    if (coords == nullptr || records == nullptr || count != indices.size() || indices.size() < 3)
        return 1;
    for (const int16_t i : indices)
        if (i < 0 || size_t(i) >= screen.size())
            return 1;
    return DrawShadeLists(
        SmoothShadePolygonFixed(PolygonFromDevice(screen), *records, AsTexturePoints(coords, count),
            indices, TextureMirrorSize(texture), 1),
        clip, texture, mirror, shade);
}

int RenderFeatureTexture(RenderContext* context, Polygon2D* clip, SurfaceFeature* feature, int,
    TextureEntry* texture, int mirror, int32_t shade)
{
    auto* view = dynamic_cast<ObserverView*>(context);
    if (view == nullptr || feature == nullptr || WindowOffscreen == nullptr)
        return 1;
    if (!view->ClipTexturedSurface(feature, &g_clippedPoints, &g_clippedCoords, &g_clippedRecords))
        return 0;
    g_featurePoints.clear();
    for (const DevicePoint& p : g_clippedPoints)
        g_featurePoints.push_back({p.x, p.y});
    const VertexRecords records = {g_clippedRecords.data(), int32_t(g_clippedRecords.size()),
        int32_t(sizeof(ProjectedVertex)), int32_t(offsetof(ProjectedVertex, recip))};
    return DrawShadeLists(SmoothShadeFeaturePolygon(PolygonFromDevice(g_featurePoints), records,
                              AsTexturePoints(g_clippedCoords.data(), g_clippedCoords.size()),
                              MirrorSize(texture), 1),
        clip, texture, mirror, shade);
}

} // namespace

int DrawSurfaceTexturePolygon(K_Offscreen* port, DynArray* coords, DynArray* points,
    DynArray* projected, Polygon2D* clip, TextureEntry* texture, int mirror, int32_t shade)
{
    if (port == nullptr || coords == nullptr || points == nullptr || projected == nullptr
        || clip == nullptr || texture == nullptr || clip->IsEmpty())
        return 0;
    const int32_t n = points->GetCount();
    if (n < 3 || coords->GetCount() < n || projected->GetCount() < n
        || points->GetElementSize() != int32_t(sizeof(DevicePoint))
        || coords->GetElementSize() != int32_t(sizeof(TexCoord))
        || projected->GetElementSize() != int32_t(sizeof(ProjectedVertex))
        || texture->GetFrame(0) == nullptr)
        return 0;
    static SoftClipPolygon soft;
    LoadClip(clip, port, &soft);
    if (soft.IsEmpty())
        return 0;
    auto* scratch = static_cast<ClipVertex*>(GetBigScratch(n));
    if (scratch == nullptr)
        return 0;
    const auto* pts = static_cast<const DevicePoint*>(points->Lock());
    const auto* rec = static_cast<const ProjectedVertex*>(projected->Lock());
    const auto* tcs = static_cast<const TexCoord*>(coords->Lock());
    for (int32_t i = 0; i < n; i++)
        scratch[i]
            = {Fixed(uint32_t(pts[i].x) << 16), Fixed(uint32_t(pts[i].y) << 16), rec[i].recip};
    TextureDesc desc;
    DescribeTexture(texture, mirror, shade, &desc);
    const int result = ScanConvertTexturedPolygon(port, tcs, scratch, n, &soft, &desc);
    coords->Unlock();
    projected->Unlock();
    points->Unlock();
    SetCurrentPort(port);
    return result;
}

void InstallWalkTextureRenderer()
{
    WalkTextureRenderer = RenderSurfaceTexture;
    WalkFeatureTextureRenderer = RenderFeatureTexture;
    // Picking in the walk view passes see-through surfaces and openings by.
    PickIsTransparentHook = PickIsSeeThrough;
}

void RemoveWalkTextureRenderer()
{
    if (WalkTextureRenderer == RenderSurfaceTexture)
        WalkTextureRenderer = nullptr;
    if (WalkFeatureTextureRenderer == RenderFeatureTexture)
        WalkFeatureTextureRenderer = nullptr;
    if (PickIsTransparentHook == PickIsSeeThrough)
        PickIsTransparentHook = nullptr;
    for (DynArray** list : {&g_coords, &g_points, &g_records}) {
        if (*list != nullptr)
            (*list)->Destroy();
        *list = nullptr;
    }
}
