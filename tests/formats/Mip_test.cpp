/*
 * Checks the building of mip textures and the reading of WAD2 directories against bytes worked out
 * by hand. The Mip tests feed MakeMipTexture and AverageBlockColor a grey palette, in which a
 * colour's value is also its index, so averages can be read straight off as indices. The Wad2
 * tests write directory records with Lump and Put, then compare what Wad2File and
 * RecognizeWadEntry make of them, with sizes and offsets at and just past their limits.
 */
#include "formats/FileIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Entry i is (i, i, i) except where a test says otherwise.
std::array<uint8_t, 768> Grey()
{
    std::array<uint8_t, 768> p;
    for (int i = 0; i < 256; ++i)
        p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = uint8_t(i);
    return p;
}

} // namespace

// The record is a 40-byte header and four levels, each a quarter of the one before: 40 + 4096 +
// 1024 + 256 + 64 = 5480. The offsets are the running sums 40, 4136, 5160 and 5416.
TEST(Mip, Layout64x64)
{
    auto pal = Grey();
    Bytes pixels(64 * 64, 7);
    // Row 0, column 5, so it falls into the third 2 x 2 block of level 1, which shows that the
    // replacement comes before the averaging.
    pixels[5] = 255;
    Bytes rec = MakeMipTexture(pixels.data(), 64, 64, pal.data(), "brick_wall_long_name");
    ASSERT_EQ(rec.size(), 5480u);
    EXPECT_EQ(MipRecordSize(64, 64), 5480u);
    MipTexHeader h = MipTexHeader::Parse(rec.data());
    EXPECT_EQ(h.name, "brick_wall_long_"); // 16 characters, no terminator
    EXPECT_EQ(h.width, 64u);
    EXPECT_EQ(h.height, 64u);
    EXPECT_EQ(h.offsets[0], 40u);
    EXPECT_EQ(h.offsets[1], 4136u);
    EXPECT_EQ(h.offsets[2], 5160u);
    EXPECT_EQ(h.offsets[3], 5416u);
    EXPECT_TRUE(MipRuleHolds(rec.data()));
    EXPECT_TRUE(h.LevelsInside(rec.size()));
    // 255 becomes 0 in level 0 and in the caller's block.
    EXPECT_EQ(pixels[5], 0);
    EXPECT_EQ(rec[40 + 5], 0);
    EXPECT_EQ(rec[40 + 6], 7);
    // Level 1's block of columns 4 and 5 holds 7, 0, 7, 7: integer average 5, index 5.
    EXPECT_EQ(rec[4136], 7);
    EXPECT_EQ(rec[4136 + 2], 5);
    EXPECT_EQ(rec[4136 + 3], 7);
    // Sizes that are not multiples of 8 are refused.
    Bytes odd(60 * 64, 1);
    EXPECT_TRUE(MakeMipTexture(odd.data(), 60, 64, pal.data(), "x").empty());
}

TEST(Mip, LevelsAreComputedFromLevelZero)
{
    auto pal = Grey();
    Bytes pixels(8 * 8);
    // The left four columns are 40 and the right four 80. Blocks of 2 x 2 and 4 x 4 pixels stay
    // within one half; only the single 8 x 8 block of level 3 mixes them.
    for (int i = 0; i < 64; ++i)
        pixels[size_t(i)] = uint8_t(i % 8 < 4 ? 40 : 80);
    Bytes rec = MakeMipTexture(pixels.data(), 8, 8, pal.data(), "t", 0);
    // Level 0 takes bytes 40 to 103, level 1 bytes 104 to 119, level 2 bytes 120 to 123, and level
    // 3 byte 124.
    ASSERT_EQ(rec.size(), 40u + 64 + 16 + 4 + 1);
    EXPECT_EQ(rec[104], 40); // level 1, block (0,0)
    EXPECT_EQ(rec[107], 80);
    EXPECT_EQ(rec[120], 40); // level 2
    EXPECT_EQ(rec[121], 80);
    EXPECT_EQ(rec[124], 60); // level 3: average of 40 and 80
}

