// The library window of the running editor: a library opened in it shows its items in a grid
// with the selected one in the preview; renaming and removing through the item menu, and
// duplicating, change the file in place, and each change reads back. A write that fails leaves
// the old file, and a crafted library is refused with an alert.
#include "tests/library/LibraryWindowFixture.h"

#include "walkview/WalkView.h"

#include "win32/golden_util.h"

#include <algorithm>


namespace {

TEST_F(LibraryWindowTest, OpeningShowsTheItemsAndPreviewsTheSelectedOne)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door"});
    OpenInLibraryWindow(path);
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
    OpenInLibraryWindow(path);
    EXPECT_EQ(OpenLibraries().size(), 1u);
    EXPECT_TRUE(Alerts().empty());
}

// The preview shows the item: what the person sees in the preview pane, on screen, is not all
// one colour: the lit item stands on its background, for each item shown.
TEST_F(LibraryWindowTest, ThePreviewShowsTheItemOnScreen)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Small", "Large"});
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    auto previewPixels = [&] {
        Pump();
        HWND preview = Library()->view->GetHWND();
        RECT r;
        GetWindowRect(preview, &r);
        TestImage desktop;
        EXPECT_TRUE(TestCaptureDesktop(&desktop));
        std::vector<uint32_t> inside;
        for (int y = std::max<int>(0, r.top); y < std::min<int>(desktop.height, r.bottom - 1); ++y)
            for (int x = std::max<int>(0, r.left); x < std::min<int>(desktop.width, r.right); ++x)
                inside.push_back(desktop.At(x, y) & 0xFFFFFFu);
        return inside;
    };
    auto distinctColours = [](const std::vector<uint32_t>& pixels) {
        std::vector<uint32_t> sorted = pixels;
        std::sort(sorted.begin(), sorted.end());
        return std::unique(sorted.begin(), sorted.end()) - sorted.begin();
    };
    auto nonBlack = [](const std::vector<uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t c) { return c != 0; });
    };
    // The lit faces of the warm-coloured item: red well above blue.
    auto itemPixels = [](const std::vector<uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t c) {
            const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
            return r > g && g > b && r - b > 60;
        });
    };
    const std::vector<uint32_t> first = previewPixels();
    ASSERT_GT(first.size(), 1000u);
    EXPECT_GT(nonBlack(first), long(first.size() / 4)) << "the preview is not black";
    EXPECT_GE(distinctColours(first), 2) << "the item stands out from the background";
    EXPECT_GT(itemPixels(first), long(first.size() / 20)) << "the item's faces are drawn lit";
    ClickCell(1);
    const std::vector<uint32_t> second = previewPixels();
    EXPECT_GT(nonBlack(second), long(second.size() / 4));
    EXPECT_GT(itemPixels(second), long(second.size() / 20));
}

TEST_F(LibraryWindowTest, RenameRemoveAndDuplicateChangeTheFileInPlace)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch", "Door"});
    OpenInLibraryWindow(path);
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
    ASSERT_EQ(Library()->DoCommand(kCommandDuplicate, 0), 0);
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
    EXPECT_EQ(Library()->DoCommand(kCommandDuplicate, 0), -1);
    EXPECT_EQ(Library()->DoCommand(kCommandDelete, 0), -1);
}

// A disk that fills while the changed library is written: the alert says the library was not
// changed, and the file and the window are as they were.
TEST_F(LibraryWindowTest, AFailedWriteLeavesTheOldLibrary)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = MakeLibrary({"Pillar", "Torch"});
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    const std::vector<uint8_t> before = LibraryWinBytes(path);
    LibraryWriteFailHook = [](int64_t, int32_t) { return 1; };

    AnswerText("Brazier");
    ItemMenu(1, 0);
    PressButton("Remove");
    ItemMenu(0, 1);
    Library()->grid->Select(1);
    EXPECT_NE(Library()->DoCommand(kCommandDuplicate, 0), 0);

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
    EXPECT_NE(OpenInLibraryWindow(path), 0);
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
    OpenInLibraryWindow(path);
    ASSERT_NE(Library(), nullptr);
    ClickCell(1);
    Pump();
    // The caption, the gallery pop-up, the grid of rendered icons, the name pane and the
    // preview of the selected item.
    HWND window = OpenLibraries().back()->GetWindow()->GetHWND();
    SetActiveWindow(window);
    Pump();
    golden::Compare(golden::WindowPicture(window), "library_window.png");
}

} // namespace
