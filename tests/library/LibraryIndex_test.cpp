/*
 * Checks the library index against the file it describes: reading fills an index with item
 * offsets, lengths, kinds and names, and insert, delete, rename and icon edits rewrite the file
 * and bring the index along. Most tests start from MakeThreeItems, make an edit through a File
 * object and let ExpectAgree compare the file, the index and a fresh read. The failure tests keep
 * the bytes and the index beforehand and demand both back unchanged. Others feed hand-built bytes
 * to the reader. The base fixture gives every test a fresh folder and clears the current icon
 * caches and the write hook.
 */
#include "LibraryFixture.h"
#include "support/WithoutRootOverride.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

using namespace libtest;

namespace {

// File objects are released through Destroy. Held in a unique_ptr, they are also released when an
// ASSERT leaves a test early.
struct LibraryFileDeleter {
    void operator()(File* f) const { f->Destroy(); }
};
using LibraryFilePtr = std::unique_ptr<File, LibraryFileDeleter>;

// Keep goes before an edit that is expected to fail and ExpectAsItWas after it. The edits need an
// index that matches the file on disk, so MakeThreeItems fills the index it is given from the very
// file it creates.
class LibraryIndexTest : public LibraryTestBase {
protected:
    // A library of three items made through the edits: "Door" (an object), an unnamed group and
    // "Torch" (a feature).
    void MakeThreeItems(const std::string& path, LibraryIndex& index)
    {
        ASSERT_EQ(WriteNewLibraryFile(path.c_str()), 0);
        ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        // This File lives only as long as the method; the index stays with the caller, who makes
        // another File for further edits.
        LibraryFilePtr file(LibraryFileObject(path));
        const char* kinds[3] = {"PRSM", "PGRP", "FEAT"};
        for (int i = 0; i < 3; ++i) {
            ChunkStream body(1);
            // The model chunks hold 20, 27 and 34 bytes counting up from 0, 10 and 20, so items
            // cannot be mistaken for one another and one of them has an odd length.
            MakeBody(body, kinds[i], 20 + 7 * i, uint8_t(10 * i));
            // An index equal to the count appends.
            ASSERT_EQ(index.InsertItem(file.get(), i, &body), 0);
        }
        // Item 1 is left without a name on purpose, so that tests have a null name to work with.
        ASSERT_EQ(index.RenameItem(file.get(), 0, "Door"), 0);
        ASSERT_EQ(index.RenameItem(file.get(), 2, "Torch"), 0);
    }

    // The defaulted comparison goes member by member, so a field added here is compared without
    // further work.
    struct Snapshot {
        std::vector<int32_t> offsets, lengths;
        std::vector<std::string> names;
        bool operator==(const Snapshot&) const = default;
    };
    static Snapshot Take(const LibraryIndex& index)
    {
        Snapshot s;
        for (int32_t i = 0; i < index.GetCount(); ++i) {
            s.offsets.push_back(index.GetItem(i)->GetOffset());
            s.lengths.push_back(index.GetItem(i)->GetLength());
            // A std::string cannot be made from a null pointer, so an unnamed item is recorded as
            // "-".
            s.names.push_back(index.GetItem(i)->GetName() ? index.GetItem(i)->GetName() : "-");
        }
        return s;
    }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            names.push_back(e.path().filename().string());
        // A directory iterator promises no order, and callers compare the whole list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The file and its index as they stand, to hold them to after edits that cannot be written.
    struct AsItWas {
        Bytes bytes;
        Snapshot index;
    };
    static AsItWas Keep(const std::string& path, const LibraryIndex& index)
    {
        return {ReadFileBytes(path), Take(index)};
    }
    // The file and the index are as they were, and the folder holds no other file.
    void ExpectAsItWas(const std::string& path, const LibraryIndex& index, const AsItWas& was) const
    {
        EXPECT_EQ(ReadFileBytes(path), was.bytes);
        EXPECT_EQ(Take(index), was.index);
        // This demands that the library is alone in the folder, which exposes a leftover temporary
        // file. A test using it must not keep other files there.
        EXPECT_EQ(FolderNames(), std::vector<std::string>{std::filesystem::path(path).filename()});
    }
};

TEST_F(LibraryIndexTest, ANewLibraryIsTwelveBytesAndReadsEmpty)
{
    const std::string path = Path("new.AMZ");
    ASSERT_EQ(WriteNewLibraryFile(path.c_str()), 0);
    // The length of 4 counts just the type word; the tag and the length field add the other 8
    // bytes.
    EXPECT_EQ(ReadFileBytes(path), Join({TagBytes("CAT "), Bytes{0, 0, 0, 4}, TagBytes("KCLP")}));
    LibraryIndex index;
    EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    EXPECT_EQ(index.GetCount(), 0);
}

TEST_F(LibraryIndexTest, ItemsAddedReadBackWithTheirKindsNamesAndBodies)
{
    const std::string path = Path("three.AMZ");
    LibraryIndex index;
    MakeThreeItems(path, index);
    ExpectAgree(path, index);
    LibraryIndex again;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &again), 0);
    ASSERT_EQ(again.GetCount(), 3);
    EXPECT_EQ(again.GetItem(0)->GetKind(), kLibraryKindObject);
    EXPECT_EQ(again.GetItem(1)->GetKind(), kLibraryKindGroup);
    EXPECT_EQ(again.GetItem(2)->GetKind(), kLibraryKindFeature);
    EXPECT_STREQ(again.GetItem(0)->GetName(), "Door");
    EXPECT_EQ(again.GetItem(1)->GetName(), nullptr);
    EXPECT_STREQ(again.GetItem(2)->GetName(), "Torch");
    // Each body comes back byte for byte (the name chunk added where the rename put it).
    LibraryFilePtr file(LibraryFileObject(path));
    ChunkStream body(1), copy(1);
    // Item 1 was made with 20 + 7 * 1 = 27 bytes from seed 10 and was not renamed, so its stored
    // body must equal a freshly made one.
    MakeBody(body, "PGRP", 27, 10);
    ASSERT_EQ(again.ReadItemBody(file.get(), 1, &copy), 0);
    EXPECT_EQ(streambytes::Contents(copy), streambytes::Contents(body));
}

