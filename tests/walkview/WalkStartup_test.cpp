// The editor started as the program starts it (its own wiring, then the application start-up):
// the walk view's shade tables and depth rows are made while the drawing layer starts, so a lit
// level is drawn darkened by its lights, and smooth-shaded sides are filled.
#include "tests/framework/DesignShellFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "apps/gridwork/ProgramWiring.h"
#include "bench/walkview/WalkLevel.h"
#include "platform/File.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "raster/PainterShade.h"
#include "walkview/PathObserver.h"
#include "walkview/RenderTables.h"
#include "walkview/TexturedScan.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"
#include "walkview/WalkWindowChild.h"
#include "win32/golden_util.h"
#include "win32/user/user_internal.h"

namespace {

class WalkStartupTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallGridwork();
    }
    void TearDown() override
    {
        if (level && Model())
            for (TextureEntry* t : {level->brick, level->tile})
                Model()->textures.Remove(t);
        DesignShellTest::TearDown();
        level.reset();
        RemoveGridwork();
    }

    // The level in the untitled document and its walk window, looking through the doorway.
    void OpenLevelAndWalk()
    {
        ASSERT_EQ(Start(""), 0);
        Pump();
        DesignDocument* d = Model();
        ASSERT_NE(d, nullptr);
        level = std::make_unique<walklevel::Level>(
            static_cast<DesignWorld*>(d->world), d->LayerAt(0));
        // Rooms smooth-shaded inside.
        for (DesignObject* room : {level->roomA, level->roomB}) {
            room->SetShading(1, 0);
            room->RelightTree();
        }
        observer = dynamic_cast<PathObserver*>(d->observer);
        ASSERT_NE(observer, nullptr);
        MenuItemByKeys('W', 'W');
        auto* child = dynamic_cast<WalkWindowChild*>(d->FindChildWindow(kWalkWindowKind));
        ASSERT_NE(child, nullptr);
        walk = child->Controller();
        ASSERT_NE(walk, nullptr);
        ASSERT_NE(walk->view, nullptr);
        const int16_t at[3] = {30, 100, 50};
        observer->SetPosition(at);
        observer->SetAngles(0, 0, 192);
        observer->FindContainingSpace();
    }

    // The view drawn with the rendering preferences `shading` and `drawing` (fills always on).
    TestImage Frame(int32_t shading, int32_t drawing)
    {
        RenderingPreferences* r = Model()->GetPreferences()->Rendering();
        walklevel::DrawAsReviewed(r);
        r->shading = shading;
        r->drawing = drawing;
        walk->ApplyPreferences(Model()->GetPreferences(), 1);
        walk->view->Refresh(kDrawWhole);
        Pump();
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        RECT v;
        GetWindowRect(walk->view->GetHWND(), &v);
        return golden::Crop(shot, v);
    }

    // Whether the level's textures take the lights' shade.
    void LightTextures(bool lit)
    {
        for (TextureEntry* t : {level->brick, level->tile})
            t->flags[1] = lit ? 1 : 0;
    }

    std::unique_ptr<walklevel::Level> level;
    PathObserver* observer = nullptr;
    WalkWindow* walk = nullptr;
};

int PixelSum(uint32_t c) { return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF); }

int64_t FrameSum(const TestImage& image)
{
    int64_t sum = 0;
    for (uint32_t c : image.pixels)
        sum += PixelSum(c);
    return sum;
}

// Shading words: 1 fills, 8 textures off, 0x10 smooth shading off. Drawing word 4: shaded by the
// lights.
constexpr int32_t kStartTexturedFlat = 1 | 0x10;
constexpr int32_t kStartSmoothUntextured = 1 | 8;
constexpr int32_t kStartFlatUntextured = 1 | 8 | 0x10;
constexpr int32_t kStartLit = 4;

