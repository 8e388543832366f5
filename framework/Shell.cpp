// The application object: start-up, the one message loop, shut-down, and opening documents.
#include "framework/Shell.h"

#include "framework/Dialogs.h"
#include "framework/DocumentFrames.h"
#include "framework/DocumentServices.h"
#include "framework/EditMenus.h"
#include "framework/GallerySteps.h"
#include "framework/InfoLine.h"
#include "framework/Progress.h"
#include "framework/Splash.h"
#include "framework/Palette.h"
#include "framework/ClipboardStream.h"
#include "platform/WindowPlacement.h"

#include "model/ChangeGroup.h"
#include "model/Document.h"
#include "model/FeatureOutline.h"
#include "model/SoundServices.h"
#include "model/TextureStore.h"
#include "model/TextureTags.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "raster/DitherTables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace {

// The marker of an object library file (the library names it too, as its chunk type).
constexpr int32_t kLibraryFileMarker = MakeTag("KCLP");

// One instance of this serves the whole process through App(). The two window handles are copies
// taken by SetCurrentFrameWindows, so they stay as they were until it is called again, and a null
// services pointer means the untitled services stand in.
struct AppState {
    HINSTANCE instance = nullptr;
    int showCommand = 0;
    int started = 0;
    HWND frameWindow = nullptr;
    HWND mdiClient = nullptr;
    K_Offscreen* pictureScratch = nullptr;
    ChunkStream* clipboard = nullptr;
    int32_t creator = 0;
    void (*observer)(const char*, int) = nullptr;
    DocumentServices* services = nullptr;
};

AppState& App()
{
    // A function-local static is built on the first call, so a setter that another file calls
    // during its own static initialization still finds the state constructed.
    static AppState state;
    return state;
}

UntitledDocumentServices& Untitled()
{
    static UntitledDocumentServices services;
    return services;
}

// Subsystems of the layers above this one run through hooks the program installs; a step whose
// hook is missing does nothing.
void StartStartupFrame()
{
    // The frame is handed to SetStartupFrame and kept there. No shutdown step releases it;
    // CloseRemainingFrames takes it back, destroys it and deletes it.
    FrameWindow* frame = new DocumentFrameBase();
    frame->Initialize(kOpenStartUntitled, nullptr, 1);
    SetStartupFrame(frame);
}

// The table starts without routines and is filled by SetWalkViewTables. That has to happen before
// InitSubsystems, because each start step looks up its pointer at the moment it runs and is not
// tried again later.
WalkViewTables& WalkTables()
{
    static WalkViewTables tables;
    return tables;
}

void StartRenderTables()
{
    if (WalkTables().initRenderTables)
        WalkTables().initRenderTables();
}
void StopRenderTables()
{
    if (WalkTables().freeRenderTables)
        WalkTables().freeRenderTables();
}
void StartClipScratch()
{
    if (WalkTables().createClipScratch)
        WalkTables().createClipScratch();
}
void StopClipScratch()
{
    if (WalkTables().freeClipScratch)
        WalkTables().freeClipScratch();
}
void StartObserverLists()
{
    if (WalkTables().initObserverLists)
        WalkTables().initObserverLists();
}
void StopObserverLists()
{
    if (WalkTables().freeObserverLists)
        WalkTables().freeObserverLists();
}

void StartSoundTable() { SoundService().StartSoundTable(); }
void StopSoundTable() { SoundService().DestroySoundTable(); }

GallerySteps& GalleryRoutines()
{
    static GallerySteps steps;
    return steps;
}
void StartIconCaches()
{
    if (GalleryRoutines().initIconCaches)
        GalleryRoutines().initIconCaches();
}
void StopIconCaches()
{
    if (GalleryRoutines().destroyIconCaches)
        GalleryRoutines().destroyIconCaches();
}
void StartGalleries()
{
    if (GalleryRoutines().loadGalleries)
        GalleryRoutines().loadGalleries();
}
void StopGalleries()
{
    if (GalleryRoutines().unloadGalleries)
        GalleryRoutines().unloadGalleries();
}

// The list becomes global only after Init, so nothing that asks for the global list can meet one
// that is half set up.
void StartTextureList()
{
    auto* list = new TextureList();
    list->Init();
    SetGlobalTextureList(list);
}
void StopTextureList()
{
    // The global pointer is cleared before the list is destroyed, so code reached from Destroy
    // that asks for the global list gets null instead of an object being torn down. Without a list
    // the step does nothing, as deleting null is harmless.
    TextureList* list = GlobalTextureList();
    SetGlobalTextureList(nullptr);
    if (list)
        list->Destroy();
    delete list;
}

