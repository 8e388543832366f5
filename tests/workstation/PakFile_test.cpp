/*
 * Makes and unpacks PACK archives in temporary folders, calling the functions directly with no
 * window in between. The packs come either from CreatePak run on a folder of files or from
 * MakePak, which builds them byte by byte so that single fields can then be spoiled. Results are
 * checked through PakDirectory, the raw bytes and the files on disk, and refusals through
 * FileMessage and the counts in PakExtractStats. Several tests need a file system that tells
 * letter case apart and allows symbolic links.
 */
#include "workstation/formats/PakFile.h"
#include "formats/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A pack built by hand: entries (name, contents) in order, directory behind the data.
Bytes MakePak(const std::vector<std::pair<std::string, std::string>>& entries)
{
    // The header's two numbers, at bytes 4 and 8, stay zero until the data has been laid down. As
    // the header is already in `pak`, its size at each turn is the position of the next entry.
    Bytes pak = {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes dir;
    for (const auto& [name, data] : entries) {
        PutPakEntry(dir, name, uint32_t(pak.size()), uint32_t(data.size()));
        PutBytes(pak, data.data(), data.size());
    }
    // Must run before the directory is appended, while the size of `pak` is still the directory's
    // position. For entries "a" and "b" of one byte each, the data lies at 12 and 13 and the
    // directory at 14, 128 bytes long.
    SetU32(pak.data() + 4, uint32_t(pak.size()));
    SetU32(pak.data() + 8, uint32_t(dir.size()));
    pak.insert(pak.end(), dir.begin(), dir.end());
    return pak;
}

std::string Text(const std::string& path)
{
    Bytes b = TempDir::Read(path);
    return std::string(b.begin(), b.end());
}

// Keeps the folders and files an extraction reports, in the order of the calls.
struct RecordingSink : PakExtractSink {
    std::vector<std::string> dirs, files;
    void CheckForDirectory(const std::string& p) override { dirs.push_back(p); }
    void CheckForFile(const std::string& p) override { files.push_back(p); }
};

} // namespace

