// The editor with its real documents, driven through the File menu and its keys: new, save as,
// save, save a copy, closing with the save question, opening again and damaged files.
#include "DesignShellFixture.h"
#include "framework/DocumentFrames.h"
#include "framework/Progress.h"

#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/File.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "tests/win32/dialog_person.h"
#include "support/DocumentChunks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using FileBytes = std::vector<char>;

FileBytes ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return FileBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DocumentFrameTest : public DesignShellTest {};

// The design documents, counted as they are made: a count survives the frames they went to.
struct CountingServices : DesignDocumentServices {
    int made = 0;
    FrameDocument* NewDocument() override
    {
        ++made;
        return DesignDocumentServices::NewDocument();
    }
};

TEST_F(DocumentFrameTest, NewSaveAsSaveCloseAndOpenAgain)
{
    ASSERT_EQ(Start(""), 0);
    HWND hwnd = GetFrameHWND();
    // File > New with nothing changed asks nothing and gives a new untitled document. The new
    // frame may take the freed one's address and takes over its window, so what tells it apart
    // is the count of documents made for it.
    ASSERT_NE(Frame(), nullptr);
    static CountingServices counting; // frames keep their services until the test ends
    counting.made = 0;
    SetDocumentServices(&counting);
    Chord(VK_CONTROL, 'N');
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(counting.made, 1);
    EXPECT_TRUE(Frame()->IsUntitled());
    EXPECT_TRUE(Alerts().empty());

    AddTetrahedron(0, 8);
    const std::filesystem::path path = dir / "level.GWX";
    // Save (Ctrl+S) of an untitled document asks for a name, as Save As does.
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - level.GWX");
    EXPECT_FALSE(Frame()->IsUntitled());
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const FileBytes one = ReadAll(path);

    // Save As under another name through the menu.
    const std::filesystem::path other = dir / "other.GWX";
    TestScriptFileName(other.string().c_str());
    FileMenuItem('A');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(ReadAll(other), one);
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - other.GWX");

    // Modify, then Save: no dialog, the file is replaced whole and no backup stays behind.
    AddTetrahedron(20, 8);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const FileBytes two = ReadAll(other);
    EXPECT_NE(two, one);
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        EXPECT_NE(entry.path().extension(), ".TMP") << entry.path();
    // A clean document with objects does not save again.
    const auto stamp = std::filesystem::last_write_time(other);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(std::filesystem::last_write_time(other), stamp);

    // Save a Copy writes the copy and leaves the document, its file and its title as they were.
    AddTetrahedron(40, 8);
    const std::filesystem::path copy = dir / "copy.GWX";
    TestScriptFileName(copy.string().c_str());
    FileMenuItem('Y');
    EXPECT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - other.GWX");
    EXPECT_EQ(ReadAll(other), two);
    const int32_t objects = Model()->CountObjects();

    // Close with the save question: Cancel leaves everything, No closes without saving.
    DocumentFrame* frame = Frame();
    ClearBoxLog();
    ScriptBox(IDCANCEL);
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Save changes to \"other.GWX\"?"});
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Model()->CountObjects(), objects);
    EXPECT_EQ(ReadAll(other), two);
    ScriptBox(IDNO);
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(FrontDocumentWindow(), GetStartupFrame());
    EXPECT_EQ(ReadAll(other), two);

    // Open the copy from the start-up frame: the model is the one that was copied, and saving
    // it again gives the same bytes.
    TestScriptFileName(copy.string().c_str());
    Chord(VK_CONTROL, 'O');
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - copy.GWX");
    EXPECT_EQ(Model()->CountObjects(), objects);
    EXPECT_EQ(Frame()->IsDirty(), 0);
    const std::filesystem::path again = dir / "again.GWX";
    TestScriptFileName(again.string().c_str());
    FileMenuItem('Y');
    EXPECT_EQ(ReadAll(again), ReadAll(copy));

    // Yes on the question saves before closing.
    AddTetrahedron(60, 8);
    ClearBoxLog();
    ScriptBox(IDYES);
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Save changes to \"copy.GWX\"?"});
    EXPECT_EQ(Frame(), nullptr);
    TestScriptFileName(copy.string().c_str());
    Chord(VK_CONTROL, 'O');
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), objects + 1);
}

