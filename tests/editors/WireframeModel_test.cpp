// The wireframe model on a table of objects: vertices projected through the trackball's matrix,
// faces that look away culled, the visible ones framed and filled where their projected edges
// say, the face under a point, the fit of the object, and the lettered cube's faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "editors/DesignViewState.h"
#include "editors/Trackball.h"
#include "editors/WireframeModel.h"
#include "model/DesignTestWorld.h"
#include "model/RenderNode.h"
#include "model/SurfaceRender.h"
#include "model/Tetrahedron.h"
#include "platform/PortFixture.h"
#include "platform/Transform.h"

namespace {

constexpr int kWireW = 160, kWireH = 120;
constexpr int32_t kWireIdentity[9] = {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000};

class WireframeModelTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        OpenBitmapDC(kWireW, kWireH);
        SetView(1 << 16);
    }
    void TearDown() override
    {
        CloseBitmapDC();
        PortFixture::TearDown();
    }
    // A preview's view: the pane's centre is the object's origin.
    void SetView(Fixed zoom)
    {
        view.Setup(
            {0, 0, kWireW, kWireH}, {-4800, -4800, 4800, 4800}, -kWireW / 2, -kWireH / 2, zoom, 8);
    }
    uint32_t Pixel(int x, int y) const
    {
        const COLORREF c = GetPixel(dc_, x, y);
        return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    bool BlackNear(int x, int y) const
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (Pixel(x + dx, y + dy) == 0)
                    return true;
        return false;
    }
    // The model of the object as the pane shows it, not yet projected.
    void ShowObject(WireframeModel& m, DesignObject* o)
    {
        m.Init();
        m.SetObject(o);
        m.SetView(&view);
    }
    // A projected point in pane pixels.
    static IntPoint Pane(IntPoint p) { return {p.x + kWireW / 2, p.y + kWireH / 2}; }

    DesignViewState view;
};

// A box about its own origin (the wireframe shows an object about its origin): x half-width a,
// y half-depth b, z half-height h.
DesignObject* WireCentredBox(DesignLayersWorld& w, double a, double b, double h)
{
    DesignObject* o = w.New();
    DynArray* rect = OutlineList({{-a, -b}, {-a, b}, {a, b}, {a, -b}});
    o->MakeExtrusion(3, 1, rect, F(-h), F(h));
    rect->Destroy();
    w.Root()->AddChild(o); // the world frees it
    return o;
}

struct WireObjectCase {
    const char* name;
    std::function<DesignObject*(DesignLayersWorld&)> make;
};

const WireObjectCase kWireObjects[] = {
    {"box", [](DesignLayersWorld& w) { return WireCentredBox(w, 15, 10, 12); }},
    {"scaled box",
        [](DesignLayersWorld& w) {
            DesignObject* o = WireCentredBox(w, 10, 10, 10);
            o->SetScale(F(2), F(1), F(0.5));
            return o;
        }},
    {"tetrahedron",
        [](DesignLayersWorld& w) {
            DesignObject* o = w.New();
            MakeTetrahedron(o, {F(-20), F(-20), F(-20)}, F(40));
            w.Root()->AddChild(o);
            return o;
        }},
    {"hexagonal prism",
        [](DesignLayersWorld& w) {
            DesignObject* o = w.New();
            DynArray* ring = RegularOutline(6, 25);
            o->MakeExtrusion(3, 1, ring, F(-15), F(15));
            ring->Destroy();
            w.Root()->AddChild(o);
            return o;
        }},
};

// Turns a trackball through by a few drags.
struct WireMatrixCase {
    const char* name;
    int32_t m[9];
};

std::vector<WireMatrixCase> WireMatrices()
{
    std::vector<WireMatrixCase> out;
    out.push_back({"identity", {0x4000, 0, 0, 0, 0x4000, 0, 0, 0, 0x4000}});
    Trackball t;
    t.Drag(5, -3, 12, 7, 50);
    t.Drag(9, 2, 6, 11, 50);
    WireMatrixCase turned{"turned", {}};
    t.GetMatrix(turned.m);
    out.push_back(turned);
    t.Drag(40, 40, -8, 14, 50);
    WireMatrixCase rolled{"rolled", {}};
    t.GetMatrix(rolled.m);
    out.push_back(rolled);
    return out;
}