TEST(PakFile, EmptyDirectoryMakesTwelveBytePack)
{
    TempDir dir;
    std::string pack = CreatePak(dir.path().string() + "/", true);
    EXPECT_EQ(pack, dir / "Pak0.pak");
    // The directory position is 12 and its length 0: an empty directory right behind the header
    // still makes a valid pack.
    EXPECT_EQ(TempDir::Read(pack), (Bytes{'P', 'A', 'C', 'K', 12, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(IsValidPak(pack));
    // Compared as a whole, so a missing permission fails as well as an extra one.
    EXPECT_EQ(fs::status(pack).permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
            | fs::perms::others_read);
}

TEST(PakFile, CreateThenExtractRoundTrip)
{
    TempDir src, dst;
    TempDir::Write(src / "Maps/Start.bsp", Bytes{'b', 's', 'p'});
    TempDir::Write(src / "progs.dat", Bytes(5000, 0x5a));
    TempDir::Write(src / "gfx/sub/empty.lmp", Bytes{});
    // Pak0 and Pak1 are taken, so the new pack must be Pak2. That Pak7 exists does not matter: the
    // first free number counts, not the one after the highest.
    TempDir::Write(src / "Pak0.pak", MakePak({{"old.txt", "old"}}));
    TempDir::Write(src / "Pak1.pak", MakePak({}));
    TempDir::Write(src / "Pak7.pak", Bytes{'j', 'u', 'n', 'k'}); // named so, but no pack
    TempDir::Write(src / "maps/Pak3.pak", MakePak({})); // below the top: someone else's
    FileMessage msg;
    std::string pack = CreatePak(src.path().string(), true, &msg);
    ASSERT_EQ(pack, src / "Pak2.pak");
    // The packs made in the folder before are entries like any file; the message says where
    // the new one went.
    EXPECT_EQ(msg.text, "The pack was written to " + pack + ".");
    EXPECT_EQ(msg.caption, pack);

    PakDirectory d;
    ASSERT_EQ(d.Load(pack), kPakOk);
    std::set<std::string> names;
    // Data begins right behind the header, and each entry must start where the one before it
    // ended.
    uint32_t expected = kPakHeaderSize;
    for (const PakDirEntry& e : d.Entries()) {
        names.insert(e.name);
        EXPECT_EQ(e.filepos, expected) << "data packed without gaps, in directory order";
        expected += e.filelen;
    }
    EXPECT_EQ(names,
        (std::set<std::string>{"maps/start.bsp", "progs.dat", "gfx/sub/empty.lmp", "pak0.pak",
            "pak1.pak", "pak7.pak", "maps/pak3.pak"}));
    EXPECT_EQ(names.count("pak2.pak"), 0u) << "the new pack is not an entry of itself";
    Bytes raw = TempDir::Read(pack);
    // After the loop `expected` is the end of the data, which is where the directory has to begin.
    EXPECT_EQ(GetU32(raw.data() + 4), expected);
    // Seven entries of 64 bytes make a directory of 448 bytes, and the file ends with it.
    EXPECT_EQ(GetU32(raw.data() + 8), 7u * 64);
    EXPECT_EQ(raw.size(), expected + 7u * 64);

    RecordingSink sink;
    PakExtractStats stats;
    ASSERT_EQ(PakUnpack(pack, dst.path().string() + "/", &sink, nullptr, &stats), 1);
    EXPECT_EQ(stats.written, 7);
    EXPECT_EQ(Text(dst / "maps/start.bsp"), "bsp");
    // The name was stored in lower case, so Pak0.pak comes back as pak0.pak; its bytes are
    // untouched.
    EXPECT_EQ(TempDir::Read(dst / "pak0.pak"), MakePak({{"old.txt", "old"}}));
    EXPECT_EQ(TempDir::Read(dst / "pak1.pak"), MakePak({}));
    EXPECT_EQ(TempDir::Read(dst / "progs.dat"), Bytes(5000, 0x5a));
    // An entry without data must still make a file.
    EXPECT_TRUE(fs::is_regular_file(dst / "gfx/sub/empty.lmp"));
    EXPECT_EQ(TempDir::Read(dst / "pak7.pak"), (Bytes{'j', 'u', 'n', 'k'}));
    EXPECT_EQ(sink.files.size(), 7u);
    EXPECT_NE(std::find(sink.dirs.begin(), sink.dirs.end(), dst / "maps"), sink.dirs.end());
}

TEST(PakFile, CaseKeptWithoutLowerCaseFlag)
{
    TempDir src;
    // Capitals in both the folder and the file name, since lower-casing would change either.
    TempDir::Write(src / "Maps/Start.BSP", Bytes{1});
    std::string pack = CreatePak(src.path().string(), false);
    PakDirectory d;
    ASSERT_EQ(d.Load(pack), kPakOk);
    ASSERT_EQ(d.Entries().size(), 1u);
    EXPECT_EQ(d.Entries()[0].name, "Maps/Start.BSP");
}

TEST(PakFile, NamesLongerThanTheFieldAreLeftOutAndNamed)
{
    TempDir src;
    // 30 + 1 + 25 = 56 characters, with the slash counted. The next name is one longer and must be
    // left out rather than cut.
    std::string fits = std::string(30, 'a') + "/" + std::string(25, 'b'); // 56: fills the field
    std::string tooLong = std::string(30, 'a') + "/" + std::string(26, 'c'); // 57
    TempDir::Write(src / fits, Bytes{1});
    TempDir::Write(src / tooLong, Bytes{2});
    TempDir::Write(src / "short.txt", Bytes{3});
    FileMessage msg;
    std::vector<std::string> leftOut;
    std::string pack = CreatePak(src.path().string(), true, &msg, &leftOut);
    ASSERT_FALSE(pack.empty());
    EXPECT_EQ(leftOut, std::vector<std::string>{tooLong});
    EXPECT_NE(msg.text.find(tooLong), std::string::npos) << msg.text;
    EXPECT_EQ(msg.caption, pack);
    PakDirectory d;
    ASSERT_EQ(d.Load(pack), kPakOk);
    std::set<std::string> names;
    for (const PakDirEntry& e : d.Entries())
        names.insert(e.name);
    // The 56-character name is stored whole, without a terminator; no cut name is stored.
    EXPECT_EQ(names, (std::set<std::string>{fits, "short.txt"}));
    Bytes raw = TempDir::Read(pack);
    // The header, one byte for each of the two stored files, and two records of 64 bytes: 142 in
    // all.
    EXPECT_EQ(raw.size(), 12u + 2 + 2 * 64);
    // Nothing left out: the message says only where the pack went.
    TempDir plain;
    TempDir::Write(plain / "a.txt", Bytes{1});
    msg = {};
    std::string second = CreatePak(plain.path().string(), true, &msg);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(msg.text, "The pack was written to " + second + ".");
}

// With lower-casing on, Dup.txt and dup.txt (or Maps/a.bsp and maps/a.bsp) would be stored under
// one name twice, and the game finds only one of them: the first is stored, the others are left
// out and named with the file whose name they share. Without lower-casing all are stored.
TEST(PakFile, NamesThatMeetOnceLowerCasedAreStoredOnceAndTheOthersNamed)
{
    // These are five separate files only where the file system tells letter case apart.
    TempDir src;
    TempDir::Write(src / "Dup.txt", Bytes{'U'});
    TempDir::Write(src / "dup.txt", Bytes{'l'});
    TempDir::Write(src / "Maps/a.bsp", Bytes{'M'});
    TempDir::Write(src / "maps/a.bsp", Bytes{'m'});
    TempDir::Write(src / "maps/b.bsp", Bytes{'b'});
    FileMessage msg;
    std::string pack = CreatePak(src.path().string(), true, &msg);
    ASSERT_FALSE(pack.empty());
    PakDirectory d;
    ASSERT_EQ(d.Load(pack), kPakOk);
    // A vector and not a set, so a name stored twice would show.
    std::vector<std::string> names;
    for (const PakDirEntry& e : d.Entries())
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"dup.txt", "maps/a.bsp", "maps/b.bsp"}));
    Bytes raw = TempDir::Read(pack);
    // The data starts at byte 12. U and M come from Dup.txt and Maps/a.bsp, so those were met
    // first and kept, and b is from maps/b.bsp.
    EXPECT_EQ(std::string(raw.begin() + 12, raw.begin() + 15), "UMb") << "the first of each kept";
    EXPECT_EQ(msg.text,
        "The pack was written to " + pack
            + ".\nThese files were left out of the pack: in lower case their names are those of "
              "files already in it."
              "\ndup.txt (the same name as Dup.txt)"
              "\nmaps/a.bsp (the same name as Maps/a.bsp)");
    // Otherwise the pack just made would be packed as a sixth entry, and the count below would be
    // wrong.
    fs::remove(pack);
    msg = {};
    pack = CreatePak(src.path().string(), false, &msg);
    ASSERT_EQ(d.Load(pack), kPakOk);
    EXPECT_EQ(d.Entries().size(), 5u);
    EXPECT_EQ(msg.text, "The pack was written to " + pack + ".");
}