// Save, Save As and Open through the file dialog keep long names whole: each writes or reads the
// file named, and no file under a shortened name appears.
TEST_F(DocumentFrameTest, LongNamesSaveAndOpenWhole)
{
    ASSERT_EQ(Start(""), 0);
    HWND hwnd = GetFrameHWND();
    AddTetrahedron(0, 8);
    std::string hundred = "a-room-whose-name-runs-on";
    while (hundred.size() < 100)
        hundred += "-and-on";
    hundred.resize(100);
    const std::string first = "sloped-seven-faces.GWX", second = hundred + ".GWX";
    TestScriptFileName((dir / first).string().c_str());
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - " + first);
    const FileBytes one = ReadAll(dir / first);
    ASSERT_FALSE(one.empty());
    TestScriptFileName((dir / second).string().c_str());
    FileMenuItem('A');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - " + second);
    EXPECT_EQ(ReadAll(dir / second), one);
    const int32_t objects = Model()->CountObjects();
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    for (const std::string& name : {first, second}) {
        SCOPED_TRACE(name);
        TestScriptFileName((dir / name).string().c_str());
        Chord(VK_CONTROL, 'O');
        ASSERT_NE(Model(), nullptr);
        EXPECT_EQ(Caption(hwnd), "Kelbor Gridwork - " + name);
        EXPECT_EQ(Model()->CountObjects(), objects);
        Chord(VK_CONTROL, 'W');
        ASSERT_EQ(Frame(), nullptr);
    }
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{second, first}));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(DocumentFrameTest, DamagedFilesAndCancelledDialogsKeepTheCurrentDocument)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path good = dir / "good.GWX";
    TestScriptFileName(good.string().c_str());
    Chord(VK_CONTROL, 'S');
    AddTetrahedron(10, 8);
    DocumentFrame* frame = Frame();
    const FileBytes bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 40u);
    const std::filesystem::path cut = dir / "cut.GWX";
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));

    // A damaged file: the reader's alert and then which file did not load, no save question,
    // and the changed document stays in front.
    ClearBoxLog();
    TestScriptFileName(cut.string().c_str());
    Chord(VK_CONTROL, 'O');
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[1], "Error in loading file \"cut.GWX.\"");
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Model()->CountObjects(), 3);

    // Cancelling the open dialog changes nothing and asks nothing.
    ClearBoxLog();
    TestScriptFileName(nullptr);
    Chord(VK_CONTROL, 'O');
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Frame(), frame);

    // Cancelling Save As keeps the document's file and title.
    TestScriptFileName(nullptr);
    FileMenuItem('A');
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - good.GWX");
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(ReadAll(good), bytes);
    Stop();

    // From the command line: a good document opens under its name, a damaged one gives the
    // reader's alert, the loading error and an untitled document.
    SetDocumentServices(&design);
    ClearBoxLog();
    ASSERT_EQ(Start(good.string().c_str()), 0);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - good.GWX");
    EXPECT_EQ(Model()->CountObjects(), 2);
    Stop();
    SetDocumentServices(&design);
    ClearBoxLog();
    ASSERT_EQ(Start(cut.string().c_str()), 0);
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[1], "Error in loading file \"cut.GWX.\"");
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsUntitled());
    EXPECT_EQ(Model()->CountObjects(), 1);
}

