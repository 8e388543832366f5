/*
 * Builds file references as FPTH chunks on memory streams and checks what File::Transfer writes
 * and reads, then turns to the folder listing and its sorted insertion. P, W and Chunk put the
 * expected bytes together by hand, so the format is checked independently of the code that writes
 * it. For reading, Resolve loads such bytes into a fresh File with a given base file; the files on
 * disk and the answer in Dialog() then decide which path comes out. Files made with new end in
 * Destroy or DestroyFileList.
 */
#include "platform/FileRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "FileTestFolder.h"

namespace {

// The bytes are copied by length, so zeros inside a chunk survive. An empty stream gives an empty
// string without asking its buffer for item 0.
std::string StreamText(ChunkStream& s)
{
    int32_t size = 0;
    s.GetSize(&size);
    return size > 0 ? std::string(static_cast<char*>(s.GetBuffer()->ItemPtr(0)), size_t(size)) : "";
}

// One length byte, then the text without a terminator: P("C") is 01 43. The text must not exceed
// 255 characters, or the length no longer fits.
std::string P(const std::string& text) { return std::string(1, char(text.size())) + text; }

// Two bytes, high byte first. W(400) is 01 90, and a negative value gives its two's complement:
// W(-3) is FF FD.
std::string W(int v) { return std::string{char((v >> 8) & 0xFF), char(v & 0xFF)}; }

std::string Chunk(const std::string& tag, const std::string& body)
{
    uint32_t n = uint32_t(body.size());
    std::string out = tag + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + body;
    // The pad byte makes the chunk even but is not counted in its length: "abc" states 3 and takes
    // up 4 bytes after the header.
    if (n & 1)
        out += '\0';
    return out;
}

// The files of a list of File pointers, in its order.
std::vector<File*> FilesOf(DynArray* list)
{
    std::vector<File*> files(size_t(list->GetCount()));
    for (int32_t i = 0; i < list->GetCount(); i++)
        list->GetItem(i, &files[size_t(i)]);
    return files;
}

std::string BaseName(const File* f)
{
    char base[256];
    f->GetBaseName(base);
    return base;
}

class FileRefTest : public FileTestFolder {
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        // Set after the base SetUp, which has saved g_fileSystem by then, so TearDown brings the
        // earlier limit back.
        g_fileSystem.maxNameLength = 255;
    }
    // The path need not exist, which lets tests name Windows paths and files that are on no disk.
    // The caller ends the File with Destroy.
    File* At(const std::string& path)
    {
        File* f = new File(kFileNamed, 0, 0, nullptr, nullptr);
        PathRecord r;
        r.Set(path.c_str());
        f->SetPathRecord(&r);
        return f;
    }
    // Writes the reference of target (with base or not) and answers the stream's bytes.
    std::string Written(File* target)
    {
        // A stream made with 1 is in writing mode, so Transfer stores the reference. The same call
        // loads one when the mode is 0.
        ChunkStream s(1);
        EXPECT_EQ(target->Transfer(&s), 0);
        return StreamText(s);
    }
    // Reads a reference from the bytes into a fresh file with the base and answers its path.
    std::string Resolve(const std::string& bytes, File* base, File** out = nullptr)
    {
        ChunkStream s(1);
        // The bytes go in while the stream is still writing. Only then is it switched to reading
        // and rewound; without the Seek, Transfer would start behind the reference.
        s.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
        s.SetMode(0);
        s.Seek(0);
        File* f = new File(kFileNamed, 0, 0, nullptr, nullptr);
        // The base must be in place before Transfer, because the search for the file happens
        // during the read and starts the relative part from the base's folder.
        f->SetBaseFile(base);
        EXPECT_EQ(f->Transfer(&s), 0);
        char path[kPathCapacity];
        f->GetFullPath(path);
        // With out given, the File passes to the caller, who has to destroy it. Otherwise only the
        // path outlives the call.
        if (out != nullptr)
            *out = f;
        else
            f->Destroy();
        return path;
    }
};