TEST_F(WireframeModelTest, TheIdentityShowsXRightAndZUpAndCullsFacesThatLookAway)
{
    for (const WireObjectCase& c : kWireObjects) {
        DesignLayersWorld w({"Things"}, 0);
        DesignObject* o = c.make(w);
        WireframeModel m;
        ShowObject(m, o);
        m.Project(kWireIdentity);
        ASSERT_EQ(int32_t(m.projected.size()), o->localVertices->GetCount()) << c.name;
        const FixedPoint3 s = o->localTransform->GetScale();
        for (int32_t i = 0; i < o->localVertices->GetCount(); i++) {
            FixedPoint3 v;
            o->localVertices->GetItem(i, &v);
            const double x = double(v.x) * s.x / 65536.0 / 65536.0;
            const double z = double(v.z) * s.z / 65536.0 / 65536.0;
            EXPECT_NEAR(m.projected[size_t(i)].x, x, 1.0) << c.name << " vertex " << i;
            EXPECT_NEAR(m.projected[size_t(i)].y, -z, 1.0) << c.name << " vertex " << i;
        }
        // A face is seen exactly when it looks at the viewer (towards -y). Which way it looks
        // comes from the object's corners, not from the model's own normals: the face's Newell
        // normal, turned away from the middle of the (convex) object.
        const std::vector<SurfaceRender*> faces = m.Faces();
        ASSERT_FALSE(faces.empty()) << c.name;
        std::vector<double> corner(3 * size_t(o->localVertices->GetCount()));
        double middle[3] = {0, 0, 0};
        for (int32_t i = 0; i < o->localVertices->GetCount(); i++) {
            FixedPoint3 v;
            o->localVertices->GetItem(i, &v);
            const double p[3] = {double(v.x) * s.x, double(v.y) * s.y, double(v.z) * s.z};
            for (int a = 0; a < 3; a++) {
                corner[3 * size_t(i) + size_t(a)] = p[a] / 65536.0 / 65536.0;
                middle[a] += p[a] / 65536.0 / 65536.0 / o->localVertices->GetCount();
            }
        }
        int seen = 0;
        for (size_t k = 0; k < faces.size(); k++) {
            double n[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
            const size_t count = faces[k]->indices.size();
            for (size_t j = 0; j < count; j++) {
                const double* a = &corner[3 * size_t(faces[k]->indices[j])];
                const double* b = &corner[3 * size_t(faces[k]->indices[(j + 1) % count])];
                n[0] += (a[1] - b[1]) * (a[2] + b[2]);
                n[1] += (a[2] - b[2]) * (a[0] + b[0]);
                n[2] += (a[0] - b[0]) * (a[1] + b[1]);
                for (int d = 0; d < 3; d++)
                    centre[d] += a[d] / double(count);
            }
            double out = 0, length = 0;
            for (int d = 0; d < 3; d++) {
                out += n[d] * (centre[d] - middle[d]);
                length += n[d] * n[d];
            }
            const double ny = (out < 0 ? -n[1] : n[1]) / std::sqrt(length);
            if (std::abs(ny) < 1e-6) { // edge-on: culled
                EXPECT_EQ(m.facing[k], 0) << c.name << " face " << k;
            } else {
                EXPECT_EQ(m.facing[k] < 0, ny < 0) << c.name << " face " << k;
            }
            seen += m.facing[k] < 0;
        }
        EXPECT_GE(seen, 1) << c.name;
    }
}

TEST_F(WireframeModelTest, VisibleFacesAreFramedAlongTheirEdgesAndFilledInside)
{
    for (const WireObjectCase& c : kWireObjects)
        for (const WireMatrixCase& mc : WireMatrices()) {
            PatBlt(dc_, 0, 0, kWireW, kWireH, WHITENESS);
            DesignLayersWorld w({"Things"}, 0);
            DesignObject* o = c.make(w);
            o->SetColor({0x4000, 0xB000, 0x5000}, 0xFFFF, 1);
            WireframeModel m;
            ShowObject(m, o);
            m.SetDrawFlags(kWireFrame);
            m.Project(mc.m);
            m.Draw();
            const std::string what = std::string(c.name) + " " + mc.name;
            const std::vector<SurfaceRender*> faces = m.Faces();
            int edges = 0;
            for (size_t k = 0; k < faces.size(); k++) {
                if (m.facing[k] >= 0)
                    continue;
                const auto& ix = faces[k]->indices;
                for (size_t e = 0; e < ix.size(); e++) {
                    const IntPoint a = Pane(m.projected[ix[e]]);
                    const IntPoint b = Pane(m.projected[ix[(e + 1) % ix.size()]]);
                    if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 4)
                        continue;
                    EXPECT_TRUE(BlackNear((a.x + b.x) / 2, (a.y + b.y) / 2))
                        << what << " face " << k << " edge " << e;
                    edges++;
                }
            }
            EXPECT_GE(edges, 3) << what;
            // Framed only: nothing green; corners of the pane stay white.
            EXPECT_EQ(Pixel(1, 1), 0xFFFFFFu) << what;
            EXPECT_EQ(Pixel(kWireW - 2, kWireH - 2), 0xFFFFFFu) << what;

            // Filled as well: the middle of each visible face takes the colour, unless an
            // edge runs through it.
            PatBlt(dc_, 0, 0, kWireW, kWireH, WHITENESS);
            m.SetDrawFlags(kWireFill | kWireFrame);
            m.Draw();
            int probed = 0;
            for (size_t k = 0; k < faces.size(); k++) {
                if (m.facing[k] >= -60) // nearly edge-on faces are too thin to probe
                    continue;
                int32_t sx = 0, sy = 0;
                for (uint16_t i : faces[k]->indices)
                    sx += Pane(m.projected[i]).x, sy += Pane(m.projected[i]).y;
                const int32_t n = int32_t(faces[k]->indices.size());
                const int32_t hit = m.HitFace(sx / n - kWireW / 2, sy / n - kWireH / 2);
                if (hit != faces[k]->face)
                    continue; // covered by a later face
                EXPECT_EQ(Pixel(sx / n, sy / n), 0x40B050u) << what << " face " << k;
                probed++;
            }
            EXPECT_GE(probed, 1) << what;
        }
}

