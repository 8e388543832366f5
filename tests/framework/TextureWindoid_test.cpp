// The Textures windoid of the running editor: opened from the Window menu, its grid lists the
// document's textures as they are added through its menu and the texture dialogs (a WAD2 file
// built here) or dropped on it (BMP and PNG files), with the name-clash question and the refusal
// of a file that only claims to be a WAD2 file. Pictures are compared with reviewed PNGs beside
// this file (KELBOR_UPDATE_GOLDEN=1 writes new ones instead).
#include "DesignShellFixture.h"
#include "tests/support/FieldFit.h"
#include "DialogSteps.h"
#include "../support/WaitUntil.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "formats/ByteIO.h"
#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "framework/WindowMenu.h"
#include "apps/gridwork/MediaServices.h"
#include "apps/gridwork/TextureReaders.h"
#include "media/panels/TexturePanes.h"
#include "tests/media/TextureCells.h"
#include "model/DesignObject.h"
#include "model/EntityRecord.h"
#include "model/TextureEntry.h"
#include "platform/K_Offscreen.h"
#include "tests/codecs/PngTestFiles.h"
#include "tests/formats/WadBytes.h"
#include "win32/shell.h"

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A WAD2 file of 8 x 8 mip textures; texture i has every pixel at palette index 72 + 48 i.
std::vector<uint8_t> TexturesWad(const std::vector<std::string>& names)
{
    return Wad(names, 72, 48);
}

// An 8 x 8 BMP of one colour.
std::vector<uint8_t> TexturesBmp(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out(54, 0);
    out[0] = 'B';
    out[1] = 'M';
    SetU32(&out[2], 54 + 8 * 8 * 3);
    SetU32(&out[10], 54);
    SetU32(&out[14], 40);
    SetU32(&out[18], 8);
    SetU32(&out[22], 8);
    out[26] = 1;
    out[28] = 24;
    SetU32(&out[34], 8 * 8 * 3);
    for (int i = 0; i < 64; ++i) {
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
    }
    return out;
}

std::vector<uint8_t> TexturesPng(uint8_t r, uint8_t g, uint8_t b)
{
    pngtest::Layout layout;
    layout.width = 8;
    layout.height = 8;
    for (int y = 0; y < 8; ++y) {
        pngtest::Bytes row;
        for (int x = 0; x < 8; ++x) {
            row.push_back(r);
            row.push_back(g);
            row.push_back(b);
        }
        layout.rows.push_back(row);
    }
    return pngtest::Make(layout);
}