void StartFileCreator() { App().creator = kFileCreator; }
// The stream lives from this step until StopClipboard, and GetClipboardStream answers null outside
// that span.
void StartClipboard() { App().clipboard = new ChunkStream(kStreamWriting); }
void StopClipboard()
{
    delete App().clipboard;
    App().clipboard = nullptr;
}

// InitSubsystems runs these from top to bottom, so position is the only statement of what depends
// on what. The name is used just for the observer; the function beside it does the work.
const std::vector<SubsystemStep> kStartup = {
    {"IconCache::Init", StartIconCaches},
    {"TextureList::Init", StartTextureList},
    {"TextureIO::Init", TextureIO::Init},
    {"SoundTable", StartSoundTable},
    {"InitRenderTables", StartRenderTables},
    {"InitDitherTables", InitDitherTables},
    {"CreateClipScratch", StartClipScratch},
    {"InitObserverLists", StartObserverLists},
    {"ShowSplash", ShowSplash},
    {"FileCreator", StartFileCreator},
    {"StartupFrame", StartStartupFrame},
    {"ClipboardStream", StartClipboard},
    {"UndoList", Undo_Init},
    {"LoadGalleries", StartGalleries},
};

// This is an order of its own and not the start-up list reversed: the sound table, started fourth,
// goes first, and the icon caches, started first, go near the end. A new step needs a place chosen
// in both lists.
const std::vector<SubsystemStep> kShutdown = {
    {"SoundTable::Destroy", StopSoundTable},
    {"ClipboardStream::Destroy", StopClipboard},
    // A gallery's shown item holds textures whose pictures go with TextureIO: the galleries
    // close first.
    {"UnloadGalleries", StopGalleries},
    {"TextureIO::Destroy", TextureIO::Destroy},
    {"TextureList::Destroy", StopTextureList},
    {"FreeRenderTables", StopRenderTables},
    {"FreeClipScratch", StopClipScratch},
    {"FreeObserverLists", StopObserverLists},
    {"IconCache::Destroy", StopIconCaches},
    {"ShutdownRenderTables", FreeOutlineScratch},
};

HWND CurrentWindowForPlatform() { return GetFrameHWND(); }

// The alternative picture (-1) is the slab's; the about box itself follows the system.
void ShowAbout(int mode)
{
    if (mode != -1 && IsWindowsNT())
        ShowAboutNT(mode);
    else
        ShowAbout95(mode);
}
void ShowCredits(K_Offscreen* picture, const char* text, int32_t length)
{
    Progress_ShowPicture(picture, text, length);
}

// The boxes, the about box, the credits in the progress window and the busy cursor of long
// stream work.
void InstallShellHooks()
{
    InstallStandardBoxes();
    ShowAboutHook = ShowAbout;
    DocumentCreditsHook = ShowCredits;
    StreamBusyHook = SetCursorKind;
    InstallFrameWindowEnvironment();
}

void RemoveShellHooks()
{
    RemoveStandardBoxes();
    // A hook is cleared only while it still holds the function installed here, so a replacement
    // set by other code in the meantime survives. WindowEnvironmentHook below is cleared without
    // such a test.
    if (ShowAboutHook == ShowAbout)
        ShowAboutHook = nullptr;
    if (DocumentCreditsHook == ShowCredits)
        DocumentCreditsHook = nullptr;
    if (StreamBusyHook == SetCursorKind)
        StreamBusyHook = nullptr;
    WindowEnvironmentHook = nullptr;
}

} // namespace

// InitApplication calls this once graphics and system colours are up but before InitSubsystems, so
// a program can still use it to call SetWalkViewTables or SetGallerySteps in time for the start-up
// steps.
void (*GraphicsStartedHook)() = nullptr;

HINSTANCE AppInstance() { return App().instance; }
void SetAppInstance(HINSTANCE instance) { App().instance = instance; }
int GetShowCommand() { return App().showCommand; }
void SetShowCommand(int show) { App().showCommand = show; }
int IsApplicationStarted() { return App().started; }
// The message loop hands these handles to the command key and MDI accelerator translation, so they
// must follow the current frame. A null frame clears both.
void SetCurrentFrameWindows(FrameWindow* frame)
{
    App().frameWindow = frame ? frame->GetHWND() : nullptr;
    App().mdiClient = frame ? frame->GetMDIClient() : nullptr;
}
HWND GetFrameHWND() { return App().frameWindow; }
HWND GetMDIClientHWND() { return App().mdiClient; }

