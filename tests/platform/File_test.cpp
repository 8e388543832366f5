/*
 * Runs File against a real folder: names and extensions, bytes and chunks, the choice of a file,
 * existence, changes in place, moves, copies and folders. A test makes a File itself or takes one
 * from Named, drives it through calls such as ChooseFile, Open, transfer and Close, and compares
 * the answers and the bytes on disk. Dialog() supplies what a file dialog would answer and
 * Alerts() collects the messages. Tests that depend on the limits in the global g_fileSystem set
 * them first, and the fixture puts them back.
 */
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "platform/ChunkStream.h"
#include "FileTestFolder.h"
#include "win32/testing.h"

namespace {

class FileTest : public FileTestFolder {
protected:
    // A file object naming Dir()/name, in the given kind.
    File* Named(const std::string& name, int32_t kind = kFileNamed)
    {
        // Naming a file neither creates nor opens it. The caller ends the File with Destroy, which
        // some tests call while it is still open.
        File* f = new File(kind, 0, 0, nullptr, nullptr);
        PathRecord r;
        r.Set(Path(name).c_str());
        f->SetPathRecord(&r);
        return f;
    }
    // The count takes in "." and ".." and the descriptor opendir itself uses. That surplus is the
    // same on each call, so only the comparison of two counts means anything.
    int OpenDescriptors()
    {
        int n = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d) != nullptr)
                n++;
            closedir(d);
        }
        return n;
    }
};

TEST_F(FileTest, TypeCodeGivesTheExtension)
{
    File f(kFileSaveDialog, MakeTag("MAP"), MakeTag("ZLM "), "Map (*.map)|*.map|", "Export:");
    char name[256];
    f.GetName(name);
    // Without a name of its own the File is called Untitled, and the type code becomes the
    // extension. The save dialog kind counts as writing before anything is opened.
    EXPECT_STREQ(name, "Untitled.MAP");
    EXPECT_EQ(f.IsWriting(), 1);
    File r(kFileOpen, MakeTag("GWX"), 0, nullptr, nullptr);
    EXPECT_EQ(r.IsWriting(), 0);
    EXPECT_EQ(r.GetKind(), 2);
}

TEST_F(FileTest, SetNameSplitsOnlyShortExtensions)
{
    // "data" has four characters behind its dot and "Level." has none, so both names stay whole,
    // dot included. a.b.c is split at its last dot only.
    struct Case {
        const char* name;
        const char* base;
    } cases[] = {
        {"Level.GWX", "Level"},
        {"Level.data", "Level.data"},
        {"Level.", "Level."},
        {"Level", "Level"},
        {"a.b.c", "a.b"},
    };
    g_fileSystem.maxNameLength = 255;
    for (const Case& c : cases) {
        File f(kFileNamed, 0, 0, nullptr, nullptr);
        f.SetName(c.name);
        char base[256];
        f.GetBaseName(base);
        EXPECT_STREQ(base, c.base) << c.name;
    }
    // The limit has to be set before SetName, which applies it. It counts the base name without
    // the extension: VeryLongName is cut to its first 8 characters.
    g_fileSystem.maxNameLength = 8;
    File f(kFileNamed, 0, 0, nullptr, nullptr);
    f.SetName("VeryLongName.GWX");
    char base[256];
    f.GetBaseName(base);
    EXPECT_STREQ(base, "VeryLong");
}

TEST_F(FileTest, AppendToNameOverwritesTheEndAtTheLimit)
{
    g_fileSystem.maxNameLength = 8;
    g_fileSystem.maxAppendLength = 3;
    // The limits are 8 characters in all and 3 appended. Untitled is full, so 12 takes the place
    // of its last two letters. Mapping has room for one more, so 12 overwrites only the g. 1234 is
    // longer than 3 and is not appended at all.
    struct Case {
        const char* base;
        const char* text;
        const char* result;
    } cases[] = {
        {"Untitled", "12", "Untitl12"},
        {"Map", "12", "Map12"},
        {"Map", "1234", "Map"},
        {"Mapping", "1", "Mapping1"},
        {"Mapping", "12", "Mappin12"},
        {"Map", "", "Map"},
    };
    for (const Case& c : cases) {
        File f(kFileNamed, 0, 0, nullptr, nullptr);
        f.SetName(c.base);
        f.AppendToName(c.text);
        char base[256];
        f.GetBaseName(base);
        EXPECT_STREQ(base, c.result) << c.base << " + " << c.text;
    }
}