class TexturesWindoidTest : public DesignShellTest {
protected:
    void SetUp() override
    {
        DesignShellTest::SetUp();
        InstallMediaServices();
        InstallGridworkTextures();
        InstallTexturePanes();
        ASSERT_EQ(Start(""), 0);
        ASSERT_NE(Model(), nullptr);
    }
    void TearDown() override
    {
        DesignShellTest::TearDown();
        RemoveTexturePanes();
        RemoveGridworkTextures();
        RemoveMediaServices();
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // The level's WAD2 file, as World Info would set it.
    void LevelWad(const std::string& path)
    {
        EntityRecord record;
        record.LoadFrom(Model()->world->root->GetAttributes());
        std::snprintf(record.wad, sizeof record.wad, "%s", path.c_str());
        ASSERT_EQ(record.StoreIn(Model()->world->root->GetAttributes()), 1);
    }
    // Window > Textures by the keyboard.
    void Open()
    {
        MenuItemByKeys('W', 'X');
        list = FindTextureList(Front());
        ASSERT_NE(list, nullptr);
        windoid = FindTexturesWindoid(Front());
        ASSERT_NE(windoid, nullptr);
        swatch = list->GetSwatchPane();
        ASSERT_NE(swatch, nullptr);
    }
    POINT OnSwatch(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(swatch->GetHWND(), &p);
        return p;
    }
    // The middle of cell i's thumbnail, on the screen.
    POINT CellPoint(int i) { return texturecells::CellPoint(list, i); }
    // A click on the swatch's pop-up button, and the menu's item picked by `downs` Down keys.
    void TextureMenu(int downs)
    {
        const RECT b = TextureSwatchPane::PopupButtonRect();
        PopupMenuAt(OnSwatch((b.left + b.right) / 2, (b.top + b.bottom) / 2), 0, MenuPick(downs));
    }
    static void ClickControl(HWND h)
    {
        RECT r;
        GetWindowRect(h, &r);
        TestMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static HWND ControlCaptioned(ModalDialog* d, const std::string& caption)
    {
        for (HWND h : d->Controls())
            if (Caption(h) == caption)
                return h;
        return nullptr;
    }
    std::vector<std::string> CellNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < list->CellCount(); ++i)
            names.push_back(list->RowAt(i)->GetName());
        return names;
    }
    std::vector<std::string> TextureNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Model()->textures.GetCount(); ++i)
            names.push_back(Model()->textures.Get(i)->GetName());
        return names;
    }
    TestImage Picture() { return golden::WindowPicture(windoid->GetHWND()); }
    // The thumbnail's own middle pixel, as the grid should show it.
    static uint32_t ThumbColour(TextureEntry* texture)
    {
        K_Offscreen* thumb = texture ? texture->GetThumbnail() : nullptr;
        if (!thumb)
            return 0xFFFFFFFFu;
        const RGB16 c = thumb->GetPixel(16, 16);
        return uint32_t(c.red >> 8) << 16 | uint32_t(c.green >> 8) << 8 | uint32_t(c.blue >> 8);
    }
    // The names the "Select textures" list shows.
    static std::vector<std::string> ChooserNames()
    {
        std::vector<std::string> names;
        SelectTexturesDialog* d = SelectTexturesDialog::Shown();
        HWND h = d ? d->List()->GetWindow() : nullptr;
        const LRESULT n = h ? SendMessageA(h, LB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < n; ++i) {
            char text[80] = {};
            SendMessageA(h, LB_GETTEXT, WPARAM(i), LPARAM(text));
            names.push_back(text);
        }
        return names;
    }
    // A click on line i of the chooser's list, with Ctrl held when `add`.
    static void ClickChooserLine(int i, bool add)
    {
        HWND h = SelectTexturesDialog::Shown()->List()->GetWindow();
        RECT r{};
        SendMessageA(h, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(h, &p);
        if (add)
            TestKeyDown(VK_CONTROL);
        TestMouseMove(p.x, p.y);
        TestClick(p.x, p.y);
        if (add)
            TestKeyUp(VK_CONTROL);
    }
    // The chooser, when it comes, gets the lines clicked (the first plainly, the others with
    // Ctrl) and then the button captioned `button`; what it listed is kept. With a golden name
    // its picture is compared first.
    // `then` names the box that comes after it.
    void AnswerChooser(std::vector<int> lines, std::string button, std::string goldenName = "",
        std::function<void()> then = nullptr)
    {
        chooserShown.clear();
        OnNextBox([this, lines, button, goldenName, then](ModalDialog* d) {
            if (then)
                then();
            // The steps run on timers: the clock runs again while they do.
            TestReleaseClock();
            dialogsteps::Clear();
            dialogsteps::Steps().push_back([this] { chooserShown = ChooserNames(); });
            if (!goldenName.empty())
                dialogsteps::Steps().push_back([d, goldenName] {
                    golden::Compare(
                        golden::WindowPicture(d->GetWindow()->GetHWND()), goldenName.c_str());
                });
            for (size_t i = 0; i < lines.size(); ++i)
                dialogsteps::Steps().push_back([i, lines] { ClickChooserLine(lines[i], i > 0); });
            dialogsteps::Steps().push_back(
                [d, button] { ClickControl(ControlCaptioned(d, button)); });
            dialogsteps::Begin();
        });
    }
    // The next box is the name-clash question: its text is kept and `button` clicked (empty:
    // Enter, the default button).
    void AnswerClash(std::string button)
    {
        OnNextBox([this, button](ModalDialog* d) {
            clashText = shelltest::DialogText(d);
            clashButtons.clear();
            for (HWND h : d->Controls())
                clashButtons.push_back(Caption(h));
            if (button.empty())
                TestKeyPress(VK_RETURN);
            else
                ClickControl(ControlCaptioned(d, button));
        });
    }
    std::vector<std::string> chooserShown;
    std::string clashText;
    std::vector<std::string> clashButtons;
    // The colour at the middle of cell i's thumbnail as the desktop shows it.
    uint32_t CellColour(int i)
    {
        TestImage shot;
        EXPECT_TRUE(TestCaptureDesktop(&shot));
        const POINT p = CellPoint(i);
        return shot.At(p.x, p.y);
    }

    TextureListPane* list = nullptr;
    TextureSwatchPane* swatch = nullptr;
    Window* windoid = nullptr;
};