// A document whose chunk lengths do not add up (an outer or root length of 0, a length that runs
// on into the chunks after it, bytes after the last chunk) opened from the command line is
// refused with the damage message: the frame is untitled, so drawing in it and pressing Ctrl+S
// asks for a name (cancelled here) and never writes over the damaged file.
TEST_F(DocumentFrameTest, ADamagedDocumentIsRefusedAndNeverSavedOver)
{
    using documentchunks::PutBe32;
    using documentchunks::WithBodyLength;
    using ChunkBytes = documentchunks::Bytes;
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path good = dir / "good.GWX";
    TestScriptFileName(good.string().c_str());
    Chord(VK_CONTROL, 'S');
    const FileBytes saved = ReadAll(good);
    const ChunkBytes bytes(saved.begin(), saved.end());
    ASSERT_GT(bytes.size(), 40u);
    Stop();
    ChunkBytes outerZero = bytes;
    PutBe32(outerZero, 4, 0);
    const std::pair<const char*, ChunkBytes> cases[] = {
        {"outer length 0", outerZero},
        {"root length 0", WithBodyLength(bytes, "ROOT", 0)},
        {"preferences length 1,000 past its end",
            documentchunks::WithNestedLength(bytes, {"PREF"}, [](uint32_t n) { return n + 1000; })},
        {"junk after the root",
            documentchunks::WithBody(bytes,
                [](ChunkBytes& b) {
                    b.insert(b.end(), {'J', 'U', 'N', 'K', 1, 2});
                })},
    };
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = dir / "level.GWX";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
        SetDocumentServices(&design);
        ClearBoxLog();
        ASSERT_EQ(Start(path.string().c_str()), 0);
        ASSERT_EQ(Alerts().size(), 2u);
        EXPECT_NE(Alerts()[0].find("level.GWX"), std::string::npos) << Alerts()[0];
        EXPECT_NE(Alerts()[0].find("The file is damaged or incomplete."), std::string::npos)
            << Alerts()[0];
        EXPECT_EQ(Alerts()[1], "Error in loading file \"level.GWX.\"");
        ASSERT_NE(Frame(), nullptr);
        EXPECT_TRUE(Frame()->IsUntitled());
        AddTetrahedron(10, 8);
        TestScriptFileName(nullptr);
        Chord(VK_CONTROL, 'S');
        const FileBytes after = ReadAll(path);
        EXPECT_EQ(ChunkBytes(after.begin(), after.end()), damaged) << "the file is left as it was";
        Stop();
    }
}

// A document with an object whose shape cannot be built (its shape chunk's tag damaged) opens
// without it, and once it has loaded a note says what was left out; the frame stays untitled, so
// drawing in it and pressing Ctrl+S asks for a name (cancelled here) and never writes over the
// file. So from the command line and from File > Open.
TEST_F(DocumentFrameTest, ADocumentWithPartsLeftOutOpensWithANoteAndIsNeverSavedOver)
{
    using ChunkBytes = documentchunks::Bytes;
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    AddTetrahedron(20, 8);
    const std::filesystem::path good = dir / "good.GWX";
    TestScriptFileName(good.string().c_str());
    Chord(VK_CONTROL, 'S');
    const FileBytes saved = ReadAll(good);
    Stop();
    const ChunkBytes damaged = documentchunks::WithChunk(ChunkBytes(saved.begin(), saved.end()),
        "ROOT/PRSM/MESH", [](ChunkBytes& b, size_t at) { b[at] = 'Q'; });
    const std::filesystem::path path = dir / "level.GWX";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    const std::string note = "\"level.GWX\" is damaged. 1 object could not be read and was left "
                             "out. Save the level under a new name to keep the file as it is.";
    for (bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "File > Open" : "command line");
        SetDocumentServices(&design);
        ClearBoxLog();
        if (fromMenu) {
            ASSERT_EQ(Start(""), 0);
            ClearBoxLog();
            TestScriptFileName(path.string().c_str());
            Chord(VK_CONTROL, 'O');
        } else {
            ASSERT_EQ(Start(path.string().c_str()), 0);
        }
        EXPECT_EQ(Alerts(), std::vector<std::string>{note});
        ASSERT_NE(Frame(), nullptr);
        EXPECT_EQ(Model()->CountObjects(), 2) << "the root and the other tetrahedron";
        EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - level.GWX");
        EXPECT_TRUE(Frame()->IsUntitled());
        AddTetrahedron(10, 8);
        ClearBoxLog();
        TestScriptFileName(nullptr);
        Chord(VK_CONTROL, 'S');
        const FileBytes after = ReadAll(path);
        EXPECT_EQ(ChunkBytes(after.begin(), after.end()), damaged) << "the file is left as it was";
        Stop();
    }
}