TEST_F(WireframeModelTest, HitFaceFindsTheSeenFaceUnderThePointAndNothingOutside)
{
    DesignLayersWorld w({"Things"}, 0);
    DesignObject* o = WireCentredBox(w, 15, 10, 12);
    WireframeModel m;
    ShowObject(m, o);
    m.Project(kWireIdentity);
    // Seen from the front only the face looking down -y shows: x -15..15, z -12..12.
    int32_t front = -1;
    const std::vector<SurfaceRender*> faces = m.Faces();
    for (size_t k = 0; k < faces.size(); k++)
        if (m.facing[k] < 0)
            front = faces[k]->face;
    ASSERT_NE(front, -1);
    EXPECT_EQ(m.HitFace(0, 0), front);
    EXPECT_EQ(m.HitFace(-13, 10), front);
    EXPECT_EQ(m.HitFace(20, 0), -1);
    EXPECT_EQ(m.HitFace(0, -14), -1);
    // Turned so that two faces show side by side, each face's middle finds that face.
    Trackball t;
    t.Turn(0x4000 - 0x400 + 0x4000);
    t.Orthonormalize();
    m.Project(t.matrix);
    int shown = 0;
    for (size_t k = 0; k < faces.size(); k++) {
        if (m.facing[k] >= 0)
            continue;
        shown++;
        int32_t sx = 0, sy = 0;
        for (uint16_t i : faces[k]->indices)
            sx += m.projected[i].x, sy += m.projected[i].y;
        const int32_t n = int32_t(faces[k]->indices.size());
        EXPECT_EQ(m.HitFace(sx / n, sy / n), faces[k]->face) << k;
    }
    EXPECT_EQ(shown, 2);
}

TEST_F(WireframeModelTest, FitZoomFitsTheDiagonalIntoTheSmallerSide)
{
    DesignLayersWorld w({"Things"}, 0);
    DesignObject* o = w.Box(0, 0, 0, 30, 40);
    w.Root()->AddChild(o);
    WireframeModel m;
    m.Init();
    EXPECT_EQ(m.FitZoom({0, 0, 100, 80}), 0); // no object: nothing
    m.SetObject(o);
    const int16_t* b = o->localBounds;
    const double d = std::sqrt(double(b[3] - b[0]) * (b[3] - b[0])
        + double(b[4] - b[1]) * (b[4] - b[1]) + double(b[5] - b[2]) * (b[5] - b[2]));
    EXPECT_NEAR(m.FitZoom({0, 0, 100, 80}) / 65536.0, 80.0 / d, 1e-4);
    EXPECT_NEAR(m.FitZoom({10, 10, 50, 200}) / 65536.0, 40.0 / d, 1e-4);
    // A point-sized object: the side over 1.0.
    for (int k = 0; k < 6; k++)
        o->localBounds[k] = 5;
    EXPECT_EQ(m.FitZoom({0, 0, 100, 80}), 80 << 16);
}

