// The File menu and its export and import commands.
#include "framework/Framework.h"

#include "framework/DesignDocumentServices.h"
#include "game/ExportDispatch.h"
#include "game/ImportReport.h"
#include "game/MapImport.h"
#include "model/Document.h"
#include "model/ObserverPlacement.h"
#include "platform/File.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Fills the menu from a table in which null rows become separators. DoCommand and UpdateItems
// address items by number, and separators take numbers as well, so Save is 5 and the rows must
// keep the order of the item constants.
FileMenu::FileMenu(FrameWindow* frame) : Menu("File", frame)
{
    SetSortOrder(1);
    struct Entry {
        const char* text;
        int key;
        int mnemonic;
    };
    // The mnemonic is the index of a character in the text: 5 in "Save As..." is the A, 10 in
    // "Save a Copy..." the y.
    const Entry entries[] = {
        {"New", kMenuKeyCtrl | 'N', 0},
        {"Open...", kMenuKeyCtrl | 'O', 0},
        {"Close", kMenuKeyCtrl | 'W', 0},
        {nullptr, 0, 0},
        {"Save", kMenuKeyCtrl | 'S', 0},
        {"Save As...", 0, 5},
        {"Save a Copy...", 0, 10},
        {"Send by Mail...", 0, 8},
        {nullptr, 0, 0},
        {"Game Options", 0, 0},
        {"World Info...", 0, 0},
        {"Hexen Export", 0, 6},
        {"Hexen Import...", 0, 6},
        {"Export BMP...", 0, 7},
        {"Export PNG...", 0, 5},
        {"Export JPEG...", 0, 7},
        {"Export FLC Movie...", 0, 7},
        {"Export AVI Movie...", 0, 8},
        {"Export TIFF...", 0, 4},
        {"Export EPS...", 0, -1},
        {"Export Illustrator...", 0, 8},
        {nullptr, 0, 0},
        {"Page Setup...", 0, 8},
        {"Print...", kMenuKeyCtrl | 'P', 0},
        {nullptr, 0, 0},
        {"Exit", kMenuKeyAlt | MenuKeyF(4), 1},
    };
    for (const Entry& e : entries) {
        if (!e.text) {
            AppendSeparator();
            continue;
        }
        int n = AppendItem(e.text);
        SetItemKey(n, e.key);
        SetItemMnemonic(n, e.mnemonic);
    }
}

// Either posts a message to the frame's window, to be handled after this call has returned, or,
// for the exports and the two option items, runs the work here and turns a negative result into 0.
int FileMenu::DoCommand(int item, int)
{
    FrameWindow* frame = GetOwner();
    // An owner without a window gives null and the command is refused; only a menu without an
    // owner falls back to GetFrameHWND.
    HWND hwnd = frame ? frame->GetHWND() : GetFrameHWND();
    if (!hwnd)
        return 0;
    // Each command runs from the frame's queue: New, Open and Close free this menu.
    int32_t code = 0;
    switch (item) {
    case kNew:
        code = kCommandNew;
        break;
    case kOpen:
        code = kCommandOpen;
        break;
    case kClose:
        code = kCommandClose;
        break;
    case kSave:
        code = kCommandSave;
        break;
    case kSaveAs:
        code = kCommandSaveAs;
        break;
    case kSaveCopy:
        code = kCommandSaveCopy;
        break;
    case kSendMail:
        code = kCommandSendMail;
        break;
    case kExit:
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 1;
    case kGameOptions:
        return ExportDocument(ExportableDocument(frame), 1, 23, "", MapExportServices()) >= 0 ? 1
                                                                                              : 0;
    case kWorldInfo:
        return ExportDocument(ExportableDocument(frame), 1, 17, "", MapExportServices()) >= 0 ? 1
                                                                                              : 0;
    case kHexenExport:
        return ExportHexenMap(frame) >= 0 ? 1 : 0;
    case kHexenImport:
        code = kCommandImportMap;
        break;
    case kPageSetup:
        code = kCommandPageSetup;
        break;
    case kPrint:
        code = kCommandPrint;
        break;
    case kExportBmp:
        return ExportFramePicture(frame, 24) >= 0 ? 1 : 0;
    case kExportPng:
        return ExportFramePicture(frame, 29) >= 0 ? 1 : 0;
    case kExportJpeg:
        return ExportFramePicture(frame, 14) >= 0 ? 1 : 0;
    case kExportTiff:
        return ExportFramePicture(frame, 25) >= 0 ? 1 : 0;
    case kExportEps:
        return ExportFramePicture(frame, 8) >= 0 ? 1 : 0;
    case kExportIllustrator:
        return ExportFramePicture(frame, 27) >= 0 ? 1 : 0;
    case kExportFlc:
        return ExportFramePicture(frame, 26) >= 0 ? 1 : 0;
    case kExportAvi:
        return ExportFramePicture(frame, 28) >= 0 ? 1 : 0;
    default:
        return 0;
    }
    PostMessageA(hwnd, kCommandMessage, 0, code);
    return 1;
}