// A file too large for the format's 32-bit offsets stops the pack with that said, and no pack
// is left behind.
TEST(PakFile, AFileBeyondThePackLimitIsNamedAndNoPackIsLeft)
{
    TempDir src;
    TempDir::Write(src / "small.txt", Bytes{1});
    {
        // The stream is a temporary, so the file is closed by the end of the statement, before its
        // size is changed.
        std::ofstream(src / "huge.dat").put('x');
    }
    // 5 * 2^30 is 5,368,709,120, the number in the message. The cast is needed because the shift
    // would overflow a 32-bit int.
    fs::resize_file(src / "huge.dat", uint64_t(5) << 30); // sparse: no 5 GiB written
    FileMessage msg;
    EXPECT_EQ(CreatePak(src.path().string(), true, &msg), "");
    EXPECT_EQ(msg.text,
        "huge.dat is 5,368,709,120 bytes: with it the pack would pass 4 GB (4,294,967,295 "
        "bytes), the most a pack can hold.");
    // Lists the whole folder, so a temporary file left under some other name would be noticed too.
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(src.path()))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"huge.dat", "small.txt"})) << "no pack, no part of one";
}

// Packing the same folder again and again: each pack holds the folder's files and the packs
// made before it, whole, like any file, and never itself.
TEST(PakFile, APackHoldsThePacksMadeBeforeItButNotItself)
{
    TempDir src;
    TempDir::Write(src / "progs.dat", Bytes(100, 7));
    // Pak0 holds progs.dat alone, Pak1 holds progs.dat and Pak0, and Pak2 holds progs.dat, Pak0
    // and Pak1.
    for (int n = 0; n < 3; ++n) {
        std::string pack = CreatePak(src.path().string(), false);
        ASSERT_EQ(pack, src / ("Pak" + std::to_string(n) + ".pak"));
        PakDirectory d;
        ASSERT_EQ(d.Load(pack), kPakOk);
        const Bytes raw = TempDir::Read(pack);
        std::map<std::string, Bytes> entries;
        // Cut out of the raw bytes by position and length, so the comparison covers the contents
        // as well as the names.
        for (const PakDirEntry& e : d.Entries())
            entries[e.name] = Bytes(raw.begin() + e.filepos, raw.begin() + e.filepos + e.filelen);
        std::map<std::string, Bytes> want{{"progs.dat", Bytes(100, 7)}};
        for (int older = 0; older < n; ++older) {
            const std::string name = "Pak" + std::to_string(older) + ".pak";
            want[name] = TempDir::Read(src / name);
        }
        EXPECT_EQ(entries, want) << pack;
    }
}