TEST_F(FileTest, ChunksRoundTripAndReadsStopAtTheChunkEnd)
{
    File* w = Named("data.dat", kFileWrite);
    w->SetMode(kFileWrite, nullptr);
    ASSERT_EQ(w->Open(), 0);
    ASSERT_EQ(w->BeginChunk(MakeTag("ABCD")), 0);
    // The array holds 6 bytes with its terminating zero. The length is even, so no pad byte
    // follows the chunk.
    const char six[] = "sixby";
    ASSERT_EQ(w->TransferBytes(const_cast<char*>(six), 6), 0);
    // The chunk ends here with its 6 bytes; the int32 written next lies outside any chunk.
    w->EndChunk();
    int32_t v = 0x01020304;
    ASSERT_EQ(w->TransferValue(&v, kValueInt32), 0);
    EXPECT_EQ(w->Close(), 0);
    w->Destroy();
    // The length is passed because the text contains zeros: 4 bytes of tag, 4 of length, 6 of body
    // and 4 of value make 18. Length and value are both stored high byte first.
    EXPECT_EQ(ReadBytes("data.dat"), std::string("ABCD\0\0\0\x06sixby\0\x01\x02\x03\x04", 18));

    File* r = Named("data.dat", kFileRead);
    ASSERT_EQ(r->Open(), 0);
    EXPECT_EQ(r->NextChunk(), MakeTag("ABCD"));
    char got[8] = {};
    // Eight bytes are asked and six are left in the chunk. Those six arrive, 1 reports the short
    // read, and the value behind the chunk stays untouched.
    EXPECT_EQ(r->TransferBytes(got, 8), 1) << "cut short by the chunk end";
    EXPECT_STREQ(got, "sixby");
    EXPECT_EQ(r->TransferBytes(got, 2), 1);
    // EndChunk lifts the bound. Before it, each further read answers 1, although four more bytes
    // lie in the file.
    r->EndChunk();
    int32_t back = 0;
    EXPECT_EQ(r->TransferValue(&back, kValueInt32), 0);
    EXPECT_EQ(back, 0x01020304);
    EXPECT_EQ(r->TransferValue(&back, kValueInt32), 1) << "the end of the file";
    EXPECT_EQ(r->TransferBytes(got, 0), 0) << "nothing asked, nothing failed";
    r->Close();
    r->Destroy();
}

// Transfers of megabytes, as a document's are, move whole in both directions, and a read cut
// short by the file's end delivers exactly the bytes there were.
TEST_F(FileTest, LargeTransfersMoveWhole)
{
    std::string bytes(size_t(5) << 19, '\0'); // 2.5 MB
    bytes += "tail!";
    // Each byte is taken from bits 24 to 31 of a product that grows with its position, so a block
    // that is repeated or put in the wrong place shows up in the comparison. The last five bytes
    // stay "tail!".
    for (size_t i = 0; i < bytes.size() - 5; i++)
        bytes[i] = char(i * 2654435761u >> 24);
    File* w = Named("large.dat", kFileWrite);
    w->SetMode(kFileWrite, nullptr);
    ASSERT_EQ(w->Open(), 0);
    ASSERT_EQ(w->TransferBytes(bytes.data(), int32_t(bytes.size())), 0);
    EXPECT_EQ(w->GetPosition(), int32_t(bytes.size()));
    EXPECT_EQ(w->Close(), 0);
    w->Destroy();
    ASSERT_EQ(ReadBytes("large.dat"), bytes);

    File* r = Named("large.dat", kFileRead);
    ASSERT_EQ(r->Open(), 0);
    std::string back(bytes.size(), '\0');
    ASSERT_EQ(r->TransferBytes(back.data(), int32_t(back.size())), 0);
    EXPECT_EQ(back, bytes);
    // From 3 bytes past the first megabyte, two megabytes asked: the rest of the file comes.
    const int32_t from = (1 << 20) + 3;
    ASSERT_EQ(r->Seek(from), 0);
    // The x filling marks the bytes that the read has to leave alone.
    std::string rest(size_t(2) << 20, 'x');
    EXPECT_EQ(r->TransferBytes(rest.data(), int32_t(rest.size())), 1);
    // The file has 2,621,445 bytes. Less the 1,048,579 skipped, 1,572,866 are left, fewer than the
    // 2,097,152 asked for.
    const size_t left = bytes.size() - size_t(from);
    EXPECT_EQ(rest.substr(0, left), bytes.substr(size_t(from)));
    EXPECT_EQ(rest.substr(left), std::string(rest.size() - left, 'x')) << "nothing past the end";
    EXPECT_EQ(r->GetPosition(), int32_t(bytes.size()));
    r->Close();
    r->Destroy();
}

