/*
 * Routes an export command by its format number to a settings dialog, the map export or the
 * picture and movie writer. Both writing paths take their row from the format table, get a path
 * from ChooseExportFile and put the progress window round the work. The platform and model hooks
 * are plain function pointers, so g_choose and g_step lend them the caller's callbacks for one
 * call; exports must therefore not overlap. A picture series lives in the caller's
 * PictureExportSeries: ExportDocument decides whether to go on with it, and ExportPictureOrMovie
 * names the file from it and moves it on.
 */
#include "game/ExportDispatch.h"

#include <cctype>
#include <cstring>

#include "game/GameSettings.h"
#include "game/ModelMapExport.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Path.h"
#include "platform/Services.h"
#include "model/ObserverPlacement.h"
#include "platform/File.h"
#include "win32/windows.h"

namespace {

// Four characters and the terminator make char[5], so a literal of another length does not
// compile. "PIC\0" gives 0x50494300. The casts through uint8_t keep a character above 127 from
// spreading its sign over the higher bytes.
constexpr uint32_t Tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16
        | uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

const ExportFormat kFormats[] = {
    {3, Tag("PIC\0"), Tag("ttxt"), nullptr, "Save PICT As"},
    {4, Tag("PIC\0"), Tag("PACo"), nullptr, "Save PICS As"},
    {5, Tag("MOV\0"), Tag("TVOD"), "QuickTime (*.MOV)|*.MOV|", "Save QuickTime As"},
    {14, Tag("JPG\0"), Tag("JVWR"), "JPEG (*.JPG)|*.JPG|", "Save JPEG as:"},
    {22, Tag("MAP\0"), Tag("KQKE"), "Map files (*.map)|*.map|", "Export Hexen 2 Map File"},
    {24, Tag("BMP\0"), Tag("    "), "Bitmap (*.BMP)|*.BMP|", "Save BMP As"},
    {26, Tag("FLC\0"), Tag("    "), "Animator Pro (*.FLC)|*.FLC|", "Save Animator Pro As"},
    {28, Tag("AVI\0"), Tag("AVI "), "Video for Windows (*.AVI)|*.AVI|", "Save AVI As"},
    {29, Tag("PNG\0"), Tag("PNG "), "PNG (*.PNG)|*.PNG|", "Save PNG as:"},
    {25, Tag("TIF\0"), Tag("    "), "TIFF (*.TIF)|*.TIF|", "Save TIFF as:"},
    {8, Tag("EPS\0"), Tag("    "), "EPS (*.EPS)|*.EPS|", "Save EPS as:"},
    {27, Tag("AI\0\0"), Tag("    "), "Illustrator (*.AI)|*.AI|", "Save Illustrator as:"},
};

// The step of the export under way; the model's hook carries no context of its own.
const std::function<void()>* g_step = nullptr;

// Steps in mode 1 alone and tests both the pointer and the function behind it, as a caller may
// leave step unset.
int StepHook(int32_t, int mode)
{
    if (mode == 1 && g_step && *g_step)
        (*g_step)();
    return 0;
}

std::string FileName(const std::string& path)
{
    const size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

} // namespace

// A missing document, preferences or export group reads as 0, the setting off.
int32_t SkipOpaqueFeaturesSetting(const DesignDocument* document)
{
    // The fourth of the export group's unstored words.
    const Preferences* p = document ? document->GetPreferences() : nullptr;
    const ExportPreferences* e = p ? p->Export() : nullptr;
    return e ? e->extra32[3] : 0;
}

const ExportFormat* FindExportFormat(int32_t format)
{
    for (const ExportFormat& f : kFormats)
        if (f.format == format)
            return &f;
    return nullptr;
}

// "view-12" gives 12 and leaves "view"; "a-b-7" gives 7 and "a-b". With "view-" or "view-x" the
// answer is 0 and the name stays whole, as it is cut after the last digit has passed.
int32_t ParseExportCounter(std::string* name)
{
    const size_t dash = name->rfind('-');
    if (dash == std::string::npos || dash + 1 >= name->size())
        return 0;
    int64_t n = 0;
    for (size_t i = dash + 1; i < name->size(); i++) {
        if (!std::isdigit(static_cast<unsigned char>((*name)[i])))
            return 0;
        n = n * 10 + ((*name)[i] - '0');
        // Tested after each digit, so the 64-bit sum cannot overflow either, however long the
        // number is.
        if (n > INT32_MAX)
            return 0;
    }
    name->resize(dash);
    return int32_t(n);
}

namespace {

// The answer of the export's own chooser, while it stands in for the platform's dialog.
const std::function<bool(const char*, const char*, std::string*)>* g_choose = nullptr;

// Stands in for the platform's dialog and calls g_choose without testing it, so it may be
// installed only while that pointer is set.
int ChooserDialog(FileDialogRequest* request)
{
    // The filter as the formats spell it, '|' between its parts.
    std::string filter;
    // The request's filter is a run of terminated strings closed by an empty one: "PNG (*.PNG)",
    // "*.PNG", "" becomes "PNG (*.PNG)|*.PNG|".
    for (const char* p = request->filter; p && *p; p += std::strlen(p) + 1)
        filter += std::string(p) + "|";
    std::string path
        = std::string(request->initialDir ? request->initialDir : "") + request->fileName;
    if (!(*g_choose)(request->title, filter.c_str(), &path))
        return kDialogCancel;
    // Counts as a cancel, since a path cut to fit would name another file.
    if (path.size() >= size_t(kPathCapacity))
        return kDialogCancel;
    std::strncpy(request->fileName, path.c_str(), size_t(kPathCapacity) - 1);
    // strncpy adds no terminator when the path fills all the characters it may copy.
    request->fileName[kPathCapacity - 1] = 0;
    return kDialogOk;
}

} // namespace

bool ChooseExportFile(int32_t fileKind, uint32_t type, uint32_t creator, const char* filter,
    const char* title, const std::string& base, const std::string& folder,
    const std::function<bool(const char*, const char*, std::string*)>& choose, std::string* path)
{
    File file(fileKind, int32_t(type), int32_t(creator), filter, title);
    if (!base.empty())
        file.SetName(base.c_str());
    // The directory is handed over with a closing slash, added here when the folder lacks one.
    if (!folder.empty())
        file.SetDirectory((folder.back() == '/' ? folder : folder + "/").c_str());
    // Saved even without a chooser, so that the restore below is right in both cases.
    int (*savedDialog)(FileDialogRequest*) = FileDialogHook;
    if (choose) {
        g_choose = &choose;
        FileDialogHook = ChooserDialog;
    }
    const int answer = file.ChooseFile();
    // Put back before any return: g_choose points at the caller's function, which may be gone
    // after this call, and later dialogs need the former hook.
    FileDialogHook = savedDialog;
    g_choose = nullptr;
    if (answer != 0)
        return false;
    char full[kPathCapacity] = {};
    if (file.GetFullPath(full) != 0)
        return false;
    *path = full;
    return true;
}

int ExportMapCommand(
    DesignDocument* document, const std::string& frameTitle, const MapExportServices& services)
{
    if (!document || document->IsEmpty()) {
        AlertBox("The model is empty.  You cannot export an empty model.");
        return 0;
    }
    // Used below without a null test, so the table must keep its row for format 22.
    const ExportFormat* format = FindExportFormat(22);
    // The frame's title is the name; the box opens in the level's own folder, an untitled
    // level's in the folder map boxes last used.
    const std::string& level = services.setup.documentPath;
    const size_t slash = level.find_last_of('/');
    std::string path;
    if (!ChooseExportFile(kFileSaveDialog, format->type, format->creator, format->filter,
            format->title, frameTitle,
            slash == std::string::npos ? std::string() : level.substr(0, slash + 1),
            services.choose, &path))
        return 0;
    const std::string line = "Writing: " + FileName(path) + " - Data";
    if (services.open)
        services.open("Kelbor Gridwork", line.c_str(), document->CountObjects());
    // The settings file and the textures are looked for beside the editor.
    MapExportSetup setup = services.setup;
    // Filled in on the copy, as the caller's services are const; a directory the caller gave is
    // left alone.
    if (setup.programDirectory.empty()) {
        char folder[2048] = {};
        ProgramDirectory(folder);
        setup.programDirectory = folder;
    }
    int (*savedHook)(int32_t, int) = ModelProgressHook;
    // Set before StepHook is installed. Both are put back as soon as the walk ends, because the
    // step belongs to the caller.
    g_step = &services.step;
    ModelProgressHook = StepHook;
    const int r = ExportDocumentMap(document, path, setup, SkipOpaqueFeaturesSetting(document));
    ModelProgressHook = savedHook;
    g_step = nullptr;
    if (services.close)
        services.close();
    // A map that was not written whole is not handed to the compilers.
    if (r != kMapExportDone)
        return r == kMapExportEmpty ? 0 : -1;
    // Reached after a complete export alone; an empty map has already answered 0 and a failure -1.
    if (services.launchAfter)
        LaunchGame(path, 22, services.launch);
    return 0;
}

int (*OptionsPanelHook)(DesignDocument*, int32_t, int32_t) = nullptr;
std::unique_ptr<MovieExportFile> (*NewMovieExportFileHook)(
    const ExportFormat&, uint32_t, const std::string&)
    = nullptr;
int (*WorldInfoDialogHook)(DesignDocument*, int32_t) = nullptr;

// The first switch ends the formats that need no picture writer. The others settle whether to ask,
// run the options panel, record the format and go on to ExportPictureOrMovie.
int ExportDocument(DesignDocument* document, int askOptions, int32_t format,
    const std::string& frameTitle, const MapExportServices& services)
{
    if (!document || askOptions != 1)
        return 0;
    switch (format) {
    case 15:
    case 20:
        return 0;
    case 16:
    case 21:
    case 23:
        // A missing game settings dialog answers -1, whereas a missing World Info panel answers 0.
        return GameSettingsDialogHook ? GameSettingsDialogHook(document) : -1;
    case 17:
    case 19:
        return WorldInfoDialogHook ? WorldInfoDialogHook(document, format) : 0;
    case 22:
        return ExportMapCommand(document, frameTitle, services);
    default:
        break;
    }
    Preferences* preferences = document->GetPreferences();
    ExportPreferences* e = preferences ? preferences->Export() : nullptr;
    PictureExportSeries* series = services.series;
    int32_t fileKind = kFileSaveDialog;
    bool asked = true;
    // Format 0 repeats the format an earlier call stored in value25. It ends here when none is
    // stored or when that was the map export.
    if (format == 0) {
        format = e ? e->value25 : 0;
        if (format == 0 || format == 22)
            return 0;
        // A running series writes its next picture without the options panel and asks for a save
        // without the dialog.
        if (series && series->exportCounter != 0) {
            fileKind = kFileSave;
            asked = false;
        }
    }
    const bool movie = format == 4 || format == 5 || format == 26 || format == 28;
    if (asked) {
        // A movie starts from the whole recorded path.
        if (movie && e) {
            const int32_t points = document->observer ? document->observer->PathLength() : 0;
            // With 120 recorded points the range is 0 to 119; without an observer or points it is
            // 0 to 0. It is set before the panel opens, so a range changed there is not
            // overwritten.
            e->extra16[1] = 0;
            e->extra16[2] = int16_t(points > 0 ? points - 1 : 0);
        }
        if (OptionsPanelHook && OptionsPanelHook(document, format, 0) == 0)
            return 0;
        // An export that asks begins a new series, so its name comes from the frame's title.
        // Cancelling the panel returns earlier and leaves the running series as it was.
        if (series)
            series->exportCounter = 0;
    }
    // Stored after the panel, so a cancelled panel does not change what format 0 repeats.
    if (e)
        e->value25 = int16_t(format);
    switch (format) {
    case 3:
    case 4:
    case 5:
    case 14:
    case 24:
    case 26:
    case 28:
    case 29:
    case 25:
    case 8:
    case 27:
        return ExportPictureOrMovie(document, fileKind, format, frameTitle, services);
    default:
        return 0;
    }
}

int ExportPictureOrMovie(DesignDocument* document, int32_t fileKind, int32_t format,
    const std::string& frameTitle, const MapExportServices& services)
{
    const ExportFormat* row = FindExportFormat(format);
    if (!document || !row)
        return -1;
    const char* filter = row->filter;
    uint32_t type = row->type;
    if (format == 26) {
        // 320 x 200 is the Animator's own size: an FLI; every other size an FLC.
        const ExportPreferences* e = document->GetPreferences()
            ? document->GetPreferences()->Export()
            : nullptr;
        int32_t size[2] = {e ? e->value11.right : 0, e ? e->value11.bottom : 0};
        // A nonzero value10 hands the size to OutputSizePreset together with the current view's
        // pane, which stays empty when there is no view or its size cannot be read.
        if (e && e->value10 != 0) {
            int32_t view[2] = {0, 0};
            ViewEntry* child = document->CurrentChild();
            RECT pane{0, 0, 0, 0};
            if (child && child->GetViewSize(view) == 0)
                pane = RECT{0, 0, view[0], view[1]};
            OutputSizePreset(e->value10, size, &pane);
        }
        // Filter and type change together, so the dialog and the file made later agree on the
        // kind.
        if (size[0] == 320 && size[1] == 200) {
            filter = "Animator (*.FLI)|*.FLI|";
            type = Tag("FLI\0");
        }
    }
    PictureExportSeries* series = services.series;
    const int32_t counter = series ? series->exportCounter : 0;
    // The name: the series' next, else the frame's title.
    std::string base;
    if (counter != 0 && series)
        base = series->exportBaseName + "-" + std::to_string(counter);
    else
        base = services.untitled || frameTitle.empty() ? "Untitled" : frameTitle;
    const size_t dot = base.rfind('.');
    // Cuts an extension from a title alone. A series name may hold a dot of its own: "v1.2-3"
    // would shrink to "v1" and lose its number. A dot in first place is kept, or the name would be
    // empty.
    if (counter == 0 && dot != std::string::npos && dot > 0)
        base.resize(dot);
    std::string path;
    // Without a known folder the next name cannot be placed, so the dialog opens after all.
    const bool quiet = fileKind == kFileSave && series && !series->folder.empty();
    if (!ChooseExportFile(quiet ? kFileSave : kFileSaveDialog, type, row->creator, filter,
            row->title, base, quiet ? series->folder : std::string(), services.choose, &path))
        return 1;
    // The writers name their file through a path record: a longer path is refused, never cut.
    if (!PathFitsRecord(path.c_str()))
        return -1;
    // The series goes on from the name just chosen.
    if (series) {
        const size_t slash = path.find_last_of('/');
        // A path without a slash gets ".", because an empty folder would make the next picture of
        // the series ask again.
        series->folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
        std::string name = FileName(path);
        const size_t nameDot = name.rfind('.');
        if (nameDot != std::string::npos && nameDot > 0)
            name.resize(nameDot);
        // "room-3.png" gives base "room" and next counter 4; "room.png" gives "room" and 1, so the
        // next picture is proposed as "room-1". This is settled before the writing and stands even
        // if that fails.
        const int32_t n = ParseExportCounter(&name);
        series->exportBaseName = name;
        series->exportCounter = n + 1;
    }
    // The movie writers' own files open before the movie and close after it; every other
    // format is a plain file the picture writers fill under a name of their own.
    std::unique_ptr<MovieExportFile> output;
    // The hook may be unset or return null; the plain file then takes the movie as well.
    if (NewMovieExportFileHook && (format == 26 || format == 28))
        output = NewMovieExportFileHook(*row, type, path);
    File plain(kFileNamed, int32_t(type), int32_t(row->creator), filter, row->title);
    if (!output)
        plain.InitFromPath(path.c_str());
    const std::string line = "Writing: " + FileName(path);
    const bool movie = format == 4 || format == 5 || format == 26 || format == 28;
    if (services.open)
        services.open("Kelbor Gridwork", line.c_str(), movie ? 100 : -1);
    int result = 0;
    bool reported = false;
    if (output) {
        // A file that cannot be opened was reported there; no movie is made.
        result = output->Open();
        reported = result != 0;
        // WritePicture runs first and its result goes into Close, whose answer counts for the
        // whole. After a failed Open neither is called.
        if (result == 0)
            result = output->Close(document->WritePicture(output->GetFile(), format));
    } else {
        result = document->WritePicture(&plain, format);
    }
    // Asked while the progress window is still open, since it tells of that window's Stop. It
    // counts only for a movie that did not finish; one written whole in spite of a Stop is a
    // success.
    const bool stopped = movie && result != 0 && services.stopped && services.stopped();
    if (services.close)
        services.close();
    // A failure to open was already reported there, so a second alert is held back.
    if (result != 0 && !reported)
        AlertBox(stopped ? "The movie was stopped; no file was written."
                : movie  ? "The movie could not be written."
                         : "The picture could not be written.");
    return result;
}
