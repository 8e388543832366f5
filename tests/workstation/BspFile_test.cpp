/*
 * Exercises the map reader and editor on small maps built in memory and written to a temporary
 * directory. Each test writes a map, runs operations on it through its path and reads the file
 * back. Edits are checked byte for byte, so a change outside the intended range shows up, and
 * refused operations must leave the file as it was. Two helpers supply single-colour textures and
 * cut one lump out of a map by its header entry. The later tests patch header fields by offset to
 * imitate damage and other versions, and check the message as well as the result.
 */
#include "formats/Wad2.h"
#include "workstation/formats/BspFile.h"
#include "workstation/formats/Pcx.h"
#include "formats/TempDir.h"
#include "TestMaps.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

namespace {

// Builds a texture with every pixel set to v, so that a test can tell by the value alone which
// texture it got back.
Bytes Mip(uint32_t w, uint32_t h, uint8_t v, const std::string& name)
{
    auto pal = GreyPalette();
    // Widened before multiplying, so that the product is not computed in 32 bits.
    Bytes px(size_t(w) * h, v);
    return MakeMipTexture(px.data(), w, h, pal.data(), name);
}

// Cuts lump i out of a map by its header entry. Nothing is range-checked, so it may be used only
// on maps whose header is known to be sound.
Bytes LumpOf(const Bytes& bsp, int i)
{
    BspHeader h = BspHeader::Parse(bsp.data());
    return Bytes(
        bsp.begin() + h.lumps[i].offset, bsp.begin() + h.lumps[i].offset + h.lumps[i].length);
}

} // namespace

TEST(BspFile, ValidityCheck)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    struct Case {
        uint32_t version;
        bool mipOk;
        bool expected;
    };
    // The versions sit on both sides of the limit: 27 is refused, and 0x80000000 is accepted,
    // which holds only if the version is compared unsigned, as a signed one would be negative. The
    // last case has a good version but a damaged texture.
    const Case cases[]
        = {{29, true, true}, {27, true, false}, {0x80000000u, true, true}, {29, false, false}};
    for (const Case& c : cases) {
        Bytes mip = Mip(16, 16, 1, "a");
        // Byte 28 of a texture record holds the offset of the second level, after 16 bytes of
        // name, 8 of size and the first offset. For 16 by 16 pixels it should be 40 + 256 = 296,
        // so 999 breaks it.
        if (!c.mipOk)
            SetU32(&mip[28], 999);
        TempDir::Write(path, MakeBsp("{}", {mip}, c.version));
        EXPECT_EQ(IsValidBsp(path), c.expected) << c.version << " " << c.mipOk;
    }
    // A hundred bytes cannot hold the 124 byte header, so the check must fail on the length
    // without reading on.
    TempDir::Write(path, Bytes(100, 0));
    EXPECT_FALSE(IsValidBsp(path));
}

TEST(BspFile, ListPreviewExtractAndRename)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    Bytes a = Mip(16, 8, 3, "wall"), b = Mip(8, 8, 4, "");
    // Four entries, but only two can be listed: the second has no data and the third has an empty
    // name.
    TempDir::Write(path, MakeBsp("{\n}\n", {a, {}, b, Mip(8, 8, 5, "sky")}));
    BspFile bsp(path);
    std::vector<std::string> names;
    ASSERT_EQ(bsp.LoadMipList(names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"wall", "sky"}));
    int w, h;
    Bytes px;
    ASSERT_EQ(bsp.ReadPreview("wall", &w, &h, px), 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    // The preview is the full-size level alone: 16 * 8 = 128 bytes of value 3.
    EXPECT_EQ(px, Bytes(128, 3));
    ASSERT_EQ(bsp.SaveMip("wall", dir / "wall.mip"), 1);
    // The saved file is the record exactly as it lies in the map, header and all levels.
    EXPECT_EQ(TempDir::Read(dir / "wall.mip"), a);

    Bytes before = TempDir::Read(path);
    ASSERT_EQ(bsp.RenameMip("sky", "lava1"), 1);
    Bytes after = TempDir::Read(path);
    ASSERT_EQ(after.size(), before.size());
    // Starts at the largest value so that the first difference found replaces it.
    size_t diff = 0, first = SIZE_MAX;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            ++diff;
            first = std::min(first, i);
        }
    EXPECT_EQ(diff, 5u); // "sky" -> "lava1": the 11 zero bytes behind it stay zero
    // The first changed byte is the start of the name field, since "sky" and "lava1" differ in
    // their first letter. All 16 bytes of the field are compared, to catch remains of the old
    // name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&after[first]), 16),
        std::string("lava1") + std::string(11, '\0'));
    FileMessage msg;
    EXPECT_EQ(bsp.RenameMip("nothere", "x", &msg), 0);
    EXPECT_EQ(msg.text, "Hmmm...couldn't find that entry in the bsp file.");
}