TEST(Mip, AverageBlockColorCases)
{
    auto pal = Grey();
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int fullbrights;
        int expected;
    };
    // With 32 fullbrights the indices from 256 - 32 = 224 up are fullbright. One such pixel
    // outweighs the normal ones, so {224, 10, 10, 10} gives 224 and not an average near 63.
    std::vector<Case> cases = {
        {"fullbright pixel alone colours the block", {224, 10, 10, 10}, 32, 224},
        {"pixels before and after a fullbright ignored", {10, 224, 224, 10}, 32, 224},
        {"normal block stays below the threshold", {230 - 200, 30, 30, 30}, 32, 30},
        {"no fullbrights: candidates reach 255", {255, 255, 255, 255}, 0, 255},
        {"black average answers 0", {0, 0, 0, 0}, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AverageBlockColor(c.block.data(), int(c.block.size()), pal.data(), c.fullbrights),
            c.expected);
    }
    // A fullbright colour that is black answers 0; 255 is never a fullbright answer.
    auto dark = pal;
    // The block's one fullbright pixel now has the colour black, so the answer is 0 rather than
    // 224.
    dark[3 * 224] = dark[3 * 224 + 1] = dark[3 * 224 + 2] = 0;
    std::vector<uint8_t> b = {224, 10, 10, 10};
    EXPECT_EQ(AverageBlockColor(b.data(), 4, dark.data(), 32), 0);
    std::vector<uint8_t> w = {255, 255, 255, 255};
    EXPECT_EQ(AverageBlockColor(w.data(), 4, pal.data(), 32), 254);
    // A black entry other than 0 does not win over 0.
    auto twoBlack = pal;
    twoBlack[3 * 9] = twoBlack[3 * 9 + 1] = twoBlack[3 * 9 + 2] = 0;
    std::vector<uint8_t> z = {9, 9, 9, 9};
    EXPECT_EQ(AverageBlockColor(z.data(), 4, twoBlack.data(), 32), 0);
    // Ties keep the lower index.
    auto tie = pal;
    // Grey 60 now stands at both 50 and 60, an exact match twice over.
    tie[3 * 50] = tie[3 * 50 + 1] = tie[3 * 50 + 2] = 60;
    std::vector<uint8_t> t = {60, 60, 60, 60};
    EXPECT_EQ(AverageBlockColor(t.data(), 4, tie.data(), 32), 50);
}

// The rule is that the second offset equals the first plus width times height: 40 + 16 x 8 = 168.
// The file holds a bare header without a single pixel and still passes; 169 breaks the rule, and
// 39 bytes are too few for a header.
TEST(Mip, IsValidMipLooksOnlyAtTheRule)
{
    TempDir dir;
    Bytes header(40, 0);
    SetU32(&header[16], 16);
    SetU32(&header[20], 8);
    SetU32(&header[24], 40);
    SetU32(&header[28], 40 + 128);
    TempDir::Write(dir / "ok.mip", header);
    EXPECT_TRUE(IsValidMip(dir / "ok.mip"));
    SetU32(&header[28], 41 + 128);
    TempDir::Write(dir / "bad.mip", header);
    EXPECT_FALSE(IsValidMip(dir / "bad.mip"));
    TempDir::Write(dir / "short.mip", Bytes(39, 0));
    EXPECT_FALSE(IsValidMip(dir / "short.mip"));
    EXPECT_FALSE(IsValidMip(dir / "missing.mip"));
}

namespace {

// Both size fields get the same value, and nothing is checked against a file, so tests can
// describe lumps that lie outside it.
WadLumpInfo Lump(uint8_t type, uint32_t pos, uint32_t size, const std::string& name)
{
    WadLumpInfo l;
    l.type = type;
    l.filepos = pos;
    l.disksize = l.size = size;
    l.SetName(name);
    return l;
}

} // namespace

// Sizes must match exactly: a picture is 8 bytes of width and height plus 64 x 64 pixels, 4104 in
// all, console characters are 128 x 128 = 16384, and a palette is 768. In the "wrap" case
// 0xFFFFFFF0 + 40 comes to 24 in 32 bits, which would look like a place inside the file.
TEST(Wad2, RecognitionTable)
{
    auto pal = Grey();
    Bytes file(20000, 0);
    // A 64x64 graphical lump at 0.
    SetU32(&file[0], 64);
    SetU32(&file[4], 64);
    file[8] = 9;
    // A mip texture at 5000.
    Bytes px(16 * 16, 3);
    Bytes mip = MakeMipTexture(px.data(), 16, 16, pal.data(), "m");
    std::copy(mip.begin(), mip.end(), file.begin() + 5000);
    std::fill(file.begin() + 6000, file.end(), uint8_t(0x11)); // console characters at 6000
    // Left at zero, these 40 bytes would meet the mip rule as 0 = 0 + 0 x 0; filled with 0x11 they
    // do not, so the lump is judged as console characters.
    std::fill(file.begin() + 3000, file.begin() + 3040, uint8_t(0x11)); // and at 3000
    struct Case {
        WadLumpInfo lump;
        const char* kind;
        int w, h;
    };
    const Case cases[] = {
        {Lump(TYP_QPIC, 0, 4104, "pic"), "Graphical Lump", 64, 64},
        {Lump(TYP_QPIC, 0, 4100, "pic"), "Unknown", 0, 0},
        {Lump(TYP_MIPTEX, 5000, uint32_t(mip.size()), "m"), "MIP Texture", 16, 16},
        {Lump(TYP_MIPTEX, 6000, 14000, "short"), "Unknown", 0, 0},
        {Lump(TYP_MIPTEX, 3000, 16384, "conchars"), "Console Characters", 128, 128},
        {Lump(TYP_MIPTEX, 3000, 16385, "conchars"), "Unknown", 0, 0},
        {Lump(TYP_PALETTE, 0, 768, "pal"), "Palette", 0, 0},
        {Lump(TYP_PALETTE, 0, 769, "pal"), "Unknown", 0, 0},
        {Lump(0x41, 0, 768, "x"), "Unknown", 0, 0},
        {Lump(TYP_QPIC, 19990, 4104, "past end"), "Unknown", 0, 0},
        {Lump(TYP_MIPTEX, 0xFFFFFFF0u, 40, "wrap"), "Unknown", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lump.Name() + " " + c.kind);
        WadEntryInfo info = RecognizeWadEntry(c.lump, file.data(), file.size());
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.width, c.w);
        EXPECT_EQ(info.height, c.h);
        // An entry without a picture has size 0 x 0 and so must come back with no pixels.
        EXPECT_EQ(info.pixels.size(), size_t(c.w) * size_t(c.h));
    }
    // The first pixels show that the header was skipped: 8 bytes for the picture, 40 for the
    // texture.
    EXPECT_EQ(RecognizeWadEntry(cases[0].lump, file.data(), file.size()).pixels[0], 9);
    EXPECT_EQ(RecognizeWadEntry(cases[2].lump, file.data(), file.size()).pixels[0], 3);
}

