// A display of a chosen depth with the painters and render tables of the walk view, offscreens
// to draw into, and textures made from pictures drawn in the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "apps/gridwork/MediaServices.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/PortFixture.h"
#include "raster/DitherTables.h"
#include "walkview/RenderTables.h"

class WalkFixture : public PortFixture {
protected:
    void UseWalkDisplay(int depth)
    {
        InstallMediaServices();
        // Built again with the pipeline installed, so the shade tables exist.
        UseDisplay(depth);
        ASSERT_EQ(InitRenderTables(), 0);
        // The program fills the shaded painters' dither thresholds at start-up and keeps them,
        // so the frames here are the program's whether or not an earlier test started it.
        InitDitherTables();
    }
    void TearDown() override
    {
        FreeRenderTables();
        RemoveMediaServices();
        PortFixture::TearDown();
    }
};

// A texture entry whose image is a picture of the given size, each texel the colour the
// function gives; frame 0 at the display's texture depth.
inline TextureEntry* MakeTexture(
    int width, int height, const std::function<RGB16(int u, int v)>& texel)
{
    auto* entry = new TextureEntry();
    entry->image = new TextureImage(kImageMemory);
    auto* picture = new K_Offscreen;
    const RECT bounds = {0, 0, width, height};
    EXPECT_EQ(picture->Init(&bounds, 32, nullptr, 0, 0), 0);
    for (int v = 0; v < height; v++)
        for (int u = 0; u < width; u++)
            picture->SetPixel(u, v, texel(u, v));
    EXPECT_EQ(entry->image->source->SetPixelsFrom(picture), 0);
    picture->Dispose();
    entry->imageRects[0] = {0, 0, width, height};
    entry->imageRects[1] = {0, 0, width, height};
    return entry;
}

inline RGB16 Rgb8(uint8_t r, uint8_t g, uint8_t b)
{
    return RGB16{uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
}

inline void FreeTexture(TextureEntry* entry)
{
    delete entry->image;
    entry->image = nullptr;
    delete entry;
}