TEST_F(TexturesWindoidTest, ANewDocumentShowsTheNoTextureCellSelected)
{
    Open();
    EXPECT_TRUE(windoid->IsVisible());
    ASSERT_EQ(list->CellCount(), 1);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->RowAt(0)->GetTexture(), nullptr);
    EXPECT_EQ(swatch->NameText(), "No Texture");
    EXPECT_EQ(swatch->TypeText(), "");
    EXPECT_EQ(swatch->UsedShown(), 1);
    golden::Compare(Picture(), "textures_windoid_new.png");
    // The menu item is checked while the windoid shows; choosing it again hides it.
    TestKeyDown(VK_MENU);
    TestKeyPress('W');
    TestKeyUp(VK_MENU);
    TestKeyPress('X');
    Pump();
    EXPECT_FALSE(windoid->IsVisible());
    EXPECT_EQ(FindTexturesWindoid(Front()), windoid);
}

TEST_F(TexturesWindoidTest, TheGridFollowsTheDocumentsList)
{
    Open();
    const POINT at = CellPoint(0);
    ASSERT_TRUE(TestDropFiles(at.x, at.y,
        {WriteFile("a.bmp", TexturesBmp(10, 10, 200)),
            WriteFile("b.bmp", TexturesBmp(10, 200, 10))}));
    Pump();
    ASSERT_EQ(CellNames(), (std::vector<std::string>{"", "a", "b"}));
    // A texture that leaves the document by another way loses its cell at the next drawing,
    // and the swatch no longer shows it.
    Model()->textures.Get(1)->Destroy();
    list->Refresh(kDrawWhole);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    swatch->Refresh(kDrawWhole);
    EXPECT_EQ(swatch->NameText(), "a");
    // One that came without being announced gets its cell.
    auto* c = new TextureEntry(&Model()->textures);
    c->SetName("c");
    list->Refresh(kDrawWhole);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"", "a", "c"}));
    // Names ending exactly in ".bmp" or ".BMP" get no cell; other endings do.
    for (const char* name : {"skin.BMP", "skin.bmp", "skin.Bmp", "skin.bmpx"})
        (new TextureEntry(&Model()->textures))->SetName(name);
    list->Refresh(kDrawWhole);
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"", "a", "c", "skin.Bmp", "skin.bmpx"}));
}

} // namespace

namespace {

TEST_F(TexturesWindoidTest, TheMenuAddsTheChosenTexturesOfTheLevelsWad)
{
    const std::string wad = WriteFile("level.wad", TexturesWad({"wall", "floor", "door"}));
    LevelWad(wad);
    Open();
    Model()->SetDirty(0);
    // Add Textures... offers the level's WAD in the chooser, sorted; the third and the first
    // line chosen come in list order.
    AnswerChooser({2, 0}, "OK", "textures_select_dialog.png");
    TextureMenu(1);
    EXPECT_EQ(chooserShown, (std::vector<std::string>{"door", "floor", "wall"}));
    EXPECT_EQ(TextureNames(), (std::vector<std::string>{"door", "wall"}));
    // Each new cell comes after the selected one and is selected.
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"", "door", "wall"}));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(swatch->NameText(), "wall");
    EXPECT_EQ(swatch->TypeText(), "WAD2 image");
    EXPECT_EQ(swatch->SourceText(), "level.wad");
    EXPECT_EQ(swatch->UsedShown(), 0);
    EXPECT_TRUE(Model()->IsDirty());
    // The grid shows each texture's own thumbnail.
    ASSERT_NE(list->RowAt(1)->GetTexture(), nullptr);
    EXPECT_NE(ThumbColour(list->RowAt(1)->GetTexture()), ThumbColour(list->RowAt(2)->GetTexture()));
    EXPECT_EQ(CellColour(1), ThumbColour(list->RowAt(1)->GetTexture()));
    EXPECT_EQ(CellColour(2), ThumbColour(list->RowAt(2)->GetTexture()));
    golden::Compare(Picture(), "textures_windoid_wad.png");
}