void FileMenu::UpdateItems()
{
    auto* frame = dynamic_cast<DocumentFrameBase*>(GetOwner());
    // The items follow the frame's target, which need not be the frame that owns the menu. When
    // this is false, the tests below stop before they touch a frame that may be null.
    const bool document = frame && frame->GetTarget()->IsDocumentFrame();
    EnableItem(kNew, 1);
    EnableItem(kOpen, 1);
    // The document frame shows no views of its own yet: with a document it counts as editing.
    EnableItem(kClose, document);
    EnableItem(kSaveAs, document);
    EnableItem(kSaveCopy, document);
    EnableItem(kSendMail, document);
    EnableItem(kSave, document && frame->GetTarget()->IsDirty());
    EnableItem(kGameOptions, document && ExportableDocument(frame) != nullptr);
    EnableItem(kWorldInfo, document && ExportableDocument(frame) != nullptr);
    EnableItem(kHexenExport, document && ExportableDocument(frame) != nullptr);
    // Import needs no open document, only the design services, the same test ImportHexenMap makes.
    EnableItem(
        kHexenImport, dynamic_cast<DesignDocumentServices*>(GetDocumentServices()) != nullptr);
    EnableItem(kPageSetup, 1);
    EnableItem(kPrint, document && ExportableDocument(frame) != nullptr);
    EnableItem(kExportBmp, document && ExportableDocument(frame) != nullptr);
    EnableItem(kExportPng, document && ExportableDocument(frame) != nullptr);
    EnableItem(kExportJpeg, document && ExportableDocument(frame) != nullptr);
    // Without a walk window or a path the movie commands say what is missing.
    EnableItem(kExportFlc, document && ExportableDocument(frame) != nullptr);
    EnableItem(kExportAvi, document && ExportableDocument(frame) != nullptr);
    for (int n : {kExportTiff, kExportEps, kExportIllustrator})
        EnableItem(n, document && ExportableDocument(frame) != nullptr);
    EnableItem(kExit, 1);
}

// ---- Hexen II export -------------------------------------------------------------------------

DesignDocument* ExportableDocument(FrameWindow* frame)
{
    // A null frame, a target that is no document frame and a document that is not a design one all
    // end in null, because a failed cast gives null and the next step checks for it.
    auto* documentFrame = frame ? dynamic_cast<DocumentFrame*>(frame->GetTarget()) : nullptr;
    auto* document = documentFrame
        ? dynamic_cast<DesignFrameDocument*>(documentFrame->GetDocument())
        : nullptr;
    return document ? document->Model() : nullptr;
}

int ExportHexenMap(FrameWindow* frame)
{
    DesignDocument* model = ExportableDocument(frame);
    if (!model)
        return -1;
    FrameWindow* target = frame->GetTarget();
    char title[256] = {};
    target->GetTitle(title);
    MapExportServices services;
    // The export runs to its end once the file is chosen: its window has no button.
    services.open = [](const char* message, const char* line, int32_t total) {
        OpenProgressWindow(message, line, total, nullptr);
    };
    services.close = [] { CloseProgressWindow(); };
    services.step = [] { StepProgress(); };
    // Level messages are kept beside the document's own file.
    auto* documentFrame = dynamic_cast<DocumentFrameBase*>(target);
    // An untitled document, or a path that cannot be had, leaves setup.documentPath as it was
    // built.
    if (documentFrame && documentFrame->GetFile() && !target->IsUntitled()) {
        char path[2048] = {};
        if (documentFrame->GetFile()->GetFullPath(path) == 0)
            services.setup.documentPath = path;
    }
    // target is captured as a bare pointer, so the frame must live as long as this callback may be
    // called.
    services.launch.confirmClose = [target] { return target->ConfirmClose(); };
    return ExportMapCommand(model, title, services);
}

int ExportFramePicture(FrameWindow* frame, int32_t format)
{
    DesignDocument* model = ExportableDocument(frame);
    auto* documentFrame = frame ? dynamic_cast<DocumentFrame*>(frame->GetTarget()) : nullptr;
    if (!model || !documentFrame)
        return -1;
    // The File menu sends 26 and 28; 4 and 5 count as movies too, so a caller passing them must
    // meet the same conditions.
    const bool movie = format == 4 || format == 5 || format == 26 || format == 28;
    if (movie) {
        // A movie walks the recorded path of the walk window's observer.
        if (!model->FindChildWindow(kWalkWindowKind)) {
            // The window must be open now, even if a path was recorded earlier.
            AlertBox("Open the walk window and record a path there before exporting a movie.");
            return -1;
        }
        // A missing observer and a path of length 0 count alike as nothing recorded.
        if (!model->observer || model->observer->PathLength() == 0) {
            AlertBox("Record a path in the walk window before exporting a movie.");
            return -1;
        }
    }
    char title[256] = {};
    documentFrame->GetTitle(title);
    MapExportServices services;
    // A movie's window has Stop; a picture runs to its end.
    services.open = [movie](const char* message, const char* line, int32_t total) {
        OpenProgressWindow(message, line, total, movie ? "Stop" : nullptr);
    };
    services.close = [] { CloseProgressWindow(); };
    services.stopped = [] { return ProgressStopped() != 0; };
    // The series belongs to the frame, so its numbering can carry on from one export to the next.
    services.series = documentFrame->GetExportSeries();
    services.untitled = documentFrame->IsUntitled() != 0;
    return ExportDocument(model, 1, format, title, services);
}

