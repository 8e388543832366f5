// File > Open of a level whose WAD file has moved: the person is asked where it is once, in a
// box that opens in the level's folder, however many textures the level takes from it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EditorWindowsFixture.h"
#include "apps/gridwork/TextureReaders.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "support/PersonInput.h"
#include "support/WaitUntil.h"
#include "tests/formats/WadBytes.h"
#include "tests/model/Tetrahedron.h"
#include "win32/testing.h"

namespace {

constexpr int kFolderShown = 1088; // the file box's "Folder:" text

std::string WindowString(HWND w)
{
    char text[1024] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

class MissingWadTest : public DesignWindowsShellTest {
protected:
    void TearDown() override
    {
        TestInteractiveCommonDialogs(FALSE);
        DesignWindowsShellTest::TearDown();
        RemoveGridworkTextures();
    }
};

} // namespace

TEST_F(MissingWadTest, AMovedWadIsAskedForOnceInTheLevelsFolder)
{
    InstallGridworkTextures();
    ASSERT_EQ(Start(""), 0);
    ASSERT_NE(Model(), nullptr);
    // A level of four objects, each with its own texture of one WAD file.
    std::filesystem::create_directories(dir / "level");
    const std::filesystem::path wad = dir / "level" / "walls.wad";
    {
        const std::vector<uint8_t> bytes = Wad({"ash", "brick", "clay", "dust"});
        std::ofstream(wad, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<WadLumpChoice> lumps;
    ASSERT_EQ(Textures().ListWadTextures(wad.c_str(), &lumps), 0);
    ASSERT_EQ(lumps.size(), 4u);
    DesignDocument* d = Model();
    for (size_t i = 0; i < lumps.size(); i++) {
        auto* entry = new TextureEntry(&d->textures);
        entry->SetName(lumps[i].name);
        ASSERT_EQ(entry->LoadImage(wad.c_str(), lumps[i].record), 0);
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        MakeTetrahedron(o, {int32_t(i) << 20, 0, 0}, 8 << 16);
        d->world->root->AddChild(o);
        o->SetTexture(entry, 1);
    }
    d->SetDirty(1);
    const std::filesystem::path level = dir / "level" / "keep.GWX";
    TestScriptFileName(level.string().c_str());
    Chord(VK_CONTROL, 'S');
    ASSERT_TRUE(std::filesystem::exists(level));
    Chord(VK_CONTROL, 'W');
    ASSERT_EQ(Frame(), nullptr);
    std::filesystem::create_directories(dir / "elsewhere");
    std::filesystem::rename(wad, dir / "elsewhere" / "walls.wad");

    // The person answers every "Where is" box with Cancel, noting the folder it opened in.
    TestInteractiveCommonDialogs(TRUE);
    std::atomic<bool> opened{false};
    std::atomic<int> asked{0};
    std::vector<std::string> folders;
    std::thread person([&] {
        for (;;) {
            HWND box = nullptr;
            testwait::WaitUntil([&] {
                box = FindWindowA("#32770", "Where is \"walls.wad\"?");
                return opened || (box && IsWindowVisible(box)
                    && !WindowString(GetDlgItem(box, kFolderShown)).empty());
            });
            if (!box || !IsWindowVisible(box))
                return;
            folders.push_back(WindowString(GetDlgItem(box, kFolderShown)));
            asked++;
            const POINT p = MiddleOnDesktop(GetDlgItem(box, IDCANCEL));
            TestClick(p.x, p.y);
            testwait::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); });
        }
    });
    TestScriptFileName(level.string().c_str());
    Chord(VK_CONTROL, 'O');
    Pump();
    opened = true;
    person.join();
    TestInteractiveCommonDialogs(FALSE);

    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(folders.empty());
    std::string shown = folders[0];
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    EXPECT_EQ(shown, (dir / "level").string());
    // The level opened with its four textures, named and without pixels.
    ASSERT_NE(Model(), nullptr);
    ASSERT_EQ(Model()->textures.GetCount(), 4);
    for (int32_t i = 0; i < 4; i++) {
        EXPECT_STREQ(Model()->textures.Get(i)->GetName(), lumps[size_t(i)].name);
        EXPECT_FALSE(Model()->textures.Get(i)->HasImage());
    }
}
