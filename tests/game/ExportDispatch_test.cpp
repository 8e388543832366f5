// The export dispatch's format table, the numbered-series names and the Hexen II map command
// from the empty-model alert to the compile front end.
#include "tests/support/FileText.h"
#include "game/ExportDispatch.h"
#include "game/GameSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "MapTestSupport.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Path.h"
#include "platform/Services.h"
#include "win32/testing.h"

namespace {

DesignObject* AddBox(DesignDocument* d)
{
    auto* o = static_cast<DesignObject*>(d->world->NewObject());
    o->Init(d->world);
    o->SetLayer(d->LayerAt(0), 0);
    DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (auto [u, v] : {std::pair{0, 0}, {0, 60}, {60, 60}, {60, 0}}) {
        FixedPoint2 p = {Fixed(u << 16), Fixed(v << 16)};
        outline->Append(&p);
    }
    o->MakeExtrusion(3, 1, outline, 0, Fixed(60 << 16));
    outline->Destroy();
    d->world->root->AddChild(o);
    return o;
}

} // namespace

TEST(ExportDispatch, FormatTableAndSeriesNames)
{
    const ExportFormat* map = FindExportFormat(22);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->type, 0x4D415000u); // 'MAP' and a zero byte
    EXPECT_EQ(map->creator, 0x4B514B45u); // 'KQKE'
    EXPECT_STREQ(map->filter, "Map files (*.map)|*.map|");
    EXPECT_STREQ(map->title, "Export Hexen 2 Map File");
    EXPECT_STREQ(FindExportFormat(24)->title, "Save BMP As");
    EXPECT_EQ(FindExportFormat(29)->creator, 0x504E4720u); // 'PNG '
    for (int none : {0, 15, 20, 23})
        EXPECT_EQ(FindExportFormat(none), nullptr) << none;

    const struct {
        const char* in;
        int32_t number;
        const char* out;
    } cases[] = {{"shot-7", 7, "shot"}, {"shot", 0, "shot"}, {"shot-", 0, "shot-"},
        {"a-b-12", 12, "a-b"}, {"x-1a", 0, "x-1a"}, {"big-99999999999", 0, "big-99999999999"}};
    for (const auto& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(ParseExportCounter(&name), c.number) << c.in;
        EXPECT_EQ(name, c.out) << c.in;
    }
}

TEST(ExportDispatch, HexenExportChoosesWritesAndStartsTheFrontEnd)
{
    const std::string dir = testing::TempDir() + "export_dispatch/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string frontEnd = dir + "KILNSET.DLL";
    std::ofstream(frontEnd) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << dir << "args.txt\"\n";
    chmod(frontEnd.c_str(), 0755);

    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    AlertCatcher alerts;
    std::vector<std::string> calls;
    std::string answer;
    MapExportServices s;
    s.choose = [&](const char* title, const char* filter, std::string* path) {
        calls.push_back(std::string("choose ") + title + " " + filter + " " + *path);
        *path = answer;
        return !answer.empty();
    };
    s.open = [&](const char* message, const char* line, int32_t total) {
        calls.push_back(std::string("open ") + message + " " + line + " " + std::to_string(total));
    };
    s.close = [&] { calls.push_back("close"); };
    int steps = 0;
    s.step = [&] { steps++; };
    s.launch.programDirectory = dir;

    // A model to which nothing was ever added never reaches the save dialog.
    EXPECT_EQ(ExportMapCommand(d, "Castle", s), 0);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(alerts.Texts().size(), 1u);
    EXPECT_EQ(alerts.Texts()[0], "The model is empty.  You cannot export an empty model.");

    AddBox(d);
    // Cancel in the save dialog: nothing more, no message.
    EXPECT_EQ(ExportMapCommand(d, "Castle", s), 0);
    EXPECT_EQ(calls,
        std::vector<std::string>{
            "choose Export Hexen 2 Map File Map files (*.map)|*.map| Castle.MAP"});
    EXPECT_FALSE(std::filesystem::exists(dir + "args.txt"));
    // A saved level's box opens in the level's folder, whatever folder a box used last.
    calls.clear();
    s.setup.documentPath = dir + "levels/Castle.GWX";
    EXPECT_EQ(ExportMapCommand(d, "Castle", s), 0);
    EXPECT_EQ(calls,
        std::vector<std::string>{"choose Export Hexen 2 Map File Map files (*.map)|*.map| " + dir
            + "levels/Castle.MAP"});
    s.setup.documentPath.clear();

    calls.clear();
    answer = dir + "castle.map";
    EXPECT_EQ(ExportMapCommand(d, "Castle", s), 0);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1], "open Kelbor Gridwork Writing: castle.map - Data 2");
    EXPECT_EQ(calls[2], "close");
    // One step for the one object in each of the walk's two passes.
    EXPECT_EQ(steps, 2);
    EXPECT_NE(FileText(answer).find("\"classname\" \"worldspawn\""), std::string::npos);
    EXPECT_EQ(FileText(dir + "args.txt"), "GWMAP\n" + answer + "\n");

    // A file that cannot be written: reported, and the compilers are not started on it.
    std::filesystem::remove(dir + "args.txt");
    answer = dir + "missing/castle.map";
    EXPECT_EQ(ExportMapCommand(d, "Castle", s), -1);
    EXPECT_EQ(alerts.Texts().back(), "The map file could not be written. Nothing was exported.");
    EXPECT_FALSE(std::filesystem::exists(dir + "args.txt"));

    // The platform's save dialog, answered by the test driver.
    TestResetDesktop();
    TestScriptFileName((dir + "keep.map").c_str());
    s.choose = nullptr;
    s.launchAfter = false;
    EXPECT_EQ(ExportMapCommand(d, "Keep", s), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "keep.map"));
    TestClearScripts();
    d->Destroy();
}