TEST_F(TexturesWindoidTest, CancelOrNothingChosenAddsNothing)
{
    const std::string wad = WriteFile("level.wad", TexturesWad({"wall", "floor"}));
    LevelWad(wad);
    Open();
    const struct {
        std::vector<int> lines;
        const char* button;
    } cases[] = {{{0, 1}, "Cancel"}, {{}, "OK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        AnswerChooser(c.lines, c.button);
        TextureMenu(1);
        EXPECT_EQ(chooserShown.size(), 2u);
        EXPECT_EQ(Model()->textures.GetCount(), 0);
        EXPECT_EQ(list->CellCount(), 1);
    }
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TexturesWindoidTest, WithoutAWorldWadTheProgramsKelborWadIsOffered)
{
    // No WAD beside the test program: the store's own alert names kelbor.wad and where it was
    // looked for; nothing is asked.
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::string folder(program);
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    Open();
    TextureMenu(1);
    EXPECT_EQ(Alerts(),
        (std::vector<std::string>{
            "Could not find kelbor.wad in the texture directory. Unable to load textures.\n"
            + folder + "Textures/kelbor.wad"}));
    EXPECT_EQ(Model()->textures.GetCount(), 0);
    std::vector<std::string> paths;
    ASSERT_EQ(AddTexturesDialog(&paths), 0);
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], folder + "Textures/kelbor.wad");
}

TEST_F(TexturesWindoidTest, ANameClashAsksAndEachAnswerDoesWhatItSays)
{
    const std::string wad = WriteFile("level.wad", TexturesWad({"wall"}));
    LevelWad(wad);
    Open();
    AnswerChooser({0}, "OK");
    TextureMenu(1);
    ASSERT_EQ(TextureNames(), (std::vector<std::string>{"wall"}));
    TextureEntry* wall = Model()->textures.Get(0);
    const uint32_t first = ThumbColour(wall);
    // The same name again, with other pixels.
    WriteFile("level.wad", TexturesWad({"x", "wall"}));
    const struct {
        const char* button; // empty: Enter
        std::vector<std::string> names;
        bool newPixels;
    } cases[] = {
        {"Use Old", {"wall"}, false},
        {"Use New", {"wall"}, true},
        {"", {"wall", "wall_2"}, true}, // the default button is Rename New
        {"Rename New", {"wall", "wall_2", "wall_3"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        AnswerChooser({0}, "OK", "", [this, &c] { AnswerClash(c.button); });
        // The chooser's answer is taken before the question comes.
        TextureMenu(1);
        ASSERT_EQ(chooserShown, (std::vector<std::string>{"wall", "x"}));
        EXPECT_EQ(clashText,
            "Texture \"wall\" already exists in this model. Use the old or new texture?");
        EXPECT_EQ(clashButtons, (std::vector<std::string>{"Use New", "Use Old", "Rename New"}));
        EXPECT_EQ(TextureNames(), c.names);
        EXPECT_EQ(Model()->textures.Get(0), wall);
        EXPECT_EQ(ThumbColour(wall) != first, c.newPixels);
        // Every texture has its cell.
        EXPECT_EQ(list->CellCount(), int(c.names.size()) + 1);
    }
    EXPECT_NE(ThumbColour(Model()->textures.Get(1)), first);
}

TEST_F(TexturesWindoidTest, ACraftedWadIsRefusedWithAnAlertAndNothingAdded)
{
    // A listed lump whose pixels lie far past the end of the file, and a file that is no WAD2.
    std::vector<uint8_t> pastTheEnd = TexturesWad({"wall"});
    SetU32(&pastTheEnd[12 + 24], 0x7FFFFFF0u);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool listed;
        std::vector<std::string> alerts;
    } cases[] = {
        // The reader says what is wrong, and the store that the adding stopped.
        {"pixels past the end", pastTheEnd, true,
            {"The texture \"wall\" is damaged in this WAD2 file.",
                "Couldn't load all the textures.  Memory may be low."}},
        {"not a WAD2 file", {'P', 'A', 'C', 'K', 0, 0, 0, 0, 0, 0, 0, 0}, false,
            {"This file is not a WAD2 file."}},
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxLog();
        LevelWad(WriteFile("crafted.wad", c.bytes));
        // Any box but the chooser is logged (a chooser shown unasked would be, with its text).
        if (c.listed)
            AnswerChooser({0}, "OK");
        chooserShown.clear();
        TextureMenu(1);
        ClearBoxScripts();
        EXPECT_EQ(
            chooserShown, c.listed ? std::vector<std::string>{"wall"} : std::vector<std::string>{});
        EXPECT_EQ(Model()->textures.GetCount(), 0);
        EXPECT_EQ(list->CellCount(), 1);
        EXPECT_EQ(Alerts(), c.alerts);
    }
}

TEST_F(TexturesWindoidTest, DroppedBmpAndPngFilesGetTheirCells)
{
    Open();
    const std::string red = WriteFile("red.bmp", TexturesBmp(200, 30, 30));
    const std::string green = WriteFile("green.png", TexturesPng(20, 180, 40));
    const POINT at = CellPoint(0);
    ASSERT_TRUE(TestDropFiles(at.x, at.y + 60, {red, green}));
    Pump();
    EXPECT_EQ(TextureNames(), (std::vector<std::string>{"red", "green"}));
    EXPECT_EQ(CellNames(), (std::vector<std::string>{"", "red", "green"}));
    EXPECT_EQ(swatch->TypeText(), "PNG image");
    EXPECT_EQ(swatch->SourceText(), "green.png");
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_EQ(CellColour(1), 0xC81E1Eu);
    EXPECT_EQ(CellColour(2), 0x14B428u);
    golden::Compare(Picture(), "textures_windoid_pictures.png");
}

TEST_F(TexturesWindoidTest, ClicksAndTheNoTextureCommandSelectCells)
{
    Open();
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i)
        files.push_back(WriteFile("t" + std::to_string(i) + ".bmp",
            TexturesBmp(uint8_t(20 * i), uint8_t(200 - 20 * i), 90)));
    const POINT at = CellPoint(0);
    ASSERT_TRUE(TestDropFiles(at.x, at.y, files));
    Pump();
    ASSERT_EQ(list->CellCount(), 10);
    // Ten cells fill three rows of four, four and two.
    EXPECT_EQ(list->GetRowCount(), 3);
    list->Refresh(kDrawWhole);
    // A click right of the last cell of the third row selects the last texture.
    RECT last;
    list->RowAt(9)->GetRect(&last);
    POINT p{list->CellWidth() * 3 + 10, (last.top + last.bottom) / 2};
    ClientToScreen(list->GetHWND(), &p);
    TestMouseMove(p.x, p.y);
    TestClick(p.x, p.y);
    Pump();
    EXPECT_EQ(list->GetSelectedIndex(), 9);
    EXPECT_EQ(swatch->NameText(), "t8");
    // A click on the second cell of the first row.
    const POINT second = CellPoint(1);
    TestMouseMove(second.x, second.y);
    TestClick(second.x, second.y);
    Pump();
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(swatch->NameText(), "t0");
    EXPECT_EQ(list->DoCommand(kCommandSelectNoTexture, 0), 1);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(swatch->NameText(), "No Texture");
    EXPECT_EQ(list->DoCommand(kCommandNewLayer, 0), 0);
}