TEST_F(LibraryIndexTest, ANineByteBodyTakesTwentyTwoBytes)
{
    const std::string path = Path("nine.AMZ");
    ASSERT_EQ(WriteNewLibraryFile(path.c_str()), 0);
    LibraryIndex index;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    ChunkStream body(1);
    body.SetMode(1);
    // Five bytes behind the kind word are too few for a chunk's 8-byte header, yet the item is
    // stored and ExpectAgree still reads the library back.
    uint8_t bytes[9] = {'P', 'R', 'S', 'M', 1, 2, 3, 4, 5};
    body.TransferBytes(bytes, 9);
    LibraryFilePtr file(LibraryFileObject(path));
    ASSERT_EQ(index.InsertItem(file.get(), 0, &body), 0);
    const Bytes b = ReadFileBytes(path);
    // 8 bytes of tag and length, 4 of type and the 9 of the body make 21, and a pad byte makes 22.
    EXPECT_EQ(b.size(), 12u + 22u);
    EXPECT_EQ(Get32(b, 4), 4u + 22u);
    // The length leaves out the header and the pad byte.
    EXPECT_EQ(Get32(b, 16), 21u - 8u) << "the FORM's data: type, kind and five bytes";
    // An item's offset points at its kind word: 12 bytes of CAT header, then 12 of FORM tag,
    // length and type. Its length counts from there, so it equals the size of the body.
    EXPECT_EQ(index.GetItem(0)->GetOffset(), 24);
    EXPECT_EQ(index.GetItem(0)->GetLength(), 9);
    ExpectAgree(path, index);
}

// Each edit moves exactly the items behind it, and the file reads back as the index says.
TEST_F(LibraryIndexTest, EachEditLeavesAFileThatReadsBack)
{
    struct Case {
        const char* name;
        // The edit also gets the three offsets from before it, to tell which items moved. An
        // ASSERT failing inside it leaves just the edit, and the common checks after it still run.
        std::function<void(LibraryIndex&, File*, const std::vector<int32_t>& before)> edit;
    };
    const std::vector<Case> cases = {
        {"insert at 0 moves every item",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>& before) {
                ChunkStream body(1);
                MakeBody(body, "PRSM", 30);
                ASSERT_EQ(index.InsertItem(file, 0, &body), 0);
                // The space an item takes in the file: its length plus 12 bytes of header, rounded
                // up to even. Lengths 9 and 10 both take 22 bytes, 11 takes 24.
                const int32_t size = (index.GetItem(0)->GetLength() + 13) & ~1;
                EXPECT_EQ(index.GetItem(0)->GetOffset(), 24);
                for (size_t i = 0; i < before.size(); ++i)
                    EXPECT_EQ(index.GetItem(int32_t(i) + 1)->GetOffset(), before[i] + size);
            }},
        {"insert in the middle",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>& before) {
                ChunkStream body(1);
                MakeBody(body, "FEAT", 3);
                ASSERT_EQ(index.InsertItem(file, 2, &body), 0);
                EXPECT_EQ(index.GetItem(0)->GetOffset(), before[0]);
                EXPECT_EQ(index.GetItem(1)->GetOffset(), before[1]);
                // The new item starts where the old item 2 stood and pushes that one back.
                EXPECT_EQ(index.GetItem(2)->GetOffset(), before[2]);
                EXPECT_GT(index.GetItem(3)->GetOffset(), before[2]);
            }},
        {"delete the last, then append where it was",
            [this](LibraryIndex& index, File* file, const std::vector<int32_t>& before) {
                // The file must shrink by exactly the item's padded size, so the size is read
                // before the deletion.
                const int64_t size = ReadFileBytes(Path("edit.AMZ")).size();
                const int32_t gone = (index.GetItem(2)->GetLength() + 13) & ~1;
                ASSERT_EQ(index.DeleteItem(file, 2), 0);
                EXPECT_EQ(int64_t(ReadFileBytes(Path("edit.AMZ")).size()), size - gone);
                EXPECT_EQ(index.GetItem(0)->GetOffset(), before[0]);
                EXPECT_EQ(index.GetItem(1)->GetOffset(), before[1]);
                ChunkStream body(1);
                MakeBody(body, "PRSM", 5);
                ASSERT_EQ(index.InsertItem(file, 2, &body), 0);
                EXPECT_EQ(index.GetItem(2)->GetOffset(), before[2]);
            }},
        {"delete the first",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>&) {
                ASSERT_EQ(index.DeleteItem(file, 0), 0);
                EXPECT_EQ(index.GetCount(), 2);
                EXPECT_EQ(index.GetItem(0)->GetOffset(), 24);
                // The unnamed group has moved to the front, so a null name shows that the right
                // item went.
                EXPECT_EQ(index.GetItem(0)->GetName(), nullptr);
            }},
        {"name an unnamed item: a chunk of 8 + 8 bytes",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>& before) {
                const int32_t length = index.GetItem(1)->GetLength();
                ASSERT_EQ(index.RenameItem(file, 1, "Pillar"), 0);
                // The chunk adds an 8-byte header and 8 bytes of data: the count, the six letters
                // of "Pillar" and a pad byte.
                EXPECT_EQ(index.GetItem(1)->GetLength(), length + 16);
                EXPECT_EQ(index.GetItem(2)->GetOffset(), before[2] + 16);
                EXPECT_STREQ(index.GetItem(1)->GetName(), "Pillar");
            }},
        {"five characters to nine and back",
            [this](LibraryIndex& index, File* file, const std::vector<int32_t>&) {
                const Bytes old = ReadFileBytes(Path("edit.AMZ"));
                const int32_t length = index.GetItem(2)->GetLength();
                ASSERT_EQ(index.RenameItem(file, 2, "Torches!!"), 0);
                // The count and "Torch" take 6 bytes, the count and "Torches!!" take 10, and
                // neither needs a pad.
                EXPECT_EQ(index.GetItem(2)->GetLength(), length + 4);
                EXPECT_EQ(ReadFileBytes(Path("edit.AMZ")).size(), old.size() + 4);
                ASSERT_EQ(index.RenameItem(file, 2, "Torch"), 0);
                // Renaming back gives the earlier file byte for byte, so the detour over the
                // longer name leaves nothing behind.
                EXPECT_EQ(ReadFileBytes(Path("edit.AMZ")), old);
            }},
        {"names of 255 and 254 characters take 256 bytes",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>&) {
                const int32_t length = index.GetItem(0)->GetLength(); // "Door": 6 data bytes
                ASSERT_EQ(index.RenameItem(file, 0, std::string(255, 'a').c_str()), 0);
                // "Door" takes 1 + 4 bytes and a pad, 6 in all. 255 letters and their count take
                // 256, which is 250 more; 254 letters need a pad byte and end at the same 256.
                EXPECT_EQ(index.GetItem(0)->GetLength(), length + 250);
                ASSERT_EQ(index.RenameItem(file, 0, std::string(254, 'b').c_str()), 0);
                EXPECT_EQ(index.GetItem(0)->GetLength(), length + 250);
                // A longer name keeps its first 255 characters.
                ASSERT_EQ(index.RenameItem(file, 0, std::string(300, 'c').c_str()), 0);
                EXPECT_EQ(std::string(index.GetItem(0)->GetName()), std::string(255, 'c'));
            }},
        {"duplicate: the copy of an item's body inserted behind it",
            [](LibraryIndex& index, File* file, const std::vector<int32_t>&) {
                ChunkStream clip(1);
                ASSERT_EQ(index.ReadItemBody(file, 0, &clip), 0);
                // The stream goes from ReadItemBody straight into InsertItem, with no seek or mode
                // change between. The body carries its NAME chunk along, so the copy is called
                // "Door" too.
                ASSERT_EQ(index.InsertItem(file, 1, &clip), 0);
                EXPECT_EQ(index.GetCount(), 4);
                EXPECT_EQ(index.GetItem(1)->GetLength(), index.GetItem(0)->GetLength());
                EXPECT_STREQ(index.GetItem(1)->GetName(), "Door");
                ChunkStream again(1);
                ASSERT_EQ(index.ReadItemBody(file, 1, &again), 0);
                EXPECT_EQ(streambytes::Contents(again), streambytes::Contents(clip));
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("edit.AMZ");
        // Each case starts from a new library under the same name, which the edits above rely on
        // when they read the file's size.
        std::filesystem::remove(path);
        LibraryIndex index;
        MakeThreeItems(path, index);
        std::vector<int32_t> before;
        for (int32_t i = 0; i < index.GetCount(); ++i)
            before.push_back(index.GetItem(i)->GetOffset());
        LibraryFilePtr file(LibraryFileObject(path));
        c.edit(index, file.get(), before);
        ExpectAgree(path, index);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"edit.AMZ"}) << "no temporary file left";
    }
}

