/*
 * Checks the PCX writer and reader against each other and against bytes laid out by hand. The
 * encoder is held to exact run-length output and header fields, and the decoder to round trips,
 * palette remapping, offset origins and a set of damaged files. The last test sends pictures
 * without rows or columns through several export routes and expects the same refusal from each.
 * The byte offsets used here all rest on one layout: a 128-byte header, the coded lines, then a
 * marker byte 12 and 768 palette bytes.
 */
#include "workstation/formats/Pcx.h"
#include "formats/TempDir.h"
#include "workstation/formats/LumpFile.h"
#include "workstation/formats/ModelFile.h"
#include "workstation/formats/SpriteFile.h"
#include "workstation/formats/WadArchive.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The encoded scan lines of a picture: the bytes between the header and the palette marker.
Bytes Lines(const Bytes& file) { return Bytes(file.begin() + 128, file.end() - 769); }

} // namespace

TEST(Pcx, RunLengthGoldens)
{
    auto pal = GreyPalette();
    struct Case {
        const char* what;
        Bytes row;
        Bytes expected;
    };
    // A byte of 0xC0 or more is a count in its low six bits, so one run holds at most 63 pixels.
    // 64 times 0x10 becomes FF 10 (63 pixels) and a bare 10. The pixel left over from 64 times
    // 0xD0 would itself read as a count, so it needs its own run of one, C1 D0.
    const Case cases[] = {
        {"64 equal low pixels", Bytes(64, 0x10), {0xFF, 0x10, 0x10}},
        {"64 equal high pixels", Bytes(64, 0xD0), {0xFF, 0xD0, 0xC1, 0xD0}},
        {"two equal low pixels are a run", Bytes{5, 5, 7, 7, 7, 7, 7, 1}, {0xC2, 5, 0xC5, 7, 1}},
        {"single high pixel", Bytes{0xC0, 1, 2, 3, 4, 5, 6, 7}, {0xC1, 0xC0, 1, 2, 3, 4, 5, 6, 7}},
        {"width 5 pads with one run of zeros", Bytes{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0xC3, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = WritePcx(c.row.data(), int(c.row.size()), 1, pal.data());
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(Lines(file), c.expected);
        int bpl = GetU16(&file[66]);
        // Bytes per line are the width rounded up to a multiple of 8: 5 gives (5 & ~7) + 8 = 8,
        // while 8 and 64 stay as they are. The three extra bytes of width 5 are the C3 00 in its
        // golden.
        EXPECT_EQ(bpl, int(c.row.size() % 8 ? (c.row.size() & ~size_t(7)) + 8 : c.row.size()));
        EXPECT_EQ(file[file.size() - 769], 12);
    }
}

TEST(Pcx, HeaderFields)
{
    auto pal = GreyPalette();
    Bytes px(24 * 3, 1);
    Bytes file = WritePcx(px.data(), 24, 3, pal.data());
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    // Offsets 8 and 10 hold the last column and row, so 24 x 3 is stored as 23 and 2; offsets 12
    // and 14 hold 24 and 3 unreduced.
    EXPECT_EQ(GetU16(&file[8]), 23);
    EXPECT_EQ(GetU16(&file[10]), 2);
    EXPECT_EQ(GetU16(&file[12]), 24);
    EXPECT_EQ(GetU16(&file[14]), 3);
    EXPECT_EQ(file[65], 1);
    EXPECT_EQ(GetU16(&file[68]), 1);
}

TEST(Pcx, RoundTripAndRemapping)
{
    TempDir dir;
    auto pal = GreyPalette();
    // A width of 37 is no multiple of 8, so each line carries three pad bytes that the reader has
    // to drop.
    Bytes px(37 * 11);
    // 13 shares no factor with 256, so the 407 pixels take every byte value, including those from
    // 0xC0 up that must be escaped, and no two neighbours are equal.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t((i * 13) % 256);
    std::string path = dir / "p.pcx";
    TempDir::Write(path, WritePcx(px.data(), 37, 11, pal.data()));
    EXPECT_TRUE(IsValidPcx(path));
    int w = 0, h = 0;
    ASSERT_EQ(GetPcxSize(path, &w, &h), kPcxOk);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    Bytes got;
    ASSERT_EQ(ReadPcx(path, &w, &h, pal.data(), got), kPcxOk);
    EXPECT_EQ(got, px);

    // Written with a palette whose entry i is (255 - i) grey: read back into the grey palette,
    // every pixel maps to 255 - i.
    PaletteBytes reversed;
    // Pixel 0 is written with an entry of grey 255, so it comes back as index 255: the reader
    // matches colours, not indices.
    for (int i = 0; i < 256; ++i)
        reversed[size_t(3 * i)] = reversed[size_t(3 * i + 1)] = reversed[size_t(3 * i + 2)]
            = uint8_t(255 - i);
    TempDir::Write(path, WritePcx(px.data(), 37, 11, reversed.data()));
    ASSERT_EQ(ReadPcx(path, &w, &h, pal.data(), got), kPcxOk);
    for (size_t i = 0; i < px.size(); ++i)
        ASSERT_EQ(got[i], 255 - px[i]);
}

TEST(Pcx, OffsetOriginAndRunsPastTheLine)
{
    auto pal = GreyPalette();
    // Bytes 0, 1 and 65 stay zero and the file must still decode, so the reader may not insist on
    // the values that the writer puts there.
    Bytes file(128, 0);
    file[2] = 1;
    file[3] = 8;
    SetU16(&file[4], 10); // x 10..12, y 5..6: 3 x 2
    SetU16(&file[6], 5);
    SetU16(&file[8], 12);
    SetU16(&file[10], 6);
    // Four bytes per line for a width of three leaves one pad byte in each row.
    SetU16(&file[66], 4);
    // Row 0: a run of 6 (4 for the line, 2 dropped), row 1: 1 2 3 and a pad byte.
    Bytes lines = {0xC6, 9, 1, 2, 3, 0};
    file.insert(file.end(), lines.begin(), lines.end());
    file.push_back(12);
    file.insert(file.end(), pal.begin(), pal.end());
    int w, h;
    Bytes px;
    ASSERT_EQ(DecodePcx(file.data(), file.size(), &w, &h, pal.data(), px), kPcxOk);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    // The run fills row 0 with four 9s, the fourth being padding. Its two surplus pixels must not
    // spill over, or row 1 would begin 9 9 instead of 1 2 3.
    EXPECT_EQ(px, (Bytes{9, 9, 9, 1, 2, 3}));
}

TEST(Pcx, MalformedFilesAreRefused)
{
    auto pal = GreyPalette();
    Bytes px(8 * 8, 3);
    Bytes good = WritePcx(px.data(), 8, 8, pal.data());
    struct Case {
        const char* what;
        Bytes bytes;
        int expected;
    };
    // Each case spoils a fresh copy of the good file, so that one fault alone accounts for the
    // result.
    std::vector<Case> cases;
    Bytes b = good;
    SetU16(&b[66], 0);
    cases.push_back({"bytes per line 0", b, kPcxBadHeader});
    b = good;
    SetU16(&b[66], 4);
    cases.push_back({"bytes per line below width", b, kPcxBadHeader});
    b = good;
    // The last column is 7, so a first column of 9 gives a width of 7 - 9 + 1 = -1.
    SetU16(&b[4], 9);
    cases.push_back({"inverted size", b, kPcxBadHeader});
    b = good;
    b[3] = 4;
    cases.push_back({"4 bits", b, kPcxNotSupported});
    cases.push_back(
        {"too short for a palette", Bytes(good.begin(), good.begin() + 600), kPcxTruncated});
    // At most two bytes of line data remain, and those can code 63 pixels at best, one short of
    // the 64 needed.
    b = Bytes(good.begin(), good.begin() + 130);
    b.insert(b.end(), pal.begin(), pal.end());
    cases.push_back({"pixels missing", b, kPcxTruncated});
    b = good;
    // Claims 65535 x 65536 pixels, a product too large for a signed 32-bit integer.
    SetU16(&b[8], 65534);
    SetU16(&b[10], 65535);
    SetU16(&b[66], 65535);
    cases.push_back({"huge size for a small file", b, kPcxTruncated});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = -1, h = -1;
        // The single byte is a sentinel: a refused file must leave the caller's buffer as it was.
        Bytes out = {1};
        EXPECT_EQ(DecodePcx(c.bytes.data(), c.bytes.size(), &w, &h, pal.data(), out), c.expected);
        EXPECT_EQ(out, Bytes{1});
    }
}

// A header cannot describe a picture without rows or columns (its size fields hold the last row
// and column, so 0 - 1 would claim 65536): such pictures are refused, and no export writes one.
TEST(Pcx, EmptyPicturesAreRefusedByEveryExport)
{
    auto pal = GreyPalette();
    Bytes px(16, 1);
    const std::pair<int, int> sizes[] = {{16, 0}, {0, 16}, {0, 0}, {-1, 4}, {4, -1}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        EXPECT_TRUE(WritePcx(px.data(), w, h, pal.data()).empty());
    }

    TempDir dir;
    std::string lump = dir / "empty.lmp";
    TempDir::Write(lump, Bytes{0, 0, 0, 0, 5, 0, 0, 0}); // 0 x 5: a valid, empty lump
    std::string mip = dir / "small.mip";
    Bytes small(40, 0); // 4 x 4: levels of 16, 4, 1 and 0 pixels
    SetU32(&small[16], 4);
    SetU32(&small[20], 4);
    // Writes the level offsets 40, 56, 60 and 61. The step must use k before it is increased.
    // Level 3 starts at 61, the very end of the file, and is empty.
    for (uint32_t k = 0, at = 40; k < 4; at += (4 >> k) * (4 >> k), ++k)
        SetU32(&small[24 + 4 * k], at);
    small.resize(40 + 21, 7);
    TempDir::Write(mip, small);
    std::string sprite = dir / "thin.spr";
    TempDir::Write(sprite, MakeSprite(px.data(), 0, 3));
    std::string model = dir / "flat.mdl";
    Bytes mdl(kModelHeaderSize, 0);
    std::memcpy(mdl.data(), "IDPO", 4);
    SetU32(&mdl[4], 6);
    // The skin width at offset 52 is left zero.
    SetU32(&mdl[48], 1); // one skin of 0 x 4
    SetU32(&mdl[56], 4);
    PutU32(mdl, 0);
    TempDir::Write(model, mdl);
    std::string wad = dir / "a.wad";
    WadLumpInfo pic;
    pic.SetName("pic");
    pic.type = TYP_QPIC;
    TempDir::Write(wad, BuildWad({pic}, {Bytes(8, 0)})); // a 0 x 0 graphical lump

    struct Case {
        const char* what;
        // Runs one export route to the given file and hands back its result, which is 0 on
        // refusal.
        std::function<int(const std::string& out, FileMessage* msg)> run;
    };
    const Case cases[] = {
        {"picture",
            [&](const std::string& out, FileMessage* msg) {
                return SavePcxFile(out, px.data(), 16, 0, pal.data(), msg);
            }},
        {"lump to PCX",
            [&](const std::string& out, FileMessage* msg) {
                return ConvertLumpToPcx(lump, out, pal.data(), msg);
            }},
        {"mip level 3 of a 4 x 4 texture",
            [&](const std::string& out, FileMessage* msg) {
                int w = -1, h = -1;
                Bytes level;
                // Reading the empty level succeeds, so the refusal has to come from the export.
                EXPECT_EQ(ReadMipLevel(mip, 3, &w, &h, level), 1);
                EXPECT_EQ(w, 0);
                return ExportMipLevel(level.data(), w, h, pal.data(), out, msg);
            }},
        {"sprite frame",
            [&](const std::string& out, FileMessage* msg) {
                return SpriteFile(sprite).ExportFrame(1, out, pal.data(), msg);
            }},
        {"model skin",
            [&](const std::string& out, FileMessage* msg) {
                return ModelFile(model).ExportSkin(1, out, pal.data(), msg);
            }},
        {"wad entry",
            [&](const std::string& out, FileMessage* msg) {
                return WadArchive(wad).ExportEntry("pic", out, 1, pal.data(), msg);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = dir / "out.pcx";
        FileMessage msg;
        EXPECT_EQ(c.run(out, &msg), 0);
        EXPECT_EQ(msg.text, "Operation failed! Data size zero.");
        // The refusal must come before the output file is created, or an empty file would stay
        // behind.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // An existing picture of that name stays as it was.
    Bytes old = WritePcx(px.data(), 4, 4, pal.data());
    TempDir::Write(dir / "keep.pcx", old);
    EXPECT_EQ(ConvertLumpToPcx(lump, dir / "keep.pcx", pal.data()), 0);
    EXPECT_EQ(TempDir::Read(dir / "keep.pcx"), old);
}