TEST(BspFile, ReplaceTexturePixelsOnly)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "m.bsp";
    Bytes original = MakeBsp("{}", {Mip(64, 64, 3, "wall")});
    TempDir::Write(path, original);
    // One picture fits; p32 has the wrong height but sides that divide by 8, and p60 has a width
    // of 60, which does not.
    Bytes px(64 * 64, 9), px32(64 * 32, 9), px60(60 * 64, 9);
    TempDir::Write(dir / "p.pcx", WritePcx(px.data(), 64, 64, pal.data()));
    TempDir::Write(dir / "p32.pcx", WritePcx(px32.data(), 64, 32, pal.data()));
    TempDir::Write(dir / "p60.pcx", WritePcx(px60.data(), 60, 64, pal.data()));
    BspFile bsp(path);
    FileMessage msg;
    // This picture also differs in size from the texture, so the message shows that the multiple
    // of 8 is checked first.
    EXPECT_EQ(bsp.ReplaceMipData("wall", dir / "p60.pcx", pal.data(), 32, &msg), 0);
    EXPECT_EQ(msg.text, "Ack! Pcx height or width is not a multiple of 8!");
    EXPECT_EQ(bsp.ReplaceMipData("wall", dir / "p32.pcx", pal.data(), 32, &msg), 0);
    EXPECT_EQ(msg.text, "Dimensions of mips are not the same!");
    // Both refusals must come before anything is written.
    EXPECT_EQ(TempDir::Read(path), original);
    ASSERT_EQ(bsp.ReplaceMipData("wall", dir / "p.pcx", pal.data()), 1);
    Bytes after = TempDir::Read(path);
    ASSERT_EQ(after.size(), original.size());
    Bytes expected = original;
    Bytes fresh = Mip(64, 64, 9, "wall");
    BspHeader h = BspHeader::Parse(original.data());
    // The lump starts with a 4 byte count and one 4 byte offset, hence 8, and the record's own
    // header takes 40 more. Pixels begin after that.
    size_t at = h.lumps[kBspTextures].offset + 8 + 40;
    // Only the bytes behind the header are taken from the fresh texture; the header in the map
    // must stay as it was.
    std::copy(fresh.begin() + 40, fresh.end(), expected.begin() + ptrdiff_t(at));
    EXPECT_EQ(after, expected);
    // From a .mip file too; a truncated one is refused.
    TempDir::Write(dir / "t.mip", Mip(64, 64, 2, "other"));
    ASSERT_EQ(bsp.ReplaceMipData("wall", dir / "t.mip", pal.data()), 1);
    Bytes cut = Mip(64, 64, 2, "other");
    // A whole 64 by 64 record is 40 + 4096 + 1024 + 256 + 64 = 5480 bytes, so 1000 ends inside the
    // first level.
    cut.resize(1000);
    TempDir::Write(dir / "cut.mip", cut);
    // Read again here because the .mip replacement above succeeded, so the file no longer matches
    // the earlier copies.
    Bytes kept = TempDir::Read(path);
    EXPECT_EQ(bsp.ReplaceMipData("wall", dir / "cut.mip", pal.data(), 32, &msg), 0);
    EXPECT_EQ(TempDir::Read(path), kept);
}