void SetWalkViewTables(const WalkViewTables& tables) { WalkTables() = tables; }
void SetGallerySteps(const GallerySteps& steps) { GalleryRoutines() = steps; }

// A caller that finds this hook set passes the file over and does not delete it afterwards. An
// answer of 0 means success, which the callers turn into their own 1.
int (*OpenLibraryFileHook)(File* file) = nullptr;
int (*GalleryCommandHook)(FrameWindow* frame, int32_t code) = nullptr;
void (*LinkGalleryFramesHook)(FrameWindow* frame) = nullptr;
const std::vector<SubsystemStep>& StartupSteps() { return kStartup; }
const std::vector<SubsystemStep>& ShutdownSteps() { return kShutdown; }
void SetSubsystemObserver(void (*observer)(const char*, int)) { App().observer = observer; }
void SetDocumentServices(DocumentServices* services) { App().services = services; }
// The answer is never null: without installed services it is the address of the untitled ones, so
// callers use it untested.
DocumentServices* GetDocumentServices() { return App().services ? App().services : &Untitled(); }

static LRESULT CALLBACK CustomControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Answers 0 at the first class that cannot be registered, leaving the earlier ones registered. The
// pointer-sized extra bytes hold a window's object at offset 0, which is where HandleLoopMessage
// reads the Window of a windoid, so that size and offset must agree.
int RegisterWindowClasses(HINSTANCE instance)
{
    struct ClassDef {
        const char* name;
        UINT style;
        WNDPROC proc;
        int icon;
        int background;
        int extra;
    };
    const ClassDef defs[] = {
        {"Kelbor:DocProc", CS_DBLCLKS, FrameWindow::Proc, 1, 1, sizeof(void*)},
        {"Kelbor:WindowProc", CS_DBLCLKS | CS_BYTEALIGNCLIENT, Window::WindowProc, 5, 1,
            sizeof(void*)},
        {"Kelbor:WindoidProc", CS_DBLCLKS | CS_SAVEBITS, Window::WindoidProc, 5, 1, sizeof(void*)},
        {"Kelbor:PaneProc", CS_DBLCLKS, Pane::Proc, 0, 1, sizeof(void*)},
        {"KelborCustomControl", CS_GLOBALCLASS | CS_OWNDC | CS_DBLCLKS, CustomControlProc, 0, 0, 0},
    };
    for (const ClassDef& d : defs) {
        WNDCLASSA wc{};
        wc.style = d.style;
        wc.lpfnWndProc = d.proc;
        wc.cbWndExtra = d.extra;
        wc.hInstance = instance;
        wc.hIcon = d.icon ? LoadIconA(instance, MAKEINTRESOURCEA(d.icon)) : nullptr;
        // Windows accepts a system colour index plus one in place of a brush handle; the added one
        // keeps colour index 0 distinct from a null brush. Nothing has to be freed for it.
        wc.hbrBackground = d.background ? (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1) : nullptr;
        wc.lpszClassName = d.name;
        if (!RegisterClassA(&wc))
            return 0;
    }
    return ToolTip::RegisterClass(instance);
}

void InitSubsystems()
{
    // The observer hears a step's name before the step runs, so if a step hangs or crashes, the
    // last name reported is the one at fault. The second argument is 1 for starting and 0 for
    // shutting down.
    for (const SubsystemStep& step : kStartup) {
        if (App().observer)
            App().observer(step.name, 1);
        step.run();
    }
}

void ShutdownSubsystems()
{
    for (const SubsystemStep& step : kShutdown) {
        if (App().observer)
            App().observer(step.name, 0);
        step.run();
    }
}

// The slot is written only after Init succeeds. On failure it keeps its former value, so
// ExitApplication does not dispose of a buffer that was never set up.
static bool MakeSharedOffscreen(K_Offscreen** slot)
{
    RECT r{0, 0, 32, 32};
    auto* offscreen = new K_Offscreen();
    if (offscreen->Init(&r, GetScreenDepth(), nullptr, 0, 0) != 0) {
        delete offscreen;
        return false;
    }
    *slot = offscreen;
    return true;
}