namespace {
// What the file object asked the platform's save dialog for, and the name it answers with
// (empty: cancel).
struct AskedDialog {
    std::string title, filter, fileName, defaultExtension, folder;
    int save = 0, shortNames = 0;
};
std::vector<AskedDialog> g_asked;
std::string g_answer;
int RecordingDialog(FileDialogRequest* request)
{
    AskedDialog a;
    a.title = request->title ? request->title : "";
    a.filter = request->filter ? request->filter : "";
    a.fileName = request->fileName;
    a.defaultExtension = request->defaultExtension ? request->defaultExtension : "";
    a.folder = request->initialDir ? request->initialDir : "";
    a.save = request->save;
    a.shortNames = request->shortNames;
    g_asked.push_back(a);
    if (g_answer.empty())
        return kDialogCancel;
    std::strncpy(request->fileName, g_answer.c_str(), kPathCapacity - 1);
    return kDialogOk;
}
} // namespace

// Every export names its file through the file object's save dialog: the format's own default
// extension, the proposed name from the frame's title, and a map's old short-name rule.
TEST(ExportDispatch, ExportsChooseTheirFileThroughTheFileObject)
{
    TestResetDesktop();
    const std::string dir = testing::TempDir() + "export_choose/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "levels");
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    AddBox(d);
    AlertCatcher alerts;
    int (*saved)(FileDialogRequest*) = FileDialogHook;
    FileDialogHook = RecordingDialog;
    g_asked.clear();
    g_answer.clear();
    MapExportServices s;
    s.launchAfter = false;
    s.untitled = false;
    const struct {
        int32_t format;
        const char* extension;
        const char* name;
    } formats[] = {{29, "PNG", "The Long Keep.PNG"}, {14, "JPG", "The Long Keep.JPG"},
        {24, "BMP", "The Long Keep.BMP"}, {25, "TIF", "The Long Keep.TIF"},
        {28, "AVI", "The Long Keep.AVI"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        g_asked.clear();
        EXPECT_EQ(ExportDocument(d, 1, f.format, "The Long Keep.GWX", s), 1);
        ASSERT_EQ(g_asked.size(), 1u);
        EXPECT_EQ(g_asked[0].save, 1);
        EXPECT_EQ(g_asked[0].defaultExtension, f.extension);
        EXPECT_EQ(g_asked[0].fileName, f.name);
        EXPECT_EQ(g_asked[0].shortNames, 0);
    }
    // The map: eight characters of the title without its spaces, ".MAP", an old-style dialog
    // in the level's folder.
    g_asked.clear();
    s.setup.documentPath = dir + "levels/The Long Keep.GWX";
    EXPECT_EQ(ExportMapCommand(d, "The Long Keep.GWX", s), 0);
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].title, "Export Hexen 2 Map File");
    EXPECT_EQ(g_asked[0].fileName, "TheLongK.MAP");
    EXPECT_EQ(g_asked[0].defaultExtension, "MAP");
    EXPECT_EQ(g_asked[0].shortNames, 1);
    EXPECT_EQ(g_asked[0].folder, dir + "levels/");
    // The name answered is where the map goes.
    g_answer = dir + "levels/keep.map";
    EXPECT_EQ(ExportMapCommand(d, "The Long Keep.GWX", s), 0);
    EXPECT_NE(
        FileText(dir + "levels/keep.map").find("\"classname\" \"worldspawn\""), std::string::npos);
    FileDialogHook = saved;
    d->Destroy();
    TestResetDesktop();
}

