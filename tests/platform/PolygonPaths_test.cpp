// The painter vertex builders, the smooth-shade lists, and what software-mode drawing hands to
// the painters and the depth-buffer switches (recorded by stand-in painters).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PortFixture.h"
#include "platform/Polygon2D.h"
#include "platform/PortDrawing.h"
#include "win32/testing.h"

namespace {

// 14-byte records with the depth at byte 6 and a tag in byte 0.
std::vector<uint8_t> Records(const std::vector<int32_t>& depths)
{
    std::vector<uint8_t> r(depths.size() * 14, 0);
    for (size_t i = 0; i < depths.size(); ++i) {
        r[i * 14] = uint8_t(0xA0 + i);
        std::memcpy(&r[i * 14 + 6], &depths[i], 4);
    }
    return r;
}

struct Want {
    int32_t x, y;
    uint32_t z;
};

void ExpectVertices(const std::vector<PolygonVertex>& got, const std::vector<Want>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].z, want[i].z) << i;
    }
}

TEST(PainterVertexTest, DepthsComeFromTheRecordOfTheSamePointInBothOrders)
{
    const std::vector<IntPoint> pts = {{1, 1}, {5, 1}, {5, 1}, {5, 6}, {1, 1}};
    ExpectVertices(
        BuildPainterVertices(pts, 1), {{1, 1, 0x7FFFFFFF}, {5, 1, 0x7FFFFFFF}, {5, 6, 0x7FFFFFFF}});
    const std::vector<uint8_t> rec = Records({10, 20, 30, 40, 50});
    const VertexRecords records = PackedVertexRecords(rec.data(), 5);
    ExpectVertices(BuildPainterVertices(pts, &records, 1), {{1, 1, 10}, {5, 1, 20}, {5, 6, 40}});
    // Reversed: the closing repeat (1, 1) comes first and keeps its own record; the repeat of
    // (5, 1) keeps the earlier one in the new order.
    ExpectVertices(BuildPainterVertices(pts, &records, 0), {{1, 1, 50}, {5, 6, 40}, {5, 1, 30}});

    // Indexed: the record of the index, in both orders; unknown indices are left out.
    const std::vector<IntPoint> array = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    const std::vector<uint8_t> rec4 = Records({100, 101, 102, 103});
    const VertexRecords r4 = PackedVertexRecords(rec4.data(), 4);
    ExpectVertices(BuildPainterVerticesIndexed(array, &r4, {3, 3, 1, 9, 2}, 1),
        {{0, 8, 103}, {8, 0, 101}, {8, 8, 102}});
    ExpectVertices(BuildPainterVerticesIndexed(array, &r4, {3, 3, 1, 9, 2}, 0),
        {{8, 8, 102}, {8, 0, 101}, {0, 8, 103}});
    // The depth builder gives each vertex its record's depth, as the depth-only fill writes it.
    ExpectVertices(BuildPainterVerticesDepth(array, &r4, {0, 1, 2, 0}, 1),
        {{0, 0, 100}, {8, 0, 101}, {8, 8, 102}});
    ExpectVertices(BuildPainterVerticesDepth(array, &r4, {3, 1, 2}, 0),
        {{8, 8, 102}, {8, 0, 101}, {0, 8, 103}});
    // A record list shorter than the array: the missing depths are the far default.
    const VertexRecords r2 = PackedVertexRecords(rec4.data(), 2);
    ExpectVertices(BuildPainterVerticesIndexed(array, &r2, {0, 1, 2}, 1),
        {{0, 0, 100}, {8, 0, 101}, {8, 8, 0x7FFFFFFF}});
}

