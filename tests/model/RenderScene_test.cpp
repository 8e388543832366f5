// The model drawn through its render nodes onto offscreens of 8, 16 and 32 bits: a reviewed
// picture of a small scene at each depth, and properties that hold whatever the picture.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "RenderTestView.h"
#include "media/MediaServices.h"
#include "model/RenderContext.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Polygon2D.h"
#include "platform/PortFixture.h"

namespace {

constexpr int kW = 160, kH = 120;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int x, int y) const
    {
        const uint8_t* p = &rgb[size_t(y * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool WritePng(const Image& im, const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(im.width), uint32_t(im.height), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < im.height; y++)
        png_write_row(png, const_cast<uint8_t*>(&im.rgb[size_t(y * im.width) * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return true;
}

bool ReadPng(const std::string& path, Image* im)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_palette_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    im->width = int(png_get_image_width(png, info));
    im->height = int(png_get_image_height(png, info));
    im->rgb.assign(size_t(im->width * im->height) * 3, 0);
    for (int y = 0; y < im->height; y++)
        png_read_row(png, &im->rgb[size_t(y * im->width) * 3], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return true;
}

// The surface of the object's face whose outward world normal is the given one.
Surface* FaceFacing(ModelObject* o, int16_t nx, int16_t ny, int16_t nz)
{
    RenderNode* node = o->GetRenderNode(0);
    for (int32_t k = 0; node != nullptr && k < node->CountPolygons(); k++) {
        SurfaceRender* p = node->GetPolygon(k);
        if (p->worldNormal[0] == nx && p->worldNormal[1] == ny && p->worldNormal[2] == nz)
            return o->GetSurface(p->face);
    }
    return nullptr;
}

SurfaceFeature* AddSquare(Surface* s, int side, double u, double v, double size)
{
    DynArray* square = Outline({{0, 0}, {0, size}, {size, size}, {size, 0}});
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    f->MakePolygon(square, F(u), F(v));
    square->Destroy();
    s->AddFeature(f, side);
    return f;
}

class RenderSceneTest : public PortFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        // Offscreens take the display's depth.
        UseDisplay(Depth());
        InstallMediaServices();
        WindowOffscreen = NewOffscreen(kW, kH, Depth());
        ASSERT_EQ(WindowOffscreen->GetPixelMap().bitsPerPixel, Depth());
        SetFlashGraphicsEnabled(1);
    }
    void TearDown() override
    {
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        RemoveMediaServices();
        PortFixture::TearDown();
    }
    virtual int Depth() const { return GetParam(); }

    void Render(RenderTestView* view)
    {
        Polygon2D* all = Polygon2D::New();
        Polygon2D* clip = all->IntersectRect({0, 0, kW, kH});
        ASSERT_NE(clip, nullptr);
        RenderFrame(view, clip, 0);
        clip->Destroy();
        all->Destroy();
    }
    Image Capture() const
    {
        Image im;
        im.width = kW;
        im.height = kH;
        im.rgb.resize(size_t(kW * kH) * 3);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const RGB16 c = WindowOffscreen->GetPixel(x, y);
                uint8_t* p = &im.rgb[size_t(y * kW + x) * 3];
                p[0] = uint8_t(c.red >> 8);
                p[1] = uint8_t(c.green >> 8);
                p[2] = uint8_t(c.blue >> 8);
            }
        return im;
    }
};

// A room with two lights, a group of two boxes inside, a decal and an opening on its back wall,
// and a box outside seen through the opening.
struct Scene {
    DesignLayersWorld w{{"Walls", "Things"}, 0};
    DesignObject* room = nullptr;
    DesignObject* group = nullptr;
    DesignObject* a = nullptr;
    DesignObject* b = nullptr;
    DesignObject* outside = nullptr;
    SurfaceFeature* decal = nullptr;
    SurfaceFeature* opening = nullptr;

    Scene()
    {
        ModelObject* root = w.Root();
        root->insideColor = {0x6000, 0x9000, 0xE000};
        room = w.Box(0, 0, 0, 200, 100);
        room->SetColor({0xC000, 0xB000, 0x9000}, 0xFFFF, 1);
        root->AddChild(room);
        LightList* lights = LightList::Create();
        auto* sun = new Light();
        sun->SetDirection(90, -150, 181);
        sun->SetColor(0xE000E000, 0xC000);
        auto* fill = new Light();
        fill->ClearDirection();
        fill->SetGray(0x5000);
        lights->Append(sun);
        lights->Append(fill);
        room->SetLights(lights);

        a = w.Box(50, 110, 0, 30, 40);
        a->SetColor({0xD000, 0x3000, 0x3000}, 0xFFFF, 1);
        b = w.Box(110, 130, 0, 30, 25);
        b->SetColor({0x3000, 0xC000, 0x4000}, 0xFFFF, 1);
        a->SetLayer(&w.layers[1], 0);
        b->SetLayer(&w.layers[1], 0);
        group = w.Group();
        room->AddChild(group);
        group->AddChild(a);
        group->AddChild(b);

        outside = w.Box(45, 240, 10, 40, 40);
        outside->SetColor({0xF000, 0xE000, 0x2000}, 0xFFFF, 1);
        root->AddChild(outside);
        LightList* outer = LightList::Create();
        auto* sky = new Light();
        sky->ClearDirection();
        sky->SetGray(0xFFFF);
        outer->Append(sky);
        root->SetLights(outer);

        Surface* back = FaceFacing(room, 0, 256, 0);
        if (back != nullptr) {
            decal = AddSquare(back, 0, 20, 40, 30);
            decal->SetColor({0x2000, 0x2000, 0xA000}, 0xFFFF);
            opening = AddSquare(back, 1, 110, 30, 50);
            opening->SetColor({0, 0, 0}, 0);
        }
    }
};

void LookFromDoor(RenderTestView* view, Scene& s)
{
    view->world = s.w.world;
    view->Place(100, 10, 50, 0);
    view->eyeNode = s.room->GetRenderNode(0);
    view->SetOptions(kViewSeeThrough | kViewFills | kViewFrames | kViewLighting);
}

TEST_P(RenderSceneTest, SmallSceneMatchesItsReviewedPicture)
{
    Scene s;
    ASSERT_NE(s.decal, nullptr);
    RenderTestView view(kW, kH);
    LookFromDoor(&view, s);
    Render(&view);
    const Image shot = Capture();
    const std::string path = std::string(KELBOR_MODEL_TEST_DIR) + "/golden/render_scene_"
        + std::to_string(Depth()) + ".png";
    const char* update = getenv("KELBOR_UPDATE_GOLDEN");
    if (update && *update == '1') {
        ASSERT_TRUE(WritePng(shot, path));
        GTEST_SKIP() << "wrote " << path;
    }
    Image want;
    ASSERT_TRUE(ReadPng(path, &want)) << "missing golden " << path;
    ASSERT_EQ(want.width, kW);
    ASSERT_EQ(want.height, kH);
    int diffs = 0;
    for (size_t i = 0; i < shot.rgb.size(); i++)
        diffs += shot.rgb[i] != want.rgb[i];
    if (diffs) {
        WritePng(shot, path + ".actual.png");
        ADD_FAILURE() << diffs << " bytes differ; the picture taken is beside it as .actual.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, RenderSceneTest, ::testing::Values(8, 16, 32));

} // namespace
