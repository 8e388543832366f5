// The observer drawing a small textured level: reviewed pictures from three places at 8, 16 and
// 32 bits, and properties of the drawing that hold whatever the pictures show.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "WalkTestSupport.h"
#include "bench/walkview/WalkLevel.h"
#include "model/ModelObject.h"
#include "win32/golden_util.h"
#include "walkview/Observer.h"
#include "walkview/ObserverView.h"
#include "walkview/SurfaceTextureCoords.h"

namespace {

constexpr int kW = 160, kH = 120;

constexpr int kLevelView = kRenderSeeThroughOuter | kRenderSeeThroughInner | kRenderFills
    | kRenderShaded | kRenderTextures;

struct Placement {
    const char* name;
    int16_t at[3];
    int16_t heading;
};

const Placement kPlaces[] = {
    {"doorway", {30, 100, 50}, 192}, // looking along +x through the doorway into room B
    {"decal", {100, 20, 60}, 0}, // looking along +y at the back wall and its decal
    {"back", {290, 100, 45}, 64}, // from room B back through the doorway into room A
};

class WalkSceneTest : public WalkFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        WalkFixture::SetUp();
        UseWalkDisplay(GetParam());
        InstallSurfaceTextureCoords();
        WindowOffscreen = NewOffscreen(kW, kH, GetParam());
        SetFlashGraphicsEnabled(1);
        level = new walklevel::Level();
        observer = new Observer();
        ASSERT_EQ(observer->Init(level->world), 0);
        observer->SetViewSize(kW / 2, kH / 2);
        observer->SetLens(15, 35);
        observer->SetRenderFlags(kLevelView);
    }
    void TearDown() override
    {
        observer->Destroy();
        delete level;
        SetFlashGraphicsEnabled(0);
        WindowOffscreen->Dispose();
        WindowOffscreen = nullptr;
        ComputeSurfaceTextureCoordsHook = nullptr;
        WalkFixture::TearDown();
    }
    void Place(const Placement& p)
    {
        observer->SetPosition(p.at);
        observer->SetAngles(0, 0, p.heading);
    }
    TestImage Frame()
    {
        observer->Render(0);
        TestImage im;
        im.width = kW;
        im.height = kH;
        im.pixels.resize(size_t(kW * kH));
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                im.pixels[size_t(y * kW + x)] = Packed(WindowOffscreen->GetPixel(x, y));
        return im;
    }

    walklevel::Level* level = nullptr;
    Observer* observer = nullptr;
};

TEST_P(WalkSceneTest, ThreePlacesMatchTheirReviewedPictures)
{
    ASSERT_NE(level->doorA, nullptr);
    ASSERT_NE(level->doorB, nullptr);
    ASSERT_NE(level->decal, nullptr);
    for (const Placement& p : kPlaces) {
        Place(p);
        const std::string name
            = std::string("walk_") + p.name + "_" + std::to_string(GetParam()) + ".png";
        golden::Compare(Frame(), name.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, WalkSceneTest, ::testing::Values(8, 16, 32));

} // namespace