TEST_F(WalkStartupTest, LightsDarkenTexturesAndSmoothShadingFillsTheSides)
{
    OpenLevelAndWalk();
    EXPECT_NE(ShadeDeviceRows, nullptr) << "the shade tables are made while the editor starts";
    for (int lightLevel = 0; ShadeDeviceRows && lightLevel < 32; lightLevel += 31)
        for (int slot : {12, 18, 19, 20})
            EXPECT_NE(ShadeDeviceRows[lightLevel][slot], nullptr) << lightLevel << " " << slot;

    // Lit textures are darker than the same textures drawn as they are, and differ from them.
    LightTextures(false);
    const TestImage unshaded = Frame(kStartTexturedFlat, kStartLit);
    LightTextures(true);
    const TestImage lit = Frame(kStartTexturedFlat, kStartLit);
    ASSERT_EQ(unshaded.pixels.size(), lit.pixels.size());
    ASSERT_FALSE(lit.pixels.empty());
    size_t changed = 0;
    for (size_t i = 0; i < lit.pixels.size(); i++)
        changed += lit.pixels[i] != unshaded.pixels[i];
    EXPECT_GT(changed, lit.pixels.size() / 4) << "most textured pixels take the light's shade";
    EXPECT_LT(FrameSum(lit) * 10, FrameSum(unshaded) * 9);

    // Smooth shading fills the sides the flat shading fills: every pixel flat shading paints
    // over the cleared view is painted by the smooth one too, from its own shade ramps.
    const TestImage flat = Frame(kStartFlatUntextured, kStartLit);
    const TestImage smooth = Frame(kStartSmoothUntextured, kStartLit);
    ASSERT_EQ(flat.pixels.size(), smooth.pixels.size());
    const TestImage cleared = Frame(0, kStartLit); // nothing filled: the view's own background
    ASSERT_EQ(cleared.pixels.size(), flat.pixels.size());
    size_t flatFilled = 0, smoothFilled = 0, smoothOnly = 0;
    for (size_t i = 0; i < flat.pixels.size(); i++) {
        const bool f = flat.pixels[i] != cleared.pixels[i];
        const bool s = smooth.pixels[i] != cleared.pixels[i];
        flatFilled += f;
        smoothFilled += f && s;
        smoothOnly += s && smooth.pixels[i] != flat.pixels[i];
    }
    ASSERT_GT(flatFilled, flat.pixels.size() / 2);
    EXPECT_GE(smoothFilled * 100, flatFilled * 98) << "smooth-shaded sides are filled";
    EXPECT_GT(smoothOnly, size_t(0)) << "smooth shading differs from flat shading";
}

// The pixels (0xRRGGBB, top row first) of an uncompressed BMP file of 8 or 24 bits; empty when
// it is not one.
std::vector<uint32_t> PlainBmpPixels(const std::string& path, int* width, int* height)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), {});
    auto u32 = [&b](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8
            | uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
    };
    std::vector<uint32_t> out;
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M')
        return out;
    const uint32_t offset = u32(10), header = u32(14), compression = u32(30);
    const int w = int(u32(18)), h = int(u32(22));
    const int bits = uint8_t(b[28]) | uint8_t(b[29]) << 8;
    const size_t stride = size_t((bits * w + 31) / 32 * 4);
    if (compression != 0 || (bits != 8 && bits != 24) || w <= 0 || h <= 0
        || size_t(offset) + stride * size_t(h) > b.size())
        return out;
    const size_t table = 14 + header;
    for (int y = 0; y < h; y++) {
        const size_t row = offset + stride * size_t(h - 1 - y);
        for (int x = 0; x < w; x++) {
            size_t at = row + size_t(x) * 3;
            if (bits == 8)
                at = table + 4 * size_t(uint8_t(b[row + size_t(x)]));
            out.push_back(uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8
                | uint8_t(b[at]));
        }
    }
    *width = w;
    *height = h;
    return out;
}

