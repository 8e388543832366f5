// The depth-only fill: the painters' walk writing depths where the test lets it, no colour.
#include "raster/PainterBodies.h"
#include "raster/Painters.h"

namespace painter {
namespace {

// A layout whose colour members are empty, so that PaintPlain and the line drawers keep their
// clipping, walk and depth test but touch no pixel.
struct DepthOnly {
    struct Pen {};
    static constexpr bool kToggleOnFail = false;
    // RowSpans sets the depth rows after this call, so an empty target is enough.
    static SpanTarget Target(int, int) { return SpanTarget{}; }
    static void FillWords(const RGB16*, int, int, uint32_t*) {}
    static void PlainRowZ(
        const SpanTarget& t, int, int w, Fixed z, Fixed step, const uint32_t*, bool)
    {
        FillDepthSpan(t.depth, static_cast<uint32_t>(z), step, w);
    }
    static Pen MakePen(const RGB16*) { return Pen{}; }
    // PlotLineWord has stored the depth before it calls this, so nothing is left to do.
    static void Plot(int, int, const Pen&, int) {}
    // The frame and the outline write depths only.
    template <bool>
    static void Line(Port* port, ClipVertex a, ClipVertex b, const RGB16*)
    {
        PlotLineDepth(port, a.x, a.y, a.z, b.x, b.y, b.z);
    }
    template <bool>
    static void ClippedLine(
        Port* port, const PainterVertex& a, const PainterVertex& b, const RGB16*, PainterClip* clip)
    {
        DrawSegmentInClipDepth(
            port, a.x, a.y, static_cast<int32_t>(a.z), b.x, b.y, static_cast<int32_t>(b.z), clip);
    }
};

} // namespace
} // namespace painter

using painter::DepthOnly;

void FillDepthSpan(const DepthRows& rows, uint32_t z, Fixed step, int length)
{
    uint32_t* test = rows.testRow;
    uint32_t* write = rows.writeRow;
    for (int i = 0; i < length; ++i, ++test, ++write) {
        // Unsigned comparison, and equal passes: against a test cell of 500, z 500 is written and
        // 499 is not.
        if (z >= *test)
            *write = z;
        // Adding as unsigned makes a negative step wrap to the right sum: 100 with step -1 gives
        // 99.
        z += static_cast<uint32_t>(step);
    }
}

// The checkerboard argument has no meaning here: every covered cell is written.
int FillPolygonDepthOnly(Port* port, const PainterVertex* v, int n, const RGB16*, const RGB16*,
    PainterClip* clip, int flags, int)
{
    // Null colours will do because DepthOnly's FillWords, Line and ClippedLine ignore them; the
    // flags still decide between fill and outline.
    return painter::PaintPlain<DepthOnly, true>(port, v, n, nullptr, nullptr, clip, flags, 0);
}

void PlotLineDepth(Port*, Fixed x0, Fixed y0, int32_t z0, Fixed x1, Fixed y1, int32_t z1)
{
    painter::DrawLineWord<DepthOnly, true>({x0, y0, z0}, {x1, y1, z1}, DepthOnly::Pen{});
}

void DrawSegmentInClipDepth(Port*, int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1,
    int32_t z1, PainterClip* clip)
{
    painter::DrawClippedLineWord<DepthOnly, true>(x0, y0, z0, x1, y1, z1, DepthOnly::Pen{}, clip);
}