TEST_F(WireframeModelTest, ColourIndexChoosesBlackFillHalfToneOrSolidFrame)
{
    struct IndexCase {
        uint16_t index;
        bool blackFill;
        bool halfTone;
    };
    const IndexCase cases[] = {{0x0FFF, true, false}, {0x1000, false, true}, {0xEFFF, false, true},
        {0xF000, false, false}};
    for (const IndexCase& c : cases) {
        PatBlt(dc_, 0, 0, kWireW, kWireH, WHITENESS);
        DesignLayersWorld w({"Things"}, 0);
        DesignObject* o = WireCentredBox(w, 30, 30, 30);
        o->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, c.index, 1);
        WireframeModel m;
        ShowObject(m, o);
        m.Project(kWireIdentity);
        m.Draw();
        EXPECT_EQ(Pixel(kWireW / 2, kWireH / 2), c.blackFill ? 0u : 0xFFFFFFu) << c.index;
        if (c.blackFill)
            continue;
        // The bottom edge (z = -30, 30 px below the centre): a half-tone frame is not solid
        // black, though it shows.
        int black = 0, white = 0;
        for (int x = kWireW / 2 - 20; x < kWireW / 2 + 20; x++) {
            const uint32_t p = Pixel(x, kWireH / 2 + 30);
            black += p == 0;
            white += p == 0xFFFFFFu;
        }
        if (c.halfTone) {
            EXPECT_LT(black, 40) << c.index;
            EXPECT_LT(white, 40) << c.index;
        } else {
            EXPECT_EQ(black, 40) << c.index;
        }
    }
}

TEST_F(WireframeModelTest, HighlightsDrawOnlyFacesThatShow)
{
    DesignLayersWorld w({"Things"}, 0);
    DesignObject* o = WireCentredBox(w, 30, 30, 30);
    o->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
    WireframeModel m;
    ShowObject(m, o);
    m.Project(kWireIdentity);
    // A face turned away: nothing at all.
    const std::vector<SurfaceRender*> faces = m.Faces();
    int32_t hidden = -1, shown = -1;
    for (size_t k = 0; k < faces.size(); k++)
        (m.facing[k] < 0 ? shown : hidden) = faces[k]->face;
    ASSERT_NE(hidden, -1);
    ASSERT_NE(shown, -1);
    m.DrawFace(hidden, 1);
    m.DrawFace(4321, 1);
    for (int y = 0; y < kWireH; y += 3)
        for (int x = 0; x < kWireW; x += 3)
            ASSERT_EQ(Pixel(x, y), 0xFFFFFFu) << x << "," << y;
    // The shown one: framed in black, its inside dotted with the contrast (black on white).
    m.DrawFace(shown, 1);
    EXPECT_TRUE(BlackNear(kWireW / 2, kWireH / 2 + 30));
    int dots = 0, area = 0;
    for (int y = kWireH / 2 - 24; y < kWireH / 2 + 24; y++)
        for (int x = kWireW / 2 - 24; x < kWireW / 2 + 24; x++, area++)
            dots += Pixel(x, y) == 0;
    EXPECT_GT(dots, area / 100);
    EXPECT_LT(dots, area / 20);
    DynArray* list = DynArray::Create(0, 4, 4);
    m.HighlightAllFaces(list);
    EXPECT_EQ(list->GetCount(), int32_t(faces.size()));
    list->Destroy();
}

