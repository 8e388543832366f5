// A WAD2 texture imported as the image source of a texture does it: into an 8-bit offscreen,
// the game palette brightened by the gamma and diffused into the offscreen's colours, in bands
// as large as memory allows, with the progress window told the rows.
#include "media/WadTextureImporter.h"

#include <gtest/gtest.h>

#include "codecs/ImageCodec.h"
#include "platform/BlockAlloc.h"
#include "platform/K_Offscreen.h"
#include "platform/PixelRows.h"
#include "platform/PortFixture.h"
#include "platform/RowTransfer.h"
#include "platform/TransferOracle.h"
#include "tests/formats/WadBytes.h"
#include "tests/support/StreamBytes.h"

namespace {

uint8_t PixelAt(uint32_t x, uint32_t y) { return uint8_t((x * 16 + y * 7) & 255); }

// A WAD2 file with one mip texture whose pixel (x, y) is PixelAt(x, y).
Bytes OneTextureWad(const std::string& name, uint32_t w, uint32_t h)
{
    return WadBytes({{name, TYP_MIPTEX, MipLumpBytes(name, w, h, PixelAt)}});
}

std::vector<int>& ProgressTotals()
{
    static std::vector<int> totals;
    return totals;
}

class WadTextureImporterTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        ProgressTotals().clear();
        ImageProgressStartHook = [](int total) { ProgressTotals().push_back(total); };
    }
    void TearDown() override
    {
        ImageProgressStartHook = nullptr;
        BlockAllocFailHook = nullptr;
        PortFixture::TearDown();
    }
    // Imports the texture of the bytes as the texture source does; null when it fails.
    K_Offscreen* Import(const Bytes& wad, const TextureReference& texture)
    {
        ChunkStream stream(1);
        streambytes::Load(stream, wad);
        auto* importer = new WadTextureImporter;
        importer->Init(&stream);
        importer->SetTexture(texture);
        K_Offscreen* o = importer->Import(8) == 0 ? importer->TakeOffscreen() : nullptr;
        importer->Close();
        return o;
    }
    // What the import makes of the texture's indices: each channel brightened, then, in an
    // offscreen of 8-bit pixels, diffused into its own colours (by halving), rows top first.
    static std::vector<uint32_t> Expected(K_Offscreen* o, int w, int h)
    {
        const auto& game = GamePaletteColors();
        std::vector<uint32_t> in;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const RGB16& c = game[PixelAt(uint32_t(x), uint32_t(y))];
                in.push_back(uint32_t(RowTransfer::GammaValue(uint8_t(c.red >> 8), 1.5)) << 16
                    | uint32_t(RowTransfer::GammaValue(uint8_t(c.green >> 8), 1.5)) << 8
                    | RowTransfer::GammaValue(uint8_t(c.blue >> 8), 1.5));
            }
        if (o->GetPixelMap().bitsPerPixel > 8)
            return in;
        const std::vector<uint32_t> own = OwnColours(o);
        std::vector<uint32_t> out;
        for (int i : ReferenceDiffusion(in, w, h, own, false))
            out.push_back(own[size_t(i)]);
        return out;
    }
    static int Wrong(K_Offscreen* o, const std::vector<uint32_t>& want)
    {
        int wrong = 0;
        for (int y = 0; y < o->GetHeight(); ++y)
            for (int x = 0; x < o->GetWidth(); ++x) {
                const uint32_t got = Packed(o->GetPixel(x, y));
                if (got != want[size_t(y * o->GetWidth() + x)] && ++wrong < 4)
                    ADD_FAILURE() << x << "," << y << std::hex << " " << got << " not "
                                  << want[size_t(y * o->GetWidth() + x)];
            }
        return wrong;
    }
};

// On a true-colour display the 8-bit offscreen keeps the brightened colours; on an 8-bit display
// its pixels are its own colours, the error diffused.
TEST_F(WadTextureImporterTest, PixelsAreThePaletteBrightenedAndDiffused)
{
    for (int display : {32, 8}) {
        SCOPED_TRACE(display);
        UseDisplay(display);
        ProgressTotals().clear();
        K_Offscreen* o = Import(OneTextureWad("brick", 64, 32), TextureByName("BRICK"));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->GetWidth(), 64);
        EXPECT_EQ(o->GetHeight(), 32);
        EXPECT_EQ(o->GetActualDepth(), 8);
        EXPECT_EQ(o->GetPixelMap().bitsPerPixel, display);
        EXPECT_EQ(Wrong(o, Expected(o, 64, 32)), 0);
        EXPECT_EQ(ProgressTotals(), std::vector<int>{32}) << "the progress window gets the rows";
        EXPECT_TRUE(PortAlerts().empty());
        o->Dispose();
    }
}

// A row buffer that holds only part of the picture reads it in bands, with the same pixels.
TEST_F(WadTextureImporterTest, BandsGiveTheSamePicture)
{
    UseDisplay(8);
    const Bytes wad = OneTextureWad("brick", 64, 32);
    K_Offscreen* whole = Import(wad, TextureByName("brick"));
    ASSERT_NE(whole, nullptr);
    // Row buffers of the codec's rows for 32 and 16 rows cannot be had: bands of 8 rows.
    BlockAllocFailHook = [](size_t bytes) { return bytes == 64 * 32 || bytes == 64 * 16; };
    K_Offscreen* banded = Import(wad, TextureByName("brick"));
    BlockAllocFailHook = nullptr;
    ASSERT_NE(banded, nullptr);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Packed(banded->GetPixel(x, y)), Packed(whole->GetPixel(x, y)))
                << x << "," << y;
    whole->Dispose();
    banded->Dispose();
}

TEST_F(WadTextureImporterTest, MissingTexturesAndFilesAreRefused)
{
    EXPECT_EQ(Import(OneTextureWad("brick", 8, 8), TextureByName("stone")), nullptr);
    EXPECT_EQ(PortAlerts(),
        std::vector<std::string>{"This WAD2 file does not contain the texture \"stone\"."});
    PortAlerts().clear();
    EXPECT_EQ(Import(Bytes{'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0}, TextureByName("brick")),
        nullptr);
    EXPECT_EQ(PortAlerts(), std::vector<std::string>{"This file is not a WAD2 file."});
    EXPECT_TRUE(ProgressTotals().empty());
}

} // namespace
