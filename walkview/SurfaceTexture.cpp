// Textured surface polygons of the walk view, and the renderer the model draws its textured
// faces through.
#include <algorithm>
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
std::vector<DevicePoint> g_gatheredPoints;
std::vector<TexCoord> g_gatheredCoords;
std::vector<ProjectedVertex> g_gatheredRecords;

// Draws gathered corners: v turned to run down the image, repeated corners dropped, the outline
// made clockwise on the screen.
int DrawGathered(Polygon2D* clip, TextureEntry* texture, int mirror, int32_t shade)
{
    if (g_coords == nullptr)
        g_coords = DynArray::Create(0, sizeof(TexCoord), 16);
    if (g_points == nullptr)
        g_points = DynArray::Create(0, sizeof(DevicePoint), 16);
    if (g_records == nullptr)
        g_records = DynArray::Create(0, sizeof(ProjectedVertex), 16);
    if (g_coords == nullptr || g_points == nullptr || g_records == nullptr)
        return 1;
    g_coords->SetCount(0);
    g_points->SetCount(0);
    g_records->SetCount(0);
    // Image rows run down, surface coordinates up: v is mirrored within the image's width.
    const IntRect& image = texture->imageRects[0];
    const int32_t size = std::max(1, image.right - image.left);
    const Fixed top = Fixed(uint32_t(size - 1) << 16);
    DevicePoint last = {INT32_MIN, INT32_MIN};
    for (size_t k = 0; k < g_gatheredPoints.size(); k++) {
        const DevicePoint p = g_gatheredPoints[k];
        if (p.x == last.x && p.y == last.y)
            continue;
        last = p;
        const TexCoord t
            = {g_gatheredCoords[k].u, Fixed(uint32_t(top) - uint32_t(g_gatheredCoords[k].v))};
        if (g_points->Append(&p) < 0 || g_coords->Append(&t) < 0
            || g_records->Append(&g_gatheredRecords[k]) < 0)
            return 1;
    }
    int32_t n = g_points->GetCount();
    const auto* first = static_cast<const DevicePoint*>(g_points->ItemPtr(0));
    if (n > 1 && first[0].x == last.x && first[0].y == last.y)
        n--;
    g_points->SetCount(n);
    g_coords->SetCount(n);
    g_records->SetCount(n);
    if (n < 3)
        return 0;
    // The scan converter walks clockwise outlines (y down); inside faces come the other way.
    auto* pts = static_cast<DevicePoint*>(g_points->ItemPtr(0));
    int64_t twiceArea = 0;
    for (int32_t k = 0; k < n; k++) {
        const DevicePoint& a = pts[k];
        const DevicePoint& b = pts[(k + 1) % n];
        twiceArea += int64_t(a.x) * b.y - int64_t(b.x) * a.y;
    }
    if (twiceArea < 0) {
        std::reverse(pts, pts + n);
        auto* tc = static_cast<TexCoord*>(g_coords->ItemPtr(0));
        std::reverse(tc, tc + n);
        auto* rc = static_cast<ProjectedVertex*>(g_records->ItemPtr(0));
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
    const std::vector<TexCoord>* coords = view->ClippedCoords(record);
    const DynArray* records = view->ProjectedVertices(record->node);
    const std::vector<int16_t>& indices = record->drawIndices;
    const std::vector<IntPoint>& screen = record->node->screenPoints;
    if (coords == nullptr || records == nullptr || coords->size() != indices.size()
        || indices.size() < 3)
        return 1;
    const auto* rec = static_cast<const ProjectedVertex*>(records->ItemPtr(0));
    const int32_t recordCount = records->GetCount();
    g_gatheredPoints.clear();
    g_gatheredCoords.clear();
    g_gatheredRecords.clear();
    for (size_t k = 0; k < indices.size(); k++) {
        const int16_t i = indices[k];
        if (i < 0 || size_t(i) >= screen.size() || i >= recordCount)
            return 1;
        g_gatheredPoints.push_back({screen[size_t(i)].x, screen[size_t(i)].y});
        g_gatheredCoords.push_back((*coords)[k]);
        g_gatheredRecords.push_back(rec[i]);
    }
    return DrawGathered(clip, texture, mirror, shade);
}

int RenderFeatureTexture(RenderContext* context, Polygon2D* clip, SurfaceFeature* feature, int,
    TextureEntry* texture, int mirror, int32_t shade)
{
    auto* view = dynamic_cast<ObserverView*>(context);
    if (view == nullptr || feature == nullptr || WindowOffscreen == nullptr)
        return 1;
    if (!view->ClipTexturedSurface(
            feature, &g_gatheredPoints, &g_gatheredCoords, &g_gatheredRecords))
        return 0;
    return DrawGathered(clip, texture, mirror, shade);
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
