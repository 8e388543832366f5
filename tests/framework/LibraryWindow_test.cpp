// The library window of the running editor: a library file chosen in File > Open shows its
// items in a grid with the selected one in the preview; renaming and removing through the item
// menu, and duplicating, change the file in place, and each change reads back. A write that
// fails leaves the old file, and a crafted library is refused with an alert.
#include "DesignShellFixture.h"

#include "framework/ClipboardStream.h"
#include "framework/GallerySteps.h"
#include "library/LibraryIndex.h"
#include "library/LibrarySteps.h"
#include "library/LibraryWindow.h"
#include "media/WalkViewTables.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "../support/WaitUntil.h"
#include "tests/model/Tetrahedron.h"

#ifndef KELBOR_GOLDEN_DIR
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#endif
#include "win32/golden_util.h"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> LibraryWinBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

File* LibraryWinFile(const std::string& path)
{
    auto* file = new File(kFileNamed, MakeTag("AMZ"), MakeTag("ZLM "), nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file->SetPathRecord(&record);
    return file;
}

class LibraryWindowTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallWalkViewTables();
        InstallGallerySteps();
        LibraryWriteFailHook = nullptr;
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        LibraryWriteFailHook = nullptr;
        OpenLibraryFileHook = nullptr;
        SetGallerySteps(GallerySteps());
        LibraryProgress = LibraryProgressHooks();
    }

    // A tetrahedron of `size` units as the object clipboard holds it: kind word, version and
    // the object.
    void LibraryWinBody(ChunkStream* out, int size)
    {
        ASSERT_NE(Model(), nullptr);
        World* world = Model()->world;
        ModelObject* o = world->NewObject();
        o->Init(world);
        MakeTetrahedron(o, {0, 0, 0}, size << 16);
        out->SetMode(1);
        out->Seek(0);
        int32_t word = kLibraryKindObject;
        out->TransferValue(&word, kValueInt32);
        out->BeginChunk(MakeTag("VERS"));
        TransferVersion1(out);
        out->EndChunk();
        out->BeginChunk(kLibraryKindObject);
        ASSERT_EQ(o->Transfer(out), 0);
        out->EndChunk();
        o->Destroy();
    }
    // A library of named tetrahedra, written with the library's own writer.
    std::string MakeLibrary(const std::vector<std::string>& names)
    {
        const std::string path = (dir / "Parts.AMZ").string();
        EXPECT_EQ(WriteNewLibraryFile(path.c_str()), 0);
        LibraryIndex index;
        EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        File* file = LibraryWinFile(path);
        for (size_t i = 0; i < names.size(); ++i) {
            ChunkStream body(1);
            LibraryWinBody(&body, 8 + 4 * int(i));
            body.SetMode(0);
            body.Seek(0);
            EXPECT_EQ(index.InsertItem(file, int32_t(i), &body), 0);
            EXPECT_EQ(index.RenameItem(file, int32_t(i), names[i].c_str()), 0);
        }
        delete file;
        return path;
    }
    // File > Open with the library's name typed.
    void OpenThroughFileMenu(const std::string& path)
    {
        TestScriptFileName(path.c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
    }
    LibraryWindow* Library()
    {
        return OpenLibraries().empty() ? nullptr : OpenLibraries().back()->Controller();
    }
    std::vector<std::string> ReadBackNames(const std::string& path)
    {
        LibraryIndex index;
        EXPECT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
        std::vector<std::string> names;
        for (int32_t i = 0; i < index.GetCount(); ++i)
            names.push_back(index.GetItem(i)->GetName() ? index.GetItem(i)->GetName() : "");
        return names;
    }
    std::vector<std::string> CellNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < Library()->grid->CellCount(); ++i)
            names.push_back(Library()->grid->Cell(i)->name);
        return names;
    }
    POINT CellPoint(int index)
    {
        const RECT r = Library()->grid->CellRect(index);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(Library()->grid->GetHWND(), &p);
        return p;
    }
    void ClickCell(int index)
    {
        const POINT p = CellPoint(index);
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        Pump();
    }
    // A right click on the cell, and the item menu's entry picked by `downs` Down keys.
    void ItemMenu(int index, int downs)
    {
        std::thread person([downs] {
            HWND menu = nullptr;
            testwait::WaitUntil([&] {
                menu = FindWindowA("#32768", nullptr);
                return menu && IsWindowVisible(menu);
            });
            // The menu opens with no entry highlighted: the first Down reaches the first.
            for (int i = 0; i <= downs; i++)
                TestKeyPress(VK_DOWN);
            TestKeyPress(VK_RETURN);
        });
        const POINT p = CellPoint(index);
        SetFocus(Library()->grid->GetHWND());
        TestAdvanceClock(2000);
        TestMouseMove(p.x, p.y);
        TestMouseDown(p.x, p.y, 1);
        Pump();
        person.join();
        TestMouseUp(p.x, p.y, 1);
        Pump();
    }
    void AnswerText(const std::string& typed)
    {
        OnNextBox([typed](ModalDialog*) {
            // The field holds the old name, selected: typing replaces it.
            TestTypeText(typed.c_str());
            TestKeyPress(VK_RETURN);
        });
    }
    void PressButton(const char* caption)
    {
        std::string wanted = caption;
        OnNextBox([wanted](ModalDialog* d) {
            for (HWND h : d->Controls())
                if (Caption(h) == wanted) {
                    RECT r;
                    GetWindowRect(h, &r);
                    TestMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
                    return;
                }
            TestKeyPress(VK_ESCAPE);
        });
    }
    int32_t SceneObjects()
    {
        LibraryWindow* w = Library();
        return w && w->scene && w->scene->world && w->scene->world->root
            ? w->scene->world->root->CountMembers()
            : -1;
    }
};