TEST(PakFile, DirectoriesThatAreNotWholeRecordsBehindTheHeaderAreRefused)
{
    TempDir dir;
    // Entry a's data is at 12, b's at 13 and the directory at 14, 142 bytes in all. The cases
    // below each start from this layout, except the one with 72-byte records.
    Bytes good = MakePak({{"a", "1"}, {"b", "2"}});
    uint32_t dirofs = GetU32(good.data() + 4);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    Bytes b = good;
    // 130 is no multiple of 64. The two bytes added next make the file 144 long, so that 14 + 130
    // still fits and only the odd length can be the reason for refusal.
    SetU32(b.data() + 8, 130);
    b.resize(b.size() + 2);
    cases.push_back({"directory of 130 bytes", b});
    // Another game's pack: 72-byte records (name, position, length, two more fields).
    b = Bytes{'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 'x'};
    Bytes rec(72, 0);
    std::memcpy(rec.data(), "x.txt", 5);
    // Position and length sit at 56 and 60 as in a 64-byte record; only the length of the record
    // gives it away.
    SetU32(rec.data() + 56, 12);
    SetU32(rec.data() + 60, 1);
    // Taken before the record is appended, so it is 13, right behind the single data byte.
    SetU32(b.data() + 4, uint32_t(b.size()));
    SetU32(b.data() + 8, 72);
    b.insert(b.end(), rec.begin(), rec.end());
    cases.push_back({"72-byte records", b});
    b = good;
    // Offset 0 with 64 bytes is one whole record inside the file, so only the overlap with the
    // header is wrong.
    SetU32(b.data() + 4, 0);
    SetU32(b.data() + 8, 64);
    cases.push_back({"directory at offset 0", b});
    b = good;
    // From 4 the directory's 128 bytes end at 132, still inside the 142, but its first 8 bytes are
    // the header's.
    SetU32(b.data() + 4, 4);
    cases.push_back({"directory inside the header", b});
    b = good;
    // The second record starts 64 bytes into the directory, and its position field is 56 further
    // on.
    SetU32(b.data() + dirofs + 64 + 56, 8); // entry b's data inside the header
    cases.push_back({"entry inside the header", b});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pack = dir / "x.pak";
        TempDir::Write(pack, c.bytes);
        PakDirectory d;
        // Parse works on bytes in memory and Load on the file; both must give the same verdict.
        EXPECT_EQ(d.Parse(c.bytes.data(), c.bytes.size()), kPakBadDirectory);
        EXPECT_EQ(d.Load(pack), kPakBadDirectory);
        EXPECT_TRUE(d.Entries().empty());
        EXPECT_FALSE(IsValidPak(pack));
        std::string out = dir / "out";
        fs::create_directories(out);
        FileMessage msg;
        // One bad entry refuses the whole pack here: in the last case entry a is in order, yet it
        // is not written either.
        EXPECT_EQ(PakUnpack(pack, out, nullptr, &msg), 0);
        EXPECT_EQ(msg.text, "Not a valid pack archive file.");
        EXPECT_EQ(msg.caption, pack);
        EXPECT_TRUE(fs::is_empty(out));
    }
    // An empty entry at offset 0 overlaps nothing, and an empty directory may sit anywhere.
    Bytes empty = MakePak({{"e", ""}});
    // The header's number at 4 leads to the first record, and 56 bytes into that is the entry's
    // position.
    SetU32(empty.data() + GetU32(empty.data() + 4) + 56, 0);
    PakDirectory d;
    EXPECT_EQ(d.Parse(empty.data(), empty.size()), kPakOk);
    Bytes none = MakePak({});
    SetU32(none.data() + 4, 0);
    EXPECT_EQ(d.Parse(none.data(), none.size()), kPakOk);
}