// Reads cut short answer the same on a disk file and on a memory stream holding the same bytes:
// a typed value stays as it was, raw bytes take what there is, and the position moves past it.
TEST_F(FileTest, ShortReadsAnswerAsTheMemoryStreamDoes)
{
    // A 2-byte chunk, then two bytes outside any chunk.
    const std::string bytes("DATA\0\0\0\x02\xAA\xBB\x01\x02", 12);
    // The header takes offsets 0 to 7, the chunk's AA BB lie at 8 and 9, and 01 02 at 10 and 11.
    // So 10 is the end of the chunk and 12 the end of the stream.
    WriteBytes("short.dat", bytes);
    // kValueInt16 reads AA BB as the number AABB, which lies in a little-endian memory as BB AA;
    // kValueRaw4 copies without swapping. A read that runs into the end answers 1, also when it
    // starts exactly there, as at 10. A position already beyond the chunk, 11, answers -1 and does
    // not move.
    struct Case {
        const char* name;
        bool inChunk; // else past the chunk, at offset 10
        int32_t seek; // -1: none
        int type;
        int result;
        const char* value; // the 8 bytes after the read; every case starts from 11 22 .. 88
        int32_t position;
    } cases[] = {
        {"int32 from the 2-byte chunk", true, -1, kValueInt32, 1,
            "\x11\x22\x33\x44\x55\x66\x77\x88", 10},
        {"int16 fills the chunk", true, -1, kValueInt16, 0, "\xBB\xAA\x33\x44\x55\x66\x77\x88", 10},
        {"double from the chunk", true, -1, kValueDouble, 1, "\x11\x22\x33\x44\x55\x66\x77\x88",
            10},
        {"raw 4 bytes from the chunk", true, -1, kValueRaw4, 1, "\xAA\xBB\x33\x44\x55\x66\x77\x88",
            10},
        {"a byte at the chunk end", true, 10, kValueByte, 1, "\x11\x22\x33\x44\x55\x66\x77\x88",
            10},
        {"past the chunk end", true, 11, kValueInt16, -1, "\x11\x22\x33\x44\x55\x66\x77\x88", 11},
        {"int32 at the stream end", false, -1, kValueInt32, 1, "\x11\x22\x33\x44\x55\x66\x77\x88",
            12},
        {"raw 4 at the stream end", false, -1, kValueRaw4, 1, "\x01\x02\x33\x44\x55\x66\x77\x88",
            12},
        {"int16 fills the stream", false, -1, kValueInt16, 0, "\x02\x01\x33\x44\x55\x66\x77\x88",
            12},
    };
    struct Outcome {
        int result;
        std::string value;
        int32_t position;
    };
    // The lambda takes a ChunkStream, from which File derives, so the memory stream and the disk
    // file go through exactly the same calls.
    auto run = [](ChunkStream& s, const Case& c) {
        Outcome o{};
        // No case expects 99, so a chunk that is not found fails the comparison instead of passing
        // for a short read.
        if (s.NextChunk() != MakeTag("DATA"))
            return Outcome{99, "", -1};
        // Leaving the chunk moves to offset 10 and lifts its bound; from there the reads are
        // limited by the end of the stream.
        if (!c.inChunk)
            s.EndChunk();
        if (c.seek >= 0)
            s.Seek(c.seek);
        char value[8];
        std::memcpy(value, "\x11\x22\x33\x44\x55\x66\x77\x88", 8);
        o.result = s.TransferValue(value, c.type);
        o.value.assign(value, 8);
        o.position = s.GetPosition();
        return o;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both streams are made anew for each case, because the position and the open chunk would
        // carry over. The memory stream is filled while writing, then switched to reading and
        // rewound.
        ChunkStream memory(1);
        ASSERT_EQ(memory.TransferBytes(const_cast<char*>(bytes.data()), int32_t(bytes.size())), 0);
        memory.SetMode(0);
        memory.Seek(0);
        File* file = Named("short.dat", kFileRead);
        ASSERT_EQ(file->Open(), 0);
        for (ChunkStream* s :
            {static_cast<ChunkStream*>(&memory), static_cast<ChunkStream*>(file)}) {
            SCOPED_TRACE(s == file ? "disk file" : "memory stream");
            Outcome o = run(*s, c);
            EXPECT_EQ(o.result, c.result);
            EXPECT_EQ(o.value, std::string(c.value, 8));
            EXPECT_EQ(o.position, c.position);
        }
        file->Close();
        file->Destroy();
    }
}

TEST_F(FileTest, SaveAskesForANameOnlyUntilTheFileWasClosed)
{
    int dialogs = 0;
    std::string chosen = Path("Level.gwx");
    Dialog() = [&](FileDialogRequest* r) {
        dialogs++;
        EXPECT_EQ(r->save, 1);
        EXPECT_STREQ(r->fileName, "*.GWX") << "no name set yet";
        EXPECT_STREQ(r->defaultExtension, "GWX");
        EXPECT_STREQ(r->title, "Save:");
        // The filter is a row of zero-terminated strings, so it is compared over a fixed length:
        // 12 bytes for the text with its zero, 6 for the pattern with its zero, and 2 closing
        // zeros.
        EXPECT_EQ(std::string(r->filter, 20), std::string("Doc (*.gwx)\0*.gwx\0\0", 20))
            << "only the first filter text";
        std::strcpy(r->fileName, chosen.c_str());
        return int(kDialogOk);
    };
    File f(kFileSave, MakeTag("GWX"), MakeTag("ZLM "), "Doc (*.gwx)|*.gwx|", "Save:");
    f.AddFilter(MakeTag("XYZ"), "Other|*.xyz|");
    ASSERT_EQ(f.ChooseFile(), 0);
    EXPECT_EQ(dialogs, 1);
    char path[kPathCapacity];
    ASSERT_EQ(f.GetFullPath(path), 0);
    EXPECT_EQ(std::string(path), chosen);
    ASSERT_EQ(f.Open(), 0);
    f.Close();
    // Setting the save mode again does not take the name back. The File has been opened and closed
    // under it, so ChooseFile answers 0 without asking.
    f.SetMode(kFileSave, "Save:");
    EXPECT_EQ(f.ChooseFile(), 0);
    EXPECT_EQ(dialogs, 1);
    Dialog() = [](FileDialogRequest*) { return int(kDialogCancel); };
    // A fresh File has no name yet and has to ask; the cancelled dialog gives 1.
    File g(kFileSave, MakeTag("GWX"), 0, "Doc (*.gwx)|*.gwx|", "Save:");
    EXPECT_EQ(g.ChooseFile(), 1);
}