TEST(PainterVertexTest, TextureWordsFollowTheirPointsAfterDroppedRepeats)
{
    const std::vector<IntPoint> pts = {{2, 2}, {2, 2}, {9, 2}, {9, 7}, {2, 7}};
    const std::vector<uint32_t> words = {0x10, 0x11, 0x12, 0x13, 0x14};
    ExpectVertices(BuildPainterVerticesTextured(pts, nullptr, 1, words),
        {{2, 2, 0x7FFFFFFF}, {9, 2, 0x7FFFFFFF}, {9, 7, 0x7FFFFFFF}, {2, 7, 0x7FFFFFFF}});
    EXPECT_EQ(PainterTextureWords(), (std::vector<uint32_t>{0x10, 0x12, 0x13, 0x14}));
    BuildPainterVerticesTextured(pts, nullptr, 0, words);
    EXPECT_EQ(PainterTextureWords(), (std::vector<uint32_t>{0x14, 0x13, 0x12, 0x11}));
    // Indexed: the word of the place in the index list, not of the index.
    const std::vector<IntPoint> array = {{0, 0}, {8, 0}, {8, 8}};
    BuildPainterVerticesIndexedTextured(array, nullptr, {2, 0, 0, 1}, 1, {7, 8, 9, 10});
    EXPECT_EQ(PainterTextureWords(), (std::vector<uint32_t>{7, 8, 10}));
    BuildPainterVerticesIndexedTextured(array, nullptr, {2, 0, 0, 1}, 0, {7, 8, 9});
    EXPECT_EQ(PainterTextureWords(), (std::vector<uint32_t>{0, 9, 7})); // word 3 is missing
}

TEST(PainterVertexTest, SmoothShadeListsKeepRecordAndTexturePointWithTheirPoint)
{
    PolygonOriginHook = [] { return POINT{100, 50}; };
    const std::vector<IntPoint> array = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<uint8_t> rec = Records({1, 2, 3, 4});
    const VertexRecords shades = PackedVertexRecords(rec.data(), 4);
    const std::vector<FixedPoint2> tex
        = {{0, 0}, {1 << 16, 0}, {1 << 16, 99 << 16}, {0, 99 << 16}, {5, 5}};
    // Indices 3, 3, 0, 1: the repeat of 3 goes with its texture point (place 1).
    SmoothShadeLists l = SmoothShadePolygonFixed(array, shades, tex, {3, 3, 0, 1}, 100, 1);
    ASSERT_EQ(l.points->size(), 3u);
    EXPECT_EQ((*l.points)[0].x, 100);
    EXPECT_EQ((*l.points)[0].y, 40);
    EXPECT_EQ((*l.points)[2].x, 110);
    EXPECT_EQ((*l.points)[2].y, 50);
    ASSERT_EQ(l.recordStride, 14);
    ASSERT_EQ(l.shadeRecords->size(), 3u * 14u);
    EXPECT_EQ((*l.shadeRecords)[0], 0xA3);
    EXPECT_EQ((*l.shadeRecords)[14], 0xA0);
    EXPECT_EQ((*l.shadeRecords)[28], 0xA1);
    ASSERT_EQ(l.texturePoints->size(), 3u);
    // Places 0, 2 and 3, v mirrored inside the height 100: 0 becomes 99.0 and 99.0 becomes 0.
    EXPECT_EQ((*l.texturePoints)[0].x, 0);
    EXPECT_EQ((*l.texturePoints)[0].y, 0x630000);
    EXPECT_EQ((*l.texturePoints)[1].x, 1 << 16);
    EXPECT_EQ((*l.texturePoints)[1].y, 0);
    EXPECT_EQ((*l.texturePoints)[2].x, 0);
    EXPECT_EQ((*l.texturePoints)[2].y, 0);

    // Reversed, by place throughout.
    l = SmoothShadeFeaturePolygon(array, shades, tex, 100, 0);
    ASSERT_EQ(l.points->size(), 4u);
    EXPECT_EQ((*l.points)[0].x, 100);
    EXPECT_EQ((*l.points)[0].y, 40);
    EXPECT_EQ((*l.shadeRecords)[0], 0xA3);
    EXPECT_EQ((*l.shadeRecords)[3 * 14], 0xA0);
    EXPECT_EQ((*l.texturePoints)[0].y, 0);
    EXPECT_EQ((*l.texturePoints)[3].y, 0x630000);
    PolygonOriginHook = nullptr;
}

// ---- Software mode, through recording painters ----

