// The File menu and the progress window of long document operations.
#include "framework/Framework.h"

#include "framework/DesignDocumentServices.h"
#include "game/ExportDispatch.h"
#include "game/ImportReport.h"
#include "game/MapImport.h"
#include "model/Document.h"
#include "platform/File.h"
#include "win32/commctrl.h"

#include <algorithm>
#include <cstdio>

FileMenu::FileMenu(FrameWindow* frame) : Menu("File", frame)
{
    SetSortOrder(1);
    struct Entry {
        const char* text;
        int key;
        int mnemonic;
    };
    constexpr int kCtrl = 0x4000;
    constexpr int kAltF4 = 0x8000 | (20 << 8);
    const Entry entries[] = {
        {"New", kCtrl | 'N', 0},
        {"Open...", kCtrl | 'O', 0},
        {"Close", kCtrl | 'W', 0},
        {nullptr, 0, 0},
        {"Save", kCtrl | 'S', 0},
        {"Save As...", 0, 5},
        {"Save a Copy...", 0, 10},
        {nullptr, 0, 0},
        {"Game Options", 0, 0},
        {"Hexen Export", 0, 6},
        {"Hexen Import...", 0, 6},
        {nullptr, 0, 0},
        {"Exit", kAltF4, 1},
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

int FileMenu::DoCommand(int item, int)
{
    FrameWindow* frame = GetOwner();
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
    case kExit:
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return 1;
    case kGameOptions:
        return ExportDocument(ExportableDocument(frame), 1, 23, "", MapExportServices()) >= 0 ? 1
                                                                                              : 0;
    case kHexenExport:
        return ExportHexenMap(frame) >= 0 ? 1 : 0;
    case kHexenImport:
        code = kCommandImportMap;
        break;
    default:
        return 0;
    }
    PostMessageA(hwnd, kCommandMessage, 0, code);
    return 1;
}

void FileMenu::UpdateItems()
{
    auto* frame = dynamic_cast<DocumentFrameBase*>(GetOwner());
    const bool document = frame && frame->GetTarget()->IsDocumentFrame();
    EnableItem(kNew, 1);
    EnableItem(kOpen, 1);
    // The document frame shows no views of its own yet: with a document it counts as editing.
    EnableItem(kClose, document);
    EnableItem(kSaveAs, document);
    EnableItem(kSaveCopy, document);
    EnableItem(kSave, document && frame->GetTarget()->IsDirty());
    EnableItem(kGameOptions, document && ExportableDocument(frame) != nullptr);
    EnableItem(kHexenExport, document && ExportableDocument(frame) != nullptr);
    EnableItem(
        kHexenImport, dynamic_cast<DesignDocumentServices*>(GetDocumentServices()) != nullptr);
    EnableItem(kExit, 1);
}

// ---- Hexen II export -------------------------------------------------------------------------

DesignDocument* ExportableDocument(FrameWindow* frame)
{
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
    if (documentFrame && documentFrame->GetFile() && !target->IsUntitled()) {
        char path[2048] = {};
        if (documentFrame->GetFile()->GetFullPath(path) == 0)
            services.setup.documentPath = path;
    }
    services.launch.confirmClose = [target] { return target->ConfirmClose(); };
    return ExportMapCommand(model, title, services);
}

// ---- Hexen II import ------------------------------------------------------------------------

namespace {
constexpr int32_t kTypeMap = FourCC('M', 'A', 'P', 0);
constexpr int32_t kTypeWad = FourCC('W', 'A', 'D', 0);
constexpr int32_t kBlanks = FourCC(' ', ' ', ' ', ' ');
int32_t g_importValue = 0;
} // namespace

int ImportHexenMap()
{
    auto* services = dynamic_cast<DesignDocumentServices*>(GetDocumentServices());
    if (!services)
        return 0;
    // The map is chosen and read before the front document is closed, so that a cancel or an
    // unreadable file leaves that document as it is.
    auto* chosen = new File(
        kFileOpenDialog, kTypeMap, kBlanks, "Map files (*.map)|*.map|", "Import Hexen 2 Map File");
    char path[2048] = {};
    if (chosen->ChooseFile() != 0 || chosen->GetFullPath(path) != 0) {
        delete chosen;
        return 0;
    }
    MapImportServices s;
    s.open = [](const char* message, const char* line, int64_t total) {
        g_importValue = 0;
        OpenProgressWindow(message, line, int32_t(std::min<int64_t>(total, INT32_MAX)), "Cancel");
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
    s.close = [] { CloseProgressWindow(); };
    s.chooseWad = [](const char* title, std::string* wad) {
        File file(kFileOpenDialog, kTypeWad, kTypeWad, nullptr, title);
        char found[2048] = {};
        if (file.ChooseFile() != 0 || file.GetFullPath(found) != 0)
            return false;
        *wad = found;
        return true;
    };
    ImportCounts counts;
    DesignDocument* model = ImportMapDocument(path, s, &counts);
    if (!model) {
        delete chosen;
        return 0;
    }
    if (FrameWindow* front = FrontDocumentWindow(); front && front->IsDocumentFrame()) {
        if (!front->ConfirmClose()) {
            model->Destroy();
            delete chosen;
            return 0;
        }
        front->Destroy();
        delete front;
    }
    auto* document = new DesignFrameDocument;
    document->Adopt(model);
    auto* frame = new DocumentFrame(services);
    frame->SetPreloaded(document);
    if (frame->Initialize(kOpenMapImport, chosen, 2) == 0) {
        delete frame;
        return 0;
    }
    frame->Arrange(0, 1);
    ShowResultsReport("Hexen 2 Map Status", counts);
    return 1;
}

// ---- Progress window ----------------------------------------------------------------------

namespace {
HWND g_progress = nullptr;
HWND g_line = nullptr;
HWND g_bar = nullptr;
HWND g_stop = nullptr;
int32_t g_value = 0;
bool g_stopped = false;
constexpr int kStopButton = 1;

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == kStopButton && HIWORD(wParam) == BN_CLICKED) {
        g_stopped = true;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// While the work runs nothing else is dispatched: only the window's own clicks and paints.
void ServeProgressWindow()
{
    MSG m;
    for (HWND h : {g_stop, g_progress, g_line, g_bar}) {
        while (h && PeekMessageA(&m, h, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}
} // namespace

HWND GetProgressWindow() { return g_progress; }
int ProgressStopped() { return g_stopped ? 1 : 0; }

void OpenProgressWindow(const char* message, const char* line, int32_t total, const char* button)
{
    CloseProgressWindow();
    g_stopped = false;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ProgressProc;
    wc.hInstance = AppInstance();
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "Kelbor:Progress";
    RegisterClassA(&wc); // already there from an earlier window: fine
    HWND owner = GetFrameHWND();
    RECT frame{0, 0, 800, 600};
    if (owner)
        GetWindowRect(owner, &frame);
    const int w = 320, h = 110;
    const int x = (frame.left + frame.right - w) / 2, y = (frame.top + frame.bottom - h) / 2;
    g_progress = CreateWindowExA(0, "Kelbor:Progress", message, WS_POPUP | WS_CAPTION | WS_BORDER,
        x, y, w, h, owner, nullptr, AppInstance(), nullptr);
    if (!g_progress)
        return;
    g_line = CreateWindowExA(0, "STATIC", line, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 8, w - 26, 18,
        g_progress, nullptr, AppInstance(), nullptr);
    g_bar = CreateWindowExA(0, PROGRESS_CLASS, nullptr, WS_CHILD | WS_VISIBLE, 10, 30, w - 26, 14,
        g_progress, nullptr, AppInstance(), nullptr);
    if (button)
        g_stop = CreateWindowExA(0, "BUTTON", button, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, w - 90,
            52, 74, 22, g_progress, (HMENU)(intptr_t)kStopButton, AppInstance(), nullptr);
    SendMessageA(g_bar, PBM_SETRANGE32, 0, total > 0 ? total : 1);
    g_value = 0;
    SetProgressValue(0);
    ShowWindow(g_progress, SW_SHOWNA);
    UpdateWindow(g_progress);
}

void SetProgressLine(const char* text)
{
    if (g_line)
        SetWindowTextA(g_line, text);
    ServeProgressWindow();
}

void SetProgressValue(int32_t value)
{
    g_value = value;
    if (g_bar)
        SendMessageA(g_bar, PBM_SETPOS, (WPARAM)value, 0);
    ServeProgressWindow();
}

void StepProgress() { SetProgressValue(g_value + 1); }

void CloseProgressWindow()
{
    if (g_progress)
        DestroyWindow(g_progress);
    g_progress = g_line = g_bar = g_stop = nullptr;
}