TEST_F(LibraryWindowTest, FileOpenShowsTheItemsAndPreviewsTheSelectedOne)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door"});
    OpenThroughFileMenu(path);
    ASSERT_NE(Library(), nullptr) << "the library opened in its window";
    EXPECT_TRUE(Alerts().empty());
    Window* window = OpenLibraries().back()->GetWindow();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(Caption(window->GetHWND()), "2-D Galleries");
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Pillar", "Torch", "Door"}));
    // The first item is selected and stands in the preview.
    EXPECT_EQ(Library()->grid->GetSelected(), 0);
    EXPECT_EQ(Library()->ShownItem(), 0);
    EXPECT_EQ(SceneObjects(), 1);

    // A click on the third cell shows that one.
    ClickCell(2);
    EXPECT_EQ(Library()->grid->GetSelected(), 2);
    EXPECT_EQ(Library()->ShownItem(), 2);
    EXPECT_EQ(SceneObjects(), 1);
    // The keys move the selection about the grid.
    SetFocus(Library()->grid->GetHWND());
    TestKeyPress(VK_LEFT);
    Pump();
    EXPECT_EQ(Library()->grid->GetSelected(), 1);
    EXPECT_EQ(Library()->ShownItem(), 1);

    // Opening the same library again brings its window forward instead of a second one.
    OpenThroughFileMenu(path);
    EXPECT_EQ(OpenLibraries().size(), 1u);
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(LibraryWindowTest, RenameRemoveAndDuplicateChangeTheFileInPlace)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door"});
    OpenThroughFileMenu(path);
    ASSERT_NE(Library(), nullptr);

    // Item menu, "Change Name...".
    AnswerText("Brazier");
    ItemMenu(1, 0);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Pillar", "Brazier", "Door"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Brazier", "Door"}));

    // Item menu, "Remove Object", asked first: Cancel keeps it, Remove takes it away.
    PressButton("Cancel");
    ItemMenu(0, 1);
    EXPECT_EQ(ReadBackNames(path).size(), 3u);
    PressButton("Remove");
    ItemMenu(0, 1);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Brazier", "Door"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Brazier", "Door"}));
    EXPECT_EQ(Library()->ShownItem(), 0);
    EXPECT_EQ(SceneObjects(), 1);

    // Duplicate: the copy goes before the selected item and is selected and shown.
    ClickCell(1);
    ASSERT_EQ(Library()->DoCommand(kLibraryDuplicate, 0), 0);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Brazier", "Door", "Door"}));
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Brazier", "Door", "Door"}));
    EXPECT_EQ(Library()->grid->GetSelected(), 1);
    EXPECT_EQ(Library()->ShownItem(), 1);
    EXPECT_EQ(SceneObjects(), 1);
    EXPECT_TRUE(Alerts().empty());

    // Every item left still reads back whole: each copies out as an object body.
    LibraryIndex index;
    ASSERT_EQ(ReadLibraryFile(path.c_str(), &index), 0);
    File* file = LibraryWinFile(path);
    for (int32_t i = 0; i < index.GetCount(); ++i) {
        ChunkStream body(1);
        EXPECT_EQ(index.ReadItemBody(file, i, &body), 0) << i;
        EXPECT_EQ(index.GetItem(i)->GetKind(), kLibraryKindObject) << i;
    }
    delete file;

    // Removing the last items leaves an empty grid and an empty scene.
    for (int i = 0; i < 3; ++i) {
        PressButton("Remove");
        ItemMenu(0, 1);
    }
    EXPECT_EQ(Library()->grid->CellCount(), 0);
    EXPECT_TRUE(ReadBackNames(path).empty());
    EXPECT_EQ(SceneObjects(), 0);
    // With nothing left the commands have nothing to do.
    EXPECT_EQ(Library()->DoCommand(kLibraryDuplicate, 0), -1);
    EXPECT_EQ(Library()->DoCommand(kLibraryClear, 0), -1);
}