TEST_F(FileTest, WithoutAHookTheSystemDialogsAnswer)
{
    FileDialogHook = nullptr;
    // Answers left over from an earlier test would be used up first and shift the ones scripted
    // here.
    TestClearScripts();
    WriteBytes("Level.gwx", "x");
    TestScriptFileName(Path("Level.gwx").c_str());
    File f(kFileOpenDialog, MakeTag("GWX"), 0, "Doc (*.gwx)|*.gwx|", "Open:");
    EXPECT_EQ(f.ChooseFile(), 0);
    char path[kPathCapacity];
    f.GetFullPath(path);
    EXPECT_EQ(std::string(path), Path("Level.gwx"));
    // A null name scripts a cancelled dialog. The same File can then be asked again and takes the
    // next answer.
    TestScriptFileName(nullptr);
    File g(kFileSaveDialog, MakeTag("GWX"), 0, "Doc (*.gwx)|*.gwx|", "Save:");
    EXPECT_EQ(g.ChooseFile(), 1) << "cancelled";
    TestScriptFileName(Path("Other.gwx").c_str());
    EXPECT_EQ(g.ChooseFile(), 0);
    g.GetFullPath(path);
    EXPECT_EQ(std::string(path), Path("Other.gwx"));
    // Three answers were scripted and three dialogs shown, so none may be left.
    EXPECT_EQ(TestScriptsLeft(), 0);
}

// A name chosen in the save or the open dialog names the file chosen: an extension is the one to
// three characters after the last dot, as SetName takes it, and a longer one stays in the name.
// Before, "lvl.data" was taken as lvl.dat, written and read under a name not chosen.
TEST_F(FileTest, ChosenNamesNameTheFileChosen)
{
    struct Case {
        const char* chosen;
        const char* name; // GetName
        const char* base;
        const char* extension;
    } cases[] = {
        {"lvl.data", "lvl.data", "lvl.data", ""},
        {"lvl.GWX", "lvl.GWX", "lvl", "GWX"},
        {"lvl.gw", "lvl.gw", "lvl", "gw"},
        {"a.b.c", "a.b.c", "a.b", "c"},
        {"house.backup", "house.backup", "house.backup", ""},
        {"plain", "plain", "plain", ""},
    };
    for (int32_t kind : {kFileSaveDialog, kFileOpenDialog}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.chosen) + (kind == kFileSaveDialog ? " saved" : " opened"));
            // An open dialog accepts only a file that is there, and the Exists check at the end
            // needs it for both kinds.
            WriteBytes(c.chosen, "x");
            const std::string chosen = Path(c.chosen);
            Dialog() = [&](FileDialogRequest* r) {
                std::strcpy(r->fileName, chosen.c_str());
                return int(kDialogOk);
            };
            // The type is GWX in each case, yet the chosen name wins: gw stays gw, and plain does
            // not get GWX added.
            File f(kind, MakeTag("GWX"), MakeTag("ZLM "), "Doc (*.gwx)|*.gwx|", "Choose:");
            ASSERT_EQ(f.ChooseFile(), 0);
            char text[kPathCapacity];
            ASSERT_EQ(f.GetFullPath(text), 0);
            EXPECT_EQ(std::string(text), chosen);
            f.GetName(text);
            EXPECT_STREQ(text, c.name);
            f.GetBaseName(text);
            EXPECT_STREQ(text, c.base);
            EXPECT_STREQ(f.GetExtension(), c.extension);
            EXPECT_EQ(f.Exists(), 0);
        }
    }
}

// A picker made without a filter text (the import's "Find ... wad") offers its type's files.
TEST_F(FileTest, OpenDialogWithoutAFilterOffersItsTypesFiles)
{
    std::string filter, proposed;
    Dialog() = [&](FileDialogRequest* r) {
        // The filter is a row of zero-terminated strings that ends with an empty one. Each round
        // takes one string, steps over it and its zero, and writes a bar in its place, so that the
        // whole can be compared as plain text.
        const char* p = r->filter;
        while (*p) {
            filter += p;
            filter += '|';
            p += std::strlen(p) + 1;
        }
        proposed = r->fileName;
        return int(kDialogCancel);
    };
    File f(kFileOpenDialog, MakeTag("WAD"), MakeTag("WAD"), nullptr, "Find kelbor.wad:");
    EXPECT_EQ(f.ChooseFile(), 1);
    EXPECT_EQ(filter, "WAD files (*.WAD)|*.WAD|");
    EXPECT_EQ(proposed, "*.WAD");
}

TEST_F(FileTest, MapSaveProposesAShortName)
{
    std::string proposed;
    // The hook must overwrite the -1, so a dialog that was never shown cannot pass for an answer.
    int shortNames = -1;
    Dialog() = [&](FileDialogRequest* r) {
        proposed = r->fileName;
        shortNames = r->shortNames;
        return int(kDialogCancel);
    };
    // With a limit of 255 here, the cut to 8 characters below can only come from the type MAP.
    g_fileSystem.maxNameLength = 255;
    File f(kFileSaveDialog, MakeTag("MAP"), 0, "Map|*.map|", "Export:");
    // The spaces go first, giving MyGreatLevel; eight characters of it are kept, MyGreatL, and the
    // type's MAP replaces gwx.
    f.SetName("My Great Level.gwx");
    EXPECT_EQ(f.ChooseFile(), 1);
    EXPECT_EQ(proposed, "MyGreatL.MAP");
    EXPECT_EQ(shortNames, 1);

    // Without a name the proposal is the type's pattern, in its short form.
    File unnamed(kFileSaveDialog, MakeTag("MAP"), 0, "Map|*.map|", "Export:");
    EXPECT_EQ(unnamed.ChooseFile(), 1);
    EXPECT_EQ(proposed, "*.MAP");
}