K_Offscreen*& PaneBufferSlot(); // Pane.cpp

// Answers 0 on success and a kStart code otherwise. On a failure it returns at once and leaves
// releasing to ShellWinMain, which calls ExitApplication. The order matters: graphics come before
// the offscreens, and the frame and menu lists are emptied before the steps, one of which creates
// a frame.
int InitApplication(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show)
{
    (void)show;
    // Win32 always passes a null previous instance, so there the classes are registered at every
    // start.
    if (!previous && !RegisterWindowClasses(instance))
        return kStartNoWindowClasses;
    InitGraphics(instance);
    LoadSystemColors();
    if (GraphicsStartedHook)
        GraphicsStartedHook();
    CurrentWindowHook = CurrentWindowForPlatform;
    InstallShellHooks();
    if (!MakeSharedOffscreen(&App().pictureScratch) || !MakeSharedOffscreen(&PaneBufferSlot())) {
        AlertBox("Insufficient memory to continue!");
        return kStartNoMemory;
    }
    InitScreenPorts();
    InitFileSystemInfo();
    FrameList().clear();
    MenuBar::Menus().clear();
    InitSubsystems();
    if (!IsFontFileLoaded()) {
        char text[200];
        snprintf(text, sizeof text,
            "Sorry, the font file, %s, was not found.\nIt should be in the same directory as the "
            "executable.",
            "ZLM.FON");
        AlertBox(text);
        return kStartNoFont;
    }
    const char* line = commandLine ? commandLine : "";
    while (*line == ' ')
        ++line;
    if (!*line) {
        OpenDocumentFile(nullptr, kOpenStartUntitled);
    } else {
        // The whole line is first tried as a single path, so that an unquoted name with spaces
        // such as C:\My Files\plan.gwx opens. Only this trial is cut to 259 characters; the split
        // below works on the full line.
        std::string whole(line, strnlen(line, 259));
        File probe(kFileFromPath, 0, 0, nullptr, nullptr);
        probe.InitFromPath(whole.c_str());
        // Both calls answer 0 for success. The probe is opened as well as looked up, so a file
        // that is present but cannot be opened goes on to the splitting branch instead.
        if (probe.Exists() == 0 && probe.Open() == 0) {
            probe.Close();
            CanonicalFileName(&whole);
            auto* file = new File(kFileFromPath, 0, 0, nullptr, nullptr);
            file->InitFromPath(whole.c_str());
            file->AddFilter(kFileTypeDocument, "Gridwork (*.GWX)|*.GWX|");
            OpenDocumentFile(file, kFileFromPath);
        } else {
            std::vector<std::string> names;
            SplitCommandLine(line, &names);
            OpenCommandLineFiles(names);
        }
        // A command line that opened nothing still leaves the user a document to work in.
        bool haveDocument = false;
        for (FrameWindow* f : FrameList())
            haveDocument = haveDocument || f->IsDocumentFrame();
        if (!haveDocument)
            OpenDocumentFile(nullptr, kOpenStartUntitled);
    }
    FrameWindow* front = FrontDocumentWindow();
    if (front && front->GetPanelWindow())
        front->Arrange(-1, 0);
    return 0;
}

static void CloseRemainingFrames();

int ShellWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show)
{
    App().started = 1;
    SetAppInstance(instance);
    SetShowCommand(show);
    if (InitApplication(instance, previous, commandLine, show) != 0) {
        ExitApplication();
        return 0;
    }
    // The show command given at launch, such as a minimized start, holds only while
    // InitApplication runs; from here on GetShowCommand answers SW_SHOW.
    SetShowCommand(SW_SHOW);
    FrameWindow* front = FrontDocumentWindow();
    if (front && front->GetHWND()) {
        RECT r;
        front->GetContentRect(&r);
        SendMessageA(front->GetHWND(), WM_MOVE, 0, MAKELPARAM(r.left, r.top));
    }
    SetFocus(GetFrameHWND());
    SetCursorKind(kCursorArrow);
    RunMessageLoop(0);
    // ExitApplication calls this again. The call here is needed because the frames must go before
    // ShutdownSubsystems; the later one serves the path where start-up failed and no loop ran.
    CloseRemainingFrames();
    ShutdownSubsystems();
    ExitApplication();
    return 0;
}