// A write that fails, at its first block or in the middle, leaves the library and the index as
// they were, says so, and leaves no temporary file behind.
TEST_F(LibraryIndexTest, AFailedWriteLeavesTheOldFileByteForByte)
{
    struct Edit {
        const char* name;
        std::function<int(LibraryIndex&, File*)> run;
    };
    // The icon edit captures these pointers by reference, so the pictures are disposed of only
    // after the loop that runs the edits.
    K_Offscreen* colour = new K_Offscreen;
    K_Offscreen* mono = new K_Offscreen;
    const RECT frame = {0, 0, kIconSize, kIconSize};
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    ASSERT_EQ(colour->Init(&frame, 8, &white, 0, 0), 0);
    ASSERT_EQ(mono->Init(&frame, 1, &white, 0, 0), 0);
    const std::vector<Edit> edits = {
        {"insert",
            [](LibraryIndex& index, File* file) {
                ChunkStream body(1);
                MakeBody(body, "PRSM", 70000);
                return index.InsertItem(file, 1, &body);
            }},
        {"delete", [](LibraryIndex& index, File* file) { return index.DeleteItem(file, 1); }},
        {"rename", [](LibraryIndex& index, File* file) { return index.RenameItem(file, 1, "Arch"); }},
        {"icon",
            [&](LibraryIndex& index, File* file) {
                LibraryIcon icon;
                icon.colourPicture = colour;
                icon.monochromePicture = mono;
                icon.colourRect = icon.monochromeRect = frame;
                return index.WriteIcon(file, 0, icon);
            }},
    };
    // Static, so that the hook's lambda can use it without a capture.
    static int64_t failAt;
    // The hook makes a write fail once at least failAt bytes have gone out. It stays set after the
    // loop, and the fixture's TearDown removes it.
    LibraryWriteFailHook = [](int64_t written, int32_t) { return written >= failAt ? 1 : 0; };
    // 0 fails the first block. 65536 lets that many bytes out and fails partway through, which the
    // 80000-byte item makes possible for every edit.
    for (const int64_t at : {int64_t(0), int64_t(65536)}) {
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.name) + " failing at " + std::to_string(at));
            const std::string path = Path("edit.AMZ");
            std::filesystem::remove(path);
            LibraryIndex index;
            // Building the library goes through the same hook, so the limit must be out of reach
            // until the edit under test.
            failAt = INT64_MAX;
            MakeThreeItems(path, index);
            // A big item, so that the library is written in more than one block.
            ChunkStream big(1);
            MakeBody(big, "PGRP", 80000);
            LibraryFilePtr file(LibraryFileObject(path));
            ASSERT_EQ(index.InsertItem(file.get(), 3, &big), 0);
            const AsItWas was = Keep(path, index);
            // Cleared so that the comparison below finds exactly the one message raised by this
            // edit.
            PortAlerts().clear();
            failAt = at;
            EXPECT_EQ(e.run(index, file.get()), kLibraryWriteFailed);
            failAt = INT64_MAX;
            ExpectAsItWas(path, index, was);
            EXPECT_EQ(PortAlerts(), std::vector<std::string>{
                "Could not save the library \"edit.AMZ\".  It was left as it was."});
            ExpectAgree(path, index);
        }
    }
    colour->Dispose();
    mono->Dispose();
}