// Opening a file that cannot be read says which file and why, and the changed document stays
// in front as it was, from the Open dialog and from the command line.
TEST_F(DocumentFrameTest, UnreadableFilesSayWhyAndKeepTheCurrentDocument)
{
    struct Case {
        const char* name;
        bool needsNonRoot;
        int error;
    };
    const Case cases[] = {
        {"folder.GWX", false, EISDIR},
        {"vanished.GWX", false, ENOENT},
        {"locked.GWX", true, EACCES},
    };
    const auto make = [this](const Case& c) {
        const std::filesystem::path path = dir / c.name;
        if (c.error == EISDIR)
            std::filesystem::create_directories(path);
        if (c.error == EACCES) {
            std::ofstream(path, std::ios::binary) << "FORM";
            std::filesystem::permissions(path, std::filesystem::perms::none);
        }
        return path;
    };
    const auto said = [this](const std::filesystem::path& path, int error) {
        const std::vector<std::string> alerts = Alerts();
        ASSERT_EQ(alerts.size(), 2u) << path;
        EXPECT_EQ(alerts[0].rfind("Cannot load \"", 0), 0u) << alerts[0];
        EXPECT_NE(alerts[0].find(path.string()), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find(std::strerror(error)), std::string::npos) << alerts[0];
        EXPECT_EQ(alerts[1], "Error in loading file \"" + path.filename().string() + ".\"");
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && geteuid() == 0) {
            std::printf("[ skipped ] %s: root reads files without read permission; the folder "
                        "and the vanished file take the same path\n",
                c.name);
            continue;
        }
        SetDocumentServices(&design);
        ASSERT_EQ(Start(""), 0);
        AddTetrahedron(0, 8);
        DocumentFrame* frame = Frame();
        const std::filesystem::path path = make(c);
        ClearBoxLog();
        TestScriptFileName(path.string().c_str());
        Chord(VK_CONTROL, 'O');
        said(path, c.error);
        EXPECT_EQ(Frame(), frame);
        EXPECT_EQ(Frame()->IsDirty(), 1);
        EXPECT_EQ(Model()->CountObjects(), 2);
        Stop();

        SetDocumentServices(&design);
        ClearBoxLog();
        ASSERT_EQ(Start(path.string().c_str()), 0);
        said(path, c.error);
        ASSERT_NE(Frame(), nullptr);
        EXPECT_TRUE(Frame()->IsUntitled());
        Stop();
        if (c.error == EACCES)
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
}

// File > Open of a file that is not a document: after the save question the current document
// is replaced by a new untitled one, and the alert says the file cannot be loaded.
TEST_F(DocumentFrameTest, OpeningAFileThatIsNoDocumentGivesANewUntitledOne)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path saved = dir / "kept.GWX";
    TestScriptFileName(saved.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_EQ(Frame()->IsDirty(), 0);
    ASSERT_FALSE(Frame()->IsUntitled());
    ASSERT_EQ(Model()->CountObjects(), 2);
    const std::filesystem::path junk = dir / "notes.GWX";
    std::ofstream(junk, std::ios::binary) << std::string("FORM\0\0\0\x08JUNKJUNK", 16);
    ClearBoxLog();
    TestScriptFileName(junk.string().c_str());
    Chord(VK_CONTROL, 'O');
    Pump();
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsUntitled()) << "the saved level was replaced";
    EXPECT_EQ(Model()->CountObjects(), 1) << "a new level";
    const std::vector<std::string> alerts = Alerts();
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0].rfind("Cannot load \"" + junk.string(), 0), 0u) << alerts[0];
    EXPECT_TRUE(std::filesystem::exists(saved)) << "the saved level's file is kept";
}

