/*
 * Checks lumps, mip levels, colormaps and the palette against small files written to a temporary
 * folder and against values worked out by hand. Pictures go out to pcx and come back, so the pcx
 * writer and reader serve both as tools and as things tested. Refusals matter as much as
 * successes: a failed call returns 0, may fill a FileMessage, and has to leave the existing file
 * or palette unchanged. Colormap rows and gamma offsets are checked in memory.
 */
#include "formats/Mip.h"
#include "workstation/formats/Colormap.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/Pcx.h"
#include "formats/TempDir.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

TEST(LumpFile, RecognitionBySize)
{
    TempDir dir;
    Bytes px(320 * 24, 1);
    Bytes lump = MakeLump(px.data(), 320, 24);
    // The size is 320 * 24 = 7680 pixels plus 8 bytes in front of them.
    ASSERT_EQ(lump.size(), 7688u);
    struct Case {
        size_t size;
        bool expected;
    };
    // The bytes in front stay the same while the length moves by one either way, so recognition
    // needs an exact match and not merely enough data.
    for (Case c : {Case{7688, true}, Case{7687, false}, Case{7689, false}}) {
        Bytes b = lump;
        b.resize(c.size);
        TempDir::Write(dir / "a.lmp", b);
        EXPECT_EQ(IsValidLump(dir / "a.lmp"), c.expected) << c.size;
    }
    // Read as sizes, the leading bytes give 0x40404040 twice, far more than the 760 bytes that
    // follow could hold.
    TempDir::Write(dir / "p.lmp", Bytes(768, 0x40));
    EXPECT_FALSE(IsValidLump(dir / "p.lmp"));
    // Both sizes are 0xFFFFFFFF, whose product wraps to 1 in 32 bits, while no pixel follows at
    // all.
    Bytes overflow = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    TempDir::Write(dir / "o.lmp", overflow);
    EXPECT_FALSE(IsValidLump(dir / "o.lmp"));
}

