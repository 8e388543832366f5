/*
 * Fills the hooks and tables through which other layers reach PNG coding, polygon painters, soft
 * clipping, depth-buffer services and device contexts. InstallMediaServices passes out addresses
 * of objects with static lifetime, so removal only has to withdraw the pointers. Between the
 * layers sit small adapters: the PNG body converts palettes between packed 32-bit colours and
 * 16-bit channels, and Load copies a Polygon2D into the SoftClipPolygon that both clipping
 * routines work with.
 */
#include "apps/gridwork/MediaServices.h"

#include "media/MovieDriver.h"

#include <cstddef>
#include <new>
#include <vector>

#include "codecs/PngCodec.h"
#include "platform/DynArray.h"
#include "platform/K_Offscreen.h"
#include "platform/Polygon2D.h"
#include "raster/Painters.h"
#include "raster/SpanFill.h"
#include "media/ViewPictureExport.h"
#include "walkview/DepthBuffer.h"
#include "walkview/PolygonClip.h"
#include "walkview/RenderTables.h"

namespace {

// The DATA body of compression 2.
class PngImageBody : public PackedImageCodec {
public:
    int Encode(ChunkStream* stream, int width, int height, int depth, const uint32_t* palette,
        int count, const uint8_t* (*rows)(void*, int), void* context) override
    {
        DynArray* list = nullptr;
        // Only depth 8 gets a colour list; at other depths the codec receives null, and palette
        // and count are not read.
        if (depth == 8) {
            list = DynArray::Create(0, sizeof(RGB16), 16);
            if (!list)
                return -1;
            for (int i = 0; i < count; ++i) {
                // Each 8-bit channel moves into the high byte of a 16-bit one: 0x00336699 becomes
                // red 0x3300, green 0x6600, blue 0x9900.
                const RGB16 c{uint16_t((palette[i] >> 16 & 0xFF) << 8),
                    uint16_t((palette[i] >> 8 & 0xFF) << 8), uint16_t((palette[i] & 0xFF) << 8)};
                list->Append(&c);
            }
        }
        PngCodec codec;
        int r = codec.Encode(stream, 0, 0, width, height, depth, list);
        if (list)
            list->Destroy();
        // Rows are fetched from the caller one at a time. A failed Encode skips the loop, and a
        // write that does not report exactly one row ends it.
        for (int y = 0; r == 0 && y < height; ++y)
            r = codec.WriteRows(rows(context, y), 1, y, codec.GetRowBytes()) == 1 ? 0 : -1;
        codec.Close();
        // Failed() is asked after Close, so an error met while closing counts as well.
        return r == 0 && !codec.Failed() ? 0 : -1;
    }