// With its last document closed the frame's caption names the program alone, not "Untitled";
// a new document is named again.
TEST_F(DocumentFrameTest, WithNoDocumentOpenTheCaptionNamesTheProgramAlone)
{
    ASSERT_EQ(Start(""), 0);
    char caption[256] = {};
    GetWindowTextA(GetFrameHWND(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Kelbor Gridwork - Untitled");
    Chord(VK_CONTROL, 'W');
    Pump();
    ASSERT_EQ(Frame(), nullptr);
    ASSERT_NE(GetFrameHWND(), nullptr);
    GetWindowTextA(GetFrameHWND(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Kelbor Gridwork");
    Chord(VK_CONTROL, 'N');
    Pump();
    ASSERT_NE(Frame(), nullptr);
    GetWindowTextA(GetFrameHWND(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Kelbor Gridwork - Untitled");
}

TEST_F(DocumentFrameTest, FailedSavesLeaveTheDocumentItsFile)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    const std::filesystem::path good = dir / "kept.GWX";
    TestScriptFileName(good.string().c_str());
    Chord(VK_CONTROL, 'S');
    const FileBytes bytes = ReadAll(good);
    AddTetrahedron(10, 8);
    // Save As whose writing fails part way: one alert, no new file, and the document stays on
    // its own file, changed. A full disk says so first.
    struct Case {
        int answer;
        std::vector<std::string> alerts;
    };
    for (const Case& c : {Case{1, {"Error in saving file \"new.GWX.\""}},
             Case{kWriteFailDiskFull,
                 {"Could not save file.  Not enough disk space.  Please free some disk space and "
                  "try saving this file again.",
                     "Error in saving file \"new.GWX.\""}}}) {
        static int answer;
        answer = c.answer;
        DocumentWriteFailHook = [](int64_t written, int32_t) { return written > 20 ? answer : 0; };
        ClearBoxLog();
        TestScriptFileName((dir / "new.GWX").string().c_str());
        FileMenuItem('A');
        DocumentWriteFailHook = nullptr;
        EXPECT_EQ(Alerts(), c.alerts);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "new.GWX"));
    // Save As to a path longer than the document's records hold: refused with its name, never
    // written under the path cut short.
    std::filesystem::path deep = dir;
    while (deep.string().size() < 300)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    const std::filesystem::path far = deep / "far.GWX";
    ClearBoxLog();
    TestScriptFileName(far.string().c_str());
    FileMenuItem('A');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(Alerts(),
        std::vector<std::string>{"The path \"" + far.string()
            + "\" is too long: a path of at most 259 characters can be used here.  Nothing was "
              "read or written through it."});
    size_t written = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        written += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(written, 1u) << "only the document's own file";
    std::filesystem::remove_all(dir / std::string(40, 'd'));
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - kept.GWX");
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(ReadAll(good), bytes);
    // The next Save goes to the document's own file.
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_NE(ReadAll(good), bytes);
    EXPECT_EQ(Frame()->IsDirty(), 0);
}

// Save and Save As hand the document's save type to the file object as its filter index, and
// the save type is what the file object holds after the choice; Save a Copy's file of its own
// and a copy under a chosen name do the same.
TEST_F(DocumentFrameTest, TheSaveTypeRidesOnTheFilesFilterIndex)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    ExportPreferences* group = Model()->preferences->Export();
    for (int16_t type : {int16_t(1), int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(type);
        group->SetSaveFileType(type);
        Frame()->GetFile()->SetFilterIndex(int16_t(7));
        TestScriptFileName((dir / ("typed" + std::to_string(type) + ".GWX")).string().c_str());
        FileMenuItem('A');
        EXPECT_EQ(TestScriptsLeft(), 0);
        EXPECT_EQ(Frame()->GetFile()->GetFilterIndex(), type);
        EXPECT_EQ(Model()->preferences->Export()->GetSaveFileType(), type);
        // Save goes the same way without a dialog.
        AddTetrahedron(10 + type, 8);
        Frame()->GetFile()->SetFilterIndex(int16_t(7));
        Chord(VK_CONTROL, 'S');
        EXPECT_EQ(Frame()->GetFile()->GetFilterIndex(), type);
        EXPECT_EQ(Frame()->IsDirty(), 0);
        // A copy under a chosen name (kind 3).
        Frame()->GetFile()->SetFilterIndex(int16_t(7));
        TestScriptFileName((dir / "typed-copy.GWX").string().c_str());
        EXPECT_EQ(Frame()->Save(3), 0);
        EXPECT_EQ(Model()->preferences->Export()->GetSaveFileType(), type);
    }
}

// Stop on the progress window while a document is saved: the save ends without a message, the
// document file and an older backup beside it stay as they were, and no temporary file remains.
TEST_F(DocumentFrameTest, StopDuringASaveKeepsTheOldFileAndBackup)
{
    ASSERT_EQ(Start(""), 0);
    for (int i = 0; i < 6; ++i)
        AddTetrahedron(i * 10, 8);
    const std::filesystem::path path = dir / "house.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    const FileBytes bytes = ReadAll(path);
    const std::filesystem::path older = dir / "house.GWX.TMP";
    std::ofstream(older, std::ios::binary) << "an older backup";
    AddTetrahedron(70, 8);
    // The first block written presses Stop; the objects written after it see the press.
    static int presses;
    presses = 0;
    DocumentWriteFailHook = [](int64_t, int32_t) {
        HWND stop = GetProgressDialog() ? GetProgressDialog()->GetButton() : nullptr;
        if (stop && presses++ == 0) {
            RECT r;
            GetWindowRect(stop, &r);
            TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return 0;
    };
    ClearBoxLog();
    Chord(VK_CONTROL, 'S');
    DocumentWriteFailHook = nullptr;
    EXPECT_GE(presses, 1);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ReadAll(older),
        FileBytes({'a', 'n', ' ', 'o', 'l', 'd', 'e', 'r', ' ', 'b', 'a', 'c', 'k', 'u', 'p'}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - house.GWX");
    EXPECT_EQ(GetProgressWindow(), nullptr);
    // Saved again without a stop, the document takes its file.
    Chord(VK_CONTROL, 'S');
    EXPECT_NE(ReadAll(path), bytes);
    EXPECT_EQ(Frame()->IsDirty(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

// The document's gallery windows: made once, told to the frame, and gone with the document.
TEST_F(DocumentFrameTest, GalleryWindowsFollowTheDocument)
{
    ASSERT_EQ(Start(""), 0);
    DocumentFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFrontKind(), 'K');
    auto galleries = [&] {
        std::vector<Window*> found;
        for (Window* w : frame->Windows()) {
            char text[64] = {};
            GetWindowTextA(w->GetHWND(), text, sizeof text);
            if (std::string(text) == "Gallery")
                found.push_back(w);
        }
        return found;
    };
    ASSERT_EQ(frame->OpenChildWindow(kWalkWindowKind), 0);
    ASSERT_EQ(galleries().size(), 1u);
    Window* walk = galleries()[0];
    EXPECT_TRUE(walk->IsVisible());
    EXPECT_EQ(frame->GetFrontKind(), 'P');
    // Over the middle two thirds of the work area (with the window's edge around it).
    RECT work, r;
    GetLimitedWorkRect(&work);
    walk->GetClientScreenRect(&r);
    const int w = work.right - work.left, h = work.bottom - work.top;
    EXPECT_EQ((r.left + r.right) / 2, w / 2);
    EXPECT_EQ((r.top + r.bottom) / 2, h / 2);
    EXPECT_NEAR(r.right - r.left, 2 * (w / 3), 4);
    EXPECT_NEAR(r.bottom - r.top, 2 * (h / 3), 4);
    ASSERT_EQ(frame->OpenChildWindow(kWalkWindowKind), 0);
    EXPECT_EQ(galleries().size(), 1u);
    // The panel gallery is made hidden.
    ASSERT_EQ(frame->OpenChildWindow(kGalleryPanelKind), 0);
    ASSERT_EQ(galleries().size(), 2u);
    Window* panel = galleries()[1];
    EXPECT_FALSE(panel->IsVisible());
    // A kind that no layer registered (another test's start-up may have) cannot be made.
    SetDocumentWindowFactory(kLightingWindowKind, nullptr);
    EXPECT_NE(frame->OpenChildWindow(kLightingWindowKind), 0);

    // Closing the walk gallery destroys it; the last one gone leaves the document in front.
    walk->Close();
    Pump();
    EXPECT_EQ(galleries().size(), 1u);
    panel->Destroy();
    EXPECT_TRUE(galleries().empty());
    EXPECT_EQ(frame->GetFrontKind(), 'K');

    // A document replaced or closed takes its windows with it.
    ASSERT_EQ(frame->OpenChildWindow(kWalkWindowKind), 0);
    Chord(VK_CONTROL, 'N');
    ASSERT_NE(Frame(), nullptr);
    frame = Frame();
    EXPECT_TRUE(galleries().empty());
    ASSERT_EQ(frame->OpenChildWindow(kWalkWindowKind), 0);
    Chord(VK_CONTROL, 'W');
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "Gallery"), nullptr);
}

// Revert reads the document's file again after the discard question; writing under a chosen
// name (kind 3) leaves the document on its own file.
TEST_F(DocumentFrameTest, RevertAndWritingUnderAnotherName)
{
    ASSERT_EQ(Start(""), 0);
    // An untitled document has nothing to go back to.
    AddTetrahedron(0, 8);
    ClearBoxLog();
    EXPECT_EQ(Frame()->Load(5), 1);
    EXPECT_TRUE(Alerts().empty());
    const std::filesystem::path path = dir / "house.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    const FileBytes saved = ReadAll(path);

    // Clean: nothing asked, nothing read.
    EXPECT_EQ(Frame()->Load(5), 1);
    EXPECT_TRUE(Alerts().empty());
    AddTetrahedron(10, 8);
    // No keeps the changes.
    ScriptBox(IDNO);
    EXPECT_EQ(Frame()->Load(5), 0);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Discard changes to \"house.GWX\"?"});
    EXPECT_EQ(Model()->CountObjects(), 3);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    // Yes reads the file again: the saved model, clean, under its name.
    ClearBoxLog();
    ScriptBox(IDYES);
    EXPECT_EQ(Frame()->Load(5), 0);
    EXPECT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Model()->CountObjects(), 2);
    EXPECT_EQ(Frame()->IsDirty(), 0);
    EXPECT_FALSE(Frame()->IsUntitled());
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - house.GWX");

    // A file that went bad meanwhile: the reader's alert, and the changes are kept, still
    // counted as changes.
    AddTetrahedron(20, 8);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "damaged";
    ClearBoxLog();
    ScriptBox(IDYES);
    EXPECT_EQ(Frame()->Load(5), 1);
    ASSERT_EQ(Alerts().size(), 3u);
    EXPECT_EQ(Alerts()[2], "Error in loading file \"house.GWX.\"");
    EXPECT_EQ(Model()->CountObjects(), 3);
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_FALSE(Frame()->IsUntitled());
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - house.GWX");

    // Kind 3: the chosen file gets the document, which keeps its own file, title and changes.
    const std::filesystem::path other = dir / "elsewhere.GWX";
    TestScriptFileName(other.string().c_str());
    EXPECT_EQ(Frame()->Save(3), 0);
    EXPECT_EQ(TestScriptsLeft(), 0);
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - house.GWX");
    EXPECT_EQ(Frame()->IsDirty(), 1);
    TestScriptFileName(nullptr);
    EXPECT_EQ(Frame()->Save(3), 1);
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(TestScriptsLeft(), 0);
    EXPECT_EQ(ReadAll(path), ReadAll(other));
    EXPECT_NE(ReadAll(path), saved);
}

// Sending by mail: without a mail system a clear message and nothing written; with one, the
// document goes as a temporary file named by the title, which is deleted afterwards.
TEST_F(DocumentFrameTest, SendingByMail)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    ClearBoxLog();
    EXPECT_EQ(Frame()->Save(4), 1);
    EXPECT_EQ(Alerts(),
        std::vector<std::string>{
            "Mail is not available on this system, so \"Untitled.RCB\" was not sent."});

    struct Sent {
        std::string attachment;
        FileBytes bytes;
        std::string path;
    };
    static std::vector<Sent> sent;
    sent.clear();
    SendDocumentByMailHook = [](const char* path, const char* attachment) {
        sent.push_back({attachment, ReadAll(path), path});
        return 0;
    };
    ClearBoxLog();
    EXPECT_EQ(Frame()->Save(4), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].attachment, "Untitled.RCB");
    EXPECT_GT(sent[0].bytes.size(), 12u);
    EXPECT_EQ(std::string(sent[0].bytes.begin(), sent[0].bytes.begin() + 4), "ZLM ");
    EXPECT_FALSE(std::filesystem::exists(sent[0].path));
    EXPECT_TRUE(Alerts().empty());
    EXPECT_TRUE(Frame()->IsUntitled());
    EXPECT_EQ(Frame()->IsDirty(), 1);
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - Untitled");

    // A named document goes under its name.
    const std::filesystem::path path = dir / "mailed.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    EXPECT_EQ(Frame()->Save(4), 0);
    SendDocumentByMailHook = nullptr;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].attachment, "mailed.GWX");
    EXPECT_EQ(sent[1].bytes, ReadAll(path));
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - mailed.GWX");
    EXPECT_FALSE(std::filesystem::exists(sent[1].path));
}