TEST(PakFile, ExtractFolderAndFile)
{
    TempDir dir;
    std::string pack = dir / "x.pak";
    TempDir::Write(pack,
        MakePak({{"maps/a.bsp", "A"}, {"maps/b/c.bsp", "C"}, {"mapsx/d.bsp", "D"}, {"top.cfg", "T"},
            {"top.cfg", "T2"}}));
    std::string out = dir / "out";
    fs::create_directory(out);
    // The slash matters: mapsx/d.bsp starts with the same four letters but belongs to another
    // folder. The files keep the folder's name and land in out/maps.
    ASSERT_EQ(PakExtractFolder(pack, "maps/", out), 1);
    EXPECT_EQ(Text(out + "/maps/a.bsp"), "A");
    EXPECT_EQ(Text(out + "/maps/b/c.bsp"), "C");
    EXPECT_FALSE(fs::exists(out + "/mapsx"));
    ASSERT_EQ(PakExtractFile(pack, "top.cfg", out), 1);
    EXPECT_EQ(Text(out + "/top.cfg"), "T"); // first match only
    // All entries: the second top.cfg is a clash, reported and not written over the first.
    PakExtractStats stats;
    // Three of these files are already in the folder from the calls above and are written again
    // without counting as clashes. Only a name repeated within the pack is one, so five entries
    // give four written and one clash.
    ASSERT_EQ(PakUnpack(pack, out, nullptr, nullptr, &stats), 1);
    EXPECT_EQ(Text(out + "/top.cfg"), "T");
    EXPECT_EQ(stats.written, 4);
    EXPECT_EQ(stats.clashes, 1);
    EXPECT_EQ(stats.clashNames, std::vector<std::string>{"top.cfg"});
}

TEST(PakFile, NamesDifferingInCaseAreExtractedEachUnderItsOwnName)
{
    TempDir dir;
    std::string pack = dir / "c.pak";
    TempDir::Write(pack,
        MakePak({{"Readme.txt", "mixed"}, {"README.TXT", "upper"}, {"Maps/a.bsp", "A"},
            {"maps/a.bsp", "a"}}));
    std::string out = dir / "out";
    fs::create_directory(out);
    // A third spelling of the same name. It must neither be replaced nor keep the other two from
    // being written.
    TempDir::Write(out + "/readme.txt", Bytes{'o', 'l', 'd'}); // there before: another file
    PakExtractStats stats;
    ASSERT_EQ(PakUnpack(pack, out, nullptr, nullptr, &stats), 1);
    EXPECT_EQ(stats.written, 4);
    EXPECT_EQ(stats.clashes, 0);
    EXPECT_EQ(Text(out + "/Readme.txt"), "mixed");
    EXPECT_EQ(Text(out + "/README.TXT"), "upper");
    EXPECT_EQ(Text(out + "/readme.txt"), "old");
    EXPECT_EQ(Text(out + "/Maps/a.bsp"), "A");
    EXPECT_EQ(Text(out + "/maps/a.bsp"), "a");
    // The listed folder spelled with backslashes and another letter case is still that folder.
    std::string spelled = (dir / "OUT") + "\\";
    std::replace(spelled.begin(), spelled.end(), '/', '\\');
    // Emptied first, so that the files found below can come only from the second call.
    fs::remove_all(out);
    fs::create_directory(out);
    ASSERT_EQ(PakUnpack(pack, spelled, nullptr, nullptr, &stats), 1);
    // Four again and not eight: the same `stats` is passed twice, and each call counts anew.
    EXPECT_EQ(stats.written, 4);
    EXPECT_EQ(Text(out + "/README.TXT"), "upper");
    EXPECT_EQ(Text(out + "/Maps/a.bsp"), "A");
}