TEST_F(FileTest, OpenDialogOffersAllSupportedTypesFirst)
{
    std::string filter, proposed;
    // The file has to exist, since the choice in an open dialog is checked. gone.map below gives
    // -1, which tells it apart from the 1 of a cancelled dialog.
    WriteBytes("a.map", "x");
    Dialog() = [&](FileDialogRequest* r) {
        EXPECT_EQ(r->save, 0);
        const char* p = r->filter;
        while (*p != 0) {
            filter += p;
            filter += '|';
            p += std::strlen(p) + 1;
        }
        proposed = r->fileName;
        std::strcpy(r->fileName, Path("a.map").c_str());
        return int(kDialogOk);
    };
    // With type 0 the pattern is drawn from the filter text. Its patterns are joined into one
    // leading entry, *.map;*.txt, which is also proposed as the name; *.* is left out of it, as it
    // would cover everything.
    File f(kFileOpenDialog, 0, 0, "Maps (*.map)|*.map|Text (*.txt)|*.txt|All Files (*.*)|*.*|",
        "Open:");
    EXPECT_EQ(f.ChooseFile(), 0);
    EXPECT_EQ(filter,
        "All Supported File Types|*.map;*.txt|Maps (*.map)|*.map|Text (*.txt)|*.txt|"
        "All Files (*.*)|*.*|");
    EXPECT_EQ(proposed, "*.map;*.txt");
    EXPECT_EQ(f.GetType(), MakeTag("MAP")) << "the type follows the chosen extension";

    // A chosen file that does not exist.
    Dialog() = [&](FileDialogRequest* r) {
        std::strcpy(r->fileName, Path("gone.map").c_str());
        return int(kDialogOk);
    };
    File g(kFileOpenDialog, MakeTag("MAP"), 0, "Maps (*.map)|*.map|", "Open:");
    EXPECT_EQ(g.ChooseFile(), -1);
}

TEST_F(FileTest, NewButtonKeepsTheOptionWord)
{
    bool offered = false;
    Dialog() = [&](FileDialogRequest* r) {
        offered = r->offerNew != 0;
        return int(kDialogNew);
    };
    // The option is combined with the kind in one argument and reaches the dialog as offerNew. New
    // and Cancel both make ChooseFile answer 1, so a caller tells them apart by GetOptionFlag:
    // still set after New, 0 after Cancel.
    File f(kFileOpenDialog | kFileOptionNew, MakeTag("LIB"), 0, "Lib|*.lib|", "Open:");
    EXPECT_EQ(f.ChooseFile(), 1);
    EXPECT_TRUE(offered);
    EXPECT_NE(f.GetOptionFlag(), 0);
    Dialog() = [](FileDialogRequest*) { return int(kDialogCancel); };
    EXPECT_EQ(f.ChooseFile(), 1);
    EXPECT_EQ(f.GetOptionFlag(), 0);
}

TEST_F(FileTest, ChoosingAnOpenFileFails)
{
    WriteBytes("x.dat", "abc");
    File* f = Named("x.dat", kFileRead);
    ASSERT_EQ(f->Open(), 0);
    // An open File has to be closed before another choice; the refusal is the answer 1 together
    // with one alert.
    EXPECT_EQ(f->ChooseFile(), 1);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "File problem! File already open!");
    f->Destroy();
}

TEST_F(FileTest, ReopeningClosesTheEarlierHandle)
{
    WriteBytes("x.dat", "abc");
    File* f = Named("x.dat", kFileRead);
    ASSERT_EQ(f->Open(), 0);
    // Counted with the first handle open. If the second Open did not close that handle, the count
    // would rise by one, and so on with each reopening.
    int before = OpenDescriptors();
    ASSERT_EQ(f->Open(), 0);
    EXPECT_EQ(OpenDescriptors(), before);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "This file is already open!");
    char got[3];
    // The alert does not make the second Open fail: the new handle reads from the start of the
    // file.
    EXPECT_EQ(f->TransferBytes(got, 3), 0);
    EXPECT_EQ(std::string(got, 3), "abc");
    f->Destroy();
}

TEST_F(FileTest, ExistenceFollowsCaseInsensitiveLookup)
{
    WriteBytes("WALL.WAD", "w");
    File* f = Named("wall.wad");
    EXPECT_EQ(f->Exists(), 0);
    // A kFileNamed File is not asked for in a dialog. ChooseFile answers 0 when the file is there,
    // and the type comes out as WAD although the extension is in lower case.
    EXPECT_EQ(f->ChooseFile(), 0);
    EXPECT_EQ(f->GetType(), MakeTag("WAD"));
    ASSERT_EQ(f->Open(), 0);
    char c = 0;
    EXPECT_EQ(f->TransferBytes(&c, 1), 0);
    EXPECT_EQ(c, 'w');
    f->Destroy();
    File* g = Named("none.wad");
    // Exists and ChooseFile answer -1 for a missing file, while Open answers 1, so a caller should
    // test for 0 rather than for one of the two.
    EXPECT_EQ(g->Exists(), -1);
    EXPECT_EQ(g->ChooseFile(), -1);
    EXPECT_EQ(g->Open(), 1);
    g->Destroy();
    File empty(kFileNamed, 0, 0, nullptr, nullptr);
    empty.SetName("");
    EXPECT_EQ(empty.Exists(), -1);
}