// The shown gallery panel takes its width from the document area at the left.
TEST_F(DocumentFrameTest, TheDocumentAreaMakesRoomForTheGalleryPanel)
{
    ASSERT_EQ(Start(""), 0);
    DocumentFrame* frame = Frame();
    RECT client;
    GetClientRect(frame->GetHWND(), &client);
    auto area = [&] {
        RECT r;
        GetWindowRect(frame->GetMDIClient(), &r);
        POINT p{r.left, r.top};
        ScreenToClient(frame->GetHWND(), &p);
        return RECT{p.x, p.y, p.x + (r.right - r.left), p.y + (r.bottom - r.top)};
    };
    EXPECT_EQ(area().left, 0);
    EXPECT_EQ(area().right, client.right);
    ASSERT_EQ(frame->OpenChildWindow(kGalleryPanelKind), 0);
    EXPECT_EQ(frame->GetPanelWindow(), nullptr);
    EXPECT_EQ(area().left, 0);
    Window* panel = nullptr;
    for (Window* w : frame->Windows())
        panel = w;
    ASSERT_NE(panel, nullptr);
    panel->Show();
    Pump();
    ASSERT_EQ(frame->GetPanelWindow(), panel);
    RECT outer;
    panel->GetScreenRect(&outer);
    EXPECT_EQ(area().left, outer.right - outer.left);
    EXPECT_EQ(area().right, client.right);
    panel->Hide();
    Pump();
    EXPECT_EQ(frame->GetPanelWindow(), nullptr);
    EXPECT_EQ(area().left, 0);
    // Resizing the frame keeps the rule.
    panel->Show();
    MoveWindow(frame->GetHWND(), 10, 10, 900, 650, TRUE);
    Pump();
    GetClientRect(frame->GetHWND(), &client);
    EXPECT_EQ(area().left, outer.right - outer.left);
    EXPECT_EQ(area().right, client.right);
}