TEST(PakFile, TraversalNamesAndLinksAreNeverWrittenOutside)
{
    TempDir dir;
    std::string out = dir / "out";
    std::string outside = dir / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    // The entry linked/y.cfg has an ordinary name, but this link would carry it out of the folder.
    fs::create_directory_symlink(outside, out + "/linked");
    std::string pack = dir / "evil.pak";
    TempDir::Write(pack,
        MakePak({
            {"../x.cfg", "1"},
            {"maps\\..\\..\\x.cfg", "2"},
            {"/abs.cfg", "3"},
            {"C:x.cfg", "4"},
            {"a//b.cfg", "5"},
            {"linked/y.cfg", "6"},
            {"", "7"},
            {"ok.cfg", "8"},
        }));
    PakExtractStats stats;
    // Still 1, although seven of the eight entries are not written: refused entries are counted,
    // not treated as a failed run.
    ASSERT_EQ(PakUnpack(pack, out, nullptr, nullptr, &stats), 1);
    EXPECT_EQ(stats.written, 1);
    // Refused by name alone: the two that climb with "..", the one from the root, the one with a
    // drive letter, the one with an empty part and the empty name. linked/y.cfg passes that test
    // and is counted as a write failure instead.
    EXPECT_EQ(stats.unsafeNames, 6);
    EXPECT_EQ(stats.writeFailures, 1);
    EXPECT_EQ(Text(out + "/ok.cfg"), "8");
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(dir / "x.cfg"));
    EXPECT_FALSE(fs::exists("/abs.cfg"));
}

TEST(PakFile, MalformedPacksAreRefusedAndNothingIsWritten)
{
    TempDir dir;
    std::string out = dir / "out";
    fs::create_directory(out);
    // 12 bytes of header, 5 of data and 64 of directory: 81 in all, with the directory at 17.
    Bytes good = MakePak({{"a.txt", "hello"}});
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short", Bytes{'P', 'A', 'C'}});
    cases.push_back({"not a pack", Bytes(20, 0)});
    Bytes bigDir = good;
    // A multiple of 64, so it is the size and not an odd length that must be refused.
    SetU32(bigDir.data() + 8, 0xFFFFFFC0u);
    cases.push_back({"huge directory", bigDir});
    Bytes farDir = good;
    // Added in 32 bits, this offset and the length of 64 would wrap round to 48, which lies inside
    // the file. The check has to be made without that wrap.
    SetU32(farDir.data() + 4, 0xFFFFFFF0u);
    cases.push_back({"directory past the end", farDir});
    // 71 bytes are left while the directory still claims to end at 81.
    Bytes truncated(good.begin(), good.end() - 10);
    cases.push_back({"truncated", truncated});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pack = dir / "bad.pak";
        TempDir::Write(pack, c.bytes);
        FileMessage msg;
        EXPECT_EQ(PakUnpack(pack, out, nullptr, &msg), 0);
        EXPECT_EQ(msg.text, "Not a valid pack archive file.");
        EXPECT_EQ(msg.caption, pack);
        EXPECT_FALSE(IsValidPak(pack));
    }
    FileMessage msg;
    // A pack that cannot be opened gets a message of its own, apart from one that is no pack.
    EXPECT_EQ(PakUnpack(dir / "missing.pak", out, nullptr, &msg), 0);
    EXPECT_EQ(msg.text, "Couldn't open pak file.");
    // An entry whose data lies outside the pack is passed over.
    Bytes outside = good;
    // The length field is 60 bytes into the record. The directory itself is still whole, so the
    // pack is accepted and only this entry is skipped.
    SetU32(outside.data() + GetU32(outside.data() + 4) + 60, 0x7FFFFFFF);
    TempDir::Write(dir / "bad.pak", outside);
    PakExtractStats stats;
    EXPECT_EQ(PakUnpack(dir / "bad.pak", out, nullptr, nullptr, &stats), 1);
    EXPECT_EQ(stats.badEntries, 1);
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(IsValidPak(dir / "missing.pak"));
}

TEST(PakFile, CreationDoesNotFollowLinks)
{
    TempDir src, outside;
    TempDir::Write(outside / "secret.txt", Bytes{'s'});
    TempDir::Write(src / "real.txt", Bytes{'r'});
    fs::create_directory_symlink(outside.path(), src.path() / "linkdir");
    fs::create_symlink(outside.path() / "secret.txt", src.path() / "link.txt");
    std::string pack = CreatePak(src.path().string(), true);
    PakDirectory d;
    ASSERT_EQ(d.Load(pack), kPakOk);
    // Neither link.txt nor linkdir/secret.txt is packed: links to files and to folders are both
    // left out.
    ASSERT_EQ(d.Entries().size(), 1u);
    EXPECT_EQ(d.Entries()[0].name, "real.txt");
    // A folder that does not exist gives an empty path, as the pack that would pass 4 GB does.
    EXPECT_EQ(CreatePak((src / "missing"), true), "");
}