// The system itself refusing the bytes (a file size limit stands in for a full disk, and
// applies to every user, root included).
TEST_F(LibraryIndexTest, ADiskThatTakesNoMoreLeavesTheOldFile)
{
    const std::string path = Path("edit.AMZ");
    LibraryIndex index;
    MakeThreeItems(path, index);
    const AsItWas was = Keep(path, index);
    LibraryFilePtr file(LibraryFileObject(path));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write return an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit is the library's present size, so a rewrite fails only if it makes the file
    // larger. Both edits do: one adds an item, the other gives an unnamed item a name. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    small.rlim_cur = was.bytes.size();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ChunkStream body(1);
    MakeBody(body, "PRSM", 100);
    const int r = index.InsertItem(file.get(), 0, &body);
    const int renamed = index.RenameItem(file.get(), 1, "A much longer name than before");
    // The limit holds for the whole process, so it is lifted before any check can fail and report.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(r, kLibraryWriteFailed);
    EXPECT_EQ(renamed, kLibraryWriteFailed);
    ExpectAsItWas(path, index, was);
}

// A folder that takes no new file: its write permission taken away.
bool LibraryLockFolder(const std::string& folder, bool lock)
{
    std::error_code ec;
    // These permissions replace the old ones. Read and execute still allow listing the folder and
    // opening the library, but not creating, renaming or removing entries. Unlocking gives the
    // owner everything back, which TearDown needs to remove the folder.
    std::filesystem::permissions(folder,
        lock ? std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec
             : std::filesystem::perms::owner_all,
        ec);
    return !ec;
}

TEST_F(LibraryIndexTest, AnUnwritableFolderLeavesTheOldFile)
{
    const std::string path = Path("edit.AMZ");
    LibraryIndex index;
    MakeThreeItems(path, index);
    const AsItWas was = Keep(path, index);
    LibraryFilePtr file(LibraryFileObject(path));
    ASSERT_TRUE(LibraryLockFolder(folder_, true));
    ChunkStream body(1);
    MakeBody(body, "PRSM", 10);
    // Results are collected here and checked after the folder is unlocked.
    int deleted = 0, inserted = 0, renamed = 0;
    {
        // Root would write into the folder anyway: set that aside, as every other user lives.
        WithoutRootOverride asAnyUser;
        // The guard lives in a block of its own, so it ends before the folder is unlocked.
        EXPECT_TRUE(asAnyUser.Holds());
        deleted = index.DeleteItem(file.get(), 0);
        inserted = index.InsertItem(file.get(), 1, &body);
        renamed = index.RenameItem(file.get(), 2, "Locked");
    }
    ASSERT_TRUE(LibraryLockFolder(folder_, false));
    EXPECT_EQ(deleted, kLibraryWriteFailed);
    EXPECT_EQ(inserted, kLibraryWriteFailed);
    EXPECT_EQ(renamed, kLibraryWriteFailed);
    ExpectAsItWas(path, index, was);
}

// A file changed behind the index's back is not edited by what the index remembers.
TEST_F(LibraryIndexTest, AnEditOfAFileThatChangedIsRefused)
{
    const std::string path = Path("edit.AMZ");
    LibraryIndex index;
    MakeThreeItems(path, index);
    LibraryIndex other;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &other), 0);
    LibraryFilePtr file(LibraryFileObject(path));
    // Now `other` matches the file, while `index` still lists three items at their old places.
    ASSERT_EQ(other.DeleteItem(file.get(), 0), 0);
    const Bytes changed = ReadFileBytes(path);
    EXPECT_EQ(index.RenameItem(file.get(), 1, "Stale"), kLibraryOutOfStep);
    EXPECT_EQ(index.DeleteItem(file.get(), 0), kLibraryOutOfStep);
    ChunkStream body(1);
    MakeBody(body, "PRSM", 4);
    EXPECT_EQ(index.InsertItem(file.get(), 1, &body), kLibraryOutOfStep);
    EXPECT_EQ(ReadFileBytes(path), changed);
    // A file cut short is refused the same way.
    Bytes cut = changed;
    // Three bytes less leave the CAT's length pointing past the end of the file, which puts even
    // the up-to-date index out of step.
    cut.resize(cut.size() - 3);
    WriteFileBytes(path, cut);
    EXPECT_EQ(other.RenameItem(file.get(), 1, "Cut"), kLibraryOutOfStep);
    EXPECT_EQ(ReadFileBytes(path), cut);
    // The index is checked before the file: this file is cut and `index` is stale, yet the answer
    // is about item 7, which does not exist.
    EXPECT_EQ(index.RenameItem(file.get(), 7, "None"), kLibraryBadIndex);
}