// Frames still open when the loop ended some other way than closing them go, with their
// documents, before the tables and lists those documents draw with.
static void CloseRemainingFrames()
{
    // The loop walks a copy, so it stays valid even if destroying a frame changes the shared list.
    std::vector<FrameWindow*> frames = FrameList();
    for (FrameWindow* f : frames) {
        f->Destroy();
        delete f;
    }
    if (FrameWindow* startup = GetStartupFrame()) {
        // The pointer is cleared first, so nothing run by Destroy can fetch the dying frame, and a
        // second call finds none to delete.
        SetStartupFrame(nullptr);
        startup->Destroy();
        delete startup;
    }
}

// Runs after a normal end and after a start-up that stopped partway, so each buffer is tested for
// null before it is disposed of and cleared after. The graphics shut down last, once the windows,
// buffers and hooks that use them are gone.
void ExitApplication()
{
    CloseRemainingFrames();
    K_Offscreen*& buffer = PaneBufferSlot();
    if (buffer) {
        buffer->Dispose();
        buffer = nullptr;
    }
    if (App().pictureScratch) {
        App().pictureScratch->Dispose();
        App().pictureScratch = nullptr;
    }
    MenuBar::Menus().clear();
    FrameList().clear();
    CurrentWindowHook = nullptr;
    CloseProgressWindow();
    RemoveShellHooks();
    ShutdownGraphics();
}

namespace {
// What one message loop has learned about the window it serves. HandleLoopMessage sets these
// fields and never resets them, so a loop that has once seen a document frame active keeps frame
// handling until it ends.
struct LoopMode {
    int frameMode = 0;
    HWND dialog = nullptr;
};
// Points at the mode of the innermost RunMessageLoop on this thread, so messages pumped from
// inside a handler are treated by the same rules as the loop around them.
thread_local LoopMode* g_loop = nullptr;
} // namespace

// Answers 1 when the loop should end and 0 otherwise, whether the message was consumed by a
// translation or dispatched. Frame handling is tested first and wins over a dialog pane found
// earlier.
static int HandleLoopMessage(MSG* msg, int flags, LoopMode* mode)
{
    // The timer message is not consumed here: it goes on through the translations and the dispatch
    // below, so a window's own timer handling still gets it.
    if (msg->message == WM_TIMER)
        PostFrameCommand(kCommandOrbitTick);
    HWND active = GetActiveWindow();
    if (active) {
        char cls[64] = {};
        GetClassNameA(active, cls, sizeof cls);
        if (std::strcmp(cls, "Kelbor:DocProc") == 0) {
            mode->frameMode = 1;
        } else if (!mode->dialog && std::strcmp(cls, "Kelbor:WindoidProc") == 0) {
            auto* w = (Window*)GetWindowLongPtrA(active, 0);
            if (w && (w->Flags() & kWindowDialogLike)) {
                // The window handle of the pane at the top left corner is kept for
                // IsDialogMessageA, which then gives its controls Tab, arrow and Enter handling.
                if (Pane* p = w->FindPaneAt(0, 0))
                    mode->dialog = p->GetHWND();
            }
        }
    }
    if (mode->frameMode) {
        if (TranslateCommandKey(GetFrameHWND(), msg))
            return 0;
        if (msg->wParam != 0 && GetMDIClientHWND() && TranslateMDISysAccel(GetMDIClientHWND(), msg))
            return 0;
    } else if (mode->dialog) {
        // The end command must be caught before IsDialogMessageA or the dispatch takes it. It
        // counts only in a loop started with bit 1 of flags; a loop run with 0, like the main one,
        // lets it through.
        if ((flags & 1) && msg->message == kCommandMessage && msg->lParam == kCommandEndModal)
            return 1;
        if (IsDialogMessageA(mode->dialog, msg))
            return 0;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return 0;
}

// Outside a running loop the messages share one static mode, which keeps what it learned from one
// call to the next.
int ProcessLoopMessage(MSG* msg, int flags)
{
    static LoopMode outer;
    return HandleLoopMessage(msg, flags, g_loop ? g_loop : &outer);
}

void RunMessageLoop(int flags)
{
    LoopMode mode;
    LoopMode* saved = g_loop;
    g_loop = &mode;
    MSG msg;
    // GetMessageA answers 0 for WM_QUIT and -1 for an error, so the comparison with 0 ends the
    // loop on both; a plain truth test would spin on an error.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (HandleLoopMessage(&msg, flags, &mode))
            break;
    }
    // Restoring the saved pointer lets loops nest: a modal loop inside the main one leaves the
    // main loop's mode current again. It also keeps the pointer from outliving the local it refers
    // to.
    g_loop = saved;
}