TEST_F(FileRefTest, WindowsExampleWritesAbsoluteAndRelativeParts)
{
    File* texture = At("C:\\Maps\\Textures\\wall.wad");
    File* document = At("C:\\Maps\\level.gwx");
    texture->SetBaseFile(document);
    // After the name comes the count of folders, 3, and the folders from the innermost outwards,
    // the drive letter last. The relative part follows: 0 steps up from the document's folder,
    // then 1 folder down, Textures.
    std::string expected = Chunk("FPTH",
        P("wall.wad") + W(3) + P("Textures") + P("Maps") + P("C") + W(0) + W(1) + P("Textures"));
    EXPECT_EQ(Written(texture), expected);
    texture->SetBaseFile(nullptr);
    // Without a base the body ends after a single zero word. That makes 9 + 2 + 9 + 5 + 2 + 2 = 29
    // bytes, so Chunk adds a pad byte here, while the 40 bytes above need none.
    EXPECT_EQ(Written(texture),
        Chunk("FPTH", P("wall.wad") + W(3) + P("Textures") + P("Maps") + P("C") + W(0)));
    texture->Destroy();
    document->Destroy();
}

TEST_F(FileRefTest, ComponentsCompareWithCase)
{
    File* texture = At("/x/Documentz/t.wad");
    File* document = At("/x/Documents/d.gwx");
    texture->SetBaseFile(document);
    std::string bytes = Written(texture);
    // The two folders differ only in their last letter and must not be taken for the same one: 1
    // step up to x, then 1 folder down into Documentz.
    std::string tail = W(1) + W(1) + P("Documentz");
    // The comparison leaves out the very last byte, which is the chunk's pad.
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size() - 1, tail.size()), tail);
    texture->Destroy();
    document->Destroy();
}

// One stored reference is resolved over and over while the disk changes under it, so that each
// step rules out the sources before it. The steps build on one another and must keep their order.
TEST_F(FileRefTest, ResolutionOrder)
{
    // The absolute path first.
    WriteBytes("Maps/Textures/wall.wad", "w");
    File* texture = At(Path("Maps/Textures/wall.wad"));
    File* document = At(Path("Maps/level.gwx"));
    texture->SetBaseFile(document);
    std::string bytes = Written(texture);
    EXPECT_EQ(Resolve(bytes, document), Path("Maps/Textures/wall.wad"));

    // Moved together: the relative part finds it below the base file's new folder.
    std::filesystem::rename(Path("Maps"), Path("Work"));
    // The rename makes the stored absolute path stale. One folder down from Work, the new base
    // folder, still leads to the file.
    File* moved = At(Path("Work/level.gwx"));
    File* resolved = nullptr;
    EXPECT_EQ(Resolve(bytes, moved, &resolved), Path("Work/Textures/wall.wad"));
    EXPECT_EQ(resolved->GetType(), MakeTag("WAD"));
    EXPECT_EQ(resolved->GetFileKind(), kFileNamed);
    resolved->Destroy();

    // Beside the base file.
    WriteBytes("Else/wall.wad", "w");
    File* beside = At(Path("Else/level.gwx"));
    std::filesystem::remove_all(Path("Work"));
    // Else has no Textures folder, so the relative part fails as well and the file next to
    // level.gwx is taken.
    EXPECT_EQ(Resolve(bytes, beside), Path("Else/wall.wad"));

    // Then the dialog, whose choice stays with the file.
    WriteBytes("Picked/other.wad", "w");
    File* nowhere = At(Path("Nowhere/level.gwx"));
    int dialogs = 0;
    Dialog() = [&](FileDialogRequest* r) {
        dialogs++;
        // The dialog opens with the pattern of the stored name's type, not with the name that was
        // not found.
        EXPECT_STREQ(r->fileName, "*.WAD");
        std::strcpy(r->fileName, Path("Picked/other.wad").c_str());
        return int(kDialogOk);
    };
    File* chosen = nullptr;
    EXPECT_EQ(Resolve(bytes, nowhere, &chosen), Path("Picked/other.wad"));
    // These bytes still carry the stale Maps path. They must go into the same File, since the
    // choice is held there and not in the stream.
    ChunkStream again(1);
    again.TransferBytes(bytes.data(), int32_t(bytes.size()));
    again.SetMode(0);
    again.Seek(0);
    EXPECT_EQ(chosen->Transfer(&again), 0);
    EXPECT_EQ(dialogs, 1) << "a chosen path is kept for later reads";
    char path[kPathCapacity];
    chosen->GetFullPath(path);
    EXPECT_EQ(std::string(path), Path("Picked/other.wad"));
    chosen->Destroy();

    // Cancelled and without a textures folder: the bare name.
    Dialog() = nullptr;
    // With Dialog() empty the hook answers kDialogCancel. The name then comes back without a
    // folder, whether or not there is a base file.
    EXPECT_EQ(Resolve(bytes, nowhere), "wall.wad");
    EXPECT_EQ(Resolve(bytes, nullptr), "wall.wad");
    for (File* f : {texture, document, moved, beside, nowhere})
        f->Destroy();
}