TEST_F(LibraryIndexTest, CraftedFilesAreRefusedWithAClearError)
{
    // A bare image record; the cases below wrap it in a 'BMAP' chunk themselves.
    const Bytes good = IconRecord(kIconSize, kIconSize);
    const Bytes vers = Chunk("VERS", Bytes{1, 0, 0, 0});
    struct Case {
        const char* name;
        Bytes file;
        int result;
    };
    Bytes longCat = LibraryBytes({ItemBytes("PRSM", {vers})});
    // Lengths are big-endian, so byte 7 is the low byte of the CAT's length, which now claims 10
    // bytes more than the file has.
    longCat[7] += 10;
    Bytes longForm = LibraryBytes({ItemBytes("PRSM", {vers}), ItemBytes("PRSM", {vers})});
    // Byte 7 of the first FORM is the low byte of its length. 20 becomes 50, while 48 bytes are
    // left in the CAT behind that header, so the item ends two bytes too far.
    longForm[12 + 7] += 30; // the first FORM runs over the second and past the CAT
    Bytes negativeForm = LibraryBytes({ItemBytes("PRSM", {vers})});
    // Sets the top bit of the FORM's length, which makes it negative when read as a signed number.
    negativeForm[12 + 4] = 0x80;
    Bytes longName = Chunk("NAME", NameData("Door"));
    // Byte 8 is the name's own count, just behind the chunk header: it claims 200 letters in a
    // chunk of 6 bytes.
    longName[8] = 200;
    Bytes badRecord = good;
    // Width, height, depth and flags take 8 bytes, then come four bytes of row length, of which
    // this is the lowest.
    badRecord[11] = 3; // rows of 3 bytes for a 50-pixel row of 8 bits
    // The results fall into groups: a file or chunk that does not belong here is no library, a
    // length or count that does not fit is damage, a group with the wrong number or without its
    // tables is a bad group. Pictures of another size get the icon cache's own code, and records
    // that cannot be decoded give -1.
    const std::vector<Case> cases = {
        {"empty file", Bytes{}, kLibraryNotLibrary},
        {"another chunk first", Chunk("FORM", TagBytes("KCLP")), kLibraryNotLibrary},
        {"not a chunk at all", Bytes{'h', 'e', 'l', 'l', 'o'}, kLibraryNotLibrary},
        {"CAT longer than the file", longCat, kLibraryDamaged},
        {"CAT of no type", Chunk("CAT ", Bytes{}), kLibraryDamaged},
        {"item longer than the CAT", longForm, kLibraryDamaged},
        {"item of negative length", negativeForm, kLibraryDamaged},
        {"another chunk among the items", LibraryBytes({Chunk("PRSM", Bytes{1, 2})}),
            kLibraryNotLibrary},
        {"bytes in the CAT that make no chunk", Chunk("CAT ", Join({TagBytes("KCLP"), Bytes{1, 2, 3}})),
            kLibraryDamaged},
        {"name past its chunk", LibraryBytes({ItemBytes("PRSM", {longName})}), kLibraryDamaged},
        {"icon group of three", LibraryBytes({ItemBytes("PRSM", {IconChunk(3, {})})}),
            kLibraryBadGroup},
        {"colour group without its tables",
            LibraryBytes({ItemBytes("PRSM", {Chunk("CGRP", Bytes{0, 0, 0, 2})})}), kLibraryBadGroup},
        {"icon of 40 by 40",
            LibraryBytes({ItemBytes("PRSM",
                {IconChunk(2, {Chunk("BMAP", IconRecord(40, 40)), Chunk("BMAP", good)})})}),
            kIconCacheWrongSize},
        {"icon of 50 by 60",
            LibraryBytes({ItemBytes("PRSM",
                {IconChunk(2, {Chunk("BMAP", good), Chunk("BMAP", IconRecord(50, 60))})})}),
            kIconCacheWrongSize},
        {"icon record of impossible rows",
            LibraryBytes({ItemBytes("PRSM", {IconChunk(2, {Chunk("BMAP", badRecord)})})}), -1},
        {"icon record cut short",
            LibraryBytes({ItemBytes("PRSM",
                {IconChunk(2, {Chunk("BMAP", Bytes(good.begin(), good.end() - 100))})})}),
            -1},
    };
    IconCache colour, mono;
    const RECT frame = {0, 0, kIconSize, kIconSize};
    ASSERT_EQ(colour.Create(4, 8, frame), 0);
    ASSERT_EQ(mono.Create(4, 1, frame), 0);
    // Every file is read twice, since icons go into pictures of their own without current caches
    // and into slots with them.
    for (const bool caches : {false, true}) {
        SetCurrentIconCaches(caches ? &colour : nullptr, caches ? &mono : nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (caches ? " (into caches)" : ""));
            const std::string path = Path("crafted.AMZ");
            WriteFileBytes(path, c.file);
            LibraryIconList list;
            const int r = ReadLibraryFile(path.c_str(), &list);
            EXPECT_EQ(r, c.result) << LibraryResultText(r);
            if (r != 0) {
                // An unknown number such as 12345 gets a general text; a code used here must have
                // its own.
                EXPECT_STRNE(LibraryResultText(r), LibraryResultText(12345)) << "a message of its own";
            }
            // In the 50 by 60 case the first icon is good and is read before the second is
            // refused, so its slot has to be counted back as well.
            EXPECT_EQ(colour.GetCount(), 0) << "no slot kept for a refused icon";
            EXPECT_EQ(mono.GetCount(), 0);
            // Counting back does not free a slot, so Reset is what returns both caches to slot 0
            // for the next case.
            colour.Reset();
            mono.Reset();
        }
    }
    // The caches are locals of this test, so they must not stay current once it ends.
    SetCurrentIconCaches(nullptr, nullptr);
}

// Every prefix of a good library is refused, whichever byte it stops at.
TEST_F(LibraryIndexTest, EveryTruncationIsRefused)
{
    const std::string path = Path("whole.AMZ");
    LibraryIndex index;
    MakeThreeItems(path, index);
    const Bytes whole = ReadFileBytes(path);
    // Stops one byte short of the whole file, which is the good one. A prefix that ends neatly
    // between two items is refused too, because the CAT's length still names the full size.
    for (size_t n = 0; n < whole.size(); ++n) {
        WriteFileBytes(Path("cut.AMZ"), Bytes(whole.begin(), whole.begin() + long(n)));
        LibraryIconList list;
        EXPECT_NE(ReadLibraryFile(Path("cut.AMZ").c_str(), &list), 0) << n << " bytes";
    }
}

// Reading tells the progress window the file's name and the position after each item.
TEST_F(LibraryIndexTest, ReadingMovesTheProgressWindowItemByItem)
{
    const std::string name = "A gallery of very many rooms and halls.AMZ";
    const std::string path = Path(name);
    LibraryIndex index;
    // Built before the hooks are set, so that the reading done here is not recorded.
    MakeThreeItems(path, index);
    // Static for the capture-free hooks below, and therefore emptied first in case the test runs
    // again in the same process.
    static std::vector<std::string> calls;
    calls.clear();
    LibraryProgress.open = [](const char* message, const char* line, int32_t total) {
        calls.push_back(std::string("open ") + message + " / " + line + " / " + std::to_string(total));
    };
    LibraryProgress.step = [](int32_t position) { calls.push_back("step " + std::to_string(position)); };
    LibraryProgress.close = [] { calls.push_back("close"); };
    LibraryIndex again;
    const int r = ReadLibraryFile(path.c_str(), &again);
    // Put back before the first ASSERT, so that a failure cannot leave these hooks in place for
    // other tests.
    LibraryProgress = LibraryProgressHooks();
    ASSERT_EQ(r, 0);
    // The long name is shown as its first 29 characters, the trailing space included, and three
    // dots. The total is the size of the file in bytes.
    std::vector<std::string> want = {"open Kelbor Gridwork / Reading A gallery of very many rooms ... / "
        + std::to_string(ReadFileBytes(path).size())};
    for (int32_t i = 0; i < index.GetCount(); ++i) {
        const LibraryItem* item = index.GetItem(i);
        // Offset minus 12 is where the item's FORM starts, and adding its padded size gives the
        // position behind it. An item at offset 24 with length 9 would report 12 + 22 = 34. The
        // last step therefore equals the total.
        want.push_back("step " + std::to_string(item->GetOffset() - 12 + ((item->GetLength() + 13) & ~1)));
    }
    want.push_back("close");
    EXPECT_EQ(calls, want);
}