struct Call {
    int kind = 0; // 1 plain, 2 textured, 3 depth only
    std::vector<PolygonVertex> vertices;
    std::vector<int32_t> words;
    int colourIndex = -1;
    const RGB16* fill = nullptr;
    const RGB16* frame = nullptr;
    bool clip = false;
    int flags = 0;
    int checker = 0;
    int request = -1; // the depth-buffer request while the painter ran
    int write = -1, test = -1;
};
std::vector<Call> g_calls;
int g_request = 1, g_write = 0, g_test = 1;

Call Record(int kind, const PainterVertex* v, int n, const RGB16* frame, PainterClip* clip,
    int flags, int checker)
{
    Call c;
    c.kind = kind;
    // The painters' vertex has the builders' layout.
    const auto* pv = reinterpret_cast<const PolygonVertex*>(v);
    c.vertices.assign(pv, pv + n);
    c.frame = frame;
    c.clip = clip != nullptr;
    c.flags = flags;
    c.checker = checker;
    c.request = g_request;
    c.write = g_write;
    c.test = g_test;
    return c;
}

int PlainPainter(Port*, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker)
{
    Call c = Record(1, v, n, frame, clip, flags, checker);
    c.fill = fill;
    g_calls.push_back(c);
    return 41;
}

int TexturedPainter(Port*, const PainterVertex* v, int n, Fixed* words, int colourIndex,
    const RGB16* frame, PainterClip* clip, int flags, int checker)
{
    Call c = Record(2, v, n, frame, clip, flags, checker);
    c.words.assign(words, words + n);
    c.colourIndex = colourIndex;
    g_calls.push_back(c);
    return 42;
}

int DepthPainter(Port*, const PainterVertex* v, int n, const RGB16* fill, const RGB16* frame,
    PainterClip* clip, int flags, int checker)
{
    Call c = Record(3, v, n, frame, clip, flags, checker);
    c.fill = fill;
    g_calls.push_back(c);
    return 43;
}

const PainterTable kTable = {
    {{"none", nullptr, nullptr}, {"p", PlainPainter, TexturedPainter},
        {"p", PlainPainter, TexturedPainter}, {"p", PlainPainter, TexturedPainter},
        {"p", PlainPainter, TexturedPainter}, {"p", PlainPainter, TexturedPainter},
        {"p", PlainPainter, TexturedPainter}},
    {},
};

// A clip routine set that keeps the points and hands out a token painter clip.
char g_token;
const SoftClipRoutines kClip = {
    [](Fixed, Fixed, Fixed, Fixed, PolygonEdgeEquation* out) {
        *out = {1, 1, 1};
    },
    [](const Polygon2D&, const IntPoint* p, int n, std::vector<FixedPoint2>* out) {
        out->clear();
        for (int i = 0; i < n; ++i)
            out->push_back({p[i].x << 16, p[i].y << 16});
        return 0;
    },
    [](const Polygon2D&) { return reinterpret_cast<PainterClip*>(&g_token); },
    [](PainterClip*) {},
};

int Swap(int* slot, int flag)
{
    const int old = *slot;
    *slot = flag;
    return old;
}
const PipelineServices kPipeline = {
    [](int f) { return Swap(&g_request, f); },
    [](int f) { return Swap(&g_write, f); },
    [](int f) { return Swap(&g_test, f); },
    nullptr,
    DepthPainter,
    nullptr,
    nullptr,
};

class SoftwarePathsTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        SetPainterTable(&kTable);
        SetSoftClipRoutines(&kClip);
        SetPipelineServices(&kPipeline);
        WindowOffscreen = NewOffscreen(40, 30, 32);
        SetFlashGraphicsEnabled(1);
        ASSERT_NE(WindowOffscreen->GetFastFlag(), 0);
        CurrentFillRoutine = PlainPainter;
        CurrentTexturedFillRoutine = TexturedPainter;
        // View points (x, 30 - y) are device points (x, y).
        PolygonOriginHook = [] { return POINT{0, 30}; };
        g_calls.clear();
        g_request = 1;
        g_write = 0;
        g_test = 1;
    }
    void TearDown() override
    {
        PolygonOriginHook = nullptr;
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        CurrentFillRoutine = nullptr;
        CurrentTexturedFillRoutine = nullptr;
        SetPipelineServices(nullptr);
        SetSoftClipRoutines(nullptr);
        SetPainterTable(nullptr);
        PortFixture::TearDown();
    }
};