// File > Export of the walk view as a BMP of 256 colours shows what the one of millions shows:
// each pixel's colour is the palette's near match of the full colour, walls and their textures
// alike.
TEST_F(WalkStartupTest, A256ColourPictureOfTheViewHasTheColoursOfTheFullColourOne)
{
    OpenLevelAndWalk();
    LightTextures(true);
    Frame(kStartTexturedFlat, kStartLit);
    auto exported = [this](int depth, int* w, int* h) {
        ExportPreferences* e = Model()->GetPreferences()->Export();
        e->value10 = 0;
        e->value11 = RECT{0, 0, 160, 120};
        e->value12 = int16_t(depth);
        e->value14 = depth > 8 ? 1 : 0;
        e->value18 = 0;
        const std::string path = (dir / ("view" + std::to_string(depth) + ".bmp")).string();
        File file(kFileFromPath, 0, 0, nullptr, nullptr);
        file.InitFromPath(path.c_str());
        EXPECT_EQ(walk->Export(&file, 24), 0) << depth;
        return PlainBmpPixels(path, w, h);
    };
    int w24 = 0, h24 = 0, w8 = 0, h8 = 0;
    const std::vector<uint32_t> full = exported(24, &w24, &h24);
    const std::vector<uint32_t> indexed = exported(8, &w8, &h8);
    ASSERT_EQ(w24, 160);
    ASSERT_EQ(h24, 120);
    ASSERT_EQ(w8, w24);
    ASSERT_EQ(h8, h24);
    std::set<uint32_t> colours(full.begin(), full.end());
    ASSERT_GE(colours.size(), size_t(32)) << "a textured, lit view";
    // Distance per pixel in RGB units: the program's 256 colours hold near matches of its walls'
    // browns and reds, on average far nearer than a uniform cube of 6 steps a channel.
    auto distance = [](uint32_t a, uint32_t b) {
        const double dr = double(int(a >> 16 & 0xFF) - int(b >> 16 & 0xFF));
        const double dg = double(int(a >> 8 & 0xFF) - int(b >> 8 & 0xFF));
        const double db = double(int(a & 0xFF) - int(b & 0xFF));
        return std::sqrt(dr * dr + dg * dg + db * db);
    };
    double sum = 0, worst = 0;
    for (size_t i = 0; i < full.size(); i++) {
        const double d = distance(full[i], indexed[i]);
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / double(full.size()), 20.0);
    EXPECT_LT(worst, 64.0);
}

// A display that shows the desktop at `depth` bits per pixel and takes no part in the input loop.
class DepthBackend : public user::Backend {
public:
    explicit DepthBackend(int depth) : depth_(depth) {}
    bool Owns(DWORD) override { return false; }
    void Present() override {}
    void Poll(int) override {}
    bool SetClipboardText(const char*) override { return false; }
    std::string GetClipboardText() override { return ""; }
    int DisplayDepth() override { return depth_; }

private:
    int depth_;
};

class WalkDisplayDepthTest : public WalkStartupTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        user::SetBackend(&backend);
        WalkStartupTest::SetUp();
    }
    void TearDown() override
    {
        WalkStartupTest::TearDown();
        user::SetBackend(nullptr);
    }
    DepthBackend backend{GetParam()};
};

// On a display of fewer bits the walk view draws into offscreens of the display's depth, and
// its textured spans go through the fillers of that depth, not through the device contexts.
TEST_P(WalkDisplayDepthTest, TheWalkViewDrawsWithTheFillersOfTheDisplaysDepth)
{
    const int depth = GetParam();
    EXPECT_EQ(GdiGetDisplayDepth(), depth);
    OpenLevelAndWalk();
    EXPECT_EQ(GetScreenDepth(), depth);
    LightTextures(true);
    const TestImage frame = Frame(kStartTexturedFlat, kStartLit);
    K_Offscreen* view = walk->view->Frame();
    ASSERT_NE(view, nullptr);
    const PixelMap& m = view->GetPixelMap();
    EXPECT_EQ(m.planes * m.bitsPerPixel, depth);

    // The format the view's spans take for each of the level's textures.
    for (TextureEntry* t : {level->brick, level->tile}) {
        TextureDesc d;
        d.levels[0] = t->GetFrame(0);
        ASSERT_NE(d.levels[0], nullptr);
        TexCoord c[1] = {{0, 0}};
        SpanSetup out{};
        SetupTextureSpans(&d, view, d.levels[0], c, 1, &out);
        const int textureDepth = d.levels[0]->GetPixelMap().bitsPerPixel;
        if (depth == 16)
            EXPECT_EQ(out.format, textureDepth == 8 ? SpanFormat16From8 : SpanFormat16From16);
        else
            EXPECT_EQ(out.format, textureDepth == 8 ? SpanFormat8From8 : SpanFormat8From16);
        EXPECT_EQ(out.shadeRow != nullptr, true) << "shade rows for the display's depth";
    }

    // The walls are drawn, textured: many colours over most of the view.
    const TestImage cleared = Frame(0, kStartLit);
    ASSERT_EQ(cleared.pixels.size(), frame.pixels.size());
    size_t drawn = 0;
    std::set<uint32_t> colours;
    for (size_t i = 0; i < frame.pixels.size(); i++) {
        drawn += frame.pixels[i] != cleared.pixels[i];
        colours.insert(frame.pixels[i]);
    }
    EXPECT_GT(drawn, frame.pixels.size() * 3 / 4);
    EXPECT_GE(colours.size(), size_t(16));
}

INSTANTIATE_TEST_SUITE_P(Depths, WalkDisplayDepthTest, ::testing::Values(16, 8));

} // namespace
