/*
 * Builds WAD2 archives in a temporary folder, runs WadArchive operations on them and compares the
 * outcome, often byte for byte, with an archive built directly from the expected lumps. MakeWad,
 * Qpic and MipOf supply the inputs and the expected results alike, so a comparison covers the
 * directory and the packing as well as the data. The damage tests overwrite single 32-bit fields
 * of the 12-byte header or of the 32-byte directory records, which the builder puts at the end of
 * the file. WadArchive is given a path and its edits go to disk, so later calls in a test see the
 * effect of earlier ones.
 */
#include "workstation/formats/Pcx.h"
#include "workstation/formats/WadArchive.h"
#include "formats/Pak.h"
#include "formats/TempDir.h"
#include "tests/formats/WadBytes.h"
#include "TestPalettes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

using L = WadTestLump;

// An archive laid out the way the rebuild lays it out, optionally with a gap before lump `gapAt`.
Bytes MakeWad(const std::vector<L>& lumps, size_t gapAt = SIZE_MAX, size_t gap = 0)
{
    // No lump list reaches index SIZE_MAX, so the defaults ask for no gap.
    return WadBytes(lumps, gapAt, gap);
}

// A picture lump is its width and height, 4 bytes each, then one byte per pixel, so 64 x 64 takes
// 4104 bytes. Filling it with one value lets a test tell lumps apart.
Bytes Qpic(uint32_t w, uint32_t h, uint8_t v)
{
    Bytes b;
    PutU32(b, w);
    PutU32(b, h);
    b.insert(b.end(), size_t(w) * h, v);
    return b;
}

// The name passed here goes into the texture record itself, in its first 16 bytes. The directory
// of the archive holds a name of its own, and the rename and import tests check that the two
// agree.
Bytes MipOf(uint32_t w, uint32_t h, uint8_t v, const std::string& name)
{
    auto pal = GreyPalette();
    Bytes px(size_t(w) * h, v);
    return MakeMipTexture(px.data(), w, h, pal.data(), name);
}

// The result of LoadDirectory is dropped, so tests that care about a refusal call it themselves.
std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    WadArchive(path).LoadDirectory(names);
    return names;
}

} // namespace