TEST(LumpFile, ExternalEditRewritesOrLeavesTheLump)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "a.lmp";
    Bytes px(4, 1);
    TempDir::Write(path, MakeLump(px.data(), 2, 2));
    ASSERT_EQ(ConvertLumpToPcx(path, dir / "a.pcx", pal.data()), 1);
    int w, h;
    Bytes got;
    ASSERT_EQ(ReadPcx(dir / "a.pcx", &w, &h, pal.data(), got), kPcxOk);
    EXPECT_EQ(got, px);
    Bytes big(64 * 64, 7);
    TempDir::Write(dir / "e.pcx", WritePcx(big.data(), 64, 64, pal.data()));
    ASSERT_EQ(ReplaceLumpFromPcx(path, dir / "e.pcx", pal.data()), 1);
    // The lump takes the size of the new picture: 64 * 64 = 4096 pixels and 8 bytes more, where it
    // held 2 x 2 before.
    EXPECT_EQ(TempDir::Read(path).size(), 4104u);
    ASSERT_EQ(LoadLump(path, &w, &h, got), 1);
    EXPECT_EQ(w, 64);
    // Taken after the successful replacement, so the two failures below are compared with the 64 x
    // 64 lump.
    Bytes before = TempDir::Read(path);
    FileMessage msg;
    EXPECT_EQ(ReplaceLumpFromPcx(path, dir / "missing.pcx", pal.data(), &msg), 0);
    // Ten bytes are too few even for the 128-byte header of a pcx file.
    TempDir::Write(dir / "junk.pcx", Bytes(10, 0));
    EXPECT_EQ(ReplaceLumpFromPcx(path, dir / "junk.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(TempDir::Read(path), before);
}

TEST(LumpFile, MipLevelExchange)
{
    TempDir dir;
    auto pal = GreyPalette();
    Bytes px(64 * 64, 20);
    std::string mip = dir / "t.mip";
    TempDir::Write(mip, MakeMipTexture(px.data(), 64, 64, pal.data(), "t"));
    // Level 1 halves each side, so a 64 x 64 texture takes a 32 x 32 picture here. Unlike a lump,
    // a level keeps its size, and the 64 x 64 picture is refused below.
    Bytes level1(32 * 32, 90);
    TempDir::Write(dir / "l1.pcx", WritePcx(level1.data(), 32, 32, pal.data()));
    TempDir::Write(dir / "l0.pcx", WritePcx(px.data(), 64, 64, pal.data()));
    ASSERT_EQ(ImportMipLevel(mip, 1, dir / "l1.pcx", pal.data()), 1);
    int w, h;
    Bytes got;
    ASSERT_EQ(ReadMipLevel(mip, 1, &w, &h, got), 1);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(got, level1);
    FileMessage msg;
    EXPECT_EQ(ImportMipLevel(mip, 1, dir / "l0.pcx", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "Pcx file is not of same dimensions as mip entry!");
    // This exports the pixels and sizes that ReadMipLevel left in got, w and h, so it has to come
    // after that read.
    ASSERT_EQ(ExportMipLevel(got.data(), w, h, pal.data(), dir / "out.pcx"), 1);
    EXPECT_TRUE(IsValidPcx(dir / "out.pcx"));
}

TEST(Colormap, RowsAndFullbrights)
{
    auto pal = GreyPalette();
    Bytes map = BuildColormap(pal.data(), 1, 32);
    ASSERT_EQ(map.size(), kColormapBytes);
    // The byte after the 64 rows of 256 holds the fullbright count.
    EXPECT_EQ(map.back(), 32);
    for (int i = 0; i < 224; ++i)
        EXPECT_EQ(map[size_t(i)], i); // range 1: row 0 is the identity
    // The last 32 columns are the fullbrights: they map to themselves in every row, even in the
    // black row 63.
    for (int r = 0; r < 64; ++r)
        for (int i = 224; i < 256; ++i)
            ASSERT_EQ(map[size_t(r * 256 + i)], i);
    for (int i = 0; i < 224; ++i)
        EXPECT_EQ(map[size_t(63 * 256 + i)], 0); // row 63 is black
    Bytes none = BuildColormap(pal.data(), 2, 0);
    EXPECT_EQ(none.back(), 0);
    // The loop stops before the last byte because that is the count and not a colour.
    for (size_t i = 0; i + 1 < none.size(); ++i)
        ASSERT_NE(none[i], 255);
    EXPECT_EQ(none[100], 200); // row 0 doubles
    // A huge range stays defined: every colour saturates at the brightest entry below 255.
    Bytes huge = BuildColormap(pal.data(), 2000000000, 0);
    EXPECT_EQ(huge[100], 254);
}

TEST(Colormap, FileWrittenFromThePaletteFile)
{
    TempDir dir;
    auto pal = GreyPalette();
    TempDir::Write(dir / "palette.lmp", Bytes(pal.begin(), pal.end()));
    ASSERT_EQ(WriteColormap(dir / "palette.lmp", dir / "colormap.lmp", 2, 32), 1);
    EXPECT_EQ(TempDir::Read(dir / "colormap.lmp"), BuildColormap(pal.data(), 2, 32));
    FileMessage msg;
    // With 700 bytes the palette is short of 768. The call fails before the output file is
    // created.
    TempDir::Write(dir / "short.lmp", Bytes(700, 1));
    EXPECT_EQ(WriteColormap(dir / "short.lmp", dir / "c2.lmp", 2, 32, &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open palette file!");
    EXPECT_FALSE(std::filesystem::exists(dir / "c2.lmp"));
}

TEST(Colormap, WorkstationPaletteMessages)
{
    TempDir dir;
    auto grey = GreyPalette();
    TempDir::Write(dir / "long.lmp", [&] {
        Bytes b(grey.begin(), grey.end());
        b.insert(b.end(), 100, 0xAA); // only the first 768 bytes count
        return b;
    }());
    TempDir::Write(dir / "short.lmp", Bytes(700, 1));
    PaletteBytes palette = FallbackGamePalette();
    FileMessage msg;
    ASSERT_EQ(LoadWorkstationPalette(dir / "long.lmp", palette.data(), &msg), 1);
    EXPECT_EQ(palette, grey);
    EXPECT_TRUE(msg.text.empty());
    struct Case {
        std::string path;
        std::string text, caption;
    };
    const Case cases[] = {
        {"", kNoPaletteText, ""},
        {dir / "missing.lmp", "Couldn't open the palette.", ""},
        {dir.path().string(), "Couldn't open the palette.", ""}, // a folder
        {dir / "short.lmp", "Didn't read proper amount of data!", "Load Palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case, or a text or caption left by the previous one could pass for this
        // one's.
        msg = {};
        EXPECT_EQ(LoadWorkstationPalette(c.path, palette.data(), &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, c.caption);
        EXPECT_EQ(palette, grey); // the palette in use stays
    }
    EXPECT_NE(std::string(kNoPaletteText).find("id1\\gfx directory."), std::string::npos);
}

TEST(Colormap, GammaOffsets)
{
    struct Case {
        double gamma;
        int offset;
    };
    // The offset is (gamma - 0.5) * 510, cut toward zero and held within -255 to 255. So 0.45
    // gives -25.5 and then -25, and 7.0 gives 3315 and then 255.
    for (Case c : {Case{0.5, 0}, Case{0.0, -255}, Case{1.0, 255},
             Case{0.6, 50} /* 0.1 * 510 is just below 51 in doubles */, Case{0.45, -25},
             Case{7.0, 255}}) {
        EXPECT_EQ(GammaOffset(c.gamma), c.offset) << c.gamma;
    }
    // A NaN fails every ordered comparison, so limits alone would not catch it, and converting it
    // to int is undefined.
    EXPECT_EQ(GammaOffset(std::nan("")), 0);
    // The sum is held to a byte: 10 - 255 becomes 0, 10 + 255 becomes 255, and 100 + 51 stays 151.
    EXPECT_EQ(ApplyGammaOffset(10, GammaOffset(0.0)), 0);
    EXPECT_EQ(ApplyGammaOffset(10, GammaOffset(1.0)), 255);
    EXPECT_EQ(ApplyGammaOffset(100, 51), 151);
}