TEST(Wad2, DirectoryChecksAgainstTheFile)
{
    Bytes wad = {'W', 'A', 'D', '2'};
    PutU32(wad, 1000000); // far more records than the file holds
    PutU32(wad, 12);
    Lump(TYP_PALETTE, 0, 12, "A").Put(wad);
    Lump(TYP_PALETTE, 0, 12, "a").Put(wad);
    Wad2File f;
    ASSERT_EQ(f.Parse(wad), kWadOk);
    EXPECT_TRUE(f.Truncated());
    // The count in the header is cut down to the two records that fit, and Truncated reports it.
    ASSERT_EQ(f.Lumps().size(), 2u);
    EXPECT_EQ(f.FindExact("a"), 1);
    EXPECT_EQ(f.FindExact("A"), 0);
    EXPECT_EQ(f.FindExact("b"), -1);
    // Finding by name tells "a" from "A", but the duplicate check ignores case and marks the later
    // one.
    EXPECT_EQ(f.Duplicates(), (std::vector<bool>{false, true}));
    Bytes far = wad;
    // Bytes 8 to 11 hold the directory's offset, here far past the end of the file.
    SetU32(&far[8], 0xFFFFFFF0u);
    EXPECT_EQ(f.Parse(far), kWadBadDirectory);
    EXPECT_EQ(f.Parse(Bytes{'W', 'A', 'D'}), kWadNotAWad);
    EXPECT_EQ(f.Parse(Bytes{'W', 'A', 'D', '3', 0, 0, 0, 0, 12, 0, 0, 0}), kWadNotAWad);
}

// Reading only the directory from the file sees what reading the whole file sees.
TEST(Wad2, DirectoryAloneMatchesTheWholeFile)
{
    TempDir dir;
    Bytes wad = {'W', 'A', 'D', '2'};
    PutU32(wad, 3); // one record more than the file holds
    PutU32(wad, 16);
    PutU32(wad, 0x01020304); // lump data
    // The file is 16 + 2 x 32 = 80 bytes long. "in" ends at 16 and lies inside; "out" would end at
    // 114.
    Lump(TYP_PALETTE, 12, 4, "in").Put(wad);
    Lump(TYP_QPIC, 14, 100, "out").Put(wad); // its data would run past the end
    Bytes far = wad;
    SetU32(&far[8], 0xFFFFFFF0u);
    const std::pair<const char*, Bytes> cases[] = {
        {"good", wad},
        {"directory past the end", far},
        {"not a wad", Bytes{'W', 'A', 'D', '3', 0, 0, 0, 0, 12, 0, 0, 0}},
        {"short", Bytes{'W', 'A'}},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TempDir::Write(dir / "x.wad", bytes);
        Wad2File whole, alone;
        int r = whole.Load(dir / "x.wad");
        ASSERT_EQ(alone.LoadDirectory(dir / "x.wad"), r);
        // After a failed load only the result codes are compared.
        if (r != kWadOk)
            continue;
        // Without the file's bytes LumpData has nothing to point at, yet LumpInside must still
        // agree with the full load, which it can do from the file's length.
        EXPECT_TRUE(alone.Data().empty());
        EXPECT_EQ(alone.FileSize(), bytes.size());
        EXPECT_EQ(alone.Truncated(), whole.Truncated());
        ASSERT_EQ(alone.Lumps().size(), whole.Lumps().size());
        for (size_t i = 0; i < whole.Lumps().size(); ++i) {
            EXPECT_EQ(alone.Lumps()[i].Name(), whole.Lumps()[i].Name());
            EXPECT_EQ(alone.LumpInside(i), whole.LumpInside(i));
            EXPECT_EQ(alone.LumpData(i), nullptr);
        }
    }
    Wad2File none;
    EXPECT_EQ(none.LoadDirectory(dir / "missing.wad"), kWadCannotOpen);
}