// ---- Hexen II import ------------------------------------------------------------------------

namespace {
// The latest progress, kept between callbacks: value stores it and cancelled shows it again.
int32_t g_importValue = 0;
} // namespace

// Reads first and replaces second: the map becomes a model, the front document is asked about and
// closed, and only then is a frame made for the model. Each exit before that frame disposes of
// what it holds: chosen and, once read, the model.
int ImportHexenMap()
{
    auto* services = dynamic_cast<DesignDocumentServices*>(GetDocumentServices());
    if (!services)
        return 0;
    // The map is chosen and read before the front document is closed, so that a cancel or an
    // unreadable file leaves that document as it is.
    auto* chosen = new File(kFileOpenDialog, kFileTypeMap, kFileAnyCreator,
        "Map files (*.map)|*.map|", "Import Hexen 2 Map File");
    char path[2048] = {};
    if (chosen->ChooseFile() != 0 || chosen->GetFullPath(path) != 0) {
        delete chosen;
        return 0;
    }
    MapImportServices s;
    // Reading and adding the textures share one window, closed once the map is read.
    s.open = [](const char* message, const char* line, int64_t total) {
        g_importValue = 0;
        // Totals are 64-bit but the window takes 32 bits, so larger ones are held at INT32_MAX:
        // 3,000,000,000 is passed as 2,147,483,647. The value callback clamps the same way, so
        // progress cannot wrap to a negative number.
        ContinueProgressWindow(
            message, line, int32_t(std::min<int64_t>(total, INT32_MAX)), "Cancel");
    };
    s.value = [](int64_t value) {
        g_importValue = int32_t(std::min<int64_t>(value, INT32_MAX));
        SetProgressValue(g_importValue);
    };
    // Asked before every line: the window's own clicks are served on the way.
    s.cancelled = [] {
        SetProgressValue(g_importValue);
        return ProgressStopped();
    };
    // Left empty so the window stays up between stages; the report callback and the call after
    // ImportMapDocument close it.
    s.close = [] {};
    s.chooseWad = [](const char* title, std::string* wad) {
        File file(kFileOpenDialog, kFileTypeWad, kFileTypeWad, nullptr, title);
        char found[2048] = {};
        if (file.ChooseFile() != 0 || file.GetFullPath(found) != 0)
            return false;
        *wad = found;
        return true;
    };
    // The report waits for the new document's frame: shown over the level that was open, it
    // would speak of the map under that level's name.
    std::string reportTitle;
    // Only the title is kept, in a string that must outlive the callback; the figures shown later
    // come from counts, which is passed to ImportMapDocument.
    s.report = [&reportTitle](const char* title, const ImportCounts&) {
        CloseProgressWindow();
        reportTitle = title;
    };
    ImportCounts counts;
    DesignDocument* model = ImportMapDocument(path, s, &counts);
    // Also covers an import that ended before the report callback was called.
    CloseProgressWindow();
    if (!model) {
        delete chosen;
        return 0;
    }
    // Only a document frame gives up its place; a start-up frame in front is not closed here.
    if (FrameWindow* front = FrontDocumentWindow(); front && front->IsDocumentFrame()) {
        // A refusal keeps the front document and discards the imported model, which no frame holds
        // yet.
        if (!front->ConfirmClose()) {
            model->Destroy();
            delete chosen;
            return 0;
        }
        // Destroy runs before delete, while the object is still whole: virtual calls made from a
        // base destructor would no longer reach DocumentFrame's overrides.
        front->Destroy();
        delete front;
    }
    auto* document = new DesignFrameDocument;
    document->Adopt(model);
    auto* frame = new DocumentFrame(services);
    // Must come before Initialize, so that opening finds the document already read instead of
    // reading the .map file as a document.
    frame->SetPreloaded(document);
    // chosen goes to the frame here; from this point on this function no longer deletes it.
    if (frame->Initialize(kOpenMapImport, chosen, 2) == 0) {
        delete frame;
        return 0;
    }
    frame->Arrange(0, 1);
    // An empty title means no report was handed over, so none is shown.
    if (!reportTitle.empty())
        ShowResultsReport(reportTitle.c_str(), counts);
    return 1;
}