// A file is there when a readable file (not a folder) answers to the name, in any case, also
// through a link; a pipe is answered without waiting for a writer.
TEST_F(FileTest, OnlyFilesThatCanBeReadExist)
{
    WriteBytes("Data.BIN", "d");
    std::filesystem::create_directories(Path("Maps"));
    std::filesystem::create_symlink(Path("Data.BIN"), Path("linked.bin"));
    // gone.bin is never made. The link itself exists but leads nowhere, so it has to count as
    // absent.
    std::filesystem::create_symlink(Path("gone.bin"), Path("dangling.bin"));
    std::filesystem::create_symlink(Path("Maps"), Path("folderlink"));
    // A plain open of a pipe for reading blocks until something opens it for writing, and nothing
    // here does; such a check would hang the test.
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    // PathExists answers 1 for a file that is there, the reverse of File::Exists, which answers 0.
    const struct {
        const char* name;
        int exists;
    } cases[] = {
        {"Data.BIN", 1},
        {"data.bin", 1},
        {"linked.bin", 1},
        {"dangling.bin", 0},
        {"Maps", 0},
        {"maps", 0},
        {"folderlink", 0},
        {"pipe", 1},
        {"missing.bin", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathExists(Path(c.name).c_str()), c.exists) << c.name;
    EXPECT_EQ(PathExists(""), 0);
    EXPECT_EQ(PathExists(nullptr), 0);
}

TEST_F(FileTest, InsertAndDeleteMoveTheTail)
{
    std::string hundred;
    for (int i = 0; i < 100; i++)
        hundred += char('A' + i % 26);
    // Deleting 50 bytes at 95 stops at the file's end and removes the 5 that are left. Inserting
    // 25 at 40 moves the last 60 bytes to offset 65, so the file grows to 125. Inserting at 100,
    // the very end, has no tail to move and leaves the size at 100.
    struct Case {
        bool insert;
        int32_t at, n;
        std::string expected;
    } cases[] = {
        {false, 90, 10, hundred.substr(0, 90)},
        {false, 10, 30, hundred.substr(0, 10) + hundred.substr(40)},
        {false, 95, 50, hundred.substr(0, 95)},
        {false, 0, 100, ""},
        {true, 100, 7, hundred},
        {true, 40, 25, hundred.substr(0, 65) + hundred.substr(40)},
        {true, 0, 3, hundred.substr(0, 3) + hundred},
    };
    for (const Case& c : cases) {
        WriteBytes("ins.dat", hundred);
        // kFileRead serves here for changes in place too: both calls work on a File opened this
        // way.
        File* f = Named("ins.dat", kFileRead);
        ASSERT_EQ(f->Open(), 0);
        int r = c.insert ? f->InsertBytes(c.at, c.n) : f->DeleteBytes(c.at, c.n);
        EXPECT_EQ(r, 0);
        int32_t size = -1;
        EXPECT_EQ(f->GetSize(&size), 0);
        f->Close();
        f->Destroy();
        std::string got = ReadBytes("ins.dat");
        // The size was asked while the File was open and has to agree with the bytes on disk after
        // closing.
        EXPECT_EQ(size, int32_t(got.size()));
        if (c.insert && c.at < 100) {
            // The gap keeps whatever was there; only the moved tail is fixed.
            EXPECT_EQ(got.substr(0, size_t(c.at)), hundred.substr(0, size_t(c.at)));
            EXPECT_EQ(got.substr(size_t(c.at + c.n)), hundred.substr(size_t(c.at)));
            EXPECT_EQ(got.size(), hundred.size() + size_t(c.n));
        } else {
            EXPECT_EQ(got, c.expected) << (c.insert ? "insert " : "delete ") << c.at << " " << c.n;
        }
    }
    File* f = Named("ins.dat", kFileRead);
    EXPECT_EQ(f->DeleteBytes(0, 5), -1) << "a closed file";
    ASSERT_EQ(f->Open(), 0);
    // The last case left 103 bytes in the file, so offset 1000 lies beyond its end. Offsets out of
    // range are refused with -1.
    EXPECT_EQ(f->InsertBytes(1000, 5), -1) << "past the end";
    EXPECT_EQ(f->DeleteBytes(-1, 5), -1);
    f->Destroy();
}

TEST_F(FileTest, MoveToBoundsTheExtension)
{
    g_fileSystem.maxNameLength = 255;
    WriteBytes("from.dat", "m");
    // The Files below have no folder, so their names are looked up in the current directory, which
    // must be the test's own.
    ASSERT_EQ(_chdir(folder.c_str()), 0);
    File f(kFileNamed, MakeTag("DAT"), 0, nullptr, nullptr);
    f.SetName("from");
    EXPECT_EQ(f.MoveTo("moved.longextension"), 0);
    EXPECT_TRUE(Present("moved.longextension"));
    // The extension is cut to four characters, "long", while the base name keeps the whole text,
    // because more than three characters behind the dot do not count as an extension to split off.
    EXPECT_STREQ(f.GetExtension(), "long");
    char base[256];
    f.GetBaseName(base);
    EXPECT_STREQ(base, "moved.longextension");
    File g(kFileNamed, MakeTag("DAT"), 0, nullptr, nullptr);
    g.SetName("absent");
    // A failed move must not rename the object: it is still called absent, not else.
    EXPECT_EQ(g.MoveTo("else.dat"), -1);
    g.GetBaseName(base);
    EXPECT_STREQ(base, "absent");
    // A file without a folder lies in the current directory.
    File h(kFileNamed, MakeTag("DAT"), 0, nullptr, nullptr);
    WriteBytes("gone.dat", "g");
    h.SetName("gone");
    EXPECT_EQ(h.DeleteFile(), 0);
    EXPECT_FALSE(Present("gone.dat"));
    EXPECT_EQ(h.DeleteFile(), -1);
}

// A move onto a file that exists replaces it in the one step, as the C library's rename does:
// nothing is left between the old file and the new one.
TEST_F(FileTest, MoveToReplacesAFileAtTheNewPath)
{
    g_fileSystem.maxNameLength = 255;
    WriteBytes("new.dat", "new");
    WriteBytes("old.dat", "old");
    File* f = Named("new.dat");
    // The bare name is placed in the File's own folder, and after the move the File itself names
    // the new path.
    EXPECT_EQ(f->MoveTo("old.dat"), 0);
    EXPECT_EQ(ReadBytes("old.dat"), "new");
    EXPECT_FALSE(Present("new.dat"));
    char path[kPathCapacity];
    f->GetFullPath(path);
    EXPECT_EQ(std::string(path), Path("old.dat"));
    f->Destroy();
    // A folder in the way is not replaced.
    ASSERT_TRUE(std::filesystem::create_directory(Dir() + "held.dat"));
    File* g = Named("old.dat");
    // A file cannot be renamed onto a folder. The answer is -1 and the source stays where it was.
    EXPECT_EQ(g->MoveTo("held.dat"), -1);
    EXPECT_EQ(ReadBytes("old.dat"), "new");
    g->Destroy();
}

// Delete and move act on the file's own folder; a same-named file in the current directory
// survives both.
TEST_F(FileTest, DeleteAndMoveActInTheFilesOwnFolder)
{
    g_fileSystem.maxNameLength = 255;
    const std::string elsewhere = Dir() + "elsewhere";
    ASSERT_TRUE(std::filesystem::create_directory(elsewhere));
    // The current directory is deliberately not the Files' folder, so a call that used the bare
    // name alone would hit the wrong file.
    ASSERT_EQ(_chdir(elsewhere.c_str()), 0);
    // This writes by bare name into the current directory, while WriteBytes writes into the test's
    // folder.
    auto writeHere = [](const char* name, const char* text) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(text, f);
        std::fclose(f);
    };
    // The same names exist in both folders, and the text, keep or own, tells which file was
    // touched.
    writeHere("victim.dat", "keep");
    writeHere("mover.dat", "keep");
    WriteBytes("victim.dat", "own");
    WriteBytes("mover.dat", "own");

    File* victim = Named("victim.dat");
    EXPECT_EQ(victim->DeleteFile(), 0);
    EXPECT_FALSE(Present("victim.dat"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere + "/victim.dat"));
    EXPECT_EQ(victim->DeleteFile(), -1) << "already gone from its folder";
    victim->Destroy();

    File* mover = Named("mover.dat");
    EXPECT_EQ(mover->MoveTo("moved.dat"), 0);
    EXPECT_EQ(ReadBytes("moved.dat"), "own");
    EXPECT_FALSE(Present("mover.dat"));
    EXPECT_EQ(ReadBytes("elsewhere/mover.dat"), "keep");
    EXPECT_FALSE(std::filesystem::exists(elsewhere + "/moved.dat"));
    char path[kPathCapacity];
    mover->GetFullPath(path);
    EXPECT_EQ(std::string(path), Path("moved.dat"));
    mover->Destroy();
}