// The system's own open and save dialogs, with a person typing the names.
TEST_F(DocumentFrameTest, APersonSavesAndOpensThroughTheDialogs)
{
    ASSERT_EQ(Start(""), 0);
    AddTetrahedron(0, 8);
    AddTetrahedron(30, 8);
    TestInteractiveCommonDialogs(TRUE);
    const std::string name = (dir / "typed").string();
    {
        person::Person p("Save As", [&](HWND, person::Person& who) {
            who.Enter(
                name.c_str(), [] { return FindWindowA("#32770", "Save As") == nullptr; },
                "the save dialog stayed");
        });
        Chord(VK_CONTROL, 'S');
        p.Join();
        EXPECT_EQ(p.failure, "");
    }
    // The dialog adds the document extension.
    EXPECT_TRUE(std::filesystem::exists(dir / "typed.GWX"));
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - typed.GWX");
    // Saved: New asks nothing.
    ClearBoxLog();
    Chord(VK_CONTROL, 'N');
    EXPECT_TRUE(Alerts().empty());
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), 1);
    {
        const std::string path = name + ".GWX";
        person::Person p("Open", [&](HWND, person::Person& who) {
            who.Enter(
                path.c_str(), [] { return FindWindowA("#32770", "Open") == nullptr; },
                "the open dialog stayed");
        });
        Chord(VK_CONTROL, 'O');
        p.Join();
        EXPECT_EQ(p.failure, "");
    }
    TestInteractiveCommonDialogs(FALSE);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), 3);
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - typed.GWX");
}