TEST_F(SoftwarePathsTest, TexturedCallsHandWordsAndFlagsByteToTheTexturedPainter)
{
    Polygon2D* open = Polygon2D::New();
    ASSERT_NE(open->GetMode(), 0u);
    Polygon2D* clip = open->IntersectRect({0, 0, 40, 30});
    ASSERT_NE(clip, nullptr);
    const RGB16 frame{1, 2, 3};
    // View points of device points (2, 2), (20, 2), (20, 2), (11, 19), clockwise on the screen.
    const std::vector<IntPoint> pts = {{2, 28}, {20, 28}, {20, 28}, {11, 11}};
    const std::vector<uint32_t> words = {0x50000, 0x60000, 0x70000, 0x80000};
    const TextureInfo texture{&words, 0xC5};
    EXPECT_EQ(clip->DrawPolygon(pts, 12, &texture, 1, 0, nullptr, &frame, 1, nullptr, nullptr), 42);
    ASSERT_EQ(g_calls.size(), 1u);
    const Call& c = g_calls[0];
    EXPECT_EQ(c.kind, 2);
    ASSERT_EQ(c.vertices.size(), 3u);
    EXPECT_EQ(c.vertices[0].x, 2); // device pixels
    EXPECT_EQ(c.vertices[0].y, 2);
    EXPECT_EQ(c.vertices[2].x, 11);
    EXPECT_EQ(c.vertices[2].y, 19);
    EXPECT_EQ(c.words, (std::vector<int32_t>{0x50000, 0x60000, 0x80000}));
    EXPECT_EQ(c.colourIndex, 0xC5); // the flags byte
    EXPECT_EQ(c.frame, &frame);
    EXPECT_TRUE(c.clip);
    EXPECT_EQ(c.flags, 12); // as the caller gave them
    EXPECT_EQ(c.checker, 1);
    EXPECT_EQ(c.request, 0); // no vertex records: the depth-buffer request is off for the call
    EXPECT_EQ(g_request, 1);

    // Counter-clockwise on the screen: vertices and words are reversed together.
    g_calls.clear();
    const std::vector<IntPoint> ccw = {{11, 11}, {20, 28}, {2, 28}};
    const std::vector<uint32_t> w3 = {1, 2, 3};
    const TextureInfo t3{&w3, 7};
    const std::vector<uint8_t> rec = Records({9, 8, 7});
    const VertexRecords records = PackedVertexRecords(rec.data(), 3);
    clip->DrawPolygon(ccw, 8, &t3, 0, 0, nullptr, nullptr, 1, nullptr, &records);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].words, (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(g_calls[0].vertices[0].x, 2);
    EXPECT_EQ(g_calls[0].vertices[0].z, 7u);
    EXPECT_EQ(g_calls[0].request, 1); // with records the request stays as it is

    // Without a word list the plain painter draws, with the fill colour.
    g_calls.clear();
    const TextureInfo none{nullptr, 3};
    const RGB16 fill{9, 9, 9};
    const std::vector<IntPoint> corner = {{0, 30}, {9, 30}, {9, 21}};
    EXPECT_EQ(clip->DrawIndexedPolygon(
                  corner, {0, 1, 2}, 8, &none, 0, 0, &fill, nullptr, 1, nullptr, nullptr),
        41);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].kind, 1);
    EXPECT_EQ(g_calls[0].fill, &fill);

    // Indexed textured: words by place in the index list, depths by index.
    g_calls.clear();
    const std::vector<uint32_t> w4 = {10, 11, 12};
    const TextureInfo t4{&w4, 1};
    const std::vector<uint8_t> rec4 = Records({100, 101, 102});
    const VertexRecords r4 = PackedVertexRecords(rec4.data(), 3);
    clip->DrawIndexedPolygon(corner, {2, 0, 1}, 8, &t4, 0, 0, nullptr, nullptr, 0, nullptr, &r4);
    ASSERT_EQ(g_calls.size(), 1u);
    // Reversed by the forward flag to indices 1, 0, 2, which turn counter-clockwise on the
    // screen, so back again for the painter: words and depths stay with their points.
    EXPECT_EQ(g_calls[0].words, (std::vector<int32_t>{10, 11, 12}));
    EXPECT_EQ(g_calls[0].vertices[0].x, 9);
    EXPECT_EQ(g_calls[0].vertices[0].y, 9);
    EXPECT_EQ(g_calls[0].vertices[0].z, 102u);
    clip->Destroy();
    open->Destroy();
}