TEST_F(LibraryIndexTest, OtherTypesReadAsNothing)
{
    const Bytes vers = Chunk("VERS", Bytes{1, 0, 0, 0});
    const std::string path = Path("types.AMZ");
    // A CAT of another type is an empty library.
    WriteFileBytes(path, LibraryBytes({ItemBytes("PRSM", {vers})}, "ABCD"));
    // Used for both reads; the second replaces what the first left.
    LibraryIndex index;
    EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    EXPECT_EQ(index.GetCount(), 0);
    // An item FORM of another type is passed over; the kind word is kept as found.
    WriteFileBytes(path, LibraryBytes({ItemBytes("PRSM", {vers}, "ABCD"), ItemBytes("ZZZZ", {vers})}));
    EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    ASSERT_EQ(index.GetCount(), 1);
    EXPECT_EQ(index.GetItem(0)->GetKind(), MakeTag("ZZZZ"));
    // The CAT header takes 12 bytes, the skipped item 12 of header and 16 of kind word and 'VERS'
    // chunk, and 12 more lead to the kind word of the item kept.
    EXPECT_EQ(index.GetItem(0)->GetOffset(), 12 + 12 + 16 + 12);
}

// Icons read into the current caches, or into pictures of the item's own, with the colour
// tables an item may carry for them.
TEST_F(LibraryIndexTest, IconsReadIntoCachesOrOwnPictures)
{
    const Bytes red = IconRecord(kIconSize, kIconSize, 0xFF0000);
    const Bytes blue = IconRecord(kIconSize, kIconSize, 0x0000FF);
    const std::string path = Path("icons.AMZ");
    WriteFileBytes(path,
        LibraryBytes({ItemBytes("PRSM", {Chunk("NAME", NameData("Red")),
                          IconChunk(2, {Chunk("BMAP", red), Chunk("BMAP", blue)})}),
            ItemBytes("PRSM", {IconChunk(2, {Chunk("BMAP", blue), Chunk("BMAP", red)})})}));
    {
        // No caches are current here, so the item gets a picture of its own and its cache pointer
        // stays null.
        LibraryIconList list;
        ASSERT_EQ(ReadLibraryFile(path.c_str(), &list), 0);
        ASSERT_EQ(list.GetCount(), 2);
        auto* item = static_cast<LibraryIconItem*>(list.GetItem(0));
        ASSERT_TRUE(item->HasIcon());
        const LibraryIcon& icon = item->GetIcon();
        EXPECT_EQ(icon.colourCache, nullptr);
        ASSERT_NE(icon.colourPicture, nullptr);
        EXPECT_EQ(icon.colourPicture->GetWidth(), kIconSize);
        EXPECT_EQ(icon.colourPicture->GetPixel(25, 25).red >> 8, 0xFF);
        EXPECT_EQ(icon.colourPicture->GetPixel(25, 25).blue >> 8, 0);
        // IconChunk fills the fifteen words with 1 to 15, so each triple shows its place: the
        // camera position is the second, spare2 the fifth.
        EXPECT_EQ(icon.cameraPosition, (LibraryTriple{4, 5, 6}));
        EXPECT_EQ(icon.spare2, (LibraryTriple{13, 14, 15}));
    }
    IconCache colour, mono;
    const RECT frame = {0, 0, kIconSize, kIconSize};
    // Caches of one slot, so that the second item's icons make both strips grow.
    ASSERT_EQ(colour.Create(1, 8, frame), 0);
    ASSERT_EQ(mono.Create(1, 1, frame), 0);
    SetCurrentIconCaches(&colour, &mono);
    // Declared after the caches, so it is destroyed before them; its items point into their
    // strips.
    LibraryIconList list;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &list), 0);
    // Being current matters only while reading: the items remember their cache themselves, as the
    // checks below show.
    SetCurrentIconCaches(nullptr, nullptr);
    EXPECT_EQ(colour.GetCount(), 2);
    EXPECT_EQ(colour.GetCapacity(), 2) << "the strip grew for the second icon";
    const LibraryIcon& second = static_cast<LibraryIconItem*>(list.GetItem(1))->GetIcon();
    EXPECT_EQ(second.colourCache, &colour);
    EXPECT_EQ(second.colourPicture, colour.GetStrip());
    EXPECT_EQ(second.colourRect.top, kIconSize);
    EXPECT_EQ(colour.GetStrip()->GetPixel(10, 10).red >> 8, 0xFF) << "slot 0: the first item's";
    EXPECT_EQ(colour.GetStrip()->GetPixel(10, 60).blue >> 8, 0xFF) << "slot 1: the second item's";
}