TEST(ExportDispatch, TheSkipOpaqueFeaturesSettingComesFromTheDocumentsExportPreferences)
{
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    // Off in a new document's export settings, and without a document.
    EXPECT_EQ(SkipOpaqueFeaturesSetting(d), 0);
    EXPECT_EQ(SkipOpaqueFeaturesSetting(nullptr), 0);
    ExportPreferences* e = d->GetPreferences()->Export();
    e->extra32[3] = 1;
    EXPECT_EQ(SkipOpaqueFeaturesSetting(d), 1);
    // The words beside it are other settings (publish and embed textures, texture format).
    e->extra32[3] = 0;
    e->extra32[2] = e->extra32[4] = 7;
    EXPECT_EQ(SkipOpaqueFeaturesSetting(d), 0);
    d->Destroy();
}

namespace {
// The documents the game settings dialog was asked to show, in order.
std::vector<DesignDocument*> g_gameOptionsAsked;
int CancelGameOptions(DesignDocument* document)
{
    g_gameOptionsAsked.push_back(document);
    return 2;
}
} // namespace

TEST(ExportDispatch, EachFormatGoesToItsCommand)
{
    TestResetDesktop();
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    MapExportServices s;
    // Without the editor's dialog installed the game options formats do nothing.
    GameSettingsDialogHook = nullptr;
    EXPECT_EQ(ExportDocument(d, 1, 23, "Level", s), -1);
    GameSettingsDialogHook = CancelGameOptions;
    g_gameOptionsAsked.clear();
    int chosen = 0;
    s.choose = [&](const char*, const char*, std::string*) { return chosen++, false; };
    // The game options formats run the settings dialog (here cancelled) and export nothing.
    for (int32_t format : {16, 21, 23})
        EXPECT_EQ(ExportDocument(d, 1, format, "Level", s), 2) << format;
    EXPECT_EQ(g_gameOptionsAsked, (std::vector<DesignDocument*>{d, d, d}));
    // Nothing without a document or without the options step asked for.
    g_gameOptionsAsked.clear();
    EXPECT_EQ(ExportDocument(nullptr, 1, 23, "Level", s), 0);
    EXPECT_EQ(ExportDocument(d, 0, 23, "Level", s), 0);
    EXPECT_TRUE(g_gameOptionsAsked.empty());
    EXPECT_EQ(ExportDocument(d, 1, 15, "Level", s), 0);
    EXPECT_EQ(ExportDocument(d, 1, 20, "Level", s), 0);
    // The picture and movie formats reach their save dialog under their own titles; a cancel
    // there writes nothing and says nothing (1).
    AlertCatcher alerts;
    std::vector<std::string> titles;
    auto choose = s.choose;
    std::vector<std::string> names;
    s.choose = [&](const char* title, const char*, std::string* path) {
        titles.push_back(title);
        names.push_back(*path);
        return false;
    };
    for (int32_t format : {3, 4, 5, 14, 24, 26, 28, 25, 8, 27, 29})
        EXPECT_EQ(ExportDocument(d, 1, format, "Level", s), 1) << format;
    EXPECT_EQ(titles,
        (std::vector<std::string>{"Save PICT As", "Save PICS As", "Save QuickTime As",
            "Save JPEG as:", "Save BMP As", "Save Animator Pro As", "Save AVI As",
            "Save TIFF as:", "Save EPS as:", "Save Illustrator as:", "Save PNG as:"}));
    // The suggested name takes the extension of the filter's pattern, not its description.
    EXPECT_EQ(names,
        (std::vector<std::string>{"Untitled.PIC", "Untitled.PIC", "Untitled.MOV", "Untitled.JPG",
            "Untitled.BMP", "Untitled.FLC", "Untitled.AVI", "Untitled.TIF", "Untitled.EPS",
            "Untitled.AI", "Untitled.PNG"}));
    // Format 0 repeats the last format.
    EXPECT_EQ(ExportDocument(d, 1, 0, "Level", s), 1);
    EXPECT_EQ(titles.back(), "Save PNG as:");
    EXPECT_TRUE(AlertCatcher::Texts().empty());
    // A chosen file with no view to draw it: reported, nothing written.
    s.choose = [](const char*, const char*, std::string* path) {
        *path = "/nonexistent-folder/none.png";
        return true;
    };
    EXPECT_EQ(ExportDocument(d, 1, 29, "Level", s), -1);
    EXPECT_EQ(AlertCatcher::Texts(), (std::vector<std::string>{"The picture could not be written."}));
    s.choose = choose;
    // The map export, on a model with something in it, reaches its save dialog.
    AddBox(d);
    EXPECT_EQ(ExportDocument(d, 1, 22, "Level", s), 0);
    EXPECT_EQ(chosen, 1);
    GameSettingsDialogHook = nullptr;
    d->Destroy();
    TestResetDesktop();
}