// A disk that fills while the changed library is written: the alert says the library was not
// changed, and the file and the window are as they were.
TEST_F(LibraryWindowTest, AFailedWriteLeavesTheOldLibrary)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    OpenThroughFileMenu(path);
    ASSERT_NE(Library(), nullptr);
    const std::vector<uint8_t> before = LibraryWinBytes(path);
    LibraryWriteFailHook = [](int64_t, int32_t) { return 1; };

    AnswerText("Brazier");
    ItemMenu(1, 0);
    PressButton("Remove");
    ItemMenu(0, 1);
    Library()->grid->Select(1);
    EXPECT_NE(Library()->DoCommand(kLibraryDuplicate, 0), 0);

    EXPECT_EQ(LibraryWinBytes(path), before);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"Pillar", "Torch"}));
    // The name and removal questions were asked; each failed edit then said so.
    int notChanged = 0;
    for (const std::string& a : Alerts())
        notChanged += a.rfind("The library \"" + path + "\" was not changed", 0) == 0;
    EXPECT_EQ(notChanged, 3);
    LibraryWriteFailHook = nullptr;
    EXPECT_EQ(ReadBackNames(path), (std::vector<std::string>{"Pillar", "Torch"}));
}

// A library whose item claims more bytes than the file holds is refused with an alert, and no
// window is left behind.
TEST_F(LibraryWindowTest, ACraftedLibraryIsRefusedWithAnAlert)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = (dir / "Crafted.AMZ").string();
    {
        const uint8_t bytes[] = {'C', 'A', 'T', ' ', 0, 0, 0, 16, 'K', 'C', 'L', 'P', 'F', 'O', 'R',
            'M', 0x7F, 0xFF, 0xFF, 0xF0, 'K', 'C', 'L', 'P'};
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    const std::vector<uint8_t> before = LibraryWinBytes(path);
    OpenThroughFileMenu(path);
    EXPECT_TRUE(OpenLibraries().empty());
    const std::vector<std::string> alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Error in loading file \"Crafted.AMZ.\"", 0), 0u) << alerts[0];
    EXPECT_EQ(LibraryWinBytes(path), before);
    EXPECT_NE(Frame(), nullptr) << "the document in front stays";
}

TEST_F(LibraryWindowTest, TheLibraryWindowAsAPersonSeesIt)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door", "A very long item name"});
    OpenThroughFileMenu(path);
    ASSERT_NE(Library(), nullptr);
    ClickCell(1);
    Pump();
    // The caption, the grid and the name pane; the preview below them is left out of the
    // picture until it shows the item.
    HWND window = OpenLibraries().back()->GetWindow()->GetHWND();
    const TestImage whole = golden::WindowPicture(window);
    RECT name;
    GetWindowRect(Library()->namePane->GetHWND(), &name);
    RECT outer;
    GetWindowRect(window, &outer);
    golden::Compare(golden::Crop(whole, RECT{0, 0, whole.width, name.bottom - outer.top}),
        "library_window.png");
}

} // namespace
