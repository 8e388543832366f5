// The application shell: start-up, the message loop, subsystems and the document services.
#pragma once
#include "framework/ShellBasics.h"

#include <string>
#include <vector>

HINSTANCE AppInstance();
void SetAppInstance(HINSTANCE instance);
int GetShowCommand();
void SetShowCommand(int show);
int IsApplicationStarted();
void SetCurrentFrameWindows(FrameWindow* frame);
HWND GetFrameHWND();
HWND GetMDIClientHWND();

// Runs right after the graphics layer starts. The program's media services (painters, render
// services, codecs, from layers above this one) are installed before start-up instead: the
// graphics layer builds the shade tables and resets the depth rows through them as it starts.
extern void (*GraphicsStartedHook)();
int RegisterWindowClasses(HINSTANCE instance);
// Why the start-up stopped; InitApplication answers 0 when it did not.
enum : int {
    kStartNoWindowClasses = -1,
    kStartNoMemory = -2, // the shared offscreens could not be made
    kStartNoFont = -3, // the font file is missing
};
int InitApplication(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
int ShellWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
void RunMessageLoop(int flags);
// One message through the loop's key translation and dialog handling. Answers 1 when the loop
// must end here (the end-of-dialog command under flag bit 0).
int ProcessLoopMessage(MSG* msg, int flags);
// Dispatches what is queued now through the loop's steps, never waiting (for tests and nested
// work). Answers the number handled; stops on WM_QUIT (code to *quitCode).
int PumpShellMessages(int limit, int* quitCode = nullptr);
void InitSubsystems();
void ShutdownSubsystems();
void ExitApplication();
// What OpenDocumentFile and a frame's Initialize open besides the file kinds (platform/File.h):
// an untitled document, the one the program starts with or a new one (File > New, or the one put
// in place of a file that cannot be read).
enum : int {
    kOpenStartUntitled = 7,
    kOpenUntitled = 8,
};
int OpenDocumentFile(File* file, int mode);
void SplitCommandLine(const char* text, std::vector<std::string>* list);
void CanonicalFileName(std::string* path);
int OpenCommandLineFiles(const std::vector<std::string>& list);
int IsProgramName(const std::string& name);

// Subsystem start-up and shut-down steps. Each entry is named; a subsystem that is not built yet
// keeps a hook that does nothing. `SetSubsystemObserver` lets tests record the order.
struct SubsystemStep {
    const char* name;
    void (*run)();
};
// The walk view's module tables live in a layer above this one: the program hands their
// routines over before start-up (`InstallWalkViewTables`, media/). Steps left null do nothing.
struct WalkViewTables {
    int (*initRenderTables)() = nullptr;
    void (*freeRenderTables)() = nullptr;
    int (*createClipScratch)() = nullptr;
    void (*freeClipScratch)() = nullptr;
    int (*initObserverLists)() = nullptr;
    void (*freeObserverLists)() = nullptr;
};
void SetWalkViewTables(const WalkViewTables& tables);
// The program's one sound table (framework/SoundTable.h) starts and stops with them:
// `InstallSoundTable` (walkview/SoundTableSetup.h) hands over its steps. Null steps do nothing.
extern void (*SoundTableStartHook)();
extern void (*SoundTableDestroyHook)();
const std::vector<SubsystemStep>& StartupSteps();
const std::vector<SubsystemStep>& ShutdownSteps();
void SetSubsystemObserver(void (*observer)(const char* name, int starting));
// The services documents are made through (the minimal untitled one unless replaced).
void SetDocumentServices(DocumentServices* services);
DocumentServices* GetDocumentServices();
