// The running editor with the library steps installed, and the steps the library window tests
// take: libraries written with the library's own writer and opened in their window, File > Open,
// clicks on cells and the item menu.
#pragma once
#include "tests/framework/DesignShellFixture.h"

#include "framework/ClipboardStream.h"
#include "framework/GallerySteps.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "library/LibraryItemGrid.h"
#include "library/LibraryScene.h"
#include "library/LibrarySteps.h"
#include "library/LibraryWindow.h"
#include "apps/gridwork/WalkViewTables.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "../support/WaitUntil.h"
#include "tests/model/Tetrahedron.h"

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>


inline std::vector<uint8_t> LibraryWinBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline File* LibraryWinFile(const std::string& path)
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
        GalleryCommandHook = nullptr;
        GalleryEditStatesHook = nullptr;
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
        // A warm colour, so that the lit faces show in the preview and the icons.
        o->SetColor(ModelColor{0xE000, 0x9000, 0x3000}, 0xFFFF, 1);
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
    std::string MakeLibrary(const std::vector<std::string>& names, std::string path = "")
    {
        if (path.empty())
            path = (dir / "Parts.AMZ").string();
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
    // File > Open with the library's name typed: it shows only the galleries.
    void OpenThroughFileMenu(const std::string& path)
    {
        TestScriptFileName(path.c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
    }
    // The library opened in its library window by the library's own opening routine; what
    // that answered (0 when it opened).
    int OpenInLibraryWindow(const std::string& path)
    {
        const int result = OpenLibraryFile(LibraryWinFile(path));
        Pump();
        return result;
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
    // A left-button drag from one screen point to another, by way of the middle.
    void DragPointer(POINT from, POINT to)
    {
        TestAdvanceClock(2000);
        TestMouseMove(from.x, from.y);
        TestMouseDown(from.x, from.y);
        TestMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        TestMouseMove(to.x, to.y);
        TestMouseUp(to.x, to.y);
        Pump();
        Pump();
    }
    // A right click on the cell, and the item menu's entry picked by `downs` Down keys.
    void ItemMenu(int index, int downs)
    {
        SetFocus(Library()->grid->GetHWND());
        // The menu opens with no entry highlighted: the first Down reaches the first.
        PopupMenuAt(CellPoint(index), 1, MenuPick(downs + 1));
    }
    void AnswerText(const std::string& typed)
    {
        OnNextBox([typed](ModalDialog*) {
            // The field holds the old name, selected: typing replaces it.
            TestTypeText(typed.c_str());
            TestKeyPress(VK_RETURN);
        });
    }
    void PressButton(const char* caption) { PressBoxButton(caption); }
    int32_t SceneObjects()
    {
        LibraryWindow* w = Library();
        return w && w->scene && w->scene->world && w->scene->world->root
            ? w->scene->world->root->CountMembers()
            : -1;
    }
};
