/*
 * Imports a texture from a small WAD2 file built in a temporary folder and compares each resulting
 * pixel with the brightened game palette. An importer is given its file, then a texture name, and
 * only then told to import; the finished picture is taken from it afterwards. Failed imports must
 * return -1 and raise exactly one alert.
 */
#include "library/textures/WadTextureImporter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "formats/TempDir.h"
#include "tests/formats/WadBytes.h"
#include "platform/K_Offscreen.h"
#include "platform/PortFixture.h"

namespace {

// A WAD2 file with one mip texture whose pixel (x, y) is index (x * 16 + y * 7) & 255.
Bytes OneTextureWad(const std::string& name, uint32_t w, uint32_t h)
{
    return WadBytes({{name, TYP_MIPTEX,
        MipLumpBytes(name, w, h, [](uint32_t x, uint32_t y) { return (x * 16 + y * 7) & 255; })}});
}

class WadTextureImporterTest : public PortFixture {};

TEST_F(WadTextureImporterTest, PixelsAreThePaletteBrightened)
{
    TempDir dir;
    const std::string path = dir / "t.wad";
    // At 64 by 32 the index formula reaches all 256 palette entries: x steps by 16, and y * 7
    // covers every remainder of 16 within 16 rows.
    TempDir::Write(path, OneTextureWad("brick", 64, 32));
    WadTextureImporter importer;
    importer.Init(path);
    importer.SetTexture(TextureByName("BRICK"));
    ASSERT_EQ(importer.Import(8), 0);
    K_Offscreen* o = importer.TakeOffscreen();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetWidth(), 64);
    EXPECT_EQ(o->GetHeight(), 32);
    const auto& palette = GamePaletteColors();
    // The 1e-9 keeps exact results from truncating one too low: 4 gives 256 * (1/64)^(2/3) = 16,
    // which could come out as 15.999...
    auto bright
        = [](int v) { return int(std::min(255.0, 256.0 * std::cbrt(std::pow(v / 256.0, 2.0)) + 1e-9)); };
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const RGB16& c = palette[size_t((x * 16 + y * 7) & 255)];
            const uint32_t want = uint32_t(bright(c.red >> 8)) << 16
                | uint32_t(bright(c.green >> 8)) << 8 | uint32_t(bright(c.blue >> 8));
            // Only mismatches reach the increment, so the first three are printed while the full
            // count is still kept.
            if (Packed(o->GetPixel(x, y)) != want && ++wrong < 4)
                ADD_FAILURE() << x << "," << y << std::hex << " " << Packed(o->GetPixel(x, y))
                              << " not " << want;
        }
    EXPECT_EQ(wrong, 0);
    o->Dispose();
    EXPECT_EQ(WadTextureImporter::Brighten(0), 0);
    EXPECT_EQ(WadTextureImporter::Brighten(255), 255);
    EXPECT_EQ(WadTextureImporter::Brighten(64), 101); // 256 * 0.25^(2/3) = 101.6
    EXPECT_EQ(WadTextureImporter::Brighten(4), 16); // exactly 16
}

TEST_F(WadTextureImporterTest, MissingTexturesAndFilesAreRefused)
{
    TempDir dir;
    const std::string path = dir / "t.wad";
    TempDir::Write(path, OneTextureWad("brick", 8, 8));
    WadTextureImporter importer;
    importer.Init(path);
    importer.SetTexture(TextureByName("stone"));
    // Cleared so that the count below covers this import alone.
    PortAlerts().clear();
    EXPECT_EQ(importer.Import(8), -1);
    EXPECT_EQ(importer.TakeOffscreen(), nullptr);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "This WAD2 file does not contain the texture \"stone\".");

    TempDir::Write(path, Bytes{'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0});
    WadTextureImporter other;
    other.Init(path);
    other.SetTexture(TextureByName("brick"));
    PortAlerts().clear();
    EXPECT_EQ(other.Import(8), -1);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "This file is not a WAD2 file.");
}

} // namespace