    int Decode(ChunkStream* stream, const Sink& sink) override
    {
        PngCodec codec;
        if (codec.Decode(stream) != 0)
            return -1;
        std::vector<uint32_t> palette;
        if (const DynArray* list = codec.GetPalette())
            for (int32_t i = 0; i < list->GetCount(); ++i) {
                RGB16 c{};
                list->GetItem(i, &c);
                // The reverse of the conversion in Encode: only the high bytes are kept, so
                // 0x3300, 0x6600, 0x9900 give 0x00336699.
                palette.push_back(
                    uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | (c.blue >> 8));
            }
        // The sink learns size, depth and palette before the first row, and a non-zero answer from
        // begin skips the rows. The right and bottom edges are passed as width and height, which
        // holds for a rectangle starting at 0, 0.
        const RECT rect = codec.GetRect();
        int r = sink.begin(sink.context, rect.right, rect.bottom, codec.GetDepth(), palette.data(),
            int(palette.size()));
        std::vector<uint8_t> row(size_t(codec.GetRowBytes()), 0);
        // A failed read gives -1, while a non-zero answer from take ends the loop and is returned
        // unchanged.
        for (int y = 0; r == 0 && y < codec.GetRows(); ++y) {
            if (codec.ReadRows(row.data(), 1, y, int(row.size())) != 1)
                r = -1;
            else
                r = sink.take(sink.context, y, row.data());
        }
        // Reached on success as well as after a failed read or a refusal by the sink.
        codec.Abort();
        return r;
    }
};

PngImageBody g_pngBody;

// Both halves list the pixel formats in the same order, so an index names the same format with and
// without depth buffering. Entry 0 has no painters.
const PainterTable kPainters = {
    {
        {"none", nullptr, nullptr},
        {"four 1-bit planes", FillPolygonPlanar, FillShadedPolygonPlanar},
        {"4-bit packed", FillPolygon4, FillShadedPolygon4},
        {"8-bit", FillPolygon8, FillShadedPolygon8},
        {"16-bit", FillPolygon16, FillShadedPolygon16},
        {"24-bit", FillPolygon24, FillShadedPolygon24},
        {"32-bit", FillPolygon32, FillShadedPolygon32},
    },
    {
        {"none", nullptr, nullptr},
        {"four 1-bit planes, depth-buffered", FillPolygonZPlanar, FillShadedPolygonZPlanar},
        {"4-bit packed, depth-buffered", FillPolygonZ4, FillShadedPolygonZ4},
        {"8-bit, depth-buffered", FillPolygonZ8, FillShadedPolygonZ8},
        {"16-bit, depth-buffered", FillPolygonZ16, FillShadedPolygonZ16},
        {"24-bit, depth-buffered", FillPolygonZ24, FillShadedPolygonZ24},
        {"32-bit, depth-buffered", FillPolygonZ32, FillShadedPolygonZ32},
    },
};

// The build stops if the two vertex types come to differ in size or in the place of z.
static_assert(sizeof(PolygonVertex) == sizeof(PainterVertex)
    && offsetof(PolygonVertex, z) == offsetof(PainterVertex, z));
static_assert(sizeof(PolygonEdgeEquation) == sizeof(EdgeEquation));

void LineEquation(Fixed x0, Fixed y0, Fixed x1, Fixed y1, PolygonEdgeEquation* out)
{
    EdgeEquation eq{};
    MakeLineEquation(x0, y0, x1, y1, &eq);
    *out = {eq.A, eq.B, eq.K};
}

// The clip routines read a polygon's outline, equations and box as the clip polygon holds them.
void Load(const Polygon2D& polygon, SoftClipPolygon* clip)
{
    clip->outline = polygon.GetOutline();
    // ClipPoints loads the same clip again and again; without this the equations of earlier
    // polygons would pile up.
    clip->equations.clear();
    for (const PolygonEdgeEquation& e : polygon.GetEdgeEquations())
        clip->equations.push_back({e.a, e.b, e.c});
    const SoftClipBox b = polygon.GetBox();
    clip->top = b.minY;
    clip->bottom = b.maxY;
    clip->left = b.minX;
    clip->right = b.maxX;
    clip->empty = polygon.IsEmpty();
}

int ClipPoints(
    const Polygon2D& polygon, const IntPoint* points, int count, std::vector<FixedPoint2>* out)
{
    // Both are kept between calls to reuse their storage, so two calls must not overlap, nested or
    // from another thread.
    static SoftClipPolygon clip;
    static std::vector<DevicePoint> input;
    Load(polygon, &clip);
    input.clear();
    for (int i = 0; i < count; ++i)
        input.push_back({points[i].x, points[i].y});
    FixedPoint2* clipped = nullptr;
    int n = 0;
    if (clip.ClipPolygonXY(input.data(), count, &clipped, nullptr, &n, 0) != 0)
        return -1;
    // Replaces what out held. A polygon clipped away entirely gives n = 0, an empty list and still
    // success; on failure out is left as it was.
    out->assign(clipped, clipped + n);
    return 0;
}

// The caller owns the result and gives it back through FreePainterClip; null means the clip could
// not be allocated.
PainterClip* MakePainterClip(const Polygon2D& polygon)
{
    SoftClipPolygon* clip = new (std::nothrow) SoftClipPolygon;
    if (clip)
        Load(polygon, clip);
    return clip;
}

void FreePainterClip(PainterClip* clip) { delete clip; }

const SoftClipRoutines kSoftClip = {LineEquation, ClipPoints, MakePainterClip, FreePainterClip};

const PipelineServices kPipeline
    = {SetDepthBufferRequest, SetDepthWriteFullBuffer, SetDepthTestFullBuffer, DepthBuffersReset,
        FillPolygonDepthOnly, ShadeTables::Build, ShadeTables::Free};

// For both functions a null object gives a null device context.
HDC DcOfPort(Port* port) { return port ? port->GetDC() : nullptr; }
HDC DcOfTexture(K_Offscreen* texture) { return texture ? texture->GetDC() : nullptr; }
const SpanDeviceContexts kSpanContexts = {DcOfPort, DcOfTexture};

} // namespace

void InstallMediaServices()
{
    PackedImageCodecHook = &g_pngBody;
    SetPainterTable(&kPainters);
    SetSpanDeviceContexts(&kSpanContexts);
    SetSoftClipRoutines(&kSoftClip);
    SetPipelineServices(&kPipeline);
    InstallSlabFaces();
    InstallViewPictureExport();
    InstallMovieDrivers();
}

// The codec hook is cleared only if it still points at g_pngBody, but the tables are reset
// whatever they hold.
void RemoveMediaServices()
{
    if (PackedImageCodecHook == &g_pngBody)
        PackedImageCodecHook = nullptr;
    SetPainterTable(nullptr);
    SetSpanDeviceContexts(nullptr);
    SetSoftClipRoutines(nullptr);
    SetPipelineServices(nullptr);
    RemoveSlabFaces();
    RemoveViewPictureExport();
    RemoveMovieDrivers();
}