// Handles at most limit waiting messages without blocking and answers how many it handled. WM_QUIT
// is taken off the queue, ends the pumping and is not counted; quitCode is written only then, so a
// caller should preset it to tell the cases apart.
int PumpShellMessages(int limit, int* quitCode)
{
    int n = 0;
    MSG msg;
    while (n < limit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            if (quitCode)
                *quitCode = (int)msg.wParam;
            break;
        }
        ProcessLoopMessage(&msg, 0);
        ++n;
    }
    return n;
}

// Splits at spaces, with a leading quote making the next quote the end instead: "C:\My
// Files\a.gwx" b.gwx gives C:\My Files\a.gwx and b.gwx. A quote inside a word is an ordinary
// character, an unclosed quote runs to the end of the text, and an empty pair of quotes adds an
// empty string. Results are appended to the list.
void SplitCommandLine(const char* text, std::vector<std::string>* list)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    while (*p) {
        char end = ' ';
        if (*p == '"') {
            end = '"';
            ++p;
        }
        const char* start = p;
        while (*p && *p != end)
            ++p;
        list->emplace_back(start, (size_t)(p - start));
        if (*p)
            ++p;
        while (*p == ' ')
            ++p;
    }
}

// Replaces the last part of the path with the name as the disk spells it: C:\work\plan.gwx becomes
// C:\work\Plan.GWX if the file is stored so. The folders stay as typed, and a path that is not
// found is left unchanged.
void CanonicalFileName(std::string* path)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(path->c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FindClose(h);
    size_t cut = path->find_last_of("\\/");
    if (cut == std::string::npos)
        *path = found.cFileName;
    else
        *path = path->substr(0, cut + 1) + found.cFileName;
}

int IsProgramName(const std::string& name)
{
    size_t n = name.size();
    // Setting bit 0x20 turns an ASCII capital into its small letter, so E (0x45) compares as e
    // (0x65) and EXE matches like exe. The length test comes first, which keeps the indexing
    // inside the string.
    return n > 3 && (name[n - 3] | 0x20) == 'e' && (name[n - 2] | 0x20) == 'x'
        && (name[n - 1] | 0x20) == 'e';
}

// Tries only the first name that is not a program and answers 1 whether or not it opened; the rest
// of the list is ignored. InitApplication therefore checks the frame list itself to see whether a
// document came up.
int OpenCommandLineFiles(const std::vector<std::string>& list)
{
    for (const std::string& name : list) {
        if (IsProgramName(name))
            continue;
        std::string path = name;
        CanonicalFileName(&path);
        auto* file = new File(kFileFromPath, 0, 0, nullptr, nullptr);
        file->InitFromPath(path.c_str());
        OpenDocumentFile(file, kFileFromPath);
        return 1;
    }
    return 0;
}

// Why a file cannot be read, in the system's words; empty when it can.
static std::string WhyUnreadable(const char* path)
{
    char native[1024];
    ResolveNativePath(path, native, sizeof native);
    const int fd = ::open(native, O_RDONLY);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    // Opening a folder for reading succeeds on POSIX systems, so the open alone would report it as
    // readable; the type has to be checked separately.
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? std::strerror(EISDIR) : std::string();
}

// "Cannot load" with the file's path, and the system's reason when the file cannot be read.
static void AlertCannotLoad(const char* path)
{
    std::string text = std::string("Cannot load \"") + path + ".\"";
    const std::string why = WhyUnreadable(path);
    if (!why.empty())
        text += "\n\n" + why + ".";
    AlertBox(text.c_str());
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    AlertLoadError(name);
}

static FrameWindow* FrontDocumentFrame()
{
    FrameWindow* front = FrontDocumentWindow();
    return front && front->IsDocumentFrame() ? front : nullptr;
}

// The document in front is closed after the save question: true when none is left in front
// (the user did not cancel and a save asked for did not fail).
static bool CloseFrontDocument()
{
    // An answer of 1 saves and closes only if Save gives 0, 2 closes without saving, and any other
    // answer keeps the document. With no document in front there is no question and the result is
    // true.
    if (FrameWindow* current = FrontDocumentFrame()) {
        int answer = current->AskSaveChanges();
        bool close = answer == 2;
        if (answer == 1)
            close = current->Save(current->IsUntitled() ? 2 : 1) == 0;
        if (!close)
            return false;
        current->Destroy();
        delete current;
    }
    return FrontDocumentFrame() == nullptr;
}