TEST_F(TexturesWindoidTest, RemoveAsksAndCancelKeepsTheTexture)
{
    Open();
    AddTetrahedron(0, 4);
    const POINT at = CellPoint(0);
    ASSERT_TRUE(TestDropFiles(at.x, at.y, {WriteFile("stone.bmp", TexturesBmp(90, 90, 90))}));
    Pump();
    ASSERT_EQ(Model()->textures.GetCount(), 1);
    TextureEntry* stone = Model()->textures.Get(0);
    auto* object = static_cast<DesignObject*>(
        *static_cast<ModelObject**>(Model()->world->root->members->ItemPtr(0)));
    // The object takes the texture as a design view's drop would give it.
    object->SetMark(kMarkSelected);
    EXPECT_EQ(ApplyTextureToSelection(Model(), stone, 1), 1);
    EXPECT_EQ(object->GetTexture(0), stone);
    EXPECT_EQ(object->GetTexture(2), stone);
    EXPECT_EQ(ApplyTextureToSelection(Model(), stone, 1), 0);
    list->Refresh(kDrawWhole);
    swatch->Refresh(kDrawWhole);
    EXPECT_EQ(swatch->UsedShown(), 1);
    std::string asked;
    OnNextBox([&asked](ModalDialog* d) {
        asked = shelltest::DialogText(d);
        ClickControl(ControlCaptioned(d, "Cancel"));
    });
    TextureMenu(2);
    EXPECT_EQ(
        asked, "Remove texture \"stone\"?  Objects using this texture will no longer be textured.");
    EXPECT_EQ(Model()->textures.GetCount(), 1);
    EXPECT_EQ(list->CellCount(), 2);
    OnNextBox([](ModalDialog* d) { ClickControl(ControlCaptioned(d, "Remove")); });
    TextureMenu(2);
    EXPECT_EQ(Model()->textures.GetCount(), 0);
    EXPECT_EQ(list->CellCount(), 1);
    EXPECT_EQ(object->GetTexture(0), nullptr);
    EXPECT_EQ(object->GetTexture(2), nullptr);
    EXPECT_EQ(swatch->NameText(), "No Texture");
}

} // namespace