TEST_F(SoftwarePathsTest, AnUnboundedClipDrawsThroughTheOffscreenFrame)
{
    Polygon2D* open = Polygon2D::New();
    ASSERT_FALSE(open->IsBounded());
    const RGB16 fill{0, 0, 0};
    EXPECT_EQ(
        open->DrawPolygon({{-5, 35}, {60, 28}, {10, -20}}, 8, 0, 0, &fill, nullptr, 1, nullptr),
        41);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].clip);
    open->Destroy();
}

TEST_F(SoftwarePathsTest, DepthOnlyFillRoutesWritesToTheFullBufferAndRestores)
{
    Polygon2D* open = Polygon2D::New();
    Polygon2D* clip = open->IntersectRect({0, 0, 40, 30});
    ASSERT_NE(clip, nullptr);
    const std::vector<IntPoint> array = {{1, 29}, {30, 29}, {15, 10}};
    const std::vector<uint8_t> rec = Records({5, 6, 7});
    const VertexRecords records = PackedVertexRecords(rec.data(), 3);
    EXPECT_EQ(clip->FillDepthOnly(array, {0, 1, 2}, 8, 1, nullptr), 0); // records required
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(clip->FillDepthOnly(array, {0, 1, 2}, 8, 1, &records), 43);
    ASSERT_EQ(g_calls.size(), 1u);
    const Call& c = g_calls[0];
    EXPECT_EQ(c.kind, 3);
    EXPECT_EQ(c.write, 1);
    EXPECT_EQ(c.test, 0);
    EXPECT_EQ(c.fill, nullptr);
    EXPECT_EQ(c.frame, nullptr);
    EXPECT_EQ(c.checker, 0);
    EXPECT_EQ(c.flags, 8);
    // Device pixels, clockwise on the screen, each with its record's depth.
    ASSERT_EQ(c.vertices.size(), 3u);
    EXPECT_EQ(c.vertices[0].x, 1);
    EXPECT_EQ(c.vertices[0].y, 1);
    EXPECT_EQ(c.vertices[0].z, 5u);
    EXPECT_EQ(c.vertices[1].x, 30);
    EXPECT_EQ(c.vertices[1].z, 6u);
    EXPECT_EQ(c.vertices[2].y, 20);
    EXPECT_EQ(c.vertices[2].z, 7u);
    EXPECT_EQ(g_write, 0);
    EXPECT_EQ(g_test, 1);
    clip->Destroy();

    // GDI mode answers 0 and calls nothing.
    g_calls.clear();
    SetFlashGraphicsEnabled(0);
    Polygon2D* gdi = Polygon2D::New();
    EXPECT_EQ(gdi->GetMode(), 0u);
    EXPECT_EQ(gdi->FillDepthOnly(array, {0, 1, 2}, 8, 1, &records), 0);
    EXPECT_TRUE(g_calls.empty());
    gdi->Destroy();
    open->Destroy();
}

TEST(PolygonModuleTest, GraphicsStartUpMakesTheSharedUnboundedClipPolygon)
{
    TestResetDesktop();
    ASSERT_EQ(InitGraphics(nullptr), 0);
    ASSERT_NE(SharedClipPolygon, nullptr);
    EXPECT_EQ(SharedClipPolygon->IsBounded(), 0);
    Polygon2D* view = SharedClipPolygon->IntersectRect({0, 0, 10, 20});
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCount(), 2);
    view->Destroy();
    EXPECT_EQ(SharedClipPolygon->IsBounded(), 0); // cutting a view from it leaves it unbounded
    ShutdownGraphics();
    EXPECT_EQ(SharedClipPolygon, nullptr);
}

} // namespace