TEST_F(FileTest, CopyContentCopiesOrLeavesNothing)
{
    std::string big(5000, 0);
    // The pattern repeats only after 256 bytes and contains zeros, so the copy has to go by count
    // and cannot stop at the first zero.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = char(i * 7);
    WriteBytes("src.bin", big);
    File* source = Named("src.bin", kFileRead);
    File* target = Named("dst.bin", kFileNamed);
    // The File the call is made on is written, and the argument is read: target takes over the
    // content of src.bin.
    EXPECT_EQ(target->CopyContentTo(source), 0);
    EXPECT_EQ(ReadBytes("dst.bin"), big);
    // The source comes back in reading mode, ready for the next use.
    EXPECT_EQ(source->IsWriting(), 0);
    File* missing = Named("nothing.bin", kFileRead);
    File* target2 = Named("dst2.bin", kFileNamed);
    EXPECT_NE(target2->CopyContentTo(missing), 0);
    EXPECT_FALSE(Present("dst2.bin")) << "a failed copy leaves no partial file";
    // A failed copy over an existing file keeps that file as it was.
    EXPECT_NE(target->CopyContentTo(missing), 0);
    EXPECT_TRUE(ReadBytes("dst.bin") == big);
    // The two entries are src.bin and dst.bin; nothing.bin and dst2.bin never came into being.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2)
        << "no temporary left";
    for (File* f : {source, target, missing, target2})
        f->Destroy();
}

// A copy the system refuses leaves errno at the system's reason for the refusal (here no file
// may be opened), not at that of the clearing up after it.
TEST_F(FileTest, ARefusedCopyKeepsTheSystemsReason)
{
    WriteBytes("src.bin", std::string(300, 'x'));
    File* source = Named("src.bin", kFileRead);
    File* target = Named("dst.bin", kFileNamed);
    // One copy first, so that what the sanitisers check of these objects needs no descriptor.
    ASSERT_EQ(target->CopyContentTo(source), 0);
    // Deleted again, so that the check at the end tells whether the refused copy left a file.
    ASSERT_EQ(target->DeleteFile(), 0);
    // The lowest free descriptor becomes the limit: the copy's first open is refused.
    const int spare = dup(0);
    ASSERT_GE(spare, 0);
    close(spare);
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
    struct rlimit cut = kept;
    // dup answered the lowest free number, so all descriptors below spare are in use. A limit of
    // spare allows only numbers below it, and the next open fails with EMFILE.
    cut.rlim_cur = rlim_t(spare);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &cut), 0);
    errno = 0;
    const int r = target->CopyContentTo(source);
    // Taken at once, since each later call may change errno.
    const int error = errno;
    // The limit is lifted before the checks, because ReadBytes has to open a file again.
    setrlimit(RLIMIT_NOFILE, &kept);
    EXPECT_NE(r, 0);
    EXPECT_EQ(error, EMFILE) << std::strerror(error);
    EXPECT_FALSE(Present("dst.bin"));
    EXPECT_EQ(ReadBytes("src.bin"), std::string(300, 'x'));
    source->Destroy();
    target->Destroy();
}