TEST(WadArchive, EmptyArchive)
{
    TempDir dir;
    std::string path = dir / "new.wad";
    ASSERT_EQ(CreateEmptyWad(path), 1);
    // The magic, a count of 0 and a directory offset of 12: the directory starts right behind the
    // header, which is also the end of the file.
    EXPECT_EQ(TempDir::Read(path), (Bytes{'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0}));
    EXPECT_TRUE(IsValidWad(path));
    EXPECT_TRUE(Names(path).empty());
    EXPECT_EQ(WadArchive(path).GetWastedSpace(), 0);
    // An archive that cannot be opened is reported and wastes nothing.
    FileMessage msg;
    // A result of 0 alone does not tell a packed archive from an unreadable one; the message does.
    EXPECT_EQ(WadArchive(dir / "missing.wad").GetWastedSpace(&msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open the wad file!");
}

TEST(WadArchive, DuplicatesWasteAndClean)
{
    TempDir dir;
    std::string path = dir / "a.wad";
    Bytes con1(16384, 1), con2(16384, 2);
    TempDir::Write(path,
        MakeWad({{"CONCHARS", TYP_MIPTEX, con1}, {"conchars", TYP_MIPTEX, con2},
            {"pal", TYP_PALETTE, Bytes(768, 5)}}));
    WadArchive wad(path);
    // Names that differ only in case count as duplicates. The second one wastes its 16384 bytes of
    // data and its 32-byte directory record.
    EXPECT_EQ(wad.GetWastedSpace(), 16384 + 32);
    int64_t saved = 0;
    int dups = 0;
    ASSERT_EQ(wad.Clean(&saved, &dups), 1);
    EXPECT_EQ(dups, 1);
    EXPECT_EQ(saved, 16384 + 32);
    // Clean keeps the first of the duplicates, with its data and its spelling.
    EXPECT_EQ(TempDir::Read(path),
        MakeWad({{"CONCHARS", TYP_MIPTEX, con1}, {"pal", TYP_PALETTE, Bytes(768, 5)}}));
}

TEST(WadArchive, DeleteIsExactAndTakesEveryRecordOfTheName)
{
    TempDir dir;
    std::string path = dir / "a.wad";
    std::vector<L> lumps
        = {{"CONCHARS", TYP_MIPTEX, Bytes(10, 1)}, {"conchars", TYP_MIPTEX, Bytes(11, 2)},
            {"x", 0, Bytes(3, 3)}, {"conchars", TYP_MIPTEX, Bytes(12, 4)}};
    TempDir::Write(path, MakeWad(lumps, 2, 100));
    // The gap of 100, then 11 + 32 and 12 + 32 for the two later duplicates, 187 in all. Waste is
    // judged without regard to case, whereas Delete below matches it exactly and so leaves
    // "CONCHARS" in place.
    EXPECT_EQ(WadArchive(path).GetWastedSpace(), 100 + 11 + 32 + 12 + 32);
    ASSERT_EQ(WadArchive(path).Delete({"conchars"}), 1);
    // The gap is gone too: the result is byte for byte the packed archive of what is left.
    EXPECT_EQ(TempDir::Read(path), MakeWad({lumps[0], lumps[2]}));
}

TEST(WadArchive, RenameInPlace)
{
    TempDir dir;
    std::string path = dir / "a.wad";
    Bytes mip = MipOf(16, 16, 4, "old");
    TempDir::Write(path, MakeWad({{"old", TYP_MIPTEX, mip}, {"pic", TYP_QPIC, Qpic(2, 2, 1)}}));
    // The new name has exactly 16 characters, the full width of the field, so no terminating zero
    // fits and no character may be lost.
    ASSERT_EQ(WadArchive(path).Rename("old", "sixteen_chars_xx"), 1);
    ASSERT_EQ(WadArchive(path).Rename("pic", "pic2"), 1);
    // For a mip texture both names change, the one in the directory and the one inside the record.
    // The picture lump has no name inside, so its data must come out as it went in.
    Bytes renamed = mip;
    SetFixedName(renamed.data(), 16, "sixteen_chars_xx");
    EXPECT_EQ(TempDir::Read(path),
        MakeWad({{"sixteen_chars_xx", TYP_MIPTEX, renamed}, {"pic2", TYP_QPIC, Qpic(2, 2, 1)}}));
    EXPECT_EQ(WadArchive(path).Rename("nothere", "x"), 0);
}

TEST(WadArchive, RenameOfAShortMipLumpLeavesTheNextLumpAlone)
{
    // Zero bytes pass the MIP texture rule; here they belong to the palette behind the short lump.
    TempDir dir;
    std::string path = dir / "a.wad";
    std::vector<L> lumps
        = {{"short", TYP_MIPTEX, Bytes(8, 0)}, {"pal", TYP_PALETTE, Bytes(768, 0)}};
    TempDir::Write(path, MakeWad(lumps));
    // The name field of a texture takes 16 bytes but the lump has only 8, so writing it would run
    // 8 bytes into the palette. Only the directory record may change; the 8 bytes of the lump stay
    // zero as well.
    ASSERT_EQ(WadArchive(path).Rename("short", "renamed"), 1);
    lumps[0].name = "renamed";
    EXPECT_EQ(TempDir::Read(path), MakeWad(lumps));
}

TEST(WadArchive, ExportModesAndFiles)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "a.wad";
    Bytes lava = Qpic(64, 64, 7);
    Bytes mip = MipOf(16, 16, 4, "m");
    TempDir::Write(path,
        MakeWad({{"*lava1", TYP_QPIC, lava}, {"m", TYP_MIPTEX, mip},
            {"conchars", TYP_MIPTEX, Bytes(16384, 9)}, {"pal", TYP_PALETTE, Bytes(768, 1)}}));
    WadArchive wad(path);
    struct Case {
        const char* name;
        int mode;
        const char* file;
    };
    // The mode depends on more than the type: "m" and "conchars" are both TYP_MIPTEX, yet one is
    // offered as a raw texture and the other as a picture. A leading asterisk is dropped from the
    // file name.
    const Case cases[] = {{"*lava1", 1, "lava1.pcx"}, {"m", 2, "m.mip"},
        {"conchars", 3, "conchars.pcx"}, {"pal", 0, "pal.lmp"}};
    for (const Case& c : cases) {
        WadExportChoice choice;
        ASSERT_EQ(wad.ExportChoice(c.name, choice), 1);
        EXPECT_EQ(choice.mode, c.mode) << c.name;
        EXPECT_EQ(choice.fileName, c.file);
    }
    ASSERT_EQ(wad.ExportEntry("*lava1", dir / "lava1.pcx", 1, pal.data()), 1);
    int w, h;
    Bytes px;
    ASSERT_EQ(ReadPcx(dir / "lava1.pcx", &w, &h, pal.data(), px), kPcxOk);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(px, Bytes(4096, 7));
    // In mode 1 the extension of the target decides: the same lump was decoded to a pcx above and
    // is written as it stands to a .lmp. Mode 2 below ignores the extension and puts the raw
    // texture even into a .pcx.
    ASSERT_EQ(wad.ExportEntry("*lava1", dir / "lava1.lmp", 1, pal.data()), 1);
    EXPECT_EQ(TempDir::Read(dir / "lava1.lmp"), lava);
    ASSERT_EQ(wad.ExportEntry("m", dir / "m.pcx", 2, pal.data()), 1);
    EXPECT_EQ(TempDir::Read(dir / "m.pcx"), mip);
    ASSERT_EQ(wad.ExportEntry("conchars", dir / "c.pcx", 3, pal.data()), 1);
    ASSERT_EQ(ReadPcx(dir / "c.pcx", &w, &h, pal.data(), px), kPcxOk);
    // Console characters are stored without a size, so the width is not read from the lump: 16384
    // bytes are taken as 128 x 128.
    EXPECT_EQ(w, 128);
    FileMessage msg;
    EXPECT_EQ(wad.ExportEntry("m", dir / "no/such/dir/m.mip", 2, pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't create new file!");
}

// An entry's name from the archive is offered as a plain file name in the folder it is saved
// to, never a path that leads out of it.
TEST(WadArchive, TheSuggestedNameIsAPlainFileName)
{
    TempDir dir;
    std::string path = dir / "a.wad";
    const char* names[] = {"../../x", "/abs", "a\\b", "c:evil", "..", "*/../up", "dir/"};
    std::vector<L> lumps;
    for (const char* name : names)
        lumps.push_back({name, 0, Bytes(4, 1)});
    TempDir::Write(path, MakeWad(lumps));
    struct Case {
        const char* name;
        const char* file;
    };
    // What follows the last slash, backslash or colon is kept, so "c:evil" gives "evil" on any
    // platform. When nothing usable is left, as with ".." or "dir/", the name becomes "entry". The
    // lookup itself still takes the full name as it is stored.
    const Case cases[] = {{"../../x", "x.lmp"}, {"/abs", "abs.lmp"}, {"a\\b", "b.lmp"},
        {"c:evil", "evil.lmp"}, {"..", "entry.lmp"}, {"*/../up", "up.lmp"}, {"dir/", "entry.lmp"}};
    WadArchive wad(path);
    for (const Case& c : cases) {
        WadExportChoice choice;
        ASSERT_EQ(wad.ExportChoice(c.name, choice), 1) << c.name;
        EXPECT_EQ(choice.fileName, c.file) << c.name;
        EXPECT_TRUE(IsPlainFileName(choice.fileName)) << c.name;
    }
}

TEST(WadArchive, ImportKindsAndTheSourceStaysUnchanged)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "a.wad";
    Bytes pic = Qpic(4, 4, 2);
    TempDir::Write(path, MakeWad({{"first", TYP_QPIC, pic}}));
    Bytes px128(128 * 128, 3), px64(64 * 64, 4);
    TempDir::Write(dir / "c.pcx", WritePcx(px128.data(), 128, 128, pal.data()));
    TempDir::Write(dir / "p.pcx", WritePcx(px64.data(), 64, 64, pal.data()));
    Bytes palLump(768, 200);
    TempDir::Write(dir / "palette.lmp", palLump);
    Bytes mip = MipOf(16, 16, 5, "inside");
    TempDir::Write(dir / "t.mip", mip);
    WadArchive wad(path);
    ASSERT_EQ(wad.Import(dir / "c.pcx", "conchars", pal.data()), 1);
    ASSERT_EQ(wad.Import(dir / "p.pcx", "pic64", pal.data()), 1);
    ASSERT_EQ(wad.Import(dir / "palette.lmp", "pal", pal.data()), 1);
    // The source is only read: not renamed on disk, not even written with the same bytes.
    const auto earlier = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    // Set two days back, so that a write during the import would show in the time even if it
    // stored identical bytes.
    std::filesystem::last_write_time(dir / "t.mip", earlier);
    ASSERT_EQ(wad.Import(dir / "t.mip", "newname", pal.data()), 1);
    EXPECT_EQ(TempDir::Read(dir / "t.mip"), mip);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "t.mip"), earlier);
    Bytes named = mip;
    SetFixedName(named.data(), 16, "newname");
    // Each import is appended in call order and gets its type from the source: a 768-byte .lmp
    // becomes a palette, and the 64 x 64 picture gains its 8-byte size. The 128 x 128 picture
    // imported as "conchars" is stored as bare pixels under the name in capitals. The texture
    // carries the new name in the archive's copy only.
    EXPECT_EQ(TempDir::Read(path),
        MakeWad({{"first", TYP_QPIC, pic}, {"CONCHARS", TYP_MIPTEX, px128},
            {"pic64", TYP_QPIC, Qpic(64, 64, 4)}, {"pal", TYP_PALETTE, palLump},
            {"newname", TYP_MIPTEX, named}}));
    WadEntryInfo info;
    ASSERT_EQ(wad.Recognize("CONCHARS", info), 1);
    EXPECT_EQ(info.kind, "Console Characters");
    ASSERT_EQ(wad.Recognize("pal", info), 1);
    EXPECT_EQ(info.kind, "Palette");

    FileMessage msg;
    Bytes before = TempDir::Read(path);
    TempDir::Write(dir / "bad.pcx", Bytes(200, 0));
    EXPECT_EQ(wad.Import(dir / "bad.pcx", "bad", pal.data(), &msg), 0);
    EXPECT_EQ(msg.text, "Not a valid pcx file!");
    EXPECT_EQ(TempDir::Read(path), before);
}

TEST(WadArchive, ImportKeepsDataStoredBehindTheDirectory)
{
    // Another writer's layout: header, directory, then the lump data.
    TempDir dir;
    std::string path = dir / "a.wad";
    Bytes pic = Qpic(4, 4, 7);
    Bytes file(12, 0);
    std::memcpy(file.data(), "WAD2", 4);
    SetU32(&file[4], 1);
    SetU32(&file[8], 12);
    WadLumpInfo l;
    // The single record occupies bytes 12 to 43, so the data starts at 44. Put appends the record,
    // and therefore has to run before the pixels are inserted, or this offset would be wrong.
    l.filepos = 12 + 32;
    l.disksize = l.size = uint32_t(pic.size());
    l.type = TYP_QPIC;
    l.SetName("behind");
    l.Put(file);
    file.insert(file.end(), pic.begin(), pic.end());
    TempDir::Write(path, file);
    Bytes palLump(768, 9);
    TempDir::Write(dir / "p.lmp", palLump);
    auto pal = GreyPalette();
    ASSERT_EQ(WadArchive(path).Import(dir / "p.lmp", "pal", pal.data()), 1);
    // Checked through the directory and not against fixed bytes, because the test does not
    // prescribe where the new lump goes. Writing 768 bytes at the old directory offset of 12 would
    // have destroyed the data at 44.
    Wad2File wad;
    ASSERT_EQ(wad.Load(path), kWadOk);
    ASSERT_EQ(wad.Lumps().size(), 2u);
    const uint8_t* kept = wad.LumpData(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Bytes(kept, kept + wad.Lumps()[0].disksize), pic);
    const uint8_t* added = wad.LumpData(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Bytes(added, added + wad.Lumps()[1].disksize), palLump);
    EXPECT_EQ(wad.Lumps()[1].Name(), "pal");
}

TEST(WadArchive, ImportNeverWritesOverTheHeader)
{
    // A directory offset inside the header: the new entry must not land on the magic.
    TempDir dir;
    std::string path = dir / "a.wad";
    TempDir::Write(path, Bytes{'W', 'A', 'D', '2', 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes palLump(768, 9);
    TempDir::Write(dir / "p.lmp", palLump);
    auto pal = GreyPalette();
    // The archive has no entries and its directory offset is 0, so using that offset as the place
    // for new data would overwrite "WAD2" and leave a file that is no longer recognized.
    ASSERT_EQ(WadArchive(path).Import(dir / "p.lmp", "pal", pal.data()), 1);
    EXPECT_TRUE(IsValidWad(path));
    EXPECT_EQ(Names(path), std::vector<std::string>{"pal"});
    WadEntryInfo info;
    ASSERT_EQ(WadArchive(path).Recognize("pal", info), 1);
    EXPECT_EQ(info.kind, "Palette");
}

TEST(WadArchive, ReplaceAndConvert)
{
    TempDir dir;
    auto pal = GreyPalette();
    std::string path = dir / "a.wad";
    Bytes other = Qpic(2, 2, 1);
    TempDir::Write(path,
        MakeWad({{"m", TYP_MIPTEX, MipOf(64, 64, 4, "m")}, {"o", TYP_QPIC, other},
            {"conchars", TYP_MIPTEX, Bytes(16384, 6)}, {"big", TYP_QPIC, Qpic(128, 128, 8)}}));
    WadArchive wad(path);
    Bytes px32(32 * 32, 9), px64(64 * 64, 10);
    TempDir::Write(dir / "p32.pcx", WritePcx(px32.data(), 32, 32, pal.data()));
    TempDir::Write(dir / "p64.pcx", WritePcx(px64.data(), 64, 64, pal.data()));
    ASSERT_EQ(wad.ReplaceEntryData("m", dir / "p32.pcx", pal.data()), 1);
    ASSERT_EQ(wad.ReplaceEntryData("conchars", dir / "p64.pcx", pal.data()), 1);
    Wad2File f;
    ASSERT_EQ(f.Load(path), kWadOk);
    // The new picture is smaller than the old one, so both size fields have to follow it: 64 x 64
    // became 32 x 32. The name inside the texture is that of the entry, not of the source file.
    EXPECT_EQ(f.Lumps()[0].disksize, MipRecordSize(32, 32));
    EXPECT_EQ(f.Lumps()[0].size, f.Lumps()[0].disksize);
    EXPECT_EQ(MipTexHeader::Parse(f.LumpData(0)).name, "m");
    // Replacing can change the type: a 64 x 64 picture cannot serve as console characters, so the
    // entry becomes a picture lump of 8 + 4096 bytes.
    EXPECT_EQ(f.Lumps()[2].type, TYP_QPIC);
    EXPECT_EQ(f.Lumps()[2].disksize, 4104u);
    EXPECT_EQ(Bytes(f.LumpData(1), f.LumpData(1) + 12), other);

    // Make Conchars from a 128 x 128 lump: 16384 bytes of type 'D' in the lump's place.
    ASSERT_EQ(wad.ConvertEntry("big", 2, pal.data()), 1);
    // The object holds what it loaded earlier, so it must be loaded again after each round of
    // conversions.
    ASSERT_EQ(f.Load(path), kWadOk);
    EXPECT_EQ(f.Lumps()[3].Name(), "big");
    EXPECT_EQ(f.Lumps()[3].type, TYP_MIPTEX);
    EXPECT_EQ(Bytes(f.LumpData(3), f.LumpData(3) + f.Lumps()[3].disksize), Bytes(16384, 8));
    // And back to a lump; a mip texture becomes a lump of its level 0.
    ASSERT_EQ(wad.ConvertEntry("big", 0, pal.data()), 1);
    ASSERT_EQ(wad.ConvertEntry("m", 0, pal.data()), 1);
    ASSERT_EQ(f.Load(path), kWadOk);
    EXPECT_EQ(Bytes(f.LumpData(0), f.LumpData(0) + f.Lumps()[0].disksize), Qpic(32, 32, 9));
    // The size header was dropped on the way to console characters and is restored as 128 x 128,
    // so the round trip loses nothing although the entry is not named "conchars".
    EXPECT_EQ(Bytes(f.LumpData(3), f.LumpData(3) + f.Lumps()[3].disksize), Qpic(128, 128, 8));
    // Not allowed: a 2 x 2 lump to a mip texture. Nothing changes.
    Bytes before = TempDir::Read(path);
    EXPECT_EQ(wad.ConvertEntry("o", 1, pal.data()), 0);
    EXPECT_EQ(TempDir::Read(path), before);
}

TEST(WadArchive, CopyAndMerge)
{
    TempDir dir;
    std::string path = dir / "src.wad";
    L a{"a", TYP_PALETTE, Bytes(768, 1)}, b{"b", TYP_QPIC, Qpic(1, 1, 2)};
    TempDir::Write(path, MakeWad({b, {"z", 0, Bytes(5, 3)}, a}));
    WadArchive wad(path);
    ASSERT_EQ(wad.CopySelectedToNewWad({"a", "b"}, dir / "copy.wad"), 1);
    // The copy follows the order of the selection, not that of the source, where "b" comes first.
    EXPECT_EQ(TempDir::Read(dir / "copy.wad"), MakeWad({a, b}));
    L B{"B", 0, Bytes(4, 4)}, c{"c", 0, Bytes(6, 6)}, oldA{"a", 0, Bytes(2, 2)};
    TempDir::Write(dir / "into.wad", MakeWad({B, c, oldA}));
    ASSERT_EQ(wad.MergeSelectedIntoWad({"a", "b"}, dir / "into.wad"), 1);
    // The selected entries come first, then what survives of the target. A target entry is
    // displaced when its name matches apart from case, so "B" gives way to "b" and the old "a" to
    // the new one, leaving only "c".
    EXPECT_EQ(TempDir::Read(dir / "into.wad"), MakeWad({a, b, c}));
    FileMessage msg;
    EXPECT_EQ(wad.MergeSelectedIntoWad({"a"}, dir / "missing.wad", &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open this wad file!");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.wad"));
}

// Names the archive lacks are passed over; each failure is said with the file it concerns, and
// no target is left half written.
TEST(WadArchive, CopyAndMergeSayWhatFailed)
{
    TempDir dir;
    const std::string path = dir / "src.wad", into = dir / "into.wad";
    L a{"a", TYP_PALETTE, Bytes(768, 1)}, kept{"c", 0, Bytes(6, 6)};
    TempDir::Write(path, MakeWad({a}));
    TempDir::Write(into, MakeWad({kept}));
    const std::string nowhere = dir / "no/copy.wad";
    WadArchive wad(path);
    ASSERT_EQ(wad.CopySelectedToNewWad({"nothere", "a"}, dir / "copy.wad"), 1);
    EXPECT_EQ(TempDir::Read(dir / "copy.wad"), MakeWad({a}));
    // A selection that matches nothing is still a success, and the target keeps its contents.
    ASSERT_EQ(wad.MergeSelectedIntoWad({"nothere"}, into), 1);
    EXPECT_EQ(TempDir::Read(into), MakeWad({kept}));
    const struct {
        const char* name;
        std::function<int(const WadArchive&, FileMessage*)> run;
        std::string text, caption;
    } cases[] = {
        {"copy where no file can be made",
            [&](const WadArchive& w, FileMessage* m) {
                return w.CopySelectedToNewWad({"a"}, nowhere, m);
            },
            "Couldn't create the wad file!", nowhere},
        {"copy from an archive that cannot be read",
            [&](const WadArchive&, FileMessage* m) {
                return WadArchive(dir / "none.wad").CopySelectedToNewWad({"a"}, into, m);
            },
            "Couldn't open this wad file!", dir / "none.wad"},
        {"merge from an archive that cannot be read",
            [&](const WadArchive&, FileMessage* m) {
                return WadArchive(dir / "none.wad").MergeSelectedIntoWad({"a"}, into, m);
            },
            "Couldn't open this wad file!", dir / "none.wad"},
    };
    // The caption names the file at fault: the target when it cannot be created, the source when
    // it cannot be read. The existing target is compared after each case, because opening it for
    // writing before the source has been read would already empty it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileMessage msg;
        EXPECT_EQ(c.run(wad, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, c.caption);
        EXPECT_EQ(TempDir::Read(into), MakeWad({kept}));
        EXPECT_FALSE(std::filesystem::exists(nowhere));
    }
}

TEST(WadArchive, MalformedArchivesChangeNothing)
{
    TempDir dir;
    std::string path = dir / "bad.wad";
    // 12 bytes of header, two lumps of 10 and two records of 32 make 96 bytes. The first record
    // therefore starts 64 bytes before the end, with its data offset at 0 and its stored size at
    // 4.
    Bytes good = MakeWad({{"a", 0, Bytes(10, 1)}, {"b", 0, Bytes(10, 2)}});
    const std::string cannotOpen = "Couldn't open the wad file!";
    const std::string damagedA
        = "The wad file is damaged: the data of entry \"a\" lies outside the file.";
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    std::vector<Case> cases;
    Bytes b = good;
    SetU32(&b[8], 0x7FFFFFFF);
    cases.push_back({"directory past the end", b, cannotOpen});
    b = good;
    SetU32(&b[good.size() - 64 + 4], 0xFFFFFF00u); // first record's disksize
    cases.push_back({"lump larger than the file", b, damagedA});
    b = good;
    SetU32(&b[good.size() - 64], 0xFFFFFFF0u); // first record's filepos
    cases.push_back({"lump past the end", b, damagedA});
    cases.push_back({"truncated header", Bytes(good.begin(), good.begin() + 8), cannotOpen});
    cases.push_back({"not a wad", Bytes(40, 'x'), cannotOpen});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir::Write(path, c.bytes);
        FileMessage msg;
        int64_t saved;
        int dups;
        EXPECT_EQ(WadArchive(path).Clean(&saved, &dups, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_EQ(msg.caption, path);
        msg = {};
        // Deleting "b" is refused although the damage is in "a": the rebuild would have to copy
        // the data of "a", which cannot be read. Deleting "a" itself succeeds further down, since
        // its data is not needed.
        EXPECT_EQ(WadArchive(path).Delete({"b"}, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        msg = {};
        EXPECT_EQ(WadArchive(path).ExportEntry("a", dir / "a.lmp", 0, nullptr, &msg), 0);
        EXPECT_EQ(msg.text, c.text);
        EXPECT_FALSE(std::filesystem::exists(dir / "a.lmp"));
        EXPECT_EQ(TempDir::Read(path), c.bytes);
    }
    // A lump count beyond the file reads the records that are there.
    b = good;
    // Times 32 bytes per record this is 2 to the power of 33, which wraps to 0 in 32-bit
    // arithmetic. The number of records has to come from the room behind the directory offset
    // instead: (96 - 32) / 32 = 2.
    SetU32(&b[4], 0x10000000);
    TempDir::Write(path, b);
    EXPECT_EQ(Names(path), (std::vector<std::string>{"a", "b"}));
    // Deleting the damaged record repairs the archive.
    b = good;
    SetU32(&b[good.size() - 64], 0xFFFFFFF0u);
    TempDir::Write(path, b);
    ASSERT_EQ(WadArchive(path).Delete({"a"}), 1);
    EXPECT_EQ(TempDir::Read(path), MakeWad({{"b", 0, Bytes(10, 2)}}));
}

TEST(WadArchive, BuildWadLaysOutLikeTheRebuild)
{
    std::vector<L> lumps = {{"a", TYP_PALETTE, Bytes(768, 1)}, {"b", TYP_QPIC, Qpic(2, 3, 4)}};
    // Offsets and sizes are left unset, since BuildWad works them out from the data. Entry i of
    // one list belongs to entry i of the other. Here the data lands at 12 and 780 and the
    // directory at 794, with no padding between them.
    std::vector<WadLumpInfo> infos(2);
    std::vector<Bytes> datas;
    for (size_t i = 0; i < lumps.size(); ++i) {
        infos[i].SetName(lumps[i].name);
        infos[i].type = lumps[i].type;
        datas.push_back(lumps[i].data);
    }
    EXPECT_EQ(BuildWad(infos, datas), MakeWad(lumps));
}

TEST(WadArchive, WastedSpaceCountsOnlyDataInsideTheFile)
{
    TempDir dir;
    std::string path = dir / "w.wad";
    Bytes good = MakeWad({{"a", 0, Bytes(10, 1)}, {"b", 0, Bytes(10, 2)}}); // 96 bytes
    // Record a moved to 86 with 20 bytes: its data would end at 106, past the end of the file.
    // Its old 10 bytes at 12 are now used by nothing.
    Bytes b = good;
    SetU32(&b[good.size() - 64], 86);
    SetU32(&b[good.size() - 64 + 4], 20);
    TempDir::Write(path, b);
    // Header 12, lump b 10 and directory 64 add up to 86 of the 96 bytes. Counting the 20 bytes
    // claimed by a as well would give -10.
    EXPECT_EQ(WadArchive(path).GetWastedSpace(), 10);
    // Two records sharing their data never make the figure negative.
    b = good;
    SetU32(&b[good.size() - 32], 12); // b's data is a's
    SetU32(&b[good.size() - 32 + 4], 20); // and runs over both
    TempDir::Write(path, b);
    // Adding up the sizes gives 12 + 10 + 20 + 64 = 106 for a file of 96 bytes, so the plain
    // difference would be -10.
    EXPECT_EQ(WadArchive(path).GetWastedSpace(), 0);
    FileMessage msg;
    EXPECT_EQ(WadArchive(path).ExportEntry("missing", dir / "m.lmp", 0, nullptr, &msg), 0);
    EXPECT_EQ(msg.text, "There is no entry \"missing\" in the wad file.");
}

// A damaged archive lists what is sound and says what is not; one whose directory lies outside
// the file is refused.
TEST(WadArchive, DamagedDirectoriesAreSaid)
{
    const Bytes sound = MakeWad({{"a", 0x40, Bytes(8, 1)}, {"b", 0x40, Bytes(8, 2)}});
    const size_t records = sound.size() - 2 * kWadLumpSize;
    // Takes the archive by value, so each case damages its own copy, and calls can be nested to
    // damage two fields.
    auto withU32 = [](Bytes b, size_t at, uint32_t v) {
        SetU32(&b[at], v);
        return b;
    };
    const struct {
        const char* name;
        Bytes bytes;
        int result;
        std::vector<std::string> names;
        std::string text;
    } cases[] = {
        {"sound", sound, 1, {"a", "b"}, ""},
        {"count past the file", withU32(sound, 4, 0x7fffffff), 1, {"a", "b"},
            "The wad file is damaged: its header counts 2147483647 entries, but the file holds "
            "only 2; the others were skipped."},
        {"first entry outside", withU32(sound, records, 0xfffffff0), 1, {"a", "b"},
            "The wad file is damaged: the data of entry \"a\" lies outside the file."},
        {"both entries outside", withU32(withU32(sound, records, 4000), records + 32, 9000), 1,
            {"a", "b"},
            "The wad file is damaged: the data of 2 entries (the first \"a\") lies outside the "
            "file."},
        {"directory outside", withU32(sound, 8, 0x7fffffff), 0, {},
            "The wad file is damaged: its directory lies outside the file."},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir / "d.wad";
        TempDir::Write(path, c.bytes);
        std::vector<std::string> names;
        FileMessage msg;
        // Damaged entries are listed along with the sound ones, so they can still be chosen and
        // deleted; the result stays 1 and the damage is told in the message. Only a directory
        // outside the file gives 0. For that same damage Clean, Delete and ExportEntry say merely
        // that the file could not be opened.
        EXPECT_EQ(WadArchive(path).LoadDirectory(names, &msg), c.result);
        if (c.result) {
            EXPECT_EQ(names, c.names);
        }
        // For the sound archive the expected text is empty, which also checks that no warning is
        // given without cause.
        EXPECT_EQ(msg.text, c.text);
        if (!c.text.empty()) {
            EXPECT_EQ(msg.caption, path);
        }
    }
}