// Each face of a 64-unit cube seen square on at one pixel a unit shows its letter picture whole:
// as many black pixels as the picture has, with the picture's margins on every side (turned or
// mirrored as the face lies). A picture shifted by a pixel would lose a row or a column to one
// side.
TEST_F(WireframeModelTest, TheLetteredCubesFacesShowTheirWholePictures)
{
    struct Box {
        int left, right, top, bottom;
    };
    auto ofPicture = [](int place, int* count) {
        Box b = {64, -1, 64, -1};
        *count = 0;
        for (int v = 0; v < 64; v++)
            for (int u = 0; u < 64; u++)
                if (LabelledCubeModel::LetterPixel(place, u, v)) {
                    ++*count;
                    b = {std::min(b.left, u), std::max(b.right, u), std::min(b.top, v),
                        std::max(b.bottom, v)};
                }
        return Box{b.left, 63 - b.right, b.top, 63 - b.bottom};
    };
    const int32_t k = 0x4000;
    const int32_t views[][9] = {
        {k, 0, 0, 0, k, 0, 0, 0, k},
        {0, -k, 0, k, 0, 0, 0, 0, k},
        {-k, 0, 0, 0, -k, 0, 0, 0, k},
        {0, k, 0, -k, 0, 0, 0, 0, k},
        {k, 0, 0, 0, 0, -k, 0, k, 0},
        {k, 0, 0, 0, 0, k, 0, -k, 0},
    };
    std::vector<int> seen;
    for (const auto& matrix : views) {
        DesignLayersWorld w({"Things"}, 0);
        DesignObject* cube = WireCentredBox(w, 32, 32, 32);
        cube->SetColor({0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF, 1);
        LabelledCubeModel m;
        ASSERT_EQ(m.Init(), 1);
        m.SetObject(cube);
        m.SetView(&view);
        m.SetDrawFlags(kWireFill);
        m.Project(matrix);
        PortSetBackColor({0xFFFF, 0xFFFF, 0xFFFF});
        const RECT all = {0, 0, kWireW, kWireH};
        PortEraseRect(&all);
        m.Draw();
        const std::vector<SurfaceRender*> faces = m.Faces();
        size_t front = 0;
        for (size_t i = 1; i < faces.size(); i++)
            if (m.facing[i] < m.facing[front])
                front = i;
        seen.push_back(int(front));
        Box face = {kWireW, -1, kWireH, -1};
        for (uint16_t i : faces[front]->indices) {
            const IntPoint p = Pane(m.projected[i]);
            face = {std::min(face.left, p.x), std::max(face.right, p.x), std::min(face.top, p.y),
                std::max(face.bottom, p.y)};
        }
        ASSERT_EQ(face.right - face.left, 64) << front;
        ASSERT_EQ(face.bottom - face.top, 64) << front;
        Box ink = {kWireW, -1, kWireH, -1};
        int count = 0;
        for (int y = face.top; y < face.bottom; y++)
            for (int x = face.left; x < face.right; x++)
                if (Pixel(x, y) == 0) {
                    count++;
                    ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y),
                        std::max(ink.bottom, y)};
                }
        const Box drawn = {ink.left - face.left, face.right - 1 - ink.right, ink.top - face.top,
            face.bottom - 1 - ink.bottom};
        int want = 0;
        const Box picture = ofPicture(int(front), &want);
        EXPECT_EQ(count, want) << "face " << front;
        // Across and down, each pair of margins in either order, the pairs either way round.
        auto pair
            = [](int a, int b) { return std::pair<int, int>(std::min(a, b), std::max(a, b)); };
        const auto across = pair(drawn.left, drawn.right), down = pair(drawn.top, drawn.bottom);
        const auto u = pair(picture.left, picture.right), v = pair(picture.top, picture.bottom);
        EXPECT_TRUE((across == u && down == v) || (across == v && down == u))
            << "face " << front << ": drawn " << drawn.left << "," << drawn.right << ","
            << drawn.top << "," << drawn.bottom << " picture " << picture.left << ","
            << picture.right << "," << picture.top << "," << picture.bottom;
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(WireframeModelTest, TheLetteredCubeSharesItsPicturesWhileOneLives)
{
    EXPECT_EQ(LabelledCubeModel::LabelUsers(), 0);
    {
        LabelledCubeModel a, b;
        ASSERT_EQ(a.Init(), 1);
        ASSERT_EQ(b.Init(), 1);
        EXPECT_EQ(LabelledCubeModel::LabelUsers(), 2);
        // Without an object the build does nothing.
        a.SetView(&view);
        a.Build();
        EXPECT_EQ(a.needsBuild, 1);
    }
    EXPECT_EQ(LabelledCubeModel::LabelUsers(), 0);
    // "T" has its bar along the top and its stem down the middle; "L" its foot.
    EXPECT_TRUE(LabelledCubeModel::LetterPixel(4, 17, 5));
    EXPECT_TRUE(LabelledCubeModel::LetterPixel(4, 46, 5));
    EXPECT_TRUE(LabelledCubeModel::LetterPixel(4, 31, 40));
    EXPECT_FALSE(LabelledCubeModel::LetterPixel(4, 17, 40));
    EXPECT_TRUE(LabelledCubeModel::LetterPixel(1, 40, 43));
    EXPECT_FALSE(LabelledCubeModel::LetterPixel(1, 40, 10));
    EXPECT_FALSE(LabelledCubeModel::LetterPixel(6, 30, 30));
}

} // namespace