// An item's own colour tables serve the icons read after them.
TEST_F(LibraryIndexTest, AnItemsColourTablesColourItsIcons)
{
    // Every pixel is index 2, the third colour of the tables below, which is green. Black or white
    // would point to a wrong index.
    const Bytes record = TablelessImageRecord(kIconSize, kIconSize, 2);
    const Bytes group = ColourTableGroup(2, {0x000000u, 0xFFFFFFu, 0x00FF00u});
    const std::string path = Path("tables.AMZ");
    WriteFileBytes(path, LibraryBytes({ItemBytes("PRSM", {Chunk("CGRP", group),
                                          IconChunk(2, {Chunk("BMAP", record), Chunk("BMAP", record)})})}));
    LibraryIconList list;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &list), 0);
    const LibraryIcon& icon = static_cast<LibraryIconItem*>(list.GetItem(0))->GetIcon();
    ASSERT_NE(icon.colourPicture, nullptr);
    const RGB16 p = icon.colourPicture->GetPixel(3, 3);
    EXPECT_EQ(p.red >> 8, 0);
    EXPECT_EQ(p.green >> 8, 0xFF);
    // Without the tables the same record has no colours to read with.
    WriteFileBytes(path, LibraryBytes({ItemBytes("PRSM", {IconChunk(2, {Chunk("BMAP", record)})})}));
    // The list has just read an item with tables, so this also shows that tables do not carry over
    // from one read to the next.
    EXPECT_EQ(ReadLibraryFile(path.c_str(), &list), -1);
}

// A stored icon reads back as it was drawn, with its camera; one of the same size replaces it
// without moving anything.
TEST_F(LibraryIndexTest, WrittenIconsReadBack)
{
    const std::string path = Path("icon.AMZ");
    LibraryIconList index;
    {
        // A plain index is enough to build the file; the icon list then reads it from disk.
        LibraryIndex plain;
        MakeThreeItems(path, plain);
    }
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    const RECT frame = {0, 0, kIconSize, kIconSize};
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    K_Offscreen colour, mono;
    ASSERT_EQ(colour.Init(&frame, 8, &white, 0, 0), 0);
    ASSERT_EQ(mono.Init(&frame, 1, &white, 0, 0), 0);
    // Colours the picture holds exactly: its own palette's, or a spread of values.
    int n = 0;
    const uint32_t* table = colour.GetColourTable(&n);
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            // The pattern steps through the palette by 1 along a row and by 3 down a column, so
            // swapped axes or shifted rows show up as wrong pixels.
            const uint32_t c = table && n > 0 ? table[(x + 3 * y) % n]
                                              : uint32_t(x * 5) << 16 | uint32_t(y * 5) << 8 | uint32_t((x ^ y) & 0xFF);
            colour.SetPixel(x, y, RGB16{uint16_t((c >> 16 & 0xFF) * 257), uint16_t((c >> 8 & 0xFF) * 257),
                                      uint16_t((c & 0xFF) * 257)});
            // A chessboard: pixels where x and y differ in parity are black.
            if ((x ^ y) & 1)
                mono.SetPixel(x, y, RGB16{0, 0, 0});
        }
    LibraryIcon icon;
    icon.colourPicture = &colour;
    icon.monochromePicture = &mono;
    icon.colourRect = icon.monochromeRect = frame;
    icon.centre = {1, -2, 3};
    // Values such as -400 and 255 would not survive being stored as a signed byte.
    icon.cameraPosition = {-400, 500, 600};
    icon.cameraOrientation = {0, 64, 255};
    LibraryFilePtr file(LibraryFileObject(path));
    const int32_t second = index.GetItem(1)->GetOffset();
    ASSERT_EQ(index.WriteIcon(file.get(), 0, icon), 0);
    ExpectAgree(path, index);
    const int32_t moved = index.GetItem(1)->GetOffset();
    // The icon chunk is new to item 0, so item 1 is pushed back.
    EXPECT_GT(moved, second);

    LibraryIconList again;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &again), 0);
    EXPECT_STREQ(again.GetItem(0)->GetName(), "Door");
    const LibraryIcon& read = static_cast<LibraryIconItem*>(again.GetItem(0))->GetIcon();
    EXPECT_EQ(read.centre, icon.centre);
    EXPECT_EQ(read.cameraPosition, icon.cameraPosition);
    EXPECT_EQ(read.cameraOrientation, icon.cameraOrientation);
    ASSERT_NE(read.colourPicture, nullptr);
    ASSERT_NE(read.monochromePicture, nullptr);
    // Mismatches are counted, so a bad picture gives one failure and not thousands. Colours are
    // compared at full depth, the monochrome picture by the high byte of red.
    int wrong = 0;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const RGB16 a = colour.GetPixel(x, y), b = read.colourPicture->GetPixel(x, y);
            const RGB16 m = mono.GetPixel(x, y), k = read.monochromePicture->GetPixel(x, y);
            wrong += a.red != b.red || a.green != b.green || a.blue != b.blue;
            wrong += (m.red >> 8) != (k.red >> 8);
        }
    EXPECT_EQ(wrong, 0);

    // The same icon again, now from cache slots: the same size, so nothing moves.
    IconCache colourCache, monoCache;
    ASSERT_EQ(colourCache.Create(2, 8, frame), 0);
    ASSERT_EQ(monoCache.Create(2, 1, frame), 0);
    // Add turns these frames into the rectangles of the slots it filled, which the cached icon
    // then refers to.
    RECT c = frame, m = frame;
    ASSERT_EQ(colourCache.Add(&colour, &c, SRCCOPY), 0);
    ASSERT_EQ(monoCache.Add(&mono, &m, SRCCOPY), 0);
    LibraryIcon cached = icon;
    cached.colourPicture = colourCache.GetStrip();
    cached.monochromePicture = monoCache.GetStrip();
    cached.colourCache = &colourCache;
    cached.monochromeCache = &monoCache;
    cached.colourRect = c;
    cached.monochromeRect = m;
    const Bytes before = ReadFileBytes(path);
    ASSERT_EQ(index.WriteIcon(file.get(), 0, cached), 0);
    EXPECT_EQ(index.GetItem(1)->GetOffset(), moved);
    // An icon of equal size replaces the old one in place, so the whole file can be compared and
    // not just the offset.
    EXPECT_EQ(ReadFileBytes(path), before) << "the same pixels from a slot store the same bytes";
    // An icon outside the slots in use writes nothing, though the item shows it.
    cached.colourRect = RECT{0, kIconSize, kIconSize, 2 * kIconSize};
    // Slot 1 exists in the strip of two, but only slot 0 has been filled.
    EXPECT_EQ(index.WriteIcon(file.get(), 0, cached), kIconCacheNotSlot);
    EXPECT_EQ(ReadFileBytes(path), before);
    // The item in memory has taken the refused icon while the file keeps the old one. A caller
    // must not expect a failed WriteIcon to leave the item's icon as it was.
    EXPECT_EQ(static_cast<LibraryIconItem*>(index.GetItem(0))->GetIcon().colourRect.top, kIconSize);
    // An icon of another size is not stored.
    K_Offscreen small;
    const RECT smallFrame = {0, 0, 40, 40};
    ASSERT_EQ(small.Init(&smallFrame, 8, &white, 0, 0), 0);
    LibraryIcon wrongSize = icon;
    wrongSize.colourPicture = &small;
    EXPECT_EQ(index.WriteIcon(file.get(), 0, wrongSize), kIconCacheWrongSize);
    EXPECT_EQ(ReadFileBytes(path), before);
    // The item still refers to locals of this test. The index is declared before them and so
    // destroyed after them, which is why the icon is taken away first.
    static_cast<LibraryIconItem*>(index.GetItem(0))->TakeIcon();
}