// The progress window serves its own Stop button while the work runs, and a read it stops ends
// without a message.
TEST_F(DocumentFrameTest, StopOnTheProgressWindowEndsTheRead)
{
    ASSERT_EQ(Start(""), 0);
    OpenProgressWindow("Kelbor Gridwork", "Reading: x.GWX", 100);
    HWND progress = GetProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(Caption(progress), "Kelbor Gridwork");
    HWND stop = GetProgressDialog()->GetButton();
    ASSERT_NE(stop, nullptr);
    SetProgressValue(10);
    EXPECT_EQ(ProgressStopped(), 0);
    RECT r;
    GetWindowRect(stop, &r);
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SetProgressValue(20);
    EXPECT_EQ(ProgressStopped(), 1);
    CloseProgressWindow();
    EXPECT_EQ(GetProgressWindow(), nullptr);

    // A read stopped at its first step: no message, and the document stays as it was.
    AddTetrahedron(0, 8);
    const std::filesystem::path path = dir / "one.GWX";
    TestScriptFileName(path.string().c_str());
    Chord(VK_CONTROL, 'S');
    AddTetrahedron(10, 8);
    ClearBoxLog();
    DocumentProgressHook = [](int32_t) { return 1; };
    const int r2 = Frame()->GetDocument()->Read(path.string().c_str());
    DocumentProgressHook = nullptr;
    EXPECT_EQ(r2, -2);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(Model()->CountObjects(), 3);
}

} // namespace