TEST_F(FileRefTest, StoredWindowsReferenceResolvesByItsRelativePart)
{
    std::string bytes = Chunk("FPTH",
        P("WALL.WAD") + W(3) + P("Textures") + P("Work") + P("D") + W(0) + W(1) + P("Textures"));
    WriteBytes("Work/TEXTURES/wall.wad", "w");
    File* document = At(Path("Work/level.gwx"));
    std::string found = Resolve(bytes, document);
    // The answer keeps the spelling of the reference, Textures/WALL.WAD, although the disk has
    // TEXTURES/wall.wad.
    EXPECT_EQ(found, Path("Work/Textures/WALL.WAD"));
    File* check = At(found);
    EXPECT_EQ(check->Exists(), 0) << "the case-insensitive lookup finds the stored spelling";
    check->Destroy();
    document->Destroy();
}

TEST_F(FileRefTest, TexturesFolderBesideTheProgramIsTheLastResort)
{
    char program[kPathCapacity];
    ProgramDirectory(program);
    // The folder name is appended directly, so ProgramDirectory has to answer with a slash at its
    // end.
    std::string textures = std::string(program) + "textures/";
    std::filesystem::create_directories(textures);
    // This file lies in the program's real folder, not in the test's own. The process id keeps
    // parallel runs apart, and the test removes the file itself.
    std::string name = "fallback_" + std::to_string(::getpid()) + ".wad";
    FILE* f = std::fopen((textures + name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::string bytes = Chunk("FPTH", P(name) + W(2) + P("gone") + P("") + W(0));
    // The stored folder does not exist, there is no base file and the dialog hook cancels, which
    // leaves only the textures folder.
    EXPECT_EQ(Resolve(bytes, nullptr), textures + name);
    std::filesystem::remove(textures + name);
}

TEST_F(FileRefTest, DamagedReferencesNameNothing)
{
    File* base = At(Path("level.gwx"));
    // Refused are a name with a slash in it, a folder called "..", a count of 400 with one folder
    // behind it, a count of -3, and a body that ends before the count.
    std::string cases[] = {
        Chunk("FPTH", P("../../etc/passwd") + W(0) + W(0)),
        Chunk("FPTH", P("a/b.wad") + W(0) + W(0)),
        Chunk("FPTH", P("ok.wad") + W(400) + P("x")),
        Chunk("FPTH", P("ok.wad") + W(-3)),
        Chunk("FPTH", P("ok.wad") + W(1) + P("..") + W(0)),
        Chunk("FPTH", P("ok.wad")),
    };
    for (const std::string& bytes : cases) {
        ChunkStream s(1);
        s.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size()));
        s.SetMode(0);
        s.Seek(0);
        File f(kFileNamed, 0, 0, nullptr, nullptr);
        // A name set beforehand shows that a refused reference leaves the File alone, even where
        // its own name, ok.wad, could be read.
        f.SetName("kept");
        f.SetBaseFile(base);
        EXPECT_NE(f.Transfer(&s), 0);
        char name[256];
        f.GetBaseName(name);
        EXPECT_STREQ(name, "kept");
    }
    // Other chunks first are skipped; no reference at all changes nothing.
    std::string other = Chunk("XXXX", "abc") + Chunk("FPTH", P("a.wad") + W(0) + W(0));
    // The XXXX body has 3 bytes, so FPTH is found only if the pad byte is skipped too.
    EXPECT_EQ(Resolve(other, nullptr), "a.wad");
    base->Destroy();
}