// A new name goes after the last 'VERS', a new icon after the last 'VERS' or 'NAME', before the
// first chunk of their own kind, else after the kind word; one already there is replaced where it
// stands. Nothing else in the file changes, and the items behind follow.
TEST_F(LibraryIndexTest, NamesAndIconsGoWhereTheItemKeepsThem)
{
    const Bytes vers = Chunk("VERS", Bytes{1, 0, 0, 0});
    const Bytes door = Chunk("NAME", NameData("Door"));
    const Bytes arch = Chunk("NAME", NameData("Arch"));
    const Bytes model = Chunk("PRSM", Bytes{1, 2, 3, 4, 5});
    // An icon chunk whose group holds no records still reads, and is enough to mark the place to
    // be replaced.
    const Bytes stored = IconChunk(2, {});
    const Bytes written; // stands for the icon the edit writes
    struct Case {
        const char* name;
        // Chooses the edit: true writes the icon, false renames the item to "Arch".
        bool icon;
        std::vector<Bytes> before, after;
    };
    // The two orders tell replacing from inserting: in "name replaced before a later version" the
    // name stays in front of the model, although a new one would go behind the last 'VERS'.
    const std::vector<Case> cases = {
        {"name after the version", false, {vers, model}, {vers, arch, model}},
        {"name after the kind word", false, {model}, {arch, model}},
        {"name after the last version", false, {vers, model, vers, model},
            {vers, model, vers, arch, model}},
        {"name replaced where it stands", false, {door, vers, model}, {arch, vers, model}},
        {"name replaced before a later version", false, {vers, door, model, vers},
            {vers, arch, model, vers}},
        {"icon after the name", true, {vers, door, model}, {vers, door, written, model}},
        {"icon after the version", true, {vers, model}, {vers, written, model}},
        {"icon after the kind word", true, {model}, {written, model}},
        {"icon after a version behind the model", true, {door, model, vers},
            {door, model, vers, written}},
        {"icon replaced where it stands", true, {vers, stored, door, model},
            {vers, written, door, model}},
    };
    const RECT frame = {0, 0, kIconSize, kIconSize};
    const RGB16 white = {0xFFFF, 0xFFFF, 0xFFFF};
    K_Offscreen colour, mono;
    ASSERT_EQ(colour.Init(&frame, 8, &white, 0, 0), 0);
    ASSERT_EQ(mono.Init(&frame, 1, &white, 0, 0), 0);
    LibraryIcon icon;
    icon.colourPicture = &colour;
    icon.monochromePicture = &mono;
    icon.colourRect = icon.monochromeRect = frame;
    icon.cameraPosition = {7, 8, 9};
    // One item on each side of the edited one, so that the comparison of the whole file also
    // covers what must stay and what must move.
    const Bytes first = ItemBytes("PRSM", {vers, door, model});
    const Bytes last = ItemBytes("FEAT", {vers, model});
    // ItemBytes takes an initializer list, which cannot be made from a vector, so this builds the
    // same FORM from the chunks of a case.
    auto item = [](const std::vector<Bytes>& chunks) {
        Bytes data = Join({TagBytes("KCLP"), TagBytes("PGRP")});
        for (const Bytes& c : chunks)
            data.insert(data.end(), c.begin(), c.end());
        return Chunk("FORM", data);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("place.AMZ");
        WriteFileBytes(path, LibraryBytes({first, item(c.before), last}));
        LibraryIndex index;
        ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        LibraryFilePtr file(LibraryFileObject(path));
        ASSERT_EQ(
            c.icon ? index.WriteIcon(file.get(), 1, icon) : index.RenameItem(file.get(), 1, "Arch"),
            0);
        const Bytes result = ReadFileBytes(path);
        // The icon's bytes are the writer's own: taken from where they must stand.
        std::vector<Bytes> after = c.after;
        // Where the edited item's first chunk must stand: behind the CAT header, the first item
        // and 16 bytes of tag, length, type and kind.
        size_t at = 12 + first.size() + 16;
        for (Bytes& chunk : after) {
            // An empty entry marks the icon. Its tag and length are checked here and its bytes are
            // copied from the result, so this test proves the place and not the picture.
            if (chunk.empty()) {
                ASSERT_LE(at + 8, result.size());
                ASSERT_EQ(
                    std::string(result.begin() + ptrdiff_t(at), result.begin() + ptrdiff_t(at + 4)),
                    "KRIF");
                // The header plus the data rounded up to even: a length of 5 would take 8 + 6
                // bytes.
                const size_t size = 8 + ((Get32(result, at + 4) + 1) & ~1u);
                ASSERT_LE(at + size, result.size());
                chunk.assign(result.begin() + ptrdiff_t(at), result.begin() + ptrdiff_t(at + size));
            }
            // Walks the expected layout, not the file's own, so an icon put elsewhere fails the
            // tag check.
            at += chunk.size();
        }
        EXPECT_EQ(result, LibraryBytes({first, item(after), last}));
        ExpectAgree(path, index);
        // In the icon cases the item keeps its old name or has none, so there is nothing to
        // compare.
        if (!c.icon) {
            EXPECT_STREQ(index.GetItem(1)->GetName(), "Arch");
        }
    }
}

} // namespace