TEST_F(FileTest, FullDiskIsReported)
{
    File f(kFileWrite, 0, 0, nullptr, nullptr);
    // On Linux, /dev/full can be opened for writing, but each write to it fails as on a full disk.
    f.SetDirectory("/dev/");
    f.SetName("full");
    f.SetMode(kFileWrite, nullptr);
    if (f.Open() != 0)
        GTEST_SKIP() << "no /dev/full";
    std::string block(20000, 'x');
    int r = 0;
    // Writes may be held in a buffer at first, so the first transfer need not fail. Up to 80,000
    // bytes are sent, and the loop stops at the first failure so that r keeps it.
    for (int i = 0; i < 4 && r == 0; i++)
        r = f.TransferBytes(block.data(), int32_t(block.size()));
    EXPECT_EQ(r, 1);
    ASSERT_FALSE(Alerts().empty());
    EXPECT_EQ(Alerts()[0], "File Save Failed.  Not enough disk space available.");
    f.Close();
}

TEST_F(FileTest, FoldersAreEnteredAndCreated)
{
    File f(kFileNamed, MakeTag("DAT"), 0, nullptr, nullptr);
    f.SetDirectory(Dir().c_str());
    f.SetName("Sub");
    // The name moves into the directory as Sub/ even though no such folder exists, and -1 reports
    // that. CreateFolder then makes the folder the directory names.
    EXPECT_EQ(f.EnterFolder(), -1);
    EXPECT_EQ(std::string(f.GetDirectory()), Dir() + "Sub/");
    char before[512];
    ASSERT_NE(_getcwd(before, sizeof before), nullptr);
    EXPECT_EQ(f.CreateFolder(), 0);
    char after[512];
    ASSERT_NE(_getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after) << "the current directory is restored";
    EXPECT_TRUE(Present("Sub"));
    // EnterFolder has taken Sub into the directory, so name and directory are both set again. Now
    // that the folder exists, the same call answers 0.
    f.SetName("Sub");
    f.SetDirectory(Dir().c_str());
    EXPECT_EQ(f.EnterFolder(), 0);
    File deep(kFileNamed, 0, 0, nullptr, nullptr);
    // None of a, b and c exists yet; one call has to make all three levels.
    deep.SetDirectory((Dir() + "a/b/c/").c_str());
    EXPECT_EQ(deep.CreateFolder(), 0);
    EXPECT_TRUE(Present("a/b/c"));
    WriteBytes("plain", "x");
    File blocked(kFileNamed, 0, 0, nullptr, nullptr);
    // plain is a file, so no folder can be made below it.
    blocked.SetDirectory((Dir() + "plain/inner/").c_str());
    EXPECT_EQ(blocked.CreateFolder(), -1);
    File windows(kFileNamed, 0, 0, nullptr, nullptr);
    ASSERT_EQ(windows.SetWindowsDirectory(), 0);
    std::string dir = windows.GetDirectory();
    // A search from position 0 finds only a match at the very start, so the folder has to lie
    // below the test's home. KELBOR_HOME must be set for this.
    EXPECT_EQ(dir.rfind(std::getenv("KELBOR_HOME"), 0), 0u) << dir;
    EXPECT_EQ(dir.back(), '/');
}

TEST_F(FileTest, InitFromPathSplitsThePath)
{
    File f(kFileNamed, 0, 0, nullptr, nullptr);
    f.InitFromPath("/maps/textures/wall.wad");
    // The call also replaces what the constructor was given: the kind becomes kFileFromPath, the
    // creator changes from 0 to ZLM, and the option for new files is set.
    EXPECT_EQ(f.GetFileKind(), kFileFromPath);
    EXPECT_STREQ(f.GetDirectory(), "/maps/textures/");
    char name[256];
    f.GetName(name);
    EXPECT_STREQ(name, "wall.wad");
    EXPECT_EQ(f.GetCreator(), MakeTag("ZLM "));
    EXPECT_EQ(f.GetOptionFlag(), kFileOptionNew);
    EXPECT_EQ(f.MatchesPath("/maps/textures/wall.wad"), 1);
    // MatchesPath compares text with regard to case, unlike the lookup on disk.
    EXPECT_EQ(f.MatchesPath("/maps/textures/wall.WAD"), 0);
    f.AddFilter(MakeTag("WAD"), "Wad|*.wad|");
    EXPECT_STREQ(f.GetFilterText(), "Wad|*.wad|");
    // A second filter goes behind the first instead of replacing it. Each text ends with a bar, so
    // the two can be joined directly.
    f.AddFilter(MakeTag("WAD"), "More|*.w|");
    EXPECT_STREQ(f.GetFilterText(), "Wad|*.wad|More|*.w|");
}

} // namespace