TEST_F(FileRefTest, ListingPutsTheFirstNameFirstAndSortsTheRest)
{
    for (const char* n :
        {"delta.wad", "Bravo.WAD", "alpha.wad", "first.wad", "charlie.wad", "x.txt", "echo.wad"})
        WriteBytes(std::string("list/") + n, "w");
    PathRecord folderRecord;
    folderRecord.Set(Path("list").c_str());
    DynArray* list = DynArray::Create(0, sizeof(File*), 4);
    // Six of the seven files are WADs. "FIRST" matches first.wad without its extension and in
    // another case, and moves it ahead of alpha.
    EXPECT_EQ(ListFilesOfType(&folderRecord, "FIRST", MakeTag("WAD"), list), 6);
    std::string names;
    for (File* f : FilesOf(list)) {
        names += BaseName(f) + " ";
        EXPECT_EQ(f->GetType(), MakeTag("WAD"));
    }
    EXPECT_EQ(names, "first alpha Bravo charlie delta echo ");
    // This ends the Files but not the list, which is used again below and needs its own Destroy.
    DestroyFileList(list);
    // A null list is an error and gives -1; a type without files is none and gives 0.
    EXPECT_EQ(ListFilesOfType(&folderRecord, nullptr, MakeTag("WAD"), nullptr), -1);
    EXPECT_EQ(ListFilesOfType(&folderRecord, nullptr, MakeTag("ZZZ"), list), 0);
    list->Destroy();
}

TEST_F(FileRefTest, SortedInsertKeepsOrder)
{
    DynArray* list = DynArray::Create(0, sizeof(File*), 4);
    // The order makes insertions fall at the front (c, a), at the end (x, z) and in between (k,
    // b).
    const char* names[] = {"m", "c", "x", "a", "k", "b", "z", "d", "e", "y", "f"};
    for (const char* n : names) {
        File* f = new File(kFileNamed, 0, 0, nullptr, nullptr);
        f->SetName(n);
        // The first File is appended directly, as the search is used here on a list with at least
        // one item. FindSortedInsertPos also inserts: nothing else adds the ten later names.
        if (list->GetCount() == 0)
            list->Append(&f);
        else
            FindSortedInsertPos(list, &f, 0);
    }
    std::string order;
    for (File* f : FilesOf(list))
        order += BaseName(f);
    EXPECT_EQ(order, "abcdefkmxyz");
    // A count of 0 shows that the insertions left no lock on the list behind.
    EXPECT_EQ(list->GetLockCount(), 0);
    DestroyFileList(list);
    list->Destroy();
}

// A name that passes the case-sensitive test against the last name ("Zoo" sorts before "mango"
// by character code) but sorts after it without regard to case goes behind it.
TEST_F(FileRefTest, SortedInsertOrdersMixedCaseWithoutRegardToCase)
{
    DynArray* list = DynArray::Create(0, sizeof(File*), 4);
    // The index is the place in the list as it stands at that moment. Zoo lands at 2 behind apple
    // and mango; Banana then goes to 1 and pushes mango to 2 and Zoo to 3.
    const struct {
        const char* name;
        int index;
    } inserts[] = {{"mango", 1}, {"Zoo", 2}, {"Banana", 1}, {"Cherry", 2}, {"Apricot", 1}};
    File* first = new File(kFileNamed, 0, 0, nullptr, nullptr);
    first->SetName("apple");
    list->Append(&first);
    for (const auto& c : inserts) {
        File* f = new File(kFileNamed, 0, 0, nullptr, nullptr);
        f->SetName(c.name);
        EXPECT_EQ(FindSortedInsertPos(list, &f, 0), c.index) << c.name;
    }
    std::string order;
    for (File* f : FilesOf(list))
        order += BaseName(f) + " ";
    EXPECT_EQ(order, "apple Apricot Banana Cherry mango Zoo ");
    DestroyFileList(list);
    list->Destroy();
}

} // namespace