TEST(BspFile, EntitiesOutAndIn)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    Bytes original = MakeBsp("{\n\"classname\" \"worldspawn\"\n}\n", {Mip(8, 8, 1, "a")});
    TempDir::Write(path, original);
    BspFile bsp(path);
    ASSERT_EQ(bsp.SaveEntities(dir / "e.ent"), 1);
    Bytes text = TempDir::Read(dir / "e.ent");
    EXPECT_EQ(std::string(text.begin(), text.end()), "{\r\n\"classname\" \"worldspawn\"\r\n}\r\n");

    // Contains line ends of two characters, a tab and a byte above 127, the three things the
    // import is expected to filter.
    std::string edited = "{\r\n\"message\" \"a\tb\xe9\"\r\n}\r\n";
    TempDir::Write(dir / "new.ent", Bytes(edited.begin(), edited.end()));
    ASSERT_EQ(bsp.ReplaceEntityLump(dir / "new.ent"), 1);
    Bytes after = TempDir::Read(path);
    BspHeader h = BspHeader::Parse(after.data());
    EXPECT_EQ(h.version, 29u);
    // Carriage returns, the tab and the high byte are gone, which leaves a and b side by side. Two
    // zero bytes then close the lump.
    std::string lump = "{\n\"message\" \"ab\"\n}\n";
    lump.push_back('\0');
    lump.push_back('\0');
    Bytes l0 = LumpOf(after, 0);
    EXPECT_EQ(std::string(l0.begin(), l0.end()), lump);
    // The entity lump comes straight after the header, which is 4 bytes of version and 15 entries
    // of 8.
    EXPECT_EQ(h.lumps[0].offset, 124u);
    // The new text is 19 characters and two zeros, so the next lump must start at 124 + 21 = 145.
    // The odd number shows that nothing is rounded up, and each later lump follows on the one
    // before it.
    uint32_t expect = 124 + h.lumps[0].length;
    for (int i = 1; i < kBspLumpCount; ++i) {
        EXPECT_EQ(h.lumps[i].offset, expect) << i; // packed, no alignment gap
        EXPECT_EQ(LumpOf(after, i), LumpOf(original, i)) << i;
        expect += h.lumps[i].length;
    }
    // The file ends with the last lump, so no bytes of the old layout are left behind.
    EXPECT_EQ(after.size(), expect);
    FileMessage msg;
    EXPECT_EQ(bsp.ReplaceEntityLump(dir / "missing.ent", &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open entity file!");
}

TEST(BspFile, TexturesToWad)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    Bytes lava = Mip(8, 8, 1, "lava"), sky = Mip(16, 8, 2, "sky");
    // Stored as sky, lava, while the archive below lists lava first; the order in the map does not
    // decide the order there.
    TempDir::Write(path, MakeBsp("{}", {sky, lava}));
    BspFile bsp(path);
    ASSERT_EQ(bsp.CreateWadWithMip({"lava", "sky"}, dir / "new.wad"), 1);
    Wad2File w;
    ASSERT_EQ(w.Load(dir / "new.wad"), kWadOk);
    ASSERT_EQ(w.Lumps().size(), 2u);
    EXPECT_EQ(w.Lumps()[0].Name(), "lava");
    EXPECT_EQ(w.Lumps()[0].type, TYP_MIPTEX);
    EXPECT_EQ(w.Lumps()[0].disksize, lava.size());
    EXPECT_EQ(Bytes(w.LumpData(1), w.LumpData(1) + sky.size()), sky);

    // Append into an archive of SKY and wall: lava, sky, wall.
    Bytes old(12, 0);
    // The directory is collected apart, since it goes behind the lump data and its position is not
    // known yet.
    Bytes dirBytes;
    for (const char* n : {"SKY", "wall"}) {
        WadLumpInfo l;
        // Taken before the data is added, so it is where this lump begins: 12 for SKY, right after
        // the header, and 15 for wall.
        l.filepos = uint32_t(old.size());
        l.disksize = l.size = 3;
        l.SetName(n);
        l.Put(dirBytes);
        old.insert(old.end(), 3, uint8_t(n[0]));
    }
    std::memcpy(old.data(), "WAD2", 4);
    SetU32(&old[4], 2);
    // The directory starts where the data ends, at 12 + 3 + 3 = 18, so this can be filled in only
    // after the loop.
    SetU32(&old[8], uint32_t(old.size()));
    old.insert(old.end(), dirBytes.begin(), dirBytes.end());
    TempDir::Write(dir / "old.wad", old);
    ASSERT_EQ(bsp.AppendMipToWad({"lava", "sky"}, dir / "old.wad"), 1);
    ASSERT_EQ(w.Load(dir / "old.wad"), kWadOk);
    std::vector<std::string> names;
    for (const auto& l : w.Lumps())
        names.push_back(l.Name());
    // SKY is replaced by sky, so names match regardless of case and no duplicate is left. The wall
    // entry, which was not asked for, stays.
    EXPECT_EQ(names, (std::vector<std::string>{"lava", "sky", "wall"}));
    // The bytes of wall must survive too, though the lumps around it have changed size.
    EXPECT_EQ(Bytes(w.LumpData(2), w.LumpData(2) + 3), Bytes(3, 'w'));
}