// File > Open: the file is chosen and read before the current document is closed, so that a
// cancelled dialog or a damaged file leaves the current document as it is. Answers the frame
// that holds the read document, or null.
static int OpenChosenDocument(DocumentServices* services)
{
    auto* chosen = new File(
        kFileOpenDialog, kFileTypeDocument, kFileCreator, "Gridwork (*.GWX)|*.GWX|", "Open");
    const int choice = chosen->ChooseFile();
    // The path is copied out because it is still needed for the alert after the chosen file has
    // been deleted.
    char path[1024] = {};
    chosen->GetFullPath(path);
    if (choice != 0) {
        // A cancel says nothing; a file chosen that cannot be read says so and why.
        if (choice < 0 && path[0] != 0)
            AlertCannotLoad(path);
        delete chosen;
        return 0;
    }
    // A file that is open already is not read twice: its window comes to the front.
    if (FrameWindow* showing = FindFrameForFile(nullptr, chosen)) {
        BringFrameToFront(showing);
        delete chosen;
        return 1;
    }
    const int32_t marker = services->ReadMarker(chosen);
    if (marker == kLibraryFileMarker) {
        // An object library is shown only when it is one of the galleries; either way the
        // document in front stays, with no save question.
        if (OpenLibraryFileHook)
            return OpenLibraryFileHook(chosen) == 0;
        delete chosen;
        return 0;
    }
    if (marker != texture_tags::kTagModelForm) {
        // Not a document: it replaces the current one with a new untitled document, after the
        // save question, and says it cannot load.
        delete chosen;
        if (!CloseFrontDocument())
            return 0;
        auto* frame = new DocumentFrame(services);
        frame->Initialize(kOpenUntitled, nullptr, 2);
        AlertCannotLoad(path);
        frame->Arrange(0, 1);
        return 0;
    }
    char name[256] = {};
    chosen->GetName(name);
    // The document is read on its own, with no frame, so until SetPreloaded takes it this function
    // must delete it on each way out. Deleting null covers the case where NewDocument gave none.
    FrameDocument* read = services->NewDocument();
    if (!read || read->InitNew(9) != 0 || ReadDocumentWithProgress(read, path, name) != 0) {
        delete read;
        delete chosen;
        return 0;
    }
    if (!CloseFrontDocument()) {
        delete read;
        delete chosen;
        return 0;
    }
    auto* frame = new DocumentFrame(services);
    frame->SetPreloaded(read);
    if (frame->Initialize(kFileFromPath, chosen, 2) == 0) {
        delete frame;
        return 0;
    }
    frame->Arrange(0, 1);
    return 1;
}

// Takes the file over, so the caller must not use or delete it afterwards. A null file with
// kFileOpenDialog asks the user for one; a null file in another mode has marker 0 and goes
// straight to a new frame. Unlike the dialog path, this one closes the front document before the
// new one is read.
int OpenDocumentFile(File* file, int mode)
{
    DocumentServices* services = GetDocumentServices();
    if (!file && mode == kFileOpenDialog)
        return OpenChosenDocument(services);
    int32_t marker = file ? services->ReadMarker(file) : 0;
    if (marker == kLibraryFileMarker) {
        if (OpenLibraryFileHook)
            return OpenLibraryFileHook(file) == 0;
        delete file;
        return 0;
    }
    if (FrameWindow* showing = file ? FindFrameForFile(nullptr, file) : nullptr) {
        BringFrameToFront(showing);
        delete file;
        return 1;
    }
    if (!CloseFrontDocument()) {
        delete file;
        return 0;
    }
    auto* frame = new DocumentFrame(services);
    // A file whose marker is not a document's still gets an untitled frame, so the user has
    // something to work in once the old document is closed. That case counts as opened and answers
    // 1.
    if (file && marker != texture_tags::kTagModelForm) {
        frame->Initialize(kOpenUntitled, nullptr, 2);
        char path[1024] = {};
        file->GetFullPath(path);
        AlertCannotLoad(path);
        delete file;
    } else if (frame->Initialize(mode, file, 2) == 0) {
        delete frame;
        return 0;
    }
    frame->Arrange(0, mode == kFileOpenDialog);
    return 1;
}

ChunkStream* GetClipboardStream() { return App().clipboard; }