namespace {

class TextureOptionsTest : public TexturesWindoidTest {
protected:
    using Step = std::function<void(TextureOptionsDialog*)>;
    // Texture Options from the menu for the selected texture, driven by the steps from inside
    // its loop; answers what the texts showed when it opened.
    void RunOptions(std::vector<Step> steps)
    {
        OnNextBox([steps](ModalDialog* d) {
            TestReleaseClock();
            auto* dialog = dynamic_cast<TextureOptionsDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            dialogsteps::Clear();
            for (const Step& step : steps)
                dialogsteps::Steps().push_back([dialog, step] { step(dialog); });
            dialogsteps::Begin();
        });
        TextureMenu(3);
        dialogsteps::Clear();
    }
    static Step Click(int id)
    {
        return [id](TextureOptionsDialog* d) { ClickControl(d->Item(id)->GetWindow()); };
    }
    static Step ClickCaption(const char* caption)
    {
        std::string c = caption;
        return [c](TextureOptionsDialog* d) { ClickControl(ControlCaptioned(d, c)); };
    }
    // The name field clicked, then its text selected and replaced by typing.
    static std::vector<Step> TypeName(const char* name)
    {
        std::string text = name;
        return {[](TextureOptionsDialog* d) {
                    ClickControl(d->Item(kTextureOptionsName)->GetWindow());
                },
            [text](TextureOptionsDialog* d) {
                SendMessageA(d->Item(kTextureOptionsName)->GetWindow(), EM_SETSEL, 0, -1);
                TestTypeText(text.c_str());
            }};
    }
    static std::vector<Step> Steps(std::initializer_list<std::vector<Step>> parts)
    {
        std::vector<Step> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    static std::string Text(TextureOptionsDialog* d, int id)
    {
        auto* t = dynamic_cast<TextControl*>(d->Item(id));
        return t ? t->StoredText() : "?";
    }
    // Two dropped pictures; "green" selected.
    void TwoTextures()
    {
        Open();
        const std::string red = WriteFile("red.bmp", TexturesBmp(200, 30, 30));
        // The dialog shows the picture's path: one that stays the same from run to run.
        fixed_ = std::filesystem::temp_directory_path() / "gw-texture-options";
        // Test programs running side by side (shares, other checkouts) take turns with the folder.
        const std::string lockPath = fixed_.string() + ".lock";
        fixedLock_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fixedLock_, 0);
        ASSERT_EQ(flock(fixedLock_, LOCK_EX), 0);
        std::filesystem::create_directories(fixed_);
        const std::string green = (fixed_ / "green.png").string();
        const std::vector<uint8_t> bytes = TexturesPng(20, 180, 40);
        std::ofstream(green, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const POINT at = CellPoint(0);
        ASSERT_TRUE(TestDropFiles(at.x, at.y, {red, green}));
        Pump();
        ASSERT_EQ(TextureNames(), (std::vector<std::string>{"red", "green"}));
        green_ = Model()->textures.Get(1);
        Model()->SetDirty(0);
    }
    void TearDown() override
    {
        TexturesWindoidTest::TearDown();
        if (!fixed_.empty())
            std::filesystem::remove_all(fixed_);
        if (fixedLock_ >= 0)
            close(fixedLock_);
    }
    TextureEntry* green_ = nullptr;
    std::filesystem::path fixed_;
    int fixedLock_ = -1;
};

TEST_F(TextureOptionsTest, ShowsTheTextureAndOkTakesNameAndFitting)
{
    TwoTextures();
    ASSERT_EQ(green_->tileX, 1);
    std::vector<std::string> shown;
    RunOptions(Steps({{
                          [&shown](TextureOptionsDialog* d) {
                              shown = {d->GetTitle(), Text(d, kTextureOptionsUse),
                                  Text(d, kTextureOptionsSource), Text(d, kTextureOptionsFormat),
                                  Text(d, kTextureOptionsSize)};
                              EXPECT_EQ(d->Item(kTextureOptionsTile)->GetValue(), 1);
                              EXPECT_EQ(d->Item(kTextureOptionsFit)->GetValue(), 0);
                              // The name field holds a line of its font top to bottom.
                              const FieldFit name
                                  = MeasureFieldFit(d->Item(kTextureOptionsName)->GetWindow());
                              EXPECT_LE(name.textHeight, name.clientHeight);
                              golden::Compare(golden::WindowPicture(d->GetWindow()->GetHWND()),
                                  "texture_options_dialog.png");
                          },
                      },
        TypeName("grass"),
        {
            Click(kTextureOptionsFit),
            Click(IDOK),
        }}));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "Texture Options");
    EXPECT_EQ(shown[1], "(not in use)");
    // The path as it is, with no blank added after its separators (it wraps at them).
    EXPECT_EQ(shown[2], (fixed_ / "green.png").string().substr(0, 254));
    EXPECT_EQ(shown[3], "PNG");
    EXPECT_EQ(shown[4], green_->image->source->GetSizeText());
    EXPECT_STREQ(green_->GetName(), "grass");
    EXPECT_EQ(green_->tileX, 0);
    EXPECT_EQ(green_->tileY, 0);
    EXPECT_EQ(green_->mappingMode, 0);
    EXPECT_TRUE(Model()->IsDirty());
    EXPECT_EQ(list->GetSelectedRow()->GetName(), std::string("grass"));
    EXPECT_EQ(swatch->NameText(), "grass");
    // Tiling again: both flags and mapping mode 5.
    RunOptions({Click(kTextureOptionsTile), Click(IDOK)});
    EXPECT_EQ(green_->tileX, 1);
    EXPECT_EQ(green_->tileY, 1);
    EXPECT_EQ(green_->mappingMode, 5);
}

TEST_F(TextureOptionsTest, ATakenNameIsRefusedOnOkAndCancelUndoesApply)
{
    TwoTextures();
    std::string nameAfterApply;
    bool stillOpen = false;
    RunOptions(Steps({{}, TypeName("red"),
        {
            Click(kTextureOptionsFit),
            // Apply renames at once, without a test of the name.
            ClickCaption("Apply"),
            [this, &nameAfterApply](TextureOptionsDialog*) { nameAfterApply = green_->GetName(); },
            // OK is refused with the alert (answered by the shell's box observer).
            Click(IDOK),
            [&stillOpen](TextureOptionsDialog* d) { stillOpen = ModalDialog::Current() == d; },
            ClickCaption("Cancel"),
        }}));
    EXPECT_EQ(nameAfterApply, "red");
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(Alerts(),
        (std::vector<std::string>{
            "That name is already used by another texture.  Please choose another."}));
    // Cancel brings back the name and the tiling the texture had when the dialog opened.
    EXPECT_STREQ(green_->GetName(), "green");
    EXPECT_EQ(green_->tileX, 1);
    EXPECT_STREQ(Model()->textures.Get(0)->GetName(), "red");
    EXPECT_FALSE(Model()->IsDirty());
}

// Cancel reads the texture's image again from its file as the file stands then: a WAD2 lump
// changed on disk while the texture was loaded shows its new pixels.
TEST_F(TextureOptionsTest, CancelReadsTheImageAgainFromItsFile)
{
    const std::string wad = WriteFile("level.wad", TexturesWad({"wall", "floor"}));
    LevelWad(wad);
    Open();
    AnswerChooser({1}, "OK");
    TextureMenu(1);
    ASSERT_EQ(TextureNames(), std::vector<std::string>{"wall"});
    TextureEntry* wall = Model()->textures.Get(0);
    const uint32_t before = ThumbColour(wall);
    ASSERT_NE(before, 0xFFFFFFFFu);
    // The wall's pixels (after the 12-byte header and its 40-byte mip header) take the
    // floor's palette index.
    std::vector<uint8_t> changed = TexturesWad({"wall", "floor"});
    std::fill(changed.begin() + 52, changed.begin() + 116, uint8_t(72 + 48));
    WriteFile("level.wad", changed);
    RunOptions({ClickCaption("Cancel")});
    EXPECT_EQ(Model()->textures.Get(0), wall);
    EXPECT_NE(ThumbColour(wall), before);
    EXPECT_STREQ(wall->GetName(), "wall");
}

TEST_F(TextureOptionsTest, RevertShowsTheSavedValuesAgain)
{
    TwoTextures();
    AddTetrahedron(0, 4);
    auto* object = *static_cast<ModelObject**>(Model()->world->root->members->ItemPtr(0));
    object->SetTexture(green_, 0);
    std::string field, use;
    int tile = -1;
    RunOptions(Steps({{
                          [&use](TextureOptionsDialog* d) { use = Text(d, kTextureOptionsUse); },
                      },
        TypeName("moss"),
        {
            Click(kTextureOptionsFit),
            ClickCaption("&Revert"),
            [&field, &tile](TextureOptionsDialog* d) {
                char text[64] = {};
                GetWindowTextA(d->Item(kTextureOptionsName)->GetWindow(), text, sizeof text);
                field = text;
                tile = d->Item(kTextureOptionsTile)->GetValue();
            },
            Click(IDOK),
        }}));
    EXPECT_EQ(use, "(in use)");
    EXPECT_EQ(field, "green");
    EXPECT_EQ(tile, 1);
    EXPECT_STREQ(green_->GetName(), "green");
    EXPECT_EQ(green_->tileX, 1);
}

TEST_F(TextureOptionsTest, TheNoTextureCellOffersNoOptions)
{
    TwoTextures();
    list->Select(0);
    EXPECT_EQ(TextureOptionsDialog::Run(list), 0);
    TexturePopupMenu* menu = swatch->GetMenu();
    menu->UpdateItems();
    EXPECT_FALSE(menu->Item(TexturePopupMenu::kRemove)->flags & 1);
    EXPECT_FALSE(menu->Item(TexturePopupMenu::kOptions)->flags & 1);
    EXPECT_TRUE(menu->Item(TexturePopupMenu::kAdd)->flags & 1);
    list->Select(2);
    menu->UpdateItems();
    EXPECT_TRUE(menu->Item(TexturePopupMenu::kOptions)->flags & 1);
    EXPECT_TRUE(BoxLog().empty());
}

} // namespace