TEST(BspFile, DamagedMapsAreRefusedUntouched)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    Bytes good = MakeBsp("{}", {Mip(8, 8, 1, "a")});
    // Parsed from the sound map, so the offsets used for patching below stay right whatever is
    // damaged in the copies.
    BspHeader h = BspHeader::Parse(good.data());
    std::vector<std::pair<const char*, Bytes>> cases;
    Bytes b = good;
    // The length field of entry 5. Added to an offset in 32 bits it wraps: 124 + 0xFFFFFFF0 comes
    // out as 108, which would look like a place inside the file.
    SetU32(&b[4 + 8 * 5 + 4], 0xFFFFFFF0u);
    cases.push_back({"lump longer than the file", b});
    b = good;
    // The offset field of entry 7, with the same value, for a lump that starts far beyond the end.
    SetU32(&b[4 + 8 * 7], 0xFFFFFFF0u);
    cases.push_back({"lump past the end", b});
    cases.push_back({"short header", Bytes(good.begin(), good.begin() + 100)});
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        TempDir::Write(path, bytes);
        FileMessage msg;
        std::vector<std::string> names;
        EXPECT_EQ(BspFile(path).LoadMipList(names, &msg), 0);
        EXPECT_EQ(msg.text, "Couldn't open the bsp file!");
        TempDir::Write(dir / "e.ent", Bytes{'{', '}'});
        EXPECT_EQ(BspFile(path).ReplaceEntityLump(dir / "e.ent", &msg), 0);
        // Listing and editing word the same failure differently, so both texts are checked.
        EXPECT_EQ(msg.text, "Couldn't open bsp file!");
        EXPECT_EQ(TempDir::Read(path), bytes);
    }
    // A texture count the lump has no room for: refused as damaged, whatever is asked.
    const std::string room = std::to_string((h.lumps[kBspTextures].length - 4) / 4);
    // Both counts make the table size wrap in 32 bits. With 4 bytes per entry and 4 for the count,
    // 0x7fffffff gives 0 and 0x40000000 gives 4, so a plain 32-bit comparison would accept them.
    for (uint32_t count : {0x7fffffffu, 0x40000000u}) {
        SCOPED_TRACE(count);
        b = good;
        SetU32(&b[h.lumps[kBspTextures].offset], count);
        TempDir::Write(path, b);
        // The room is the lump length without the 4 byte count, divided by 4 bytes per offset.
        const std::string text = "The bsp file is damaged: its texture lump counts "
            + std::to_string(count) + " textures but has room for only " + room + ".";
        FileMessage msg;
        std::vector<std::string> listed{"stale"};
        EXPECT_EQ(BspFile(path).LoadMipList(listed, &msg), 0);
        EXPECT_EQ(msg.text, text);
        EXPECT_EQ(msg.caption, path);
        // Extracting entities needs no texture, yet the damaged map is refused here too, with the
        // same text.
        EXPECT_EQ(BspFile(path).SaveEntities(dir / "out.ent", &msg), 0);
        EXPECT_EQ(msg.text, text);
        EXPECT_EQ(TempDir::Read(path), b);
    }
    // A texture whose record lies outside the lump is skipped and said; -1 is a missing one.
    std::vector<std::string> names;
    for (uint32_t offset : {0x7ffffff0u, 0xFFFFFFFFu}) {
        b = good;
        // The first entry of the offset table, directly behind the count.
        SetU32(&b[h.lumps[kBspTextures].offset + 4], offset);
        TempDir::Write(path, b);
        FileMessage msg;
        // The call succeeds even when an entry is skipped; the message is the only sign of damage.
        ASSERT_EQ(BspFile(path).LoadMipList(names, &msg), 1);
        EXPECT_TRUE(names.empty());
        EXPECT_EQ(msg.text,
            offset == 0xFFFFFFFFu ? ""
                                  : "The bsp file is damaged: 1 texture lies outside its texture "
                                    "lump and was skipped.");
    }
    // A texture whose levels run past the lump: listed, never read.
    b = good;
    // The record starts 8 bytes into the lump and its width 16 bytes into the record. At 4096 by 8
    // the first level alone would need 32768 bytes.
    SetU32(&b[h.lumps[kBspTextures].offset + 8 + 16], 4096); // width 4096
    TempDir::Write(path, b);
    ASSERT_EQ(BspFile(path).LoadMipList(names), 1);
    EXPECT_EQ(names, std::vector<std::string>{"a"});
    int w, hh;
    Bytes px;
    EXPECT_EQ(BspFile(path).ReadPreview("a", &w, &hh, px), 0);
    EXPECT_EQ(BspFile(path).SaveMip("a", dir / "a.mip"), 0);
    // A refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.mip"));
}

// Every version from 28 on opens, as the check lets it; one other than the game's own opens with
// a note saying so, next to any damage found.
TEST(BspFile, VersionsOtherThanTheGamesOpenWithANote)
{
    TempDir dir;
    std::string path = dir / "m.bsp";
    // The last version prints as 2147483648, so the note must format it unsigned; as a signed
    // number it would come out negative.
    const struct {
        uint32_t version;
        const char* note;
    } cases[] = {
        {29, ""},
        {99,
            "The bsp file has version 99, not 29: its textures and entities may not be what the "
            "game reads."},
        {28,
            "The bsp file has version 28, not 29: its textures and entities may not be what the "
            "game reads."},
        {0x80000000u,
            "The bsp file has version 2147483648, not 29: its textures and entities may not be "
            "what the game reads."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        TempDir::Write(path, MakeBsp("{}", {Mip(16, 16, 1, "wall")}, c.version));
        std::vector<std::string> names;
        FileMessage msg;
        // A note is no failure: the result is still 1 and the texture is listed, so a caller has
        // to look at the message even on success.
        ASSERT_EQ(BspFile(path).LoadMipList(names, &msg), 1);
        EXPECT_EQ(names, std::vector<std::string>{"wall"});
        EXPECT_EQ(msg.text, c.note);
        // The caption names the map only when there is something to say; otherwise both fields
        // stay empty.
        EXPECT_EQ(msg.caption, c.note[0] ? path : "");
    }
}