namespace {

// A stand-in for a design view: takes textures dragged from the Textures grid and gives them to
// the document's selected objects, as the design canvas does.
class TextureDropPane : public Pane {
public:
    explicit TextureDropPane(DesignDocument* document) : document_(document) {}
    int AcceptsDrop(Pane* source) override
    {
        auto* from = dynamic_cast<TextureDragSource*>(source);
        return from && from->Dragging();
    }
    void Drop(int, int, Pane* source, int) override
    {
        auto* from = dynamic_cast<TextureDragSource*>(source);
        ++drops;
        changed = ApplyTextureToSelection(document_, from->DraggedTexture(), 1);
    }
    DesignDocument* document_;
    int drops = 0;
    int changed = -1;
};

TEST_F(TexturesWindoidTest, ACellDraggedOntoAViewTexturesTheSelectedObjects)
{
    Open();
    AddTetrahedron(0, 4);
    AddTetrahedron(10, 4);
    const POINT at = CellPoint(0);
    ASSERT_TRUE(TestDropFiles(at.x, at.y, {WriteFile("slate.bmp", TexturesBmp(60, 70, 80))}));
    Pump();
    ASSERT_EQ(Model()->textures.GetCount(), 1);
    TextureEntry* slate = Model()->textures.Get(0);
    auto object = [this](int i) {
        return static_cast<DesignObject*>(
            *static_cast<ModelObject**>(Model()->world->root->members->ItemPtr(i)));
    };
    object(1)->SetMark(kMarkSelected);
    Window* view = AddWindoid(400, 100, 600, 300, "View");
    ASSERT_NE(view, nullptr);
    auto* target = new TextureDropPane(Model());
    view->AddPane(target);
    view->Show();
    Pump();
    RECT r;
    GetWindowRect(target->GetHWND(), &r);
    const POINT into{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // Slate chosen and shown unused first, so that its drag changes no choice.
    texturecells::QueueClicks(list, 1, 1);
    Pump();
    ASSERT_EQ(swatch->UsedShown(), 0);
    // Drag cell 1 (slate), then cell 0 (no texture), onto the view.
    for (int cell : {1, 0}) {
        SCOPED_TRACE(cell);
        texturecells::QueueDrag(list, cell, into);
        Pump();
        EXPECT_EQ(target->changed, 1);
        EXPECT_FALSE(list->Dragging());
        TextureEntry* want = cell == 1 ? slate : nullptr;
        EXPECT_EQ(object(1)->GetTexture(0), want);
        EXPECT_EQ(object(1)->GetTexture(2), want);
        EXPECT_EQ(object(0)->GetTexture(0), nullptr);
        // The swatch tells at once that the dropped texture is in use now.
        if (cell == 1) {
            EXPECT_EQ(swatch->UsedShown(), 1) << "\"Used\" ticked only at the next click";
        }
    }
    EXPECT_EQ(target->drops, 2);
    EXPECT_EQ(slate->CountObjectUsers(), 0);
    view->Destroy();
    Pump();
}

} // namespace
